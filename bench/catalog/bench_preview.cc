// The font previewer: from the press of Preview in a set's window to the
// row of glyphs drawn in the previewer, for fonts of the sample disc; against
// gs reading the same preview copy and drawing the same row of glyphs at the
// same size into an x11 window of the same size. Both sides' pixels are read
// back and checked after each round, untimed. Two comparisons:
// - warm: qen's previewer used before (its context made, the download
//   procedure defined) with the agent running, against a gs process kept
//   running and fed each row through a pipe;
// - first use: the first Preview of a qen just started (the agent it
//   launched at its start idle, its interpreter loaded and its font census
//   taken), against the first row of a gs process started before it (its
//   interpreter loaded, its window shown); neither back end has seen the
//   font before.
// qen runs in children of its own on a private Xvfb: one for the warm rounds,
// one for each first-use round; they time both sides, taking turns at going
// first, and print one pair per line.
//
//   bench_catalog_preview [--rounds R] [--first F]
//   bench_catalog_preview --child warm R | --child first ROUND WIDTH HEIGHT   (the qen side)
#include <X11/Intrinsic.h>
#include <Xm/List.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchKit.h"
#include "BenchPicture.h"
#include "FontPreview.h"
#include "FontPreviewTables.h"
#include "GhostscriptPipe.h"
#include "Harness.h"
#include "ProductList.h"
#include "ProductWindow.h"
#include "QenApp.h"
#include "QenBenchStart.h"
#include "QenScrollingList.h"
#include "QenWindow.h"
#include "ScrollingList.h"
#include "SetItem.h"
#include "dpsclient.h"

namespace {

const char* const kSet = "C059";
// Two fonts of the set in turn, so that every Preview converts and
// downloads its font (the same font twice is downloaded once).
const struct {
    const char* item;
    const char* stem;
    const char* fontName;
} kFonts[] = {
    {"C059 Roman", "c0_rm___", "C059-Roman"},
    {"C059 Bold", "c0_bd___", "C059-Bold"},
};
const char* const kFontNames[2] = {kFonts[0].fontName, kFonts[1].fontName};
// A row of glyphs at 36 points has more ink than this.
const int kMinInk = 300;

[[noreturn]] void fail(const std::string& what)
{
    fprintf(stderr, "bench_catalog_preview: %s\n", what.c_str());
    bench::RemoveScratchDirectories();
    _exit(1);
}

// Pixels of the drawing area that differ from its background; none while
// its window is not on the screen. Quick enough for the timed loop, which
// reads it until the row is there.
int inkIn(Widget area)
{
    Display* dpy = XtDisplay(area);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, XtWindow(area), &attributes) ||
        attributes.map_state != IsViewable)
        return 0;
    Pixel background = 0;
    XtVaGetValues(area, XmNbackground, &background, nullptr);
    XImage* image = XGetImage(dpy, XtWindow(area), 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return 0;
    int ink = 0;
    for (int y = 0; y < attributes.height; y++)
        for (int x = 0; x < attributes.width; x++)
            ink += XGetPixel(image, x, y) != background;
    XDestroyImage(image);
    return ink;
}

// The anchor's program: the preview copy read by gs itself, and the row the
// previewer draws, on the baseline it uses (36 points above an origin 100
// pixels below the window's top), after the page is cleared as the previewer
// clears its window. One line, so that gs's executive takes it whole.
std::string anchorProgram(const std::string& pfb, const char* fontName, const char* stem,
                          int height)
{
    const char* glyphs[PREVIEW_GLYPH_COUNT];
    if (!FindCharsInPreviewFont(FindMacFontName(std::string(stem, 5).c_str()), glyphs))
        std::copy(DefaultPreviewGlyphs, DefaultPreviewGlyphs + PREVIEW_GLYPH_COUNT, glyphs);
    std::ostringstream ps;
    ps << "erasepage (" << pfb << ") (r) file .loadfont "
       << "/" << fontName << " findfont 36 scalefont setfont "
       << "4 " << height - 100 + 36 << " moveto [";
    for (const char* glyph : glyphs)
        ps << " /" << glyph;
    ps << " ] { glyphshow } forall";
    return ps.str();
}

// qen started on the sample disc, with the set's window open.
struct QenSide {
    bench::ScratchDirectory scratch{"bench-catalog-preview"};
    std::string disc = bench::SampleDisc();
    XtAppContext app = nullptr;
    Widget rows = nullptr, previewButton = nullptr;

