// A font item from the disc: its PFB, read through the catalog reader,
// becomes F/fonts/FontName.font/FontName.pfa with FontName.afm beside it.
#include "InstallCatalog.h"

#include "FileUtils.h"
#include "FontNames.h"
#include "InstallHost.h"
#include "InstallProgress.h"
#include "InstallStaging.h"
#include "PfaConversion.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kLeadIn = 11;  // bytes before the PFB in a font item's data
const int kBlock = 65536;  // a font in a few reads and writes, not one a kilobyte

enum { kThisOne = 1, kAll = 2, kSkip = 3 };

void SetMessage(char** message, int* complete, const std::string& text, int isComplete)
{
    free(*message);
    *message = strdup(text.c_str());
    *complete = isComplete;
}

std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Copies the item's font, after its lead-in, into `path`.
bool StageFont(const std::string& path, char** message, int* complete)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        SetMessage(message, complete, "Unable to create " + path, 1);
        return false;
    }
    char buffer[kBlock];
    bool ok = CatalogRead(buffer, kLeadIn) >= 0;
    for (int n; ok && (n = CatalogRead(buffer, kBlock)) > 0;) {
        if (write(fd, buffer, static_cast<size_t>(n)) != n) {
            perror(path.c_str());
            SetMessage(message, complete, path, 0);
            close(fd);
            return false;
        }
    }
    fsync(fd);
    close(fd);
    return true;
}

// The metrics file beside the item's data on the disc, or "".
std::string FindMetrics(const CDInfo* info, const char* discRoot)
{
    std::string dir = Lower(info->dir);
    std::string file = info->file;
    if (file.size() < 3)
        return "";
    std::string lower = std::string(discRoot) + "/" + dir + "/" + Lower(file);
    lower.replace(lower.size() - 3, 3, "afm");
    if (FileExists(lower.c_str()))
        return lower;
    std::string upper = std::string(discRoot) + "/" + dir + "/" + file;
    upper.replace(upper.size() - 3, 3, "AFM");
    return FileExists(upper.c_str()) ? upper : "";
}

// The PFA is made beside the target and renamed over it, so that a failed
// conversion leaves an installed font as it was.
int ConvertIntoPackage(const std::string& staged, const std::string& target, char** message,
                       int* complete)
{
    std::string temp = target + ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        SetMessage(message, complete, target, 0);
        return 0;
    }
    close(fd);
    char* failing = nullptr;
    if (ConvertPfbToPfa(staged.c_str(), temp.c_str(), &failing) == -1) {
        int saved = errno;
        bool outputFailed = failing && temp == failing;
        SetMessage(message, complete, outputFailed ? target : (failing ? failing : staged), 0);
        free(failing);
        unlink(temp.c_str());
        errno = saved;
        return 0;
    }
    if (chmod(temp.c_str(), 0644) != 0 || rename(temp.c_str(), target.c_str()) != 0) {
        int saved = errno;
        unlink(temp.c_str());
        SetMessage(message, complete, target, 0);
        errno = saved;
        return 0;
    }
    return 1;
}

} // namespace

int InstallFontObject(const CDInfo* info, const char* discRoot, const char* fontsDestination,
                      char** message, const InstallHost* host, int* messageComplete)
{
    InstallStaging staging;
    if (!staging.ok()) {
        SetMessage(message, messageComplete, "Unable to create a temporary directory", 1);
        return 0;
    }
    std::string staged = staging.StagedName(info->file, 'b');
    if (!StageFont(staged, message, messageComplete))
        return 0;

    const char* found = FindFontNameInPfb(staged.c_str());
    if (!found) {
        SetMessage(message, messageComplete, "Error reading Font Name from " + staged + "\n", 1);
        return 0;
    }
    std::string fontName = found;  // the reader refuses names that would leave F/fonts

    std::string package = std::string(fontsDestination) + "/fonts/" + fontName + ".font";
    mkdir(package.c_str(), 0755);
    std::string target = package + "/" + fontName + ".pfa";
    if (!overwrite_all_flag() && FileExists(target.c_str())) {
        std::string question = "Font \"" + fontName + "\" already exists in " +
                               fontsDestination + "/fonts. Overwrite?";
        int reply = host->dialogs->askOverwrite(host->dialogData, question.c_str());
        if (reply == kAll)
            set_overwrite_all_flag(1);
        else if (reply == kSkip)
            return 1;
    }
    if (!ConvertIntoPackage(staged, target, message, messageComplete))
        return 0;

    std::string metrics = FindMetrics(info, discRoot);
    if (metrics.empty()) {
        if (!strstr(fontName.c_str(), "MM")) {
            std::string text = "Cannot find AFM file for " + fontName + "\n";
            host->dialogs->showProgress(host->dialogData, text.c_str());
        }
        return 1;
    }
    std::string afm = package + "/" + fontName + ".afm";
    char* failing = nullptr;
    if (CopyPureAsciiFile(metrics.c_str(), afm.c_str(), &failing) == -1) {
        SetMessage(message, messageComplete, failing ? failing : afm, 0);
        free(failing);
        return 0;
    }
    return 1;
}
