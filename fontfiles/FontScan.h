// The font-file scan list: the font files and font packages found below a
// directory, each with its FontName and kind. Both programs scan; they
// differ in which dot-files they skip and in Macintosh fonts, which only
// the installer takes: its masks carry SCAN_DOT_FILES and SCAN_MAC_FONTS.
#ifndef FONTFILES_FONTSCAN_H
#define FONTFILES_FONTSCAN_H

#include "XlfdName.h"

#include <deque>
#include <string>

// One record of the list; malloc'ed, as are both strings.
typedef struct FontFileEntry {
    struct FontFileEntry* next;  // NULL ends the list
    char* path;                  // the font file; for a package, the file inside it
    char* fontName;              // the FontName read from it
    int kind;                    // FONTFILE_PFB, FONTFILE_ASCII or FONTFILE_MAC
} FontFileEntry;

#define FONTFILE_PFB 0
#define FONTFILE_ASCII 1  // a PFA file, or the file of a font package
#define FONTFILE_MAC 2    // a Macintosh font file (installer only)

// Scan masks: what a scan takes.
#define SCAN_ASCII 1     // files ending ".pfa" or ".PFA"
#define SCAN_BINARY 2    // files ending ".pfb" or ".PFB"
#define SCAN_PACKAGES 4  // font packages, and "fonts" directories (entered)
// The installer's rules. Without SCAN_DOT_FILES a directory scan skips every
// name that begins with '.'; with it only "." and names beginning "..".
#define SCAN_DOT_FILES 8
// With SCAN_BINARY: the Macintosh fonts of a directory ending "/.HSResource".
#define SCAN_MAC_FONTS 16

// How Select All shows its progress and learns of an interrupt: the
// installer's chooser fills this in.
typedef struct {
    void* client;
    // Shows the text in the progress label and updates the display at once.
    void (*showProgress)(void* client, const char* text);
    // Handles the pending button events of the Interrupt button; non-zero
    // when the interrupt flag is set.
    int (*interrupted)(void* client);
} SelectAllProgress;

// Appends a record with copies of both strings; returns the list.
FontFileEntry* AddFontListEntry(const char* path, const char* fontName, FontFileEntry* list,
                                int kind);
// Frees every record of the list and its strings.
void FreeFontFileList(FontFileEntry* list);

FontFileEntry* ScanPfaFile(const char* path, FontFileEntry* list);
FontFileEntry* ScanPfbFile(const char* path, FontFileEntry* list);
FontFileEntry* ScanMacFontFile(const char* path, FontFileEntry* list);
// A package directory X.font: its file X.pfa, else its file X.
FontFileEntry* ScanFontPackage(const char* path, FontFileEntry* list);
// Takes the path by its ending, as the mask allows.
FontFileEntry* ScanFontPath(const char* path, FontFileEntry* list, int mask);

// Frees the old list whole, then scans the directory into a new one; NULL
// when the directory cannot be opened.
FontFileEntry* GetFontNamesFromFiles(const char* directory, FontFileEntry* oldList, int mask);
// What GetFontNamesFromFiles finds, each font with the keys of its X name
// (XlfdName.h). A PFA file or a package's file is opened and read once, for
// its FontName and its keys together; the keys of other kinds are read
// after their FontName.
struct ScannedFont {
    std::string path, fontName;
    XlfdKeys keys;
};
std::deque<ScannedFont> ScanFontsWithKeys(const char* directory, int mask);
// Scans the directory, appending to the list.
FontFileEntry* ProcessFontsDirectory(const char* directory, FontFileEntry* list, int mask);
// Every entry of a ".HSResource" directory as a Macintosh font (installer).
FontFileEntry* ProcessMacFontsDirectory(const char* directory, FontFileEntry* list);
// Installer, for Select All: one directory (ending in '/'), with progress
// and interruption. NULL when the directory cannot be opened.
FontFileEntry* GetFontNamesFromFilesAppend(const SelectAllProgress* progress,
                                           const char* directory, FontFileEntry* list, int mask);

#endif
