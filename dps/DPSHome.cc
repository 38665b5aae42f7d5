// The home directory, looked up once per process, for the files the library
// reads there (.Xdefaults and the like), by the rule every library shares.
#include <string>

#include "DPSCAP.h"
#include "UserLookup.h"

const char *DPSHomeDirectory(void)
{
    static const std::string home = HomeDirectory();
    return home.c_str();
}
