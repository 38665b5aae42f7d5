// List Printer Fonts and Download Printer Fonts as a user runs them, and the
// printer script's verbs behind them: first with a script that notes what it
// receives (its arguments, and the files they name as they were while it
// ran), then with the installer's own script from the build's installer
// tree and a print service of the test's own, whose printers keep each job
// as a file.
#include <gtest/gtest.h>

#include "EngineFixture.h"

#include "Commands.h"
#include "FontChooser.h"
#include "PfaConversion.h"
#include "PrinterOperations.h"
#include "PrintService.h"

#include "Harness.h"

#include <Xm/List.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace engine_test;

namespace {

// The print service of the tests after the first: lw (the default) and Alpha.
std::unique_ptr<harness::PrivateCups> gCups;

// Starts the service at the first call, not at program start, so that the first test can run
// without one. A failed start is kept and not tried again; callers assert started() and print
// error().
harness::PrivateCups& PrintService()
{
    if (!gCups) {
        gCups = std::make_unique<harness::PrivateCups>(
            std::vector<harness::PrinterSpec>{{"lw", true, true}, {"Alpha"}});
        if (gCups->started())
            gCups->useForThisProcess();
    }
    return *gCups;
}

// Stops the service after the last test, instead of leaving it to the destruction of globals. If
// no test asked for the service there is nothing to reset.
class StopPrintService : public testing::Environment {
  public:
    void TearDown() override { gCups.reset(); }
};

// Which button to press in each dialog, by the dialog's name, for tests that simply acknowledge
// whatever comes up.
std::map<std::string, std::string> Agreeing()
{
    return {{"infodialog", "OK"}, {"okdialog", "OK"}, {"errordialog", "OK"}};
}

// The temporary directory of the program and its children while this exists.
class TemporaryDirectory {
  public:
    // An unset TMPDIR and an empty one are different things, so _hadOne is kept beside the value.
    // The value is copied because setenv may invalidate what getenv returned.
    TemporaryDirectory() : _scratch("tmp")
    {
        const char* kept = getenv("TMPDIR");
        _hadOne = kept != nullptr;
        _kept = kept ? kept : "";
        setenv("TMPDIR", _scratch.path().c_str(), 1);
    }
    // This body runs before _scratch is destroyed, so TMPDIR no longer names the directory when it
    // is removed.
    ~TemporaryDirectory()
    {
        if (_hadOne)
            setenv("TMPDIR", _kept.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // A copy would put TMPDIR back a second time, perhaps over a newer value.
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return _scratch.path(); }

  private:
    Scratch _scratch;
    bool _hadOne;
    std::string _kept;
};

// One run of the recording script: its arguments and, for each argument
// that named a file, the file's mode and a copy of what it held.
struct Call {
    // modes and contents are keyed by the argument's position and have entries only where it named
    // a regular file. Reading them with at() therefore also checks that the argument was one: a
    // missing entry throws and fails the test.
    std::vector<std::string> args;
    std::map<size_t, std::string> modes;
    std::map<size_t, std::string> contents;
};

// An installer root whose scripts/ holds a printer script that notes every
// call and fails, as lp would, for the printer "broken".
class RecordingScript {
  public:
    // Points the program at the recording root as soon as it exists; the script is written before
    // the constructor returns, so callers can send at once.
    RecordingScript() : _root("recording"), _use(_root.path())
    {
        mkdir((_root / "scripts").c_str(), 0755);
        mkdir((_root / "calls").c_str(), 0755);
        // The file is created without execute permission and has no interpreter line, so it
        // depends on being handed to a shell.
        std::string script = _root / "scripts/VorelKernwrightPrinterScript";
        FILE* f = fopen(script.c_str(), "w");
        // Each call gets a directory numbered by how many there were before, so the first is 0;
        // calls must not overlap or they would take the same number. Arguments are written without
        // a trailing newline to stay exact, and files are copied at once because temporary ones
        // are gone after the script returns. The doubled percent signs are for fprintf. The
        // printer is the second argument of every verb, and the "broken" test comes last so that a
        // failing call is recorded too.
        fprintf(f,
                "calls='%s'\n"
                "n=$(ls \"$calls\" | wc -l)\n"
                "mkdir \"$calls/$n\"\n"
                "i=0\n"
                "for arg; do\n"
                "  printf '%%s' \"$arg\" >\"$calls/$n/arg.$i\"\n"
                "  if [ -f \"$arg\" ]; then\n"
                "    stat -c %%a \"$arg\" >\"$calls/$n/mode.$i\"\n"
                "    cp \"$arg\" \"$calls/$n/file.$i\"\n"
                "  fi\n"
                "  i=$((i + 1))\n"
                "done\n"
                "if [ \"$2\" = broken ]; then\n"
                "  echo 'lp: The printer or class does not exist.' >&2\n"
                "  exit 1\n"
                "fi\n",
                (_root / "calls").c_str());
        // Closing flushes the text; until then a shell could read an incomplete script.
        fclose(f);
    }

