/*
 * Supplies the user and directory settings, built on first demand and kept for later callers.
 * GetUserContext has readContext find the effective user and UserContextUnder lay out the paths,
 * unless SetUserContext has stored a copy; ResetUserContext drops whichever is held.
 */
#include "UserContext.h"

#include <memory>
#include <unistd.h>

#include "UserLookup.h"

namespace {

std::unique_ptr<UserContext> current;

// The effective user's password entry decides; a user the database does
// not know is given the home the environment names.
std::string effectiveUsersHome(uid_t uid)
{
    std::string home = PasswordHomeDirectory(uid);
    if (home.empty())
        home = HomeDirectory();
    return home.empty() ? "/" : home;
}

UserContext readContext()
{
    uid_t id = geteuid();
    return UserContextUnder("", id, effectiveUsersHome(id));
}

} // namespace

UserContext UserContextUnder(const std::string& root, uid_t euid, const std::string& home)
{
    std::string prefix = root;
    // Trailing slashes go so that each path gets a single separator: "/tmp/t/" gives
    // "/tmp/t/usr/psres", and "/" becomes "", the machine's own tree.
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    UserContext c;
    c.euid = euid;
    c.home = home;
    c.usrPsres = prefix + "/usr/psres";
    c.sharePsres = prefix + "/usr/share/psres";
    c.legacyX11 = prefix + "/usr/openwin/lib/X11";
    c.rootPerUserBase = prefix + "/var/tmp";
    c.rootExtras = prefix + "/usr/vorel/QEN_4.1_Extras";
    return c;
}

const UserContext& GetUserContext()
{
    if (!current)
        current = std::make_unique<UserContext>(readContext());
    return *current;
}

void SetUserContext(const UserContext& context)
{
    // This destroys the object held before, so references got earlier from GetUserContext end
    // here.
    current = std::make_unique<UserContext>(context);
}

void ResetUserContext()
{
    current.reset();
}
