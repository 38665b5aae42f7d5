#include "Zygote.h"

#include "Channel.h"
#include "ContextProcess.h"
#include "FontCensus.h"
#include "Interpreter.h"
#include "Messages.h"

#include <csignal>
#include <dirent.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern const char dpsAgentPrologue[];

namespace dpsagent {

namespace {

// Before a context has it, what the zygote's interpreter says goes to the log.
class QuietHost : public Interpreter::Host {
  public:
    explicit QuietHost(RequestLog& log) : _log(log) {}
    void output(const char* bytes, size_t size) override
    {
        _log.line("zygote: %.*s", int(size), bytes);
    }
    void message(const std::string& text) override { _log.line("zygote: %s", text.c_str()); }
    void request(const std::string&, std::string* answer) override { *answer = "ok"; }
    void painted(int, int, int, int) override {}
    void rasterChanging() override {}
    void rasterChanged() override {}

  private:
    RequestLog& _log;
};

// Closes every descriptor but those kept: the agent's sockets and X
// connections are not the zygote's business.
void closeAllBut(const std::vector<int>& kept)
{
    std::vector<int> open;
    if (DIR* directory = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(directory))
            if (entry->d_name[0] != '.')
                open.push_back(std::atoi(entry->d_name));
        closedir(directory);
    }
    for (int fd : open) {
        bool keep = fd <= 2;
        for (int k : kept)
            keep = keep || fd == k;
        if (!keep)
            close(fd);
    }
}

// Ends with the process that started this one.
void dieWithParent()
{
    pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(0);
}

}  // namespace

void Zygote::run(int channelFd, RequestLog& log, const std::string& scratchDirectory)
{
    dieWithParent();
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        signal(s, SIG_DFL);
    // A context's spare whose parent was ended comes here, to be waited for.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    closeAllBut({channelFd, log.fd()});
    Channel channel(channelFd);
    QuietHost quiet(log);
    std::string problem;
    std::unique_ptr<Interpreter> interpreter =
        Interpreter::start(quiet, dpsAgentPrologue, scratchDirectory, &problem);
    if (!interpreter) {
        channel.send(kZygoteFailed, Writer().str(problem).bytes());
        _exit(1);
    }
    channel.send(kZygoteReady, std::string());
    for (;;) {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        Frame frame;
        while (channel.next(&frame)) {
            Reader in(frame.payload);
            uint32_t token = in.u32();
            int pair[2];
            if (!in.ok() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
                continue;
            pid_t pid = fork();
            if (pid == 0) {
                dieWithParent();
                close(channelFd);
                close(pair[0]);
                if (frame.type == kSpawnCensus || frame.type == kSpawnCensusNow)
                    FontCensus::run(pair[1], *interpreter, log, frame.type == kSpawnCensus);
                ContextProcess::runContext(pair[1], *interpreter, log);
            }
            close(pair[1]);
            // Without a process the agent hears of it all the same, with pid 0.
            channel.send(kSpawned, Writer().u32(token).u32(pid > 0 ? uint32_t(pid) : 0).bytes(),
                         pid > 0 ? pair[0] : -1);
            close(pair[0]);
        }
        pollfd p = {channelFd, POLLIN, 0};
        // Children are reaped at least every second.
        int ready = poll(&p, 1, 1000);
        if (ready > 0 && !channel.receive())
            _exit(0);
    }
}

}  // namespace dpsagent
