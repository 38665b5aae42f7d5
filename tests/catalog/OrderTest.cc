// The order window and order files: the file format read and written by
// its one module, and the window run in this process on a small catalog,
// saving into a temporary per-user directory.
#include "CatalogFixture.h"

#include <Xm/List.h>
#include <Xm/TextF.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>

#include "OrderFile.h"
#include "OrderWindow.h"
#include "ProductList.h"
#include "QenApp.h"
#include "QenWindow.h"
#include "RequestList.h"
#include "ScrollingList.h"
#include "SoftwareSetup.h"

namespace fs = std::filesystem;

// ---- The file format ------------------------------------------------------------

TEST(OrderFileFormat, WritesTheSaveTimeAnEmptyLineAndOneLinePerProduct)
{
    // The time stands alone on the first line, the second line is empty, and each product follows
    // two spaces, padded with zeros to five digits, so 5 becomes "00005" and 0 becomes "00000".
    // The products keep the order given; nothing is sorted.
    EXPECT_EQ(OrderFileText(1700000000, {101, 5, 99999, 0}),
              "1700000000\n\n  00101\n  00005\n  99999\n  00000\n");
    // An order without products still gets both header lines. The reader needs them: a file with a
    // single line comes back as NoHeader.
    EXPECT_EQ(OrderFileText(42, {}), "42\n\n");
}

// Damaged files give the reader's message or odd numbers, never more.
TEST(OrderFileFormat, ReaderTable)
{
    // An item's number is what its digits give before the first other character, five at most, so
    // "12x45" reads as 12. Only LF ends a line, which is why a CR LF file has "\r" as its second
    // line. The NUL case passes its length, 11, because a plain C string would stop at the NUL,
    // and splits the literal because "\012" would be one octal escape.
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
    // The cases share one directory and one path, so each text takes the place of the one before
    // it.
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir / "prev.001";
        WriteWholeFile(path, c.text);
        // A fresh result for each case, so products left from an earlier case cannot make a later
        // one pass.
        OrderFileContents order;
        ASSERT_EQ(ReadOrderFile(path, &order), c.result);
        EXPECT_EQ(order.products, c.products);
        // Cases that end in NoHeader have no second line to compare; their products must still be
        // empty.
        if (c.result == OrderReadResult::Read) {
            EXPECT_EQ(order.secondLine, c.secondLine);
        }
    }
    EXPECT_STREQ(OrderFileDamagedText, "Error processing order");

    OrderFileContents order;
    // The length goes in separately from the text: ten digits and two line ends make 12 bytes.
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
        // A product is put in beforehand to show that a failed read empties the result and does
        // not leave old products behind.
        order.products = {1};
        // The reason travels through errno, so it is cleared first. OrderFileErrorText below must
        // get the value ReadOrderFile left, so no call that could change errno belongs between the
        // two.
        errno = 0;
        ASSERT_EQ(ReadOrderFile(c.path, &order), OrderReadResult::CannotOpen);
        EXPECT_EQ(OrderFileErrorText(c.path, errno), c.text);
        EXPECT_TRUE(order.products.empty());
    }
}

