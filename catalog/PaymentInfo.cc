#include "PaymentInfo.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cstdint>

#include "DetailFields.h"
#include "QenApp.h"
#include "SettingsFile.h"
#include "TopLevelShell.h"

namespace {

const char* const toggleNames[PaymentInfo::KindCount] = {"visa",     "mastercard", "amex",
                                                         "eurocard", "check",      "intlMo"};

const struct {
    const char* name;
    const char* label;
    const char* word;  // a card payment needs it: its name in the message
} fieldTable[PaymentInfo::FieldCount] = {
    {"cardNumberTf", "cardNumberLabel", "Card Number"},
    {"cardNameTf", "cardNameLabel", "Card Holder Name"},
    {"exMonthTf", "exMonthLabel", "Expiration Month"},
    {"exYearTf", "exYearLabel", "Expiration Year"},
    {"vatTf", "vatLabel", nullptr},
};

// A card payment's details in the order they are asked for.
const PaymentInfo::Field cardDetails[] = {PaymentInfo::CardName, PaymentInfo::CardNumber,
                                          PaymentInfo::ExMonth, PaymentInfo::ExYear};

void below(Widget w, Widget above)
{
    if (above)
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, nullptr);
    else
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_FORM, nullptr);
}

} // namespace

PaymentInfo::PaymentInfo(const char* name, Widget parent)
    : UIComponent(name), _choice(-1), _reply(0)
{
    for (Widget& w : _toggles)
        w = nullptr;
    for (int i = 0; i < FieldCount; i++)
        _fields[i] = _labels[i] = nullptr;
    createDialog(parent);
    save();
}

PaymentInfo::~PaymentInfo()
{
    // The dialog shell goes with its dialog.
    if (_w)
        XtDestroyWidget(XtParent(_w));
}

void PaymentInfo::createDialog(Widget parent)
{
    _w = CreateDetailsDialog(parent, _name.c_str(), okCallback, cancelCallback, this);
    installDestroyHandler();

    Widget formTop = XtVaCreateWidget("formTop", xmFormWidgetClass, _w, XmNfractionBase, 100,
                                      nullptr);
    Widget heading = XtVaCreateManagedWidget("ccLabel", xmLabelWidgetClass, formTop,
                                             XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                             XmATTACH_FORM, nullptr);
    createCardFrame(formTop, heading);
    XtManageChild(formTop);
}

// The cards and their details in a frame: the four cards in two columns,
// then number, holder and expiry month one below the other in the right
// column with their labels at the left, the expiry year level with the
// month at the right edge.
void PaymentInfo::createCardFrame(Widget formTop, Widget above)
{
    Widget frame = XtVaCreateManagedWidget(
        "ccFrame", xmFrameWidgetClass, formTop, XmNshadowType, XmSHADOW_ETCHED_IN,
        XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment,
        XmATTACH_WIDGET, XmNtopWidget, above, nullptr);
    Widget form = XtVaCreateWidget("form", xmFormWidgetClass, frame, XmNfractionBase, 100,
                                   XmNverticalSpacing, 5, nullptr);

    Widget visa = createToggle(form, Visa);
    XtVaSetValues(visa, XmNleftAttachment, XmATTACH_FORM, nullptr);
    below(visa, nullptr);
    Widget mastercard = createToggle(form, MasterCard);
    XtVaSetValues(mastercard, XmNleftAttachment, XmATTACH_FORM, nullptr);
    below(mastercard, visa);
    Widget amex = createToggle(form, Amex);
    XtVaSetValues(amex, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 46, nullptr);
    below(amex, nullptr);
    Widget eurocard = createToggle(form, EuroCard);
    XtVaSetValues(eurocard, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 46, nullptr);
    below(eurocard, amex);

    Widget number = createField(form, CardNumber, 20, mastercard);
    XtVaSetValues(number, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 100, nullptr);
    Widget holder = createField(form, CardName, 20, number);
    XtVaSetValues(holder, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 100, nullptr);
    Widget month = createField(form, ExMonth, 4, holder);

    _fields[ExYear] = XtVaCreateManagedWidget(
        fieldTable[ExYear].name, xmTextFieldWidgetClass, form, XmNcolumns, 4, XmNrightAttachment,
        XmATTACH_FORM, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, month, nullptr);
    _labels[ExYear] = XtVaCreateManagedWidget(
        fieldTable[ExYear].label, xmLabelWidgetClass, form, XmNrightAttachment, XmATTACH_WIDGET,
        XmNrightWidget, _fields[ExYear], XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET,
        XmNtopWidget, month, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget,
        month, nullptr);
    XtManageChild(form);

    createOtherPayments(formTop, frame);
}

// A card detail in the right column, below `above`, with its label from
// the left edge to 42 percent.
Widget PaymentInfo::createField(Widget form, Field field, int columns, Widget above)
{
    _fields[field] = XtVaCreateManagedWidget(
        fieldTable[field].name, xmTextFieldWidgetClass, form, XmNcolumns, columns,
        XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 46, nullptr);
    below(_fields[field], above);
    _labels[field] = XtVaCreateManagedWidget(
        fieldTable[field].label, xmLabelWidgetClass, form, XmNalignment, XmALIGNMENT_BEGINNING,
        XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_POSITION,
        XmNrightPosition, 42, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget,
        _fields[field], XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget,
        _fields[field], nullptr);
    return _fields[field];
}

