/*
 * Runs a modal Motif dialog that asks for two destination directories and keeps them in the
 * preferences file. The text fields are a working copy: manage() fills them from the remembered
 * values, OK reads them back through save(), and Cancel only closes the dialog. The constructor
 * creates the widgets, gives empty fields their defaults and saves once, so the remembered values
 * are set before the dialog is first shown.
 */
#include "SoftwareSetup.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include "QenApp.h"
#include "SettingsFile.h"
#include "TopLevelShell.h"
#include "UserContext.h"

namespace {

// These resource lines reach the fields through the widget names, so "destDir" and "caDestDir"
// here must match the names given in createFields(); otherwise a saved directory would not come
// back as the field's initial value.
const char destinationSpecifier[] = "*softwareSetup*destDir.value";
const char caDestinationSpecifier[] = "*softwareSetup*caDestDir.value";

std::string fieldText(Widget field)
{
    char* text = XmTextFieldGetString(field);
    std::string value = text ? text : "";
    // XmTextFieldGetString returns an allocated copy, which is released once the string has its
    // own.
    XtFree(text);
    return value;
}

void showInField(Widget field, const std::string& text)
{
    XmTextFieldSetString(field, const_cast<char*>(text.c_str()));
    // With the cursor at the end, a path longer than the field shows its last part.
    XmTextFieldSetInsertionPosition(field, XmTextFieldGetLastPosition(field));
}

void putPreferences(const std::vector<std::string>& lines)
{
    // An unwritable file stays as it was; the directories are still
    // remembered for this run, and nothing is reported.
    PutSettingsLines(theQenApp->preferencesPath(), lines);
}

} // namespace

SoftwareSetup::SoftwareSetup(const char* name, Widget parent)
    : UIComponent(name), _destDir(nullptr), _caDestDir(nullptr), _destDirLabel(nullptr),
      _caDestDirLabel(nullptr)
{
    // The dialog must exist first, because createFields() makes the form a child of _w.
    createDialog(parent);
    createFields();

    // The fields now hold what the preferences said; whatever they lack
    // becomes the default, and both are written back at once.
    if (fieldText(_destDir).empty())
        showInField(_destDir, defaultDestination());
    // Each field is tested by itself, so one saved directory is kept even when the other takes its
    // default.
    if (fieldText(_caDestDir).empty())
        showInField(_caDestDir, defaultCaDestination());
    // This also sets _destination and _caDestination, which manage() copies into the fields;
    // without it the dialog would open with both fields blank.
    save();
}

SoftwareSetup::~SoftwareSetup()
{
    // The dialog shell goes with its dialog.
    if (_w)
        XtDestroyWidget(XtParent(_w));
}

std::string SoftwareSetup::defaultDestination()
{
    // User id 0 gets the directory from the user context; another user gets one below the home
    // directory, so "/home/ann" gives "/home/ann/psres".
    if (theQenApp->userId() == 0)
        return GetUserContext().sharePsres;
    return std::string(theQenApp->homeDirectory()) + "/psres";
}

std::string SoftwareSetup::defaultCaDestination()
{
    if (theQenApp->userId() == 0)
        return GetUserContext().rootExtras;
    return std::string(theQenApp->homeDirectory()) + "/QEN_4.1_Extras";
}

void SoftwareSetup::createDialog(Widget parent)
{
    // A callback list ends with a null entry. Xt copies the list when the widget is created, so
    // these local arrays may go out of scope afterwards.
    XtCallbackRec ok[] = {{okCallback, this}, {nullptr, nullptr}};
    XtCallbackRec cancel[] = {{cancelCallback, this}, {nullptr, nullptr}};
    Arg args[5];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    XtSetArg(args[n], XmNdefaultPosition, False); n++;
    // Motif would otherwise take the dialog down after a button press. ok() and cancel() do that
    // themselves, and the dialog stays up after Restore Defaults so that the result can be seen or
    // edited.
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    XtSetArg(args[n], XmNokCallback, ok); n++;
    XtSetArg(args[n], XmNcancelCallback, cancel); n++;
    // The create call returns the template inside a new dialog shell, which is why the destructor
    // and center() work on XtParent(_w).
    _w = XmCreateTemplateDialog(parent, const_cast<char*>(_name.c_str()), args, n);
    installDestroyHandler();

    Widget restore = XtVaCreateManagedWidget("restoreDefaults", xmPushButtonWidgetClass, _w, nullptr);
    XtAddCallback(restore, XmNactivateCallback, restoreDefaultsCallback, this);
}

void SoftwareSetup::createFields()
{
    Widget form = XtVaCreateWidget("form", xmFormWidgetClass, _w, XmNfractionBase, 100,
                                   XmNverticalSpacing, 5, nullptr);
    _destDir = createField(form, "destDir", "destDirLabel", nullptr, &_destDirLabel);
    // _destDir is passed as the widget above, so it has to be created first.
    _caDestDir = createField(form, "caDestDir", "caDestDirLabel", _destDir, &_caDestDirLabel);
    XtManageChild(form);
}

// A field of 40 columns at the right edge, below `above` (at the top when
// none), and its label filling the space to its left.
Widget SoftwareSetup::createField(Widget form, const char* name, const char* labelName,
                                  Widget above, Widget* label)
{
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNcolumns, 40); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    if (above) {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
        XtSetArg(args[n], XmNtopWidget, above); n++;
    } else {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    }
    // The field comes before its label because the label attaches to it: its right edge meets the
    // field, and its top and bottom follow the field's, which keeps the two level.
    Widget field = XtCreateManagedWidget(name, xmTextFieldWidgetClass, form, args, n);
    *label = XtVaCreateManagedWidget(labelName, xmLabelWidgetClass, form, XmNalignment,
                                     XmALIGNMENT_END, XmNleftAttachment, XmATTACH_FORM,
                                     XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, field,
                                     XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget,
                                     field, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET,
                                     XmNbottomWidget, field, nullptr);
    return field;
}

void SoftwareSetup::manage()
{
    // Text left over from a cancelled edit is overwritten here each time the dialog opens.
    showInField(_destDir, _destination);
    showInField(_caDestDir, _caDestination);
    UIComponent::manage();
}

void SoftwareSetup::save()
{
    _destination = fieldText(_destDir);
    _caDestination = fieldText(_caDestDir);
    putPreferences({SettingsLine(destinationSpecifier, _destination),
                    SettingsLine(caDestinationSpecifier, _caDestination)});
}

void SoftwareSetup::save_destination()
{
    // Writes the remembered value, not the field's text, so an edit not yet confirmed with OK
    // stays out of the file.
    putPreferences({SettingsLine(destinationSpecifier, _destination)});
}

void SoftwareSetup::save_ca_destination()
{
    putPreferences({SettingsLine(caDestinationSpecifier, _caDestination)});
}

void SoftwareSetup::restoreDefaults()
{
    // Only the fields change; the remembered values and the file follow when OK is pressed, and
    // Cancel still drops the defaults.
    showInField(_destDir, defaultDestination());
    showInField(_caDestDir, defaultCaDestination());
}

void SoftwareSetup::center()
{
    centerShell(XtParent(_w), _w);
}

void SoftwareSetup::ok()
{
    save();
    unmanage();
}

void SoftwareSetup::cancel()
{
    unmanage();
}

void SoftwareSetup::okCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<SoftwareSetup*>(clientData)->ok();
}

void SoftwareSetup::cancelCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<SoftwareSetup*>(clientData)->cancel();
}

void SoftwareSetup::restoreDefaultsCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<SoftwareSetup*>(clientData)->restoreDefaults();
}