TEST(OrderFileFormat, PathsAndRoundTrip)
{
    // Folder and file prefix go together, pend for pending and prev for processed, and the number
    // is padded to three digits: 7 gives "pend.007".
    EXPECT_EQ(OrderFilePath("/h/.QEN", OrderFolder::Pending, 7), "/h/.QEN/pend/pend.007");
    EXPECT_EQ(OrderFilePath("/h/.QEN", OrderFolder::Processed, 123), "/h/.QEN/prev/prev.123");

    TempDir dir;
    std::string path = dir / "curorder";
    // Success is the value 1 here, not 0.
    ASSERT_EQ(WriteOrderFile(path, 1700000001, {99, 10203}), 1);
    OrderFileContents order;
    ASSERT_EQ(ReadOrderFile(path, &order), OrderReadResult::Read);
    EXPECT_EQ(order.savedAt, 1700000001);
    EXPECT_EQ(order.products, (std::vector<unsigned long>{99, 10203}));
    // Counting the directory's entries finds a leftover under whatever name: the written file has
    // to be the only one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

// ---- The order window -------------------------------------------------------------

namespace {

// Asks the X server for the state of the main window's shell. A window that is mapped but has an
// unmapped ancestor (IsUnviewable) counts as mapped too.
bool mainWindowMapped()
{
    XWindowAttributes attributes;
    Widget shell = qenwindow->widget();
    XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes);
    return attributes.map_state != IsUnmapped;
}

// An order file's first line as a time, and the text after that line.
struct SavedOrder {
    time_t savedAt = 0;
    std::string rest;
};

// Splits at the first line end, so "42\n\n  00101\n" gives the time 42 and the rest "\n  00101\n".
// The rest starts with the empty second line, which is why the expected texts below begin with
// "\n". The time changes from run to run and is kept apart so that the rest can be compared
// exactly.
SavedOrder readSaved(const std::string& path)
{
    std::string text = ReadWholeFile(path);
    size_t lf = text.find('\n');
    SavedOrder saved;
    // Without a line end the result keeps its defaults, time 0 and an empty rest, and stoll, which
    // throws on text that has no number, is not reached.
    if (lf == std::string::npos)
        return saved;
    saved.savedAt = static_cast<time_t>(std::stoll(text.substr(0, lf)));
    saved.rest = text.substr(lf + 1);
    return saved;
}

// The answers the tests give to dialogs. press() sets the callback on its own copies, so these
// constants can be shared by all the tests.
const DialogStep yes{"QuestionDialog", "Quenmark", "OK", nullptr};
const DialogStep no{"QuestionDialog", "Quenmark", "Cancel", nullptr};
const DialogStep savedOk{"InformationDialog", "Quenmark", "OK", nullptr};
const DialogStep fileErrorOk{"BlockErrorDialog", "File Error", "OK", nullptr};

} // namespace

// Fixture for the order window. The program starts once for the suite and its windows are shared
// by the tests, so SetUp clears the order files and the request list, and TearDown closes what a
// test left open. A test opens the window with placeOrder() or openSavedOrder(), which set the
// window member, and then works it through press() and select().
class OrderWindowTest : public ::testing::Test {
  protected:
    // The program started on the tree keeps it to the end of the suite.
    static void TearDownTestSuite()
    {
        delete tree;
        tree = nullptr;
    }

    static void SetUpTestSuite()
    {
        // The tree has to exist before the program starts on it, and qenDir() and the file paths
        // are taken from it in every test.
        tree = new UserTree();
        StartOnTestCatalog(*tree);
    }

    // With both order directories gone, numbering starts again at 1, which the tests that expect
    // "Pending Order 1" rely on. Tests with a table of cases also call this by hand before each
    // case.
    void SetUp() override
    {
        fs::remove_all(qenDir() + "/pend");
        fs::remove_all(qenDir() + "/prev");
        setRequestList({});
    }

    void TearDown() override
    {
        // Events still in the queue are handled first, so that a dialog already on its way out is
        // not reported as left on the screen.
        harness::processPending(App());
        for (const char* name : {"QuestionDialog", "InformationDialog", "BlockErrorDialog"})
            for (Widget dialog : harness::findAllWidgets(Top(), name))
                EXPECT_FALSE(harness::isShown(dialog)) << name << " left on the screen";
        // Asked from the program and not taken from the window member, which is still null when a
        // test stopped before opening an order.
        OrderWindow* window = theQenApp->orderWindow();
        if (harness::isShown(window->widget())) {
            // Closing the window does not by itself bring back the main window that Place Order
            // hid, so it is mapped again here for the next test.
            window->unmanage();
            OrderWindow::remapqen();
        }
        harness::processPending(App());
    }

