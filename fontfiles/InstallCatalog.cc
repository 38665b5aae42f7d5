/*
 * Walks a catalog node down to its items and installs each one this process has not yet put into
 * the same destination. InstallCatalogObject recurses through sets and packages; InstallItem opens
 * the disc file, hands it to the catalog reader, prepares the destination and calls the font or
 * archive routine. Those routines fetch their data with CatalogRead, so CatalogOpenFile must
 * succeed first and the descriptor must stay open until they return. The cancel flag and the
 * install count are shared with other code through accessor functions.
 */
#include "InstallCatalog.h"

#include "DiscFile.h"
#include "FileUtils.h"
#include "InstallHost.h"
#include "InstallProgress.h"
#include "InstallSteps.h"
#include "MakepsresRunner.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// Being listed here decides three things for an item: its destination, the routine that installs
// it and which of the two result flags is set.
const uint16_t kSoftwareTypes[] = {51, 54, 55};

unsigned gFirstItemPause = 1;

// The directories each item went into in this process, as real paths: an
// item counts as installed only where it is.
std::map<uint16_t, std::set<std::string>> gInstalledInto;

// Resolving links and relative parts lets two spellings of one directory compare equal. An empty
// result means the path could not be resolved.
std::string RealDirectory(const char* path)
{
    char real[PATH_MAX];
    return realpath(path, real) ? real : "";
}

// Both records must agree. The mark alone does not say where the item went, and the map alone
// could match a node number left from a catalog read earlier.
bool InstalledIn(uint16_t node, const CDInfo& info, const char* destination)
{
    if (!(info.mark & MARK_INSTALLED))
        return false;  // the mark goes with the catalog that held it
    auto item = gInstalledInto.find(node);
    if (item == gInstalledInto.end())
        return false;
    std::string real = RealDirectory(destination);
    return !real.empty() && item->second.count(real) != 0;
}

bool IsArchive(const CDInfo& info)
{
    for (uint16_t type : kSoftwareTypes) {
        if (info.type == type)
            return true;
    }
    return false;
}

// The directory an item of this kind goes into.
const char* ItemDestination(const CDInfo& info, const char* fontsDestination,
                            const char* softwareDestination)
{
    return IsArchive(info) ? softwareDestination : fontsDestination;
}

// Before the first item goes into a directory that is not there yet, the
// user is asked; 0 (with the message set) when nothing may be installed.
int PrepareDestination(bool archive, const char* fontsDestination,
                       const std::string& checkDirectory, char** message, int* complete,
                       const InstallHost* host)
{
    // A directory that exists ends the matter here: no question is asked and no reserve file is
    // made.
    if (IsDirectory(checkDirectory.c_str()))
        return 1;
    std::string root = GetRootPath(checkDirectory.c_str());
    // Permission is tested before the question, so the user is not asked about a directory that
    // could not be made anyway.
    if (!WritableDirectory(root.c_str())) {
        SetInstallMessage(message, complete,
                          checkDirectory +
                              " doesn't exist and you don't have permission to create it.");
        return 0;
    }
    std::string question = "\"" + checkDirectory + "\" doesn't exist. Create it?";
    if (!host->dialogs->askCreate(host->dialogData, question.c_str())) {
        SetInstallMessage(message, complete,
                          archive ? "No Software Installed" : "No Fonts Installed");
        return 0;
    }
    MakeIntermediateDirectories(root.c_str(), checkDirectory.c_str());
    // Looking for the directory again is what decides whether the creation worked.
    if (!IsDirectory(checkDirectory.c_str())) {
        SetInstallMessage(message, complete,
                          "Cannot create " + checkDirectory + ": " + strerror(errno));
        return 0;
    }
    // Only a newly created fonts directory gets the reserve file. Its failure is shown as progress
    // text and leaves the message unset, which callers read as already reported.
    if (!archive && !create_reserve_file(fontsDestination, install_total())) {
        std::string text = std::string("Unable to reserve space for upr file in ") + fontsDestination;
        host->dialogs->showProgress(host->dialogData, text.c_str());
        *complete = 1;
        return 0;
    }
    return 1;
}

