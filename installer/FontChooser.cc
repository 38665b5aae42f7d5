/*
 * Builds and runs a Motif file selection dialog with a second list beside the files, in which the
 * user collects fonts. Creation stores the installer record as the box's user data and hangs the
 * callbacks on the lists and buttons; from then on the callbacks find the lists and the info
 * button through the box. Adding and removing change a list's visible items and its chain of
 * records together, because a position in one must mean the same font in the other. A selection in
 * one list clears the other, which lets the info button depend on a simple count.
 */
#include "FontChooser.h"

#include "BrowsePanel.h"
#include "Dialogs.h"
#include "FallbackResources.h"
#include "FileUtils.h"
#include "InstallerData.h"
#include "WindowPlacement.h"

#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

// Each letter gives two bindings, for example Shift<Key>a for BACKWARD and then <Key>a for
// FORWARD. The Shift line must come first: a binding without modifiers matches whatever modifiers
// are held, so it would otherwise take the shifted key too.
const char kernwright_search_translations[] =
    "#override\n"
#define LETTER(c) "Shift<Key>" #c ": search-list(" #c ", BACKWARD)\n" \
                  "<Key>" #c ": search-list(" #c ", FORWARD)\n"
    LETTER(a) LETTER(b) LETTER(c) LETTER(d) LETTER(e) LETTER(f) LETTER(g) LETTER(h) LETTER(i)
    LETTER(j) LETTER(k) LETTER(l) LETTER(m) LETTER(n) LETTER(o) LETTER(p) LETTER(q) LETTER(r)
    LETTER(s) LETTER(t) LETTER(u) LETTER(v) LETTER(w) LETTER(x) LETTER(y) LETTER(z);
#undef LETTER

