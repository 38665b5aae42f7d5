// The home directory, looked up once per process, for the files the library
// reads there (.Xdefaults and the like).
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "DPSCAP.h"

const char *DPSHomeDirectory(void)
{
    static std::string home;
    static bool looked = false;
    if (looked)
        return home.c_str();
    looked = true;
    if (const char *h = getenv("HOME")) {
        home = h;
        return home.c_str();
    }
    passwd *pw = nullptr;
    if (const char *user = getenv("USER"))
        pw = getpwnam(user);
    if (!pw)
        pw = getpwuid(getuid());
    if (pw && pw->pw_dir)
        home = pw->pw_dir;
    return home.c_str();
}
