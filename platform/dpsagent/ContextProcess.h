#ifndef DPSAGENT_CONTEXTPROCESS_H
#define DPSAGENT_CONTEXTPROCESS_H

// The life of a context's process, forked from the agent's zygote with a
// copy of its interpreter: it opens its own connection to the client's
// display, runs what the agent forwards on its channel and answers its
// fences, until the agent closes the channel or kills it. A context that
// loops holds up nothing but itself.

#include "Interpreter.h"
#include "RequestLog.h"

namespace dpsagent {

class ContextProcess {
  public:
    [[noreturn]] static void runContext(int channelFd, Interpreter& interpreter, RequestLog& log);
};

}  // namespace dpsagent

#endif
