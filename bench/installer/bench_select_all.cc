// Select All in the installer's chooser as a user runs it, over a tree of
// 500 to 5,000 whole font files (PFB and PFA, half and half, each with its
// AFM file beside it) spread over ten directories. The installer is started
// as kernwright starts (on an X server of the benchmark's own), Install
// Fonts shows its chooser in the tree, and each round clicks Select All...
// with XTest and then OK in the question that follows, as a user does; it
// is timed from the click until the button's work is done (every file's
// FontName read, the progress label and the Interrupt button served as the
// walk goes, the Selected Fonts list filled and checked to hold every font).
//
// The anchor is grep reading the same FontName lines, as a process writing
// them to a file (also checked). Select All runs in this process, so grep's
// start-up is taken out of its figure: the median time of grep over an empty
// directory, run beside the timed rounds of every size, so that the start
// taken out is a typical one on the machine as it is then. The growth exponent
// (1.0 is linear) is the slope of log time over log count from the smallest
// tree.
#include "BenchDisplay.h"
#include "BenchKit.h"
#include "BenchXTest.h"
#include "FontChooser.h"
#include "InstallerData.h"
#include "PfaConversion.h"
#include "Startup.h"
#include "Commands.h"
#include "UserContext.h"

#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

using namespace bench;

const int kSizes[] = {500, 1000, 2000, 5000};
const int kRounds = 5;
const int kSubdirectories = 10;
const double kGoal = 1000;  // ms for the largest tree

struct UrwFont {
    std::string name, pfb, pfa, afm;
};

// Every URW font as PFB and as PFA, whole, with its AFM file's path.
std::vector<UrwFont> UrwFonts(const std::string& scratch)
{
    std::vector<UrwFont> fonts;
    std::string converted = scratch + "/converted.pfa";
    for (const std::string& name : UrwFontNames()) {
        if (ConvertPfbToPfa(UrwPfbPath(name).c_str(), converted.c_str(), nullptr) != PFA_END_REACHED)
            Fail("cannot convert " + name);
        fonts.push_back({name, ReadFile(UrwPfbPath(name)), ReadFile(converted), UrwAfmPath(name)});
    }
    unlink(converted.c_str());
    return fonts;
}

std::string Renamed(const std::string& text, const std::string& from, const std::string& to)
{
    std::string renamed = text;
    size_t at = renamed.find("/FontName /" + from);
    if (at == std::string::npos)
        Fail("no FontName " + from);
    renamed.replace(at, 11 + from.size(), "/FontName /" + to);
    return renamed;
}

uint32_t LittleEndian(const std::string& bytes, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// A PFB file renamed in its first (text) segment, whose length changes with it.
std::string RenamedPfb(const std::string& pfb, const std::string& from, const std::string& to)
{
    if (pfb.size() < 6 || static_cast<unsigned char>(pfb[0]) != 0x80)
        Fail("not a PFB file: " + from);
    uint32_t length = LittleEndian(pfb, 2);
    std::string text = Renamed(pfb.substr(6, length), from, to);
    std::string header = pfb.substr(0, 2);
    for (int shift = 0; shift < 32; shift += 8)
        header += static_cast<char>((text.size() >> shift) & 0xff);
    return header + text + pfb.substr(6 + length);
}

// The tree grows to `count` fonts: font i, named "S<i>-<name>", is a PFB
// file when i is even, a PFA file when odd, with its AFM file (a hard link
// to the URW one) beside it.
void GrowTree(const std::string& top, const std::vector<UrwFont>& fonts, int from, int count)
{
    for (int d = 0; d < kSubdirectories; d++)
        mkdir((top + "/d" + std::to_string(d)).c_str(), 0755);
    for (int i = from; i < count; i++) {
        const UrwFont& font = fonts[static_cast<size_t>(i) % fonts.size()];
        std::string fontName = "S" + std::to_string(i) + "-" + font.name;
        std::string base = top + "/d" + std::to_string(i % kSubdirectories) + "/" + fontName;
        if (i % 2 == 0)
            WriteFile(base + ".pfb", RenamedPfb(font.pfb, font.name, fontName));
        else
            WriteFile(base + ".pfa", Renamed(font.pfa, font.name, fontName));
        if (link(font.afm.c_str(), (base + ".afm").c_str()) != 0)
            WriteFile(base + ".afm", ReadFile(font.afm));
    }
}

double GrowthExponent(double fromCount, double fromMs, double toCount, double toMs)
{
    return std::log(toMs / fromMs) / std::log(toCount / fromCount);
}

// A click in the middle of the widget or gadget, through the server.
void Click(const bench::XTest& xtest, Widget w)
{
    Display* dpy = XtDisplayOfObject(w);
    Dimension width = 0, height = 0;
    Position left = 0, top = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    // A gadget has no window: it lies at its place in its parent's.
    if (!XtIsWidget(w))
        XtVaGetValues(w, XmNx, &left, XmNy, &top, nullptr);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, XtWindowOfObject(w), DefaultRootWindow(dpy), left + width / 2,
                          top + height / 2, &x, &y, &child);
    xtest.motion(dpy, -1, x, y, CurrentTime);
    xtest.button(dpy, 1, True, CurrentTime);
    xtest.button(dpy, 1, False, CurrentTime);
    XFlush(dpy);
}

