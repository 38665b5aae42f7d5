// The main window, run in this process on a small catalog made for the
// tests: its menus, the request list's buttons, the file "curorder" that
// keeps the list between runs, order numbers, the Document text and the
// shaped icon.
#include "CatalogFixture.h"

#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <X11/xpm.h>
#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <sstream>

#include "CatalogHelpers.h"
#include "CatalogReader.h"
#include "IconPicture.h"
#include "OrderFile.h"
#include "PhonesWindow.h"
#include "ProductList.h"
#include "QenApp.h"
#include "QenCmds.h"
#include "QenScrollingList.h"
#include "QenWindow.h"
#include "RequestList.h"
#include "ScrollingList.h"
#include "SoftwareSetup.h"
#include "SplashScreen.h"

namespace fs = std::filesystem;

namespace {

// Saved by an earlier run: two blank lines and text after the digits are
// allowed; 00999 names no node.
const char* const kCurorderOfTheLastRun = "851234567\n\n  00300\n\n  00102 and more\n  00999\n\n";

// Callers pass a path with a leading star, as in "*File.new", because the entries are not direct
// children of the main window and the star lets the path skip the levels between.
Widget menuEntry(const char* path)
{
    return harness::findWidget(qenwindow->widget(), path);
}

Widget requestList()
{
    return RequestListWidget();
}

// The result of the press is kept before the waiting events are handled, so the windows and
// dialogs the command brings up have settled by the time the caller looks at them.
bool pressMenu(const char* path)
{
    bool pressed = harness::pressButton(menuEntry(path));
    harness::processPending(App());
    return pressed;
}

// Joins the name to the form that holds the buttons: "removeItem" is looked up as
// "*orForm.removeItem". The temporary string lives until the whole return expression is done, so
// the pointer from c_str() stays valid during the search.
Widget requestButton(const char* name)
{
    return harness::findWidget(qenwindow->widget(), (std::string("*orForm.") + name).c_str());
}

// Unlike pressMenu, this does not handle waiting events afterwards. A caller that checks button
// states must do so itself, as the step loop of ButtonsFollowTheRequestList does after each act.
bool pressRequestButton(const char* name)
{
    return harness::pressButton(requestButton(name));
}

// Returns the names in the order the parent holds its children, so comparing the result with a
// list checks the order as well as the names.
std::vector<std::string> childNames(Widget w)
{
    // Xt hands back a pointer to the parent's own array, not a copy. It must not be freed, and it
    // is read at once, before a child can be added or destroyed.
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    std::vector<std::string> names;
    for (Cardinal i = 0; i < count; i++)
        names.push_back(XtName(children[i]));
    return names;
}

} // namespace

// One program serves all tests of the suite, so what a test changes in it is seen by the next.
// SetUp gives each test an empty request list and no saved file; a test that changes more, such as
// order directories or a sort toggle, puts it back itself.
class QenMainWindow : public ::testing::Test {
  protected:
    // The program started on the tree keeps it to the end of the suite.
    static void TearDownTestSuite()
    {
        delete tree;
        tree = nullptr;
    }

    // The order of the steps matters: the saved list has to be on disk before the program starts,
    // since the start is what reads it.
    static void SetUpTestSuite()
    {
        tree = new UserTree();
        fs::create_directories(tree->qenDir(1000));
        WriteWholeFile(qenDir() + "/curorder", kCurorderOfTheLastRun);
        StartOnTestCatalog(*tree);
        // Taken here because SetUp empties the request list before the first test runs.
        // StartRestoresTheLastSavedListWithItsMarks can only compare these copies, not the live
        // list.
        restoredRows = RequestRows();
        // The marks are stored by position, so the order of these codes has to match the order of
        // the expected values in StartRestoresTheLastSavedListWithItsMarks.
        for (uint32_t code : {300u, 101u, 102u, 201u, 103u})
            restoredMarks.push_back(RequestMarks(code));
    }

    void SetUp() override
    {
        // The list is emptied through the program, then the file is removed. When there is no
        // file, fs::remove returns false without throwing, so a test that never saved is no
        // special case.
        EmptyRequestList();
        fs::remove(curorder());
    }