    void start(char* program)
    {
        // The agent qen launches keeps its log here: the first-use side waits
        // until it is idle.
        setenv("DPSNX_AGENT_LOG", (scratch.path() + "/agent.log").c_str(), 1);
        // qen's run folder, with its font copies, goes with the scratch folder.
        setenv("TMPDIR", scratch.path().c_str(), 1);
        StartQenForBench(scratch.path(), disc, program);
        app = theQenApp->appContext();
        ProductList* catalog = qenwindow->catalogList();
        catalog->list()->openProductWindow(kSet);
        harness::processPending(app);
        SetItem* set = catalog->findSetItemInProductList(kSet);
        if (!set || !set->window())
            fail("the set window did not open");
        ProductList* list = set->window()->list();
        rows = list->list()->widget();
        previewButton = XtNameToWidget(list->widget(), "preview");
    }

    std::string pfb(int font) const
    {
        const char* stem = kFonts[font].stem;
        return disc + "/free/pc/browser/fonts/" + stem[0] + "/" + stem + ".pfb";
    }

    void select(int font)
    {
        XmString row = XmStringCreateLocalized(const_cast<char*>(kFonts[font].item));
        int position = XmListItemPos(rows, row);
        XmStringFree(row);
        if (position <= 0)
            fail(std::string("no row ") + kFonts[font].item);
        XmListDeselectAllItems(rows);
        XmListSelectPos(rows, position, True);
        harness::processPending(app);
    }

    Widget area() const
    {
        FontPreview* preview = theQenApp->fontPreview();
        return preview ? harness::findWidget(preview->widget(), "*fontwidget") : nullptr;
    }

    // Preview pressed until the row is drawn: drawn once the expose it waits
    // for has come and the agent has painted what the wraps asked of it.
    double preview(int font)
    {
        bench::Clock::time_point start = bench::Clock::now();
        harness::pressButton(previewButton);
        FontPreview* preview = theQenApp->fontPreview();
        Widget drawing = area();
        if (!drawing || !preview->context())
            fail("no previewer drawing through Display PostScript");
        bench::Clock::time_point giveUp = start + std::chrono::seconds(30);
        for (;;) {
            harness::processPending(app);
            DPSWaitContext(preview->context());
            XSync(XtDisplay(drawing), False);
            if (inkIn(drawing) > kMinInk)
                break;
            if (bench::Clock::now() > giveUp)
                fail(std::string("no glyphs drawn for ") + kFonts[font].item);
        }
        double ms = bench::MillisecondsSince(start);
        if (preview->fontName() != kFonts[font].fontName)
            fail("the previewer shows " + preview->fontName());
        return ms;
    }

    void close()
    {
        harness::pressButton(theQenApp->fontPreview()->widget(), "Cancel");
        harness::processPending(app);
    }

    // Waits until the agent has taken its font census: what it does once,
    // a little after it starts.
    void waitForIdleAgent()
    {
        const std::string log = scratch.path() + "/agent.log";
        bench::Clock::time_point giveUp = bench::Clock::now() + std::chrono::seconds(60);
        while (bench::ReadFile(log).find("font census taken") == std::string::npos) {
            if (bench::Clock::now() > giveUp)
                fail("the agent took no font census");
            harness::processPending(app);
            usleep(20000);
        }
    }
};

// The directory gs may read: the one that holds the two preview copies.
std::string readable(const QenSide& qen)
{
    std::string pfb = qen.pfb(0);
    if (pfb.substr(0, pfb.rfind('/')) != qen.pfb(1).substr(0, qen.pfb(1).rfind('/')))
        fail("the two preview copies lie in different directories");
    return pfb.substr(0, pfb.rfind('/'));
}

// gs draws on the server's second screen, so that its window never lies
// over the previewer and makes qen draw again.
std::string secondScreen()
{
    const char* display = getenv("DISPLAY");
    return std::string(display ? display : ":0") + ".1";
}

// gs's window there: the one of the drawing area's size.
Window ghostscriptWindow(Display* dpy, int width, int height)
{
    Window found = None;
    bench::Clock::time_point giveUp = bench::Clock::now() + std::chrono::seconds(10);
    while (!(found = bench::TopLevelOfSize(dpy, RootWindow(dpy, 1), width, height)) &&
           bench::Clock::now() < giveUp)
        usleep(10000);
    if (!found)
        fail("gs's window is not on the second screen");
    return found;
}

