#ifndef PAYMENTINFO_H
#define PAYMENTINFO_H

#include <string>

#include "UIComponent.h"

// The "Payment Information" dialog: one of four credit cards with its
// number, holder and expiry, a cheque or an international money order, and
// a VAT number. The values last saved are remembered for the run and kept
// in the user's preferences file, from which the dialog starts at the next
// run.
class PaymentInfo : public UIComponent {
  public:
    // The payment kinds, as the toggles' XmNuserData gives them.
    enum Kind { Visa, MasterCard, Amex, EuroCard, Check, IntlMo, KindCount };
    // The text fields.
    enum Field { CardNumber, CardName, ExMonth, ExYear, Vat, FieldCount };

    PaymentInfo(const char* name, Widget parent);
    ~PaymentInfo() override;
    const char* typeName() override { return "PaymentInfo"; }

    // Remembers the fields and the set toggle, and writes their lines into
    // the preferences; the reply word becomes 1.
    virtual void save();
    // Cancel: the reply word becomes 2.
    virtual void cancel();
    // A toggle changed: any other set toggle is switched off, so that at
    // most one kind of payment is chosen.
    virtual void valueChanged(int index);
    virtual void center();
    // Shows the remembered values and choice again (unsaved edits are dropped).
    void manage() override;

    // Before printing: 1 when a payment kind and, for a card, its details
    // are there; else the dialog is shown until they are saved (1) or it
    // is cancelled (2).
    int manageifmissingfield();

    // The first set toggle in index order, or -1.
    int kind() const;
    // The field's current text.
    std::string text(Field field) const;
    const std::string& remembered(Field field) const { return _values[field]; }
    // The kind last saved; -1 until a save found a set toggle.
    int rememberedKind() const { return _choice; }

  private:
    void createDialog(Widget parent);
    void createCardFrame(Widget formTop, Widget above);
    Widget createField(Widget form, Field field, int columns, Widget above);
    Widget createToggle(Widget form, Kind kind);
    void createOtherPayments(Widget formTop, Widget above);
    std::string missingMessage() const;

    static void okCallback(Widget, XtPointer clientData, XtPointer);
    static void cancelCallback(Widget, XtPointer clientData, XtPointer);
    static void valueChangedCallback(Widget, XtPointer clientData, XtPointer);

    Widget _toggles[KindCount];
    Widget _fields[FieldCount];
    Widget _labels[FieldCount];
    std::string _values[FieldCount];
    int _choice;
    int _reply;
};

#endif
