#ifndef INFODIALOGMANAGER_H
#define INFODIALOGMANAGER_H

#include "DialogManager.h"

// Information messages; blocks other input of the program while shown.
class InfoDialogManager : public DialogManager {
  public:
    explicit InfoDialogManager(const char* name);
    Widget createDialog(Widget parent) override;

    void buttonNames(const char* ok);
};

extern InfoDialogManager* theInfoDialogManager;

#endif
