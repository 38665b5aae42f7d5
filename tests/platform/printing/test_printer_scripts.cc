// The sample disc's printer scripts, run with the command lines the two
// programs build (every value quoted for the shell) against a private print
// service. What reaches a printer is rendered with Ghostscript and read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Harness.h"
#include "PrintService.h"
#include "ShellQuote.h"
#include "TestFiles.h"

using harness::ChildResult;
using harness::PrintedText;
using harness::PrivateCups;

namespace fs = std::filesystem;

namespace {

// The environment variable names the build directory that holds the sample disc; without it the
// current directory is taken.
std::string scriptsDirectory()
{
    const char* build = getenv("QEN_BINARY_DIR");
    return std::string(build ? build : ".") + "/disc/scripts";
}

// Keeps the command lines below readable. A value put into one without this would be open to
// splitting, globbing and expansion by /bin/sh.
const std::string Q(const std::string& value)
{
    return ShellQuote(value);
}

// As a shell pattern this matches "odd-e": the star takes the hyphen and the bracket takes one
// letter of n, a, m, e. SetUp creates a file of that name, so an unquoted printer name turns into
// "odd-e", which is no queue.
const char kGlobPrinter[] = "odd*[name]";

// A PostScript job that says whether the printer has the font in memory.
const char kFontProbe[] =
    "%!PS\n/Helvetica findfont 12 scalefont setfont 72 700 moveto\n"
    "/VorelProbeSerif /Font resourcestatus { pop pop (font present) } { (font absent) } ifelse\n"
    "show showpage\n";

// Gives each test its own directory, print service and test font, so jobs counted in one test
// can't come from another. Tests build a command line, run it with run or runScript, then fetch
// the captured job and render it.
class PrinterScripts : public ::testing::Test {
  protected:
    // CUPS allows glob characters in a printer's name: the scripts run in a
    // directory where an unquoted one would name another file.
    PrinterScripts()
        : cups({{"lw", true, true}, {"Alpha"}, {"zulu", false}, {kGlobPrinter}})
    {
    }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so tests may take the service
        // and the font as present.
        ASSERT_TRUE(cups.started()) << cups.error();
        // A real font under a name no interpreter knows, so that only a
        // job that carried it can make it known.
        ChildResult ascii = harness::runChild(
            {"t1ascii", "/usr/share/fonts/X11/Type1/NimbusRoman-Regular.pfb", temp / "nr.pfa"});
        ASSERT_TRUE(ascii.exited && ascii.exitCode == 0) << ascii.output;
        std::string font = ReadWholeFile(temp / "nr.pfa");
        // The searched text is 30 characters long: 10 for "/FontName " and 20 for
        // "/NimbusRoman-Regular". The replacement doesn't contain it, so the loop ends once each
        // occurrence is changed.
        for (size_t at; (at = font.find("/FontName /NimbusRoman-Regular")) != std::string::npos;)
            font.replace(at, 30, "/FontName /VorelProbeSerif");
        pfa = temp / "probe.pfa";
        WriteWholeFile(pfa, font);
        WriteWholeFile(temp / "probe.ps", kFontProbe);
        // The file that the glob printer's name would match; its content doesn't matter.
        WriteWholeFile(temp / "odd-e", "");
    }

    // Runs the command line as system() does, in the temporary directory.
    ChildResult run(const std::string& line, const PrivateCups* service = nullptr)
    {
        // A test may bring a second service, for instance one without a default printer; otherwise
        // the fixture's own is used.
        const PrivateCups& via = service ? *service : cups;
        return harness::runChild({"/bin/sh", "-c", "cd " + Q(temp.path()) + " && " + line},
                                 via.environment(), 60);
    }

    // Hands the arguments to the script directly, with no command line for a shell to parse, so
    // empty, multi-line and very long values arrive exactly as given. env -C sets the same working
    // directory that run reaches with cd.
    ChildResult runScript(const std::string& script, const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {"env", "-C", temp.path(), "/bin/sh",
                                         scriptsDirectory() + "/" + script};
        argv.insert(argv.end(), args.begin(), args.end());
        return harness::runChild(argv, cups.environment(), 60);
    }

    // The only job the printer received.
    std::string onlyJob(const std::string& printer)
    {
        // After the first job arrives, waiting for idle gives an unwanted second one time to show
        // up. No job, several jobs and a timeout all give an empty string, which callers must
        // check before they read the file.
        if (!cups.waitForJobs(printer, 1, 20000) || !cups.waitUntilIdle(20000))
            return "";
        std::vector<std::string> jobs = cups.jobFiles(printer);
        return jobs.size() == 1 ? jobs[0] : "";
    }

