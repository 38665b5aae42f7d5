// The agent a program ships with: installed beside the program's own
// executable, where a search path need not lead.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "DPSCAP.h"
#include "XDPSPrivate.h"

int XDPSNXSetAgentBesideProgram(void)
{
    // The kernel's name of the running file, with every link resolved, so
    // that a program started through a link finds the agent it came with.
    std::vector<char> self(4096);
    ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0 || size_t(n) >= self.size() - 1)
        return 0;
    std::string path(self.data(), size_t(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return 0;
    std::string agent = path.substr(0, slash + 1) + DPSCAP_AGENT_EXECUTABLE;
    struct stat st;
    if (stat(agent.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(agent.c_str(), X_OK) != 0)
        return 0;
    return XDPSNXSetClientArg(XDPSNX_ARG_EXECUTABLE, &agent[0]) == 0;
}
