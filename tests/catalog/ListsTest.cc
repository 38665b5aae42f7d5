// The catalog model and the product lists, run in this process on a small
// catalog made for the tests: the main window's catalog list, set windows,
// the request list with its sales checks, the splash screen and the pictures.
#include "CatalogFixture.h"

#include <X11/keysym.h>
#include <X11/xpm.h>
#include <Xm/List.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <memory>

#include "CatalogHelpers.h"
#include "CatalogReader.h"
#include "ClipArt.h"
#include "ProductList.h"
#include "ProductWindow.h"
#include "QenApp.h"
#include "QenScrollingList.h"
#include "QenWindow.h"
#include "RequestList.h"
#include "ScrollingList.h"
#include "SetItem.h"
#include "SplashPictures.h"
#include "SplashScreen.h"

// Runs the catalog lists through their real widgets: a test selects rows, presses a button and
// reads back the rows, the warning texts and the mark bits kept on the catalog nodes. The program
// is started once for the suite on a shared test tree, so set windows, selections and sort toggles
// carry over from one test to the next, while the request list is emptied before each. A test that
// changes a selection or the sort order therefore puts it back when later tests could trip over
// it. The tables at the end use neither the fixture nor the program's windows.
class Lists : public ::testing::Test {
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
        StartOnTestCatalog(*tree);
    }

    // Emptying before the test rather than after it means that a test that stops at a failed
    // ASSERT leaves no requested items for the next one.
    void SetUp() override { EmptyRequestList(); }

    void TearDown() override
    {
        // Events still queued are handled first, so that the check below sees dialogs in their
        // settled state. A dialog that exists but is hidden is fine; one still shown fails the
        // test.
        harness::processPending(App());
        for (Widget dialog : harness::findAllWidgets(Top(), "WarningDialog"))
            EXPECT_FALSE(harness::isShown(dialog)) << "a warning left on the screen";
    }

    static UserTree* tree;
    // Not static, unlike the tree: gtest builds a new fixture object for each test, so each test
    // gets a watchdog of its own.
    harness::Watchdog _watchdog{30000, "a list test"};
};

UserTree* Lists::tree;

TEST_F(Lists, CatalogListShowsTheRootsMembersByName)
{
    ProductList* catalog = qenwindow->catalogList();
    EXPECT_EQ(ListRows(catalog->list()->widget()),
              (std::vector<std::string>{"Clip Art Sets", "Office Bundle", "Sans Family",
                                        "Serif Family", "Starter Kit", "Whole Library"}));
    // The main window's list has an Open button but no Close; set windows have a Close, which the
    // tests below press.
    EXPECT_NE(XtNameToWidget(catalog->widget(), "open"), nullptr);
    EXPECT_EQ(XtNameToWidget(catalog->widget(), "close"), nullptr);
}

// Brackets around a name go, and a member code without a node shows as a
// discontinued item.
TEST_F(Lists, SetOfFontsShowsNamesWithoutBracketsAndDiscontinuedRows)
{
    ProductList* serif = OpenSet("Serif Family");
    ASSERT_NE(serif, nullptr);
    // In name order the discontinued row comes last; with codes in front it counts as 000-00 and
    // comes first.
    EXPECT_EQ(ListRows(serif->list()->widget()),
              (std::vector<std::string>{"Serif Bold", "Serif Bold Italic", "Serif Italic",
                                        "Serif Regular", "[Discontinued item]"}));
    EXPECT_NE(harness::findWidget(serif->widget(), "preview"), nullptr)
        << "a set of leaf items previews";
    // The last argument asks for the value-changed callbacks to run. Without it the toggle would
    // change its look and the list would not be sorted again.
    XmToggleButtonSetState(SortToggle(serif), True, True);
    EXPECT_EQ(ListRows(serif->list()->widget()),
              (std::vector<std::string>{"000-00 [Discontinued item]", "001-01 Serif Regular",
                                        "001-02 Serif Italic", "001-03 Serif Bold",
                                        "001-04 Serif Bold Italic"}));
    // The window outlives this test, and later tests select its rows by plain name, so the order
    // by name is restored.
    XmToggleButtonSetState(SortToggle(serif), False, True);
}