    // Looks at the rejecting queue as well. A service that doesn't become idle in time counts as a
    // failure, since a job could still be on its way.
    bool nothingPrinted()
    {
        if (!cups.waitUntilIdle(20000))
            return false;
        for (const char* printer : {"lw", "Alpha", "zulu", kGlobPrinter})
            if (!cups.jobFiles(printer).empty())
                return false;
        return true;
    }

    // Members are destroyed in reverse order, so the service ends before the directory object the
    // tests work in.
    TempDir temp;
    PrivateCups cups;
    // Path of the renamed font in PFA form, set by SetUp. A test may rewrite the file, as it
    // belongs to that test alone.
    std::string pfa;
};

// The argument is taken as finished shell text and is not quoted here, so callers quote each value
// themselves.
std::string installerLine(const std::string& verbAndArguments)
{
    return "/bin/sh " + Q(scriptsDirectory()) + "/VorelKernwrightPrinterScript " +
           verbAndArguments + "\n";
}

// ---- The installer's script ------------------------------------------------

TEST_F(PrinterScripts, ListPrinterFontsPrintsWhatThePrinterHolds)
{
    // The glob name is used on purpose: the job must reach that very queue, and the name must also
    // appear unchanged in the heading of the printed list.
    ChildResult listed = run(installerLine("ListPrinterFonts " + Q(kGlobPrinter)));
    EXPECT_TRUE(listed.exited && listed.exitCode == 0) << listed.output;
    EXPECT_EQ(listed.output, "");
    std::string job = onlyJob(kGlobPrinter);
    ASSERT_NE(job, "") << cups.log();
    // The printer answers the query on paper; here Ghostscript is the printer.
    PrintedText text = harness::readPrintedText(job);
    ASSERT_TRUE(text.rendered) << text.messages;
    ASSERT_FALSE(text.pages.empty());
    EXPECT_TRUE(Holds(text.pages[0], "Fonts on printer odd*[name]")) << text.pages[0];
    EXPECT_TRUE(Holds(text.all(), "NimbusRoman-Regular"));
    EXPECT_TRUE(Holds(text.all(), "NimbusSans-Bold"));
    EXPECT_TRUE(Holds(text.pages.back(), "fonts in all.")) << text.pages.back();
}

TEST_F(PrinterScripts, DownLoadToRamLeavesTheFontInPrinterMemory)
{
    // A scratch file name that the caller chooses and passes to the script. The script must not
    // leave the file behind, which is checked after the run.
    const std::string tempName = temp / "kwrAAAA";
    ChildResult sent = run("/bin/sh  " + Q(scriptsDirectory()) +
                           "/VorelKernwrightPrinterScript  DownLoadToRAM  " + Q("lw") + "  0  " +
                           Q(pfa) + "  " + Q(tempName) + "\n");
    EXPECT_TRUE(sent.exited && sent.exitCode == 0) << sent.output;
    EXPECT_EQ(sent.output, "");
    EXPECT_FALSE(fs::exists(tempName));
    std::string job = onlyJob("lw");
    ASSERT_NE(job, "") << cups.log();
    // The job must hold the font file as one unbroken piece, byte for byte.
    EXPECT_TRUE(Holds(ReadWholeFile(job), ReadWholeFile(pfa)));

    // A printer runs each job under its job server: the font must outlive
    // the download job and serve the next one. Without the download, the
    // next job finds no such font.
    const std::string jobs = temp / "jobs.ps";
    // Byte 4, control-D, ends a job under the job server. Ghostscript so sees two jobs in a row,
    // the download and then the probe, and the font has to survive the boundary between them.
    WriteWholeFile(jobs, ReadWholeFile(job) + "\004" + kFontProbe);
    PrintedText after = harness::readPrintedText(jobs, {"-dJOBSERVER"});
    EXPECT_TRUE(after.rendered) << after.messages;
    EXPECT_TRUE(Holds(after.all(), "font present")) << after.all() << after.messages;
    // The control run: the same probe without the download must say "absent", or "present" above
    // would prove nothing.
    PrintedText alone = harness::readPrintedText(temp / "probe.ps", {"-dJOBSERVER"});
    EXPECT_TRUE(Holds(alone.all(), "font absent")) << alone.all();
}