    static std::string qenDir() { return tree->qenDir(1000); }
    static std::string pendFile(int n) { return OrderFilePath(qenDir(), OrderFolder::Pending, n); }
    static std::string prevFile(int n) { return OrderFilePath(qenDir(), OrderFolder::Processed, n); }

    // Replaces the list: it is emptied first, and an empty vector leaves it so. The codes go in
    // without the widgets that normally add them, so the button state is brought up to date by
    // hand; Place Order has to be sensitive before placeOrder() can press it.
    static void setRequestList(const std::vector<unsigned long>& codes)
    {
        EmptyRequestList();
        if (!codes.empty())
            qenwindow->requests()->initializeList(codes.data(), static_cast<int>(codes.size()));
        qenwindow->setButtonState();
    }

    // Place Order, as the main window's button does it.
    void placeOrder()
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(harness::pressButton(Top(), "*orForm.placeOrder"));
        harness::processPending(App());
        window = theQenApp->orderWindow();
        ASSERT_TRUE(harness::isShown(window->widget()));
    }

    // A saved order re-opened, as the Open Orders dialog does it.
    void openSavedOrder(uint16_t number, const std::vector<unsigned long>& codes)
    {
        window = theQenApp->orderWindow();
        // The window is reused for every order, so the old rows go before the new ones come in.
        // Rows and number are set before the window is shown.
        window->clearList();
        window->initializeList(codes.data(), static_cast<int>(codes.size()));
        window->orderNumber(number);
        window->blockmanage();
        harness::processPending(App());
        ASSERT_TRUE(harness::isShown(window->widget()));
    }

    Widget child(const char* name) const
    {
        Widget w = harness::findWidget(window->widget(), name);
        // A missing widget is reported but does not stop the test; the caller then gets a null
        // widget.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    std::vector<std::string> rows() const { return ListRows(window->list()->widget()); }
    std::vector<std::string> selectedRows() const
    {
        return SelectedListRows(window->list()->widget());
    }
    // Rows count from 1; position 0 would mean the last row to Motif. True runs the list's
    // selection callback, as a user's click would.
    void select(int row) { XmListSelectPos(window->list()->widget(), row, True); }
    std::string title() const
    {
        String text = nullptr;
        XtVaGetValues(window->widget(), XmNtitle, &text, nullptr);
        return text ? text : "";
    }

    // Presses a button of the window while the script answers its dialogs;
    // the messages of the answered dialogs, in order.
    std::vector<std::string> press(const char* button, std::vector<DialogStep> steps)
    {
        // Shared between the callbacks, which are moved into the script along with their steps,
        // and this function, which returns the collected texts.
        auto messages = std::make_shared<std::vector<std::string>>();
        for (DialogStep& step : steps)
            step.before = [messages](Widget dialog) { messages->push_back(MessageOf(dialog)); };
        // Taken now because the steps are moved away on the next line.
        size_t expected = steps.size();
        // The script has to be in place before the button is pressed, since the dialogs come up as
        // a result of the press and need someone to answer them.
        DialogScript script(App(), Top(), std::move(steps));
        EXPECT_TRUE(harness::pressButton(child(button))) << button;
        harness::processPending(App());
        // A step whose dialog never appeared fails here. A dialog beyond the script is not
        // counted; TearDown finds it if it is still shown.
        EXPECT_EQ(script.answered(), expected) << "dialogs answered after " << button;
        return *messages;
    }

    static UserTree* tree;
    // Null until placeOrder() or openSavedOrder() sets it; child(), rows(), title() and press()
    // depend on it. The program owns the window.
    OrderWindow* window = nullptr;
    // googletest builds a new fixture object for each test, so the time limit starts afresh each
    // time.
    harness::Watchdog _watchdog{60000, "an order window test"};
};

UserTree* OrderWindowTest::tree;