    void TearDown() override
    {
        // Events left by the test are handled while its own watchdog still runs, and the selection
        // is cleared so that the next test does not start with rows chosen.
        harness::processPending(App());
        XmListDeselectAllItems(requestList());
    }

    static std::string qenDir() { return tree->qenDir(1000); }
    static std::string curorder() { return qenDir() + "/curorder"; }

    static UserTree* tree;
    static std::vector<std::string> restoredRows;
    static std::vector<uint32_t> restoredMarks;
    // GoogleTest makes a new fixture object for each test, so the watchdog starts afresh with each
    // one and does not cover the suite as a whole.
    harness::Watchdog _watchdog{30000, "a main window test"};
};

UserTree* QenMainWindow::tree;
std::vector<std::string> QenMainWindow::restoredRows;
std::vector<uint32_t> QenMainWindow::restoredMarks;

// ---- Menus ------------------------------------------------------------------

TEST_F(QenMainWindow, MenusAreBuiltFromTheCommandListsWithInfoAsTheHelpMenu)
{
    Widget menuBar = harness::findWidget(qenwindow->widget(), "*menubar");
    ASSERT_NE(menuBar, nullptr);
    EXPECT_EQ(childNames(menuBar), (std::vector<std::string>{"File", "Setup", "Info"}));
    Widget help = nullptr;
    // XmNmenuHelpWidget names the one entry Motif sets apart from the others at the end of the
    // menu bar. Being last among the children would not be enough to put "Info" there.
    XtVaGetValues(menuBar, XmNmenuHelpWidget, &help, nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_STREQ(XtName(help), "Info");

    // Each title has a mnemonic of its own (Alt and the letter opens it).
    const struct {
        // The name is used twice: for the cascade button in the menu bar and for the pulldown it
        // opens. The entries are the widget names in order, and each label stands at the same
        // index as its entry.
        const char* menu;
        KeySym mnemonic;
        std::vector<std::string> entries;
        std::vector<std::string> labels;  // "" for a separator
    } menus[] = {
        {"File", XK_F,
         {"new", "openOrders", "installOrderedProducts", "Separator", "exit"},
         {"New", "Open Orders...", "Install Ordered Products...", "", "Exit"}},
        {"Setup", XK_S,
         {"ownerInfo", "softwareSetup", "paymentInfo", "Separator", "contactingVorel"},
         {"Owner Info...", "Setup Info...", "Payment Information...", "",
          "Contacting Vorel/Pricing..."}},
        {"Info", XK_I,
         {"aboutVorelPurchaser", "documents"},
         {"About Vorel Vezavuzez...", "Document..."}},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.menu);
        // The plain name finds the button in the menu bar. Its pulldown is then taken from the
        // button's own XmNsubMenuId, which proves that the two are connected and not merely named
        // alike.
        Widget cascade = XtNameToWidget(menuBar, m.menu);
        ASSERT_NE(cascade, nullptr);
        KeySym mnemonic = NoSymbol;
        XtVaGetValues(cascade, XmNmnemonic, &mnemonic, nullptr);
        EXPECT_EQ(mnemonic, m.mnemonic);
        Widget pulldown = nullptr;
        XtVaGetValues(cascade, XmNsubMenuId, &pulldown, nullptr);
        ASSERT_NE(pulldown, nullptr);
        EXPECT_STREQ(XtName(pulldown), m.menu);
        EXPECT_EQ(childNames(pulldown), m.entries);
        std::vector<std::string> labels;
        for (const std::string& entry : m.entries) {
            Widget w = XtNameToWidget(pulldown, entry.c_str());
            // A separator has no text to read, so an empty string takes its place. Leaving it out
            // would shift the labels after it and break the comparison by position.
            labels.push_back(entry == "Separator" ? "" : harness::labelText(w));
        }
        EXPECT_EQ(labels, m.labels);
    }
}

// ---- The request list and its buttons ---------------------------------------