bool Shown(Widget w)
{
    if (!w || w->core.being_destroyed)
        return false;
    for (; w && !XtIsShell(w); w = XtParent(w))
        if (!XtIsManaged(w))
            return false;
    return w && reinterpret_cast<ShellWidget>(w)->shell.popped_up && XtIsRealized(w);
}

// One Select All as a user runs it: the click on the button, the click on
// OK once the question is up, then the walk, until the button's work ends.
struct Round {
    InstallerData* record;
    Widget chooser, button;
    bench::XTest xtest;
    bool finished = false, answered = false;

    static void done(Widget, XtPointer self, XtPointer) { static_cast<Round*>(self)->finished = true; }

    // Idle while the question waits for its answer: OK is clicked.
    static Boolean answer(XtPointer self)
    {
        auto* round = static_cast<Round*>(self);
        Widget question = XtNameToWidget(round->chooser, "*selectalldialog");
        if (!Shown(question))
            return False;
        Widget ok = XmMessageBoxGetChild(question, XmDIALOG_OK_BUTTON);
        XSync(XtDisplayOfObject(ok), False);
        Click(round->xtest, ok);
        round->answered = true;
        return True;
    }

    double run()
    {
        XtAppContext app = XtWidgetToApplicationContext(button);
        finished = answered = false;
        Clock::time_point start = Clock::now();
        Click(xtest, button);
        XtAppAddWorkProc(app, answer, this);
        while (!finished && MillisecondsSince(start) < 120000)
            XtAppProcessEvent(app, XtIMAll);
        double ms = MillisecondsSince(start);
        if (!finished || !answered)
            Fail("Select All did not run to its end within two minutes");
        return ms;
    }
};

void Empty(Widget list)
{
    XmListDeleteAllItems(list);
    FreeFontFileList(ListRecords(list));
    SetListRecords(list, nullptr);
}

int ItemCount(Widget list)
{
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    return count;
}

void ProcessPending(XtAppContext app, Display* dpy)
{
    XSync(dpy, False);
    while (XtAppPending(app))
        XtAppProcessEvent(app, XtIMAll);
}

} // namespace