namespace {

// The install-from directory is reported missing once per process, by the
// first confined chooser.
bool missingRootReported;

InstallerData* recordOf(Widget box)
{
    XtPointer record = nullptr;
    XtVaGetValues(box, XmNuserData, &record, nullptr);
    return static_cast<InstallerData*>(record);
}

Widget fileListOf(Widget box)
{
    return XmFileSelectionBoxGetChild(box, XmDIALOG_LIST);
}

// The leading * lets the lookup pass through the work area, the form and the scrolled window that
// lie between the box and the list. The result is null while no such widget exists.
Widget selectedListOf(Widget box)
{
    return XtNameToWidget(box, "*selectedFontsList");
}

Widget infoButtonOf(Widget box)
{
    return XtNameToWidget(box, "*info");
}

// Takes the paths in their configured order and needs both tests to pass. The pointer returned
// belongs to the record; null means that no path qualifies.
const char* firstWritableInstallPath(const InstallerData* record)
{
    for (int i = 0; i < record->installPaths.count; i++) {
        const char* path = record->installPaths.paths[i];
        if (IsDirectory(path) && WritableDirectory(path))
            return path;
    }
    return nullptr;
}

Widget pushButton(Widget parent, const char* name)
{
    Widget button = XmCreatePushButton(parent, const_cast<char*>(name), nullptr, 0);
    XtManageChild(button);
    return button;
}

// Replaces only the bindings that the table names; the widget's other key and mouse bindings stay.
void overrideTranslations(Widget widget, const char* table)
{
    XtOverrideTranslations(widget, XtParseTranslationTable(table));
}

// The button's own callbacks, forwarding to the operations on the lists.
void add_button_cb(Widget, XtPointer box, XtPointer)
{
    Widget b = static_cast<Widget>(box);
    // The operation takes its source list as the calling widget, as when the list itself calls it
    // on a double click, so the file list is passed here in place of the button.
    add_to_selected_cb(fileListOf(b), selectedListOf(b), nullptr);
}

void remove_button_cb(Widget, XtPointer box, XtPointer)
{
    Widget b = static_cast<Widget>(box);
    remove_font_from_list(selectedListOf(b));
    // Deleting items from a list in code runs no selection callback, so the button has to be
    // refreshed by hand.
    UpdateInfoButton(b);
}

// Builds the button row, the heading row and the Selected Fonts list inside the box. The work area
// comes back unmanaged, for the caller to manage once its contents are complete.
Widget createWorkArea(InstallerData* record, Widget box, int mask, Boolean selectAll,
                      Widget* selectedList)
{
    Widget work = XmCreateRowColumn(box, const_cast<char*>("workarea"), nullptr, 0);
    Widget buttons = XmCreateRowColumn(work, const_cast<char*>("button_rc"), nullptr, 0);
    XtVaSetValues(buttons, XmNorientation, XmHORIZONTAL, nullptr);
    XtAddCallback(pushButton(buttons, "add"), XmNactivateCallback, add_button_cb, box);
    XtAddCallback(pushButton(buttons, "remove"), XmNactivateCallback, remove_button_cb, box);
    Widget info = pushButton(buttons, "info");
    // Nothing is selected yet; UpdateInfoButton turns the button on later.
    XtSetSensitive(info, False);
    XtAddCallback(info, XmNactivateCallback, font_info_cb, box);
    if (selectAll) {
        Widget all = pushButton(buttons, "selectall");
        // The callback's client data is already taken by the record, so the kind mask travels in
        // the button's user data, widened to pointer size first.
        XtVaSetValues(all, XmNuserData, static_cast<XtPointer>(reinterpret_cast<void*>(
                                            static_cast<intptr_t>(mask))),
                      nullptr);
        XtAddCallback(all, XmNactivateCallback, select_all_cb, record);
        record->chooser.selectAllButton = all;
    }
    XtManageChild(buttons);

    Widget labels = XmCreateForm(work, const_cast<char*>("labelform"), nullptr, 0);
    Widget heading = XmCreateLabel(labels, const_cast<char*>("selectedFontsLabel"), nullptr, 0);
    XtVaSetValues(heading, XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                  XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(heading);
    if (selectAll) {
        XmString empty = XmStringCreateLocalized(const_cast<char*>(""));
        Widget progress = XmCreateLabel(labels, const_cast<char*>("selectAllLabel"), nullptr, 0);
        XtVaSetValues(progress, XmNlabelString, empty, XmNalignment, XmALIGNMENT_BEGINNING,
                      XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, heading,
                      XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment,
                      XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
        // The label keeps its own copy of the compound string, so this one can go.
        XmStringFree(empty);
        XtManageChild(progress);
        record->chooser.selectAllLabel = progress;
    }
    XtManageChild(labels);

    Widget form = XmCreateForm(work, const_cast<char*>("form"), nullptr, 0);
    Arg args[3];
    XtSetArg(args[0], XmNselectionPolicy, XmEXTENDED_SELECT);
    XtSetArg(args[1], XmNwidth, 300);
    XtSetArg(args[2], XmNvisibleItemCount, 8);
    Widget list = XmCreateScrolledList(form, const_cast<char*>("selectedFontsList"), args, 3);
    // The attachments go on the scrolled window that XmCreateScrolledList put around the list,
    // because that window, not the list, is the form's child.
    XtVaSetValues(XtParent(list), XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    overrideTranslations(list, kernwright_search_translations);
    XtManageChild(list);
    XtManageChild(form);
    *selectedList = list;
    return work;
}

} // namespace

// Returns the box itself, whose parent is the dialog shell. A mask of exactly CHOOSER_PACKAGES
// selects the package search; with another mask the file list is filled by searchForAllFonts.
Widget CreateFontSelectionBox(InstallerData* record, Widget parent, const char* name,
                              Widget* selectedList, Widget* workArea, int mask, Boolean confined,
                              Boolean selectAll)
{
    const char* start = confined ? record->installFromDirectory : firstWritableInstallPath(record);
    XmString directory = start ? XmStringCreateLocalized(const_cast<char*>(start)) : nullptr;
    XmString pattern = XmStringCreateLocalized(const_cast<char*>("*"));
    Arg args[7];
    Cardinal n = 0;
    // The record and the search procedures go in as creation arguments so that they are in place
    // for any search made while the box is being created. The counter is raised outside XtSetArg,
    // because the macro evaluates its first argument twice.
    XtSetArg(args[n], XmNuserData, record), n++;
    XtSetArg(args[n], XmNfileSearchProc,
             mask == CHOOSER_PACKAGES ? searchForInstalledFonts : searchForAllFonts),
        n++;
    XtSetArg(args[n], XmNdirSearchProc, confined ? dirSearchProc_constrain : dirSearchProc_regular),
        n++;
    // With no writable install path there is no start directory. The three resources are then left
    // out and the toolkit's defaults apply.
    if (directory) {
        XtSetArg(args[n], XmNdirectory, directory), n++;
        XtSetArg(args[n], XmNdirMask, directory), n++;
        XtSetArg(args[n], XmNpattern, pattern), n++;
    }
    Widget box = XmCreateFileSelectionDialog(parent, const_cast<char*>(name), args, n);
    if (directory)
        XmStringFree(directory);
    XmStringFree(pattern);

    if (confined && !missingRootReported) {
        // Set before the test, so the first confined chooser settles the matter even when the
        // directory is found.
        missingRootReported = true;
        struct stat st;
        const char* root = record->installFromDirectory ? record->installFromDirectory : "";
        if (stat(root, &st) != 0) {
            std::string text = std::string(root) + ": " + strerror(errno);
            errordialog(record->toplevel, text.c_str());
        }
    }

    // Fonts are chosen through the two lists, so the OK and Help buttons and the selection text
    // with its label are taken away. The filter field stays, and gets the keypad bindings below.
    for (unsigned char child : {XmDIALOG_OK_BUTTON, XmDIALOG_HELP_BUTTON, XmDIALOG_TEXT,
                                XmDIALOG_SELECTION_LABEL})
        XtUnmanageChild(XmFileSelectionBoxGetChild(box, child));
    overrideTranslations(XmFileSelectionBoxGetChild(box, XmDIALOG_FILTER_TEXT),
                         kernwright_keypad_translations);
    Widget fileList = fileListOf(box);
    XtVaSetValues(fileList, XmNselectionPolicy, XmEXTENDED_SELECT, nullptr);
    overrideTranslations(fileList, kernwright_search_translations);

    Widget selected = nullptr;
    Widget work = createWorkArea(record, box, mask, selectAll, &selected);
    XtManageChild(work);

    // The order of the two callbacks matters, as Xt runs them in the order they were added. The
    // other list is cleared first, then the selected items are counted. Counted first, one old
    // item there and one new item here would make 2 and leave the info button off.
    for (Widget list : {fileList, selected}) {
        XtAddCallback(list, XmNextendedSelectionCallback, deselect_other_list_cb, box);
        XtAddCallback(list, XmNextendedSelectionCallback, update_info_button_cb, box);
    }
    // A double click in the file list does what the add button does, with the list as the source.
    XtAddCallback(fileList, XmNdefaultActionCallback, add_to_selected_cb, selected);
    XtAddCallback(box, XmNcancelCallback, cancel_cb, box);
    KeepChooserColumns(box);

    *selectedList = selected;
    *workArea = work;
    return box;
}

void ShowChooser(InstallerData* record, Widget box, Widget selectedList, bool first)
{
    XtManageChild(XtParent(selectedList));
    if (first) {
        // Laid out with all its parts, out of sight, before it is widened:
        // a form squeezed before its first layout keeps the squeezed size.
        XtSetMappedWhenManaged(box, False);
        XtManageChild(box);
        FitChooserWidth(box);
    }
    ShowBeside(box, record->toplevel, first);
    if (first)
        FixChooserSize(box);
    // The box's parent is the dialog shell, the window that has to rise above the others. It must
    // be realized by now, so this stays the last step.
    XRaiseWindow(XtDisplay(box), XtWindow(XtParent(box)));
}

FontFileEntry* ListRecords(Widget list)
{
    XtPointer records = nullptr;
    XtVaGetValues(list, XmNuserData, &records, nullptr);
    return static_cast<FontFileEntry*>(records);
}

FontFileEntry* RecordAt(Widget list, int position)
{
    FontFileEntry* entry = ListRecords(list);
    // Positions start at 1: position 1 returns the head without a step, position 3 takes two
    // steps. A position below 1 also gives the head.
    for (int i = 1; entry && i < position; i++)
        entry = entry->next;
    return entry;
}

void SetListRecords(Widget list, FontFileEntry* records)
{
    // Replaces the stored pointer and frees nothing. The caller must already have carried over or
    // released the old records.
    XtVaSetValues(list, XmNuserData, static_cast<XtPointer>(records), nullptr);
}

std::string XmStringText(XmString string)
{
    char* text = nullptr;
    if (!string || !XmStringGetLtoR(string, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text) ||
        !text)
        return "";
    // Copied before XtFree releases the toolkit's buffer. A null string, or one with no text in
    // the default tag, has already returned as empty text.
    std::string result = text;
    XtFree(text);
    return result;
}

void SetLabelText(Widget widget, const std::string& text)
{
    XmString string = XmStringCreateLocalized(const_cast<char*>(text.c_str()));
    XtVaSetValues(widget, XmNlabelString, string, nullptr);
    XmStringFree(string);
}

void add_to_selected_cb(Widget fromList, XtPointer selectedList, XtPointer)
{
    auto selected = static_cast<Widget>(selectedList);
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(fromList, XmNselectedItems, &items, XmNselectedItemCount, &count, nullptr);
    const FontFileEntry* from = ListRecords(fromList);
    FontFileEntry* records = ListRecords(selected);
    for (int i = 0; i < count; i++) {
        std::string text = XmStringText(items[i]);
        // Keeps what follows the last slash, so "/dir/Name" gives "Name". Without a slash, rfind
        // returns npos, and adding 1 wraps to 0, which keeps the whole text.
        std::string fontName = text.substr(text.rfind('/') + 1);
        XmString item = XmStringCreateLocalized(const_cast<char*>(fontName.c_str()));
        // A font already in the list is passed over, which keeps both its item and its record
        // single.
        if (!XmListItemExists(selected, item)) {
            const FontFileEntry* entry = from;
            while (entry && fontName != entry->fontName)
                entry = entry->next;
            // An item whose name has no record is not added, since it would shift each later item
            // away from its record.
            if (entry) {
                // Position 0 appends at the end, and CopyFontEntry must append its record there
                // too. These two calls belong together.
                XmListAddItemUnselected(selected, item, 0);
                records = CopyFontEntry(records, entry);
            }
        }
        XmStringFree(item);
    }
    // Stored again because the first record added to an empty list becomes its new head.
    SetListRecords(selected, records);
}

void remove_font_from_list(Widget selectedList)
{
    int* positions = nullptr;
    int count = 0;
    if (!XmListGetSelectedPos(selectedList, &positions, &count))
        return;
    XmStringTable items = nullptr;
    XtVaGetValues(selectedList, XmNitems, &items, nullptr);
    std::vector<std::string> names;
    // The names are copied while the items still exist, since the item array belongs to the list
    // widget. Positions count from 1 and the array from 0.
    for (int i = 0; i < count; i++)
        names.push_back(XmStringText(items[positions[i] - 1]));
    std::vector<char*> pointers;
    // The pointers are taken only when the vector is complete; growing it could move the strings
    // and leave earlier pointers invalid.
    for (std::string& name : names)
        pointers.push_back(&name[0]);
    SetListRecords(selectedList, RemoveFontEntries(ListRecords(selectedList), pointers.data(),
                                                   static_cast<int>(pointers.size())));
    // All positions go in one call because they refer to the list as it was. Deleting positions 2
    // and 3 one by one would remove the second item and then the original fourth.
    XmListDeletePositions(selectedList, positions, count);
    XtFree(reinterpret_cast<char*>(positions));
}

void font_info_cb(Widget, XtPointer boxData, XtPointer)
{
    auto box = static_cast<Widget>(boxData);
    InstallerData* record = recordOf(box);
    setBusyCursor(box);
    for (Widget list : {fileListOf(box), selectedListOf(box)}) {
        XmStringTable items = nullptr;
        int count = 0;
        XtVaGetValues(list, XmNselectedItems, &items, XmNselectedItemCount, &count, nullptr);
        // The first list with a selection supplies the font, and only its first selected item is
        // shown.
        if (count == 0)
            continue;
        std::string name = XmStringText(items[0]);
        displayFontInfo(record, list, ListRecords(list), name.c_str());
        break;
    }
    unsetBusyCursor(box);
}

void update_info_button_cb(Widget, XtPointer box, XtPointer)
{
    UpdateInfoButton(static_cast<Widget>(box));
}

void UpdateInfoButton(Widget box)
{
    // Only one of the lists holds a selection at a time.
    int total = 0;
    for (Widget list : {fileListOf(box), selectedListOf(box)}) {
        int count = 0;
        if (list)
            XtVaGetValues(list, XmNselectedItemCount, &count, nullptr);
        total += count;
    }
    // Zero selected items or two and more turn the button off. The lookups tolerate a missing
    // widget, so this may run before the box has all its parts.
    if (Widget info = infoButtonOf(box))
        XtSetSensitive(info, total == 1);
}

void deselect_other_list_cb(Widget list, XtPointer boxData, XtPointer)
{
    auto box = static_cast<Widget>(boxData);
    Widget fileList = fileListOf(box);
    // Deselecting in code runs no selection callback, so the two lists do not keep clearing each
    // other.
    XmListDeselectAllItems(list == fileList ? selectedListOf(box) : fileList);
}

void cancel_cb(Widget, XtPointer toUnmanage, XtPointer)
{
    // The dialog is hidden, not destroyed, so its lists and records are still there when it is
    // shown again.
    XtUnmanageChild(static_cast<Widget>(toUnmanage));
}
