#ifndef DPSAGENT_ZYGOTE_H
#define DPSAGENT_ZYGOTE_H

// The zygote: a process the agent forks first, which starts one interpreter
// and runs the prologue in it, then forks a copy of itself for each context
// the agent asks for, so that a context starts without starting Ghostscript.
// Each copy gets a channel to the agent, which the zygote hands over.

#include "RequestLog.h"

#include <string>

namespace dpsagent {

class Zygote {
  public:
    // Runs in the forked process until the agent closes `channelFd`; never returns.
    [[noreturn]] static void run(int channelFd, RequestLog& log, const std::string& scratchDirectory);
};

}  // namespace dpsagent

#endif
