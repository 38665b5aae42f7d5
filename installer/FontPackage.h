// One font file installed as a font package D/F.font of a resource
// directory's fonts directory D: the font as PFA text under the names the
// install type asks for, and its metrics when they lie beside it. The file
// work only; what it asks and reports goes through the caller's procedures.
#ifndef INSTALLER_FONTPACKAGE_H
#define INSTALLER_FONTPACKAGE_H

#include "FontScan.h"

#include <string>

// Replies to the overwrite question.
enum { OVERWRITE_THIS = 1, OVERWRITE_ALL = 2, OVERWRITE_SKIP = 3 };

struct PackageQuestions {
    void* data;
    // The package's font exists already: OVERWRITE_THIS, _ALL or _SKIP.
    int (*askOverwrite)(void* data, const char* fontName, const char* fontsDirectory);
    // The second name of a BOTH install could not be made; the install goes on.
    void (*linkFailed)(void* data, const char* link, const char* target, int err);
};

// The state of one run over many fonts.
struct PackageRun {
    std::string fontsDirectory;  // D
    int installType = 0;         // InstallType
    bool overwriteAll = false;   // set by OVERWRITE_ALL
    const PackageQuestions* questions = nullptr;
};

enum class PackageResult { Installed, Skipped, Failed };

// Installs the font of `entry`. On Failed, *failingFile names the file at
// fault and *reason says why; a package directory made for the font is
// removed again with whatever was put into it.
PackageResult InstallFontPackage(PackageRun* run, const FontFileEntry* entry,
                                 std::string* failingFile, std::string* reason);

// The metrics file that goes with the font file of `entry`, or "".
std::string FindMetricsFile(const FontFileEntry* entry);

// A FontName read from a file may name a package: no '/', no leading '.',
// no control bytes, at most 127 bytes.
bool IsPackageName(const char* fontName);

#endif