    // Reads the calls back in the order they were made, stopping at the first number without a
    // directory, and the arguments likewise. An empty argument has left an empty file, so it is
    // still counted and later positions do not shift.
    std::vector<Call> calls() const
    {
        std::vector<Call> calls;
        for (size_t n = 0;; n++) {
            std::string dir = _root / ("calls/" + std::to_string(n));
            if (!Exists(dir))
                return calls;
            Call call;
            for (size_t i = 0; Exists(dir + "/arg." + std::to_string(i)); i++) {
                std::string index = std::to_string(i);
                call.args.push_back(ReadText(dir + "/arg." + index));
                if (Exists(dir + "/mode." + index)) {
                    std::string mode = ReadText(dir + "/mode." + index);
                    // stat ends its line with a newline, so "600\n" is cut to "600".
                    call.modes[i] = mode.substr(0, mode.find('\n'));
                    call.contents[i] = ReadText(dir + "/file." + index);
                }
            }
            calls.push_back(call);
        }
    }

  private:
    // The order of these two matters: _use is built from _root's path, and being destroyed first
    // it lets go of the directory before the directory is deleted.
    Scratch _root;
    RootDirectory _use;
};

// The PFA text to expect for a font, made with the program's own converter. Tests that compare
// with it show that the converted font arrived unaltered, not that the conversion itself is right.
std::string PfaOf(int (*convert)(const char*, const char*, char**), const std::string& font)
{
    Scratch scratch("expected");
    std::string pfa = scratch / "font.pfa";
    EXPECT_NE(-1, convert(font.c_str(), pfa.c_str(), nullptr)) << font;
    return ReadText(pfa);
}

// Opens the dialog as the menu command does, then climbs from the printer list to the selection
// box around it, which is what callers need to reach the OK button. The result is null if there is
// no list.
Widget ListDialog()
{
    listfonts(Record());
    harness::processPending(App());
    Widget dialog = Record()->list.printerList;
    while (dialog && !XmIsSelectionBox(dialog))
        dialog = XtParent(dialog);
    return dialog;
}

// Takes the address of the record's field, not its value, so the first test can set the field to
// null and have the dialog made again here.
Widget DownloadDialog()
{
    return ChooserOf(&Record()->download.dialog, downloadfonts);
}

Widget DownloadButton()
{
    return XtNameToWidget(DownloadDialog(), "*workarea.download");
}

// The dialog is asked for first, for its effect only: the printer field is part of it and has to
// exist before the record is read.
Widget PrinterText()
{
    DownloadDialog();
    return XtNameToWidget(Record()->download.printerField, "printertextfield");
}

// The last True makes the toggle run its callbacks, as a click would; otherwise only its
// appearance would change. The dialog keeps the choice for later tests.
void SetDestination(const char* toggle)
{
    XmToggleButtonSetState(XtNameToWidget(DownloadDialog(), (std::string("*") + toggle).c_str()),
                           True, True);
}

// Presses Download and waits until its dialogs have been answered, so answers must exist
// beforehand. A failed ASSERT leaves only this function, and the calling test goes on.
void Download(Answers& answers)
{
    harness::Watchdog watchdog(60000, "a download");
    ASSERT_TRUE(harness::pressButton(DownloadButton()));
    answers.settle();
}

// The fonts of the download tests, each in the form a user may have it.
const std::string& Sources()
{
    // Filled on the first call and shared by the tests after it: a PFB, a PFA and a Macintosh
    // font, so that both conversions and the unconverted path are covered.
    static std::string directory;
    if (directory.empty()) {
        directory = SourceRoot() + "/printing";
        mkdir(directory.c_str(), 0755);
        PutPfb("NimbusSans-Bold", directory, nullptr);
        PutPfa("NimbusMonoPS-Regular", directory);
        PutMacFont("C059-Italic", directory);
    }
    return directory;
}

// What the program writes on standard error while this exists.
class StandardError {
  public:
    // Redirects the descriptor itself, which child processes inherit as well. What was buffered is
    // flushed first so that it goes to the old destination, and fd can be closed once descriptor 2
    // refers to the same file.
    explicit StandardError(const std::string& file) : _file(file)
    {
        fflush(stderr);
        _saved = dup(STDERR_FILENO);
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StandardError() { restore(); }
    StandardError(const StandardError&) = delete;
    StandardError& operator=(const StandardError&) = delete;

    // Ends the capture before reading, because text still buffered reaches the file only through
    // the flush in restore.
    std::string text()
    {
        restore();
        return ReadText(_file);
    }

  private:
    // May run twice, from text() and again from the destructor; -1 marks that the descriptor has
    // been put back. The flush must precede dup2, or captured text would come out on the real
    // standard error.
    void restore()
    {
        if (_saved < 0)
            return;
        fflush(stderr);
        dup2(_saved, STDERR_FILENO);
        close(_saved);
        _saved = -1;
    }

    std::string _file;
    int _saved;
};

// Runs first: the dialogs are made without a print service and are made
// again afterwards, once the printers are there.
TEST(PrinterDialogs, WithoutPrintersNothingCanBeSent)
{
    // A path where nothing listens, so that printers of the machine running the tests cannot
    // appear in the lists.
    setenv("CUPS_SERVER", (Work() + "/no-print-service").c_str(), 1);
    Widget list = ListDialog();
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(ItemTexts(Record()->list.printerList).empty());
    EXPECT_FALSE(XtIsSensitive(XmSelectionBoxGetChild(list, XmDIALOG_OK_BUTTON)));
    EXPECT_FALSE(XtIsSensitive(DownloadButton()));
    char* printer = XmTextFieldGetString(PrinterText());
    EXPECT_STREQ("", printer);
    // XmTextFieldGetString hands back a copy that belongs to the caller.
    XtFree(printer);

    // Choose Printer, even with no printer to list, is wide enough for its
    // title and list, and opens again after the window manager closed it.
    Widget field = Record()->download.printerField;
    Widget choices = harness::findWidget(field, "selectionDialog");
    ASSERT_NE(nullptr, choices);
    // The widget is looked up once and used in both rounds, so the second round also shows that
    // closing the window only hid the dialog.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(harness::pressButton(field, "printerbutton"));
        harness::processPending(App());
        ASSERT_TRUE(harness::isShown(choices));
        Dimension width = 0;
        XtVaGetValues(XtParent(choices), XmNwidth, &width, nullptr);
        EXPECT_GE(width, 240);
        harness::closeWindow(choices);
        harness::processPending(App());
        EXPECT_FALSE(harness::isShown(choices));
    }
    // From here on the private service can be used. Both dialogs were filled while there were no
    // printers, so their shells are destroyed below and made afresh by the next test that asks for
    // them.
    unsetenv("CUPS_SERVER");

