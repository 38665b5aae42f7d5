#include "EndingSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace {

int gPipe[2] = {-1, -1};
EndingSignalProc gEnded = nullptr;
volatile sig_atomic_t gPending = 0;

// Only write(2), which is safe in a handler; errno is kept for the code the
// signal interrupted. A second signal while the loop has not yet acted on
// the first (the program is busy outside it) ends the program at once.
void noteSignal(int signal)
{
    if (gPending) {
        ::signal(signal, SIG_DFL);
        raise(signal);
        return;
    }
    gPending = 1;
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(signal);
    ssize_t written = write(gPipe[1], &byte, 1);
    (void)written;
    errno = saved;
}

void signalArrived(XtPointer, int* fd, XtInputId*)
{
    unsigned char byte = 0;
    ssize_t n = read(*fd, &byte, 1);
    if (n == 1 && gEnded)
        gEnded(byte);
}

} // namespace

bool CatchEndingSignals(XtAppContext app, EndingSignalProc ended)
{
    if (gPipe[0] >= 0)
        return true;
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    gEnded = ended;
    XtAppAddInput(app, gPipe[0], reinterpret_cast<XtPointer>(XtInputReadMask), signalArrived, nullptr);
    bool caught = true;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction old = {};
        if (sigaction(signal, nullptr, &old) != 0) {
            caught = false;
            continue;
        }
        if (old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = noteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        caught = sigaction(signal, &action, nullptr) == 0 && caught;
    }
    return caught;
}