TEST_F(Lists, SortByKeepsTheSelection)
{
    ProductList* serif = OpenSet("Serif Family");
    ASSERT_NE(serif, nullptr);
    Widget list = serif->list()->widget();
    // By name these are rows 1 and 3. By code, Serif Italic is still row 3 but Serif Bold moves to
    // row 4, and row 1 becomes the discontinued item. A selection kept by position instead of by
    // item would thus show up here.
    SelectRows(serif, {"Serif Bold", "Serif Italic"});
    XmToggleButtonSetState(SortToggle(serif), True, True);
    EXPECT_EQ(SelectedListRows(list),
              (std::vector<std::string>{"001-02 Serif Italic", "001-03 Serif Bold"}));
    XmToggleButtonSetState(SortToggle(serif), False, True);
    EXPECT_EQ(SelectedListRows(list), (std::vector<std::string>{"Serif Bold", "Serif Italic"}));
    XmListDeselectAllItems(list);
}

TEST_F(Lists, SetWindowOpensBesideTheListAndComesBackAfterClose)
{
    ProductList* catalog = qenwindow->catalogList();
    SelectRows(catalog, {"Sans Family"});
    int* positions = nullptr;
    int count = 0;
    // The position array is allocated by Motif and belongs to the caller. Its first entry is
    // copied into the callback struct before the array is freed.
    ASSERT_TRUE(XmListGetSelectedPos(catalog->list()->widget(), &positions, &count));
    // A double click made by hand: the handler is called directly with the reason and the row
    // position, which Motif counts from 1, and the other fields are zero.
    XmListCallbackStruct doubleClick = {};
    doubleClick.reason = XmCR_DEFAULT_ACTION;
    doubleClick.item_position = positions[0];
    XtFree(reinterpret_cast<char*>(positions));
    catalog->list()->defaultAction(catalog->list()->widget(), nullptr, &doubleClick);
    harness::processPending(App());
    SetItem* item = catalog->findSetItemInProductList("Sans Family");
    ASSERT_TRUE(item && item->window());
    ProductWindow* window = item->window();
    EXPECT_TRUE(harness::isShown(window->widget()));

    // Beside the window of the list, not over it.
    Display* display = XtDisplay(window->widget());
    Window child;
    int mainX, mainY, windowX, windowY;
    // Both origins are translated to root coordinates so that they can be compared whatever
    // parents a window manager has put around the two windows.
    XTranslateCoordinates(display, XtWindow(qenwindow->widget()), DefaultRootWindow(display), 0,
                          0, &mainX, &mainY, &child);
    XTranslateCoordinates(display, XtWindow(window->widget()), DefaultRootWindow(display), 0, 0,
                          &windowX, &windowY, &child);
    Dimension mainWidth = 0;
    XtVaGetValues(qenwindow->widget(), XmNwidth, &mainWidth, nullptr);
    // For example, with the main window at x 10 and 400 wide, the set window must start at 410 or
    // further right.
    EXPECT_GE(windowX, mainX + mainWidth);

    PressListButton(window->list(), "close");
    EXPECT_FALSE(harness::isShown(window->widget()));
    // Closed, it stays closed when the windows are hidden and shown again.
    catalog->unmap();
    catalog->map();
    harness::processPending(App());
    EXPECT_FALSE(harness::isShown(window->widget()));
    // Open works on the selected row, and Sans Family is still selected from the start of the
    // test.
    PressListButton(catalog, "open");
    EXPECT_EQ(item->window(), window) << "the same window comes back";
    EXPECT_TRUE(harness::isShown(window->widget()));

    // Escape closes it too, wherever the keyboard is in it.
    for (const char* where : {"*list", "*sortBy"}) {
        SCOPED_TRACE(where);
        Widget target = harness::findWidget(window->widget(), where);
        // The focus is moved to the target first, and checked again after the key, to show that
        // Escape works from the list and from the sort control alike.
        XmProcessTraversal(target, XmTRAVERSE_CURRENT);
        ASSERT_TRUE(harness::typeKey(target, XK_Escape));
        EXPECT_EQ(XmGetFocusWidget(target), target);
        // Close is pressed as a click presses it: shown pressed, then let go.
        EXPECT_TRUE(harness::runUntil(
            App(), [window] { return !harness::isShown(window->widget()); }, 2000));
        // Opened again so that the next round, and the Close after the loop, start from a shown
        // window.
        PressListButton(catalog, "open");
        ASSERT_TRUE(harness::isShown(window->widget()));
    }
    PressListButton(window->list(), "close");
    XmListDeselectAllItems(catalog->list()->widget());
}