int InstallItem(uint16_t node, const CDInfo& info, const char* discRoot,
                const char* fontsDestination, const char* softwareDestination,
                int* messageComplete, char** message, int* cancelled, int install,
                const InstallHost* host, int* fontsInstalled, int* softwareInstalled)
{
    bool archive = IsArchive(info);
    std::string display = ItemDestination(info, fontsDestination, softwareDestination);
    // Fonts live one level down: for F = /usr/psres the directory to check is /usr/psres/fonts,
    // while the progress text and the installed record keep /usr/psres. Archives use S for both.
    std::string checkDirectory = archive ? display : display + "/fonts";

    // Everything read from the disc must be a file of the disc.
    std::string path = DiscItemPath(&info, discRoot);
    off_t size;
    std::string reason;
    int fd = OpenDiscFile(discRoot, path, &size, &reason);
    if (fd < 0) {
        SetInstallMessage(message, messageComplete, InstallFailureText(&info, path, reason));
        return 0;
    }
    if (CatalogOpenFile(node, fd) != 0) {
        if (CatalogLastError() == CD_ERR_BAD_DESCRIPTOR)
            printf("bad descriptor, this should not happen\n");
        else if (CatalogLastError() == CD_ERR_NOT_INITIALIZED)
            printf("no init, this should not happen\n");
        SetInstallMessage(message, messageComplete,
                          InstallFailureText(&info, path, "the catalog reader cannot read it"));
        close(fd);
        return 0;
    }

    // A skipped item falls through to the cancel poll and returns 1, without raising the count or
    // setting a result flag.
    if (install && !InstalledIn(node, info, display.c_str())) {
        if (!PrepareDestination(archive, fontsDestination, checkDirectory, message,
                                messageComplete, host)) {
            close(fd);
            return 0;
        }
        // Counted before the work starts, so the first of 12 items reads "1 of 12", and an item
        // that then fails has still been counted.
        set_count(install_count() + 1);
        std::string progress = std::string("Installing ") + info.name + " in " + display + "\n\n" +
                               std::to_string(install_count()) + " of " +
                               std::to_string(install_total()) + "\n";
        host->dialogs->showProgress(host->dialogData, progress.c_str());
        if (install_count() == 1) {
            sleep(gFirstItemPause);
            host->dialogs->refreshProgress(host->dialogData);
        }
        int ok = archive ? InstallArchiveObject(&info, discRoot, softwareDestination, message, host)
                         : InstallFontObject(&info, discRoot, fontsDestination, message, host,
                                             messageComplete);
        if (!ok) {
            // InstallArchiveObject has no completeness argument, so the flag is set for it here;
            // InstallFontObject sets its own.
            if (archive && *message)
                *messageComplete = 1;  // the archive's failures are whole texts
            close(fd);
            return 0;
        }
        *(archive ? softwareInstalled : fontsInstalled) = 1;
        CatalogMark(node, MARK_INSTALLED);
        // Stored under the same directory that InstalledIn is later asked about. If it cannot be
        // resolved, the empty entry never matches and the item is simply installed again.
        gInstalledInto[node].insert(RealDirectory(display.c_str()));
    }

    // Polled after the work, so a press of Cancel never leaves this item half done; it takes
    // effect before the next one.
    host->dialogs->pollCancel(host->dialogData);
    if (cancel_flag())
        *cancelled = 1;
    close(fd);
    return 1;
}

} // namespace

// Uses the same ItemDestination choice as InstallItem, so the answer agrees with what an install
// would skip.
int InstalledInDestination(uint16_t node, const char* fontsDestination,
                           const char* softwareDestination)
{
    CDInfo info;
    if (CatalogNodeInfo(node, &info) != 0 || info.WhatAmI != CD_ITEM)
        return 0;
    return InstalledIn(node, info, ItemDestination(info, fontsDestination, softwareDestination));
}

void SetFirstItemPauseSeconds(unsigned seconds)
{
    gFirstItemPause = seconds;
}

int InstallCatalogObject(uint16_t node, const char* discRoot, const char* fontsDestination,
                         const char* softwareDestination, int* messageComplete, char** message,
                         int* cancelled, int install, const InstallHost* host,
                         int* fontsInstalled, int* softwareInstalled)
{
    // Each recursive call clears the flag again, so the member loop has to test it straight after
    // a member returns.
    set_cancel_flag(0);
    *cancelled = 0;
    CDInfo info;
    if (CatalogNodeInfo(node, &info) != 0)
        return 1;  // a discontinued product: nothing to install

    switch (info.WhatAmI) {
    case CD_SET_OF_ITEMS:
    case CD_SET_OF_SETS:
    case CD_PACKAGE:  // sold as one product, installed as its members
        for (int i = 1; i <= info.members; ++i) {
            uint16_t member = CatalogMember(node, i);
            // Values from CD_NULL up are not nodes; such a member is passed over and the rest of
            // the set still installs.
            if (member >= CD_NULL)
                continue;
            // The first failing member ends the whole walk. A cancelled inner set also returns 0
            // and leaves *cancelled at 1, which tells the outer caller it was no error.
            if (InstallCatalogObject(member, discRoot, fontsDestination, softwareDestination,
                                     messageComplete, message, cancelled, install, host,
                                     fontsInstalled, softwareInstalled) != 1)
                return 0;
            if (cancel_flag()) {
                *cancelled = 1;
                return 0;
            }
        }
        return 1;
    case CD_ITEM:
        return InstallItem(node, info, discRoot, fontsDestination, softwareDestination,
                           messageComplete, message, cancelled, install, host, fontsInstalled,
                           softwareInstalled);
    default:
        fprintf(stderr, "Invalid WhatAmI type\n");
        return 0;
    }
}