// The font reaches the disk whole, whatever lines it holds: here one that
// once ended the copy, followed by code that would have run on the printer.
TEST_F(PrinterScripts, DownLoadToDiskStoresTheFontProgramOnThePrinterDisk)
{
    // The extra lines go in right after the font's first line, so the header that marks it as a
    // font stays first. If the copy stopped at the marker, the next line would run and create
    // fonts/ran.
    std::string font = ReadWholeFile(pfa);
    font.insert(font.find('\n') + 1,
                "%%EndVorelFontData\n(fonts/ran) (w) file closefile\n%%EndVorelFontData");
    WriteWholeFile(pfa, font);
    ChildResult sent = run("/bin/sh " + Q(scriptsDirectory()) +
                           "/VorelKernwrightPrinterScript  DownLoadToDisk  " + Q(kGlobPrinter) + "  " +
                           Q("VorelProbeSerif") + "  " + Q(pfa) + "  " + Q(temp / "kwrBBBB") +
                           "\n");
    EXPECT_TRUE(sent.exited && sent.exitCode == 0) << sent.output;
    EXPECT_EQ(sent.output, "");
    std::string job = onlyJob(kGlobPrinter);
    ASSERT_NE(job, "") << cups.log();

    // The printer's disk: a directory holding fonts/.
    const std::string disk = temp / "disk";
    // The directory must exist before the job runs, because opening a file in PostScript doesn't
    // create directories.
    fs::create_directories(disk + "/fonts");
    PrintedText stored = harness::readPrintedText(job, {"--permit-file-write=fonts/"}, disk);
    EXPECT_TRUE(stored.rendered) << stored.messages;
    // Compared with the altered font, inserted lines included, so a copy cut short at the marker
    // fails here.
    EXPECT_EQ(ReadWholeFile(disk + "/fonts/VorelProbeSerif"), font);
    EXPECT_FALSE(fs::exists(disk + "/fonts/ran")) << "part of the font ran as code";
}

// Both programs print a font sample through their own script's PrintSample.
TEST_F(PrinterScripts, PrintSampleCarriesTheFontToThePrinter)
{
    // printedOn is the queue where the job is expected. It differs from printer only in the row
    // that leaves the choice to the default.
    struct Case {
        const char* script;
        std::string printer, printedOn;
    } cases[] = {
        {"VorelKernwrightPrinterScript", "lw", "lw"},
        {"VorelKernwrightPrinterScript", kGlobPrinter, kGlobPrinter},
        {"qenprt.scr", kGlobPrinter, kGlobPrinter},
        {"qenprt.scr", "", "lw"},  // an empty printer: the default one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " to \"" + c.printer + "\"");
        // The cases share one service, so each waits for one job more than its queue already had.
        // The last case finds one job on lw from the first case and waits for the second.
        size_t before = cups.jobFiles(c.printedOn).size();
        ChildResult sent = run("/bin/sh " + Q(scriptsDirectory()) + "/" + c.script +
                               "  PrintSample  " + Q(c.printer) + "  " + Q(pfa) + " " +
                               Q("VorelProbeSerif") + "\n");
        EXPECT_TRUE(sent.exited && sent.exitCode == 0) << sent.output;
        EXPECT_EQ(sent.output, "");
        ASSERT_TRUE(cups.waitForJobs(c.printedOn, before + 1, 20000)) << cups.log();
        std::string job = cups.jobFiles(c.printedOn).back();
        // The probe runs after the sample in the same interpreter.
        PrintedText text = harness::readPrintedText(temp / "probe.ps", {job});
        ASSERT_TRUE(text.rendered) << text.messages;
        // One page comes from the sample and one from the probe, in that order, which the indexes
        // below rely on.
        ASSERT_EQ(text.pages.size(), 2u);
        EXPECT_TRUE(Holds(text.pages[0], "VorelProbeSerif")) << text.pages[0];
        EXPECT_TRUE(Holds(text.pages[0], "The quick brown fox jumps over the lazy dog"));
        EXPECT_TRUE(Holds(text.pages[1], "font present"));
    }
}

TEST_F(PrinterScripts, OutsideTextNeverRunsAsCommandOrPostScript)
{
    // A FontName is read from a font file: it reaches the page as text.
    const std::string name = "Evil)show(x$(touch canary)`touch canary`;\\";
    // The name attacks both languages: its parenthesis would close a PostScript string, and the
    // dollar form, backquotes and semicolon mean something to the shell. run works in the
    // temporary directory, so a touch that was carried out would leave the canary there.
    ChildResult sent = run(installerLine("PrintSample " + Q("lw") + " " + Q(pfa) + " " + Q(name)));
    EXPECT_TRUE(sent.exited && sent.exitCode == 0) << sent.output;
    std::string job = onlyJob("lw");
    ASSERT_NE(job, "");
    PrintedText text = harness::readPrintedText(job);
    EXPECT_TRUE(text.rendered) << text.messages;
    EXPECT_TRUE(Holds(text.all(), "Evil)show(x$(touch canary)")) << text.all();
    EXPECT_FALSE(fs::exists(temp / "canary"));
}

