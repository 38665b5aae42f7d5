#ifndef PROMPTDIALOGMANAGER_H
#define PROMPTDIALOGMANAGER_H

#include "DialogManager.h"

// Asks for one line of text; blocks other input of the program while shown.
class PromptDialogManager : public DialogManager {
  public:
    explicit PromptDialogManager(const char* name);
    Widget createDialog(Widget parent) override;
    Widget post(const char* text, void* clientData = nullptr, DialogCallback ok = nullptr,
                DialogCallback cancel = nullptr, DialogCallback help = nullptr) override;

    // A copy of the text typed so far, which the caller frees with free().
    char* selection();
    void clear_selection();
    void set_selection(const char* text);
    void set_width(short columns);
    short get_width();

  private:
    Widget textField();
};

extern PromptDialogManager* thePromptDialogManager;

#endif
