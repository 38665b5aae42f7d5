// The request list as Add to Order, Remove Item and the order window change
// it, run in this process on a catalog whose sets share members along
// several paths, whose names repeat, and with one set of a few hundred
// items: which requests a set takes out and in what order it lists them,
// the marks of what stays, and the rows, the list and the order agreeing.
#include "CatalogFixture.h"

#include <Xm/List.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "CatalogHelpers.h"
#include "CatalogReader.h"
#include "OrderWindow.h"
#include "ProductList.h"
#include "QenApp.h"
#include "QenScrollingList.h"
#include "QenWindow.h"
#include "RequestList.h"
#include "ScrollingList.h"

namespace fs = std::filesystem;

namespace {

const int kBigSetSize = 300;
const uint32_t kBigSetFirst = 80001;

DiscNode node(uint32_t code, int kind, std::string name, std::vector<uint32_t> members = {})
{
    DiscNode n;
    n.code = code;
    n.kind = kind;
    n.name = std::move(name);
    n.members = std::move(members);
    return n;
}

DiscNode font(uint32_t code, std::string name)
{
    DiscNode n = node(code, CD_ITEM, std::move(name));
    n.type = CD_TYPE_FONT;
    n.dir = "/DATA/FONTS";
    n.file = "BK_RG___.PF_";
    return n;
}

// Names of the big set's items are not in code order.
std::string bigFaceName(uint32_t code)
{
    char name[32];
    snprintf(name, sizeof name, "Big Face %03u", (code - kBigSetFirst + 1) * 7 % kBigSetSize);
    return name;
}

// Book Regular (101) lies below Everything three ways: through Book Faces,
// Pair Pack, and Nested Pack's Pair Pack.
std::vector<DiscNode> requestCatalog()
{
    std::vector<DiscNode> catalog = {
        node(0, CD_SET_OF_SETS, "[Requests Library]", {100, 200, 300, 400, 800}),
        node(100, CD_SET_OF_ITEMS, "Book Faces", {101, 102, 103}),
        font(101, "Book Regular"),
        font(102, "Book Italic"),
        font(103, "Book Bold"),
        node(200, CD_SET_OF_ITEMS, "Display Faces", {201, 202}),
        font(201, "Display Light"),
        font(202, "Display Heavy"),
        node(300, CD_SET_OF_ITEMS, "Twins", {301, 302, 303}),
        font(301, "Twin Face"),
        font(302, "Twin Face"),
        font(303, "Single Face"),
        node(400, CD_SET_OF_SETS, "Everything", {100, 200, 500, 600}),
        node(500, CD_PACKAGE, "Pair Pack", {101, 201}),
        node(600, CD_PACKAGE, "Nested Pack", {500, 102}),
        node(800, CD_SET_OF_ITEMS, "Big Set"),
    };
    size_t bigSet = catalog.size() - 1;
    for (uint32_t code = kBigSetFirst; code < kBigSetFirst + kBigSetSize; code++) {
        catalog[bigSet].members.push_back(code);
        catalog.push_back(font(code, bigFaceName(code)));
    }
    return catalog;
}

std::vector<std::string> sorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::string attention(const std::string& numbered, const char* set)
{
    return "ATTENTION: previously selected item[s]:\n\n" + numbered + "included in item:" + set +
           "\nItem[s] removed from request list.";
}

bool hasMark(uint32_t code, uint32_t bits)
{
    CDInfo info;
    return CatalogNodeInfo(CatalogNode(code), &info) == 0 && (info.mark & bits) == bits;
}

} // namespace

class Requests : public ::testing::Test {
  protected:
    static void TearDownTestSuite()
    {
        delete tree;
        tree = nullptr;
    }

    static void SetUpTestSuite()
    {
        tree = new UserTree();
        StartOnCatalog(*tree, requestCatalog(), "");
    }

    void SetUp() override { EmptyRequestList(); }

    void TearDown() override
    {
        harness::processPending(App());
        for (Widget dialog : harness::findAllWidgets(Top(), "WarningDialog"))
            EXPECT_FALSE(harness::isShown(dialog)) << "a warning left on the screen";
        XmListDeselectAllItems(RequestListWidget());
    }

    static UserTree* tree;
    harness::Watchdog _watchdog{30000, "a request list test"};
};

UserTree* Requests::tree;