// Each step acts on the list left by the one before.
TEST_F(QenMainWindow, ButtonsFollowTheRequestList)
{
    // The rows are the whole list expected after the act, not only what the act added. The four
    // flags are the expected sensitivity of the three buttons and of File > New.
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> rows;
        bool removeItem, removeAll, placeOrder, fileNew;
    };
    const Step steps[] = {
        {"empty", [] {}, {}, false, false, false, false},
        {"two added",
         [] { AddToOrder("Serif Family", {"Serif Italic", "Serif Bold"}); },
         {"001-02 Serif Italic", "001-03 Serif Bold"}, false, true, true, true},
        {"two more, in another batch",
         [] { AddToOrder("Sans Family", {"Sans Regular", "Sans Oblique"}); },
         {"001-02 Serif Italic", "001-03 Serif Bold", "002-01 Sans Regular", "002-02 Sans Oblique"},
         false, true, true, true},
        {"one of each batch selected",
         [] { SelectListRows(requestList(), {"001-03 Serif Bold", "002-01 Sans Regular"}); },
         {"001-02 Serif Italic", "001-03 Serif Bold", "002-01 Sans Regular", "002-02 Sans Oblique"},
         true, true, true, true},
        {"Remove Item", [] { EXPECT_TRUE(pressRequestButton("removeItem")); },
         {"001-02 Serif Italic", "002-02 Sans Oblique"}, false, true, true, true},
        {"Remove All", [] { EXPECT_TRUE(pressRequestButton("removeAll")); }, {}, false, false,
         false, false},
        {"restored",
         [] {
             // A row shows the code split at its last two digits: 300 is "003-00" and 102 is
             // "001-02". The codes are given with the larger one first, yet the rows are expected
             // sorted by number.
             const unsigned long codes[] = {300, 102};
             qenwindow->requests()->initializeList(codes, 2);
             // The button states are brought up to date by a call of their own here, because this
             // step fills the list directly and not through Add to Order.
             qenwindow->setButtonState();
         },
         {"001-02 Serif Italic", "003-00 Office Bundle"}, false, true, true, true},
        {"one of two rows removed",
         [] {
             SelectListRows(requestList(), {"003-00 Office Bundle"});
             EXPECT_TRUE(pressRequestButton("removeItem"));
         },
         {"001-02 Serif Italic"}, false, true, true, true},
        {"the last row removed",
         [] {
             SelectListRows(requestList(), {"001-02 Serif Italic"});
             EXPECT_TRUE(pressRequestButton("removeItem"));
         },
         {}, false, false, false, false},
        {"added again, then File > New",
         [] {
             AddToOrder("", {"Office Bundle"});
             EXPECT_TRUE(pressMenu("*File.new"));
         },
         {}, false, false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The waiting events are handled between the act and the checks, so changes that reach the
        // widgets through the event loop are in place when rows and sensitivity are read.
        s.act();
        harness::processPending(App());
        EXPECT_EQ(RequestRows(), s.rows);
        // The rows come from the list widget and the count from the product list behind it.
        // Comparing both catches a change that reached only one of them.
        EXPECT_EQ(qenwindow->requests()->products()->count(), static_cast<int>(s.rows.size()));
        EXPECT_EQ(XtIsSensitive(requestButton("removeItem")), s.removeItem);
        EXPECT_EQ(XtIsSensitive(requestButton("removeAll")), s.removeAll);
        EXPECT_EQ(XtIsSensitive(requestButton("placeOrder")), s.placeOrder);
        // Installing ordered products does not depend on the request list, so this button stays
        // usable in each step, the empty ones included.
        EXPECT_TRUE(XtIsSensitive(requestButton("installOrdered")));
        EXPECT_EQ(XtIsSensitive(menuEntry("*File.new")), s.fileNew);
    }
    // The last step leaves the list empty, so no node may still carry the mark. A mark left on a
    // node would make it count as requested although no row shows it.
    EXPECT_EQ(MARK_CountMark(MARK_REQUESTED), 0) << "no marks left behind";
}

// ---- curorder -----------------------------------------------------------------