// The warm rounds: prints "<ours ms>\t<anchor ms>" for each counted one.
int runWarm(int rounds, char* program)
{
    QenSide qen;
    qen.start(program);
    Display* dpy = XtDisplay(qen.rows);
    bench::SameDrawing oursDrawn("bench_catalog_preview", "qen", kFontNames, kMinInk),
        gsDrawn("bench_catalog_preview", "gs", kFontNames, kMinInk);
    std::unique_ptr<bench::GhostscriptPipe> gs;
    Window gsWindow = None;
    int height = 0;

    const int warmups = 2;  // the first makes the dialog and the context
    for (int round = -warmups; round < rounds; round++) {
        const int font = (round + warmups) % 2;
        qen.select(font);
        double ours = 0, anchor = 0;
        auto previewSide = [&] {
            ours = qen.preview(font);
            Widget drawing = qen.area();
            oursDrawn.check(font, bench::Grab(dpy, XtWindow(drawing)));
        };
        auto gsSide = [&] {
            bench::Clock::time_point start = bench::Clock::now();
            gs->draw(anchorProgram(qen.pfb(font), kFonts[font].fontName, kFonts[font].stem,
                                   height));
            anchor = bench::MillisecondsSince(start);
            gsDrawn.check(font, bench::Grab(dpy, gsWindow));
        };
        // The anchor needs the drawing area's size: the previewer goes first
        // in the warm-up rounds, then the sides take turns.
        if (round >= 0 && round % 2) {
            gsSide();
            previewSide();
        } else {
            previewSide();
            if (!gs) {
                Widget drawing = qen.area();
                Dimension w = 0, h = 0;
                XtVaGetValues(drawing, XmNwidth, &w, XmNheight, &h, nullptr);
                height = h;
                gs = std::make_unique<bench::GhostscriptPipe>(secondScreen(), w, h, readable(qen));
                gs->draw("");
                gsWindow = ghostscriptWindow(dpy, w, h);
                // The first-use rounds start gs at this size before they time it.
                printf("area\t%d\t%d\n", int(w), int(h));
            }
            gsSide();
        }
        qen.close();
        if (round >= 0)
            printf("%.3f\t%.3f\n", ours, anchor);
        fflush(stdout);
    }
    // The toolkit and the catalog program keep their state to the end.
    gs.reset();
    bench::RemoveScratchDirectories();
    _exit(0);
}

// One first-use round: a qen just started, its agent idle, and a gs process
// started for the round and idle, its window of the drawing area's size;
// then the first Preview and gs's first row of the font, in turn, `round`
// telling which goes first; prints "<ours ms>\t<anchor ms>".
int runFirst(int round, int width, int height, char* program)
{
    const int font = round % 2;
    QenSide qen;
    qen.start(program);
    qen.select(font);
    qen.waitForIdleAgent();
    Display* dpy = XtDisplay(qen.rows);
    auto gs = std::make_unique<bench::GhostscriptPipe>(secondScreen(), width, height, readable(qen));
    gs->draw("");
    Window gsWindow = ghostscriptWindow(dpy, width, height);

    auto ours = [&] {
        double ms = qen.preview(font);
        Widget drawing = qen.area();
        Dimension w = 0, h = 0;
        XtVaGetValues(drawing, XmNwidth, &w, XmNheight, &h, nullptr);
        if (w != width || h != height)
            fail("the previewer's drawing area is " + std::to_string(w) + "x" + std::to_string(h) +
                 ", not " + std::to_string(width) + "x" + std::to_string(height));
        bench::Picture drawn = bench::Grab(dpy, XtWindow(drawing));
        if (drawn.ink < kMinInk)
            fail("qen drew " + std::to_string(drawn.ink) + " pixels");
        return ms;
    };
    auto anchor = [&] {
        bench::Clock::time_point start = bench::Clock::now();
        gs->draw(anchorProgram(qen.pfb(font), kFonts[font].fontName, kFonts[font].stem, height));
        double ms = bench::MillisecondsSince(start);
        bench::Picture drawn = bench::Grab(dpy, gsWindow);
        if (drawn.ink < kMinInk)
            fail("gs drew " + std::to_string(drawn.ink) + " pixels");
        return ms;
    };
    auto [oursMs, anchorMs] = bench::InTurn(round, ours, anchor);
    gs.reset();
    printf("%.3f\t%.3f\n", oursMs, anchorMs);
    fflush(stdout);
    bench::RemoveScratchDirectories();
    _exit(0);
}

