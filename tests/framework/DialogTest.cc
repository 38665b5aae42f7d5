// Dialog managers on a real X server: the kept dialog, temporary dialogs,
// per-post callbacks and the children of the dialog being posted.
// GuiFixture.h first: gtest must be read before the X headers define None.
#include "GuiFixture.h"

#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>

#include <functional>

#include "ErrorDialogManager.h"
#include "ImageDialogManager.h"
#include "ScrolledListDialogManager.h"
#include "ScrolledTextDialogManager.h"
#include "ScrollingList.h"

namespace {
// Each post passes the address of its own Presses as callback data, so the counts show which
// post's callbacks ran.
struct Presses {
    int ok = 0;
    int cancel = 0;
};

void countOk(void* p)
{
    static_cast<Presses*>(p)->ok++;
}

void countCancel(void* p)
{
    static_cast<Presses*>(p)->cancel++;
}

// For posts whose button is pressed just to take the dialog down, where the answer does not
// matter.
void nothing(void*)
{
}

// Has the Xt callback signature, so it can be hooked to a widget's destroy callback with a bool as
// client data.
void setFlag(Widget, XtPointer flag, XtPointer)
{
    *static_cast<bool*>(flag) = true;
}

// The title is a resource of the shell around the message box, hence XtParent. The string returned
// belongs to the shell and is not freed here; a null title becomes an empty string.
std::string shellTitle(Widget dialog)
{
    char* title = nullptr;
    XtVaGetValues(XtParent(dialog), XmNtitle, &title, nullptr);
    return title ? title : "";
}

// Looks at whether the button is managed, which is already settled after a post, before any
// pending events are handled.
bool buttonShown(Widget dialog, unsigned char which)
{
    return XtIsManaged(XmMessageBoxGetChild(dialog, which));
}

using DialogTest = GuiTest;

// Follows four posts through one manager. The first is still up when the second comes, so the
// second gets a dialog of its own; the later posts come after the kept dialog was answered.
TEST_F(DialogTest, PostingTwiceMakesATemporaryDialogThatOkDestroys)
{
    Presses first, second, third;
    Widget kept = theErrorDialogManager->post("first", &first, countOk, countCancel);
    harness::processPending(app());
    ASSERT_TRUE(harness::isShown(kept));

    Widget temporary = theErrorDialogManager->post("second", &second, countOk, countCancel);
    ASSERT_NE(temporary, kept);
    bool temporaryGone = false;
    // Once destroyed, the widget may no longer be queried, so its end is recorded through a flag.
    XtAddCallback(temporary, XmNdestroyCallback, setFlag, &temporaryGone);
    theErrorDialogManager->title("Second");
    harness::processPending(app());
    EXPECT_TRUE(harness::isShown(temporary));
    EXPECT_EQ(messageOf(kept), "first");
    EXPECT_EQ(messageOf(temporary), "second");
    // The title goes to the dialog just posted, not to the kept one.
    EXPECT_EQ(shellTitle(temporary), "Second");
    EXPECT_NE(shellTitle(kept), "Second");

    ASSERT_TRUE(harness::pressButton(temporary, "OK"));
    // Xt can put off the final phase of a destroy until event dispatch is finished, so the flag is
    // read after the pending events.
    harness::processPending(app());
    EXPECT_TRUE(temporaryGone);
    // Motif names a dialog's shell after the dialog with "_popup" added. One match means that just
    // the kept dialog's shell remains.
    EXPECT_EQ(harness::findAllWidgets(top(), "ErrorDialog_popup").size(), 1u);
    EXPECT_EQ(second.ok, 1);
    EXPECT_EQ(first.ok, 0);
    EXPECT_TRUE(harness::isShown(kept));

    ASSERT_TRUE(harness::pressButton(kept, "OK"));
    harness::processPending(app());
    EXPECT_EQ(first.ok, 1);
    EXPECT_FALSE(harness::isShown(kept));

    // The third post fills the kept dialog; only its own callbacks run, and
    // a button without a callback is hidden.
    Widget again = theErrorDialogManager->post("third", &third, countOk, nullptr);
    EXPECT_EQ(again, kept);
    EXPECT_EQ(messageOf(kept), "third");
    EXPECT_TRUE(buttonShown(kept, XmDIALOG_OK_BUTTON));
    EXPECT_FALSE(buttonShown(kept, XmDIALOG_CANCEL_BUTTON));
    EXPECT_FALSE(buttonShown(kept, XmDIALOG_HELP_BUTTON));
    ASSERT_TRUE(harness::pressButton(kept, "OK"));
    harness::processPending(app());
    EXPECT_EQ(third.ok, 1);
    EXPECT_EQ(first.ok, 1);
    EXPECT_EQ(second.ok, 1);
    EXPECT_EQ(first.cancel + second.cancel + third.cancel, 0);

    // countOk also serves as the help callback here, so that all three buttons have one. Pressing
    // Cancel must then raise cancel to 1 and leave ok at 1.
    Widget all = theErrorDialogManager->post("fourth", &third, countOk, countCancel, countOk);
    EXPECT_TRUE(buttonShown(all, XmDIALOG_CANCEL_BUTTON));
    EXPECT_TRUE(buttonShown(all, XmDIALOG_HELP_BUTTON));
    ASSERT_TRUE(harness::pressButton(all, "Cancel"));
    EXPECT_EQ(third.cancel, 1);
    EXPECT_EQ(third.ok, 1);
}

// The managers whose dialogs have children of their own: each post must
// fill the children of its own dialog, and once a temporary dialog is gone
// nothing may touch its children.
struct ChildCase {
    const char* name;
    // A function and not a pointer, so the global manager is read when a test asks for it and not
    // while this table is being initialized.
    DialogManager* (*manager)();
    std::function<Widget(const char* text)> post;      // posts, showing text
    std::function<std::string(Widget dialog)> shown;   // what the dialog shows
    // Null for the scrolled text case, so callers test it before use.
    std::function<void(const char* text)> refill;      // after the post, if the kind has it
};

// XmNitems gives the list's own array, which must not be freed. An empty list gives an empty
// string.
std::string firstListItem(Widget dialog)
{
    Widget list = XtNameToWidget(dialog, "*list");
    XmString* items = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
    return count > 0 ? harness::xmStringText(items[0]) : "";
}

std::string imageMessage(Widget dialog)
{
    // at() throws when there is no such child, which fails the test instead of reading past an
    // empty vector.
    return harness::labelText(harness::findAllWidgets(dialog, "image").at(0));
}

std::string scrolledText(Widget dialog)
{
    // XmTextGetString returns an allocated copy, so it is copied into the result before XtFree.
    char* text = XmTextGetString(XtNameToWidget(dialog, "*text"));
    std::string result = text;
    XtFree(text);
    return result;
}

void fillList(const char* text)
{
    char* items[] = {const_cast<char*>(text)};
    theScrolledListDialogManager->list()->items(items, 1);
}

// List and image are posted empty and then filled through their manager, so the filling has to
// reach the dialog just posted, kept or temporary.
const ChildCase childCases[] = {
    {"scrolled text", [] { return static_cast<DialogManager*>(theScrolledTextDialogManager); },
     [](const char* text) { return theScrolledTextDialogManager->post(text, nullptr, nothing); },
     scrolledText, nullptr},
    {"scrolled list", [] { return static_cast<DialogManager*>(theScrolledListDialogManager); },
     [](const char* text) {
         Widget dialog = theScrolledListDialogManager->post("", nullptr, nothing);
         fillList(text);
         return dialog;
     },
     firstListItem, fillList},
    {"image", [] { return static_cast<DialogManager*>(theImageDialogManager); },
     [](const char* text) {
         Widget dialog = theImageDialogManager->post("", nullptr, nothing);
         theImageDialogManager->message(text);
         return dialog;
     },
     imageMessage, [](const char* text) { theImageDialogManager->message(text); }},
};

TEST_F(DialogTest, EachPostFillsTheChildrenOfItsOwnDialog)
{
    for (const ChildCase& c : childCases) {
        SCOPED_TRACE(c.name);
        Widget kept = c.post("kept");
        Widget temporary = c.post("temporary");
        ASSERT_NE(kept, temporary);
        // Checked after both posts, so a second fill that landed in the kept dialog would show up
        // as "temporary" here.
        EXPECT_EQ(c.shown(kept), "kept");
        EXPECT_EQ(c.shown(temporary), "temporary");

        ASSERT_TRUE(harness::pressButton(temporary, "OK"));
        harness::processPending(app());
        EXPECT_TRUE(harness::findAllWidgets(top(), c.manager()->name()).size() == 1);

        // Addressed to the kept dialog now that the temporary one is gone.
        c.manager()->title("After");
        EXPECT_EQ(shellTitle(kept), "After");
        if (c.refill) {
            c.refill("refilled");
            EXPECT_EQ(c.shown(kept), "refilled");
        }
        // Takes the kept dialog down, as TearDown fails the test for dialogs still on the screen.
        ASSERT_TRUE(harness::pressButton(kept, "OK"));
    }
}

// Motif counts list positions from 1 and the manager from 0, with -1 for no selection. Position 1
// therefore reads as 0 and position 3 as 2.
TEST_F(DialogTest, SelectedPositionTellsNothingSelectedFromTheFirstItem)
{
    int reply = 0;
    Widget dialog = theScrolledListDialogManager->post("Choose", &reply, nothing);
    char* items[] = {const_cast<char*>("one"), const_cast<char*>("two"),
                     const_cast<char*>("three")};
    theScrolledListDialogManager->list()->items(items, 3);
    Widget list = theScrolledListDialogManager->list()->widget();

    EXPECT_EQ(theScrolledListDialogManager->getSelectedPosition(), -1);
    XmListSelectPos(list, 1, False);
    EXPECT_EQ(theScrolledListDialogManager->getSelectedPosition(), 0);
    // Clears item 1 first, so the next check sees a single selected item whatever the list's
    // selection policy.
    XmListDeselectAllItems(list);
    XmListSelectPos(list, 3, False);
    EXPECT_EQ(theScrolledListDialogManager->getSelectedPosition(), 2);
    ASSERT_TRUE(harness::pressButton(dialog, "OK"));
}
}

TEST_F(DialogTest, ModalityFollowsTheManagersKind)
{
    struct Case {
        DialogManager* manager;
        unsigned char style;
    };
    // Local to the test, so the manager pointers are read when it runs.
    const Case cases[] = {
        {theErrorDialogManager, XmDIALOG_MODELESS},
        {theBlockErrorDialogManager, XmDIALOG_FULL_APPLICATION_MODAL},
    };
    for (const Case& c : cases) {
        int reply = 0;
        Widget dialog = c.manager->post("text", &reply, nothing);
        // Preset to a value that neither case expects, so a style that was not filled in cannot
        // pass.
        unsigned char style = 0xff;
        XtVaGetValues(dialog, XmNdialogStyle, &style, nullptr);
        EXPECT_EQ(style, c.style) << c.manager->name();
        ASSERT_TRUE(harness::pressButton(dialog, "OK"));
    }
}
