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
    UserContext c;
    const char* root = getenv("VOREL_TEST_ROOT");
    const char* euid = getenv("VOREL_TEST_EUID");
    std::string prefix = root ? root : "";
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();

    c.euid = euid ? static_cast<uid_t>(strtoul(euid, nullptr, 10)) : geteuid();
    if (root || euid) {
        const char* home = getenv("HOME");
        c.home = home ? home : "/";
    } else {
        c.home = passwordHome(c.euid);
    }
    c.usrPsres = prefix + "/usr/psres";
    c.sharePsres = prefix + "/usr/share/psres";
    c.legacyX11 = prefix + "/usr/openwin/lib/X11";
    c.rootPerUserBase = prefix + "/var/tmp";
    return c;
}

} // namespace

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
