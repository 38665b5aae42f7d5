/*
 * Builds the new PSRESOURCEPATH value, fills the install and legacy lists from the same
 * directories, and offers root the move of the old resource directory. PsresConstructPath expands
 * the specifications, has PsresBuildPath compose the value, hands it to putenv and then refills
 * both lists. Migration runs apart from that: PsresCheckMigration looks at what stands in the two
 * places, and a yes to its question leads to PsresMigrateToShare. Dialogs and the stored setting
 * are reached through the host's procs table, the two places through GetUserContext.
 */
#include "PsresPath.h"

#include "FileUtils.h"
#include "UserContext.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const PsresBothDirectoriesText =
    "It appears that you may have fonts installed in /usr/psres\n"
    "and /usr/share/psres. It is strongly recommended that\n"
    "fonts in /usr/psres be moved to /usr/share/psres which\n"
    "is the location that your system manufacturer recommends\n"
    "for installing Vorel Type 1 fonts. Quenmark cannot make\n"
    "this change for you because /usr/share/psres already\n"
    "exists.  You should move the fonts from /usr/psres to\n"
    "/usr/share/psres manually.  Check the User Guide for\n"
    "more details.";

// ---------------------------------------------------------------------------
// Path lists

void PsresPathListAdd(PsresPathList* list, const char* text)
{
    if (!text)
        return;
    std::string rest(text);
    // Each element starts at a byte that is not ':', so empty ones never arise: "::/a::/b:" yields
    // /a and /b, and "::" alone adds nothing.
    size_t start = rest.find_first_not_of(':');
    while (start != std::string::npos) {
        size_t end = rest.find(':', start);
        std::string element = rest.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? end : rest.find_first_not_of(':', end);

        // Collapsing comes before the comparison, so /a//b and /a/b count as one entry. It happens
        // inside the string's own buffer, hence the resize to the new length.
        remove_double_slash(&element[0]);
        element.resize(strlen(element.c_str()));
        bool known = false;
        for (int i = 0; i < list->count && !known; i++)
            known = element == list->paths[i];
        if (known)
            continue;
        char* copy = strdup(element.c_str());
        char** grown = static_cast<char**>(realloc(list->paths, sizeof(char*) * (list->count + 1)));
        if (!copy || !grown) {
            free(copy);
            // A successful realloc may have released the old block, so the new pointer is kept
            // even though strdup failed. The count stays as it was, and the rest of the text is
            // dropped.
            if (grown)
                list->paths = grown;
            return;
        }
        list->paths = grown;
        list->paths[list->count++] = copy;
    }
}

// The list must start out as null and 0 or hold owned strings, since whatever it holds is freed.
// Afterwards it can be filled again at once, because realloc of null allocates afresh.
void PsresPathListClear(PsresPathList* list)
{
    for (int i = 0; i < list->count; i++)
        free(list->paths[i]);
    free(list->paths);
    list->paths = nullptr;
    list->count = 0;
}