// The pairs a child printed, one a line.
void collect(const harness::ChildResult& child, bench::Comparison& comparison, int expected)
{
    if (!child.exited || child.exitCode != 0)
        bench::Fail("bench_catalog_preview: the qen side failed\n" + child.output);
    std::istringstream lines(child.output);
    int pairs = 0;
    for (std::string line; std::getline(lines, line);) {
        double ours = 0, anchor = 0;
        if (sscanf(line.c_str(), "%lf\t%lf", &ours, &anchor) == 2) {
            comparison.add(ours, anchor);
            pairs++;
        }
    }
    if (pairs != expected)
        bench::Fail("bench_catalog_preview: " + std::to_string(pairs) + " pairs of " +
                    std::to_string(expected) + "\n" + child.output);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 12, firstRounds = 6;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--child") == 0 && i + 1 < argc) {
            if (strcmp(argv[i + 1], "warm") == 0 && i + 2 < argc)
                return runWarm(std::max(1, atoi(argv[i + 2])), argv[0]);
            if (strcmp(argv[i + 1], "first") == 0 && i + 4 < argc)
                return runFirst(std::max(0, atoi(argv[i + 2])), atoi(argv[i + 3]),
                                atoi(argv[i + 4]), argv[0]);
            bench::Fail(
                "bench_catalog_preview: --child warm R or --child first ROUND WIDTH HEIGHT");
        }
        if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(2, atoi(argv[++i]));
        else if (strcmp(argv[i], "--first") == 0 && i + 1 < argc)
            firstRounds = std::max(1, atoi(argv[++i]));
    }

    harness::PrivateXvfb xvfb({"-screen", "1", "1024x768x24"});
    if (!xvfb.started())
        bench::Fail("bench_catalog_preview: no X server");
    // qen finds the agent on its search path, as where the build put it.
    std::string path = std::string(QEN_AGENT_DIR) + ":" + (getenv("PATH") ? getenv("PATH") : "");
    const std::vector<std::string> env = {"DISPLAY=" + xvfb.display(), "PATH=" + path};
    const std::string self = bench::BuiltProgram("bench_catalog_preview");

    bench::Comparison warm(
        "Preview of a sample-disc font, warm: the press of Preview to its glyphs drawn",
        {"qen's previewer, used before, the agent running"},
        {"gs kept running, fed the row through a pipe, an x11 window"}, 1.5);
    harness::ChildResult warmChild =
        harness::runChild({self, "--child", "warm", std::to_string(rounds)}, env, 180);
    collect(warmChild, warm, rounds);
    warm.report("ours converts the preview copy to PFA, downloads it into the previewer's context "
                "and draws the row when the dialog is exposed; gs reads the PFB and draws the row; "
                "two fonts in turn, so that every Preview downloads; pixels checked on both sides");

    // The size of the drawing area, which the first-use rounds give gs's window.
    int width = 0, height = 0;
    size_t area = warmChild.output.find("area\t");
    if (area == std::string::npos ||
        sscanf(warmChild.output.c_str() + area, "area\t%d\t%d", &width, &height) != 2)
        bench::Fail(
            "bench_catalog_preview: the warm rounds did not tell the drawing area's size\n" +
            warmChild.output);

    bench::Comparison first(
        "Preview of a sample-disc font, first use: the press of Preview to its glyphs drawn",
        {"the first Preview of a qen just started, its agent idle"},
        {"the first row of a gs started before it, idle, an x11 window"});
    for (int r = 0; r < firstRounds; r++)
        collect(harness::runChild({self, "--child", "first", std::to_string(r),
                                   std::to_string(width), std::to_string(height)},
                                  env, 180),
                first, 1);
    first.report(
        "both back ends running and idle before the press, neither having seen the font: "
        "qen's agent launched at its start, its interpreter loaded and its font census "
        "taken; gs started, its interpreter loaded and its window shown. Ours makes the "
        "dialog, the context, the download procedure and the font and sends them for the "
        "first time; gs reads the PFB and draws the row; the sides take turns at going first");
    return 0;
}
