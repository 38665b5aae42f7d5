// Who the program runs as, and where the system directories it reads and
// changes are. Everything that depends on the effective user or on a fixed
// system path asks here, so that tests can point all of it at a temporary
// tree and never touch this machine's /usr, /var/tmp or real home.
#ifndef FONTFILES_USERCONTEXT_H
#define FONTFILES_USERCONTEXT_H

#include <string>
#include <sys/types.h>

struct UserContext {
    uid_t euid;                  // effective user id (0 is root)
    std::string home;            // home directory of the effective user
    std::string usrPsres;        // the old resource directory, "/usr/psres"
    std::string sharePsres;      // the recommended one, "/usr/share/psres"
    std::string legacyX11;       // the OpenWindows directory, "/usr/openwin/lib/X11"
    std::string rootPerUserBase; // where root's per-user directories live, "/var/tmp"
    std::string rootExtras;      // root's software directory, "/usr/vorel/QEN_4.1_Extras"
};

// The context of this process: read once from the system (the effective
// user and its password entry), unless a test set another one first.
const UserContext& GetUserContext();

// The context of user `euid` with home `home`, every system path under `root`
// ("" for the machine's own).
UserContext UserContextUnder(const std::string& root, uid_t euid, const std::string& home);

// Replaces the context for the rest of the process: tests, and the test
// build of the programs, which points it at a test's tree.
void SetUserContext(const UserContext& context);

// Drops a replaced context, so the next GetUserContext reads it again.
void ResetUserContext();

#endif
