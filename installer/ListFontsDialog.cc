// List Printer Fonts: a dialog listing the printers, whose OK has the
// chosen printer print the list of the fonts it holds.
#include "PrinterOperations.h"

#include "Commands.h"
#include "Dialogs.h"
#include "FontChooser.h"
#include "InstallerResources.h"
#include "PrinterChoosers.h"
#include "PrinterList.h"
#include "WindowPlacement.h"

#include <Xm/SelectioB.h>

#include <cstdio>
#include <string>

namespace {

// Climbs from the printer list to the selection box around it, since the record keeps only the
// list. Null when the dialog has not been made.
Widget listDialogOf(const InstallerData* record)
{
    Widget widget = record->list.printerList;
    while (widget && !XmIsSelectionBox(widget))
        widget = XtParent(widget);
    return widget;
}

void createListDialog(InstallerData* record)
{
    // OK takes the dialog down before the printer is asked, as Cancel does.
    Arg args[1];
    XtSetArg(args[0], XmNautoUnmanage, False);
    Widget dialog =
        XmCreatePromptDialog(record->toplevel, const_cast<char*>("listfonts"), args, 1);
    // A prompt dialog brings a help button and a text field with its label; here the choice is
    // made in the list, so they are hidden.
    for (unsigned char child : {XmDIALOG_HELP_BUTTON, XmDIALOG_SELECTION_LABEL, XmDIALOG_TEXT})
        XtUnmanageChild(XmSelectionBoxGetChild(dialog, child));

    int count = 0;
    char** printers = GetPrinterNames(&count);
    record->list.printerList = CreatePrinterScrolledList(dialog, printers, count);
    record->list.noticeParent = record->toplevel;
    // With no printers there is nothing to select, so OK is disabled and listfonts_ok_cb is not
    // reached.
    XtSetSensitive(XmSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON), count > 0);

    XtAddCallback(dialog, XmNcancelCallback, cancel_cb, dialog);
    // Xt calls callbacks in the order they were added, so this must stay ahead of listfonts_ok_cb.
    XtAddCallback(dialog, XmNokCallback, cancel_cb, dialog);
    XtAddCallback(dialog, XmNokCallback, listfonts_ok_cb, record);
}

} // namespace

// The stored printer list doubles as the sign that the dialog exists, so later calls show the same
// one again.
void listfonts(InstallerData* record)
{
    bool first = MakeDialogOnce(record, record->list.printerList != nullptr, createListDialog);
    Widget dialog = listDialogOf(record);
    ShowBeside(dialog, record->toplevel, first);
    // The dialog's parent is its shell, whose window is the one to raise; this brings a dialog
    // that is already up to the front.
    XRaiseWindow(XtDisplay(dialog), XtWindow(XtParent(dialog)));
}

void listfonts_ok_cb(Widget, XtPointer data, XtPointer)
{
    auto* record = static_cast<InstallerData*>(data);
    XmStringTable selected = nullptr;
    int count = 0;
    // The items belong to the list widget and must not be freed.
    XtVaGetValues(record->list.printerList, XmNselectedItems, &selected, XmNselectedItemCount,
                  &count, nullptr);
    if (count != 1) {
        fprintf(stderr, "Not exactly 1 item selected. This shouldn't happen\n");
        return;
    }
    std::string printer = XmStringText(selected[0]);
    Widget parent = record->list.noticeParent;
    setBusyCursor(record->toplevel);
    std::string reason;
    if (ListPrinterFonts(record, printer.c_str(), &reason)) {
        std::string notice =
            InstallerMessage(record, &InstallerMessages::printoutAppear, {printer});
        // The printer script has finished by now, as ListPrinterFonts waits for it.
        infodialog(parent, notice.c_str());
    } else if (!reason.empty()) {
        // An empty reason means the user was already told that the scripts directory is missing,
        // so no second dialog appears.
        std::string text = "The fonts of printer " + printer + " cannot be listed:\n" + reason;
        errordialog(parent, text.c_str());
    }
    unsetBusyCursor(record->toplevel);
}
