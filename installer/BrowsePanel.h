// What the chooser and the install and remove runs ask of the browse panel:
// the font information of a chosen font, and a fresh font list after the
// installed fonts changed.
#ifndef INSTALLER_BROWSEPANEL_H
#define INSTALLER_BROWSEPANEL_H

#include "FontScan.h"
#include "InstallerData.h"

#include <X11/Intrinsic.h>

// The information and preview of the font of `list` whose FontName is the
// part of `name` after its last '/'; nothing when there is none.
void displayFontInfo(InstallerData* record, Widget parent, const FontFileEntry* list,
                     const char* name);

// The font panel's list again, when the panel exists.
void RefreshFontPanel(InstallerData* record);

#endif
