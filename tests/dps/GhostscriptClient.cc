#include "GhostscriptClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace gsclient {

namespace {

// Stands in for what Ghostscript lacks, then runs the context's input in a
// loop; an error is reported as a DPS server reports it (tag 250: Error, its name, the offending
// command, no resync) and the input goes on after it.
const char prelude[] =
    "/defineusername { pop pop } bind def\n"
    // There is no %font% device: a pattern over it lists nothing.
    "/filenameforall { { filenameforall } stopped { pop pop pop } if } bind def\n"
    "{ (%stdin) (r) file cvx stopped\n"
    "  { [ /Error $error /errorname get $error /command get\n"
    "      dup type /nametype ne { 64 string cvs } if false ] 250 printobject flush }\n"
    "  { exit } ifelse\n"
    "} loop\n";

const int ANSWER_TIMEOUT_MS = 30000;

struct Server {
    pid_t pid = -1;
    int in = -1;  // the interpreter's standard input
    int out = -1; // its standard output
    std::string text;
};

std::map<DPSContext, Server> servers;
Server *starting = nullptr; // the server a context being created is given

void stop(Server &s)
{
    if (s.in >= 0)
        close(s.in);
    if (s.pid > 0) {
        // Given a moment to end on its own input's end, then ended.
        for (int i = 0; i < 50; i++) {
            if (waitpid(s.pid, nullptr, WNOHANG) == s.pid) {
                s.pid = -1;
                break;
            }
            usleep(20000);
        }
        if (s.pid > 0) {
            kill(s.pid, SIGKILL);
            waitpid(s.pid, nullptr, 0);
        }
    }
    if (s.out >= 0)
        close(s.out);
    s = Server();
}

bool start(Server &s, const std::string &readableDir)
{
    std::string gs = ghostscript();
    if (gs.empty())
        return false;
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    std::vector<std::string> args = {gs, "-q", "-dNODISPLAY", "-dNOPAUSE", "-dBATCH"};
    if (!readableDir.empty())
        args.push_back("--permit-file-read=" + readableDir + "/");
    args.push_back("-c");
    args.push_back(prelude);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return false;
    }
    s.pid = pid;
    s.in = in[1];
    s.out = out[0];
    return true;
}

Server *serverOf(DPSContext ctx)
{
    auto found = servers.find(ctx);
    return found == servers.end() ? nullptr : &found->second;
}

int createPrivContext(XDPSPrivContext, DPSContext ctx, DPSContextID *cid, DPSSpaceID *sid, int,
                      DPSClientPrintProc)
{
    static long next = 0;
    if (!starting)
        return -1;
    servers[ctx] = *starting;
    *cid = ++next;
    *sid = next;
    // Names go as strings: the interpreter has no user-name table.
    ctx->procs = XDPSconvProcs;
    ctx->nameEncoding = DPS_NAMES_AS_STRINGS;
    static const char format[] = "1 setobjectformat\n";
    DPSWriteData(ctx, format, sizeof format - 1);
    return 0;
}

void writeData(DPSContext ctx, const char *buf, unsigned int count)
{
    Server *s = serverOf(ctx);
    while (s && count > 0) {
        ssize_t n = write(s->in, buf, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        buf += n;
        count -= unsigned(n);
    }
    DPSCheckRaiseError(ctx);
}

int checkWait(DPSContext)
{
    return 0;
}

void interrupt(DPSContext) {}

void destroyPrivContext(DPSContext ctx)
{
    if (Server *s = serverOf(ctx)) {
        stop(*s);
        servers.erase(ctx);
    }
}

void destroyPrivSpace(DPSSpace) {}
void flushContext(DPSContext) {}
void resetContext(DPSContext) {}

void collectText(DPSContext ctx, const char *buf, unsigned int count)
{
    if (Server *s = serverOf(ctx))
        s->text.append(buf, count);
}

// Reads output until the result table is cleared; a silent or ended
// interpreter fails the test and ends the wait.
void awaitReturnValues(DPSContext ctx)
{
    Server *s = serverOf(ctx);
    while (s && ctx->resultTable) {
        pollfd p = {s->out, POLLIN, 0};
        int ready = poll(&p, 1, ANSWER_TIMEOUT_MS);
        if (ready < 0 && errno == EINTR)
            continue;
        char buf[4096];
        ssize_t n = ready > 0 ? read(s->out, buf, sizeof buf) : -1;
        if (n <= 0) {
            ADD_FAILURE() << "Ghostscript did not answer; it printed: " << s->text;
            DPSclientPrintProc(ctx, nullptr, 0);
            DPSSetResultTable(ctx, nullptr, 0);
            return;
        }
        DPSclientPrintProc(ctx, buf, unsigned(n));
    }
    if (ctx->space && ctx->space->lastNameIndex < ctx->lastNameIndex)
        ctx->space->lastNameIndex = ctx->lastNameIndex;
}

const DPSXClientProcsRec procs = {
    createPrivContext, writeData,    checkWait,    interrupt,         destroyPrivContext,
    destroyPrivSpace,  flushContext, resetContext, awaitReturnValues,
};

} // namespace

std::string ghostscript()
{
    const char *path = getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = dir + "/gs";
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

DPSContext createContext(const std::string &readableDir)
{
    // A write to an interpreter that has ended must fail, not end the test.
    signal(SIGPIPE, SIG_IGN);
    DPSSetXClientProcs(&procs);
    Server s;
    if (!start(s, readableDir))
        return nullptr;
    starting = &s;
    DPSContext ctx = DPSCreateContext(nullptr, collectText, DPSDefaultErrorProc, nullptr);
    starting = nullptr;
    if (!ctx)
        stop(s);
    return ctx;
}

void destroyContext(DPSContext ctx)
{
    DPSDestroySpace(ctx->space);
}

std::string text(DPSContext ctx)
{
    Server *s = serverOf(ctx);
    return s ? s->text : "";
}

} // namespace gsclient