// One item each time, from a fresh request list; "before" is added first.
TEST_F(Lists, AddToOrderChecksEachItem)
{
    // An empty `warning` means that no warning may appear; `requested` holds the full rows of the
    // request list after the item was tried.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> before;  // set, row
        const char* set;  // "" for the main window's catalog list
        const char* row;
        std::string warning;
        std::vector<std::string> requested;
    } cases[] = {
        {"only sold as a set", {}, "Sans Family", "Sans Bold Oblique",
         "Sans Bold Oblique is part of product 002-00\n which is only sold as a complete set.",
         {}},
        {"not sold as a unit", {}, "", "Whole Library",
         "Whole Library is not sold as a unit.\nOpen this item to select products that are "
         "for\nsale.",
         {}},
        {"already requested", {{"Serif Family", "Serif Regular"}}, "Serif Family",
         "Serif Regular",
         "Selected item 001-01 Serif Regular\nis already included in the request list\n",
         {"001-01 Serif Regular"}},
        {"already included as a subset", {{"", "Office Bundle"}}, "Serif Family", "Serif Regular",
         "Selected item 001-01 Serif Regular\nis already included as a subset in the request "
         "list\n",
         {"003-00 Office Bundle"}},
        {"normal", {}, "Serif Family", "Serif Italic", "", {"001-02 Serif Italic"}},
    };
    auto listOf = [](const char* set) {
        // An empty set name stands for the main window's list, which is already there and needs no
        // opening.
        return *set ? OpenSet(set) : qenwindow->catalogList();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyRequestList();
        for (const auto& [set, row] : c.before) {
            SelectRows(listOf(set), {row});
            // The preparing additions must be accepted without a warning, or the case would test
            // something else.
            EXPECT_TRUE(PressListButton(listOf(set), "addToOrder").empty());
        }
        ProductList* list = listOf(c.set);
        SelectRows(list, {c.row});
        std::vector<std::string> warnings = PressListButton(list, "addToOrder");
        // No expected warning has to become an empty vector; a vector holding one empty string
        // would not compare equal.
        EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{c.warning});
        EXPECT_EQ(RequestRows(), c.requested);
        XmListDeselectAllItems(list->list()->widget());
    }
    // This looks at what the last case left behind, Serif Italic with code 102, so that case has
    // to stay last. A requested item carries both marks: it also counts as a subset of itself.
    EXPECT_EQ(RequestMarks(102), static_cast<uint32_t>(MARK_REQUESTED | MARK_SUBSET));
}

TEST_F(Lists, OneRefusedItemAmongThreeLeavesTheOtherTwoAdded)
{
    ProductList* sans = OpenSet("Sans Family");
    SelectRows(sans, {"Sans Bold Oblique", "Sans Oblique", "Sans Regular"});
    std::vector<std::string> warnings = PressListButton(sans, "addToOrder");
    EXPECT_EQ(warnings.size(), 1u);
    // The rows come in order of code, not of name or of the selection above.
    EXPECT_EQ(RequestRows(),
              (std::vector<std::string>{"002-01 Sans Regular", "002-02 Sans Oblique"}));
    EXPECT_EQ(qenwindow->requests()->products()->count(), 2);
    // The count of marked nodes must agree with the count of the list, so the refused item may not
    // leave a mark behind.
    EXPECT_EQ(MARK_CountMark(MARK_REQUESTED), 2);
    XmListDeselectAllItems(sans->list()->widget());
}

