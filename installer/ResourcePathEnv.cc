/*
 * Reads and extends PSRESOURCEPATH in the process's own environment, and tests a colon-separated
 * value for a directory. The test works on whatever value it is handed, so a caller can check the
 * result of the getter before appending.
 */
#include "ResourcePathEnv.h"

#include "FileUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

const char* GetPsResourcePath()
{
    return getenv("PSRESOURCEPATH");
}

void AppendToPsResourcePath(InstallerData* record, const char* directory)
{
    const char* current = GetPsResourcePath();
    std::string value;
    // Unset, adding /a gives "/a"; adding /b then gives "/a:/b:", and /c gives "/a:/b:/c:". The
    // trailing ':' is reused, so no empty element appears between two additions.
    if (!current)
        value = directory;
    else if (*current && current[strlen(current) - 1] == ':')
        value = std::string(current) + directory + ":";
    else
        value = std::string(current) + ":" + directory + ":";
    // putenv keeps the string itself: every one stays for the rest of the process.
    static auto* assignments = new std::vector<char*>;
    std::string assignment = "PSRESOURCEPATH=" + value;
    char* kept = strdup(assignment.c_str());
    if (kept)
        assignments->push_back(kept);
    // A failed copy or putenv is reported on stderr and the caller is not told; the variable keeps
    // its earlier value.
    if (!kept || putenv(kept) != 0) {
        const char* outOfMemory = record->messages.outOfMemory;
        fprintf(stderr, "putenv(%s) %s\n", assignment.c_str(), outOfMemory ? outOfMemory : "");
    }
}

bool PsResourcePathHas(const char* value, const char* directory)
{
    if (!value || !directory)
        return false;
    std::string wanted = NormalisedPath(directory);
    std::string text = value;
    size_t start = 0;
    // With "<=" a trailing ':' yields one last empty element, which is skipped below; start then
    // passes the size and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(':', start);
        if (end == std::string::npos)
            end = text.size();
        std::string element = text.substr(start, end - start);
        if (!element.empty() && NormalisedPath(element) == wanted)
            return true;
        start = end + 1;
    }
    return false;
}
