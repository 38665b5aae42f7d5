// Order-form printing as a user does it: the details entered in the owner
// and payment dialogs, Print Order... in the order window or the
// previous-order window, a printer chosen in the printer dialog, and the
// sample disc's printer script handing each page to a private print
// service, whose jobs are rendered with Ghostscript and read back.
#include "CatalogFixture.h"
#include "ScratchFile.h"

#include <Xm/List.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "OrderForm.h"
#include "dpsclient.h"
#include "OrderPrinter.h"
#include "OrderWindow.h"
#include "OwnerInfo.h"
#include "PaymentInfo.h"
#include "PreviousOrderWindow.h"
#include "PrintService.h"
#include "QenApp.h"
#include "QenWindow.h"
#include "ShellQuote.h"

namespace fs = std::filesystem;
using harness::PrintedText;

namespace {

// 25 fonts, the fourth with the code 1234; one name holds what the edit
// language and the shell give a meaning to.
const char kOddItem[] = "Caf\xe9 & Sons \\ 'Bold' @ 100%";

std::vector<DiscNode> printCatalog()
{
    std::vector<DiscNode> nodes;
    DiscNode root;
    root.code = 0;
    root.kind = 3;
    root.name = "[Print Library]";
    root.members = {1200};
    DiscNode set;
    set.code = 1200;
    set.kind = 1;
    set.name = "Print Set";
    nodes.push_back(root);
    for (unsigned code = 1201; code <= 1225; code++) {
        DiscNode font;
        font.code = code == 1204 ? 1234 : code;
        font.kind = 2;
        font.type = 50;
        char name[32];
        snprintf(name, sizeof name, "Product %02u", code - 1200);
        font.name = code == 1203 ? kOddItem : name;
        font.dir = "/DATA/FONTS";
        font.file = "PF" + std::to_string(code) + ".PF_";
        set.members.push_back(font.code);
        nodes.push_back(font);
    }
    nodes.insert(nodes.begin() + 1, set);
    return nodes;
}

std::vector<unsigned long> printCodes(size_t count)
{
    std::vector<unsigned long> codes;
    for (unsigned long code = 1201; codes.size() < count; code++)
        codes.push_back(code == 1204 ? 1234 : code);
    return codes;
}

struct Owner {
    std::string name = "O'Hara & Sons @ \\ Ltd", company = "FAX ZIP Holdings",
                address = "12 St James's Square", city = "K\xf8" "benhavn", state = "Denmark",
                zip = "1050", phone = "+45 3312 0000", fax = "";
};

struct Payment {
    const char* kind = "visa";
    std::string holder = "A. O'HARA", number = "4111 1111 1111 1111", month = "09",
                year = "29", vat = "DK 1234 & 5678";
};

// The scheduler and the user's tree for the whole run: qen lists the
// printers once per process.
// Ended and removed when the test program ends.
std::unique_ptr<harness::PrivateCups> gCups;
std::unique_ptr<UserTree> gTree;

void type(Widget dialog, const char* name, const std::string& text)
{
    XmTextFieldSetString(TextField(dialog, name), const_cast<char*>(text.c_str()));
}

// The shown error's title and message, dismissed; "" when none is shown.
std::string TakeShownError()
{
    return TakeShownDialog("BlockErrorDialog");
}

// A scripts directory of the test's own whose printer script keeps what it
// was given, and the mode of the edit script, in a log file.
const char kRecordingScript[] =
    "log=\"${0%/*}/../log\"\n"
    "{ echo \"$*\"; stat -c %a \"$3\"; } >> \"$log\"\n";

} // namespace

