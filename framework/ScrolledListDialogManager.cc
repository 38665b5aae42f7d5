/*
 * Makes message dialogs with a scrolling list inside and tells which item is selected.
 * createDialog() records each dialog with its ScrollingList in _lists; list() searches there, and
 * getSelectedPosition() builds on it. When a dialog is destroyed, its callback deletes the wrapper
 * and drops the entry, so a later search does not find a dead dialog.
 */
#include "ScrolledListDialogManager.h"

#include <Xm/MessageB.h>

#include "InitOrder.h"
#include "ScrollingList.h"

ScrolledListDialogManager* theScrolledListDialogManager;
static StaticInit makeScrolledListDialogManager QEN_INIT_ORDER(QEN_INIT_SCROLLED_LIST_DIALOG)([] {
    theScrolledListDialogManager = new ScrolledListDialogManager("ScrolledListDialog");
});

ScrolledListDialogManager::ScrolledListDialogManager(const char* name) : DialogManager(name)
{
}

Widget ScrolledListDialogManager::createDialog(Widget parent)
{
    Arg args[2];
    XtSetArg(args[0], XmNdeleteResponse, XmDO_NOTHING);
    // The count 1 passes only args[0]; both slots are then refilled for the list.
    Widget dialog = XmCreateMessageDialog(parent, const_cast<char*>(name()), args, 1);

    XtSetArg(args[0], XmNvisibleItemCount, 10);
    XtSetArg(args[1], XmNscrollHorizontal, False);
    auto* list = new ScrollingList(dialog, "list", args, 2);
    list->manage();
    _lists.push_back({dialog, list});
    XtAddCallback(dialog, XmNdestroyCallback, dialogDestroyedCallback, this);
    return dialog;
}

// The list widget is already gone with its dialog; only the component that
// wrapped it is left to delete.
void ScrolledListDialogManager::dialogDestroyedCallback(Widget w, XtPointer clientData, XtPointer)
{
    auto* manager = static_cast<ScrolledListDialogManager*>(clientData);
    for (auto it = manager->_lists.begin(); it != manager->_lists.end(); ++it) {
        if (it->dialog == w) {
            delete it->list;
            // erase() invalidates the iterator, so the loop must end here.
            manager->_lists.erase(it);
            return;
        }
    }
}

ScrollingList* ScrolledListDialogManager::list()
{
    Widget dialog = currentDialog();
    if (!dialog)
        dialog = getDialog();
    for (const DialogList& entry : _lists)
        if (entry.dialog == dialog)
            return entry.list;
    return nullptr;
}

int ScrolledListDialogManager::getSelectedPosition()
{
    ScrollingList* scrollingList = list();
    int* positions = nullptr;
    int count = 0;
    // Motif allocates the array only when something is selected, so this return leaves nothing to
    // free.
    if (!scrollingList || !scrollingList->widget() ||
        !XmListGetSelectedPos(scrollingList->widget(), &positions, &count) || count == 0)
        return -1;
    // Motif counts items from 1: a selected third item arrives as 3 and is returned as 2.
    int first = positions[0] - 1;
    XtFree(reinterpret_cast<char*>(positions));
    return first;
}

void ScrolledListDialogManager::buttonNames(const char* ok, const char* cancel)
{
    setButtonLabel(XmNokLabelString, ok);
    setButtonLabel(XmNcancelLabelString, cancel);
}
