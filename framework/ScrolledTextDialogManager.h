#ifndef SCROLLEDTEXTDIALOGMANAGER_H
#define SCROLLEDTEXTDIALOGMANAGER_H

#include "DialogManager.h"

// A long read-only text, wrapped at 56 columns in a 20-row view.
class ScrolledTextDialogManager : public DialogManager {
  public:
    explicit ScrolledTextDialogManager(const char* name);
    Widget createDialog(Widget parent) override;
    Widget post(const char* text, void* clientData = nullptr, DialogCallback ok = nullptr,
                DialogCallback cancel = nullptr, DialogCallback help = nullptr) override;

    // Both labels must be given.
    void buttonNames(const char* ok, const char* cancel);
};

extern ScrolledTextDialogManager* theScrolledTextDialogManager;

#endif
