// The catalog program's main road, run in this process on the sample disc
// from a fresh home: the first-run set-up, products added to the request
// list, Place Order, Save, Install Ordered Products and Install, all through
// the widgets. The disc's mkpsres is a wrapper that notes its arguments and
// runs the real one.
#include "CatalogFixture.h"

#include <X11/Xlib.h>
#include <Xm/List.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "CatalogHelpers.h"
#include "CatalogReader.h"
#include "InstallCatalog.h"
#include "InstallProgress.h"
#include "ProgressDialog.h"
#include "MakepsresRunner.h"
#include "OpenOrders.h"
#include "OrderFile.h"
#include "OrderWindow.h"
#include "PreviousOrderWindow.h"
#include "QenApp.h"
#include "QenWindow.h"
#include "ScrollingList.h"
#include "SoftwareSetup.h"

namespace fs = std::filesystem;

namespace {

// Ends in a slash because a font name is appended to it directly. The first test needs these AFM
// files on the machine it runs on, since it compares the installed ones with them.
const char* const kUrwAfm = "/usr/share/fonts/type1/urw-base35/";

// Widget names are case-sensitive, so "questiondialog" here and "QuestionDialog" in largeCancel
// are two different dialogs. The last member is the hook run before the button is pressed; press()
// fills it in on its own copy of the step.
const DialogStep createOk{"questiondialog", "Create?", "OK", nullptr};
const DialogStep savedOk{"InformationDialog", "Quenmark", "OK", nullptr};
const DialogStep errorOk{"BlockErrorDialog", "Error", "OK", nullptr};
const DialogStep largeCancel{"QuestionDialog", "Quenmark", "Cancel", nullptr};

// A newline at the end of the text adds no empty last line: "a\nb\n" gives two entries. The count
// check on fonts.dir relies on this.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

std::string lower(std::string text)
{
    // The parameter is unsigned char because tolower() is undefined for a negative char, which a
    // byte above 127 can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return text;
}

// A copy of the sample disc (the program reads no file through a link that
// leaves the disc) with its bin/mkpsres replaced by a wrapper that appends
// its arguments, one a line, to `argumentsFile`, then runs the real tool.
void makeTestDisc(const std::string& disc, const std::string& argumentsFile)
{
    // Makes the disc directory itself as well, which the copies below need as their target.
    fs::create_directories(disc + "/bin");
    for (const fs::directory_entry& entry : fs::directory_iterator(SampleDisc()))
        if (entry.path().filename() != "bin")
            fs::copy(entry.path(), disc + "/" + entry.path().filename().string(),
                     fs::copy_options::recursive);
    fs::create_symlink(SampleDisc() + "/bin/makepsres", disc + "/bin/makepsres");
    std::string wrapper = disc + "/bin/mkpsres";
    // printf repeats its format for each argument, so an argument with a blank in it still takes
    // one line. The file is appended to, so the runs of later installs add up in it. exec hands
    // the real tool's exit status back to the caller. Both paths stand in single quotes in the
    // script and so must not contain one.
    WriteWholeFile(wrapper, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + argumentsFile +
                                "'\nexec '" + SampleDisc() + "/bin/mkpsres' \"$@\"\n");
    // Sets the mode to 0755 outright, since fs::permissions replaces the old bits by default.
    // Without the execute bits the wrapper could not be started as a program.
    fs::permissions(wrapper, fs::perms::owner_all | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
}

} // namespace

// The tests share one process, one home and one running program, so what a test leaves behind
// reaches the next: order files, installed fonts and the remembered font directory. They rely on
// running in the order written. The first needs an untouched home and an empty argument file, and
// the one on large installs needs a progress dialog made before it. Each order file written here
// has its own number, so that none replaces another.
class InstallTest : public ::testing::Test {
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
        disc = tree->path() + "/disc";
        arguments = tree->path() + "/mkpsres.args";
        makeTestDisc(disc, arguments);
        // The user context and the zero waiting times are set before the program starts, so that
        // the start-up already runs with them.
        SetUserContext(tree->context(1000));
        SetFirstItemPauseSeconds(0);
        SetMakepsresSettleSeconds(0);

