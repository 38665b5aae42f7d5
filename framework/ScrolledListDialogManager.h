#ifndef SCROLLEDLISTDIALOGMANAGER_H
#define SCROLLEDLISTDIALOGMANAGER_H

#include <vector>

#include "DialogManager.h"

class ScrollingList;

// A message with a list to choose from.
class ScrolledListDialogManager : public DialogManager {
  public:
    explicit ScrolledListDialogManager(const char* name);
    Widget createDialog(Widget parent) override;

    // The list of the dialog of the latest post (or of the kept dialog,
    // which is made here when no dialog exists yet).
    ScrollingList* list();
    // The 0-based position of the first selected item, -1 when none is.
    int getSelectedPosition();
    // Both labels must be given.
    void buttonNames(const char* ok, const char* cancel);

  private:
    static void dialogDestroyedCallback(Widget w, XtPointer clientData, XtPointer);

    struct DialogList {
        Widget dialog;
        ScrollingList* list;
    };
    std::vector<DialogList> _lists;
};

extern ScrolledListDialogManager* theScrolledListDialogManager;

#endif
