// makepsres [-nb] [-d] [-o file] directory
//
// Builds the resource database of one PostScript resource directory: the
// font outlines and AFM files found below it, the font families (a font's
// AFM file names its family and face, else the font's own FontInfo does)
// and the design axes of multiple-master fonts, from their blend entries. Files it cannot place are named on standard error,
// under the name the tool was started as (it is shipped as mkpsres too).
//   -o file  where to write the database (default: directory/PSres.upr)
//   -nb      accepted; no backup of the old file is ever kept
//   -d       accepted; the directory line is always written
#include "ResourceScan.h"
#include "UprWriter.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string gProgram = "makepsres";

int Usage()
{
    fprintf(stderr, "usage: %s [-nb] [-d] [-o file] directory\n", gProgram.c_str());
    return 1;
}

// Written under a temporary name beside the target and renamed into place,
// so that a reader never sees half a database.
bool WriteWhole(const std::string& path, const std::string& text)
{
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0644) == 0;
    const char* p = text.data();
    size_t left = text.size();
    while (ok && left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        int saved = errno;
        unlink(temp.c_str());
        errno = saved;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const char* slash = strrchr(argv[0], '/');
    gProgram = slash ? slash + 1 : argv[0];

    std::string output;
    std::string directory;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-nb" || arg == "-d")
            continue;
        if (arg == "-o") {
            if (++i >= argc)
                return Usage();
            output = argv[i];
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else if (directory.empty()) {
            directory = arg;
        } else {
            return Usage();
        }
    }
    if (directory.empty())
        return Usage();
    if (output.empty())
        output = directory + "/PSres.upr";

    char absolute[PATH_MAX];
    if (!realpath(directory.c_str(), absolute)) {
        fprintf(stderr, "%s:  %s: %s\n", gProgram.c_str(), directory.c_str(), strerror(errno));
        return 1;
    }

    // Its name goes into the file's directory line, which ends at a line end.
    if (!UprCanCarry(absolute)) {
        fprintf(stderr, "%s:  %s: a directory name holding a control character cannot be listed\n",
                gProgram.c_str(), Printable(directory).c_str());
        return 1;
    }

    ResourceSet resources = ScanResourceDirectory(directory);
    for (const std::string& file : resources.unidentified)
        fprintf(stderr, "%s:  Could not identify file %s/%s.\n", gProgram.c_str(),
                directory.c_str(), Printable(file).c_str());
    for (const std::string& warning : resources.leftOut)
        fprintf(stderr, "%s:  %s\n", gProgram.c_str(), warning.c_str());

    if (!WriteWhole(output, FormatUpr(resources, absolute))) {
        fprintf(stderr, "%s:  cannot write %s: %s\n", gProgram.c_str(), output.c_str(),
                strerror(errno));
        return 1;
    }
    return 0;
}