// Open and Preview act on exactly one row, Add to Order on any number.
TEST_F(Lists, ButtonsFollowTheSelection)
{
    ProductList* serif = OpenSet("Serif Family");
    Widget preview = XtNameToWidget(serif->widget(), "preview");
    Widget add = XtNameToWidget(serif->widget(), "addToOrder");
    // No row, one row and two rows are the cases where the two buttons differ: Preview goes back
    // to insensitive at two, Add to Order stays sensitive.
    const struct {
        std::vector<std::string> rows;
        bool preview, add;
    } cases[] = {
        {{}, false, false},
        {{"Serif Bold"}, true, true},
        {{"Serif Bold", "Serif Italic"}, false, true},
    };
    for (const auto& c : cases) {
        SelectRows(serif, c.rows);
        EXPECT_EQ(XtIsSensitive(preview), c.preview) << c.rows.size() << " rows";
        EXPECT_EQ(XtIsSensitive(add), c.add) << c.rows.size() << " rows";
    }
    XmListDeselectAllItems(serif->list()->widget());
}

// The set replaces the requested items it holds, added in separate batches.
TEST_F(Lists, AddingASetRemovesTheRequestedItemsItHolds)
{
    SelectRows(OpenSet("Serif Family"), {"Serif Regular"});
    PressListButton(OpenSet("Serif Family"), "addToOrder");
    SelectRows(OpenSet("Sans Family"), {"Sans Regular"});
    PressListButton(OpenSet("Sans Family"), "addToOrder");
    // Both items must really be there, or the warning about removed items below would have nothing
    // to report.
    ASSERT_EQ(RequestRows().size(), 2u);

    ProductList* catalog = qenwindow->catalogList();
    SelectRows(catalog, {"Office Bundle"});
    std::vector<std::string> warnings = PressListButton(catalog, "addToOrder");
    // One warning covers both items. Serif Regular was added first and has the lower code, yet is
    // listed second, so the numbered lines follow the names.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "ATTENTION: previously selected item[s]:\n\n  1. Sans Regular\n"
                            "  2. Serif Regular\nincluded in item:Office Bundle\n"
                            "Item[s] removed from request list."}));
    EXPECT_EQ(RequestRows(), (std::vector<std::string>{"003-00 Office Bundle"}));
    EXPECT_EQ(qenwindow->requests()->products()->count(), 1);
    // The requested bit is cleared with the removal, but the subset bit stays because the bundle
    // now holds the item.
    EXPECT_EQ(RequestMarks(101), static_cast<uint32_t>(MARK_SUBSET)) << "no longer requested itself";
    XmListDeselectAllItems(catalog->list()->widget());
}

// A member stays part of the request while another requested set holds it.
TEST_F(Lists, RemovingOneOfTwoSetsKeepsTheSharedMemberASubset)
{
    ProductList* catalog = qenwindow->catalogList();
    // Both sets contain Sans Regular (201), and adding them together is accepted without a warning
    // even so.
    SelectRows(catalog, {"Office Bundle", "Sans Family"});
    EXPECT_TRUE(PressListButton(catalog, "addToOrder").empty());
    EXPECT_EQ(qenwindow->requests()->products()->count(), 2);

    // 300 is the code shown as 003-00, the Office Bundle. Taking it out has to clear the subset
    // mark of its members, except where Sans Family still needs it.
    qenwindow->requests()->products()->deleteFromProductList(300ul);
    EXPECT_EQ(RequestMarks(300), 0u);
    EXPECT_EQ(RequestMarks(101), 0u) << "only the bundle held it";
    EXPECT_EQ(RequestMarks(201) & MARK_SUBSET, static_cast<uint32_t>(MARK_SUBSET)) << "Sans Family holds it";

    // The mark is also tested through its effect: adding the shared member is still refused,
    // because Sans Family covers it.
    SelectRows(OpenSet("Sans Family"), {"Sans Regular"});
    std::vector<std::string> warnings = PressListButton(OpenSet("Sans Family"), "addToOrder");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("as a subset"), std::string::npos);
    XmListDeselectAllItems(catalog->list()->widget());
}