// Through the widgets: items added to the request list, Place Order, then
// Save & Close.
TEST_F(OrderWindowTest, PlaceOrderThenSaveGivesTheProcessedOrderFile)
{
    AddToOrder("Serif Family", {"Serif Regular", "Serif Italic"});
    AddToOrder("Sans Family", {"Sans Regular"});
    fs::create_directories(qenDir() + "/prev");
    // With processed order 6 on disk and no pending directory, the next number is 7, so numbering
    // looks at the processed orders too.
    WriteWholeFile(prevFile(6), "1\n\n  00103\n");
    placeOrder();
    EXPECT_EQ(title(), "Pending Order 7");
    EXPECT_EQ(rows(), (std::vector<std::string>{"001-01 Serif Regular", "001-02 Serif Italic",
                                                "002-01 Sans Regular"}));
    // The first row is selected as soon as the window opens, which is why Remove Item can be used
    // at once.
    EXPECT_EQ(selectedRows(), (std::vector<std::string>{"001-01 Serif Regular"}));
    EXPECT_TRUE(XtIsSensitive(child("*remove")));
    EXPECT_FALSE(mainWindowMapped()) << "the order window stands in for the main window";
    EXPECT_EQ(window->source(), OrderWindow::Source::RequestList);

    // The file keeps whole seconds, so the saved time may equal either end of this interval.
    time_t before = time(nullptr);
    std::vector<std::string> messages = press("*save_close", {savedOk});
    time_t after = time(nullptr);

    EXPECT_EQ(messages, (std::vector<std::string>{"Saving processed order 7\n"}));
    SavedOrder saved = readSaved(prevFile(7));
    EXPECT_GE(saved.savedAt, before);
    EXPECT_LE(saved.savedAt, after);
    EXPECT_EQ(saved.rest, "\n  00101\n  00102\n  00201\n");
    // Saving writes the pending file first and then renames it to the processed one, so after a
    // success nothing is left under the pending name.
    EXPECT_FALSE(fs::exists(pendFile(7)));
    EXPECT_TRUE(fs::is_directory(qenDir() + "/pend")) << "made when missing";
    EXPECT_TRUE(fs::is_empty(qenDir() + "/pend")) << "no temporary file is left";
    EXPECT_TRUE(RequestRows().empty()) << "the placed order empties the request list";
    EXPECT_EQ(qenwindow->requests()->products()->count(), 0);
    // The product's marks go along with its row, so it no longer counts as requested.
    EXPECT_EQ(RequestMarks(101), 0u);
    EXPECT_FALSE(XtIsSensitive(harness::findWidget(Top(), "*orForm.placeOrder")));
    EXPECT_FALSE(harness::isShown(window->widget()));
    EXPECT_TRUE(mainWindowMapped());
}

TEST_F(OrderWindowTest, SavingMakesBothOrderDirectories)
{
    setRequestList({101, 102, 103});
    placeOrder();
    EXPECT_EQ(title(), "Pending Order 1");
    press("*save_close", {savedOk});
    EXPECT_EQ(readSaved(prevFile(1)).rest, "\n  00101\n  00102\n  00103\n");
    EXPECT_TRUE(fs::is_directory(qenDir() + "/pend"));
    EXPECT_TRUE(fs::is_directory(qenDir() + "/prev"));
    EXPECT_FALSE(fs::exists(pendFile(1)));
}

