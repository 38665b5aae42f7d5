// The font information and preview dialog: the facts of one font file and
// its related files, its name drawn through Display PostScript at a size
// the user sets, and buttons that print a font sample or download the font
// to a printer through the printer script. The browse panel's preview
// button and the chooser's Font Preview... both show it.
#ifndef INSTALLER_FONTPREVIEWDIALOG_H
#define INSTALLER_FONTPREVIEWDIALOG_H

#include "FontScan.h"
#include "dpsclient.h"

#include <X11/Intrinsic.h>

#include <string>

struct InstallerData;

// The installer record's part for the dialog, made on first use and kept.
struct PreviewDialogRecord {
    Widget dialog;         // "fontpreviewdialog"
    Widget printerChooser; // its printer combo box
    Widget sampleField;    // "display_string_tf"
    Widget sizeField;      // "display_size_tf"
    Widget scrollBar;      // "scrollbar"
    Widget sampleWindow;   // the scrolled window the drawing area lies in
    Widget drawingArea;    // "fontwidget"
    Window window;         // the window of the drawing area
    const char* font;      // FontName of the font shown, not owned
    bool loaded;           // the font is in the context's memory, so it is drawn
    DPSContext context;    // draws in the window; null without Display PostScript
    GC gc;
    int reply; // 1 print a sample, 2 download, 3 cancel

    // What was drawn last, so that typing on at the end of the sample draws
    // over it without clearing first.
    int lastSize;
    unsigned char lastSum;
    int lastLength;
    int areaHeight; // the drawing area's height, 72 at first
    int resolution; // pixels per inch across the screen, 0 until measured
    // Device pixels per unit of the context's user space, read from the
    // context once it is made.
    float pixelsPerPoint;
    // The font's glyphs ran too long for the server, which gave them up.
    bool glyphsGivenUp;
};

// The information and preview of the font of `list` whose FontName is the
// part of `name` after its last '/'; nothing when there is none.
void displayFontInfo(InstallerData* record, Widget parent, const FontFileEntry* list,
                     const char* name);

// The information text of the entry: FontName, file, type, size (of the
// PFA form for a PFB or Macintosh font) and owner, then the related files.
std::string FontInfoText(const InstallerData* record, const FontFileEntry* entry);

// The other files that belong with the entry's font: neighbours whose name
// starts with the font file's base name, its AFM file in afm/ below the
// directory and, for a Macintosh font, in "AFM Files" beside it. An array
// of malloc'ed paths (the caller frees each and the array), null with
// *count 0 when there are none.
char** FindRelatedFiles(const FontFileEntry* entry, int* count);

// Shows the dialog for the entry with the text and waits for one of its
// buttons; a sample or a download to the chosen printer follows.
void CreateFontPreviewDialog(InstallerData* record, Widget parent, const FontFileEntry* entry,
                             const char* text);

// Draws the sample text at the size of the size field; the callback of the
// fields, the scroll bar and the drawing area's exposure.
void RedrawFontPreview(Widget widget, XtPointer record, XtPointer callData);

// Whether the drawing must be cleared before the sample is drawn again: a
// new size, or a new text at the same size, unless the text only grew with
// the insertion point at its end (then it is drawn over the old one, which
// it extends).
bool PreviewNeedsClear(int size, unsigned char sum, int length, int insertion, int lastSize,
                       unsigned char lastSum, int lastLength);

// Sends the font, in PFA form, through the font download procedure into
// the context's shared memory, where every context finds it. False, with
// *reason (when given) saying why, when it is not a readable regular file,
// its font program stops with an error or runs until the server gives it
// up; the context is then as it was.
bool LoadFontIntoServer(DPSContext context, const FontFileEntry* entry,
                        std::string* reason = nullptr);

// Prints a sample of the font on the printer through the printer script.
void PrintFontSample(InstallerData* record, const char* printer, const FontFileEntry* entry);

// The font's PFA form in the scratch file `pfa` (any kind: a PFA file is
// copied as text); -1 with the failing file in *failing (malloc'ed) when
// the conversion fails.
int ConvertToPfa(const FontFileEntry* entry, const char* pfa, char** failing);

#endif
