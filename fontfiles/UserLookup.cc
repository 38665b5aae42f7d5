/*
 * Finds homes and login names through the C library's password calls, copying each result into a
 * string at once because a later call may reuse the entry's storage.
 */
#include "UserLookup.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace {

std::string homeOf(const struct passwd* entry)
{
    // A missing entry and one without a directory both give "", which sends LookUpHomeDirectory on
    // to the uid.
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

} // namespace

std::string LookUpHomeDirectory(const char* homeVariable, const char* userVariable, uid_t uid)
{
    if (homeVariable && *homeVariable)
        return homeVariable;
    std::string home;
    if (userVariable && *userVariable)
        home = homeOf(getpwnam(userVariable));
    return home.empty() ? PasswordHomeDirectory(uid) : home;
}

std::string HomeDirectory()
{
    return LookUpHomeDirectory(getenv("HOME"), getenv("USER"), getuid());
}

std::string PasswordHomeDirectory(uid_t uid)
{
    return homeOf(getpwuid(uid));
}

std::string LoginNameOf(uid_t uid)
{
    const struct passwd* entry = getpwuid(uid);
    return entry && entry->pw_name ? entry->pw_name : std::to_string(uid);
}
