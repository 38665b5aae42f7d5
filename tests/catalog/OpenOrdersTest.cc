// The Open Orders dialog and the previous-order window, run in this process
// on a small catalog: saved order files listed, opened, gathered and
// deleted through the widgets, and the sets of an order walked level by
// level. Installing from a real disc is in InstallTest.cc.
#include "CatalogFixture.h"

#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/ToggleBG.h>

#include <filesystem>
#include <memory>

#include "OpenOrders.h"
#include "OrderFile.h"
#include "OrderWindow.h"
#include "PreviousOrderWindow.h"
#include "QenApp.h"
#include "QenWindow.h"
#include "ScrollingList.h"

namespace fs = std::filesystem;

namespace {

// The test catalog with a chain of sets one inside the other below 006-00,
// deeper than the previous-order window can show.
const int kChainDepth = 12;

// Adds the sets 600 to 611, each holding only the next, and ends the chain in the font 699.
// Opening one set after another therefore goes one level deeper each time until the font is
// reached.
std::vector<DiscNode> catalogWithChain()
{
    std::vector<DiscNode> catalog = TestCatalog();
    // The chain hangs on the first node of the test catalog through its top set alone; the other
    // sets are reached only through the one above.
    catalog[0].members.push_back(600);
    for (int i = 0; i < kChainDepth; i++) {
        DiscNode set;
        set.code = 600 + i;
        set.kind = 3;
        set.name = "Chain " + std::to_string(i);
        // Set 600 holds 601 and so on; for the last, i = 11, there is no next set, so 611 holds
        // the font 699.
        set.members = {static_cast<uint32_t>(i + 1 < kChainDepth ? 601 + i : 699)};
        catalog.push_back(set);
    }
    DiscNode font;
    font.code = 699;
    font.kind = 2;
    font.type = 50;
    font.name = "Chain Font";
    font.dir = "/DATA/FONTS";
    font.file = "CH_RG___.PF_";
    catalog.push_back(font);
    return catalog;
}

// The last field is a hook called with the dialog before it is answered. It is null in these four
// constants because press() puts its own hook into the copies it receives.
const DialogStep errorOk{"BlockErrorDialog", "Error", "OK", nullptr};
const DialogStep yes{"QuestionDialog", "Quenmark", "OK", nullptr};
const DialogStep no{"QuestionDialog", "Quenmark", "Cancel", nullptr};
const DialogStep savedOk{"InformationDialog", "Quenmark", "OK", nullptr};

// Asks the X server and not the widget, since a widget can be managed while its window is
// withdrawn. A window that is mapped but not viewable counts as mapped. The shell must be realized
// for it to have a window at all.
bool mainWindowMapped()
{
    XWindowAttributes attributes;
    Widget shell = qenwindow->widget();
    XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes);
    return attributes.map_state != IsUnmapped;
}

// A shell without a title gives an empty string, since building a std::string from a null pointer
// is undefined.
std::string titleOf(Widget shell)
{
    String text = nullptr;
    XtVaGetValues(shell, XmNtitle, &text, nullptr);
    return text ? text : "";
}

} // namespace

// One program runs through the whole suite, so the dialog and both order windows are reused from
// test to test. SetUp and TearDown are also called by hand inside tests that loop over cases, so
// they have to work more than once per test.
class OpenOrdersTest : public ::testing::Test {
  protected:
    // The program started on the tree keeps it to the end of the suite.
    static void TearDownTestSuite()
    {
        delete tree;
        tree = nullptr;
    }

    static void SetUpTestSuite()
    {
        tree = new UserTree();
        // The program gets the catalog with the chain, not the plain test catalog, so that
        // SetLevelsStopWhereTheStackEnds has enough sets to open.
        StartOnCatalog(*tree, catalogWithChain(), TestOnlySets);
    }

