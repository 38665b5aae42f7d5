#include "BrowsePanel.h"

#include "Commands.h"
#include "InstallerData.h"
#include "WindowPlacement.h"

#include "FontSelectionBox.h"
#include "PSResource.h"
#include "XDPSShare.h"

#include <X11/Shell.h>
#include <Xm/List.h>
#include <Xm/MenuShell.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The action "cancel" has no client data: it reaches the box through this.
Widget gFontBoxForCancel;

const char cancelTranslations[] = "#override <Key>osfCancel: cancel()";

Widget child(Widget box, const char* resource)
{
    Widget w = nullptr;
    XtVaGetValues(box, resource, &w, nullptr);
    return w;
}

// The name is kept as a quark's string: the box's own copy goes when it
// reads its font list again.
void setPreviewable(InstallerData* record, const char* fontName)
{
    record->browse.currentFontName =
        fontName ? XrmQuarkToString(XrmStringToQuark(fontName)) : nullptr;
    if (record->browse.previewButton)
        XtSetSensitive(record->browse.previewButton, fontName != nullptr);
}

// Cancel and the window manager's close keep the box's choice for the
// preview button, then take the panel down.
void closePanel(InstallerData* record)
{
    String fontName = nullptr;
    XtVaGetValues(record->browse.fontBox, XtNfontName, &fontName, nullptr);
    setPreviewable(record, fontName && *fontName ? fontName : nullptr);
    XtPopdown(record->browse.panel);
}

void fontpanel_cancel_cb(Widget, XtPointer record, XtPointer)
{
    closePanel(static_cast<InstallerData*>(record));
}

void fontpanel_delete_window_cb(Widget, XtPointer record, XtPointer)
{
    closePanel(static_cast<InstallerData*>(record));
}

void fontpanel_value_changed_cb(Widget, XtPointer record, XtPointer callData)
{
    auto* call = static_cast<FSBCallbackRec*>(callData);
    setPreviewable(static_cast<InstallerData*>(record),
                   call->nameStatus == FSBOne && call->name ? call->name : nullptr);
}

// The real kind of the file the resource files name: an installed font may
// be a PFB as well as a PFA.
int kindOfFontFile(const char* path)
{
    FontFileEntry* pfb = ScanPfbFile(path, nullptr);
    FreeFontFileList(pfb);
    return pfb ? FONTFILE_PFB : FONTFILE_ASCII;
}

void fontpanel_preview_cb(Widget, XtPointer data, XtPointer)
{
    auto* record = static_cast<InstallerData*>(data);
    const char* name = record->browse.currentFontName;
    if (!name)
        return;
    String file = FSBFindFontFile(record->browse.fontBox, const_cast<String>(name));
    if (!file)
        return;
    // Copies: the box may read its resource files again while the dialog waits.
    std::string path = file;
    std::string fontName = name;
    FontFileEntry entry{nullptr, &path[0], &fontName[0], kindOfFontFile(path.c_str())};
    displayFontInfo(record, record->browse.fontBox, &entry, fontName.c_str());
}

// The hidden Apply button's callbacks, for Return in the size field and the
// creator's Add, Delete and Replace.
void forward_activate_cb(Widget, XtPointer apply, XtPointer callData)
{
    XtCallCallbacks(static_cast<Widget>(apply), XmNactivateCallback, callData);
}

void creator_apply_cb(Widget w, XtPointer apply, XtPointer callData)
{
    forward_activate_cb(w, apply, callData);
}

// The sampler exists once its button was first pressed: a click in its
// area then chooses the font clicked on.
void sampler_button_cb(Widget button, XtPointer record, XtPointer)
{
    Widget toplevel = static_cast<InstallerData*>(record)->toplevel;
    if (Widget sampler = XtNameToWidget(toplevel, "*sampler")) {
        if (Widget area = child(sampler, "areaChild"))
            XtOverrideTranslations(
                area, XtParseTranslationTable("#override <ButtonPress>: FSBClickAction()"));
    }
    XtRemoveCallback(button, XmNactivateCallback, sampler_button_cb, record);
}

