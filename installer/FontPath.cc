/*
 * Reads the X server's font path, filters it and sets it again, working on copies of the list so
 * that the server's own changes only through one request helper. Elements starting with '/' count
 * as directories and are kept only while they hold a fonts.dir; others pass untouched.
 * ResetFontPath ties this together: it remembers the present path, builds the new one, may set a
 * shortened path first, and falls back to the remembered one on refusal.
 */
#include "FontPath.h"

#include "FileUtils.h"
#include "XErrors.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The directory of a local element: "/dir/:unscaled" is "/dir/".
std::string directoryPart(const std::string& element)
{
    size_t colon = element.find(':');
    return colon == std::string::npos ? element : element.substr(0, colon);
}

bool isLocalDirectoryElement(const std::string& element)
{
    return !element.empty() && element[0] == '/';
}

bool holdsFontsDir(const std::string& directory)
{
    struct stat st;
    return stat((directory + "/fonts.dir").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    // A path that realpath cannot resolve, such as a directory since removed, is still compared,
    // by its spelling.
    return NormalisedPath(realpath(path.c_str(), resolved) ? resolved : path);
}

std::vector<std::string> currentFontPath(Display* display)
{
    int count = 0;
    char** paths = XGetFontPath(display, &count);
    std::vector<std::string> elements(paths, paths + count);
    if (paths)
        XFreeFontPath(paths);
    return elements;
}

} // namespace

bool IsFontPathDirectory(const char* directory)
{
    return directory && directory[0] == '/' && holdsFontsDir(directory);
}

char** determineValidFontPath(Display* display, int* count)
{
    std::vector<std::string> kept;
    for (const std::string& element : currentFontPath(display)) {
        // The test looks at the bare directory, but the element is kept whole: "/f/:unscaled" is
        // checked as "/f//fonts.dir" and stays "/f/:unscaled".
        if (!isLocalDirectoryElement(element) || holdsFontsDir(directoryPart(element)))
            kept.push_back(element);
    }
    // Room for at least one pointer, since malloc(0) may return null even when nothing failed.
    auto paths = static_cast<char**>(malloc(std::max<size_t>(kept.size(), 1) * sizeof(char*)));
    for (size_t i = 0; i < kept.size(); i++)
        paths[i] = strdup(kept[i].c_str());
    *count = static_cast<int>(kept.size());
    return paths;
}

void freeNewFontPath(char** paths, int count)
{
    for (int i = 0; i < count; i++)
        free(paths[i]);
    free(paths);
}

bool FontPathHolds(Display* display, const char* directory)
{
    std::string wanted = canonical(directory);
    for (const std::string& element : currentFontPath(display)) {
        if (isLocalDirectoryElement(element) && canonical(directoryPart(element)) == wanted)
            return true;
    }
    return false;
}

namespace {

bool setFontPath(Display* display, const std::vector<std::string>& elements, std::string* reason)
{
    std::vector<char*> pointers;
    for (const std::string& element : elements)
        pointers.push_back(const_cast<char*>(element.c_str()));
    // XSetFontPath returns no verdict and its error arrives later, so the check must stand before
    // the request.
    XRequestCheck check(display);
    XSetFontPath(display, pointers.data(), static_cast<int>(pointers.size()));
    if (!check.failed())
        return true;
    char text[256];
    XGetErrorText(display, check.errorCode(), text, sizeof text);
    *reason = text;
    return false;
}

} // namespace

FontPathChange ResetFontPath(Display* display, const char* added, const char* reread,
                             std::string* reason)
{
    const std::vector<std::string> before = currentFontPath(display);
    int count = 0;
    char** paths = determineValidFontPath(display, &count);
    std::vector<std::string> elements(paths, paths + count);
    freeNewFontPath(paths, count);
    // Added ahead of the reread step, so a directory that is both added and reread is left out
    // first too.
    if (added)
        elements.push_back(added);
    if (reread) {
        std::string dropped = canonical(reread);
        std::vector<std::string> without;
        for (const std::string& element : elements) {
            if (!isLocalDirectoryElement(element) || canonical(directoryPart(element)) != dropped)
                without.push_back(element);
        }
        // Equal sizes mean nothing was left out, and the extra request is saved. With /a and /b on
        // the path and /b reread, the server gets /a, then /a and /b.
        if (without.size() != elements.size() && !setFontPath(display, without, reason))
            return FontPathChange::Kept;
    }
    if (setFontPath(display, elements, reason))
        return FontPathChange::Set;
    // The directory left out to be reread may be what the server now
    // refuses: the old path back, or the truth about where it stands.
    std::string ignored;
    // A separate string, so that *reason keeps the first refusal.
    if (currentFontPath(display) == before || setFontPath(display, before, &ignored))
        return FontPathChange::Kept;
    return reread && !FontPathHolds(display, reread) ? FontPathChange::Dropped
                                                     : FontPathChange::Kept;
}