    void SetUp() override
    {
        // Each test writes its own order files. remove_all does not fail when a directory is
        // missing, so the first test and a second call in a row need no special care.
        fs::remove_all(qenDir() + "/pend");
        fs::remove_all(qenDir() + "/prev");
        EmptyRequestList();
    }

    // First checks that no message was left unanswered, then closes the windows that a test may
    // leave open, and last looks at the main window.
    void TearDown() override
    {
        harness::processPending(App());
        for (const char* name : {"QuestionDialog", "InformationDialog", "BlockErrorDialog",
                                 "ErrorDialog"})
            for (Widget dialog : harness::findAllWidgets(Top(), name))
                EXPECT_FALSE(harness::isShown(dialog)) << name << " left on the screen";
        // A test may end with the dialog open. It is closed here so that the next one opens it
        // afresh and reads the directories again.
        if (harness::isShown(dialog()))
            theQenApp->openOrders()->cancel();
        for (MsgWindow* window :
             std::initializer_list<MsgWindow*>{theQenApp->orderWindow(), previous()})
            if (harness::isShown(window->widget()))
                window->delete_window();
        harness::processPending(App());
        // Checked after the order windows are closed, because the main window is hidden while the
        // order window is shown and has to come back.
        EXPECT_TRUE(mainWindowMapped());
    }

    static std::string qenDir() { return tree->qenDir(1000); }

    // The directory is made on demand, so a test that writes no processed order leaves "prev"
    // missing. The texts follow the form of an order file: a first line, a blank line, then one
    // product code per line.
    static void writeOrder(const char* folder, const char* name, const std::string& text)
    {
        std::string dir = qenDir() + "/" + folder;
        fs::create_directories(dir);
        WriteWholeFile(dir + "/" + name, text);
    }