void PsresPathListPutFirst(PsresPathList* list, const char* wanted)
{
    // A swap, not a shift: with /a, /b, /c and /c wanted, the result is /c, /b, /a. No two
    // elements are equal, so the first match is the only one.
    for (int k = 1; k < list->count; k++) {
        if (strcmp(list->paths[k], wanted) == 0) {
            char* first = list->paths[0];
            list->paths[0] = list->paths[k];
            list->paths[k] = first;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// PSRESOURCEPATH

std::string PsresBuildPath(const char* current, const std::string& user,
                           const std::string& site, const std::string& legacy)
{
    // The directories enter only at a "::". A value such as "/a:/b" comes back unchanged, without
    // them.
    const std::string old = current ? current : "::";
    std::string out;
    auto colonUnlessEnds = [&out] {
        if (out.empty() || out.back() != ':')
            out += ':';
    };

    bool markerDone = false;
    for (size_t i = 0; i < old.size(); i++) {
        if (old[i] == ':' && i + 1 < old.size() && old[i + 1] == ':') {
            if (i > 0)
                out += ':';
            if (markerDone) {
                i++;  // a later "::" becomes one ':'
                continue;
            }
            // The first "::" takes the directories; the empty element left
            // after them is where the resource library puts its default path.
            markerDone = true;
            // With "/a::/b" and the directories /u, /s and /l, the output grows from "/a:" to
            // "/a:/u:/s:", takes a second colon, then "/l:", and ends as "/a:/u:/s::/l:/b".
            if (!user.empty()) {
                out += user;
                colonUnlessEnds();
            }
            if (!site.empty()) {
                out += site;
                colonUnlessEnds();
            }
            // Matters when nothing has been written yet: with no user or site directory, "::" must
            // still come out as two colons.
            colonUnlessEnds();
            out += ':';
            if (!legacy.empty()) {
                out += legacy;
                colonUnlessEnds();
            }
        } else if (old[i] == ':') {
            // The second colon of the first "::" also arrives here; the output already ends in ':'
            // then, so nothing is added.
            colonUnlessEnds();
        } else {
            out += old[i];
        }
    }
    return out;
}

namespace {

// A missing specification or one that does not expand counts as empty.
std::string expand(const char* specification)
{
    if (!specification)
        return "";
    char* expanded = GetPath(specification);
    if (!expanded)
        return "";
    std::string result(expanded);
    free(expanded);
    return result;
}

} // namespace

void PsresConstructPath(const PsresPathSources* sources, PsresPathList* installPaths,
                        PsresPathList* legacyPaths)
{
    std::string legacy = expand(sources->legacyDirectory);
    // The effective user id decides, and root's directories replace the user's rather than joining
    // them.
    std::string user = expand(sources->euid == 0 ? sources->rootDirectories
                                                 : sources->userDirectories);
    std::string site = expand(sources->siteDirectories);

    const char* current = getenv("PSRESOURCEPATH");
    // Copied because current points into the environment; on a later call that is the very string
    // freed below, while the old value is still needed for the install list.
    std::string before = current ? current : "::";
    std::string assignment = "PSRESOURCEPATH=" + PsresBuildPath(current, user, site, legacy);

    // putenv keeps the pointer: the string lives until a later call puts
    // its own in its place.
    static char* inEnvironment = nullptr;
    char* kept = strdup(assignment.c_str());
    if (!kept || putenv(kept) != 0) {
        fprintf(stderr, "putenv(%s) %s\n", assignment.c_str(),
                sources->outOfMemory ? sources->outOfMemory : "Out of memory");
        free(kept);
    } else {
        // The previous string may go only after putenv has succeeded, for until then the
        // environment still points to it. After a failure it stays in force.
        free(inEnvironment);
        inEnvironment = kept;
    }

    // Filled from the value before the change, so the legacy directory just inserted does not slip
    // into the install list. This happens even when putenv failed.
    PsresPathListClear(installPaths);
    PsresPathListAdd(installPaths, before.c_str());
    PsresPathListAdd(installPaths, user.c_str());
    PsresPathListAdd(installPaths, site.c_str());
    PsresPathListClear(legacyPaths);
    PsresPathListAdd(legacyPaths, legacy.c_str());
}

int PsresTurnOffPrompt(PsresMigrationHost* host)
{
    return host->procs->turnOffPrompt(host);
}

// ---------------------------------------------------------------------------
// Migration

namespace {

// What the user is told when /usr/psres was only a link to fonts kept
// elsewhere: the link moved, the fonts did not.
std::string linkMovedText(const std::string& target)
{
    return "/usr/psres was a symbolic link to\n" + target +
           ".\nNo fonts were moved: they stay there.\n\n"
           "/usr/share/psres now points to them, and\n"
           "/usr/psres is now a symbolic link which\n"
           "points to /usr/share/psres.";
}

bool readLink(const char* path, std::string& text)
{
    char buffer[1024 + 1];
    ssize_t length = readlink(path, buffer, sizeof buffer - 1);
    if (length < 0)
        return false;
    // readlink writes no terminating null; the byte held back from its size leaves room for this
    // one.
    buffer[length] = '\0';
    text = buffer;
    return true;
}

void offerMove(PsresMigrationHost* host)
{
    switch (host->procs->ask(host, host->questionText)) {
    case PsresMoveYes:
        PsresMigrateToShare(host);
        PsresTurnOffPrompt(host);
        break;
    case PsresMoveNever:
        PsresTurnOffPrompt(host);
        break;
    default:
        break;  // asked again at the next start
    }
}

} // namespace

void PsresCheckMigration(PsresMigrationHost* host, bool isRoot, bool prompt)
{
    if (!isRoot || !prompt)
        return;
    const UserContext& where = GetUserContext();
    const char* usr = where.usrPsres.c_str();
    const char* share = where.sharePsres.c_str();

    struct stat status;
    // stat follows links, so a link whose target is gone fails here just like a missing entry.
    if (stat(usr, &status) != 0) {
        // Nothing there (a dangling link is left alone): just leave the link
        // so that programs still looking in the old place find the new one.
        if (!IsSymLink(usr) && symlink(share, usr) != 0) {
            fputs("Unable to link /usr/share/psres to /usr/psres\n", stderr);
            perror(usr);
            return;
        }
        PsresTurnOffPrompt(host);
        return;
    }

    if (IsSymLink(usr)) {
        std::string target;
        if (!readLink(usr, target)) {
            perror(usr);
            fputs("Unable to read /usr/psres\n", stderr);
            return;
        }
        // Either the link already points to the new place or something occupies it; in both cases
        // there is nothing to offer, and the question is switched off without a word.
        if (target == where.sharePsres || FileExists(share)) {
            PsresTurnOffPrompt(host);
            return;
        }
        offerMove(host);
    } else if (IsDirectory(usr)) {
        if (FileExists(share)) {
            PsresTurnOffPrompt(host);
            host->procs->inform(host, PsresBothDirectoriesText);
        } else {
            offerMove(host);
        }
    } else {
        host->procs->inform(host, PsresBothDirectoriesText);
    }
}

void PsresMigrateToShare(PsresMigrationHost* host)
{
    const UserContext& where = GetUserContext();
    const char* usr = where.usrPsres.c_str();
    const char* share = where.sharePsres.c_str();

    // A link is re-made rather than renamed: a relative target would point
    // somewhere else from its new folder.
    std::string target;
    bool wasLink = IsSymLink(usr) && readLink(usr, target);
    bool moved;
    if (wasLink) {
        // A relative target counts from the link's own folder: for /usr/psres, "fonts/ps" becomes
        // "/usr/fonts/ps".
        if (!target.empty() && target[0] != '/') {
            std::string folder(usr);
            folder.resize(folder.rfind('/') + 1);
            target = folder + target;
        }
        moved = symlink(target.c_str(), share) == 0;
        // The new link is made before the old one goes, so the target stays reachable throughout.
        // If the old one cannot be removed, the new one is taken back, and errno is saved so that
        // the message below gives the first cause.
        if (moved && unlink(usr) != 0) {
            int error = errno;
            unlink(share);
            errno = error;
            moved = false;
        }
    } else {
        // rename moves the whole directory without copying, which works only within one file
        // system; otherwise it fails and the old directory stays.
        moved = rename(usr, share) == 0;
    }
    if (!moved) {
        fputs("Unable to move /usr/psres to /usr/share/psres\n", stderr);
        perror(share);
        return;
    }
    // Both branches above have freed the old name, which symlink requires. A failure here does not
    // undo the move, and the user gets no notice of it.
    if (symlink(share, usr) != 0) {
        fputs("Unable to link /usr/share/psres to /usr/psres\n", stderr);
        perror(usr);
        return;
    }
    if (wasLink)
        host->procs->inform(host, linkMovedText(target).c_str());
    else
        host->procs->inform(host, host->movedText);
}
