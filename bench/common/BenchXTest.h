#ifndef BENCH_BENCHXTEST_H
#define BENCH_BENCHXTEST_H

// XTest's fake pointer events, from its shared library: the build has no
// development files for it. Clicks the benchmarks make reach the program
// through the server, as a user's do.

#include "BenchKit.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace bench {

struct XTest {
    int (*button)(Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
    XTest()
    {
        void* lib = dlopen("libXtst.so.6", RTLD_NOW);
        if (!lib)
            Fail("no libXtst.so.6");
        button = reinterpret_cast<decltype(button)>(dlsym(lib, "XTestFakeButtonEvent"));
        motion = reinterpret_cast<decltype(motion)>(dlsym(lib, "XTestFakeMotionEvent"));
        if (!button || !motion)
            Fail("XTest lacks its fake events");
    }
};

} // namespace bench

#endif