    static Widget dialog() { return theQenApp->openOrders()->widget(); }
    // Reports a missing widget by name. EXPECT is used and not ASSERT because ASSERT returns
    // without a value and so needs a void function.
    static Widget dialogChild(const char* name)
    {
        Widget w = harness::findWidget(dialog(), name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static Widget dialogList() { return theQenApp->openOrders()->list()->widget(); }
    static PreviousOrderWindow* previous() { return theQenApp->previousOrderWindow(); }
    static Widget previousChild(const char* name)
    {
        Widget w = harness::findWidget(previous()->widget(), name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static std::vector<std::string> previousRows()
    {
        return ListRows(previous()->list()->widget());
    }

    // Opens the dialog through the File menu, as a user does, so the order directories are read at
    // that moment. Files meant to be listed have to be written before.
    static void openDialog()
    {
        ASSERT_TRUE(harness::pressButton(harness::findWidget(qenwindow->widget(),
                                                             "*File.openOrders")));
        harness::processPending(App());
        ASSERT_TRUE(harness::isShown(dialog()));
    }

    // Sets a toggle of the radio box on, as a click does.
    static void choose(const char* toggle)
    {
        XmToggleButtonGadgetSetState(dialogChild(toggle), True, True);
        harness::processPending(App());
    }

    static void selectInDialog(const std::string& row)
    {
        XmString s = XmStringCreateLocalized(const_cast<char*>(row.c_str()));
        // Motif counts list positions from 1 and gives 0 for an item that is not there, which the
        // assertion below tells apart.
        int position = XmListItemPos(dialogList(), s);
        XmStringFree(s);
        ASSERT_GT(position, 0) << row;
        // The last argument asks for the selection callback, so the program learns of the choice
        // as it would from a click.
        XmListSelectPos(dialogList(), position, True);
    }

    // Presses the button while the script answers the dialogs it raises;
    // the messages of the answered dialogs, in order.
    static std::vector<std::string> press(Widget button, std::vector<DialogStep> steps)
    {
        // The hook of each step is copied into the script along with the step. The shared pointer
        // lets all copies write into one vector, which is still there when the answers are done.
        auto messages = std::make_shared<std::vector<std::string>>();
        for (DialogStep& step : steps)
            step.before = [messages](Widget d) { messages->push_back(MessageOf(d)); };
        // The number of steps is taken before they are moved into the script, since the vector
        // cannot be relied on afterwards.
        size_t expected = steps.size();
        // The script has to exist before the press, because the dialogs come up while the button's
        // command is still running.
        DialogScript script(App(), Top(), std::move(steps));
        EXPECT_TRUE(harness::pressButton(button));
        harness::processPending(App());
        // Fewer answers than steps means that an expected dialog did not come up. With an empty
        // list of steps this expects no answers at all.
        EXPECT_EQ(script.answered(), expected) << "dialogs answered";
        return *messages;
    }

    // The previous-order window filled as the Open Orders dialog fills it.
    static void showPrevious(uint16_t number, const std::vector<unsigned long>& codes)
    {
        PreviousOrderWindow* window = previous();
        window->clearList();
        window->initializeList(codes.data(), static_cast<int>(codes.size()));
        window->orderNumber(number);
        window->blockmanage();
        harness::processPending(App());
    }

    static void openSelected()
    {
        ASSERT_TRUE(harness::pressButton(previousChild("*open_set")));
        harness::processPending(App());
    }

    static UserTree* tree;
    harness::Watchdog _watchdog{60000, "an open-orders test"};
};

UserTree* OpenOrdersTest::tree;

// ---- The dialog's lists ------------------------------------------------------------

TEST_F(OpenOrdersTest, ListsTheOrderFilesOfBothDirectoriesByName)
{
    // An order name is "pend." or "prev." in small letters and exactly three digits, eight
    // characters in all. Either prefix counts in either directory, so "prev.004" is listed among
    // the pending orders, while "Pend.001" and "pend.1000" are not.
    struct Case {
        const char* name;
        std::vector<const char*> pend, prev;
        std::vector<std::string> pendRows, prevRows;
    } cases[] = {
        {"sorted by name, the first selected", {"pend.010", "pend.002"}, {},
         {"pend.002", "pend.010"}, {}},
        {"only the strict eight-character names, of either prefix",
         {"pend.1000", "pend.01", "pend.abc", ".pend.003", "pend.00a", "Pend.001", "prev.004",
          "pend.005"},
         {"prev.001", "prev.9"},
         {"pend.005", "prev.004"},
         {"prev.001"}},
        {"no pending orders", {}, {"prev.003", "prev.002"}, {}, {"prev.002", "prev.003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand for each case, with TearDown at the end of the loop, so the files and
        // windows of one case do not reach the next.
        SetUp();
        for (const char* name : c.pend)
            writeOrder("pend", name, "1\n\n  00101\n");
        for (const char* name : c.prev)
            writeOrder("prev", name, "1\n\n  00101\n");

        openDialog();
        EXPECT_EQ(titleOf(harness::shellOf(dialog())), "Open an Order");
        EXPECT_EQ(harness::labelText(dialogChild("*label")), "Pending Order List");
        EXPECT_TRUE(XmToggleButtonGadgetGetState(dialogChild("*pend")));
        EXPECT_EQ(ListRows(dialogList()), c.pendRows);
        // With a pending order the first row is selected, and OK and Delete can be used. With none
        // there is nothing to act on, and both are off.
        bool anyPending = !c.pendRows.empty();
        EXPECT_EQ(SelectedListRows(dialogList()),
                  anyPending ? std::vector<std::string>{c.pendRows[0]} : std::vector<std::string>{});
        EXPECT_EQ(XtIsSensitive(dialogChild("OK")), anyPending);
        EXPECT_EQ(XtIsSensitive(dialogChild("delete")), anyPending);
        // The toggle for previous orders follows what is on disk: it can be chosen only when at
        // least one valid name is in "prev".
        EXPECT_EQ(XtIsSensitive(dialogChild("*prev")), !c.prevRows.empty());

        // Without processed orders the toggle is insensitive and a user could not choose it, so
        // the test does not either.
        if (!c.prevRows.empty()) {
            choose("*prev");
            EXPECT_FALSE(XmToggleButtonGadgetGetState(dialogChild("*pend")));
            EXPECT_EQ(harness::labelText(dialogChild("*label")), "Previous Order List");
            EXPECT_EQ(ListRows(dialogList()), c.prevRows);
            EXPECT_EQ(SelectedListRows(dialogList()), std::vector<std::string>{c.prevRows[0]});
            EXPECT_TRUE(XtIsSensitive(dialogChild("OK")));
            EXPECT_FALSE(XtIsSensitive(dialogChild("delete"))) << "processed orders stay";
        }
        ASSERT_TRUE(harness::pressButton(dialogChild("Cancel")));
        harness::processPending(App());
        EXPECT_FALSE(harness::isShown(dialog()));
        TearDown();
    }
}

// The dialog keeps its size, and its list its width, whichever orders it
// shows, or when it shows none.
TEST_F(OpenOrdersTest, TheDialogKeepsItsSizeWhateverItLists)
{
    writeOrder("pend", "pend.002", "1\n\n  00101\n");
    // Three pending and processed names are enough to make the two lists differ in length, which
    // would show if the dialog fitted itself to its contents.
    writeOrder("pend", "prev.100", "1\n\n  00101\n");
    writeOrder("prev", "prev.001", "1\n\n  00101\n");
    openDialog();
    Widget shell = harness::shellOf(dialog());
    // The list sits in a scrolled window. That parent's width is measured, since it is the part
    // the dialog lays out.
    Widget scrolled = XtParent(dialogList());
    // Handles waiting events before measuring, because a new layout may still be on its way
    // through the event loop. The variables have to be of type Dimension, as Xt writes a value of
    // that size through the pointers.
    auto size = [&] {
        harness::processPending(App());
        Dimension width = 0, height = 0, listWidth = 0;
        XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
        XtVaGetValues(scrolled, XmNwidth, &listWidth, nullptr);
        return std::vector<int>{width, height, listWidth};
    };
    const std::vector<int> opened = size();
    EXPECT_EQ(opened[2], 120) << "the list's width";
    choose("*prev");
    EXPECT_EQ(size(), opened) << "previous orders";
    choose("*pend");
    EXPECT_EQ(size(), opened) << "pending orders again";
    // The files are removed while the dialog is open. It is cancelled and opened again so that it
    // reads the directory anew and finds no order.
    fs::remove_all(qenDir() + "/pend");
    harness::pressButton(dialogChild("Cancel"));
    openDialog();
    EXPECT_EQ(size(), opened) << "no pending orders";
}

// A new processed order makes "Previous orders" choosable at once.
TEST_F(OpenOrdersTest, SavingAnOrderMakesPreviousOrdersChoosable)
{
    openDialog();
    // SetUp removed both order directories, so there is no processed order yet. This is the state
    // that saving has to change.
    EXPECT_FALSE(XtIsSensitive(dialogChild("*prev")));
    harness::pressButton(dialogChild("Cancel"));

    AddToOrder("Serif Family", {"Serif Regular"});
    ASSERT_TRUE(harness::pressButton(Top(), "*orForm.placeOrder"));
    harness::processPending(App());
    press(harness::findWidget(theQenApp->orderWindow()->widget(), "*save_close"), {savedOk});
    // With no earlier orders the number is 1.
    EXPECT_TRUE(fs::exists(OrderFilePath(qenDir(), OrderFolder::Processed, 1)));
    // Checked without opening the dialog again, so the toggle has to be updated by the save itself
    // and not only by the next reading of the directories.
    EXPECT_TRUE(XtIsSensitive(dialogChild("*prev")));
}

// ---- Opening ---------------------------------------------------------------------

TEST_F(OpenOrdersTest, APendingOrderOpensInTheOrderWindowInFileOrder)
{
    // The dialog selects the first row by itself. A second order is written and chosen so that
    // opening the wrong one would show in the title and the rows.
    writeOrder("pend", "pend.002", "1\n\n  00101\n");
    writeOrder("pend", "pend.004", "1700000000\n\n  00201\n\n  00103\n");
    openDialog();
    selectInDialog("pend.004");
    ASSERT_TRUE(harness::pressButton(dialogChild("OK")));
    harness::processPending(App());

    OrderWindow* window = theQenApp->orderWindow();
    ASSERT_TRUE(harness::isShown(window->widget()));
    // The title takes the number from the file name: "pend.004" becomes 4. The rows below keep the
    // order of the file, 201 before 103, and the blank line between them adds no row.
    EXPECT_EQ(titleOf(window->widget()), "Pending Order 4");
    EXPECT_EQ(ListRows(window->list()->widget()),
              (std::vector<std::string>{"002-01 Sans Regular", "001-03 Serif Bold"}));
    EXPECT_FALSE(harness::isShown(dialog()));
    EXPECT_FALSE(mainWindowMapped()) << "the order window stands in for the main window";

    ASSERT_TRUE(harness::pressButton(harness::findWidget(window->widget(), "*close")));
    harness::processPending(App());
    EXPECT_TRUE(mainWindowMapped());
}

// A processed order opens in the previous-order window, by a double click
// as well, and the main window stays.
TEST_F(OpenOrdersTest, AProcessedOrderOpensInThePreviousOrderWindow)
{
    writeOrder("prev", "prev.006", "1\n\n  00300\n  00101\n  12345\n");
    openDialog();
    choose("*prev");
    // Calls the list's double-click callback directly, on the row the dialog selected when the
    // previous orders were chosen.
    XtCallCallbacks(dialogList(), XmNdefaultActionCallback, nullptr);
    harness::processPending(App());

    ASSERT_TRUE(harness::isShown(previous()->widget()));
    EXPECT_EQ(titleOf(previous()->widget()), "Previous Order 6");
    // No node has the code 12345, but this window still shows the number: the last two digits are
    // split off, which gives 123-45. The request list shows 000-00 for such an item.
    EXPECT_EQ(previousRows(), (std::vector<std::string>{"003-00 Office Bundle",
                                                        "001-01 Serif Regular",
                                                        "123-45 [Discontinued item]"}));
    EXPECT_TRUE(ListRows(harness::findWidget(previous()->widget(), "*installedList")).empty());
    EXPECT_FALSE(harness::isShown(dialog()));
    EXPECT_TRUE(mainWindowMapped());

    ASSERT_TRUE(harness::pressButton(previousChild("*close")));
    harness::processPending(App());
    EXPECT_FALSE(harness::isShown(previous()->widget()));
}

TEST_F(OpenOrdersTest, DamagedOrVanishedOrderFilesOpenNothing)
{
    // The path is part of both expected messages, so it is put together once from the user's
    // directory.
    const std::string vanished = qenDir() + "/pend/pend.009";
    struct Case {
        const char* name;
        const char* file;
        std::string text;  // "" removes the file once it is listed
        std::vector<DialogStep> steps;
        std::vector<std::string> messages;
    } cases[] = {
        {"a file of one line", "pend.008", "1700000000\n", {errorOk}, {"Error processing order"}},
        {"a file that went after the listing", "pend.009", "",
         {errorOk, errorOk},
         {vanished + " does not exist\n",
          "Error Processing " + vanished + ": No such file or directory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A case without text still needs a readable file at first, or the dialog would not list
        // it. It is removed after the dialog has opened, which leaves a row for a file that is
        // gone.
        writeOrder("pend", c.file, c.text.empty() ? "1\n\n  00101\n" : c.text);
        openDialog();
        if (c.text.empty())
            fs::remove(qenDir() + "/pend/" + c.file);
        // press() also checks the number of dialogs, so the vanished file has to raise two
        // messages and the damaged one exactly one.
        EXPECT_EQ(press(dialogChild("OK"), c.steps), c.messages);
        EXPECT_TRUE(harness::isShown(dialog())) << "the dialog stays";
        EXPECT_FALSE(harness::isShown(theQenApp->orderWindow()->widget()));
        EXPECT_TRUE(mainWindowMapped());
        TearDown();
    }
}

// ---- All orders ------------------------------------------------------------------

// Pending and processed orders together, sorted by product number; what
// two orders hold shows twice.
TEST_F(OpenOrdersTest, AllOrdersGathersEveryOrderSortedByProductNumber)
{
    // Product 103 is in a pending and in a processed order and is expected twice. Product 101 is
    // only in "prev.02", which is not a valid order name, so it must not turn up.
    writeOrder("pend", "pend.001", "1\n\n  00201\n  00103\n");
    writeOrder("prev", "prev.002", "1\n\n  00103\n  00999\n");
    writeOrder("prev", "prev.02", "1\n\n  00101\n");
    const std::vector<std::string> expected = {"001-03 Serif Bold", "001-03 Serif Bold",
                                               "002-01 Sans Regular", "009-99 [Discontinued item]"};
    // The button and the menu entry have to give the same result. The second round also shows that
    // the window is filled anew: rows kept from the first would make eight instead of four.
    for (const char* command : {"*orForm.installOrdered", "*File.installOrderedProducts"}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(harness::pressButton(harness::findWidget(qenwindow->widget(), command)));
        harness::processPending(App());
        ASSERT_TRUE(harness::isShown(previous()->widget()));
        EXPECT_EQ(titleOf(previous()->widget()), "[All Orders]");
        // AllOrders takes the place of an order number here, since the window shows several orders
        // at once.
        EXPECT_EQ(previous()->number(), PreviousOrderWindow::AllOrders);
        EXPECT_EQ(previousRows(), expected);
        EXPECT_FALSE(harness::isShown(dialog())) << "the dialog itself is not shown";
        previous()->delete_window();
        harness::processPending(App());
    }

    // One damaged order file stops the gathering.
    writeOrder("prev", "prev.003", "1\n");
    // The file has a first line but no blank line after it. The good orders beside it are not
    // shown on their own: the window stays closed.
    EXPECT_EQ(press(harness::findWidget(qenwindow->widget(), "*orForm.installOrdered"), {errorOk}),
              std::vector<std::string>{"Error processing order"});
    EXPECT_FALSE(harness::isShown(previous()->widget()));
}

// ---- Delete ------------------------------------------------------------------------

TEST_F(OpenOrdersTest, DeleteAsksAndTheDeletedOrderNeverComesBack)
{
    writeOrder("pend", "pend.005", "1\n\n  00101\n");
    writeOrder("pend", "pend.006", "1\n\n  00102\n");
    writeOrder("prev", "prev.001", "1\n\n  00103\n");
    openDialog();
    // Delete acts on the selected row, so the test first makes sure which order that is.
    ASSERT_EQ(SelectedListRows(dialogList()), std::vector<std::string>{"pend.005"});

    std::vector<std::string> messages = press(dialogChild("delete"), {no});
    // The question gives the number without its leading zeros, 5 for "pend.005".
    EXPECT_EQ(messages, std::vector<std::string>{"Are you sure you want to delete order number 5\n"});
    EXPECT_TRUE(fs::exists(qenDir() + "/pend/pend.005"));
    EXPECT_EQ(ListRows(dialogList()), (std::vector<std::string>{"pend.005", "pend.006"}));

    auto buttonLabels = std::make_shared<std::vector<std::string>>();
    // The constant is copied so that a hook can be added. The script is used directly here, since
    // press() would replace the hook with its own.
    DialogStep answerYes = yes;
    answerYes.before = [buttonLabels](Widget question) {
        for (const char* button : {"OK", "Cancel"})
            buttonLabels->push_back(harness::labelText(XtNameToWidget(question, button)));
    };
    {
        DialogScript script(App(), Top(), {answerYes});
        ASSERT_TRUE(harness::pressButton(dialogChild("delete")));
        harness::processPending(App());
        EXPECT_TRUE(script.finished());
    }
    // The question box's buttons keep their Motif names "OK" and "Cancel" but are labelled Yes and
    // No. That is why the steps name "OK" to agree.
    EXPECT_EQ(*buttonLabels, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_FALSE(fs::exists(qenDir() + "/pend/pend.005"));
    EXPECT_EQ(ListRows(dialogList()), std::vector<std::string>{"pend.006"});
    // The remaining order is selected after the deletion, so OK and Delete have a row to act on.
    EXPECT_EQ(SelectedListRows(dialogList()), std::vector<std::string>{"pend.006"});

    // Switching to the previous orders and back builds the list again. A row removed only from the
    // widget and not from what the dialog holds would come back here.
    choose("*prev");
    choose("*pend");
    EXPECT_EQ(ListRows(dialogList()), std::vector<std::string>{"pend.006"});
    EXPECT_TRUE(fs::exists(qenDir() + "/prev/prev.001"));
}

// ---- The previous-order window's levels and buttons ----------------------------------

TEST_F(OpenOrdersTest, ButtonsFollowTheSelectionAtEachLevel)
{
    // The four codes cover the kinds of rows that matter: a set of sets, a set, a single font and
    // a code that names no node.
    showPrevious(7, {500, 300, 101, 999});
    const std::vector<std::string> orderRows = {"005-00 Whole Library", "003-00 Office Bundle",
                                                "001-01 Serif Regular",
                                                "009-99 [Discontinued item]"};
    ASSERT_EQ(previousRows(), orderRows);
    Widget list = previous()->list()->widget();
    struct Step {
        std::vector<std::string> select;
        bool openSet, install, print;
    };
    // Motif runs no callback when all items are deselected by a call, so the button states are
    // updated by hand in that case. Selecting rows does it by itself.
    auto check = [&](const Step& s) {
        SCOPED_TRACE(s.select.empty() ? std::string("nothing") : s.select[0]);
        if (s.select.empty()) {
            XmListDeselectAllItems(list);
            previous()->setButtonState();
        } else {
            SelectListRows(list, s.select);
        }
        EXPECT_EQ(XtIsSensitive(previousChild("*open_set")), s.openSet);
        EXPECT_EQ(XtIsSensitive(previousChild("*install")), s.install);
        EXPECT_EQ(XtIsSensitive(previousChild("*print")), s.print);
        EXPECT_TRUE(XtIsSensitive(previousChild("*install_all")));
    };
    // The order of the steps counts: a discontinued item leaves the buttons as the step before set
    // them, here as for 001-01. Open Set needs exactly one set, so a set together with a font
    // turns it off.
    for (const Step& s : std::vector<Step>{
             {{}, false, false, true},
             {{"005-00 Whole Library"}, true, true, true},
             {{"003-00 Office Bundle"}, true, true, true},
             {{"001-01 Serif Regular"}, false, true, true},
             {{"009-99 [Discontinued item]"}, false, true, true},  // as they were
             {{"005-00 Whole Library", "001-01 Serif Regular"}, false, true, true},
         })
        check(s);

    SelectListRows(list, {"005-00 Whole Library"});
    openSelected();
    EXPECT_EQ(previous()->level(), 1);
    EXPECT_EQ(previousRows(),
              (std::vector<std::string>{"[..]", "001-00 Serif Family", "002-00 Sans Family"}));
    // Below the order's own level Print is off whatever is selected, and with nothing selected the
    // other two are off as well.
    check({{}, false, false, false});
    // The row "[..]" leads back up and is no product, so it can be opened but not installed.
    check({{"[..]"}, true, false, false});
    check({{"002-00 Sans Family"}, true, true, false});

    // The check just before left 002-00 selected, so this opens the Sans Family.
    openSelected();
    EXPECT_EQ(previous()->level(), 2);
    EXPECT_EQ(previousRows(),
              (std::vector<std::string>{"[..]", "002-01 Sans Regular", "002-02 Sans Oblique",
                                        "002-03 Sans Bold Oblique"}));
    // Each "[..]" goes up one level only, from 2 to 1 and then to 0. The order's rows are compared
    // afterwards, since they have to come back unchanged.
    for (int level : {1, 0}) {
        SelectListRows(list, {"[..]"});
        openSelected();
        EXPECT_EQ(previous()->level(), level);
    }
    EXPECT_EQ(previousRows(), orderRows) << "two levels down and back up twice";
    // Print can be used again at the order's own level even with nothing selected, unlike Install.
    check({{}, false, false, true});

    // Nothing opens a discontinued item.
    SelectListRows(list, {"009-99 [Discontinued item]"});
    // A double click takes a way that does not depend on the Open Set button being sensitive, so
    // it has to refuse such an item itself.
    XtCallCallbacks(list, XmNdefaultActionCallback, nullptr);
    harness::processPending(App());
    Widget error = harness::findWidget(Top(), "ErrorDialog");
    ASSERT_TRUE(harness::isShown(error));
    EXPECT_EQ(MessageOf(error), "Unable to open this item");
    harness::pressButton(XtNameToWidget(error, "OK"));
    EXPECT_EQ(previousRows(), orderRows);
}

// Ten stack entries, the order's level among them: a ninth set level is
// shown, a tenth refused, and "[..]" climbs back all the way.
TEST_F(OpenOrdersTest, SetLevelsStopWhereTheStackEnds)
{
    // Only the top of the chain is in the order, so each level holds one set besides "[..]".
    showPrevious(8, {600});
    Widget list = previous()->list()->widget();
    // Writes one digit after "006-0", so it is right for 0 to 9, which covers the rows these loops
    // use.
    auto chainRow = [](int i) { return "006-0" + std::to_string(i) + " Chain " + std::to_string(i); };
    // Level 1 is reached by opening Chain 0 and level 9 by opening Chain 8, so the deepest list
    // shows Chain 9.
    for (int level = 1; level < PreviousOrderWindow::StackSize; level++) {
        SelectListRows(list, {chainRow(level - 1)});
        openSelected();
        ASSERT_EQ(previous()->level(), level);
    }
    std::vector<std::string> deepest = {"[..]", "006-09 Chain 9"};
    EXPECT_EQ(previousRows(), deepest);

    // Chain 9 is a proper set with Chain 10 inside, so only the missing room on the stack can
    // refuse it. The level and the rows then have to be as before.
    SelectListRows(list, {"006-09 Chain 9"});
    openSelected();
    Widget error = harness::findWidget(Top(), "ErrorDialog");
    ASSERT_TRUE(harness::isShown(error));
    EXPECT_EQ(MessageOf(error),
              "Unable to open this item: its sets are nested too deeply to be shown here");
    harness::pressButton(XtNameToWidget(error, "OK"));
    EXPECT_EQ(previous()->level(), PreviousOrderWindow::StackSize - 1);
    EXPECT_EQ(previousRows(), deepest);

    // Going up from level 9, level 8 shows Chain 8 and level 1 shows Chain 1. Level 0 has no
    // "[..]" row, so it is compared on its own after the loop.
    for (int level = PreviousOrderWindow::StackSize - 2; level >= 0; level--) {
        SelectListRows(list, {"[..]"});
        openSelected();
        ASSERT_EQ(previous()->level(), level);
        if (level > 0) {
            EXPECT_EQ(previousRows(), (std::vector<std::string>{"[..]", chainRow(level)}));
        }
    }
    EXPECT_EQ(previousRows(), std::vector<std::string>{"006-00 Chain 0"});
}
