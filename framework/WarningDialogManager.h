#ifndef WARNINGDIALOGMANAGER_H
#define WARNINGDIALOGMANAGER_H

#include "DialogManager.h"

// Warnings; blocks other input of the program while shown.
class WarningDialogManager : public DialogManager {
  public:
    explicit WarningDialogManager(const char* name);
    Widget createDialog(Widget parent) override;
};

extern WarningDialogManager* theWarningDialogManager;

#endif
