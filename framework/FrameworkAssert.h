#ifndef FRAMEWORKASSERT_H
#define FRAMEWORKASSERT_H

#include <cstdio>
#include <cstdlib>

// The framework's invariants stay checked in optimised builds too: a broken
// one is a programming error that must stop the program where it happened.
#define QEN_ASSERT(expr)                                                        \
    ((expr) ? (void)0                                                           \
            : (std::fprintf(stderr, "%s:%d: Assertion `%s' failed.\n", __FILE__, \
                            __LINE__, #expr),                                   \
               std::fflush(stderr), std::abort()))

#endif
