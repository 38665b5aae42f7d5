// List Printer Fonts and Download Printer Fonts, and the printer script
// "VorelKernwrightPrinterScript" of the scripts directory through which
// they (and the preview's font sample) reach a PostScript printer. The
// program builds the script's command line, every argument quoted for the
// shell, and waits for it; what the script does on the printer is its own.
#ifndef INSTALLER_PRINTEROPERATIONS_H
#define INSTALLER_PRINTEROPERATIONS_H

#include <X11/Intrinsic.h>

#include <string>

struct InstallerData;

// The installer record's parts for the list and download dialogs, kept
// between uses.
struct ListDialogRecord {
    Widget printerList;  // the printer list of "listfonts"
    Widget noticeParent; // where the printout notice shows
};

struct DownloadDialogRecord {
    Widget dialog;       // the chooser "downloadfonts"
    Widget selectedList; // its Selected Fonts list
    Widget printerField; // the printer combo box
    int destination;     // 0 printer memory, 1 printer disk
};

// listfonts and downloadfonts, the commands themselves, are declared with
// the other commands in Commands.h.

// OK of the list dialog: asks the chosen printer for its fonts.
void listfonts_ok_cb(Widget button, XtPointer record, XtPointer callData);

// Download: sends every font of the Selected Fonts list to the printer of
// the printer field, in PFA form, to its memory or its disk.
void download_cb(Widget button, XtPointer record, XtPointer callData);

// The four verbs of the printer script. Each finds the scripts directory
// first; when it is missing the user has been told and false is returned
// with *reason empty. A script that fails gives false and its own words in
// *reason. A verb that takes a temporary name gets a file made for it
// alone, removed once the script has returned.
bool ListPrinterFonts(InstallerData* record, const char* printer, std::string* reason);
bool DownloadToRAM(InstallerData* record, const char* printer, const char* pfaFile,
                   std::string* reason);
bool DownloadToDisk(InstallerData* record, const char* printer, const char* fontName,
                    const char* pfaFile, std::string* reason);
bool PrintSample(InstallerData* record, const char* printer, const char* pfaFile,
                 const char* fontName, std::string* reason);

#endif