class Printing : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        if (gTree)
            return;
        gCups = std::make_unique<harness::PrivateCups>(
            std::vector<harness::PrinterSpec>{{"lw", true, true}, {"Alpha"}, {"zulu", false}});
        ASSERT_TRUE(gCups->started()) << gCups->error();
        gCups->useForThisProcess();
        gTree = std::make_unique<UserTree>();
        StartOnCatalog(*gTree, printCatalog(), "");
    }

    void SetUp() override
    {
        ASSERT_TRUE(gCups->started());
        // The edit scripts go to a directory of the test's own.
        const char* tmp = getenv("TMPDIR");
        _savedTmp = tmp ? tmp : "";
        _hadTmp = tmp != nullptr;
        setenv("TMPDIR", _tmp.path().c_str(), 1);
        // The program keeps its scratch files in its run's folder: here,
        // the test's, for the while.
        {
            ScratchFile probe("probe");
            _savedScratch = fs::path(probe.path()).parent_path().string();
        }
        ScratchFile::useDirectory(_tmp.path());
        useRoot(SampleDisc());
    }

    void TearDown() override
    {
        EXPECT_TRUE(fs::is_empty(_tmp.path())) << "an edit script was left behind";
        ScratchFile::useDirectory(_savedScratch);
        if (_hadTmp)
            setenv("TMPDIR", _savedTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        EXPECT_EQ(TakeShownError(), "");
        for (MsgWindow* window : std::vector<MsgWindow*>{theQenApp->orderWindow(),
                                                          theQenApp->previousOrderWindow()})
            if (harness::isShown(window->widget()))
                window->unmanage();
        OrderWindow::remapqen();
        harness::processPending(App());
    }

    // The root directory whose scripts directory holds the printer script.
    static void useRoot(const std::string& root)
    {
        XrmDatabase database = XrmGetDatabase(XtDisplay(Top()));
        XrmPutStringResource(&database, "qen*rootDirectory", root.c_str());
        theQenApp->readApplicationResources();
        ASSERT_EQ(theQenApp->rootDirectory(), root);
    }

    // Typed into the dialogs and saved, as a user does from the Setup menu.
    static void enterDetails(const Owner& o, const Payment& p)
    {
        OwnerInfo* owner = theQenApp->ownerInfo();
        owner->manage();
        const std::pair<const char*, const std::string*> ownerFields[] = {
            {"name", &o.name}, {"company", &o.company}, {"address", &o.address},
            {"city", &o.city}, {"state", &o.state},     {"zip", &o.zip},
            {"phone", &o.phone}, {"fax", &o.fax}};
        for (const auto& [field, value] : ownerFields)
            type(owner->widget(), field, *value);
        ASSERT_TRUE(harness::pressButton(owner->widget(), "OK"));

        PaymentInfo* payment = theQenApp->paymentInfo();
        payment->manage();
        XmToggleButtonSetState(harness::findWidget(payment->widget(), (std::string("*") + p.kind).c_str()),
                               True, True);
        const std::pair<const char*, const std::string*> paymentFields[] = {
            {"cardNameTf", &p.holder}, {"cardNumberTf", &p.number}, {"exMonthTf", &p.month},
            {"exYearTf", &p.year},     {"vatTf", &p.vat}};
        for (const auto& [field, value] : paymentFields)
            type(payment->widget(), field, *value);
        ASSERT_TRUE(harness::pressButton(payment->widget(), "OK"));
        harness::processPending(App());
    }

    static OrderWindow* openOrder(uint16_t number, const std::vector<unsigned long>& codes)
    {
        OrderWindow* window = theQenApp->orderWindow();
        window->clearList();
        window->initializeList(codes.data(), static_cast<int>(codes.size()));
        window->orderNumber(number);
        window->blockmanage();
        harness::processPending(App());
        return window;
    }

    static PreviousOrderWindow* openPrevious(uint16_t number, const std::vector<unsigned long>& codes)
    {
        PreviousOrderWindow* window = theQenApp->previousOrderWindow();
        window->clearList();
        window->initializeList(codes.data(), static_cast<int>(codes.size()));
        window->orderNumber(number);
        window->blockmanage();
        harness::processPending(App());
        return window;
    }

    // Print Order... with `printer` chosen in the printer dialog ("" for
    // none), left with `button`; `more` answers the dialogs after it.
    // True when the printer dialog was answered.
    static bool print(Widget window, const std::string& printer, const char* button = "OK",
                      std::vector<DialogStep> more = {})
    {
        harness::Watchdog watchdog(90000, "printing an order");
        std::vector<DialogStep> steps = {
            {"printorder", "Print Order", button, [printer](Widget dialog) {
                 Widget list = harness::findWidget(dialog, "*scrolledList");
                 XmListDeselectAllItems(list);
                 if (!printer.empty()) {
                     XmString item = XmStringCreateLocalized(const_cast<char*>(printer.c_str()));
                     XmListSelectItem(list, item, False);
                     XmStringFree(item);
                 }
             }}};
        steps.insert(steps.end(), more.begin(), more.end());
        size_t expected = steps.size();
        DialogScript script(App(), Top(), std::move(steps));
        EXPECT_TRUE(harness::pressButton(harness::findWidget(window, "*print")));
        harness::processPending(App());
        EXPECT_EQ(script.answered(), expected);
        return script.answered() > 0;
    }

    // The printer's jobs since `before`, each read back.
    static std::vector<PrintedText> jobsOf(const std::string& printer, size_t before, size_t count)
    {
        EXPECT_TRUE(gCups->waitForJobs(printer, before + count, 30000)) << gCups->log();
        EXPECT_TRUE(gCups->waitUntilIdle(30000));
        std::vector<std::string> files = gCups->jobFiles(printer);
        std::vector<PrintedText> texts;
        for (size_t i = before; i < files.size(); i++)
            texts.push_back(harness::readPrintedText(files[i]));
        EXPECT_EQ(texts.size(), count) << printer;
        return texts;
    }

    static size_t jobCount()
    {
        EXPECT_TRUE(gCups->waitUntilIdle(30000));
        size_t n = 0;
        for (const char* printer : {"lw", "Alpha", "zulu"})
            n += gCups->jobFiles(printer).size();
        return n;
    }

    TempDir _tmp;
    std::string _savedScratch;
    std::string _savedTmp;
    bool _hadTmp = false;
};