    XtDestroyWidget(XtParent(list));
    XtDestroyWidget(XtParent(Record()->download.dialog));
    // Cleared by hand so that the record does not go on pointing at destroyed widgets, which the
    // helpers would take for existing dialogs.
    Record()->list.printerList = nullptr;
    Record()->download.dialog = nullptr;
    harness::processPending(App());
}

TEST(PrinterScript, EachVerbHandsTheScriptItsArgumentsWhole)
{
    ASSERT_TRUE(PrintService().started()) << PrintService().error();
    TemporaryDirectory tmp;
    RecordingScript script;
    Scratch scratch("verbs");
    // Spaces, an apostrophe and double quotes in one name: wherever a command line were put
    // together with careless quoting, the script would see a different or a split argument.
    std::string pfa = scratch / "it's a \"font\".pfa";
    CopyFile(UrwPfbPath("NimbusSans-Bold"), pfa);
    std::string canary = scratch / "canary";
    // Were a shell to evaluate this printer name, either form of substitution would create the
    // canary file, whose absence is checked at the end.
    std::string hostile = "lw$(touch " + canary + ")`touch " + canary + "`";
    // Marks a position in the expected arguments where the name cannot be known beforehand; the
    // loop below then checks its properties instead of its text.
    const char* kTemporary = "(a temporary file)";

    const struct {
        const char* verb;
        std::function<bool(std::string*)> send;
        std::vector<std::string> args;
    } cases[] = {
        {"ListPrinterFonts",
         [](std::string* reason) { return ListPrinterFonts(Record(), "my printer's", reason); },
         {"ListPrinterFonts", "my printer's"}},
        {"DownLoadToRAM",
         [&](std::string* reason) {
             return DownloadToRAM(Record(), "my printer's", pfa.c_str(), reason);
         },
         {"DownLoadToRAM", "my printer's", "0", pfa, kTemporary}},
        {"DownLoadToDisk",
         [&](std::string* reason) {
             return DownloadToDisk(Record(), hostile.c_str(), "NimbusSans-Bold", pfa.c_str(),
                                   reason);
         },
         {"DownLoadToDisk", hostile, "NimbusSans-Bold", pfa, kTemporary}},
        {"PrintSample",
         [&](std::string* reason) {
             return PrintSample(Record(), "", pfa.c_str(), "Nimbus Sans; Bold", reason);
         },
         {"PrintSample", "", pfa, "Nimbus Sans; Bold"}},
    };
    // The script's record grows through all four cases, so the count must be exactly one higher
    // after each: a verb that ran the script twice would fail here.
    size_t calls = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb);
        // Filled in advance so that an empty reason afterwards shows that success cleared it.
        std::string reason = "(unchanged)";
        EXPECT_TRUE(c.send(&reason));
        EXPECT_EQ("", reason);
        std::vector<Call> made = script.calls();
        ASSERT_EQ(++calls, made.size());
        const Call& call = made.back();
        // Counting before comparing also covers the empty printer of PrintSample: it has to arrive
        // as an argument of its own, four in all, and not vanish.
        ASSERT_EQ(c.args.size(), call.args.size());
        for (size_t i = 0; i < c.args.size(); i++) {
            if (c.args[i] != kTemporary) {
                EXPECT_EQ(c.args[i], call.args[i]) << "argument " << i;
                continue;
            }
            // A name made for the script alone, gone once it returned.
            EXPECT_EQ(0u, call.args[i].rfind(tmp.path() + "/kwr", 0)) << call.args[i];
            // The mode was noted by the script while the file existed, and by now the file is
            // gone: readable by its owner alone during the call and removed after it.
            EXPECT_EQ("600", call.modes.at(i));
            EXPECT_FALSE(Exists(call.args[i]));
        }
    }
    EXPECT_FALSE(Exists(canary));
    EXPECT_TRUE(Entries(tmp.path()).empty());
}

