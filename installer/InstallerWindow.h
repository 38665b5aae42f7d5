// The installer's main window: a menu bar (File and Info) beside a small
// mark, and a column of five command rows, each a large picture button and
// its label. Widget names are fixed; texts come from resources.
#ifndef INSTALLER_INSTALLERWINDOW_H
#define INSTALLER_INSTALLERWINDOW_H

#include "InstallerData.h"

#include <X11/Intrinsic.h>

#include <string>

// Everything but the five command rows: "mainform", the menu bar in its
// frame, and the empty column "mainrc".
void CreateMainWindow(InstallerData* record);

// The five rows "rc" in "mainrc": a push button "button" showing its
// command's picture (its name when the picture fails) and a label named
// after the command.
void CreateCommandButtons(InstallerData* record);

// The commands on the buttons and the File entries, Exit, About and Document.
void AttachCommandCallbacks(InstallerData* record);

// A pixmap of the widget's depth drawing the picture's black in the
// widget's foreground on its background; XmUNSPECIFIED_PIXMAP, with the
// bitmapError text on standard error, when it cannot be made.
Pixmap BitsToPixmap(InstallerData* record, Widget widget, const char* const* picture);

// The application shell's icon and its shape.
void icon_setup(InstallerData* record);

// The installer's own directory as its texts name it: rootDirectory, or
// $PWD when that is ".".
std::string InstallerRootDirectory(const InstallerData* record);

// The text Info > Document shows: documentInfo filled with the root
// directory, or with $PWD when that is ".".
std::string DocumentText(const InstallerData* record);

void exit_cb(Widget widget, XtPointer record, XtPointer callData);
void about_cb(Widget widget, XtPointer record, XtPointer callData);
void document_cb(Widget widget, XtPointer record, XtPointer callData);

#endif
