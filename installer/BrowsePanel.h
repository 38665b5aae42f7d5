// What the chooser and the install and remove runs ask of the browse panel:
// the font information of a chosen font, and a fresh font list after the
// installed fonts changed.
#ifndef INSTALLER_BROWSEPANEL_H
#define INSTALLER_BROWSEPANEL_H

#include "FontScan.h"

#include <X11/Intrinsic.h>

struct InstallerData;

// The installer record's parts for the browse panel and for the font
// information and preview dialog.
struct BrowsePanelRecord {
    int dpsState;   // 0 not tested, 1 present, 2 absent
    Widget panel;   // "fontpanel_shell" with Display PostScript, else "FontsList"
    Widget fontBox; // the FontSelectionBox "fontPanel"
};

struct PreviewDialogRecord {
    Widget dialog;         // "fontpreviewdialog"
    Widget printerChooser; // its printer combo box
    Widget sampleField;    // "display_string_tf"
    Widget sizeField;      // "display_size_tf"
    Widget scrollBar;      // "scrollbar"
    Window window;         // the window of its drawing area "fontwidget"
    const char* font;      // FontName of the font shown, not owned
};

// The information and preview of the font of `list` whose FontName is the
// part of `name` after its last '/'; nothing when there is none.
void displayFontInfo(InstallerData* record, Widget parent, const FontFileEntry* list,
                     const char* name);

// The font panel's list again, when the panel exists.
void RefreshFontPanel(InstallerData* record);

#endif