// Closing without saving changes nothing: the same request list, with its
// marks, is there to place again, whatever was removed from the order.
TEST_F(OrderWindowTest, CloseBringsBackTheMainWindowWithItsRequestList)
{
    // Given as 201, 103 but listed by product number, so the first row of the order is 103,
    // "001-03 Serif Bold". That is the selected row, and the one removed below.
    setRequestList({201, 103});
    placeOrder();
    // Removing a row that has another one after it only changes the window. Removing the last row
    // would save the order, as RemoveFlows shows.
    press("*remove", {yes});
    EXPECT_EQ(rows(), std::vector<std::string>{"002-01 Sans Regular"});
    press("*close", {});
    EXPECT_FALSE(harness::isShown(window->widget()));
    EXPECT_TRUE(mainWindowMapped());
    EXPECT_EQ(RequestRows(), (std::vector<std::string>{"001-03 Serif Bold", "002-01 Sans Regular"}));
    EXPECT_EQ(RequestMarks(103), static_cast<uint32_t>(MARK_REQUESTED | MARK_SUBSET));
    EXPECT_FALSE(fs::exists(qenDir() + "/prev"));

    placeOrder();
    EXPECT_EQ(window, theQenApp->orderWindow()) << "the same window serves every order";
    EXPECT_EQ(rows().size(), 2u) << "refilled, not appended to";
    // Leaves the window open with no rows; TearDown closes it.
    window->clearList();
    EXPECT_FALSE(XtIsSensitive(child("*remove"))) << "no row, nothing to remove";
}

// A saved order's numbers without a product show as discontinued and go
// back to the file as they were read; the request list is another order
// and stays.
TEST_F(OrderWindowTest, SavedOrderKeepsUnknownCodesAndTheRequestList)
{
    setRequestList({103});
    // The last two digits of a code are the item and the rest is the family, so 12345 shows as
    // "123-45" and 199 as "001-99". Only 101 is in the catalog. The rows keep the order of the
    // file, unlike those of the request list.
    openSavedOrder(12, {101, 12345, 199, 0});
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "001-01 Serif Regular", "123-45 [Discontinued item]",
                          "001-99 [Discontinued item]", "000-00 [Discontinued item]"}));
    EXPECT_EQ(window->source(), OrderWindow::Source::SavedOrder);
    EXPECT_TRUE(mainWindowMapped()) << "Open Orders hides the main window itself";

    std::vector<std::string> messages = press("*save_close", {savedOk});
    EXPECT_EQ(messages, (std::vector<std::string>{"Saving processed order 12\n"}));
    EXPECT_EQ(readSaved(prevFile(12)).rest, "\n  00101\n  12345\n  00199\n  00000\n");
    // Saving empties the request list only when the order came from it; this order came from a
    // file, so product 103 is still requested.
    EXPECT_EQ(RequestRows(), (std::vector<std::string>{"001-03 Serif Bold"}));
    EXPECT_EQ(qenwindow->requests()->products()->count(), 1);
}

TEST_F(OrderWindowTest, DestinationFieldsShowTheSetupDirectories)
{
    SoftwareSetup* setup = theQenApp->softwareSetup();
    // Set before the order is placed, so that the window already finds them when it opens.
    setup->setDestination("/srv/fonts");
    setup->setCaDestination("/srv/extras");
    setRequestList({101});
    placeOrder();
    const struct {
        const char* field;
        std::string text;
    } cases[] = {{"*fontsDestTF", "/srv/fonts"}, {"*softwareDestTF", "/srv/extras"}};
    for (const auto& c : cases) {
        Widget field = child(c.field);
        // Motif returns an allocated copy, which the caller frees with XtFree.
        char* text = XmTextFieldGetString(field);
        EXPECT_EQ(std::string(text), c.text);
        XtFree(text);
        // The cursor stands behind the last character, so a path too long for the field shows its
        // end.
        EXPECT_EQ(XmTextFieldGetInsertionPosition(field), XmTextFieldGetLastPosition(field));
        EXPECT_FALSE(XmTextFieldGetEditable(field)) << "nothing reads it back";
    }
}

