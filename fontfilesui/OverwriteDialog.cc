/*
 * Asks the overwrite question with a dialog kept between calls. Each button carries its answer as
 * client data, overwrite_choice_cb stores it in gReply, and PostAndWait waits on gReply and
 * returns it.
 */
#include "OverwriteDialog.h"

#include "ModalReply.h"

#include <Xm/PushB.h>
#include <Xm/Xm.h>

namespace {

// Numbered from 1, as PostAndWait uses 0 for no reply yet.
enum { kThisOne = 1, kAll = 2, kSkip = 3 };

Widget gDialog = nullptr;
int gReply = 0;

XtPointer Choice(int reply)
{
    return reinterpret_cast<XtPointer>(static_cast<long>(reply));
}

void CreateDialog(Widget parent)
{
    Widget dialog = CreateInstallQuestion(parent, "overwritedialog", &gDialog);
    Widget all = XtVaCreateManagedWidget("overwriteAll", xmPushButtonWidgetClass, dialog, nullptr);
    XtAddCallback(dialog, XmNokCallback, overwrite_choice_cb, Choice(kThisOne));
    XtAddCallback(all, XmNactivateCallback, overwrite_choice_cb, Choice(kAll));
    XtAddCallback(dialog, XmNcancelCallback, overwrite_choice_cb, Choice(kSkip));
}

} // namespace

void overwrite_choice_cb(Widget, XtPointer clientData, XtPointer)
{
    gReply = static_cast<int>(reinterpret_cast<long>(clientData));
}

int overwritedialog(Widget parent, const char* text)
{
    // gDialog is null again once the dialog was destroyed.
    if (!gDialog)
        CreateDialog(parent);
    return PostAndWait(gDialog, text, &gReply, kSkip);
}
