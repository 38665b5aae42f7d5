#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Harness.h"
#include "ScratchDirectory.h"

namespace harness {

namespace {

// A window manager is the one client that selects redirection on the root
// window. Asking the server for the root's combined event mask looks for it
// without taking the redirection ourselves, which would make a starting
// manager believe another one runs.
bool managerRunning(const std::string& display)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    XWindowAttributes attributes;
    bool running = XGetWindowAttributes(d, DefaultRootWindow(d), &attributes) &&
                   (attributes.all_event_masks & SubstructureRedirectMask);
    XCloseDisplay(d);
    return running;
}

} // namespace

WindowManager::WindowManager(const std::string& display) : _pid(-1), _running(false)
{
    std::string dir = harness::temporaryPattern("harness-twm");
    if (!mkdtemp(&dir[0]))
        return;
    _dir = dir;
    std::string settings = _dir + "/twmrc";
    // The server's built-in font, which every server has.
    std::ofstream(settings) << "NoGrabServer\nRandomPlacement\nDecorateTransients\n"
                               "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                               "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n";

    pid_t self = getpid();
    _pid = fork();
    if (_pid == 0) {
        endWithParent(self);
        int devnull = open("/dev/null", O_RDWR);
        int log = open((_dir + "/log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(devnull, 0);
        dup2(log >= 0 ? log : devnull, 1);
        dup2(log >= 0 ? log : devnull, 2);
        execlp("twm", "twm", "-display", display.c_str(), "-f", settings.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    if (_pid < 0)
        return;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!(_running = managerRunning(display)) && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(_pid, nullptr, WNOHANG) == _pid) {
            _pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!_running) {
        std::fprintf(stderr, "harness: twm did not start on %s\n", display.c_str());
        std::ifstream log(_dir + "/log");
        for (std::string line; std::getline(log, line);)
            std::fprintf(stderr, "twm: %s\n", line.c_str());
    }
}

WindowManager::~WindowManager()
{
    if (_pid > 0) {
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
    }
    if (!_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
    }
}

}  // namespace harness