TEST(DownloadDialog, SendsEachFontInPfaFormToPrinterMemoryOrDisk)
{
    ASSERT_TRUE(PrintService().started()) << PrintService().error();
    TemporaryDirectory tmp;
    RecordingScript script;
    const std::string pfb = Sources() + "/NimbusSans-Bold.pfb";
    const std::string pfa = Sources() + "/NimbusMonoPS-Regular.pfa";
    const std::string mac = Sources() + "/.HSResource/C059-Italic";

    char* printer = XmTextFieldGetString(PrinterText());
    EXPECT_STREQ("lw", printer) << "the field starts with the default printer";
    XtFree(printer);
    // The dialog is the same one from test to test, so whatever an earlier test left selected
    // would be sent along.
    ClearSelected(DownloadDialog());
    ShowDirectory(DownloadDialog(), Sources());
    // Neither alphabetical nor grouped by format, and the calls below are expected in just this
    // order, which shows that fonts are sent as they were selected.
    AddFonts(DownloadDialog(), {"NimbusSans-Bold", "C059-Italic", "NimbusMonoPS-Regular"});
    XmTextFieldSetString(PrinterText(), const_cast<char*>("my printer's"));
    {
        Answers answers(Agreeing());
        Download(answers);
        // A download that succeeds says nothing.
        EXPECT_TRUE(answers.seen().empty());
    }
    std::vector<Call> calls = script.calls();
    ASSERT_EQ(3u, calls.size());
    // The default destination is the printer's memory.
    for (const Call& call : calls) {
        ASSERT_EQ(5u, call.args.size());
        EXPECT_EQ("DownLoadToRAM", call.args[0]);
        EXPECT_EQ("my printer's", call.args[1]);
        EXPECT_EQ("0", call.args[2]);
    }
    // A PFB and a Macintosh font go as converted copies for the script alone;
    // a PFA font from its own file.
    EXPECT_EQ(0u, calls[0].args[3].rfind(tmp.path() + "/kwr", 0)) << calls[0].args[3];
    // The name of the copy is checked by its beginning only: rfind from position 0 can match
    // nowhere else.
    EXPECT_EQ("600", calls[0].modes.at(3));
    EXPECT_EQ(PfaOf(ConvertPfbToPfa, pfb), calls[0].contents.at(3));
    EXPECT_EQ(0u, calls[1].args[3].rfind(tmp.path() + "/kwr", 0)) << calls[1].args[3];
    EXPECT_EQ(PfaOf(ConvertMacToPfa, mac), calls[1].contents.at(3));
    EXPECT_EQ(pfa, calls[2].args[3]);
    EXPECT_TRUE(Entries(tmp.path()).empty()) << "the copies and names are gone";
    // A font that was sent leaves the list of selected fonts; the next test covers the ones that
    // stay.
    EXPECT_TRUE(ItemTexts(SelectedListOf(DownloadDialog())).empty());

    // To the printer's disk, under its FontName.
    SetDestination("disk");
    AddFonts(DownloadDialog(), {"NimbusSans-Bold"});
    {
        Answers answers(Agreeing());
        Download(answers);
    }
    // The choice would outlast this test, so memory is selected again for those that follow.
    SetDestination("ram");
    // The record still holds the first three calls, which makes this download number four, at
    // index 3.
    calls = script.calls();
    ASSERT_EQ(4u, calls.size());
    ASSERT_EQ(5u, calls[3].args.size());
    EXPECT_EQ("DownLoadToDisk", calls[3].args[0]);
    EXPECT_EQ("my printer's", calls[3].args[1]);
    EXPECT_EQ("NimbusSans-Bold", calls[3].args[2]);
    EXPECT_EQ(PfaOf(ConvertPfbToPfa, pfb), calls[3].contents.at(3));
    EXPECT_EQ(0u, calls[3].args[4].rfind(tmp.path() + "/kwr", 0)) << calls[3].args[4];
    EXPECT_TRUE(Entries(tmp.path()).empty());
}