// Pair Pack takes out a row there before; Nested Pack, later in the same
// Add to Order, takes out Pair Pack, which joined with it, and another row
// there before, numbering them from the last row up.
TEST_F(Requests, SetsTakeOutWhatTheyHoldFromTheLastRowUp)
{
    AddToOrder("Book Faces", {"Book Italic"});
    AddToOrder("Display Faces", {"Display Light"});
    ProductList* everything = OpenSet("Everything");
    ASSERT_NE(everything, nullptr);
    XmToggleButtonSetState(SortToggle(everything), True, True);
    SelectRows(everything, {"005-00 Pair Pack", "006-00 Nested Pack"});
    std::vector<std::string> warnings = PressListButton(everything, "addToOrder");
    EXPECT_EQ(sorted(warnings),
              sorted({attention("  1. Display Light\n", "Pair Pack"),
                      attention("  1. Pair Pack\n  2. Book Italic\n", "Nested Pack")}));
    EXPECT_EQ(RequestRows(), std::vector<std::string>{"006-00 Nested Pack"});
    EXPECT_EQ(qenwindow->requests()->products()->count(), 1);

    const struct {
        uint32_t code;
        uint32_t marks;
    } cases[] = {
        {600, MARK_REQUESTED | MARK_SUBSET}, {500, MARK_SUBSET}, {101, MARK_SUBSET},
        {102, MARK_SUBSET}, {201, MARK_SUBSET}, {100, 0}, {202, 0}, {103, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RequestMarks(c.code), c.marks) << c.code;
    XmListDeselectAllItems(everything->list()->widget());
    XmToggleButtonSetState(SortToggle(everything), False, True);
}

TEST_F(Requests, ANodeBelowASetOnSeveralPathsIsTakenOutOnce)
{
    AddToOrder("Book Faces", {"Book Regular"});
    ProductList* catalog = qenwindow->catalogList();
    SelectRows(catalog, {"Everything"});
    EXPECT_EQ(PressListButton(catalog, "addToOrder"),
              std::vector<std::string>{attention("  1. Book Regular\n", "Everything")});
    EXPECT_EQ(RequestRows(), std::vector<std::string>{"004-00 Everything"});
    for (uint32_t code : {100u, 101u, 201u, 500u, 600u})
        EXPECT_EQ(RequestMarks(code), static_cast<uint32_t>(MARK_SUBSET)) << code;
    XmListDeselectAllItems(catalog->list()->widget());
}

// Code 0 is a discontinued item, never the catalog's root: adding one
// takes nothing out of the request list.
TEST_F(Requests, ADiscontinuedItemHoldsNothingRequested)
{
    AddToOrder("Book Faces", {"Book Regular"});
    EXPECT_EQ(qenwindow->requests()->itemIsParentOfListItem(0), "");
    EXPECT_EQ(RequestList::searchForCode(0, 101), 0);
    EXPECT_EQ(RequestRows(), std::vector<std::string>{"001-01 Book Regular"});
    EXPECT_EQ(RequestMarks(101), static_cast<uint32_t>(MARK_REQUESTED | MARK_SUBSET));
}

// The rows removed together give up their marks; what the remaining row
// holds keeps MARK_SUBSET, also where a removed row held it too.
TEST_F(Requests, RemoveItemTakesTheSelectedRowsAndKeepsWhatTheOthersHold)
{
    ProductList* everything = OpenSet("Everything");
    ASSERT_NE(everything, nullptr);
    SelectRows(everything, {"Book Faces", "Display Faces", "Pair Pack"});
    EXPECT_EQ(PressListButton(everything, "addToOrder"), std::vector<std::string>{});
    XmListDeselectAllItems(everything->list()->widget());
    ASSERT_EQ(RequestRows(), (std::vector<std::string>{"001-00 Book Faces", "002-00 Display Faces",
                                                       "005-00 Pair Pack"}));

    SelectListRows(RequestListWidget(), {"001-00 Book Faces", "005-00 Pair Pack"});
    EXPECT_TRUE(harness::pressButton(Top(), "*orForm.removeItem"));
    EXPECT_EQ(RequestRows(), std::vector<std::string>{"002-00 Display Faces"});
    EXPECT_EQ(qenwindow->requests()->products()->count(), 1);
    const struct {
        uint32_t code;
        uint32_t marks;
    } cases[] = {
        {200, MARK_REQUESTED | MARK_SUBSET}, {201, MARK_SUBSET}, {202, MARK_SUBSET},
        {100, 0}, {101, 0}, {102, 0}, {500, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RequestMarks(c.code), c.marks) << c.code;
}

// Two items of one name: by number both rows are theirs, by name neither
// row can be told apart, so neither is selected again.
TEST_F(Requests, SortByCannotReselectRowsOfTheSameName)
{
    ProductList* twins = OpenSet("Twins");
    ASSERT_NE(twins, nullptr);
    Widget list = twins->list()->widget();
    ASSERT_EQ(ListRows(list), (std::vector<std::string>{"Single Face", "Twin Face", "Twin Face"}));
    SelectListPositions(list, {2, 3});
    XmToggleButtonSetState(SortToggle(twins), True, True);
    EXPECT_EQ(SelectedListRows(list),
              (std::vector<std::string>{"003-01 Twin Face", "003-02 Twin Face"}));

    testing::internal::CaptureStderr();
    XmToggleButtonSetState(SortToggle(twins), False, True);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "more than one match in list Twin Face\nmore than one match in list Twin Face\n");
    int* positions = nullptr;
    int selected = 0;
    EXPECT_FALSE(XmListGetSelectedPos(list, &positions, &selected)) << selected << " rows";
    XtFree(reinterpret_cast<char*>(positions));
    XmListDeselectAllItems(list);
}

// Every item of a few hundred: selected whole, added, half of them removed,
// placed as an order and saved as the request list, the rows shown, the
// list's items and what is written agree throughout.
TEST_F(Requests, AWholeSetAddedThenHalfRemovedStaysConsistent)
{
    ProductList* big = OpenSet("Big Set");
    ASSERT_NE(big, nullptr);
    Widget list = big->list()->widget();
    harness::selectAllRows(list);
    harness::processPending(App());
    ASSERT_EQ(SelectedListRows(list).size(), static_cast<size_t>(kBigSetSize));
    std::vector<std::string> everyRow;
    int selectedMarks = 0;
    for (uint32_t code = kBigSetFirst; code < kBigSetFirst + kBigSetSize; code++) {
        everyRow.push_back(NumberRowText(code, bigFaceName(code).c_str()));
        selectedMarks += hasMark(code, MARK_SELECTED);
    }
    EXPECT_EQ(selectedMarks, kBigSetSize);

    EXPECT_EQ(PressListButton(big, "addToOrder"), std::vector<std::string>{});
    XmListDeselectAllItems(list);
    EXPECT_EQ(RequestRows(), everyRow) << "appended in number order";
    EXPECT_EQ(qenwindow->requests()->products()->count(), kBigSetSize);

    std::vector<std::string> removed, kept;
    std::vector<unsigned long> keptCodes;
    for (int i = 0; i < kBigSetSize; i++) {
        (i % 2 ? kept : removed).push_back(everyRow[i]);
        if (i % 2)
            keptCodes.push_back(kBigSetFirst + i);
    }
    SelectListRows(RequestListWidget(), removed);
    EXPECT_TRUE(harness::pressButton(Top(), "*orForm.removeItem"));
    EXPECT_EQ(RequestRows(), kept);
    EXPECT_EQ(qenwindow->requests()->products()->count(), kBigSetSize / 2);
    EXPECT_EQ(MARK_CountMark(MARK_REQUESTED), kBigSetSize / 2);
    EXPECT_FALSE(hasMark(kBigSetFirst, MARK_SUBSET));
    EXPECT_TRUE(hasMark(kBigSetFirst + 1, MARK_REQUESTED | MARK_SUBSET));

    EXPECT_TRUE(harness::pressButton(Top(), "*orForm.placeOrder"));
    harness::processPending(App());
    OrderWindow* order = theQenApp->orderWindow();
    EXPECT_EQ(ListRows(order->list()->widget()), kept);
    EXPECT_TRUE(harness::pressButton(order->widget(), "*close"));
    harness::processPending(App());

    qenwindow->requests()->save();
    std::string text = ReadWholeFile(tree->qenDir(1000) + "/curorder");
    std::string expected;
    for (unsigned long code : keptCodes) {
        char line[16];
        snprintf(line, sizeof line, "  %05lu\n", code);
        expected += line;
    }
    EXPECT_EQ(text.substr(text.find("\n\n") + 2), expected);
    fs::remove(tree->qenDir(1000) + "/curorder");

    EmptyRequestList();
    EXPECT_EQ(RequestRows(), std::vector<std::string>{});
    EXPECT_EQ(MARK_CountMark(MARK_REQUESTED), 0);
    EXPECT_EQ(MARK_CountMark(MARK_SUBSET), 0);
}