TEST_F(QenMainWindow, StartRestoresTheLastSavedListWithItsMarks)
{
    // No node has the code 00999, so its row gets the number 000-00 and not 009-99, and sorts
    // before the others. The blank lines and the words after 00102 leave no trace in the rows.
    EXPECT_EQ(restoredRows, (std::vector<std::string>{"000-00 [Discontinued item]",
                                                      "001-02 Serif Italic",
                                                      "003-00 Office Bundle"}));
    // An item listed itself carries both bits, while a member reached only through a listed set
    // carries MARK_SUBSET alone.
    const uint32_t both = MARK_REQUESTED | MARK_SUBSET;
    // 300, its members 101 and 201, 102, and 103 which nothing requested.
    EXPECT_EQ(restoredMarks, (std::vector<uint32_t>{both, MARK_SUBSET, both, MARK_SUBSET, 0}));
}

// Items added in any order are written by product code; the first line is
// the time of the save.
TEST_F(QenMainWindow, SaveWritesTheTimeABlankLineAndOneLinePerItem)
{
    // The items go in with falling codes, 300, 202 and 102, so the rising order expected in the
    // file can only come from sorting.
    AddToOrder("", {"Office Bundle"});
    AddToOrder("Sans Family", {"Sans Oblique"});
    AddToOrder("Serif Family", {"Serif Italic"});
    // The clock is read on both sides of the save. The saved time has to lie between the two
    // readings, which holds even when the second changes during the save.
    long before = static_cast<long>(time(nullptr));
    qenwindow->requests()->save();
    long after = static_cast<long>(time(nullptr));

    std::string text = ReadWholeFile(curorder());
    size_t end = text.find('\n');
    ASSERT_NE(end, std::string::npos) << text;
    long saved = std::stol(text.substr(0, end));
    EXPECT_GE(saved, before);
    EXPECT_LE(saved, after);
    // The text from the first line end on is compared, which leaves out the changing time. The
    // first "\n" closes the time line, the second is the blank line, and each code follows two
    // spaces, padded to five digits: 102 becomes "  00102".
    EXPECT_EQ(text.substr(end), "\n\n  00102\n  00202\n  00300\n");
}

// Covers a set, a whole family and a single item together, and looks at the marks of members as
// well as of the listed items themselves.
TEST_F(QenMainWindow, SavedListComesBackWithTheSameRowsAndMarks)
{
    AddToOrder("", {"Office Bundle", "Sans Family"});
    AddToOrder("Serif Family", {"Serif Bold"});
    std::vector<std::string> rows = RequestRows();
    std::vector<uint32_t> marks;
    // The same six codes in the same order are read again after the reload, so the two vectors can
    // be compared element by element.
    for (uint32_t code : {300u, 200u, 101u, 201u, 103u, 102u})
        marks.push_back(RequestMarks(code));
    qenwindow->requests()->save();

    EmptyRequestList();
    // Makes sure the marks are really gone before the reload. If they had stayed, the comparison
    // at the end would pass even with opencur() setting none.
    ASSERT_EQ(RequestMarks(300), 0u);
    qenwindow->requests()->opencur();
    // The rows were noted in the order they were added, while the reloaded list is sorted. The
    // numbers have leading zeros, so sorting the rows as text puts them in number order.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(RequestRows(), rows) << "the same rows, sorted";
    std::vector<uint32_t> restored;
    for (uint32_t code : {300u, 200u, 101u, 201u, 103u, 102u})
        restored.push_back(RequestMarks(code));
    EXPECT_EQ(restored, marks);
}

TEST_F(QenMainWindow, EmptyListRemovesTheFile)
{
    // A file is saved first and its presence asserted, so its absence later shows a removal and
    // not a save that never wrote.
    AddToOrder("Serif Family", {"Serif Bold"});
    qenwindow->requests()->save();
    ASSERT_TRUE(fs::exists(curorder()));
    EXPECT_TRUE(pressMenu("*File.new"));
    qenwindow->requests()->save();
    EXPECT_FALSE(fs::exists(curorder()));
    qenwindow->requests()->save();
    EXPECT_FALSE(fs::exists(curorder())) << "nothing to remove is no error";
}