// Each row is what the script receives; none of them prints anything.
TEST_F(PrinterScripts, RefusesWhatItCannotPrint)
{
    // The same typeface in its binary form, which the script has to tell from PFA.
    const std::string pfb = "/usr/share/fonts/X11/Type1/NimbusRoman-Regular.pfb";
    const std::string tempName = temp / "kwrCCCC";
    // Status 2 goes with an unknown verb or a wrong number of arguments, status 1 with a value
    // that is refused. The row with "my" and "printer's" apart is the spaced name split into two
    // words. The 128 letters are one more than the usual limit of 127 for a PostScript name.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"ListPrinterFonts", "my printer's"}, 1, "\"my printer's\""},
        {{"PrintSample", "my printer's", pfa, "VorelProbeSerif"}, 1, "\"my printer's\""},
        {{"ListPrinterFonts", "zulu"}, 1, "\"zulu\""},
        {{"ListPrinterFonts", "my", "printer's"}, 2, "usage"},
        {{"ListPrinterFonts"}, 2, "usage"},
        {{"Format", "lw"}, 2, "usage"},
        {{"DownLoadToRAM", "lw", "0 exitserver", pfa, tempName}, 1, "password must be a number"},
        {{"DownLoadToRAM", "lw", "0", pfb, tempName}, 1, "is not a font in PFA form"},
        {{"DownLoadToDisk", "lw", "../fonts/x", pfa, tempName}, 1, "unusable FontName"},
        {{"DownLoadToDisk", "lw", ".hidden", pfa, tempName}, 1, "unusable FontName"},
        {{"DownLoadToDisk", "lw", "", pfa, tempName}, 1, "unusable FontName"},
        {{"DownLoadToDisk", "lw", "Bad\nName", pfa, tempName}, 1, "unusable FontName"},
        {{"DownLoadToDisk", "lw", std::string(128, 'N'), pfa, tempName}, 1, "unusable FontName"},
        {{"PrintSample", "lw", temp / "missing.pfa", "X"}, 1, "cannot read the font"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Each argument is cut to 20 characters, so that the long name doesn't flood a failure
        // message.
        for (const std::string& a : c.args)
            shown += "[" + a.substr(0, 20) + "]";
        ChildResult refused = runScript("VorelKernwrightPrinterScript", c.args);
        EXPECT_TRUE(refused.exited) << shown;
        EXPECT_EQ(refused.exitCode, c.status) << shown << refused.output;
        EXPECT_TRUE(Holds(refused.output, c.says)) << shown << refused.output;
    }
    // Checked once after all rows, since one job from any of them is enough to fail.
    EXPECT_TRUE(nothingPrinted());
    EXPECT_FALSE(fs::exists(tempName));
}

// ---- The catalog program's script and the order form -----------------------

// An order as the catalog program hands it to its edit script.
struct Order {
    // The defaults are plausible and need care in places: the address has an apostrophe, which
    // would end a single-quoted sed expression if it were written as it is.
    std::string name = "Ada Lovelace", company = "Analytical Engines", address = "12 St James's Square",
                city = "London", state = "England", zip = "SW1Y 4JH", phone = "+44 20 7946 0000",
                fax = "+44 20 7946 0001", vat = "GB 123 4567 89";
    int number = 7;
    int payment = 0;  // visa, mastercard, amex, eurocard, check, intlMo
    std::string holder = "A. A. Lovelace", card = "4111 1111 1111 1111", month = "09", year = "29";
    // The last two digits of a code are printed after a hyphen, so 10112 appears as 101-12. The
    // order of the list decides the item numbers and the page each item lands on.
    std::vector<std::pair<int, std::string>> items;  // product code, name
};

// Indexed by Order::payment, for values 0 to 3 only; editScript checks this before it looks here.
const char* const kCardNames[] = {"Visa", "MasterCard", " American Express", "EuroCard"};
// Indexed by Order::payment, 0 to 5. The last three share one word because the form has no box to
// tick for them.
const char* const kPaymentWords[] = {"visa", "mc", "amex", "empty", "empty", "empty"};
const char kOrderDate[] = "Thu Dec 17 07:12:14 2026";

