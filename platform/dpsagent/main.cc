// dpsnx.agent: a Display PostScript agent for X servers without the
// extension. Clients start it with one argument, transport/port (tcp/6016);
// it listens on that TCP port of the loopback interface and on
// /tmp/.DPSNX-unix/AGENT_<port>.
//
//   dpsnx.agent [tcp/PORT | unix/PORT]... [-log FILE] [-display NAME]
//               [-willingness N] [-wait SECONDS] [-idle SECONDS]
//               [-interface ADDRESS] [-sockets DIRECTORY]
//
// -interface is the IPv4 address the TCP port listens on (0.0.0.0 for
// every interface); -sockets the directory of the Unix-domain sockets.
// -log (or DPSNX_AGENT_LOG) appends a line for every request to FILE.
// -display names the display it serves and advertises on (default
// $DISPLAY); a set-up naming another is refused. The agent ends when
// no client came within -wait seconds (60), or -idle seconds (0) after its
// last client left; a negative value means never.
#include "Agent.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool number(const char* text, int* out)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < -1000000 || value > 1000000)
        return false;
    *out = int(value);
    return true;
}

int usage(const char* problem)
{
    std::fprintf(stderr,
                 "dpsnx.agent: %s\nusage: dpsnx.agent [tcp/PORT | unix/PORT]... [-log FILE] "
                 "[-display NAME] [-willingness N] [-wait SECONDS] [-idle SECONDS]\n"
                 "       [-interface ADDRESS] [-sockets DIRECTORY]\n",
                 problem);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    dpsagent::AgentOptions options;
    if (const char* display = std::getenv("DISPLAY"))
        options.display = display;
    if (const char* log = std::getenv("DPSNX_AGENT_LOG"))
        options.logPath = log;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "-log" && hasValue) {
            options.logPath = argv[++i];
        } else if (arg == "-display" && hasValue) {
            options.display = argv[++i];
        } else if (arg == "-interface" && hasValue) {
            options.interface = argv[++i];
            in_addr address;
            if (inet_pton(AF_INET, options.interface.c_str(), &address) != 1)
                return usage("bad interface address");
        } else if (arg == "-sockets" && hasValue) {
            options.socketDirectory = argv[++i];
            if (options.socketDirectory.empty() || options.socketDirectory[0] != '/')
                return usage("the socket directory must be an absolute path");
        } else if (arg == "-willingness" && hasValue) {
            if (!number(argv[++i], &options.willingness))
                return usage("bad willingness");
        } else if (arg == "-wait" && hasValue) {
            if (!number(argv[++i], &options.firstClientSeconds))
                return usage("bad -wait");
        } else if (arg == "-idle" && hasValue) {
            if (!number(argv[++i], &options.idleSeconds))
                return usage("bad -idle");
        } else if (arg.find('/') != std::string::npos) {
            std::string transport = arg.substr(0, arg.find('/'));
            int port = 0;
            if (!number(arg.c_str() + transport.size() + 1, &port) || port < 0 || port > 65535)
                return usage(("bad port in " + arg).c_str());
            if (port == 0)
                port = 6016;
            if (transport == "dec")
                return usage("DECnet is not supported");
            if (transport != "tcp" && transport != "unix")
                return usage(("unknown transport " + transport).c_str());
            options.transports.push_back({transport, port});
        } else {
            return usage(("unknown argument " + arg).c_str());
        }
    }
    if (options.transports.empty())
        options.transports.push_back({"tcp", 6016});
    dpsagent::Agent agent(options);
    return agent.run();
}
