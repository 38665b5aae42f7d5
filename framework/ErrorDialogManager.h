#ifndef ERRORDIALOGMANAGER_H
#define ERRORDIALOGMANAGER_H

#include "DialogManager.h"

// Error messages. A manager whose name begins with "Block" blocks other
// input of the program while its dialog is shown; the others do not.
class ErrorDialogManager : public DialogManager {
  public:
    explicit ErrorDialogManager(const char* name);
    Widget createDialog(Widget parent) override;
};

extern ErrorDialogManager* theErrorDialogManager;
extern ErrorDialogManager* theBlockErrorDialogManager;

#endif