// A value as the program puts it in the edit: the data of a PostScript
// string, each byte an octal escape, then made ready for a single-quoted
// sed replacement (each backslash doubled).
std::string text(const std::string& value)
{
    std::string out;
    // The unsigned type keeps bytes above 127 positive: 0xF8 becomes 370 in octal, where a
    // negative value would print as a much longer number.
    for (unsigned char c : value) {
        char octal[8];
        // "A" is 65, so it becomes two backslashes and 101; sed turns the pair into one backslash,
        // and PostScript reads \101 as "A". The result holds only backslashes and digits, so no
        // quote, delimiter, ampersand or form key can occur in it. With the final NUL it takes 6
        // of the 8 bytes.
        snprintf(octal, sizeof octal, "\\\\%03o", c);
        out += octal;
    }
    return out;
}

// The key is a sed pattern and the value goes in raw, so callers pass the output of text or a
// fixed string without "@" or a quote. With no g flag, only the first match on a line is replaced.
// The trailing backslash continues the command on the next line.
std::string replace(const std::string& key, const std::string& value)
{
    return "  -e 's@" + key + "@" + value + "@' \\\n";
}

// The edit script of one page (0-based) of the order.
std::string editScript(const Order& o, int page)
{
    // Rounds up to pages of 12: 12 items give 11 / 12 + 1 = 1, 13 give 2 and 25 give 3. An order
    // without items still has one page.
    int pages = o.items.empty() ? 1 : (static_cast<int>(o.items.size()) - 1) / 12 + 1;
    std::string s = "sed \\\n";
    // The key is the sample text on the form. On a single page it is replaced with nothing, so no
    // page line is printed.
    s += replace("Page 1 of 7", pages == 1 ? "" : text("Page " + std::to_string(page + 1) + " of " +
                                                           std::to_string(pages)));
    const std::pair<const char*, const std::string*> owner[] = {
        {"NAME", &o.name},   {"ORGANIZATION", &o.company}, {"ADDRESS", &o.address},
        {"CITY", &o.city},   {"STATE", &o.state},          {"ZIP", &o.zip},
        {"PHONE", &o.phone}, {"FAX", &o.fax}};
    // sed applies the edits in this order to each line, so later keys are also searched for in
    // values already put in. Only the octal form keeps a company called "FAX" from being replaced
    // by the fax number.
    for (const auto& [key, value] : owner)
        s += replace(key, text(*value));
    s += replace("ORDERDATE", text(kOrderDate));
    s += replace("ORDERNUMBER", text(std::to_string(o.number)));
    s += replace("VATNUMBER", text(o.vat));
    s += replace("PLATFORM", text("UNIX/Sun"));
    // The first four payments are cards. For the others the card fields must be emptied
    // explicitly, or the form's own key words would be printed.
    if (o.payment < 4) {
        s += replace("CARDTYPE", text(kCardNames[o.payment]));
        s += replace("CARDHOLDER", text(o.holder));
        s += replace("CARDNUMBER", text(o.card));
        s += replace("EXPIRATIONDATE", text(o.month + "/" + o.year));
    } else {
        s += replace("CARDTYPE", text("Payment Enclosed"));
        s += replace("CARDHOLDER", "");
        s += replace("CARDNUMBER", "");
        s += replace("EXPIRATIONDATE", "");
    }
    // All twelve slots are edited on each page, used or not, so that no key stays on the form.
    for (int k = 1; k <= 12; k++) {
        char slot[16];
        // The dot is escaped because the key is a pattern; bare, it would match any character
        // after the number.
        snprintf(slot, sizeof slot, "I%02d\\.", k);
        // Counts from 0 over the whole order: slot 1 of page 2 is 2 * 12 + 1 - 1 = 24, the 25th
        // item.
        size_t item = static_cast<size_t>(page * 12 + k - 1);
        // The closing parenthesis is part of the key so that PROD1 doesn't also match the start of
        // PROD10, PROD11 and PROD12. Each replacement has to put it back, since it ends the
        // PostScript string.
        std::string prod = "PROD" + std::to_string(k) + ")";
        std::string desc = "DESC" + std::to_string(k) + ")";
        if (item < o.items.size()) {
            char code[32];
            int c = o.items[item].first;
            // The zero padding matters for small remainders: 101 becomes 1-01 and 1234 becomes
            // 12-34.
            snprintf(code, sizeof code, "%d-%02d", c / 100, c % 100);
            s += replace(slot, text(std::to_string(item + 1) + "."));
            s += replace(prod, text(code) + ")");
            s += replace(desc, text(o.items[item].second) + ")");
        } else {
            // A free slot loses its number and its texts, but both strings are still closed.
            s += replace(slot, "");
            s += replace(prod, ")");
            s += replace(desc, ")");
        }
    }
    // Ends the continued sed command with its input file and then appends two more files. The
    // three names are positional parameters, filled in by whatever runs the edit script.
    return s + "$1; cat $2 $3\n";
}

