// The file operations of this test program, seen through the linker's
// --wrap (see the durability test's CMake entry): fsync, rename, renameat,
// unlink, unlinkat, mkdir, mkdirat, write, close and fclose. Each call is
// a step; the steps can be recorded with the paths they act on, and the
// process can be killed before a chosen step, as a crash would stop it.
#ifndef TESTS_INSTALLED_CALLLOG_H
#define TESTS_INSTALLED_CALLLOG_H

#include <string>
#include <vector>

struct LoggedCall {
    std::string op;    // "fsync", "rename", ...
    std::string path;  // the file or folder acted on (a rename's source)
    std::string to;    // a rename's target
};

namespace calllog {

// Records every step from now on (clearing what was recorded before).
void Start();
// Stops recording and hands back what was recorded.
std::vector<LoggedCall> Stop();

// Steps counted since the process started (or since KillAtStep).
long Steps();
// The process kills itself with SIGKILL just before step n (counted from
// 1 after this call); 0 never.
void KillAtStep(long n);

} // namespace calllog

#endif
