#ifndef PHONESWINDOW_H
#define PHONESWINDOW_H

#include "MsgWindow.h"

class PhonesList;

// "Contacting Vorel": a message and the sales-contact directory, with one
// button that takes the window down.
class PhonesWindow : public MsgWindow {
  public:
    explicit PhonesWindow(const char* name);
    ~PhonesWindow() override;

    void delete_window() override;

  protected:
    Widget createWorkArea(Widget parent) override;

  private:
    void ok();
    static void okCallback(Widget, XtPointer clientData, XtPointer);

    PhonesList* _phonesList;
};

#endif
