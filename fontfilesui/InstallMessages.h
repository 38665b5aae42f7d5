// How the installed-font writers report to the user: the catalog program's
// information dialog, and the installer's file error.
#ifndef FONTFILES_INSTALLMESSAGES_H
#define FONTFILES_INSTALLMESSAGES_H

#include <X11/Intrinsic.h>

struct InstallHost;

// Quenmark: the text in its information dialog "infodialog" (made on first
// use as a child of `parent`, titled "Quenmark"); returns without waiting.
void ShowFontsDirError(Widget parent, const char* text);
void ShowMakepsresOutput(Widget parent, const char* text);

// Kernwright: "<errorProcessing> <path>: <strerror(errno)>" in its error dialog.
void ShowFileError(const InstallHost* host, const char* path);

#endif
