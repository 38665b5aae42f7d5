// The resource search path and the .upr files each of its directories
// contributes.
#include "PSResourcePrivate.h"
#include "UprReader.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// Read once per process: a program that changes the variable later must
// pass the new path as the override.
const char* environmentPath()
{
    static bool read = false;
    static char* value = nullptr;
    if (!read) {
        read = true;
        if (const char* v = getenv("PSRESOURCEPATH"))
            value = PSResCopyString(v, strlen(v));
    }
    return value ? value : "::";
}

// Inside the default path there is no default: its empty elements are
// skipped.
bool walkElements(const char* path, const char* defaultPath, bool (*visit)(const char*, void*),
                  void* data)
{
    const char* p = path;
    if (*p == ':')
        p++;
    ResString element;
    for (;;) {
        element.clear();
        while (*p && *p != ':') {
            if (*p == '\\' && !*++p)
                break;
            element += *p++;
        }
        bool followedByColon = *p == ':';
        if (!element.empty()) {
            if (!visit(element.c_str(), data))
                return false;
        } else if (followedByColon && defaultPath) {
            if (!walkElements(defaultPath, nullptr, visit, data))
                return false;
        }
        if (!followedByColon)
            return true;
        p++;
    }
}

}  // namespace

void PSResWalkPath(const char* override, const char* defaultPath, bool (*visit)(const char*, void*),
                   void* data)
{
    const char* path = override && *override ? override : environmentPath();
    walkElements(path, defaultPath, visit, data);
}

struct timespec PSResDirectoryTime(const char* directory)
{
    struct stat st;
    if (stat(directory, &st) != 0)
        return timespec{0, 0};
    return st.st_mtim;
}

namespace {

ResString joinPath(const char* directory, const char* name)
{
    ResString path(directory);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// Opens one file and reads its header. A file that does not exist is no
// fault when `mayBeMissing`; any other that cannot be opened is warned about.
PSResFile* openFile(UprReader& reader, const ResString& path, const char* directory,
                    bool mayBeMissing)
{
    switch (reader.open(path.c_str())) {
    case UprReader::Opened:
        return PSResReadHeader(reader, path.c_str(), directory);
    case UprReader::Missing:
        if (mayBeMissing)
            return nullptr;
        break;
    case UprReader::Failed:
        break;
    }
    PSResWarn(path.c_str(), reader.readFailed() ? psres_text::CannotRead : psres_text::CannotOpen,
              reader.error());
    return nullptr;
}

bool isOtherUprFile(const char* name)
{
    std::size_t n = strlen(name);
    return n >= 4 && strcmp(name + n - 4, ".upr") == 0 && strcmp(name, "PSres.upr") != 0;
}

}  // namespace

bool PSResScanDirectory(const char* directory, bool (*read)(PSResFile*, UprReader&, void*),
                        void* data)
{
    {
        UprReader reader;
        if (PSResFile* file = openFile(reader, joinPath(directory, "PSres.upr"), directory, true)) {
            bool exclusive = file->exclusive;
            if (!read(file, reader, data))
                return false;
            if (exclusive)
                return true;
        }
    }
    DIR* dir = opendir(directory);
    if (!dir)
        return true;
    bool goOn = true;
    while (struct dirent* entry = readdir(dir)) {
        if (!isOtherUprFile(entry->d_name))
            continue;
        UprReader reader;
        PSResFile* file = openFile(reader, joinPath(directory, entry->d_name), directory, false);
        if (file && !read(file, reader, data)) {
            goOn = false;
            break;
        }
    }
    closedir(dir);
    return goOn;
}
