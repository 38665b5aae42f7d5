#include "QuestionDialog.h"

#include "FontFilesProgram.h"
#include "ModalReply.h"

#include <Xm/Xm.h>

namespace {

enum { kYes = 1, kNo = 2 };

Widget gDialog = nullptr;
int gReply = 0;

XtPointer Reply(int reply)
{
    return reinterpret_cast<XtPointer>(static_cast<long>(reply));
}

void CreateDialog(Widget parent)
{
    bool cancelIsDefault = GetFontFilesProgram() == FONTFILES_CATALOG;
    Widget dialog =
        CreateInstallQuestion(parent, "questiondialog", &gDialog, &gReply, kNo, cancelIsDefault);
    XtAddCallback(dialog, XmNokCallback, question_reply_cb, Reply(kYes));
    XtAddCallback(dialog, XmNcancelCallback, question_reply_cb, Reply(kNo));
}

} // namespace

void question_reply_cb(Widget, XtPointer clientData, XtPointer)
{
    gReply = static_cast<int>(reinterpret_cast<long>(clientData));
}

int questiondialog(Widget parent, const char* text)
{
    if (!gDialog)
        CreateDialog(parent);
    return PostAndWait(gDialog, text, &gReply) == kYes ? 1 : 0;
}