// One Add to Order that takes an item and then a set holding it: the set
// replaces the item in the list, on the screen and in what is saved, and the
// rows shown are the list's own.
TEST_F(QenMainWindow, ASetAddedTogetherWithItsMemberReplacesIt)
{
    // This item has nothing to do with the set that follows. It has to survive the replacement,
    // which shows that only the member 101 is taken out.
    AddToOrder("Sans Family", {"Sans Oblique"});
    ProductList* kit = OpenSet("Starter Kit");
    ASSERT_NE(kit, nullptr);
    // By number the member comes first: 001-01 before 003-00.
    XmToggleButtonSetState(SortToggle(kit), True, True);
    // The selection holds both the member and the set, with the member higher up, so it is added
    // first and then has to give way to the set.
    SelectRows(kit, {"001-01 Serif Regular", "003-00 Office Bundle"});
    std::vector<std::string> warnings = PressListButton(kit, "addToOrder");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("  1. Serif Regular\n"), std::string::npos) << warnings[0];
    EXPECT_EQ(RequestRows(),
              (std::vector<std::string>{"002-02 Sans Oblique", "003-00 Office Bundle"}));
    EXPECT_EQ(qenwindow->requests()->products()->count(), 2);
    // Serif Regular is no longer listed itself, so MARK_REQUESTED is gone, but it still belongs to
    // the listed 003-00 and keeps MARK_SUBSET.
    EXPECT_EQ(RequestMarks(101), MARK_SUBSET);

    // Removing by the rows shown takes the items they show.
    SelectListRows(requestList(), {"003-00 Office Bundle"});
    // Removing works from the selected rows. If rows and products had got out of step during the
    // replacement, another product would leave the list, and the file saved below would show it.
    qenwindow->removeItem();
    EXPECT_EQ(RequestRows(), std::vector<std::string>{"002-02 Sans Oblique"});
    qenwindow->requests()->save();
    std::string text = ReadWholeFile(curorder());
    EXPECT_EQ(text.substr(text.find('\n')), "\n\n  00202\n");
    // The set's window outlives this test, so its sort toggle is switched back, with notification,
    // for the tests that open it later.
    XmToggleButtonSetState(SortToggle(kit), False, True);
}

// Only the two lines before the items are required.
TEST_F(QenMainWindow, FileWithoutItsTwoFirstLinesRestoresNothing)
{
    // The three texts stop at different points: no line at all, the time without the blank line,
    // and an item standing where the time belongs. In the last one "  00102" is taken as the first
    // line, so it is not restored.
    for (const char* text : {"", "851234567\n", "  00102"}) {
        SCOPED_TRACE(text);
        WriteWholeFile(curorder(), text);
        qenwindow->requests()->opencur();
        EXPECT_EQ(RequestRows(), std::vector<std::string>{});
    }
}

// A line whose five characters read as 0 names no product: it comes back as
// a discontinued item, never as the catalog itself, whose marks would make
// every later Add to Order a subset of the list.
TEST_F(QenMainWindow, ALineOfCodeZeroIsADiscontinuedItem)
{
    // "00000" is zero as a number and "abcde" has no digits, so both read as 0. Each gets a row of
    // its own, and the good line after them is still restored.
    WriteWholeFile(curorder(), "851234567\n\n  00000\n  abcde\n  00102\n");
    qenwindow->requests()->opencur();
    EXPECT_EQ(RequestRows(), (std::vector<std::string>{"000-00 [Discontinued item]",
                                                      "000-00 [Discontinued item]",
                                                      "001-02 Serif Italic"}));
    // These codes are spread over the catalog. If code 0 had been taken for the catalog itself,
    // its members would carry MARK_SUBSET here.
    for (uint32_t code : {100u, 101u, 200u, 300u, 500u})
        EXPECT_EQ(RequestMarks(code), 0u) << code;

    // Three rows came from the file, so a fourth shows that the item was accepted.
    AddToOrder("Sans Family", {"Sans Regular"});
    EXPECT_EQ(RequestRows().size(), 4u) << "added, not refused as a subset";
}

// ---- Order numbers ------------------------------------------------------------

