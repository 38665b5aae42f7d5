/*
 * Builds two ways of choosing a printer: a list inside the window, and a text field whose button
 * opens a dialog with the list. In the second, button_cb shows the dialog, a selection makes
 * sel_cb copy the name into the field, and GetPrinterFromComboBox reads the field, so the field
 * holds the choice. Both convert the names with NameStrings and, when there are none, show a label
 * whose text depends on the state of the print service.
 */
#include "PrinterChoosers.h"

#include "DialogWidth.h"
#include "PrinterList.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The names as compound strings, freed with the object.
class NameStrings {
  public:
    // With a count of 0 the names are not read, so the array may then be null.
    NameStrings(char** names, int count)
    {
        for (int i = 0; i < count; i++)
            _strings.push_back(XmStringCreateLocalized(names[i]));
    }
    ~NameStrings()
    {
        for (XmString s : _strings)
            XmStringFree(s);
    }
    // A copy would free the same strings a second time.
    NameStrings(const NameStrings&) = delete;
    NameStrings& operator=(const NameStrings&) = delete;

    // Null when there are no names, to go with a count of 0. The pointer leads into the vector, so
    // it is good only while this object lives.
    XmString* table() { return _strings.empty() ? nullptr : _strings.data(); }
    int count() const { return static_cast<int>(_strings.size()); }

  private:
    std::vector<XmString> _strings;
};

std::string textOf(XmString string)
{
    char* text = nullptr;
    if (!XmStringGetLtoR(string, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text) || !text)
        return "";
    // The text was allocated by Motif, so it is copied before XtFree releases it.
    std::string copy = text;
    XtFree(text);
    return copy;
}

const Dimension kChooserWidth = 240;

// What an empty chooser says in place of printers, by what the print
// service answered; a program's resources may word each otherwise
// ("*printerform.noPrinterMessage" and the others named here).
struct EmptyListText {
    PrintServiceState state;
    // The name and class under which a resource file can replace the text below.
    const char* resource;
    const char* resourceClass;
    const char* text;
};

const EmptyListText kEmptyListTexts[] = {
    {PRINT_SERVICE_ANSWERED, "noPrinterMessage", "NoPrinterMessage",
     "No printer was found.\n"
     "Add one to the print service (CUPS), for instance as root:\n"
     "  lpadmin -p NAME -E -v DEVICE-URI\n"
     "or at http://localhost:631/admin,\n"
     "then start the program again."},
    {PRINT_SERVICE_NOT_RUNNING, "printServiceDownMessage", "PrintServiceDownMessage",
     "The print service (CUPS) is not running,\n"
     "so no printer can be listed.\n"
     "Start it, for instance as root:\n"
     "  service cups start\n"
     "then start the program again."},
    {PRINT_SERVICE_MISSING, "noPrintServiceMessage", "NoPrintServiceMessage",
     "The print service's commands (lpstat, lp)\n"
     "are not installed, so no printer can be listed.\n"
     "Install them, for instance as root:\n"
     "  apt-get install cups-client cups-daemon\n"
     "then start the program again."},
};

std::string noPrinterMessage(Widget form)
{
    // A state without an entry of its own keeps the first text.
    const EmptyListText* said = &kEmptyListTexts[0];
    for (const EmptyListText& t : kEmptyListTexts)
        if (t.state == GetPrintServiceState())
            said = &t;
    String text = nullptr;
    // Describes one string resource at offset 0, so the lookup writes straight into the variable
    // text; the table's wording is the default.
    XtResource resource = {const_cast<char*>(said->resource),
                           const_cast<char*>(said->resourceClass), XmRString, sizeof(String), 0,
                           XmRString, const_cast<char*>(said->text)};
    // The lookup is made on the form, which has the same name in both choosers, so one resource
    // setting can serve both.
    XtGetSubresources(form, &text, nullptr, nullptr, &resource, 1, nullptr, 0);
    return text ? text : said->text;
}

