// Select All in the installer's chooser over a tree of 500 to 5,000 font
// files, timed from the walk's start to the Selected Fonts list filled
// (every file's FontName read, the progress label and the Interrupt button
// served on a real X server as the walk goes), against grep reading the
// same FontName lines as a process. The growth exponent (1.0 is linear) is
// the slope of log time over log count from the smallest tree.
#include "BenchDisplay.h"
#include "BenchKit.h"
#include "FontChooser.h"
#include "InstallerData.h"
#include "PfaConversion.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

const int kSizes[] = {500, 1000, 2000, 5000};
const int kRounds = 5;
const int kSubdirectories = 10;
const double kGoal = 1000;  // ms for the largest tree

// The clear-text head of each URW font in PFA form, all a FontName scan reads.
std::vector<std::pair<std::string, std::string>> UrwHeads(const std::string& scratch)
{
    std::vector<std::pair<std::string, std::string>> heads;
    std::string converted = scratch + "/converted.pfa";
    for (const std::string& name : UrwFontNames()) {
        if (ConvertPfbToPfa(UrwPfbPath(name).c_str(), converted.c_str(), nullptr) !=
            PFA_END_REACHED)
            bench::Fail("cannot convert " + name);
        std::string text = bench::ReadFile(converted);
        const std::string eexec = "currentfile eexec\n";
        size_t end = text.find(eexec);
        if (end == std::string::npos)
            bench::Fail("no eexec line in " + name);
        heads.emplace_back(name, text.substr(0, end + eexec.size()));
    }
    unlink(converted.c_str());
    return heads;
}

// `count` PFA files spread over subdirectories, each with a FontName of its own.
void MakeTree(const std::string& top,
              const std::vector<std::pair<std::string, std::string>>& heads, int count)
{
    for (int d = 0; d < kSubdirectories; d++)
        mkdir((top + "/d" + std::to_string(d)).c_str(), 0755);
    for (int i = 0; i < count; i++) {
        const auto& [name, text] = heads[static_cast<size_t>(i) % heads.size()];
        std::string fontName = "S" + std::to_string(i) + "-" + name;
        std::string renamed = text;
        size_t at = renamed.find("/FontName /" + name);
        renamed.replace(at, 11 + name.size(), "/FontName /" + fontName);
        bench::WriteFile(top + "/d" + std::to_string(i % kSubdirectories) + "/" + fontName +
                             ".pfa",
                         renamed);
    }
}

double GrowthExponent(double fromCount, double fromMs, double toCount, double toMs)
{
    return std::log(toMs / fromMs) / std::log(toCount / fromCount);
}

// The chooser's parts that Select All serves: its label, its button, and
// the Selected Fonts list.
struct Chooser {
    InstallerData record = {};
    Widget list = nullptr;
};

void MakeChooser(Widget toplevel, Chooser* chooser)
{
    Widget form = XmCreateForm(toplevel, const_cast<char*>("chooser"), nullptr, 0);
    Widget button = XmCreatePushButton(form, const_cast<char*>("selectall"), nullptr, 0);
    Widget label = XmCreateLabel(form, const_cast<char*>("selectAllLabel"), nullptr, 0);
    XtVaSetValues(label, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, button,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Arg args[1];
    XtSetArg(args[0], XmNvisibleItemCount, 15);
    Widget list = XmCreateScrolledList(form, const_cast<char*>("selectedFontsList"), args, 1);
    XtVaSetValues(XtParent(list), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                  XmNbottomAttachment, XmATTACH_FORM, nullptr);
    for (Widget w : {button, label, list})
        XtManageChild(w);
    XtManageChild(form);
    XtVaSetValues(toplevel, XmNwidth, 500, XmNheight, 400, nullptr);
    XtRealizeWidget(toplevel);
    chooser->record.toplevel = toplevel;
    chooser->record.chooser.selectAllButton = button;
    chooser->record.chooser.selectAllLabel = label;
    chooser->list = list;
}

void Empty(Chooser* chooser)
{
    XmListDeleteAllItems(chooser->list);
    FreeFontFileList(ListRecords(chooser->list));
    SetListRecords(chooser->list, nullptr);
}

int SelectAll(Chooser* chooser, const std::string& top)
{
    FontFileEntry* found = selectAllFonts(&chooser->record, nullptr, top.c_str(), nullptr,
                                          SCAN_ASCII | SCAN_BINARY | SCAN_PACKAGES |
                                              SCAN_DOT_FILES);
    MergeIntoSelectedList(chooser->list, found);
    FreeFontFileList(found);
    XSync(XtDisplay(chooser->list), False);
    int count = 0;
    XtVaGetValues(chooser->list, XmNitemCount, &count, nullptr);
    return count;
}

} // namespace

int main()
{
    using namespace bench;
    PrivateDisplay server;
    if (!server.started())
        Fail("no X server");
    ScratchDirectory scratch("selectall");
    const auto heads = UrwHeads(scratch.path());

    std::string displayName = server.name();
    char* argv[] = {const_cast<char*>("bench_select_all"), const_cast<char*>("-display"),
                    &displayName[0], nullptr};
    int argc = 3;
    XtAppContext app = nullptr;
    Widget toplevel = XtOpenApplication(&app, "BenchSelectAll", nullptr, 0, &argc, argv, nullptr,
                                        applicationShellWidgetClass, nullptr, 0);
    Chooser chooser;
    MakeChooser(toplevel, &chooser);

    double firstMedian = 0;
    for (int count : kSizes) {
        const std::string top = scratch.freshSubdirectory("tree");
        MakeTree(top, heads, count);
        Side ours = {"Select All", [&] {
                         if (SelectAll(&chooser, top) != count)
                             Fail("Select All did not list the " + std::to_string(count) +
                                  " fonts");
                     },
                     [&] { Empty(&chooser); }};
        Side grep = {"grep of the FontName lines", [&] {
                         MustRun({"grep", "-r", "-a", "-h", "-m", "1", "--include=*.pfa",
                                  "^/FontName", top});
                     }};
        std::vector<std::pair<double, double>> pairs;
        std::vector<double> oursMs;
        for (int round = 0; round <= kRounds; ++round) {
            double times[2];
            for (int side : {round % 2, 1 - round % 2}) {
                Side& s = side == 0 ? ours : grep;
                s.prepare();
                Clock::time_point start = Clock::now();
                s.work();
                times[side] = MillisecondsSince(start);
            }
            if (round > 0) {
                pairs.emplace_back(times[0], times[1]);
                oursMs.push_back(times[0]);
            }
        }
        double median = FiguresOf(oursMs).median;
        char task[160];
        snprintf(task, sizeof task, "Select All over %d font files (%.0f ms)", count, median);
        std::string name = task;
        if (count == kSizes[0]) {
            firstMedian = median;
        } else {
            char growth[96];
            snprintf(growth, sizeof growth, ", growth exponent %.2f from %d files",
                     GrowthExponent(kSizes[0], firstMedian, count, median), kSizes[0]);
            name += growth;
        }
        Comparison scale(name, ours, grep);
        for (const auto& [o, a] : pairs)
            scale.add(o, a);
        bool largest = count == kSizes[std::size(kSizes) - 1];
        std::string note = "Select All reads each file's FontName, serves the X server and "
                           "fills a Motif list; grep only prints the lines";
        if (largest)
            note = "the goal: under " + std::to_string(static_cast<int>(kGoal)) +
                   " ms and a growth exponent of at most 1.1. " + note;
        scale.report(note);
        Empty(&chooser);
    }
    XtDestroyApplicationContext(app);
    return 0;
}