TEST_F(QenMainWindow, NewOrderNumberFollowsTheBiggestSavedOne)
{
    // The expected number is one above the highest found in both directories together: with 3
    // pending and 7 processed it is 8. Two digits, a leading dot and "0x9" do not count. 0 means
    // that no number is left, as when 999 is taken.
    const struct {
        const char* name;
        std::vector<std::string> files;  // below the per-user directory
        int number;
    } cases[] = {
        {"no order directories", {}, 1},
        {"pending 3 and processed 7", {"pend/pend.003", "prev/prev.007"}, 8},
        {"names that are not counted",
         {"pend/pend.003", "prev/prev.007", "pend/pend.01", "pend/.pend.009", "prev/.prev.010",
          "prev/prev.0x9"},
         8},
        {"any name with three digits after a dot counts", {"pend/notes.042"}, 43},
        {"998 taken", {"prev/prev.998"}, 999},
        {"999 taken", {"pend/pend.004", "prev/prev.999"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both directories are made for each case, so a case without files finds them empty.
        fs::create_directories(qenDir() + "/pend");
        fs::create_directories(qenDir() + "/prev");
        for (const std::string& file : c.files)
            WriteWholeFile(qenDir() + "/" + file, "1\n\n");
        EXPECT_EQ(getNewOrderNumber(theQenApp->qenDirectory()), c.number);
        // Files left here would count in the next case and raise its number.
        fs::remove_all(qenDir() + "/pend");
        fs::remove_all(qenDir() + "/prev");
    }
    // Now "pend" is a plain file whose text looks like an order name. Reading it as a directory
    // has to yield nothing, so the count starts at 1 again.
    WriteWholeFile(qenDir() + "/pend", "pend.123 is only a file\n");
    EXPECT_EQ(getNewOrderNumber(theQenApp->qenDirectory()), 1) << "pend is not a directory";
    // A plain file of this name would make create_directories fail for a later test that needs the
    // directory.
    fs::remove(qenDir() + "/pend");
}

// Exactly three digits have to follow the dot and end the name. Fewer, more, a letter among them
// or no dot at all give 0, which stands for "no number".
TEST(OrderNumbers, NumericExtensionOfAName)
{
    const struct {
        const char* name;
        int value;
    } cases[] = {
        {"pend.003", 3}, {"prev.999", 999}, {".007", 7},    {"pend.01", 0}, {"pend.1000", 0},
        {"pend.12a", 0}, {"007", 0},        {"pend_003", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetNumericExtension(c.name), c.value) << c.name;
}

// Past 999 no order file could be named: Place Order says so and stops.
TEST_F(QenMainWindow, PlaceOrderWithNumber999TakenShowsAnError)
{
    fs::create_directories(qenDir() + "/prev");
    WriteWholeFile(qenDir() + "/prev/prev.999", "1\n\n");
    AddToOrder("Serif Family", {"Serif Bold"});
    std::string message;
    // The script is set up before the press because the error dialog comes up during it. It notes
    // the message before it presses OK.
    DialogScript script(App(), Top(),
                        {{"ErrorDialog", "Quenmark", "OK",
                          [&message](Widget dialog) { message = MessageOf(dialog); }}});
    EXPECT_TRUE(pressRequestButton("placeOrder"));
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(message, "Order number 999 is already in use, and order numbers end there.\n"
                       "No new order can be placed.");
    EXPECT_EQ(RequestRows(), std::vector<std::string>{"001-03 Serif Bold"});
    // SetUp does not clear the order directories, so a 999 left here would use up the numbers for
    // the tests that follow.
    fs::remove_all(qenDir() + "/prev");
}

// ---- Setup and Info menus -------------------------------------------------------

TEST_F(QenMainWindow, SetupEntriesShowTheirWindows)
{
    ASSERT_NE(theQenApp->softwareSetup(), nullptr) << "made with the work area";
    EXPECT_TRUE(pressMenu("*Setup.softwareSetup"));
    Widget setup = theQenApp->softwareSetup()->widget();
    EXPECT_TRUE(harness::isShown(setup));
    harness::pressButton(XtNameToWidget(setup, "Cancel"));

    EXPECT_TRUE(pressMenu("*Setup.contactingVorel"));
    // Fetched after the first press and compared after the second: the same pointer shows that the
    // window was kept and not built again.
    PhonesWindow* phones = theQenApp->phonesWindow();
    EXPECT_TRUE(harness::isShown(harness::findWidget(phones->widget(), "*pw_mb")));
    harness::pressButton(harness::findWidget(phones->widget(), "*pw_mb.Cancel"));
    harness::processPending(App());
    EXPECT_TRUE(pressMenu("*Setup.contactingVorel"));
    EXPECT_EQ(theQenApp->phonesWindow(), phones) << "made once, then shown again";
    EXPECT_TRUE(harness::isShown(harness::findWidget(phones->widget(), "*pw_mb")));
    harness::pressButton(harness::findWidget(phones->widget(), "*pw_mb.Cancel"));
}

TEST_F(QenMainWindow, AboutShowsTheSplashScreenAgain)
{
    SplashScreen* splash = theQenApp->splashScreen();
    // The splash screen is taken down and checked to be hidden first. Otherwise one still on the
    // screen from the start would pass for the one the menu brings back.
    splash->splashDown();
    harness::processPending(App());
    ASSERT_FALSE(harness::isShown(splash->widget()));
    EXPECT_TRUE(pressMenu("*Info.aboutVorelPurchaser"));
    EXPECT_TRUE(harness::isShown(splash->widget()));
    splash->button();
}

// What later work brings says so until it comes, rather than doing nothing.
TEST_F(QenMainWindow, WhatIsNotThereYetSaysSo)
{
    const struct {
        const char* what;
        std::function<void()> act;
        const char* shown;
    } cases[] = {
        {"Preview of a font",
         [] {
             ProductList* serif = OpenSet("Serif Family");
             SelectRows(serif, {"Serif Bold"});
             PressListButton(serif, "preview");
             // The set's window is kept between tests, so the row is deselected once the message
             // is up.
             XmListDeselectAllItems(serif->list()->widget());
         },
         "Quenmark: Font preview is not available yet."},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(TakeShownInformation(), c.shown) << c.what;
    }
}

TEST_F(QenMainWindow, DocumentShowsWhereTheDocumentsAre)
{
    EXPECT_TRUE(pressMenu("*Info.documents"));
    Widget shown = nullptr;
    // Earlier tests may have left hidden dialogs of the same name under the top shell, so the one
    // actually on the screen is picked.
    for (Widget dialog : harness::findAllWidgets(Top(), "InformationDialog"))
        if (harness::isShown(dialog))
            shown = dialog;
    ASSERT_NE(shown, nullptr);
    String title = nullptr;
    XtVaGetValues(harness::shellOf(shown), XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "Info");
    // The disc is the directory the program was started on.
    std::string disc = fs::canonical(theQenApp->mountDirectory());
    // Both paths are resolved to their canonical form before they are compared, so a symbolic link
    // on the way does not count as a difference. The form also matches what the text is expected
    // to name.
    ASSERT_EQ(disc, fs::canonical(tree->path() + "/disc"));
    std::string text = MessageOf(shown);
    EXPECT_NE(text.find("    " + disc + "/readme.qen\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    " + disc + "/qenguide.pdf"), std::string::npos) << text;
    // A percent sign still in the text would mean that a "%s" was not filled.
    EXPECT_EQ(text.find('%'), std::string::npos) << text;
    EXPECT_FALSE(XtIsManaged(XtNameToWidget(shown, "Cancel")));
    EXPECT_TRUE(harness::pressButton(XtNameToWidget(shown, "OK")));
}

// The text comes from the resources: only its first two "%s" are filled.
TEST(DocumentText, FirstTwoPercentSAreTheDiscDirectory)
{
    // Other conversions, a third "%s" and a lone "%" at the end come out as they went in. With "%s
    // %s %s" the result is "/media/disc /media/disc %s".
    const std::string d = "/media/disc";
    const struct {
        std::string format;
        std::string text;
    } cases[] = {
        {"%s/readme.qen and %s/qenguide.pdf", d + "/readme.qen and " + d + "/qenguide.pdf"},
        {"%s %s %s", d + " " + d + " %s"},
        {"100% sure: %d %n %x %s", "100% sure: %d %n %x " + d},
        {"no conversion", "no conversion"},
        {"ends in %", "ends in %"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QenDocumentsCmd::documentText(c.format.c_str(), d), c.text) << c.format;
    // The directory put in is not searched again, so a "%s" in its own name stays as it is.
    EXPECT_EQ(QenDocumentsCmd::documentText("%s", "100%s"), "100%s") << "a directory is text";

    // The directory has 11 characters, so the full text would be 11 + 9000 = 9011 long. It is cut
    // at 8191, and the check after it shows that the beginning is kept.
    std::string longFormat = "%s" + std::string(9000, 'x');
    std::string text = QenDocumentsCmd::documentText(longFormat.c_str(), d);
    EXPECT_EQ(text.size(), 8191u) << "8 KB with its terminating byte";
    EXPECT_EQ(text.substr(0, d.size() + 1), d + "x");
}

// Every document the program's own text names is on the sample disc.
TEST_F(QenMainWindow, TheSampleDiscHoldsTheDocumentsTheTextNames)
{
    std::string text = QenDocumentsCmd::documentText(theQenApp->documentReadme(), SampleDisc());
    std::vector<std::string> named;
    std::istringstream lines(text);
    // Only lines that start with four spaces and the disc directory count as document paths;
    // substr(4) drops the spaces and leaves the path.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("    " + SampleDisc() + "/", 0) == 0)
            named.push_back(line.substr(4));
    // Without a fixed number the loop below would pass on an empty list, for example if the layout
    // of the text changed.
    ASSERT_EQ(named.size(), 2u) << text;
    for (const std::string& path : named) {
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
        // The size check catches a document that is there by name but has next to nothing in it.
        EXPECT_GT(fs::file_size(path), 1000u) << path;
    }
}

// ---- The icon -------------------------------------------------------------------

// The icon window is shaped to the picture: a pixel belongs to the window
// exactly when its colour is not the transparent one.
TEST_F(QenMainWindow, IconWindowIsShapedToThePicture)
{
    Window icon = 0;
    XtVaGetValues(qenwindow->widget(), XmNiconWindow, &icon, nullptr);
    ASSERT_NE(icon, 0u);
    Display* display = XtDisplay(qenwindow->widget());
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    ASSERT_TRUE(XGetGeometry(display, icon, &root, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 48u);
    EXPECT_EQ(border, 0u);

    int event, error;
    // Without the shape extension the rectangles below would mean nothing, so the test stops here
    // on a server that lacks it.
    ASSERT_TRUE(XShapeQueryExtension(display, &event, &error)) << "Xvfb shapes windows";
    int count = 0, ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(display, icon, ShapeBounding, &count, &ordering);
    ASSERT_NE(rectangles, nullptr);
    // The window's shape is a union of rectangles. Their right and bottom edges are exclusive: one
    // at x 10 with width 5 covers the pixels 10 to 14.
    auto inShape = [&](int px, int py) {
        for (int i = 0; i < count; i++)
            if (px >= rectangles[i].x && px < rectangles[i].x + rectangles[i].width &&
                py >= rectangles[i].y && py < rectangles[i].y + rectangles[i].height)
                return true;
        return false;
    };
    // Line 0 is the header, then one line per colour, then the rows.
    int colours = 5;
    int mismatches = 0;
    // Picture row py is string 1 + 5 + py of the pixmap data, so row 0 is string 6. One character
    // stands for one pixel, and "." is the transparent one. Differences are counted over all 3072
    // pixels, which gives one failure rather than thousands.
    for (int py = 0; py < 48; py++)
        for (int px = 0; px < 64; px++)
            mismatches += inShape(px, py) != (qenIconXpm[1 + colours + py][px] != '.');
    EXPECT_EQ(mismatches, 0);
    XFree(rectangles);

    XpmImage image;
    ASSERT_EQ(XpmCreateXpmImageFromData(const_cast<char**>(qenIconXpm), &image, nullptr),
              XpmSuccess);
    // Confirms the five colour lines that the row offset above relies on, and that the transparent
    // colour is the first in the table.
    EXPECT_EQ(image.ncolors, 5u);
    EXPECT_STREQ(image.colorTable[0].c_color, "None");
    XpmFreeXpmImage(&image);
}