        // The array is static and points into the buffer of the static `disc`, so the arguments
        // stay valid after this function returns, as long as `disc` is not changed. The count of 5
        // leaves out the closing null.
        static char* argv[] = {const_cast<char*>("qen"), const_cast<char*>("-mountDir"),
                               &disc[0], const_cast<char*>("-rootDir"), &disc[0], nullptr};
        int argc = 5;
        theQenApp->initializeToolkit(&argc, argv);
        // The script has to exist before startUp(), because the three dialogs come up while that
        // call is running. The country step selects the first row before its OK is pressed.
        DialogScript setUp(
            App(), Top(),
            {{"ScrolledTextDialog", "Quenmark Installation - Read Me", "OK", nullptr},
             {"ScrolledListDialog", "Quenmark Installation - Country", "OK",
              [](Widget d) { SelectRow(d, 1); }},
             {"ScrolledTextDialog", "Quenmark Installation - License Agreement", "OK", nullptr}});
        // The fixture's own watchdog is a member of a test object, and none exists yet at this
        // point, so the start-up gets one for itself.
        harness::Watchdog watchdog(60000, "the first start-up");
        theQenApp->startUp();
        // Kept for the first test, which asserts that all three dialogs were answered.
        firstRunAnswered = setUp.answered();
        harness::processPending(App());
    }

    void TearDown() override
    {
        // Lets dialogs that are on their way down finish before the check, so that they are not
        // reported as left over.
        harness::processPending(App());
        for (const char* name : {"QuestionDialog", "questiondialog", "InformationDialog",
                                 "BlockErrorDialog", "infodialog"})
            for (Widget dialog : harness::findAllWidgets(Top(), name))
                EXPECT_FALSE(harness::isShown(dialog)) << name << " left on the screen";
        // Closed here so that the next test's check that the window is shown proves its own
        // opening of it.
        if (harness::isShown(previous()->widget()))
            previous()->delete_window();
        harness::processPending(App());
    }