TEST_F(Printing, SetupMenuShowsTheOwnerAndPaymentDialogs)
{
    const struct {
        const char* entry;
        const char* dialog;
        const char* title;
    } cases[] = {
        {"*Setup.ownerInfo", "ownerInfo", "Owner Information"},
        {"*Setup.paymentInfo", "paymentInfo", "Payment Information"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_TRUE(harness::pressButton(harness::findWidget(qenwindow->widget(), c.entry)));
        harness::processPending(App());
        Widget dialog = harness::findWidget(Top(), (std::string("*") + c.dialog).c_str());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(harness::isShown(dialog));
        String title = nullptr;
        XtVaGetValues(harness::shellOf(dialog), XmNtitle, &title, nullptr);
        EXPECT_STREQ(title, c.title);
        ASSERT_TRUE(harness::pressButton(dialog, "Cancel"));
        harness::processPending(App());
        EXPECT_FALSE(harness::isShown(dialog));
    }
    EXPECT_EQ(theQenApp->ownerInfo()->widget(), harness::findWidget(Top(), "*ownerInfo"));
}

// 25 items: three pages, each its own job in page order, each a valid page
// Ghostscript renders, together holding every detail and every item.
TEST_F(Printing, TwentyFiveItemsPrintOnThreePages)
{
    Owner owner;
    Payment payment;
    enterDetails(owner, payment);
    OrderWindow* window = openOrder(7, printCodes(25));
    size_t before = gCups->jobFiles("Alpha").size();
    ASSERT_TRUE(print(window->widget(), "Alpha"));
    EXPECT_EQ(TakeShownError(), "");
    EXPECT_EQ(TakeShownInformation(),
              "Quenmark: Order 7 was printed: 3 pages sent to the printer Alpha.");
    std::vector<PrintedText> pages = jobsOf("Alpha", before, 3);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t p = 0; p < pages.size(); p++) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        ASSERT_TRUE(pages[p].rendered) << pages[p].messages;
        ASSERT_EQ(pages[p].pages.size(), 1u);
        const std::string& page = pages[p].pages[0];
        EXPECT_TRUE(Holds(page, "Page " + std::to_string(p + 1) + " of 3")) << page;
        const std::pair<const char*, std::string> fields[] = {
            {"Name:", owner.name},          {"Organization:", owner.company},
            {"Address:", owner.address},    {"City:", "K\u00f8benhavn"},
            {"State or country:", owner.state}, {"Postcode:", owner.zip},
            {"Phone:", owner.phone},        {"VAT number:", payment.vat},
            {"Order number:", "7"},         {"Platform:", "UNIX/Sun"},
            {"Card:", "Visa"},              {"Card holder:", payment.holder},
            {"Card number:", payment.number}, {"Expires:", "09/29"},
        };
        for (const auto& [label, value] : fields)
            EXPECT_TRUE(Holds(LineWith(page, label), value)) << label << "\n" << page;
    }
    const std::string& first = pages[0].pages[0];
    EXPECT_TRUE(Holds(LineWith(first, "Product 01"), "1.")) << first;
    EXPECT_TRUE(Holds(LineWith(first, "Caf\u00e9 & Sons \\ 'Bold' @ 100%"), "12-03")) << first;
    EXPECT_TRUE(Holds(LineWith(first, "Product 04"), "12-34")) << first;
    EXPECT_TRUE(Holds(LineWith(pages[1].pages[0], "Product 24"), "24.")) << pages[1].pages[0];
    const std::string& last = pages[2].pages[0];
    EXPECT_TRUE(Holds(LineWith(last, "Product 25"), "25.")) << last;
    EXPECT_TRUE(Holds(LineWith(last, "Product 25"), "12-25")) << last;
    std::string rows = last.substr(last.find("Description"));
    rows = rows.substr(0, rows.find("Please send"));
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '.'), 1) << "slots 2 to 12 are free\n" << rows;
}