// Adds the catalog program's side to the fixture: an order becomes an edit script in a file,
// qenprt.scr is run on it, and the captured page is read back as text.
class OrderForms : public PrinterScripts {
  protected:
    // Writes the page's edit script as the program does (mode 0600) and
    // runs the printer script on it.
    ChildResult printPage(const Order& order, int page, const std::string& printer,
                          const PrivateCups* service = nullptr)
    {
        const std::string script = temp / ("qen-page" + std::to_string(page));
        WriteWholeFile(script, editScript(order, page));
        // Without an execute bit the file can't be started as a program, so the printer script has
        // to have a shell read it.
        chmod(script.c_str(), 0600);
        return printWith(printer, script, kPaymentWords[order.payment], service);
    }

    // Takes the script path and the payment word separately, so tests can pass broken ones. An
    // empty printer selects the PrintOrderDefault verb, with NONE holding the printer's place so
    // that the later arguments keep their positions.
    ChildResult printWith(const std::string& printer, const std::string& script,
                          const std::string& payment, const PrivateCups* service = nullptr)
    {
        std::string verb = printer.empty() ? "PrintOrderDefault" : "PrintOrder";
        std::string line = "/bin/sh " + Q(scriptsDirectory()) + "/qenprt.scr " + verb + " " +
                           Q(printer.empty() ? "NONE" : printer) + " " + Q(script) + " " +
                           Q(payment);
        return run(line, service);
    }

    // The page the printer received, read back.
    std::string printedPage(const std::string& printer)
    {
        // Failures come back as text in place of the page, so the caller's comparison fails and
        // its message tells the reason. The queue must have received exactly one job in this test.
        std::string job = onlyJob(printer);
        if (job.empty())
            return "no job: " + cups.log();
        PrintedText text = harness::readPrintedText(job);
        if (!text.rendered || text.pages.size() != 1)
            return "not one page: " + text.messages;
        return text.pages[0];
    }
};

Order twelveItems()
{
    Order order;
    // Codes 10101 to 10112 print as 101-01 to 101-12, and twelve items fill one page with no slot
    // free.
    for (int i = 0; i < 12; i++)
        order.items.push_back({10101 + i, "Item " + std::to_string(i + 1)});
    // Index 3 is the fourth slot. Its four-digit code shows that the split is made from the right:
    // 12-34, not 123-4.
    order.items[3] = {1234, "Nimbus Roman Bold"};
    return order;
}

TEST_F(OrderForms, OnePageCarriesEveryDetail)
{
    Order order = twelveItems();
    ChildResult printed = printPage(order, 0, kGlobPrinter);
    EXPECT_TRUE(printed.exited && printed.exitCode == 0) << printed.output;
    EXPECT_EQ(printed.output, "");
    std::string page = printedPage(kGlobPrinter);

    const std::pair<const char*, std::string> fields[] = {
        {"Name:", order.name},          {"Organization:", order.company},
        {"Address:", order.address},    {"City:", order.city},
        {"State or country:", order.state}, {"Postcode:", order.zip},
        {"Phone:", order.phone},        {"Fax:", order.fax},
        {"VAT number:", order.vat},     {"Order date:", kOrderDate},
        {"Order number:", "7"},         {"Platform:", "UNIX/Sun"},
        {"Card:", "Visa"},              {"Card holder:", order.holder},
        {"Card number:", order.card},   {"Expires:", "09/29"},
    };
    // Label and value must stand on the same line, so a value that landed in another field is
    // noticed.
    for (const auto& [label, value] : fields)
        EXPECT_TRUE(Holds(LineWith(page, label), value)) << label << "\n" << page;
    EXPECT_FALSE(Holds(page, "Page")) << page;  // a single page has no page line
    EXPECT_TRUE(Holds(LineWith(page, "Nimbus Roman Bold"), "4.")) << page;
    EXPECT_TRUE(Holds(LineWith(page, "Nimbus Roman Bold"), "12-34")) << page;
    EXPECT_TRUE(Holds(LineWith(page, "Item 12"), "12.")) << page;
    EXPECT_TRUE(Holds(LineWith(page, "Item 12"), "101-12")) << page;
    EXPECT_FALSE(Holds(page, "PROD")) << page;
    // No value of this order has a closing parenthesis, so one on the page would be left over from
    // a PROD or DESC edit.
    EXPECT_FALSE(Holds(page, ")")) << page;
}