TEST_F(OrderWindowTest, RemoveFlows)
{
    // Each case opens order 4, selects a row and presses Remove Item. What follows depends on the
    // place of the row: with a row after it, that row moves up and is selected; the last row
    // instead saves what remains and closes the window.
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
        // googletest runs SetUp and TearDown once around the whole test, so they are called by
        // hand to give each case a closed window and no order files from the case before.
        SetUp();
        openSavedOrder(4, c.order);
        select(c.row);
        std::vector<std::string> messages = press("*remove", c.dialogs);
        ASSERT_FALSE(messages.empty());
        // The question comes first in every case, whether it is then answered with OK or Cancel.
        EXPECT_EQ(messages[0], "Do you wish to permanently remove this from\nyour order?");
        EXPECT_EQ(harness::isShown(window->widget()), c.open);
        if (c.open) {
            EXPECT_EQ(rows(), c.rowsAfter);
            EXPECT_EQ(selectedRows(), std::vector<std::string>{c.selectedAfter});
        } else {
            EXPECT_TRUE(mainWindowMapped());
        }
        // A processed file may exist only when the removal saved the order. While the window stays
        // open, nothing has been written under that name.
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
    // Order 9 is put in both folders to show that both files are removed, and order 8 is there to
    // show that the removal goes by number.
    WriteWholeFile(pendFile(9), "1\n\n  00101\n");
    WriteWholeFile(prevFile(9), "1\n\n  00101\n");
    WriteWholeFile(prevFile(8), "1\n\n  00102\n");
    setRequestList({101});
    openSavedOrder(9, {101});
    // The script has no answer for a saved message: an order without items is deleted, not saved
    // as an empty file.
    press("*remove", {yes});

    EXPECT_FALSE(fs::exists(pendFile(9)));
    EXPECT_FALSE(fs::exists(prevFile(9)));
    EXPECT_TRUE(fs::exists(prevFile(8))) << "another order";
    EXPECT_FALSE(harness::isShown(window->widget()));
    EXPECT_TRUE(mainWindowMapped());
    EXPECT_EQ(RequestRows().size(), 1u);
}

// Every failure is reported with the path and the reason, and nothing is
// reported as saved: a failed rename leaves the whole pending file, and the
// request list stays for another try.
TEST_F(OrderWindowTest, FileFailuresAreReportedAndKeepTheOrder)
{
    // Each case puts something of the wrong kind in the way: a plain file where a directory
    // belongs gives "Not a directory", and a directory under the processed file's name gives "Is a
    // directory".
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
         {101, 102}, "Error Processing " + prevFile(1) + ": Not a directory",
         "\n  00101\n  00102\n"},
        {"pend is a file: the pending file cannot be written",
         [] { WriteWholeFile(qenDir() + "/pend", ""); }, {101},
         "Error Processing " + pendFile(1) + ": Not a directory", ""},
        {"the processed file cannot be removed",
         [] { fs::create_directories(prevFile(1) + "/x"); }, {},
         "Error Processing " + prevFile(1) + ": Is a directory", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Has to come after SetUp, which would remove what it makes. The paths it blocks are those
        // of order 1, the number a new order gets here.
        c.prepare();
        std::vector<std::string> messages;
        if (c.order.empty()) {
            setRequestList({101});
            openSavedOrder(1, {101});
            messages = press("*remove", {yes, fileErrorOk});
            // The first message is the question about removing the item. Without it, both branches
            // leave just the file error to compare.
            messages.erase(messages.begin());
        } else {
            setRequestList(c.order);
            placeOrder();
            ASSERT_EQ(title(), "Pending Order 1");
            messages = press("*save_close", {fileErrorOk});
        }
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        // In the save cases this shows that the list is emptied only after the order reached its
        // processed file, not when saving starts.
        EXPECT_FALSE(RequestRows().empty());
        if (!c.pendingLeft.empty()) {
            EXPECT_EQ(readSaved(pendFile(1)).rest, c.pendingLeft);
        }
        TearDown();
        // TearDown does not touch the files. remove_all takes away a plain file as well as a whole
        // directory tree, so it clears each kind of obstacle.
        fs::remove_all(qenDir() + "/pend");
        fs::remove_all(qenDir() + "/prev");
    }
}