// What stops a font on its way says why, and the font stays selected.
TEST(DownloadDialog, AFontThatCannotBeSentStaysSelected)
{
    ASSERT_TRUE(PrintService().started()) << PrintService().error();
    TemporaryDirectory tmp;
    Scratch source("unsendable");
    std::string whole = ReadText(UrwPfbPath("NimbusSans-Italic"));
    FILE* f = fopen((source / "NimbusSans-Italic.pfb").c_str(), "w");
    // Only the first 4000 bytes are written, so the conversion runs out of data before the font is
    // complete.
    fwrite(whole.data(), 1, 4000, f);
    fclose(f);
    PutPfa("NimbusMonoPS-Regular", source.path());
    Scratch noScripts("noscripts");

    const std::string truncated = source / "NimbusSans-Italic.pfb";
    const std::string pfa = source / "NimbusMonoPS-Regular.pfa";
    // Each case stops at another stage, which scriptCalls shows: the broken PFB fails in
    // conversion and the missing directory before anything is run, both with 0 calls, while the
    // unknown printer is reported by the script itself, with 1. The entries borrow their paths
    // from truncated and pfa, which therefore have to outlive the table.
    const struct {
        const char* name;
        FontFileEntry font;
        const char* printer;
        bool withScripts;
        const char* dialog;
        std::string says;
        size_t scriptCalls;
    } cases[] = {
        {"a PFB that ends too soon",
         {nullptr, const_cast<char*>(truncated.c_str()), const_cast<char*>("NimbusSans-Italic"),
          FONTFILE_PFB},
         "lw", true, "okdialog", "Unable To Download NimbusSans-Italic:No data available", 0},
        {"a printer the script cannot send to",
         {nullptr, const_cast<char*>(pfa.c_str()), const_cast<char*>("NimbusMonoPS-Regular"),
          FONTFILE_ASCII},
         "broken", true, "okdialog",
         "Unable To Download NimbusMonoPS-Regular:lp: The printer or class does not exist.", 1},
        {"no scripts directory",
         {nullptr, const_cast<char*>(pfa.c_str()), const_cast<char*>("NimbusMonoPS-Regular"),
          FONTFILE_ASCII},
         "lw", false, "errordialog", "Cannot find scripts directory. Check installation", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for every case, so that its calls count from zero.
        RecordingScript script;
        // Declared after the script so that its root takes the place of the script's and is undone
        // first. It stays empty in the cases that have scripts.
        std::optional<RootDirectory> bare;
        if (!c.withScripts)
            bare.emplace(noScripts.path());
        ClearSelected(DownloadDialog());
        // Puts the entry straight into the selected list, without going through the directory
        // listing.
        MergeIntoSelectedList(SelectedListOf(DownloadDialog()), &c.font);
        XmTextFieldSetString(PrinterText(), const_cast<char*>(c.printer));
        Answers answers(Agreeing());
        Download(answers);
        // Together with the next check: the one message expected, in the dialog expected, and no
        // other dialog beside it.
        EXPECT_EQ(std::vector<std::string>{c.says}, answers.textsOf(c.dialog));
        EXPECT_EQ(1u, answers.seen().size());
        EXPECT_EQ(c.scriptCalls, script.calls().size());
        // The font has to remain selected, so that the user can correct the cause and try again.
        EXPECT_EQ(std::vector<std::string>{c.font.fontName},
                  ItemTexts(SelectedListOf(DownloadDialog())));
        EXPECT_TRUE(Entries(tmp.path()).empty());
    }

    // Last, pressing Download with an empty selection, which gets a message of its own.
    ClearSelected(DownloadDialog());
    Answers answers(Agreeing());
    Download(answers);
    EXPECT_EQ(std::vector<std::string>{"No Fonts Selected"}, answers.textsOf("errordialog"));
}

// The installer's own script, as the build's installer tree carries it.
std::string InstallerTree()
{
    // A std::string must not be made from a null pointer, so an unset variable becomes empty text.
    const char* tree = getenv("KERNWRIGHT_TREE");
    return tree ? tree : "";
}

TEST(WithThePrintService, TheListOfFontsIsPrintedOnTheChosenPrinter)
{
    harness::PrivateCups& cups = PrintService();
    ASSERT_TRUE(cups.started()) << cups.error();
    // Checked first so that a tree without the script fails here with its path, not later as a
    // print job that never comes.
    ASSERT_TRUE(Exists(InstallerTree() + "/scripts/VorelKernwrightPrinterScript"));
    RootDirectory tree(InstallerTree());

    Widget dialog = ListDialog();
    Widget list = Record()->list.printerList;
    EXPECT_EQ((std::vector<std::string>{"lw", "Alpha"}), ItemTexts(list)) << "the default first";
    // Motif counts list positions from 1, so 2 is Alpha. Choosing the printer that is not the
    // default proves that the choice is used.
    XmListSelectPos(list, 2, True);
    {
        Answers answers(Agreeing());
        harness::Watchdog watchdog(60000, "List Printer Fonts");
        ASSERT_TRUE(harness::pressButton(XmSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON)));
        answers.settle();
        EXPECT_EQ(std::vector<std::string>{"The list of fonts installed on printer Alpha is "
                                           "currently being printed."},
                  answers.textsOf("infodialog"));
        EXPECT_EQ(1u, answers.seen().size());
    }
    // Pressing OK also closes the dialog; it is opened again further down.
    EXPECT_FALSE(XtIsManaged(dialog));
    // The script returning does not mean that the job has been printed, so its file is waited for
    // before it is read.
    ASSERT_TRUE(cups.waitForJobs("Alpha", 1, 20000)) << cups.log();
    // The file printer keeps the query as it came; a PostScript printer runs
    // it and prints its answer, as Ghostscript does here.
    harness::PrintedText printed = harness::readPrintedText(cups.jobFiles("Alpha")[0]);
    ASSERT_TRUE(printed.rendered) << printed.messages;
    EXPECT_NE(std::string::npos, printed.all().find("Fonts on printer Alpha")) << printed.all();
    EXPECT_NE(std::string::npos, printed.all().find("fonts in all.")) << printed.all();

    // With no printer chosen the listing stops, and says so.
    dialog = ListDialog();
    // Cleared through the list widget directly, to reach the branch where OK finds nothing
    // selected.
    XmListDeselectAllItems(list);
    std::string said;
    {
        Scratch scratch("stderr");
        // Declared after scratch, so standard error is restored before the directory with its file
        // is removed. The text is kept in said and compared outside the block, when error output
        // is back in its usual place.
        StandardError errors(scratch / "stderr");
        Answers answers(Agreeing());
        ASSERT_TRUE(harness::pressButton(XmSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON)));
        answers.settle();
        EXPECT_TRUE(answers.seen().empty());
        said = errors.text();
    }
    EXPECT_EQ("Not exactly 1 item selected. This shouldn't happen\n", said);
    // Without this wait a job still on its way would escape the two counts below. One file for
    // Alpha is the listing from the first half.
    ASSERT_TRUE(cups.waitUntilIdle(20000));
    EXPECT_EQ(1u, cups.jobFiles("Alpha").size());
    EXPECT_TRUE(cups.jobFiles("lw").empty());
}

