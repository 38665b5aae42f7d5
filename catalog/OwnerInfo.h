#ifndef OWNERINFO_H
#define OWNERINFO_H

#include <string>

#include "UIComponent.h"

// The "Owner Information" dialog: the buyer's name and address for the
// order form. The values last saved are remembered for the run and kept in
// the user's preferences file, from which the fields start at the next run.
class OwnerInfo : public UIComponent {
  public:
    // The fields, in the dialog's order.
    enum Field { Name, Company, Address, City, State, Zip, Phone, Fax, FieldCount };

    // The dialog on parent (the main window); the fields start from the
    // resource database and are saved at once.
    OwnerInfo(const char* name, Widget parent);
    ~OwnerInfo() override;
    const char* typeName() override { return "OwnerInfo"; }

    // Remembers the fields' texts and writes their lines into the
    // preferences; the reply word becomes 1.
    virtual void save();
    virtual void center();
    // Shows the remembered values again (unsaved edits are dropped).
    void manage() override;

    // Before printing: 1 when the details the order form needs are there,
    // else the dialog is shown until they are saved (1) or it is cancelled (2).
    int manageifmissingfield();

    // The field's current text.
    std::string text(Field field) const;
    const std::string& remembered(Field field) const { return _values[field]; }

  private:
    void createDialog(Widget parent);
    void createFields();
    void cancel();
    // What printing still needs, as the message says it; empty when nothing.
    std::string missingMessage() const;

    static void okCallback(Widget, XtPointer clientData, XtPointer);
    static void cancelCallback(Widget, XtPointer clientData, XtPointer);

    Widget _fields[FieldCount];
    Widget _labels[FieldCount];
    std::string _values[FieldCount];
    int _reply;
};

#endif