void multiple_master_button_cb(Widget button, XtPointer data, XtPointer)
{
    auto* record = static_cast<InstallerData*>(data);
    Widget apply = child(record->browse.fontBox, XtNapplyButtonChild);
    for (const char* name : {"*deleteButton", "*addButton", "*replaceButton"})
        if (Widget w = XtNameToWidget(record->toplevel, name))
            XtAddCallback(w, XmNactivateCallback, creator_apply_cb, apply);
    XtRemoveCallback(button, XmNactivateCallback, multiple_master_button_cb, record);
}

// Cancel stands alone in the middle of the panel's bottom row.
void center_cancel_button(Widget, XtPointer cancel, XEvent* event, Boolean*)
{
    if (event->type != ConfigureNotify)
        return;
    auto button = static_cast<Widget>(cancel);
    Dimension parentWidth = 0, width = 0;
    XtVaGetValues(XtParent(button), XmNwidth, &parentWidth, nullptr);
    XtVaGetValues(button, XmNwidth, &width, nullptr);
    XtVaSetValues(button, XmNleftOffset, parentWidth / 2 - width / 2, nullptr);
}

// The panel's translations reach the widgets of its menus too: Escape in
// a posted menu (the size menu) closes that menu alone, as the menu's own
// binding does, and leaves the panel up.
bool escapeMenu(Widget w, XEvent* event)
{
    while (w && !XmIsMenuShell(w))
        w = XtParent(w);
    if (!w)
        return false;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; i++)
        if (XmIsRowColumn(children[i]) && XtIsManaged(children[i]))
            XtCallActionProc(children[i], "MenuEscape", event, nullptr, 0);
    return true;
}

void cancelproc(Widget w, XEvent* event, String*, Cardinal*)
{
    if (escapeMenu(w, event) || !gFontBoxForCancel)
        return;
    if (Widget cancel = XtNameToWidget(gFontBoxForCancel, "*cancelButton"))
        XtCallCallbacks(cancel, XmNactivateCallback, nullptr);
}