TEST_F(OrderForms, AnyTextPrintsAsTyped)
{
    Order order;
    order.name = "O'Hara & Sons @ \\ Ltd\nsecond line";
    order.company = "FAX ZIP CITY PHONE Ltd";  // keys the edit replaces after this one
    order.address = "DESC1) I01. PROD12) EXPIRATIONDATE";
    // The literal is split because a hex escape takes as many hex digits as follow: without the
    // break, the "be" of "benhavn" would be read as part of it.
    order.city = "K\xf8" "benhavn";  // Latin-1, as the text fields hold it
    order.holder = "(unbalanced";
    order.items = {{101, "Caf\xe9 (Bold) & 100% \\ NAME"}};
    ChildResult printed = printPage(order, 0, "lw");
    EXPECT_TRUE(printed.exited && printed.exitCode == 0) << printed.output;
    std::string page = printedPage("lw");

    EXPECT_TRUE(Holds(LineWith(page, "Name:"), "O'Hara & Sons @ \\ Ltd")) << page;
    EXPECT_TRUE(Holds(page, "second line")) << page;
    EXPECT_TRUE(Holds(LineWith(page, "Organization:"), order.company)) << page;
    EXPECT_TRUE(Holds(LineWith(page, "Address:"), order.address)) << page;
    // The order holds Latin-1 bytes, but the page is read back as UTF-8, so the expected text is
    // written with the Unicode character.
    EXPECT_TRUE(Holds(LineWith(page, "City:"), "K\u00f8benhavn")) << page;
    EXPECT_TRUE(Holds(LineWith(page, "Card holder:"), "(unbalanced")) << page;
    EXPECT_TRUE(Holds(LineWith(page, "1-01"), "Caf\u00e9 (Bold) & 100% \\ NAME")) << page;
}

TEST_F(OrderForms, EachPageIsOneJobInPageOrder)
{
    Order order;
    // 25 items make pages of 12, 12 and 1, so the last page has one used slot and eleven free
    // ones.
    for (int i = 0; i < 25; i++)
        order.items.push_back({20101 + i, "Product " + std::to_string(i + 1)});
    for (int p = 0; p < 3; p++) {
        ChildResult printed = printPage(order, p, "lw");
        EXPECT_TRUE(printed.exited && printed.exitCode == 0) << printed.output;
    }
    ASSERT_TRUE(cups.waitForJobs("lw", 3, 20000)) << cups.log();
    std::vector<std::string> jobs = cups.jobFiles("lw");
    ASSERT_EQ(jobs.size(), 3u);
    // The jobs are compared by position: job 0 must be page 1, as the pages were sent one after
    // another.
    for (int p = 0; p < 3; p++) {
        PrintedText text = harness::readPrintedText(jobs[static_cast<size_t>(p)]);
        ASSERT_TRUE(text.rendered) << text.messages;
        ASSERT_EQ(text.pages.size(), 1u);
        EXPECT_TRUE(Holds(text.pages[0], "Page " + std::to_string(p + 1) + " of 3"));
    }
    std::string last = harness::readPrintedText(jobs[2]).pages[0];
    EXPECT_TRUE(Holds(LineWith(last, "Product 25"), "25.")) << last;
    EXPECT_TRUE(Holds(LineWith(last, "Product 25"), "201-25")) << last;
    // The free slots print nothing: the item rows end with the first.
    std::string rows = last.substr(last.find("Description"));
    // Cuts the text down to the item rows, from the column heading to the sentence below the
    // table, because dots elsewhere on the page would spoil the count.
    rows = rows.substr(0, rows.find("Please send"));
    // "25." has the only dot in a correct row, since neither 201-25 nor "Product 25" has one. A
    // second dot would mean that a free slot kept its number.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '.'), 1) << rows;
}