Widget PaymentInfo::createToggle(Widget form, Kind kind)
{
    // One kind of payment of the six: drawn as radio buttons.
    _toggles[kind] = XtVaCreateManagedWidget(toggleNames[kind], xmToggleButtonWidgetClass, form,
                                             XmNindicatorType, XmONE_OF_MANY, XmNuserData,
                                             reinterpret_cast<XtPointer>(static_cast<intptr_t>(kind)),
                                             nullptr);
    XtAddCallback(_toggles[kind], XmNvalueChangedCallback, valueChangedCallback, this);
    return _toggles[kind];
}

// Under the frame, at the left edge: cheque, money order and the VAT number.
void PaymentInfo::createOtherPayments(Widget formTop, Widget above)
{
    for (Kind kind : {Check, IntlMo}) {
        createToggle(formTop, kind);
        XtVaSetValues(_toggles[kind], XmNleftAttachment, XmATTACH_FORM, nullptr);
        below(_toggles[kind], above);
        above = _toggles[kind];
    }
    _labels[Vat] = XtVaCreateManagedWidget(fieldTable[Vat].label, xmLabelWidgetClass, formTop,
                                           XmNleftAttachment, XmATTACH_FORM, nullptr);
    below(_labels[Vat], above);
    _fields[Vat] = XtVaCreateManagedWidget(fieldTable[Vat].name, xmTextFieldWidgetClass, formTop,
                                           XmNleftAttachment, XmATTACH_FORM, nullptr);
    below(_fields[Vat], _labels[Vat]);
}

// The preferences file is rewritten whole, mode 0600: it holds the card's
// details as typed. A file that cannot be written leaves the remembered
// values changed for this run only.
void PaymentInfo::save()
{
    const std::string prefix = "*" + _name + "*";
    std::vector<std::string> lines;
    for (Field field : {CardNumber, CardName, ExMonth, ExYear}) {
        _values[field] = FieldText(_fields[field]);
        lines.push_back(SettingsLine(prefix + fieldTable[field].name + ".value", _values[field]));
    }
    for (int k = 0; k < KindCount; k++) {
        bool set = XmToggleButtonGetState(_toggles[k]);
        lines.push_back(prefix + toggleNames[k] + ".set:" + (set ? "True" : "False"));
    }
    // None set: the choice saved before stays.
    if (kind() >= 0)
        _choice = kind();
    _values[Vat] = FieldText(_fields[Vat]);
    lines.push_back(SettingsLine(prefix + fieldTable[Vat].name + ".value", _values[Vat]));
    PutSettingsLines(theQenApp->preferencesPath(), lines);
    _reply = 1;
}

void PaymentInfo::cancel()
{
    _reply = 2;
}

void PaymentInfo::valueChanged(int index)
{
    for (int k = 0; k < KindCount; k++)
        if (k != index && XmToggleButtonGetState(_toggles[k]))
            XmToggleButtonSetState(_toggles[k], False, False);
}

void PaymentInfo::center()
{
    centerShell(XtParent(_w), _w);
}

void PaymentInfo::manage()
{
    for (int i = 0; i < FieldCount; i++)
        ShowInField(_fields[i], _values[i]);
    for (int k = 0; k < KindCount; k++)
        XmToggleButtonSetState(_toggles[k], k == _choice, False);
    UIComponent::manage();
    // Typing goes into the first field, each time the dialog is shown: its
    // shell would give the focus back to the button pressed last, where
    // Space saves and closes the dialog.
    XmProcessTraversal(_fields[CardNumber], XmTRAVERSE_CURRENT);
}

int PaymentInfo::kind() const
{
    for (int k = 0; k < KindCount; k++)
        if (XmToggleButtonGetState(_toggles[k]))
            return k;
    return -1;
}

std::string PaymentInfo::text(Field field) const
{
    return FieldText(_fields[field]);
}

// What a print still needs, as the message says it; empty when nothing.
std::string PaymentInfo::missingMessage() const
{
    int chosen = kind();
    if (chosen < 0)
        return "You must select a payment type";
    if (chosen >= Check)
        return "";
    for (Field field : cardDetails)
        if (FieldText(_fields[field]).empty())
            return std::string(fieldTable[field].word) + " should not be empty.";
    return "";
}

int PaymentInfo::manageifmissingfield()
{
    return WaitUntilComplete(
        _w, &_reply, [this] { manage(); }, [this] { return missingMessage(); });
}

void PaymentInfo::okCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<PaymentInfo*>(clientData)->save();
}

void PaymentInfo::cancelCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<PaymentInfo*>(clientData)->cancel();
}

void PaymentInfo::valueChangedCallback(Widget w, XtPointer clientData, XtPointer)
{
    XtPointer index = nullptr;
    XtVaGetValues(w, XmNuserData, &index, nullptr);
    static_cast<PaymentInfo*>(clientData)->valueChanged(
        static_cast<int>(reinterpret_cast<intptr_t>(index)));
}