// The previous-order window of every order together prints order 1000; a
// cheque says "Payment Enclosed" and no card; with no printer chosen the
// page goes to the default printer; 12 items need no page line.
TEST_F(Printing, ChequeFromThePreviousOrderWindowGoesToTheDefaultPrinter)
{
    Owner owner;
    Payment payment;
    payment.kind = "check";
    enterDetails(owner, payment);
    PreviousOrderWindow* window = openPrevious(PreviousOrderWindow::AllOrders, printCodes(12));
    size_t before = gCups->jobFiles("lw").size();
    size_t all = jobCount();
    ASSERT_TRUE(print(window->widget(), ""));
    EXPECT_EQ(TakeShownError(), "");
    EXPECT_EQ(TakeShownInformation(),
              "Quenmark: Order 1000 was printed: 1 page sent to the default printer,\n"
              "or to standard output when the print service has none.");
    std::vector<PrintedText> pages = jobsOf("lw", before, 1);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_TRUE(pages[0].rendered) << pages[0].messages;
    ASSERT_EQ(pages[0].pages.size(), 1u);
    const std::string& page = pages[0].pages[0];
    EXPECT_TRUE(Holds(LineWith(page, "Card:"), "Payment Enclosed")) << page;
    EXPECT_FALSE(Holds(page, payment.holder)) << page;
    EXPECT_FALSE(Holds(page, payment.number)) << page;
    EXPECT_FALSE(Holds(page, "09/29")) << page;
    EXPECT_TRUE(Holds(LineWith(page, "Order number:"), "1000")) << page;
    EXPECT_FALSE(Holds(page, "Page")) << page;
    EXPECT_TRUE(Holds(LineWith(page, "Product 12"), "12.")) << page;
    EXPECT_EQ(jobCount(), all + 1);
}

