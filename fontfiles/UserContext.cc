#include "UserContext.h"

#include <cstdlib>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

std::unique_ptr<UserContext> current;

std::string passwordHome(uid_t uid)
{
    struct passwd* pw = getpwuid(uid);
    if (pw && pw->pw_dir)
        return pw->pw_dir;
    const char* home = getenv("HOME");
    return home ? home : "/";
}

UserContext readContext()
{
    uid_t id = geteuid();
    return UserContextUnder("", id, passwordHome(id));
}

} // namespace

UserContext UserContextUnder(const std::string& root, uid_t euid, const std::string& home)
{
    std::string prefix = root;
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
    current = std::make_unique<UserContext>(context);
}

void ResetUserContext()
{
    current.reset();
}
