// Menus built from command lists, buttons that follow their command, and
// commands that ask first.
// GuiFixture.h first: gtest must be read before the X headers define None.
#include "GuiFixture.h"

#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>

#include <string>
#include <vector>

#include "AskFirstCmd.h"
#include "CmdList.h"
#include "DemoWindow.h"
#include "MenuBar.h"
#include "NoUndoCmd.h"

namespace {
// Gives widget names, not labels, in the order of the parent's child list. That array belongs to
// the widget and is not freed.
std::vector<std::string> childNames(Widget w)
{
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    std::vector<std::string> names;
    for (Cardinal i = 0; i < count; i++)
        names.push_back(XtName(children[i]));
    return names;
}

// A pull-down pane is not a child of its cascade button; the two are linked by this resource. The
// result stays null if nothing is filled in.
Widget subMenu(Widget cascade)
{
    Widget menu = nullptr;
    XtVaGetValues(cascade, XmNsubMenuId, &menu, nullptr);
    return menu;
}

// Active from the start, so its button can be pressed at once, and runs shows how often that
// reached doit.
class Counting : public NoUndoCmd {
  public:
    explicit Counting(const char* name) : NoUndoCmd(name, 1) {}
    void doit() override { runs++; }
    int runs = 0;
};

using MenuTest = GuiTest;

// Compares names in order, so moving, adding or renaming a command in the demo's lists means
// changing these expectations too.
TEST_F(MenuTest, TheDemoMenusComeFromItsCommandLists)
{
    Widget menubar = harness::findWidget(window()->widget(), "*menubar");
    ASSERT_NE(menubar, nullptr);
    EXPECT_EQ(childNames(menubar), (std::vector<std::string>{"file", "edit"}));

    Widget file = XtNameToWidget(menubar, "file");
    ASSERT_TRUE(XmIsCascadeButton(file));
    EXPECT_EQ(harness::labelText(file), "File");
    Widget filePane = subMenu(file);
    // The pane carries the same name as its cascade button, which is why paths such as
    // "*dialogs.info" can find an entry through its pane.
    EXPECT_STREQ(XtName(filePane), "file");
    EXPECT_EQ(childNames(filePane),
              (std::vector<std::string>{"dialogs", "separator", "clearLog", "quit"}));
    EXPECT_TRUE(XmIsCascadeButton(XtNameToWidget(filePane, "dialogs")));
    EXPECT_TRUE(XmIsSeparator(XtNameToWidget(filePane, "separator")));
    EXPECT_TRUE(XmIsPushButton(XtNameToWidget(filePane, "quit")));
    EXPECT_EQ(harness::labelText(XtNameToWidget(filePane, "quit")), "Exit...");

    Widget dialogsPane = subMenu(XtNameToWidget(filePane, "dialogs"));
    EXPECT_EQ(childNames(dialogsPane),
              (std::vector<std::string>{"info", "error", "blockError", "question", "prompt",
                                        "warning", "scrolledText", "scrolledList", "image"}));

    Widget editPane = subMenu(XtNameToWidget(menubar, "edit"));
    EXPECT_EQ(childNames(editPane),
              (std::vector<std::string>{"Undo", "bump", "separator", "lock", "unlock"}));
}

TEST_F(MenuTest, ANestedListMakesACascadeInACascadeAndTheLastCascadeIsTheInnermost)
{
    // A form of its own keeps this menu bar away from the demo window's, which the other tests
    // search.
    Widget form = XtVaCreateManagedWidget("nestingTest", xmFormWidgetClass, top(), nullptr);
    MenuBar bar(form, "bar");
    Counting leaf("leaf"), other("other");
    CmdList deep("deep"), inner("inner"), outer("outer");
    // The lists are filled before addCommands builds the menu from them: outer holds inner and
    // other, inner holds deep, and deep holds leaf.
    deep.add(&leaf);
    inner.add(&deep);
    outer.add(&inner);
    outer.add(&other);
    bar.addCommands(&outer);

    Widget outerPane = subMenu(XtNameToWidget(bar.widget(), "outer"));
    EXPECT_EQ(childNames(outerPane), (std::vector<std::string>{"inner", "other"}));
    Widget innerPane = subMenu(XtNameToWidget(outerPane, "inner"));
    Widget deepCascade = XtNameToWidget(innerPane, "deep");
    ASSERT_TRUE(deepCascade && XmIsCascadeButton(deepCascade));
    // other comes after inner in the outer list but is a push button, so deep remains the last
    // cascade made.
    EXPECT_EQ(bar.lastCascadeButton(), deepCascade);
    Widget leafButton = XtNameToWidget(subMenu(deepCascade), "leaf");
    ASSERT_NE(leafButton, nullptr);
    EXPECT_TRUE(XmIsPushButton(leafButton));
    EXPECT_EQ(harness::findWidget(bar.widget(), "*deep.leaf"), leafButton);
    ASSERT_TRUE(harness::pressButton(leafButton));
    EXPECT_EQ(leaf.runs, 1);
    // Destroys the buttons while the commands they belong to, which are locals of this test, still
    // exist.
    XtDestroyWidget(form);
}

// Two buttons of the same command, one in a menu and one in the work area, must change together
// when another command switches it.
TEST_F(MenuTest, EveryButtonOfACommandFollowsItsActiveState)
{
    Widget shell = window()->widget();
    Widget menuEntry = harness::findWidget(shell, "*dialogs.info");
    Widget workAreaButton = harness::findWidget(shell, "*dialogButtons.info");
    Widget unlock = harness::findWidget(shell, "*edit.unlock");
    ASSERT_TRUE(menuEntry && workAreaButton && unlock);
    EXPECT_TRUE(XtIsSensitive(menuEntry));
    EXPECT_TRUE(XtIsSensitive(workAreaButton));
    // Made for a command that starts inactive.
    EXPECT_FALSE(XtIsSensitive(unlock));

    ASSERT_TRUE(harness::pressButton(shell, "*edit.lock"));
    EXPECT_FALSE(XtIsSensitive(menuEntry));
    EXPECT_FALSE(XtIsSensitive(workAreaButton));
    // Pressing an insensitive button is refused and reported as false, so the command cannot be
    // run this way.
    EXPECT_FALSE(harness::pressButton(workAreaButton));
    EXPECT_FALSE(XtIsSensitive(harness::findWidget(shell, "*edit.lock")));

    // Restores the starting state as well, since the window is shared with the tests that follow.
    ASSERT_TRUE(harness::pressButton(unlock));
    EXPECT_TRUE(XtIsSensitive(menuEntry));
    EXPECT_TRUE(XtIsSensitive(workAreaButton));
    EXPECT_FALSE(XtIsSensitive(unlock));
}

TEST_F(MenuTest, UndoFromEitherButtonTakesBackTheLastCommand)
{
    Widget shell = window()->widget();
    Widget undoEntry = harness::findWidget(shell, "*edit.Undo");
    Widget undoButton = harness::findWidget(shell, "*editButtons.Undo");
    // The window lives through the whole program and other tests may have bumped it, so counts are
    // compared with this starting value.
    int start = window()->counter();

    ASSERT_TRUE(harness::pressButton(shell, "*editButtons.bump"));
    ASSERT_TRUE(harness::pressButton(shell, "*edit.bump"));
    EXPECT_EQ(window()->counter(), start + 2);
    EXPECT_TRUE(XtIsSensitive(undoEntry));
    EXPECT_TRUE(XtIsSensitive(undoButton));

    // Two bumps gave start + 2, and one undo gives start + 1. Both undo buttons then go
    // insensitive, because the first bump can no longer be taken back.
    ASSERT_TRUE(harness::pressButton(undoButton));
    EXPECT_EQ(window()->counter(), start + 1);
    EXPECT_FALSE(XtIsSensitive(undoEntry));
    EXPECT_FALSE(harness::pressButton(undoEntry));
    EXPECT_EQ(window()->counter(), start + 1);
}

// runs goes up in doit and not in execute, so the count separates asking from running.
class CountingAskFirst : public AskFirstCmd {
  public:
    CountingAskFirst() : AskFirstCmd("askFirst", 1) {}
    void doit() override { runs++; }
    void undoit() override {}
    int runs = 0;
};

TEST_F(MenuTest, AskFirstRunsOnceForEachYes)
{
    CountingAskFirst cmd;
    cmd.execute();
    Widget question = shownDialog("QuestionDialog");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(messageOf(question), "Do you really want to execute this command?");
    // execute has so far only posted the question; the command runs from the OK button.
    EXPECT_EQ(cmd.runs, 0);
    ASSERT_TRUE(harness::pressButton(question, "OK"));
    EXPECT_EQ(cmd.runs, 1);

    // The kept question again: the earlier post's Yes must not run twice.
    cmd.execute();
    ASSERT_TRUE(harness::pressButton(shownDialog("QuestionDialog"), "OK"));
    EXPECT_EQ(cmd.runs, 2);

    cmd.execute();
    // Cancel must leave the count at the 2 reached by the two earlier answers.
    ASSERT_TRUE(harness::pressButton(shownDialog("QuestionDialog"), "Cancel"));
    EXPECT_EQ(cmd.runs, 2);

    // Asked twice before answering: two dialogs, one run per Yes.
    cmd.execute();
    cmd.execute();
    // The widgets are collected before any button is pressed, because an answer may destroy a
    // temporary dialog and change the tree. The visibility test below passes over dialogs that are
    // not up.
    std::vector<Widget> questions = harness::findAllWidgets(top(), "QuestionDialog");
    int answered = 0;
    for (Widget q : questions)
        if (harness::isShown(q) && harness::pressButton(q, "OK"))
            answered++;
    harness::processPending(app());
    EXPECT_EQ(answered, 2);
    // Two runs from before plus one for each of the two answers makes 4. Crossed callbacks would
    // give another number.
    EXPECT_EQ(cmd.runs, 4);
}
}
