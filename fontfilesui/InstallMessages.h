// How the catalog program shows what its installed-font writers report.
#ifndef FONTFILESUI_INSTALLMESSAGES_H
#define FONTFILESUI_INSTALLMESSAGES_H

#include <X11/Intrinsic.h>

// The text in its information dialog "infodialog" (made on first use as a
// child of `parent`, titled "Quenmark"); returns without waiting.
void ShowFontsDirError(Widget parent, const char* text);
void ShowMakepsresOutput(Widget parent, const char* text);

#endif