    // The number must be the one whose context was given to SetUserContext(), or the tests would
    // look in another directory than the program uses.
    static std::string qenDir() { return tree->qenDir(1000); }
    static std::string home() { return tree->home(); }
    static PreviousOrderWindow* previous() { return theQenApp->previousOrderWindow(); }
    static Widget previousChild(const char* name)
    {
        // A missing widget fails the test but does not stop it: the null goes back to the caller.
        Widget w = harness::findWidget(previous()->widget(), name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static Widget mainChild(const char* name)
    {
        // Makes no check of its own; the callers assert the result of pressing the button they
        // get.
        return harness::findWidget(qenwindow->widget(), name);
    }
    static std::vector<std::string> installedRows()
    {
        return ListRows(harness::findWidget(previous()->widget(), "*installedList"));
    }

    // The fonts directory the setup remembers, made when missing so that
    // the install asks nothing about it.
    static std::string fontsDirectory()
    {
        // The answer changes as the suite goes on, because an install remembers the directory it
        // used: after the first test it is the one typed there. The path returned is the parent of
        // "fonts", which is also what package() expects.
        std::string fonts = theQenApp->softwareSetup()->destination();
        fs::create_directories(fonts + "/fonts");
        return fonts;
    }
    static std::string package(const std::string& fonts, const std::string& font,
                               const char* suffix)
    {
        // With fonts "/h/f", font "C059-Bold" and suffix ".pfa" this gives
        // "/h/f/fonts/C059-Bold.font/C059-Bold.pfa".
        return fonts + "/fonts/" + font + ".font/" + font + suffix;
    }

    static void writeOrder(const char* folder, const char* name, const std::string& items)
    {
        std::string dir = qenDir() + "/" + folder;
        fs::create_directories(dir);
        // An order file is a line with a time, an empty line, then one indented item number a
        // line. The last two digits are the part after the dash in a row: 10902 is shown as
        // "109-02 D050000L Dingbats". Empty `items` makes an order without rows.
        WriteWholeFile(dir + "/" + name, "1700000000\n\n" + items);
    }

    // Presses the button while the script answers the dialogs it raises;
    // the messages of the answered dialogs, in order.
    static std::vector<std::string> press(Widget button, std::vector<DialogStep> steps,
                                          size_t expected)
    {
        // Shared between this function and the hooks, which move into the script with their steps.
        // Each step's own `before` is replaced, so a test that needs its own hook must build a
        // DialogScript itself.
        auto messages = std::make_shared<std::vector<std::string>>();
        for (DialogStep& step : steps)
            step.before = [messages](Widget d) { messages->push_back(MessageOf(d)); };
        // Made before the press, since the dialogs may come up and wait for their answer inside
        // the button's callback.
        DialogScript script(App(), Top(), std::move(steps));
        EXPECT_TRUE(harness::pressButton(button));
        harness::processPending(App());
        // `expected` may be less than the number of steps: a step can stand ready for a dialog
        // that should not appear, and a count of 0 then proves that it did not.
        EXPECT_EQ(script.answered(), expected) << "dialogs answered";
        return *messages;
    }
    static std::vector<std::string> press(Widget button, std::vector<DialogStep> steps)
    {
        // Taken in a statement of its own, because the order in which arguments are evaluated is
        // not fixed and the move could empty `steps` before its size is read.
        size_t expected = steps.size();
        return press(button, std::move(steps), expected);
    }

    // A processed order opened through File > Open Orders...
    static void openProcessedOrder(const char* name)
    {
        // A failed ASSERT leaves this helper but not the test that called it, which goes on to its
        // own checks.
        ASSERT_TRUE(harness::pressButton(mainChild("*File.openOrders")));
        harness::processPending(App());
        Widget dialog = theQenApp->openOrders()->widget();
        // The last True runs the toggle's callbacks, as a user's click would, so that the program
        // switches its list to the processed orders before the name is looked up.
        XmToggleButtonGadgetSetState(harness::findWidget(dialog, "*prev"), True, True);
        Widget list = theQenApp->openOrders()->list()->widget();
        XmString s = XmStringCreateLocalized(const_cast<char*>(name));
        // Positions in a Motif list start at 1, and 0 means not found. The string is freed before
        // the ASSERT, which may return early.
        int position = XmListItemPos(list, s);
        XmStringFree(s);
        ASSERT_GT(position, 0) << name;
        XmListSelectPos(list, position, True);
        ASSERT_TRUE(harness::pressButton(XtNameToWidget(dialog, "OK")));
        harness::processPending(App());
        ASSERT_TRUE(harness::isShown(previous()->widget()));
    }

    static void selectPositions(const std::vector<int>& positions)
    {
        // The positions count from 1 at the top of the list.
        SelectListPositions(previous()->list()->widget(), positions);
    }

    // Static because googletest makes a new fixture object for each test, while the program and
    // its tree must outlast them all.
    static UserTree* tree;
    static std::string disc;
    static std::string arguments;
    static size_t firstRunAnswered;
    harness::Watchdog _watchdog{90000, "an install test"};
};

UserTree* InstallTest::tree;
std::string InstallTest::disc;
std::string InstallTest::arguments;
// Starts at 0 as a static, so a set-up that never got as far as storing the count fails the first
// test's check for 3.
size_t InstallTest::firstRunAnswered;

// From the first start to fonts the X server can list.
TEST_F(InstallTest, OrderSaveAndInstallFromAFreshHome)
{
    ASSERT_EQ(firstRunAnswered, 3u);
    ASSERT_TRUE(harness::isShown(qenwindow->widget()));

    // The request list shows the whole product C059 as one row ending in -00, while the single
    // font from Z003 has a number of its own.
    AddToOrder("", {"C059"});
    AddToOrder("Z003", {"Z003 Medium Italic"});
    ASSERT_EQ(RequestRows(), (std::vector<std::string>{"105-00 C059", "110-01 Z003 Medium Italic"}));

    ASSERT_TRUE(harness::pressButton(mainChild("*orForm.placeOrder")));
    harness::processPending(App());
    OrderWindow* order = theQenApp->orderWindow();
    ASSERT_TRUE(harness::isShown(order->widget()));
    // The order gets number 1 because the home is fresh. An earlier test that saved an order would
    // change both the message and the file name.
    EXPECT_EQ(press(harness::findWidget(order->widget(), "*save_close"), {savedOk}),
              std::vector<std::string>{"Saving processed order 1\n"});
    ASSERT_TRUE(fs::exists(OrderFilePath(qenDir(), OrderFolder::Processed, 1)));
    EXPECT_TRUE(RequestRows().empty());

    ASSERT_TRUE(harness::pressButton(mainChild("*orForm.installOrdered")));
    harness::processPending(App());
    ASSERT_TRUE(harness::isShown(previous()->widget()));
    std::vector<std::string> rows = {"105-00 C059", "110-01 Z003 Medium Italic"};
    EXPECT_EQ(ListRows(previous()->list()->widget()), rows);

    // The first run set the font directory; the user types another, with a
    // blank in it, which the install then uses and remembers.
    Widget fontsField = previousChild("*fontsDestTF");
    // Motif returns a copy that the caller owns and must give back with XtFree.
    char* shown = XmTextFieldGetString(fontsField);
    EXPECT_EQ(std::string(shown), home() + "/psres");
    XtFree(shown);
    const std::string fonts = home() + "/Vorel Fonts";
    XmTextFieldSetString(fontsField, const_cast<char*>(fonts.c_str()));

    EXPECT_EQ(press(previousChild("*install_all"), {createOk}),
              std::vector<std::string>{"\"" + fonts + "/fonts\" doesn't exist. Create it?"});
    EXPECT_EQ(installedRows(), rows);
    EXPECT_FALSE(harness::isShown(harness::findWidget(previous()->widget(), "*infodialog")))
        << "the progress dialog goes down";

    // Two rows give five fonts: 105-00 stands for the four faces of C059, and 110-01 is a single
    // font.
    const std::vector<std::string> installed = {"C059-Roman", "C059-Italic", "C059-Bold",
                                                "C059-BdIta", "Z003-MediumItalic"};
    for (const std::string& font : installed) {
        SCOPED_TRACE(font);
        std::string pfa = ReadWholeFile(package(fonts, font, ".pfa"));
        EXPECT_EQ(pfa.compare(0, 2, "%!"), 0);
        EXPECT_NE(pfa.find("/FontName /" + font + " def"), std::string::npos);
        EXPECT_EQ(ReadWholeFile(package(fonts, font, ".afm")),
                  ReadWholeFile(kUrwAfm + font + ".afm"));
    }
    EXPECT_FALSE(fs::exists(fonts + "/.reserve")) << "given up for makepsres";

    // fonts.dir: the count, then one PFA with its XLFD name per font;
    // fonts.alias: each FontName and the same name.
    std::vector<std::string> dir = lines(ReadWholeFile(fonts + "/fonts.dir"));
    ASSERT_EQ(dir.size(), installed.size() + 1);
    EXPECT_EQ(dir[0], std::to_string(installed.size()));
    std::set<std::string> files, xlfds, aliases;
    for (size_t i = 1; i < dir.size(); i++) {
        // Split at the first blank and no further, because an XLFD name may itself contain blanks
        // while the file names here have none.
        files.insert(dir[i].substr(0, dir[i].find(' ')));
        xlfds.insert(dir[i].substr(dir[i].find(' ') + 1));
    }
    std::set<std::string> expectedFiles, fontNames(installed.begin(), installed.end());
    for (const std::string& font : installed)
        expectedFiles.insert("fonts/" + font + ".font/" + font + ".pfa");
    EXPECT_EQ(files, expectedFiles);
    for (const std::string& line : lines(ReadWholeFile(fonts + "/fonts.alias"))) {
        // The alias ends at the first blank or tab, and the name starts after the run of them. A
        // name in double quotes is stripped of them, since fonts.dir, with which it is compared,
        // has it without.
        size_t blank = line.find_first_of(" \t");
        aliases.insert(line.substr(0, blank));
        std::string xlfd = line.substr(line.find_first_not_of(" \t", blank));
        if (xlfd.size() >= 2 && xlfd.front() == '"' && xlfd.back() == '"')
            xlfd = xlfd.substr(1, xlfd.size() - 2);
        EXPECT_EQ(xlfds.count(xlfd), 1u) << line;
    }
    EXPECT_EQ(aliases, fontNames);

    // The disc's mkpsres rebuilt the resource database of the directory,
    // and its header names the directory.
    EXPECT_EQ(ReadWholeFile(arguments), "-nb\n-d\n-o\n" + fonts + "/PSres.upr\n" + fonts + "\n");
    std::vector<std::string> upr = lines(ReadWholeFile(fonts + "/PSres.upr"));
    ASSERT_GE(upr.size(), 4u);
    EXPECT_EQ(upr[0].rfind("PS-Resources-", 0), 0u) << upr[0];
    EXPECT_EQ(upr[1], "% This UNIX PostScript Resource (UPR) file was created by makepsres which");
    EXPECT_EQ(upr[2], "% was launched from Vorel Quenmark.  It describes PostScript resources");
    EXPECT_EQ(upr[3], "% (usually fonts) found in " + fonts + ".");
    std::string database = ReadWholeFile(fonts + "/PSres.upr");
    // Entries in the database name their files relative to the directory, not by full path.
    for (const std::string& font : installed)
        EXPECT_NE(database.find(font + "=fonts/" + font + ".font/" + font + ".pfa"),
                  std::string::npos) << font;

    // The new directory must be in the preferences file as well as in the running program, or the
    // next start would lose it.
    EXPECT_EQ(PreferenceLines(qenDir() + "/preferences")["*softwareSetup*destDir.value"], fonts);
    EXPECT_EQ(theQenApp->softwareSetup()->destination(), fonts);

    // An X server with the directory on its font path lists the fonts.
    harness::PrivateXvfb xvfb({"-fp", "built-ins," + fonts});
    ASSERT_TRUE(xvfb.started());
    Display* display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);
    int count = 0;
    // The limit of 100 is well above the five names expected, so extra fonts would show up in the
    // comparison. The aliases do not match the pattern, as they are plain FontNames such as
    // C059-Roman.
    char** names = XListFonts(display, "-vorel-*", 100, &count);
    std::set<std::string> listed;
    for (int i = 0; i < count; i++)
        listed.insert(names[i]);
    XFreeFontNames(names);
    XCloseDisplay(display);
    std::set<std::string> expectedNames;
    // The server lists font names in lower case, so the names from fonts.dir are lowered before
    // the two sets are compared.
    for (const std::string& xlfd : xlfds)
        expectedNames.insert(lower(xlfd));
    EXPECT_EQ(listed, expectedNames);
}

// "[All Orders]" shows a product of two orders twice; installing both rows
// installs it once and lists both.
TEST_F(InstallTest, AProductOfTwoOrdersInstallsOnce)
{
    const std::string fonts = fontsDirectory();
    // The order with 10902 also holds 10401, which is left unselected below and must not be
    // installed.
    writeOrder("prev", "prev.002", "  10902\n  10401\n");
    writeOrder("pend", "pend.003", "  10902\n");
    ASSERT_TRUE(harness::pressButton(mainChild("*File.installOrderedProducts")));
    harness::processPending(App());
    ASSERT_TRUE(harness::isShown(previous()->widget()));
    std::vector<std::string> rows = ListRows(previous()->list()->widget());
    const std::string dingbats = "109-02 D050000L Dingbats";
    // Searched for rather than compared as a whole list, because the order saved by the first test
    // is shown here too. The rows are sorted, so the two equal ones stand next to each other.
    auto first = std::find(rows.begin(), rows.end(), dingbats);
    ASSERT_NE(first, rows.end());
    ASSERT_EQ(*(first + 1), dingbats);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));

    // Turns an index from 0 into a list position from 1: the row at index 3 is at position 4.
    int position = static_cast<int>(first - rows.begin()) + 1;
    selectPositions({position, position + 1});
    press(previousChild("*install"), {});
    EXPECT_EQ(installedRows(), (std::vector<std::string>{dingbats, dingbats}));
    EXPECT_EQ(install_total(), 1) << "one item to install";
    EXPECT_EQ(install_count(), 1) << "the second row finds it installed";
    EXPECT_TRUE(fs::exists(package(fonts, "D050000L", ".pfa")));
    EXPECT_FALSE(fs::exists(package(fonts, "NimbusMonoPS-Regular", ".pfa"))) << "not chosen";
}

