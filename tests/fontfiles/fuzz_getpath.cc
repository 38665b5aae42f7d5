// Path expansion. The first byte chooses: a home directory of any bytes,
// which "$HOME", "${HOME}", "~" and "\"$HOME\"" followed by a plain rest must
// give back exactly; or a specification of any bytes but '/', expanded in
// an empty folder (so that a pattern matches nothing of the machine's),
// which must never fault.
#include "FileUtils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string Expanded(const std::string& specification)
{
    char* result = GetPath(specification.c_str());
    std::string text = result ? result : "(null)";
    free(result);
    return text;
}

// The empty folder patterns are expanded in, and the directory the run
// started in, to which each input goes back: the fuzzer reads and writes
// the corpus and its findings by the paths it was given, relative ones too.
int gEmptyFolder = -1;
int gStartFolder = -1;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static char folder[] = "/tmp/fuzz-getpath-XXXXXX";
    if (!mkdtemp(folder))
        abort();
    gEmptyFolder = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    gStartFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (gEmptyFolder < 0 || gStartFolder < 0)
        abort();
    atexit([] { rmdir(folder); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 4096)
        return 0;
    if (size < 1)
        return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    text = text.substr(0, text.find('\0'));
    if (data[0] & 1) {
        if (text.find('/') == std::string::npos) {
            if (fchdir(gEmptyFolder) != 0)
                abort();
            Expanded(text);
            if (fchdir(gStartFolder) != 0)
                abort();
        }
        return 0;
    }
    static const char* const rests[] = {"/psres", "", "/a b/c", ":/usr/psres"};
    std::string rest = rests[(data[0] >> 1) & 3];
    setenv("HOME", text.c_str(), 1);
    for (const std::string& form : {"$HOME", "${HOME}", "\"$HOME\"", "~"}) {
        if (form == "~" && !rest.empty() && rest[0] != '/')
            continue;  // only a leading ~ alone or before '/' is the home
        if (Expanded(form + rest) != text + rest)
            __builtin_trap();
    }
    return 0;
}
