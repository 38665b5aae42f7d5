// Browse Fonts: with Display PostScript a top-level panel holding the font
// selection box, adapted to show the installed fonts (Cancel alone closes
// it; its preview button shows the font information and preview dialog);
// without it the plain list of the fonts the PostScript resource files name.
#ifndef INSTALLER_BROWSEPANEL_H
#define INSTALLER_BROWSEPANEL_H

#include "FontPreviewDialog.h"

#include <X11/Intrinsic.h>

struct InstallerData;

// The installer record's part for the browse panel, made on the first
// Browse Fonts and kept.
struct BrowsePanelRecord {
    int dpsState;   // 0 not tested, 1 present, 2 absent
    Widget panel;   // "fontpanel_shell" with Display PostScript, else "FontsList"
    Widget fontBox; // the FontSelectionBox "fontPanel"
    Widget previewButton;
    const char* currentFontName; // the box's selected FontName, not owned
};

// 1 when the display has Display PostScript (an agent may be started for
// it), else 2; asked once per process.
int DPSPresent(InstallerData* record);

// The panel's list again after installs and removals, when it exists.
void RefreshFontPanel(InstallerData* record);

#endif