// Restored items are marked as adding marks them, so the checks see them.
TEST_F(Lists, RestoredRequestListIsMarked)
{
    // Code 199 has no node in the test catalog, so it comes back as a discontinued row with code 0
    // and sorts ahead of 101, although it is given second.
    const unsigned long codes[] = {101, 199};
    qenwindow->requests()->initializeList(codes, 2);
    EXPECT_EQ(RequestRows(), (std::vector<std::string>{"000-00 [Discontinued item]",
                                                       "001-01 Serif Regular"}));
    EXPECT_EQ(RequestMarks(101), static_cast<uint32_t>(MARK_REQUESTED | MARK_SUBSET));
    SelectRows(OpenSet("Serif Family"), {"Serif Regular"});
    std::vector<std::string> warnings = PressListButton(OpenSet("Serif Family"), "addToOrder");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("is already included in the request list"), std::string::npos);
}

TEST_F(Lists, PreviewOfAClipArtSetShowsItsPicture)
{
    ProductList* clipArt = OpenSet("Clip Art Sets");
    ASSERT_NE(clipArt, nullptr);
    SelectRows(clipArt, {"Clip Art - Weather"});
    EXPECT_TRUE(harness::pressButton(XtNameToWidget(clipArt->widget(), "preview")));
    harness::processPending(App());
    std::vector<Widget> shown;
    // Dialogs may exist without being shown, so the shown ones are picked out before they are
    // counted.
    for (Widget dialog : harness::findAllWidgets(Top(), "ImageDialog"))
        if (harness::isShown(dialog))
            shown.push_back(dialog);
    ASSERT_EQ(shown.size(), 1u);
    std::vector<Widget> labels = harness::findAllWidgets(shown[0], "image");
    // Two widgets share the name "image": the first found carries the caption with the picture's
    // path, the second the picture itself.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_NE(harness::labelText(labels[0]).find("clipart/weather"), std::string::npos);
    Pixmap picture = 0;
    XtVaGetValues(labels[1], XmNlabelPixmap, &picture, nullptr);
    // An unspecified pixmap is what a label has when no picture was set.
    EXPECT_NE(picture, static_cast<Pixmap>(XmUNSPECIFIED_PIXMAP));
    harness::pressButton(XtNameToWidget(shown[0], "OK"));
    XmListDeselectAllItems(clipArt->list()->widget());
}

TEST_F(Lists, SplashGoesDownAtAClickAndItsTimerWithIt)
{
    SplashScreen splash("testSplash");
    splash.manage();
    harness::processPending(App());
    ASSERT_TRUE(harness::isShown(splash.widget()));
    ASSERT_NE(splash.timer(), 0u);

    Widget label = harness::findWidget(splash.widget(), "*label");
    // The click is built by hand and dispatched straight to Xt, without a trip through the server,
    // so its effect can be checked at once. Xt finds the widget by the event's window, which is
    // why the splash must be on the screen first.
    XEvent event = {};
    event.xbutton.type = ButtonPress;
    event.xbutton.display = XtDisplay(label);
    event.xbutton.window = XtWindow(label);
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    XtDispatchEvent(&event);
    EXPECT_FALSE(harness::isShown(splash.widget()));
    // The splash is a local object here, so a time-out left running could fire after it is gone.
    EXPECT_EQ(splash.timer(), 0u) << "the time-out is removed";
}

TEST_F(Lists, SplashGoesDownWhenTheMainWindowIsUnmapped)
{
    SplashScreen* splash = theQenApp->splashScreen();
    ASSERT_NE(splash, nullptr);
    splash->manage();
    harness::processPending(App());
    ASSERT_TRUE(harness::isShown(splash->widget()));

    Widget shell = qenwindow->widget();
    // The window is unmapped behind the toolkit's back, and the program learns of it from an event
    // sent by the server. The test therefore runs the event loop until the splash is down instead
    // of checking right away.
    XUnmapWindow(XtDisplay(shell), XtWindow(shell));
    EXPECT_TRUE(harness::runUntil(App(), [&] { return !harness::isShown(splash->widget()); },
                                  5000));
    // The main window is mapped again for the tests that follow.
    XMapWindow(XtDisplay(shell), XtWindow(shell));
    harness::processPending(App());
}

