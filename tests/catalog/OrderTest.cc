// The order window and order files: the file format read and written by
// its one module, and the window run in this process on a small catalog,
// saving into a temporary per-user directory.
#include "CatalogTest.h"

#include <Xm/List.h>
#include <Xm/TextF.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>

#include "CatalogReader.h"
#include "CatalogWriter.h"
#include "OrderFile.h"
#include "OrderWindow.h"
#include "ProductList.h"
#include "QenApp.h"
#include "QenWindow.h"
#include "ScrollingList.h"
#include "SetItem.h"

namespace fs = std::filesystem;

// ---- The file format ------------------------------------------------------------

TEST(OrderFileFormat, WritesTheSaveTimeAnEmptyLineAndOneLinePerProduct)
{
    EXPECT_EQ(OrderFileText(1700000000, {101, 5, 99999, 0}),
              "1700000000\n\n  00101\n  00005\n  99999\n  00000\n");
    EXPECT_EQ(OrderFileText(42, {}), "42\n\n");
}

// Damaged files give the reader's message or odd numbers, never more.
TEST(OrderFileFormat, ReaderTable)
{
    const struct {
        const char* name;
        std::string text;
        OrderReadResult result;
        std::vector<unsigned long> products;
        std::string secondLine;
    } cases[] = {
        {"three items in file order", "1700000000\n\n  00017\n  00003\n  00101\n",
         OrderReadResult::Read, {17, 3, 101}, ""},
        {"text after the five digits is ignored", "1\n\n  00123 Serif Regular\n  00124\n",
         OrderReadResult::Read, {123, 124}, ""},
        {"blank lines are skipped", "1\n\n\n   \t\n  00007\n\n", OrderReadResult::Read, {7}, ""},
        {"last line without its line end", "1\n\n  00042", OrderReadResult::Read, {42}, ""},
        {"the second line is kept", "1\nnote\n  00001\n", OrderReadResult::Read, {1}, "note"},
        {"header only", "1\n\n", OrderReadResult::Read, {}, ""},
        {"CR LF line ends", "1\r\n\r\n  00101\r\n", OrderReadResult::Read, {101}, "\r"},
        {"a non-numeric item line reads as 0", "1\n\n  abcde\n  00009\n", OrderReadResult::Read,
         {0, 9}, ""},
        {"digits up to the first non-digit", "1\n\n  12x45\n", OrderReadResult::Read, {12}, ""},
        {"only five digits count", "1\n\n  1234567\n", OrderReadResult::Read, {12345}, ""},
        {"lines shorter than the digits", "1\n\nx\n  7\n", OrderReadResult::Read, {0, 7}, ""},
        {"a NUL byte ends the digits", std::string("1\n\n  00\0" "12\n", 11),
         OrderReadResult::Read, {0}, ""},
        {"a long line is one line", "1\n\n  00005" + std::string(5000, '9') + "\n  00006\n",
         OrderReadResult::Read, {5, 6}, ""},
        {"one-line file", "1700000000\n", OrderReadResult::NoHeader, {}, ""},
        {"one line without its line end", "1700000000", OrderReadResult::NoHeader, {}, ""},
        {"empty file", "", OrderReadResult::NoHeader, {}, ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir / "prev.001";
        WriteWholeFile(path, c.text);
        OrderFileContents order;
        ASSERT_EQ(ReadOrderFile(path, &order), c.result);
        EXPECT_EQ(order.products, c.products);
        if (c.result == OrderReadResult::Read) {
            EXPECT_EQ(order.secondLine, c.secondLine);
        }
    }
    EXPECT_STREQ(OrderFileDamagedText, "Error processing order");

    OrderFileContents order;
    EXPECT_EQ(ParseOrderFile("1700000000\n\n", 12, &order), OrderReadResult::Read);
    EXPECT_EQ(order.savedAt, 1700000000);
}

TEST(OrderFileFormat, AFileThatCannotBeReadSaysWhy)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string path;
        std::string text;
    } cases[] = {
        {"missing", dir / "pend.003", "Error Processing " + (dir / "pend.003") + ": No such file or directory"},
        {"a directory", dir.path(), "Error Processing " + dir.path() + ": Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderFileContents order;
        order.products = {1};
        errno = 0;
        ASSERT_EQ(ReadOrderFile(c.path, &order), OrderReadResult::CannotOpen);
        EXPECT_EQ(OrderFileErrorText(c.path, errno), c.text);
        EXPECT_TRUE(order.products.empty());
    }
}