TEST_F(OrderForms, ThePaymentTicksItsBox)
{
    // The ticked box and the printed card name are listed apart because they can differ: EuroCard
    // is named on the form but has no box.
    struct Case {
        int payment;
        const char* ticked;  // the box's label, or none
        const char* card;
    } cases[] = {
        {0, "Visa", "Visa"},
        {1, "MasterCard", "MasterCard"},
        {2, "American Express", "American Express"},
        {3, nullptr, "EuroCard"},
        {4, nullptr, "Payment Enclosed"},
        {5, nullptr, "Payment Enclosed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kPaymentWords[c.payment] + std::string(" ") + c.card);
        Order order = twelveItems();
        order.payment = c.payment;
        // All six orders go to the same queue, so each round waits for one job more than it found
        // and then takes the last.
        size_t before = cups.jobFiles("lw").size();
        ChildResult printed = printPage(order, 0, "lw");
        ASSERT_TRUE(printed.exited && printed.exitCode == 0) << printed.output;
        ASSERT_TRUE(cups.waitForJobs("lw", before + 1, 20000));
        PrintedText text = harness::readPrintedText(cups.jobFiles("lw").back());
        ASSERT_EQ(text.pages.size(), 1u) << text.messages;
        const std::string& page = text.pages[0];
        for (const char* box : {"Visa", "MasterCard", "American Express"}) {
            std::string line = LineWith(page, box);
            // Keeps what stands left of the label and drops trailing spaces, so a ticked box ends
            // in X. If there are only spaces, the search gives npos, npos + 1 wraps to 0, and the
            // whole text is erased.
            std::string before = line.substr(0, line.find(box));
            before.erase(before.find_last_not_of(' ') + 1);
            bool tickedHere = !before.empty() && before.back() == 'X';
            // The pointer is tested first, as a string must not be built from null; rows without a
            // box then expect false for all three labels.
            EXPECT_EQ(tickedHere, c.ticked && std::string(c.ticked) == box) << line;
        }
        EXPECT_TRUE(Holds(LineWith(page, "Card:"), c.card)) << page;
        // The order still carries a holder and a card number here, so this shows that they are
        // held back and not merely missing.
        if (c.payment >= 4) {
            EXPECT_FALSE(Holds(page, order.holder));
            EXPECT_FALSE(Holds(page, order.card));
        }
    }
}

TEST_F(OrderForms, WithoutAChosenPrinterTheDefaultOneOrStandardOutputGetsThePage)
{
    Order order = twelveItems();
    ChildResult toDefault = printPage(order, 0, "");
    EXPECT_TRUE(toDefault.exited && toDefault.exitCode == 0) << toDefault.output;
    EXPECT_EQ(toDefault.output, "");
    EXPECT_TRUE(Holds(printedPage("lw"), order.name));

    // Neither queue is marked as the default, so the script has no printer to fall back on.
    PrivateCups noDefault({{"Alpha"}, {"beta"}});
    ASSERT_TRUE(noDefault.started()) << noDefault.error();
    ChildResult toOutput = printPage(order, 0, "", &noDefault);
    EXPECT_TRUE(toOutput.exited && toOutput.exitCode == 0);
    // The page must be the very first thing on standard output, as a message ahead of it would
    // spoil the PostScript.
    ASSERT_EQ(toOutput.output.compare(0, 4, "%!PS"), 0) << toOutput.output.substr(0, 200);
    WriteWholeFile(temp / "stdout.ps", toOutput.output);
    PrintedText text = harness::readPrintedText(temp / "stdout.ps");
    EXPECT_TRUE(text.rendered) << text.messages;
    EXPECT_TRUE(Holds(text.all(), order.name));
    // Both queues are looked at only once the service is idle, to show that the page went to
    // standard output and not to a printer as well.
    EXPECT_TRUE(noDefault.waitUntilIdle(20000));
    EXPECT_TRUE(noDefault.jobFiles("Alpha").empty());
    EXPECT_TRUE(noDefault.jobFiles("beta").empty());
}

TEST_F(OrderForms, FailuresAreReportedAndPrintNothing)
{
    Order order = twelveItems();
    const std::string good = temp / "good-edit";
    WriteWholeFile(good, editScript(order, 0));
    const std::string broken = temp / "broken-edit";
    // The s command lacks its final delimiter, so sed fails. The cat after the semicolon still
    // runs and can end the edit script with status 0, so that status alone doesn't reveal the
    // failure.
    WriteWholeFile(broken, "sed \\\n  -e 's@NAME@' \\\n$1; cat $2 $3\n");
    struct Case {
        std::string printer, script, payment;
        const char* says;
    } cases[] = {
        {"my printer's", good, "visa", "\"my printer's\""},
        {"zulu", good, "visa", "\"zulu\""},
        {"lw", broken, "visa", "could not be filled in"},
        {"lw", temp / "missing-edit", "visa", "cannot read the edit script"},
        {"lw", good, "cash", "unknown payment \"cash\""},
    };
    for (const Case& c : cases) {
        ChildResult failed = printWith(c.printer, c.script, c.payment);
        EXPECT_TRUE(failed.exited && failed.exitCode != 0) << c.says;
        EXPECT_TRUE(Holds(failed.output, c.says)) << failed.output;
    }
    // One check for all the rows, which also covers jobs that a script might send before it
    // reports its failure.
    EXPECT_TRUE(nothingPrinted());
}

}  // namespace
