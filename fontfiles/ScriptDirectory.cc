/*
 * Looks for "scripts" below a root with stat and hands out a pointer into one string kept by the
 * module, which both forms share.
 */
#include "ScriptDirectory.h"

#include <sys/stat.h>

#include <string>

namespace {

std::string theScriptDirectory;

} // namespace

const char* FindScriptDirectory(const char* rootDirectory)
{
    if (!rootDirectory || !*rootDirectory)
        return nullptr;
    std::string scripts = std::string(rootDirectory) + "/scripts";
    struct stat status;
    if (stat(scripts.c_str(), &status) != 0)
        return nullptr;
    // Assigned only once the search has succeeded, so a failed one leaves the earlier result in
    // place.
    theScriptDirectory = scripts;
    return theScriptDirectory.c_str();
}

// A missing root is said too: otherwise the verb would end without a word.
const char* FindScriptDirectory(const char* rootDirectory, const char* message,
                                ScriptDirectoryMissingProc missing, void* closure)
{
    const char* found = FindScriptDirectory(rootDirectory);
    if (!found && missing)
        missing(closure, message);
    return found;
}