void adaptButtons(InstallerData* record, Widget box, Widget shell)
{
    Widget apply = child(box, XtNapplyButtonChild);
    Widget ok = child(box, XtNokButtonChild);
    Widget cancel = child(box, XtNcancelButtonChild);
    Widget preview = child(box, XtNpreviewButtonChild);
    Widget sizeField = child(box, XtNsizeTextFieldChild);
    Widget sampler = child(box, XtNsamplerButtonChild);
    // Hidden, but keeping their place in the layout.
    for (Widget w : {apply, child(box, XtNresetButtonChild), ok})
        XtSetMappedWhenManaged(w, False);
    record->browse.previewButton = preview;
    XtAddCallback(preview, XmNactivateCallback, fontpanel_preview_cb, record);
    XtAddCallback(box, XtNvalueChangedCallback, fontpanel_value_changed_cb, record);
    XtSetSensitive(preview, False);

    XtTranslations escape = XtParseTranslationTable(cancelTranslations);
    for (Widget w : {sampler, cancel, ok})
        XtOverrideTranslations(w, escape);

    XtVaSetValues(cancel, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtRemoveAllCallbacks(ok, XmNactivateCallback);
    XtAddCallback(sizeField, XmNactivateCallback, forward_activate_cb, apply);
    XtAddEventHandler(shell, StructureNotifyMask, False, center_cancel_button, cancel);
}

void createFontPanel(InstallerData* record)
{
    static XtActionsRec actions[] = {{const_cast<char*>("cancel"), cancelproc}};
    XtAppAddActions(XtWidgetToApplicationContext(record->toplevel), actions, XtNumber(actions));

    Widget shell = XtVaCreatePopupShell("fontpanel_shell", transientShellWidgetClass,
                                        record->toplevel, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    Atom deleteWindow =
        XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(shell, deleteWindow, fontpanel_delete_window_cb, record);
    record->browse.panel = shell;

    Widget box = XtVaCreateManagedWidget("fontPanel", fontSelectionBoxWidgetClass, shell, nullptr);
    XtAddCallback(box, XtNcancelCallback, fontpanel_cancel_cb, record);
    record->browse.fontBox = box;
    gFontBoxForCancel = box;
    if (Widget mm = XtNameToWidget(record->toplevel, "*multipleMasterButton"))
        XtAddCallback(mm, XmNactivateCallback, multiple_master_button_cb, record);
    XtAddCallback(child(box, XtNsamplerButtonChild), XmNactivateCallback, sampler_button_cb,
                  record);

    XtRealizeWidget(shell);
    Position x = 0, y = 0;
    determine_popup_position(record->toplevel, shell, &x, &y);
    XtVaSetValues(shell, XmNx, x, XmNy, y, nullptr);
    adaptButtons(record, box, shell);
}

// The FontNames of every FontOutline resource, sorted, each once.
std::vector<std::string> outlineFontNames()
{
    char** names = nullptr;
    char** files = nullptr;
    int count = ListPSResourceFiles(nullptr, nullptr, PSResFontOutline, nullptr, &names, &files);
    std::vector<std::string> sorted(names, names + std::max(count, 0));
    if (count > 0) {
        PSResFree(names);
        PSResFree(files);
    }
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

void setListItems(Widget list, const std::vector<std::string>& names)
{
    std::vector<XmString> items;
    for (const std::string& name : names)
        items.push_back(XmStringCreateLocalized(const_cast<char*>(name.c_str())));
    XtVaSetValues(list, XmNitems, items.data(), XmNitemCount, static_cast<int>(items.size()),
                  nullptr);
    for (XmString item : items)
        XmStringFree(item);
}

void createFontList(InstallerData* record)
{
    std::vector<std::string> names = outlineFontNames();
    Arg args[1];
    XtSetArg(args[0], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    if (names.empty()) {
        Widget dialog =
            XmCreateErrorDialog(record->toplevel, const_cast<char*>("FontsList"), args, 1);
        XmString text = XmStringCreateLtoR(record->messages.noDpsOrFonts,
                                           const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
        XtVaSetValues(dialog, XmNmessageString, text, nullptr);
        XmStringFree(text);
        XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
        XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
        record->browse.panel = dialog;
        return;
    }
    Widget dialog =
        XmCreateTemplateDialog(record->toplevel, const_cast<char*>("FontsList"), nullptr, 0);
    Widget list = XmCreateScrolledList(dialog, const_cast<char*>("slist"), nullptr, 0);
    XtVaSetValues(list, XmNvisibleItemCount, 14, nullptr);
    setListItems(list, names);
    XtManageChild(list);
    record->browse.panel = dialog;
    // Placed beside the main window before it first maps.
    XtRealizeWidget(XtParent(dialog));
    ShowBeside(dialog, record->toplevel, true);
}

} // namespace

int DPSPresent(InstallerData* record)
{
    if (record->browse.dpsState == 0)
        record->browse.dpsState = XDPSAvailableToProgram(XtDisplay(record->toplevel)) ? 1 : 2;
    return record->browse.dpsState;
}

void browsefonts(InstallerData* record)
{
    const bool dps = DPSPresent(record) == 1;
    MakeDialogOnce(record, record->browse.panel != nullptr, dps ? createFontPanel : createFontList);
    Widget panel = record->browse.panel;
    if (dps)
        XtPopup(panel, XtGrabNone);
    else
        XtManageChild(panel);
    Widget shell = XtIsShell(panel) ? panel : XtParent(panel);
    if (XtIsRealized(shell))
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

void RefreshFontPanel(InstallerData* record)
{
    BrowsePanelRecord& browse = record->browse;
    if (browse.fontBox) {
        FSBRefreshFontList(browse.fontBox);
        return;
    }
    if (!browse.panel)
        return;
    // The plain list is read again; a panel that had nothing to show is
    // made again by the next Browse.
    FreePSResourceStorage(1);
    if (Widget list = XtNameToWidget(browse.panel, "*slist")) {
        setListItems(list, outlineFontNames());
        return;
    }
    XtDestroyWidget(XtParent(browse.panel));
    browse.panel = nullptr;
}
