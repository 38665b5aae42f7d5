#include "OwnerInfo.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>

#include "DetailFields.h"
#include "QenApp.h"
#include "SettingsFile.h"
#include "TopLevelShell.h"

namespace {

const struct {
    const char* name;
    int right;          // the text field's right edge, in percent of the form
    const char* word;   // printing needs it: its name in the message
} fieldTable[OwnerInfo::FieldCount] = {
    {"name", 80, "Name"},   {"company", 100, nullptr}, {"address", 100, "Address"},
    {"city", 80, "City"},   {"state", 80, "State"},    {"zip", 80, nullptr},
    {"phone", 80, "Phone"}, {"fax", 80, nullptr},
};

} // namespace

OwnerInfo::OwnerInfo(const char* name, Widget parent) : UIComponent(name), _reply(0)
{
    for (int i = 0; i < FieldCount; i++)
        _fields[i] = _labels[i] = nullptr;
    createDialog(parent);
    createFields();
    save();
}

OwnerInfo::~OwnerInfo()
{
    // The dialog shell goes with its dialog.
    if (_w)
        XtDestroyWidget(XtParent(_w));
}

void OwnerInfo::createDialog(Widget parent)
{
    _w = CreateDetailsDialog(parent, _name.c_str(), okCallback, cancelCallback, this);
    installDestroyHandler();
}

// Each row below the one before: the field from 22 percent to its right
// edge, its label from the left edge to 18 percent, level with it.
void OwnerInfo::createFields()
{
    Widget form = XtVaCreateWidget("form", xmFormWidgetClass, _w, XmNfractionBase, 100,
                                   XmNverticalSpacing, 5, nullptr);
    Widget above = nullptr;
    for (int i = 0; i < FieldCount; i++) {
        Arg args[6];
        Cardinal n = 0;
        XtSetArg(args[n], XmNleftAttachment, XmATTACH_POSITION); n++;
        XtSetArg(args[n], XmNleftPosition, 22); n++;
        XtSetArg(args[n], XmNrightAttachment, XmATTACH_POSITION); n++;
        XtSetArg(args[n], XmNrightPosition, fieldTable[i].right); n++;
        if (above) {
            XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
            XtSetArg(args[n], XmNtopWidget, above); n++;
        } else {
            XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
        }
        _fields[i] = XtCreateManagedWidget(fieldTable[i].name, xmTextFieldWidgetClass, form,
                                           args, n);
        _labels[i] = XtVaCreateManagedWidget(
            fieldTable[i].name, xmLabelWidgetClass, form, XmNalignment, XmALIGNMENT_BEGINNING,
            XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_POSITION,
            XmNrightPosition, 18, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget,
            _fields[i], XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget,
            _fields[i], nullptr);
        above = _fields[i];
    }
    XtManageChild(form);
}

// The preferences file is rewritten whole, mode 0600. A file that cannot be
// written leaves the remembered values changed for this run only.
void OwnerInfo::save()
{
    std::vector<std::string> lines;
    for (int i = 0; i < FieldCount; i++) {
        _values[i] = FieldText(_fields[i]);
        lines.push_back(
            SettingsLine(std::string("*") + _name + "*" + fieldTable[i].name + ".value", _values[i]));
    }
    PutSettingsLines(theQenApp->preferencesPath(), lines);
    _reply = 1;
}

void OwnerInfo::cancel()
{
    _reply = 2;
}

void OwnerInfo::center()
{
    centerShell(XtParent(_w), _w);
}

void OwnerInfo::manage()
{
    for (int i = 0; i < FieldCount; i++)
        ShowInField(_fields[i], _values[i]);
    UIComponent::manage();
    // Typing goes into the first field, each time the dialog is shown: its
    // shell would give the focus back to the button pressed last, where
    // Space saves and closes the dialog.
    XmProcessTraversal(_fields[Name], XmTRAVERSE_CURRENT);
}

std::string OwnerInfo::text(Field field) const
{
    return FieldText(_fields[field]);
}

std::string OwnerInfo::missingMessage() const
{
    for (int i = 0; i < FieldCount; i++)
        if (fieldTable[i].word && FieldText(_fields[i]).empty())
            return std::string(fieldTable[i].word) + " should not be empty.";
    return "";
}

int OwnerInfo::manageifmissingfield()
{
    return WaitUntilComplete(
        _w, &_reply, [this] { manage(); }, [this] { return missingMessage(); });
}

void OwnerInfo::okCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<OwnerInfo*>(clientData)->save();
}

void OwnerInfo::cancelCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<OwnerInfo*>(clientData)->cancel();
}