TEST_F(Lists, ItemFileNamesInBothLayouts)
{
    SetItem item(CatalogNode(101));
    // The names are returned in arrays that the caller must release with delete[], which the
    // unique_ptrs do even when a check fails.
    std::unique_ptr<char[]> dir(item.get_dir()), file(item.get_file());
    std::unique_ptr<char[]> macDir(item.get_mac_dir()), macFile(item.get_mac_file());
    EXPECT_STREQ(dir.get(), "/data/fonts");
    EXPECT_STREQ(file.get(), "sr_rg___.pf_");
    // The Mac layout puts a dot before the first directory and before the file name: /data/fonts
    // becomes /.data/fonts.
    EXPECT_STREQ(macDir.get(), "/.data/fonts");
    EXPECT_STREQ(macFile.get(), ".sr_rg___.pf_");
    // An item without a node can still be made; it answers with code 0 and a null name, so callers
    // have to allow for null.
    SetItem gone(CatalogNode(199));
    EXPECT_EQ(gone.code(), 0u);
    EXPECT_EQ(std::unique_ptr<char[]>(gone.get_name()), nullptr);
}

// ---- Tables that need no window --------------------------------------------

TEST(RowTexts, ProductCodeOfARowText)
{
    // The code is the number formed by the digits around the dash: 012-34 gives 1234, and the
    // shorter 012-3 gives 123. Text without such a code gives 0, the same value as a discontinued
    // row.
    const struct {
        const char* text;
        unsigned long code;
    } cases[] = {
        {"012-34 Nimbus Roman", 1234}, {"999-99 x", 99999}, {"000-00 [Discontinued item]", 0},
        {"012-3", 123}, {"12", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_code(c.text), c.code) << c.text;

    // An array rather than a pointer to a literal, because the digits are moved together in place.
    char text[] = "a1-2 b3.";
    StripNonNumeric(text);
    EXPECT_STREQ(text, "123");
    EXPECT_TRUE(isempty(" \t\n"));
    EXPECT_FALSE(isempty(" x "));
}

// Generated pictures that Xpm could not read would leave string labels.
TEST(Pictures, AreValidXpmOfTheirSizes)
{
    // The bounds are inclusive, so a picture of one exact size has equal minimum and maximum.
    struct Case {
        const char* name;
        const char* const* xpm;
        unsigned minWidth, maxWidth, minHeight, maxHeight, minColours, maxColours;
    };
    std::vector<Case> cases = {
        {"splash", splashColourXpm, 494, 494, 234, 234, 119, 119},
        {"splash, one bit", splashMonoXpm, 494, 494, 234, 234, 2, 2},
    };
    // The clip art pictures differ in size and number of colours, so they share one range instead
    // of exact values.
    for (int i = 0; i < clipArtPictureCount; i++)
        cases.push_back({clipArtPictures[i].name, clipArtPictures[i].xpm, 80, 375, 110, 486, 56, 91});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XpmImage image;
        // Parsing into an XpmImage needs no display. The cast is there because Xpm takes non-const
        // data, and a failure ends the test because the image would hold nothing to compare.
        ASSERT_EQ(XpmCreateXpmImageFromData(const_cast<char**>(c.xpm), &image, nullptr),
                  XpmSuccess);
        EXPECT_GE(image.width, c.minWidth);
        EXPECT_LE(image.width, c.maxWidth);
        EXPECT_GE(image.height, c.minHeight);
        EXPECT_LE(image.height, c.maxHeight);
        EXPECT_GE(image.ncolors, c.minColours);
        EXPECT_LE(image.ncolors, c.maxColours);
        // This frees what Xpm allocated inside the image; the struct itself is on the stack.
        XpmFreeXpmImage(&image);
    }
    // The lookup needs the full item name with its "Clip Art - " prefix; the last word alone finds
    // nothing.
    EXPECT_NE(FindClipArt("Clip Art - Animals"), nullptr);
    EXPECT_EQ(FindClipArt("Animals"), nullptr);
}