// The label "noPrinterLabel" saying that there is no printer, why, and
// what to do, made only when there is none.
Widget createNoPrinterLabel(Widget parent, Widget form, Arg* args, Cardinal count)
{
    // The form is passed apart from the parent because in the dialog the label is a child of the
    // dialog, while its wording is still looked up on the form.
    std::string text = noPrinterMessage(form);
    XmString label =
        XmStringCreateLtoR(const_cast<char*>(text.c_str()), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    Widget notice = XtVaCreateWidget("noPrinterLabel", xmLabelWidgetClass, parent, XmNlabelString,
                                     label, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(label);
    // The caller's attachments are set before the label is managed, so that its first layout
    // already has them. The dialog passes none.
    XtSetValues(notice, args, count);
    XtManageChild(notice);
    return notice;
}

// The window manager's Close takes the chooser down as its button does, so
// that the next press of "..." shows it again.
void chooser_closed_cb(Widget, XtPointer dialog, XtPointer)
{
    XtUnmanageChild(static_cast<Widget>(dialog));
}

} // namespace

// Returns the list itself, not the form around it, so the caller can ask it for the selection.
Widget CreatePrinterScrolledList(Widget parent, char** names, int count)
{
    Widget form = XtVaCreateManagedWidget("printerform", xmFormWidgetClass, parent, nullptr);
    Widget label = XtVaCreateManagedWidget("printerlabel", xmLabelWidgetClass, form,
                                           XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                           XmATTACH_FORM, nullptr);
    // The argument list below points into this object, so it has to live until the list is
    // created; the list then has its own copies.
    NameStrings strings(names, count);
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNvisibleItemCount, 6); n++;
    XtSetArg(args[n], XmNwidth, 200); n++;
    XtSetArg(args[n], XmNitems, strings.table()); n++;
    XtSetArg(args[n], XmNitemCount, strings.count()); n++;
    Widget list = XmCreateScrolledList(form, const_cast<char*>("scrolledList"), args, n);
    // XmCreateScrolledList returns the inner list, but the form's child is the scrolled window
    // around it, so the attachments go on the list's parent.
    XtVaSetValues(XtParent(list), XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment,
                  XmATTACH_WIDGET, XmNtopWidget, label, nullptr);
    XtManageChild(list);
    if (count > 0) {
        // False selects the first printer without running the list's callbacks.
        XmListSelectPos(list, 1, False);
    } else {
        Arg below[3];
        XtSetArg(below[0], XmNtopAttachment, XmATTACH_WIDGET);
        XtSetArg(below[1], XmNtopWidget, XtParent(list));
        XtSetArg(below[2], XmNleftAttachment, XmATTACH_FORM);
        // Placed under the empty list, which stays visible.
        createNoPrinterLabel(form, form, below, 3);
    }
    return list;
}

Widget CreatePrinterComboBox(Widget parent, char** names, int count)
{
    Widget form = XtVaCreateManagedWidget("printerform", xmFormWidgetClass, parent, nullptr);
    Widget label = XtVaCreateManagedWidget(
        "printerlabel", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
        XmNleftAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    Widget field = XtVaCreateManagedWidget("printertextfield", xmTextFieldWidgetClass, form,
                                           XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                           XmATTACH_WIDGET, XmNleftWidget, label, nullptr);
    // Attached at top and bottom like the label, so that both stretch to the height of the row.
    Widget button = XtVaCreateManagedWidget(
        "printerbutton", xmPushButtonWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
        XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
        field, nullptr);

    // Has to outlive the creation of the dialog, whose arguments point into it.
    NameStrings strings(names, count);
    Arg args[3];
    Cardinal n = 0;
    XtSetArg(args[n], XmNlistItems, strings.table()); n++;
    XtSetArg(args[n], XmNlistItemCount, strings.count()); n++;
    XtSetArg(args[n], XmNlistVisibleItemCount, 6); n++;
    Widget dialog = XmCreateSelectionDialog(form, const_cast<char*>("selectionDialog"), args, n);
    // Only the list and Cancel stay; the resources call Cancel "OK".
    for (unsigned char child : {XmDIALOG_TEXT, XmDIALOG_SELECTION_LABEL, XmDIALOG_HELP_BUTTON,
                                XmDIALOG_APPLY_BUTTON, XmDIALOG_OK_BUTTON})
        XtUnmanageChild(XmSelectionBoxGetChild(dialog, child));
    if (count == 0)
        createNoPrinterLabel(dialog, form, nullptr, 0); // the box's work area
    // Room for printer names of some length, whatever the names (or none).
    FitDialogWidth(dialog, kChooserWidth);
    Widget shell = XtParent(dialog);
    // Turns off Motif's own response to Close, leaving chooser_closed_cb to take the dialog down.
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(shell,
                            XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"),
                                         False),
                            chooser_closed_cb, dialog);

    XtAddCallback(button, XmNactivateCallback, button_cb, dialog);
    Widget list = XmSelectionBoxGetChild(dialog, XmDIALOG_LIST);
    XtAddCallback(list, XmNbrowseSelectionCallback, sel_cb, field);
    // True runs the browse callback, so sel_cb must be registered by now. It writes the first
    // printer's name into the field, which gives a choice before the dialog was ever opened.
    if (count > 0)
        XmListSelectPos(list, 1, True);
    return form;
}

char* GetPrinterFromComboBox(Widget form)
{
    Widget field = XtNameToWidget(form, "printertextfield");
    // Either way the caller gets an allocated string to release with XtFree, an empty one when the
    // form has no such field.
    return field ? XmTextFieldGetString(field) : XtNewString("");
}

void button_cb(Widget, XtPointer data, XtPointer)
{
    auto dialog = static_cast<Widget>(data);
    XtManageChild(dialog);
    Widget shell = XtParent(dialog);
    // Managing a dialog that is already up changes nothing, so it is also raised in case other
    // windows cover it.
    if (XtIsRealized(shell))
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

void sel_cb(Widget list, XtPointer textField, XtPointer)
{
    XmStringTable selected = nullptr;
    int count = 0;
    // The table returned is the list's own, so it is read here and not freed.
    XtVaGetValues(list, XmNselectedItems, &selected, XmNselectedItemCount, &count, nullptr);
    if (count != 1)
        fprintf(stderr, "itemcount != 1, this can't happen\n");
    // With nothing selected there is no first item to read, and the field keeps its text.
    if (count < 1)
        return;
    std::string printer = textOf(selected[0]);
    // The text field copies the name, so the local string may go at return.
    XmTextFieldSetString(static_cast<Widget>(textField), const_cast<char*>(printer.c_str()));
}