int main()
{
    PrivateDisplay server;
    if (!server.started())
        Fail("no X server");
    setenv("DISPLAY", server.name().c_str(), 1);
    ScratchDirectory scratch("selectall");
    const std::vector<UrwFont> fonts = UrwFonts(scratch.path());

    // kernwright as a plain user of a root directory of the benchmark's own.
    for (const char* dir : {"home", "root", "kw", "kw/bin", "src", "empty"})
        mkdir((scratch.path() + "/" + dir).c_str(), 0755);
    SetUserContext(UserContextUnder(scratch.path() + "/root", 1000, scratch.path() + "/home"));
    unsetenv("PSRESOURCEPATH");
    const std::string top = scratch.path() + "/src";
    std::vector<std::string> words = {"kernwright",
                                      "-splashtime", "0",
                                      "-installfrom", top,
                                      "-qen", scratch.path() + "/nodisc/qen",
                                      "-rootDirectory", scratch.path() + "/kw",
                                      "-dpsDefaults", scratch.path() + "/home/psres",
                                      "-xrm", "*promptToMigrate: false"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    InstallerData* record = InstallerStartUp(&argc, argv.data());
    if (!record)
        Fail("the installer did not start");
    XtAppContext app = XtWidgetToApplicationContext(record->toplevel);
    Display* dpy = XtDisplay(record->toplevel);
    ProcessPending(app, dpy);
    installfonts(record);
    ProcessPending(app, dpy);
    Widget chooser = record->install.dialog;
    Widget list = record->install.selectedList;
    Widget button = chooser ? XtNameToWidget(chooser, "*selectall") : nullptr;
    if (!chooser || !list || !button || !Shown(chooser))
        Fail("Install Fonts showed no chooser with Select All");
    XmString mask = XmStringCreateLocalized(const_cast<char*>((top + "/*").c_str()));
    XmFileSelectionDoSearch(chooser, mask);
    XmStringFree(mask);
    Round round{record, chooser, button, XTest()};
    // This callback comes after Select All's own: it marks the work's end.
    XtAddCallback(button, XmNactivateCallback, Round::done, &round);

    const std::string grepOutput = scratch.path() + "/fontnames.txt";
    const std::string empty = scratch.path() + "/empty";
    // grep finds nothing in the empty directory, and says so by its status.
    auto grep = [&](const std::string& dir) {
        Clock::time_point start = Clock::now();
        bool found = RunProgram({"grep", "-r", "-a", "-h", "-m", "1", "--include=*.pfa", "--include=*.pfb",
                                 "^/FontName", dir},
                                grepOutput);
        if (!found && dir != empty)
            Fail("grep failed over " + dir);
        return MillisecondsSince(start);
    };

    // grep's start-up: runs over the empty directory, some first, then one
    // after each round's pair; the median of those so far is what each size
    // takes out.
    std::vector<double> startMs;
    for (int i = 0; i < 11; i++)
        startMs.push_back(grep(empty));

    double firstMedian = 0;
    int made = 0;
    for (int count : kSizes) {
        GrowTree(top, fonts, made, count);
        made = count;
        std::vector<std::pair<double, double>> pairs;
        std::vector<double> oursMs;
        for (int r = 0; r <= kRounds; ++r) {
            double ours = 0, anchor = 0;
            for (int side : {r % 2, 1 - r % 2}) {
                if (side == 0) {
                    Empty(list);
                    ProcessPending(app, dpy);
                    ours = round.run();
                    if (ItemCount(list) != count)
                        Fail("Select All listed " + std::to_string(ItemCount(list)) + " of the " +
                             std::to_string(count) + " fonts");
                } else {
                    double whole = grep(top);
                    std::string lines = ReadFile(grepOutput);
                    if (std::count(lines.begin(), lines.end(), '\n') != count)
                        Fail("grep did not find the " + std::to_string(count) + " FontName lines");
                    anchor = whole;
                }
            }
            startMs.push_back(grep(empty));
            if (r > 0) {
                pairs.emplace_back(ours, anchor);
                oursMs.push_back(ours);
            }
        }
        const double startup = FiguresOf(startMs).median;
        for (auto& pair : pairs)
            pair.second -= startup;
        double median = FiguresOf(oursMs).median;
        char task[160];
        snprintf(task, sizeof task, "Select All over %d whole font files (%.0f ms)", count, median);
        std::string name = task;
        if (count == kSizes[0]) {
            firstMedian = median;
        } else {
            char growth[96];
            snprintf(growth, sizeof growth, ", growth exponent %.2f from %d files",
                     GrowthExponent(kSizes[0], firstMedian, count, median), kSizes[0]);
            name += growth;
        }
        Comparison scale(name, {"Select All... clicked, then OK"},
                         {"grep of the FontName lines, less its median start"});
        for (const auto& [o, a] : pairs)
            scale.add(o, a);
        char note[400];
        snprintf(
            note, sizeof note,
            "Select All reads each file's FontName, serves the X server and fills a Motif list "
            "(checked); grep writes the lines to a file (checked); grep's start-up, the median of "
            "%zu runs over an empty directory beside the rounds (%.2f ms), is taken out of its "
            "figure",
            startMs.size(), startup);
        std::string text = note;
        if (count == kSizes[std::size(kSizes) - 1])
            text = "the goal: under " + std::to_string(static_cast<int>(kGoal)) +
                   " ms and a growth exponent of at most 1.1. " + text;
        scale.report(text);
    }
    Empty(list);
    return 0;
}
