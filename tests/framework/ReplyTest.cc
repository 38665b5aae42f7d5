// Modal waits on a reply word end when the window manager closes the
// dialog, as Cancel, and the closed post leaves nothing behind; they end as
// the caller's Cancel when the dialog is destroyed or hidden, and never leave
// the dialog on the screen.
// GuiFixture.h first: gtest must be read before the X headers define None.
#include "GuiFixture.h"

#include <Xm/MessageB.h>

#include <functional>

#include "Application.h"
#include "InfoDialogManager.h"
#include "QuestionDialogManager.h"
#include "ReplyWord.h"
#include "ScrolledTextDialogManager.h"

namespace {
Widget plainDialog;

// A dialog made without a manager, which ignores the close on its own.
Widget postPlain(int* reply)
{
    if (!plainDialog) {
        Arg args[1];
        XtSetArg(args[0], XmNdeleteResponse, XmDO_NOTHING);
        plainDialog = XmCreateQuestionDialog(theApplication->widget(),
                                             const_cast<char*>("plainQuestion"), args, 1);
        XtAddCallback(plainDialog, XmNokCallback,
                      [](Widget, XtPointer word, XtPointer) { setChoice1(word); }, nullptr);
    }
    XtRemoveAllCallbacks(plainDialog, XmNokCallback);
    XtAddCallback(plainDialog, XmNokCallback,
                  [](Widget, XtPointer word, XtPointer) { setChoice1(word); }, reply);
    XtManageChild(plainDialog);
    return plainDialog;
}

struct CloseCase {
    const char* name;
    std::function<Widget(int* reply)> post;
};

const CloseCase closeCases[] = {
    {"yes/no question",
     [](int* reply) {
         return theQuestionDialogManager->post("Close me?", reply, setChoice1, setChoice2);
     }},
    {"information with OK only",
     [](int* reply) { return theInfoDialogManager->post("Close me.", reply, setChoice1); }},
    {"scrolled text, which ignores the close by itself",
     [](int* reply) {
         return theScrolledTextDialogManager->post("Close me.", reply, setChoice1, setChoice2);
     }},
    {"dialog made without a manager", postPlain},
};

using ReplyTest = GuiTest;

TEST_F(ReplyTest, AWindowManagerCloseEndsTheWaitAsCancel)
{
    for (const CloseCase& c : closeCases) {
        SCOPED_TRACE(c.name);
        harness::Watchdog watchdog(60000, std::string("wait on ") + c.name);

        int closed = 0;
        Widget dialog = c.post(&closed);
        harness::after(app(), 50, [dialog] { harness::closeWindow(dialog); });
        EXPECT_EQ(waitForReply(dialog, &closed), 2);
        EXPECT_FALSE(harness::isShown(dialog));

        // The same dialog answers the next question, with that post's
        // callbacks only: the closed post's OK must not answer again.
        int answered = 0;
        Widget again = c.post(&answered);
        EXPECT_EQ(again, dialog);
        harness::pressWhenShown(app(), again, "OK", 20);
        EXPECT_EQ(waitForReply(again, &answered), 1);
        EXPECT_EQ(closed, 2);
        EXPECT_FALSE(harness::isShown(again));
    }
}

struct EndCase {
    const char* name;
    std::function<void(Widget dialog, int* word)> act;
    int reply;
    bool destroys;
};

const EndCase endCases[] = {
    {"dialog destroyed", [](Widget dialog, int*) { XtDestroyWidget(XtParent(dialog)); }, 3, true},
    {"dialog hidden", [](Widget dialog, int*) { XtUnmanageChild(dialog); }, 3, false},
    {"window manager close", [](Widget dialog, int*) { harness::closeWindow(dialog); }, 3, false},
    {"reply from a control that leaves the dialog up", [](Widget, int* word) { *word = 5; }, 5,
     false},
};

TEST_F(ReplyTest, TheWaitEndsAsTheCallersCancelAndTakesTheDialogDown)
{
    for (const EndCase& c : endCases) {
        SCOPED_TRACE(c.name);
        harness::Watchdog watchdog(60000, std::string("wait ended by ") + c.name);
        Arg args[1];
        XtSetArg(args[0], XmNdeleteResponse, XmDO_NOTHING);
        Widget dialog = XmCreateQuestionDialog(theApplication->widget(),
                                               const_cast<char*>("endQuestion"), args, 1);
        XtManageChild(dialog);
        int word = 0;
        harness::after(app(), 50, [dialog, &word, &c] { c.act(dialog, &word); });
        EXPECT_EQ(waitForReply(dialog, &word, 3), c.reply);
        if (c.destroys)
            continue;
        EXPECT_FALSE(harness::isShown(dialog));
        XtDestroyWidget(XtParent(dialog));
    }
}
}
