// The Remove Fonts command: the font-file chooser showing installed font
// packages only, with a Remove button, and the removal run behind it. A run
// deletes each chosen package, takes its lines out of its resource
// directory's fonts.dir and fonts.alias, and rebuilds PSres.upr once for
// each resource directory that lost fonts.
#ifndef INSTALLER_REMOVEFONTS_H
#define INSTALLER_REMOVEFONTS_H

#include <X11/Intrinsic.h>

#include <string>

struct InstallerData;

// The installer record's part for the remove dialog, kept between uses.
struct RemoveDialogRecord {
    Widget dialog;       // the chooser "removefonts"
    Widget selectedList; // its Selected Fonts list
    Widget fileList;     // and its file list
};

// removefonts, the command itself, is declared with the other commands in
// Commands.h.

// The Remove button: removes the fonts of the Selected Fonts list after
// the user agreed; pressed again while it runs, it interrupts the run.
void remove_cb(Widget button, XtPointer record, XtPointer callData);

// Unlinks every entry of the directory, without following a link to the
// directory itself. 1 when all went. The first failure asks the user: OK
// gives 0 (this font is skipped), Cancel also sets the record's interrupt
// flag (the run stops) and gives 0.
int RemoveAllFilesInDir(InstallerData* record, const char* directory);

// Where a removed font's lines and PSres.upr live: for D/fonts/F.font/F.pfa
// the directory D. "" for a file that is not in a package, or a package
// whose directory is not named "fonts": then nothing outside the package
// belongs to it.
std::string ResourceDirectoryOf(const std::string& fontPath);

#endif
