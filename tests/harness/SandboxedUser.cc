// Linked into the test build of a program (qen-sandboxed): before main, the
// user context comes from the test's environment, so that a test's tree
// stands in for the home directory and the system directories and the
// program acts as the user the test names. The programs users run have no
// such hook and read neither variable.
//   VOREL_TEST_ROOT  prefixes every system path (and is the base of root's
//                    per-user directories)
//   VOREL_TEST_EUID  the effective user id to act as
// The home directory is $HOME.
#include "UserContext.h"

#include <cstdlib>
#include <unistd.h>

namespace {

struct SandboxedUser {
    SandboxedUser()
    {
        const char* root = getenv("VOREL_TEST_ROOT");
        const char* euid = getenv("VOREL_TEST_EUID");
        const char* home = getenv("HOME");
        uid_t id = euid ? static_cast<uid_t>(strtoul(euid, nullptr, 10)) : geteuid();
        SetUserContext(UserContextUnder(root ? root : "", id, home ? home : "/"));
    }
} sandboxedUser;

} // namespace
