#ifndef QUESTIONDIALOGMANAGER_H
#define QUESTIONDIALOGMANAGER_H

#include "DialogManager.h"

// Questions; blocks other input of the program while shown.
class QuestionDialogManager : public DialogManager {
  public:
    explicit QuestionDialogManager(const char* name);
    Widget createDialog(Widget parent) override;

    // With a first label, all three must be given.
    void buttonNames(const char* ok, const char* cancel, const char* help);
};

extern QuestionDialogManager* theQuestionDialogManager;

#endif
