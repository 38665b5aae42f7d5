/*
 * Writes the readme into an install directory and computes 8-bit byte sums. WriteReadme gets its
 * text from ReadmeText, which fills in the installer's root directory, and compares it with the
 * file already there before replacing it.
 */
#include "Readme.h"

#include "Dialogs.h"
#include "InstallerResources.h"
#include "InstallerWindow.h"
#include "ReplaceFile.h"

#include <cerrno>
#include <cstring>

// The sum wraps at 256, so bytes 255 and 2 give 1. Order does not count: "ab" and "ba" both give
// 195. Null gives 0.
unsigned char CheckSum(const char* text)
{
    unsigned char sum = 0;
    for (const char* c = text; c && *c; c++)
        sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(*c));
    return sum;
}

unsigned char FileCheckSum(const char* path)
{
    std::string content;
    // An unreadable file thus gives the same sum as an empty one.
    if (!ReadFileContents(path, &content))
        return 0;
    unsigned char sum = 0;
    for (char c : content)
        sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(c));
    return sum;
}

std::string ReadmeText(const InstallerData* record)
{
    return InstallerMessage(record, &InstallerMessages::readme, {InstallerRootDirectory(record)});
}

void WriteReadme(InstallerData* record, const char* installPath)
{
    std::string text = ReadmeText(record);
    std::string path = std::string(installPath) + "/readme";
    // The same readme is left as it is: its time stays that of the first install.
    std::string old;
    if (ReadFileContents(path, &old) && old == text)
        return;
    if (!ReplaceFileContents(path, text, 0644)) {
        const char* message = record->messages.errorWriting;
        std::string shown = std::string(message ? message : "Error writing ") + " " + installPath +
                            ": " + strerror(errno);
        errordialog(record->toplevel, shown.c_str());
    }
}