TEST(OrderFileFormat, PathsAndRoundTrip)
{
    EXPECT_EQ(OrderFilePath("/h/.QEN", OrderFolder::Pending, 7), "/h/.QEN/pend/pend.007");
    EXPECT_EQ(OrderFilePath("/h/.QEN", OrderFolder::Processed, 123), "/h/.QEN/prev/prev.123");

    TempDir dir;
    std::string path = dir / "curorder";
    ASSERT_EQ(WriteOrderFile(path, 1700000001, {99, 10203}), 1);
    OrderFileContents order;
    ASSERT_EQ(ReadOrderFile(path, &order), OrderReadResult::Read);
    EXPECT_EQ(order.savedAt, 1700000001);
    EXPECT_EQ(order.products, (std::vector<unsigned long>{99, 10203}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

// ---- The order window -------------------------------------------------------------

namespace {

DiscNode node(uint32_t code, int kind, const char* name, std::vector<uint32_t> members = {})
{
    DiscNode n;
    n.code = code;
    n.kind = kind;
    n.name = name;
    n.members = std::move(members);
    if (kind == 2) {
        n.type = 50;
        n.dir = "/DATA/FONTS";
        n.file = "X.PF_";
    }
    return n;
}

// 199 is a member without a record: a discontinued product.
std::vector<DiscNode> testCatalog()
{
    return {
        node(0, 3, "[Order Test Library]", {100, 200}),
        node(100, 1, "Serif Family", {101, 102, 103, 199}),
        node(101, 2, "Serif Regular"),
        node(102, 2, "Serif Italic"),
        node(103, 2, "Serif Bold"),
        node(200, 1, "Sans Family", {201}),
        node(201, 2, "Sans Regular"),
    };
}

XtAppContext app()
{
    return theQenApp->appContext();
}

Widget top()
{
    return theQenApp->widget();
}

std::vector<std::string> textsOf(Widget list, const char* items, const char* count)
{
    XmStringTable strings = nullptr;
    int n = 0;
    XtVaGetValues(list, items, &strings, count, &n, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < n; i++)
        texts.push_back(harness::xmStringText(strings[i]));
    return texts;
}

std::vector<std::string> requestRows()
{
    return textsOf(qenwindow->requestListWidget()->widget(), XmNitems, XmNitemCount);
}

bool mainWindowMapped()
{
    XWindowAttributes attributes;
    Widget shell = qenwindow->widget();
    XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes);
    return attributes.map_state != IsUnmapped;
}

// The order file's text after its first line, and that line as a time.
struct SavedOrder {
    time_t savedAt = 0;
    std::string rest;
};

SavedOrder readSaved(const std::string& path)
{
    std::string text = ReadFileOrEmpty(path);
    size_t lf = text.find('\n');
    SavedOrder saved;
    if (lf == std::string::npos)
        return saved;
    saved.savedAt = static_cast<time_t>(std::stoll(text.substr(0, lf)));
    saved.rest = text.substr(lf + 1);
    return saved;
}

} // namespace

class OrderWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        tree = new UserTree();
        SetUserContext(tree->context(1000));
        std::string disc = tree->path() + "/disc";
        fs::create_directories(disc);
        std::string description = CatalogDescriptionText(testCatalog(), "\n");
        WriteWholeFile(disc + "/cdr0m.des", description);
        WriteWholeFile(disc + "/onlysets.txt", "");
        fs::create_directories(tree->qenDir(1000));
        WriteWholeFile(tree->qenDir(1000) + "/cdrom.des", description);
        WriteWholeFile(tree->qenDir(1000) + "/preferences", "*installedVersion: 4.1\n");

        static std::string mount = disc;
        static char* argv[] = {const_cast<char*>("qen"), const_cast<char*>("-mountDir"),
                               &mount[0], nullptr};
        int argc = 3;
        theQenApp->initializeToolkit(&argc, argv);
        harness::Watchdog watchdog(30000, "start-up");
        theQenApp->startUp();
        harness::processPending(app());

        window = new OrderWindow("orderWindow");
        window->initialize(qenwindow->widget());
        window->center();
    }

    void SetUp() override
    {
        fs::remove_all(qenDir() + "/pend");
        fs::remove_all(qenDir() + "/prev");
        setRequestList({});
        window->clearList();
    }

    void TearDown() override
    {
        harness::processPending(app());
        for (const char* name : {"QuestionDialog", "InformationDialog", "ErrorDialog"})
            for (Widget dialog : harness::findAllWidgets(top(), name))
                EXPECT_FALSE(harness::isShown(dialog)) << name << " left on the screen";
        if (harness::isShown(window->widget())) {
            window->unmanage();
            OrderWindow::remapqen();
        }
        harness::processPending(app());
    }

    static std::string qenDir() { return tree->qenDir(1000); }
    static std::string pendFile(int n) { return OrderFilePath(qenDir(), OrderFolder::Pending, n); }
    static std::string prevFile(int n) { return OrderFilePath(qenDir(), OrderFolder::Processed, n); }

    static void setRequestList(const std::vector<unsigned long>& codes)
    {
        ProductList* request = qenwindow->requestList();
        while (request->count() > 0)
            request->deleteFromProductList(request->item(request->count() - 1)->code());
        XmListDeleteAllItems(qenwindow->requestListWidget()->widget());
        if (!codes.empty())
            qenwindow->initializeList(codes.data(), static_cast<int>(codes.size()));
    }

    // As the main window's Place Order fills and shows the window.
    void placeOrder(uint16_t number)
    {
        window->clearList();
        window->initializeList(qenwindow->requestList());
        window->orderNumber(number);
        window->blockmanage();
        harness::processPending(app());
        ASSERT_TRUE(harness::isShown(window->widget()));
    }

    void openSavedOrder(uint16_t number, const std::vector<unsigned long>& codes)
    {
        window->clearList();
        window->initializeList(codes.data(), static_cast<int>(codes.size()));
        window->orderNumber(number);
        window->blockmanage();
        harness::processPending(app());
        ASSERT_TRUE(harness::isShown(window->widget()));
    }

    Widget child(const char* name) const
    {
        Widget w = harness::findWidget(window->widget(), name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    std::vector<std::string> rows() const
    {
        return textsOf(window->list()->widget(), XmNitems, XmNitemCount);
    }
    std::vector<std::string> selectedRows() const
    {
        return textsOf(window->list()->widget(), XmNselectedItems, XmNselectedItemCount);
    }
    void select(int row) { XmListSelectPos(window->list()->widget(), row, True); }

    // Presses a button of the window while the script answers its dialogs;
    // the messages of the answered dialogs, in order.
    std::vector<std::string> press(const char* button, std::vector<DialogStep> steps)
    {
        auto messages = std::make_shared<std::vector<std::string>>();
        for (DialogStep& step : steps)
            step.before = [messages](Widget dialog) { messages->push_back(MessageOf(dialog)); };
        size_t expected = steps.size();
        DialogScript script(app(), top(), std::move(steps));
        EXPECT_TRUE(harness::pressButton(child(button))) << button;
        harness::processPending(app());
        EXPECT_EQ(script.answered(), expected) << "dialogs answered after " << button;
        return *messages;
    }

    static UserTree* tree;
    static OrderWindow* window;
    harness::Watchdog _watchdog{15000, "an order window test"};
};

UserTree* OrderWindowTest::tree;
OrderWindow* OrderWindowTest::window;

const DialogStep yes{"QuestionDialog", "Quenmark", "OK", nullptr};
const DialogStep no{"QuestionDialog", "Quenmark", "Cancel", nullptr};
const DialogStep savedOk{"InformationDialog", "Quenmark", "OK", nullptr};
const DialogStep fileErrorOk{"ErrorDialog", "File Error", "OK", nullptr};

TEST_F(OrderWindowTest, PlacedOrderShowsTheRequestListWithTheFirstRowSelected)
{
    setRequestList({201, 103, 101});
    placeOrder(7);
    EXPECT_EQ(rows(), (std::vector<std::string>{"001-01 Serif Regular", "001-03 Serif Bold",
                                                "002-01 Sans Regular"}));
    EXPECT_EQ(selectedRows(), (std::vector<std::string>{"001-01 Serif Regular"}));
    EXPECT_TRUE(XtIsSensitive(child("*remove")));
    String title = nullptr;
    XtVaGetValues(window->widget(), XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "Pending Order 7");
    EXPECT_FALSE(mainWindowMapped()) << "the order window stands in for the main window";
    EXPECT_EQ(window->source(), OrderWindow::Source::RequestList);

    window->clearList();
    EXPECT_FALSE(XtIsSensitive(child("*remove"))) << "no row, nothing to remove";
    press("*close", {});
    EXPECT_FALSE(harness::isShown(window->widget()));
    EXPECT_TRUE(mainWindowMapped());
    EXPECT_EQ(requestRows().size(), 3u) << "closing keeps the request list";
}

TEST_F(OrderWindowTest, SavingThreeItemsAsOrderSevenLeavesOnlyTheProcessedFile)
{
    setRequestList({101, 102, 201});
    placeOrder(7);
    time_t before = time(nullptr);
    std::vector<std::string> messages = press("*save_close", {savedOk});
    time_t after = time(nullptr);

    EXPECT_EQ(messages, (std::vector<std::string>{"Saving processed order 7\n"}));
    SavedOrder saved = readSaved(prevFile(7));
    EXPECT_GE(saved.savedAt, before);
    EXPECT_LE(saved.savedAt, after);
    EXPECT_EQ(saved.rest, "\n  00101\n  00102\n  00201\n");
    EXPECT_FALSE(fs::exists(pendFile(7)));
    EXPECT_TRUE(fs::is_directory(qenDir() + "/pend"));
    EXPECT_TRUE(fs::is_directory(qenDir() + "/prev"));
    EXPECT_TRUE(fs::is_empty(qenDir() + "/pend")) << "no temporary file is left";
    EXPECT_TRUE(requestRows().empty()) << "the placed order empties the request list";
    EXPECT_EQ(qenwindow->requestList()->count(), 0);
    EXPECT_FALSE(harness::isShown(window->widget()));
    EXPECT_TRUE(mainWindowMapped());
}

// A saved order's numbers without a product show as discontinued and go
// back to the file as they were read; the request list is another order
// and stays.
TEST_F(OrderWindowTest, SavedOrderKeepsUnknownCodesAndTheRequestList)
{
    setRequestList({103});
    openSavedOrder(12, {101, 12345, 199, 0});
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "001-01 Serif Regular", "123-45 [Discontinued item]",
                          "001-99 [Discontinued item]", "000-00 [Discontinued item]"}));
    EXPECT_EQ(window->source(), OrderWindow::Source::SavedOrder);

    std::vector<std::string> messages = press("*save_close", {savedOk});
    EXPECT_EQ(messages, (std::vector<std::string>{"Saving processed order 12\n"}));
    EXPECT_EQ(readSaved(prevFile(12)).rest, "\n  00101\n  12345\n  00199\n  00000\n");
    EXPECT_EQ(requestRows(), (std::vector<std::string>{"001-03 Serif Bold"}));
    EXPECT_EQ(qenwindow->requestList()->count(), 1);
}