TEST(WithThePrintService, ADownloadedFontReachesThePrinter)
{
    harness::PrivateCups& cups = PrintService();
    ASSERT_TRUE(cups.started()) << cups.error();
    RootDirectory tree(InstallerTree());
    TemporaryDirectory tmp;

    ClearSelected(DownloadDialog());
    ShowDirectory(DownloadDialog(), Sources());
    AddFonts(DownloadDialog(), {"NimbusSans-Bold"});
    // The printer chosen from the list behind the field's button.
    ASSERT_TRUE(harness::pressButton(Record()->download.printerField, "printerbutton"));
    harness::processPending(App());
    Widget choices = harness::findWidget(Record()->download.printerField, "selectionDialog");
    ASSERT_TRUE(harness::isShown(choices));
    // Again the second entry, Alpha, with its callbacks run as for a click.
    XmListSelectPos(XmSelectionBoxGetChild(choices, XmDIALOG_LIST), 2, True);
    // The button pressed is the box's Cancel child, and the field must hold Alpha all the same.
    ASSERT_TRUE(harness::pressButton(XmSelectionBoxGetChild(choices, XmDIALOG_CANCEL_BUTTON)));
    char* printer = XmTextFieldGetString(PrinterText());
    EXPECT_STREQ("Alpha", printer);
    XtFree(printer);
    // Counted beforehand because the listing test may have left a job on Alpha; this way the test
    // works alone as well as after it.
    size_t before = cups.jobFiles("Alpha").size();
    {
        Answers answers(Agreeing());
        Download(answers);
        EXPECT_TRUE(answers.seen().empty());
    }
    ASSERT_TRUE(cups.waitForJobs("Alpha", before + 1, 20000)) << cups.log();
    // The last file is taken for the new job. The exit server section is what lets a font stay in
    // a PostScript printer's memory once the job is over, and the converted font has to follow in
    // one unbroken piece.
    std::string job = ReadText(cups.jobFiles("Alpha").back());
    EXPECT_NE(std::string::npos, job.find("%%BeginExitServer: 0\n")) << job.substr(0, 400);
    EXPECT_NE(std::string::npos,
              job.find(PfaOf(ConvertPfbToPfa, Sources() + "/NimbusSans-Bold.pfb")))
        << "the font program, converted";
    EXPECT_TRUE(Entries(tmp.path()).empty());
    EXPECT_TRUE(ItemTexts(SelectedListOf(DownloadDialog())).empty());
}

} // namespace

int main(int argc, char** argv)
{
    // The framework takes ownership of the environment and deletes it, so it is not freed here. It
    // has to be registered before the tests run.
    testing::AddGlobalTestEnvironment(new StopPrintService);
    return RunTests(argc, argv);
}