// Cancel in the printer dialog or in either check prints nothing; what the
// printer script is given is checked by a script of the test's own.
TEST_F(Printing, WhatThePrinterScriptIsGiven)
{
    TempDir root;
    fs::create_directories(root / "scripts");
    WriteWholeFile(root / "scripts/qenprt.scr", kRecordingScript);
    useRoot(root.path());
    const std::string log = root / "log";

    struct Case {
        const char* what;
        const char* kind;
        std::string printer;
        const char* button;
        std::vector<DialogStep> more;  // dialogs after the printer dialog
        std::function<void()> before;
        std::string logged;            // verb and printer; "" when the script must not run
        std::string word;              // the payment word
    } cases[] = {
        {"a card to the chosen printer", "mastercard", "Alpha", "OK", {}, nullptr,
         "PrintOrder Alpha ", "mc"},
        {"no printer chosen", "amex", "", "OK", {}, nullptr, "PrintOrderDefault NONE ", "amex"},
        {"a money order", "intlMo", "lw", "OK", {}, nullptr, "PrintOrder lw ", "empty"},
        {"Cancel in the printer dialog", "visa", "Alpha", "Cancel", {}, nullptr, "", ""},
        {"Cancel in the owner check", "visa", "Alpha", "OK",
         {{"InformationDialog", "Missing Information", "OK", nullptr},
          {"ownerInfo", "Owner Information", "Cancel", nullptr}},
         [] { type(theQenApp->ownerInfo()->widget(), "phone", ""); }, "", ""},
        {"Cancel in the payment check", "visa", "Alpha", "OK",
         {{"InformationDialog", "Missing Information", "OK", nullptr},
          {"paymentInfo", "Payment Information", "Cancel", nullptr}},
         [] { type(theQenApp->paymentInfo()->widget(), "cardNameTf", ""); }, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(log);
        Payment payment;
        payment.kind = c.kind;
        enterDetails(Owner(), payment);
        if (c.before)
            c.before();
        OrderWindow* window = openOrder(3, printCodes(13));
        print(window->widget(), c.printer, c.button, c.more);
        EXPECT_EQ(TakeShownError(), "");
        EXPECT_EQ(TakeShownInformation() != "", !c.logged.empty()) << "a sign when printed";
        if (c.logged.empty()) {
            EXPECT_FALSE(fs::exists(log)) << ReadWholeFile(log);
            continue;
        }
        // Two pages: two runs, each with an edit script of its own that
        // only the user can read, gone once the page is printed.
        std::string text = ReadWholeFile(log);
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
        ASSERT_EQ(lines.size(), 4u) << text;
        for (int run = 0; run < 2; run++) {
            const std::string& args = lines[2 * run];
            EXPECT_EQ(args.compare(0, c.logged.size(), c.logged), 0) << args;
            std::string edit = args.substr(c.logged.size(), args.rfind(' ') - c.logged.size());
            EXPECT_EQ(edit.compare(0, _tmp.path().size() + 1, _tmp.path() + "/"), 0) << edit;
            EXPECT_EQ(args.substr(args.rfind(' ') + 1), c.word);
            EXPECT_EQ(lines[2 * run + 1], "600");
            EXPECT_FALSE(fs::exists(edit));
        }
        EXPECT_NE(lines[0], lines[2]) << "each page has its own edit script";
    }
    enterDetails(Owner(), Payment());
}

// A failure of the printer script, or no script at all, is shown with its
// reason and never taken for a printed order.
TEST_F(Printing, FailuresAreShownWithTheirReason)
{
    Owner owner;
    Payment payment;
    enterDetails(owner, payment);
    TempDir failing;
    fs::create_directories(failing / "scripts");
    WriteWholeFile(failing / "scripts/qenprt.scr",
                   "echo 'qenprt.scr: the printer is out of paper' >&2\nexit 1\n");
    TempDir bare;
    auto reject = [](const char* command) {
        harness::ChildResult done = harness::runChild({command, "Alpha"}, gCups->environment());
        EXPECT_TRUE(done.exited && done.exitCode == 0) << done.output;
    };
    struct Case {
        const char* what;
        std::string root;
        std::function<void()> before, after;
        std::string reason;  // a line of the message after "Can't print order"
    } cases[] = {
        {"no scripts directory", bare.path(), nullptr, nullptr,
         "Error finding scripts directory. Check installation"},
        {"the script fails", failing.path(), nullptr, nullptr,
         "qenprt.scr: the printer is out of paper"},
        {"the print service refuses the page", SampleDisc(),
         [reject] { reject("/usr/sbin/cupsreject"); },
         [reject] { reject("/usr/sbin/cupsaccept"); },
         "qenprt.scr: the order form was not accepted for printer \"Alpha\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useRoot(c.root);
        if (c.before)
            c.before();
        size_t all = jobCount();
        OrderWindow* window = openOrder(9, printCodes(25));
        print(window->widget(), "Alpha");
        std::string shown = TakeShownError();
        const std::string heading = "Printer Error: Can't print order\n";
        EXPECT_EQ(shown.compare(0, heading.size(), heading), 0) << shown;
        EXPECT_TRUE(Holds(shown, "\n" + c.reason)) << shown;
        EXPECT_EQ(TakeShownInformation(), "") << "no sign of a print";
        EXPECT_EQ(jobCount(), all) << "the first page failed: nothing more is printed";
        if (c.after)
            c.after();
    }
}

// With no print service at all, an order printed to the default printer
// comes out on standard output: a whole order form that Ghostscript prints,
// and nothing else, though the library warned before (on standard error).
TEST_F(Printing, WithoutAPrintServiceStandardOutputHoldsOnlyTheForm)
{
    Owner owner;
    Payment payment;
    enterDetails(owner, payment);
    OrderWindow* window = openOrder(5, printCodes(3));
    TempDir out;
    const std::string savedServer = getenv("CUPS_SERVER") ? getenv("CUPS_SERVER") : "";
    setenv("CUPS_SERVER", (out / "no-scheduler").c_str(), 1);
    DPSTextProc savedBackstop = DPSGetCurrentTextBackstop();
    DPSSetTextBackstop(DPSDefaultTextBackstop);
    size_t all = jobCount();

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    DPSWarnProc(nullptr, "Auto-launching DPS NX agent.");
    bool printed = print(window->widget(), "");
    std::string error = testing::internal::GetCapturedStderr();
    std::string form = testing::internal::GetCapturedStdout();
    DPSSetTextBackstop(savedBackstop);
    setenv("CUPS_SERVER", savedServer.c_str(), 1);

    ASSERT_TRUE(printed);
    EXPECT_EQ(TakeShownError(), "");
    EXPECT_NE(TakeShownInformation(), "");
    EXPECT_TRUE(Holds(error, "Auto-launching DPS NX agent.")) << error;
    EXPECT_EQ(form.compare(0, 4, "%!PS"), 0) << form.substr(0, 200);
    WriteWholeFile(out / "form.ps", form);
    PrintedText text = harness::readPrintedText(out / "form.ps");
    ASSERT_TRUE(text.rendered) << text.messages;
    ASSERT_EQ(text.pages.size(), 1u);
    EXPECT_TRUE(Holds(LineWith(text.pages[0], "Order number:"), "5")) << text.pages[0];
    EXPECT_TRUE(Holds(LineWith(text.pages[0], "Product 02"), "2.")) << text.pages[0];
    EXPECT_EQ(jobCount(), all);
}

// A text field cannot hold a line end, but the edit keeps one that reaches
// it: such a name prints on two lines, as it was given. Nothing a field
// holds ends it early or runs on the printer: code that would print OWNED
// prints as the text it is.
TEST_F(Printing, LineEndsAndEveryOtherCharacterPrintAsGiven)
{
    const std::string injected = "/Helvetica findfont 9 scalefont setfont 300 100 moveto "
                                 "(OWN) show (ED) show";
    OrderFormDetails order;
    order.name = "O'Hara & Sons @ \\ Ltd\nsecond line";
    order.address = "NAME ORGANIZATION DESC1) I01. $(touch canary) `touch canary`";
    order.city = "Oslo\n%EndValue\n" + injected + "\n";
    order.zip = ")] V " + injected + " [(";
    order.payment = PayCheck;
    order.items = {{101, "Two\nlines & \\1 @"}};
    size_t before = gCups->jobFiles("lw").size();
    std::string reason;
    ASSERT_EQ(print_order(order, "lw", SampleDisc().c_str(), &reason), 1) << reason;
    std::vector<PrintedText> pages = jobsOf("lw", before, 1);
    ASSERT_EQ(pages.size(), 1u);
    const std::string& page = pages[0].all();
    EXPECT_TRUE(Holds(LineWith(page, "Name:"), "O'Hara & Sons @ \\ Ltd")) << page;
    EXPECT_TRUE(Holds(page, "second line")) << page;
    EXPECT_TRUE(Holds(LineWith(page, "Address:"), order.address)) << page;
    EXPECT_TRUE(Holds(LineWith(page, "1-01"), "Two")) << page;
    EXPECT_TRUE(Holds(page, "lines & \\1 @")) << page;
    EXPECT_FALSE(fs::exists("canary"));
    EXPECT_TRUE(Holds(LineWith(page, "City:"), "Oslo")) << page;
    EXPECT_TRUE(Holds(LineWith(page, "Postcode:"), order.zip)) << page;
    EXPECT_TRUE(Holds(page, "%EndValue")) << page;
    EXPECT_FALSE(Holds(page, "OWNED")) << page;
}

// Each value through the edit language and back, with the real sed: what
// comes out is what went in.
TEST(OrderFormEdit, EscapedValuesReplaceUnchanged)
{
    const std::string values[] = {
        "plain", "&", "\\", "@", "'", "\\n", "a\nb", "\\\n", "&&\\1\\&@@''", "100%", "",
        "$(touch canary) `x` \"y\"", "K\xf8" "benhavn",
    };
    TempDir temp;
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        WriteWholeFile(temp / "edit", "sed -e 's@KEY@" + EscapeSedReplacement(value) + "@' \"$1\"\n");
        WriteWholeFile(temp / "in", "<KEY>\n");
        harness::ChildResult out = harness::runChild({"sh", temp / "edit", temp / "in"},
                                                     {"LC_ALL=C"});
        EXPECT_TRUE(out.exited && out.exitCode == 0) << out.output;
        EXPECT_EQ(out.output, "<" + value + ">\n");
    }
}

// Through the edit language and a PostScript interpreter: a value comes
// back whole as the string of its key, whatever bytes it holds.
TEST(OrderFormEdit, ValuesBecomeStringDataOfTheirKey)
{
    std::string every, long_;
    for (int byte = 0; byte < 256; byte++)
        every += static_cast<char>(byte);
    while (long_.size() < 20000)
        long_ += every;
    const std::string values[] = {"", every, "a)] V (x) show [(b\n%EndValue\n'@&\\", long_};
    TempDir temp;
    for (const std::string& value : values) {
        SCOPED_TRACE(value.size());
        WriteWholeFile(temp / "edit", "sed -e 's@KEY@" + EscapeSedReplacement(OrderFormText(value)) +
                                          "@' \"$1\"\n");
        WriteWholeFile(temp / "in", "%!PS\n(KEY) dup length = (%stdout) (w) file exch writestring\n");
        harness::ChildResult edited = harness::runChild({"sh", temp / "edit", temp / "in"}, {"LC_ALL=C"});
        ASSERT_TRUE(edited.exited && edited.exitCode == 0) << edited.output.substr(0, 400);
        WriteWholeFile(temp / "out.ps", edited.output);
        harness::ChildResult run = harness::runChild(
            {"gs", "-q", "-dSAFER", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", temp / "out.ps"});
        ASSERT_TRUE(run.exited && run.exitCode == 0) << run.output.substr(0, 400);
        EXPECT_EQ(run.output, std::to_string(value.size()) + "\n" + value);
    }
}