TEST_F(OrderWindowTest, DestinationFieldsShowTheSetupDirectories)
{
    setRequestList({101});
    placeOrder(3);
    for (const char* name : {"*fontsDestTF", "*softwareDestTF"}) {
        Widget field = child(name);
        EXPECT_FALSE(XmTextFieldGetEditable(field)) << name;
        EXPECT_EQ(XmTextFieldGetInsertionPosition(field), XmTextFieldGetLastPosition(field));
    }
}

TEST_F(OrderWindowTest, RemoveFlows)
{
    struct Case {
        const char* name;
        std::vector<unsigned long> order;
        int row;  // selected before Remove Item
        std::vector<DialogStep> dialogs;
        std::vector<std::string> rowsAfter;  // when the window stays open
        std::string selectedAfter;
        bool open;
        std::string savedRest;  // "" for no processed file
    } cases[] = {
        {"the first row: the next row takes its place", {101, 102, 103}, 1, {yes},
         {"001-02 Serif Italic", "001-03 Serif Bold"}, "001-02 Serif Italic", true, ""},
        {"a middle row", {101, 102, 103}, 2, {yes}, {"001-01 Serif Regular", "001-03 Serif Bold"},
         "001-03 Serif Bold", true, ""},
        {"No keeps the row", {101, 102}, 2, {no},
         {"001-01 Serif Regular", "001-02 Serif Italic"}, "001-02 Serif Italic", true, ""},
        {"the last row: saves the others and closes", {101, 102, 103}, 3, {yes, savedOk}, {},
         "", false, "\n  00101\n  00102\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        openSavedOrder(4, c.order);
        select(c.row);
        std::vector<std::string> messages = press("*remove", c.dialogs);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0], "Do you wish to permanently remove this from\nyour order?");
        EXPECT_EQ(harness::isShown(window->widget()), c.open);
        if (c.open) {
            EXPECT_EQ(rows(), c.rowsAfter);
            EXPECT_EQ(selectedRows(), std::vector<std::string>{c.selectedAfter});
        } else {
            EXPECT_TRUE(mainWindowMapped());
        }
        EXPECT_EQ(fs::exists(prevFile(4)), !c.savedRest.empty());
        if (!c.savedRest.empty()) {
            EXPECT_EQ(readSaved(prevFile(4)).rest, c.savedRest);
        }
        TearDown();
    }
}