// More than ten items not yet installed are asked about; Cancel installs
// nothing and leaves no marks. Ten are not asked about, and Cancel in the
// progress dialog stops after the item being installed.
TEST_F(InstallTest, LargeInstallsAskFirstAndCancelStopsThem)
{
    const std::string fonts = fontsDirectory();
    // Four, four and three items make 11, the smallest number that is asked about. Selecting ten
    // of the same rows below then tests the other side of the limit.
    writeOrder("prev", "prev.004",
               "  10101\n  10102\n  10103\n  10104\n  10201\n  10202\n  10203\n  10204\n"
               "  10301\n  10302\n  10303\n");
    openProcessedOrder("prev.004");
    EXPECT_EQ(ListRows(previous()->list()->widget()).size(), 11u);

    auto labels = std::make_shared<std::vector<std::string>>();
    DialogStep cancel = largeCancel;
    // Notes the question first and then the labels of its two buttons, which gives the three
    // entries compared below.
    cancel.before = [labels](Widget question) {
        labels->push_back(MessageOf(question));
        for (const char* button : {"OK", "Cancel"})
            labels->push_back(harness::labelText(XtNameToWidget(question, button)));
    };
    {
        // Built here and not through press(), which would replace the hook that reads the button
        // labels. The block ends this script before press() makes the next one.
        DialogScript script(App(), Top(), {cancel});
        ASSERT_TRUE(harness::pressButton(previousChild("*install_all")));
        harness::processPending(App());
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(*labels, (std::vector<std::string>{
                           "Attention, set include 11 fonts/products.\n"
                           "Installation may take some time\n"
                           "and require a large amount of disk space.\n",
                           "OK", "Cancel"}));
    EXPECT_FALSE(fs::exists(package(fonts, "NimbusRoman-Regular", ".pfa")));
    EXPECT_TRUE(installedRows().empty());
    EXPECT_EQ(MARK_CountMark(MARK_TO_INSTALL), 0);

    selectPositions({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ASSERT_NE(progress_cancel_button(), nullptr) << "made by an earlier install";
    // Queued before the install starts, so that the click is waiting when the install first
    // handles events. The first item is still completed and the other nine are not begun, though
    // the total stays at 10.
    harness::queueClick(progress_cancel_button());
    // The Cancel step stands ready in case the question does come up; the expected count of 0
    // makes that a failure instead of a hang.
    EXPECT_EQ(press(previousChild("*install"), {cancel}, 0), std::vector<std::string>{})
        << "ten items are not asked about";
    EXPECT_EQ(install_total(), 10);
    EXPECT_EQ(installedRows(), std::vector<std::string>{"101-01 Nimbus Roman Regular"});
    EXPECT_TRUE(fs::exists(package(fonts, "NimbusRoman-Regular", ".pfa")));
    EXPECT_FALSE(fs::exists(fonts + "/fonts/NimbusRoman-Italic.font"));
    EXPECT_EQ(MARK_CountMark(MARK_TO_INSTALL), 0);
    EXPECT_NE(ReadWholeFile(fonts + "/fonts.dir").find("NimbusRoman-Regular.pfa"),
              std::string::npos) << "the after-steps ran for the font that went in";
}

// The first failing item stops the install with the reason of its own
// failure; what went in before stays listed and gets its X font files.
TEST_F(InstallTest, AFailedItemStopsTheInstallWithItsReason)
{
    const std::string fonts = fontsDirectory();
    const std::string blocked = fonts + "/fonts/NimbusMonoPS-Italic.font/NimbusMonoPS-Italic.afm";
    // A directory stands where the AFM file has to be written, so opening it for writing fails
    // with "Is a directory". The directory inside it keeps the obstacle from being removed as an
    // empty one. Of the three items the first goes in, the second fails and the third is not
    // tried.
    fs::create_directories(blocked + "/in-the-way");
    writeOrder("prev", "prev.005", "  10401\n  10402\n  10403\n");
    openProcessedOrder("prev.005");

    EXPECT_EQ(press(previousChild("*install_all"), {errorOk}),
              std::vector<std::string>{"Error installing Nimbus Mono PS Italic:\n" + blocked +
                                       ": Is a directory"});
    EXPECT_EQ(installedRows(), std::vector<std::string>{"104-01 Nimbus Mono PS Regular"});
    EXPECT_FALSE(fs::exists(fonts + "/fonts/NimbusMonoPS-Bold.font"));
    EXPECT_NE(ReadWholeFile(fonts + "/fonts.dir").find("NimbusMonoPS-Regular.pfa"),
              std::string::npos);
    EXPECT_EQ(MARK_CountMark(MARK_TO_INSTALL), 0);
}

// An item counts as installed only in the directory it went into: another
// directory gets it too, one that cannot be made says why, and the row is
// listed as installed once, however often it is installed.
TEST_F(InstallTest, AnInstalledItemGoesIntoAnotherDirectoryToo)
{
    const std::string first = home() + "/first", second = home() + "/second";
    fs::create_directories(first + "/fonts");
    fs::create_directories(second + "/fonts");
    // A plain file in the middle of a path: no directory can be made beneath it, whatever rights
    // the user running the tests has.
    WriteWholeFile(home() + "/a-file", "not a directory\n");
    writeOrder("prev", "prev.006", "  10902\n");
    openProcessedOrder("prev.006");
    const std::vector<std::string> dingbats = {"109-02 D050000L Dingbats"};
    Widget fontsField = previousChild("*fontsDestTF");

    // The directory is read from the field at the time of the install, so typing another path is
    // enough to change the target. Both already have their "fonts" directory, so no question comes
    // up.
    XmTextFieldSetString(fontsField, const_cast<char*>(first.c_str()));
    press(previousChild("*install_all"), {});
    EXPECT_TRUE(fs::exists(package(first, "D050000L", ".pfa")));
    EXPECT_EQ(installedRows(), dingbats);

    XmTextFieldSetString(fontsField, const_cast<char*>(second.c_str()));
    selectPositions({1});
    press(previousChild("*install"), {});
    EXPECT_EQ(install_total(), 1) << "not installed here yet";
    EXPECT_EQ(install_count(), 1);
    EXPECT_TRUE(fs::exists(package(second, "D050000L", ".pfa")));
    EXPECT_NE(ReadWholeFile(second + "/fonts.dir").find("D050000L.pfa"), std::string::npos);
    EXPECT_EQ(installedRows(), dingbats) << "listed once";

    // Installed again where it is: skipped, as before.
    press(previousChild("*install_all"), {});
    // The total counts what is still to be installed in this directory, hence 0 here and 1 for the
    // same item a moment ago.
    EXPECT_EQ(install_total(), 0);
    EXPECT_EQ(installedRows(), dingbats);

    const std::string unmakeable = home() + "/a-file/fonts";
    XmTextFieldSetString(fontsField, const_cast<char*>(unmakeable.c_str()));
    EXPECT_EQ(press(previousChild("*install_all"), {errorOk}),
              std::vector<std::string>{unmakeable + "/fonts doesn't exist and you don't have "
                                                    "permission to create it."});
    EXPECT_EQ(installedRows(), dingbats);
}

// Install all over no rows still ends the run: the overwrite answer of an
// earlier run is forgotten and the progress dialog goes down.
TEST_F(InstallTest, InstallAllOfNothingEndsTheRun)
{
    writeOrder("prev", "prev.008", "");
    openProcessedOrder("prev.008");
    ASSERT_TRUE(ListRows(previous()->list()->widget()).empty());
    // Puts the progress dialog on the screen and sets the flag, so that the checks after the
    // install have something to see undone. Without this both would hold even if the run did
    // nothing.
    PostInstallProgress(previous()->widget(), "left from a run");
    harness::processPending(App());
    ASSERT_TRUE(harness::isShown(progress_dialog()));
    set_overwrite_all_flag(1);

    press(previousChild("*install_all"), {});
    EXPECT_EQ(overwrite_all_flag(), 0);
    EXPECT_FALSE(harness::isShown(progress_dialog()));
    EXPECT_TRUE(installedRows().empty());
}

// The legacyDirectory resource is where the rebuilt resource database is
// copied after a font install.
TEST_F(InstallTest, TheLegacyDirectoryResourceReceivesTheDatabase)
{
    const std::string legacy = home() + "/legacy X11";
    fs::create_directories(legacy);
    XrmDatabase database = XtDatabase(XtDisplay(Top()));
    XrmPutStringResource(&database, "*legacyDirectory", legacy.c_str());
    // The resources were read at start-up, so a change in the database takes effect when they are
    // read again.
    theQenApp->readApplicationResources();
    EXPECT_EQ(std::string(theQenApp->legacyDirectory()), legacy);

    const std::string fonts = home() + "/legacy-fonts";
    fs::create_directories(fonts + "/fonts");
    writeOrder("prev", "prev.010", "  10902\n");
    openProcessedOrder("prev.010");
    XmTextFieldSetString(previousChild("*fontsDestTF"), const_cast<char*>(fonts.c_str()));
    press(previousChild("*install_all"), {});
    ASSERT_TRUE(fs::exists(fonts + "/PSres.upr"));
    // The copy's file name is derived from the font directory's path, and its contents must match
    // the database byte for byte.
    EXPECT_EQ(ReadWholeFile(legacy + "/" + LegacyUprName(fonts.c_str())),
              ReadWholeFile(fonts + "/PSres.upr"));

    // The database belongs to the display and outlives this test, so the shared tree's own
    // directory is put back and read in again. Xrm copies the value, so the string need not live
    // past the call.
    XrmPutStringResource(&database, "*legacyDirectory",
                         tree->context(1000).legacyX11.c_str());
    theQenApp->readApplicationResources();
}
