#ifndef IMAGEDIALOGMANAGER_H
#define IMAGEDIALOGMANAGER_H

#include "DialogManager.h"

// A picture above a message; blocks other input of the program while shown.
class ImageDialogManager : public DialogManager {
  public:
    explicit ImageDialogManager(const char* name);
    Widget createDialog(Widget parent) override;

    // These address the dialog of the latest post.
    void image(Pixmap pixmap);
    void message(const char* text);
    void buttonNames(const char* ok);

  private:
    Widget label(int which);
};

extern ImageDialogManager* theImageDialogManager;

#endif