// The only item goes after the question: its order's files go with it, no
// message follows, and the window closes.
TEST_F(OrderWindowTest, RemovingTheOnlyItemRemovesTheOrdersFiles)
{
    fs::create_directories(qenDir() + "/pend");
    fs::create_directories(qenDir() + "/prev");
    WriteWholeFile(pendFile(9), "1\n\n  00101\n");
    WriteWholeFile(prevFile(9), "1\n\n  00101\n");
    WriteWholeFile(prevFile(8), "1\n\n  00102\n");
    setRequestList({101});
    placeOrder(9);
    press("*remove", {yes});

    EXPECT_FALSE(fs::exists(pendFile(9)));
    EXPECT_FALSE(fs::exists(prevFile(9)));
    EXPECT_TRUE(fs::exists(prevFile(8))) << "another order";
    EXPECT_FALSE(harness::isShown(window->widget()));
    EXPECT_TRUE(mainWindowMapped());
    EXPECT_EQ(requestRows().size(), 1u) << "nothing was saved";
}

// Every failure is reported with the path and the reason, and nothing is
// reported as saved: a failed rename leaves the whole pending file, and the
// request list stays for another try.
TEST_F(OrderWindowTest, FileFailuresAreReportedAndKeepTheOrder)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::vector<unsigned long> order;  // empty: an order whose last item went
        std::string message;
        std::string pendingLeft;  // the pending file's lines after its first
    } cases[] = {
        {"prev is a file: the rename fails",
         [] {
             fs::create_directories(qenDir() + "/pend");
             WriteWholeFile(qenDir() + "/prev", "");
         },
         {101, 102}, "Error Processing " + prevFile(7) + ": Not a directory",
         "\n  00101\n  00102\n"},
        {"pend is a file: the pending file cannot be written",
         [] { WriteWholeFile(qenDir() + "/pend", ""); }, {101},
         "Error Processing " + pendFile(7) + ": Not a directory", ""},
        {"the processed file cannot be removed",
         [] { fs::create_directories(prevFile(7) + "/x"); }, {},
         "Error Processing " + prevFile(7) + ": Is a directory", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fs::remove(qenDir() + "/pend");
        fs::remove(qenDir() + "/prev");
        c.prepare();
        setRequestList(c.order.empty() ? std::vector<unsigned long>{101} : c.order);
        placeOrder(7);
        std::vector<std::string> messages;
        if (c.order.empty()) {
            select(1);
            messages = press("*remove", {yes, fileErrorOk});
            messages.erase(messages.begin());
        } else {
            messages = press("*save_close", {fileErrorOk});
        }
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        EXPECT_FALSE(requestRows().empty());
        if (!c.pendingLeft.empty()) {
            EXPECT_EQ(readSaved(pendFile(7)).rest, c.pendingLeft);
        }
        TearDown();
        fs::remove_all(qenDir() + "/pend");
        fs::remove_all(qenDir() + "/prev");
    }
}
