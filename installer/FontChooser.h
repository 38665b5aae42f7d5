// The font-file chooser that Install, Remove and Download start from: a
// file selection dialog whose file list shows the FontNames of the current
// directory, and a second list, Selected Fonts, that collects the fonts to
// work on. Each list keeps its FontFileEntry records as its user data, in
// the order of its items (the file list: the directory's scan list); a
// record is matched to an item by FontName.
//
// The command using the chooser picks what it lists by the kind mask
// (CHOOSER_ALL_KINDS to install or download, CHOOSER_PACKAGES to remove)
// and reads the Selected Fonts list and its records afterwards.
#ifndef INSTALLER_FONTCHOOSER_H
#define INSTALLER_FONTCHOOSER_H

#include "FontScan.h"

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include <string>

#define CHOOSER_ALL_KINDS (SCAN_ASCII | SCAN_BINARY | SCAN_PACKAGES)
#define CHOOSER_PACKAGES SCAN_PACKAGES

struct InstallerData;

// The installer record's part for the chooser: the Select All button of the
// chooser last shown and its progress label.
struct ChooserRecord {
    Widget selectAllButton;
    Widget selectAllLabel;
};

// Builds the chooser `name` (a dialog, unmanaged) and hands back its
// Selected Fonts list and its work area, where the command adds its own
// rows. A confined chooser starts in, and never leaves, the install-from
// directory; another starts in the first install path it may write to.
// With selectAll it has a Select All... button and its progress label.
Widget CreateFontSelectionBox(InstallerData* record, Widget parent, const char* name,
                              Widget* selectedList, Widget* workArea, int mask, Boolean confined,
                              Boolean selectAll);

// The two lists share the row half and half, whatever they hold: set up
// once when the box is made, kept after each search. Once the box is first
// shown with all its parts, its size no longer follows what it holds.
void KeepChooserColumns(Widget box);
void EvenChooserColumns(Widget box);
void FitChooserWidth(Widget box);
void FixChooserSize(Widget box);

// Shows a command's chooser with its Selected Fonts part, on top; the first
// time it is placed beside the main window.
void ShowChooser(InstallerData* record, Widget box, Widget selectedList, bool first);

// The directory search procedures: the confined one refuses a directory
// outside the install-from directory (with a bell and a message), then
// both list the subdirectories.
void dirSearchProc_constrain(Widget box, XtPointer searchData);
void dirSearchProc_regular(Widget box, XtPointer searchData);
void ListFontDirectories(Widget box, XtPointer searchData);

// The file search procedures: the FontNames of the directory, of every
// kind or of font packages only.
void searchForAllFonts(Widget box, XtPointer searchData);
void searchForInstalledFonts(Widget box, XtPointer searchData);
void searchForFonts(Widget box, XtPointer searchData, int mask);

// Button and list callbacks. add_to_selected_cb's client data is the
// Selected Fonts list; the others' is the box unless said otherwise.
void add_to_selected_cb(Widget fromList, XtPointer selectedList, XtPointer callData);
void remove_font_from_list(Widget selectedList);
void font_info_cb(Widget button, XtPointer box, XtPointer callData);
void select_all_cb(Widget button, XtPointer record, XtPointer callData);
void update_info_button_cb(Widget list, XtPointer box, XtPointer callData);
// Font Preview... takes one font: it is sensitive while exactly one item of
// the two lists is selected, and so never over an empty list.
void UpdateInfoButton(Widget box);
void deselect_other_list_cb(Widget list, XtPointer box, XtPointer callData);
// Unmanages the widget given as client data.
void cancel_cb(Widget widget, XtPointer toUnmanage, XtPointer callData);

// Select All's walk from `directory` down, appending to `list` what the
// mask takes; it shows its progress in the record's Select All label and
// stops when the record's interrupt flag is set. selectAllFonts wraps the
// walk in the busy cursor of `box` (when given) and clears the label.
FontFileEntry* selectAllFonts(InstallerData* record, Widget box, const char* directory,
                              FontFileEntry* list, int mask);
FontFileEntry* recurseDirectory(InstallerData* record, const char* directory,
                                FontFileEntry* list, int mask);

// Appends to the Selected Fonts list, in strcmp order of their FontNames,
// the fonts of `found` that it does not hold yet, with copies of their records.
void MergeIntoSelectedList(Widget selectedList, const FontFileEntry* found);

// A copy of `entry` appended to the list; returns the list.
FontFileEntry* CopyFontEntry(FontFileEntry* list, const FontFileEntry* entry);
// Removes, for each name, the first record of that FontName; returns the list.
FontFileEntry* RemoveFontEntries(FontFileEntry* list, char** names, int count);

// The records of a list of the chooser (its user data), and their replacement.
FontFileEntry* ListRecords(Widget list);
// The record of the item at a position (from 1), or nullptr past the end.
FontFileEntry* RecordAt(Widget list, int position);
void SetListRecords(Widget list, FontFileEntry* records);

// The action "search-list"(letter, FORWARD or BACKWARD): selects the next
// (or previous) item whose FontName begins with the letter, in either case.
void search_list(Widget list, XEvent* event, String* params, Cardinal* paramCount);

// The type-ahead bindings of both lists: a to z forward, Shift a to z back.
extern const char kernwright_search_translations[];

// True when `candidate`, made canonical, is `root` or lies below it,
// compared component by component: "/cdromX" and "/cdrom/../etc" are
// outside "/cdrom". A path that does not resolve is normalised as text.
bool IsInsideDirectory(const char* candidate, const char* root);

// The text of a compound string (its segments of the default tag).
std::string XmStringText(XmString string);
// A label's or button's text.
void SetLabelText(Widget widget, const std::string& text);

#endif
