// The font previewer: from the press of Preview in a set's window to the
// row of glyphs drawn in the previewer, for fonts of the sample disc, with
// the Display PostScript agent running; against gs as a process reading the
// same preview copy and drawing the same row of glyphs at the same size into
// an x11 window of the same size. qen runs in a child of its own on a
// private Xvfb; it times both sides and prints one pair per line.
//
//   bench_catalog_preview [--rounds R]
//   bench_catalog_preview --child R      (the qen side; used by the above)
#include <X11/Intrinsic.h>
#include <Xm/List.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchKit.h"
#include "FontPreview.h"
#include "FontPreviewTables.h"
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

[[noreturn]] void fail(const std::string& what)
{
    fprintf(stderr, "bench_catalog_preview: %s\n", what.c_str());
    _exit(1);
}

// Pixels of the drawing area that differ from its background; none while
// its window is not on the screen.
int inkIn(Widget area)
{
    Display* dpy = XtDisplay(area);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, XtWindow(area), &attributes) ||
        attributes.map_state != IsViewable)
        return 0;
    Pixel background = 0;
    XtVaGetValues(area, XmNbackground, &background, nullptr);
    XImage* image = XGetImage(dpy, XtWindow(area), 0, 0, attributes.width, attributes.height,
                              AllPlanes, ZPixmap);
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
// pixels below the window's top).
std::string anchorProgram(const std::string& pfb, const char* fontName, const char* stem,
                          int height)
{
    const char* glyphs[PREVIEW_GLYPH_COUNT];
    if (!FindCharsInPreviewFont(FindMacFontName(std::string(stem, 5).c_str()), glyphs))
        std::copy(DefaultPreviewGlyphs, DefaultPreviewGlyphs + PREVIEW_GLYPH_COUNT, glyphs);
    std::ostringstream ps;
    ps << "(" << pfb << ") (r) file .loadfont\n"
       << "/" << fontName << " findfont 36 scalefont setfont\n"
       << "4 " << height - 100 + 36 << " moveto [";
    for (const char* glyph : glyphs)
        ps << " /" << glyph;
    ps << " ] { glyphshow } forall\nshowpage\n";
    return ps.str();
}

// The qen side: prints "<ours ms>\t<anchor ms>" per counted round.
int runChild(int rounds, char* program)
{
    bench::ScratchDirectory scratch("bench-catalog-preview");
    std::string disc = bench::SampleDisc();
    StartQenForBench(scratch.path(), disc, program);
    XtAppContext app = theQenApp->appContext();

    ProductList* catalog = qenwindow->catalogList();
    catalog->list()->openProductWindow(kSet);
    harness::processPending(app);
    SetItem* set = catalog->findSetItemInProductList(kSet);
    if (!set || !set->window())
        fail("the set window did not open");
    ProductList* list = set->window()->list();
    Widget rows = list->list()->widget();
    Widget previewButton = XtNameToWidget(list->widget(), "preview");

    const int warmups = 2;  // the first starts the agent and makes the dialog
    for (int round = -warmups; round < rounds; round++) {
        const auto& font = kFonts[(round + warmups) % 2];
        XmString row = XmStringCreateLocalized(const_cast<char*>(font.item));
        int position = XmListItemPos(rows, row);
        XmStringFree(row);
        if (position <= 0)
            fail(std::string("no row ") + font.item);
        XmListDeselectAllItems(rows);
        XmListSelectPos(rows, position, True);
        harness::processPending(app);

        double ours = 0, anchor = 0;
        auto previewSide = [&] {
            bench::Clock::time_point start = bench::Clock::now();
            harness::pressButton(previewButton);
            FontPreview* preview = theQenApp->fontPreview();
            Widget area = preview ? harness::findWidget(preview->widget(), "*fontwidget") : nullptr;
            if (!area || !preview->context())
                fail("no previewer drawing through Display PostScript");
            // Drawn once the expose it waits for has come and the agent has
            // painted what the wraps asked of it.
            bench::Clock::time_point giveUp = start + std::chrono::seconds(30);
            for (;;) {
                harness::processPending(app);
                DPSWaitContext(preview->context());
                XSync(XtDisplay(area), False);
                if (inkIn(area) > 300)
                    break;
                if (bench::Clock::now() > giveUp)
                    fail(std::string("no glyphs drawn for ") + font.item);
            }
            ours = bench::MillisecondsSince(start);
        };
        auto gsSide = [&] {
            Widget area = harness::findWidget(theQenApp->fontPreview()->widget(), "*fontwidget");
            Dimension width = 0, height = 0;
            XtVaGetValues(area, XmNwidth, &width, XmNheight, &height, nullptr);
            std::string pfb =
                disc + "/free/pc/browser/fonts/" + font.stem[0] + "/" + font.stem + ".pfb";
            std::string file = scratch.path() + "/row.ps";
            bench::WriteFile(file, anchorProgram(pfb, font.fontName, font.stem, height));
            std::vector<std::string> gs = {"gs",
                                           "-q",
                                           "-dNOPAUSE",
                                           "-dBATCH",
                                           "-dSAFER",
                                           "--permit-file-read=" + pfb,
                                           "-sDEVICE=x11",
                                           "-r72",
                                           "-g" + std::to_string(width) + "x" +
                                               std::to_string(height),
                                           file};
            // On the server's second screen, so that its window never lies
            // over the previewer and makes qen draw again.
            std::string display = getenv("DISPLAY");
            setenv("DISPLAY", (display + ".1").c_str(), 1);
            bench::Clock::time_point start = bench::Clock::now();
            bool drawn = bench::RunProgram(gs);
            anchor = bench::MillisecondsSince(start);
            setenv("DISPLAY", display.c_str(), 1);
            if (!drawn)
                fail("gs failed to draw " + pfb);
        };
        // The anchor needs the drawing area's size: the previewer goes first
        // in the warm-up rounds, then the sides take turns.
        if (round >= 0 && round % 2) {
            gsSide();
            previewSide();
        } else {
            previewSide();
            gsSide();
        }
        if (theQenApp->fontPreview()->fontName() != font.fontName)
            fail("the previewer shows " + theQenApp->fontPreview()->fontName());
        harness::pressButton(theQenApp->fontPreview()->widget(), "Cancel");
        harness::processPending(app);
        if (round >= 0)
            printf("%.3f\t%.3f\n", ours, anchor);
        fflush(stdout);
    }
    // The toolkit and the catalog program keep their state to the end.
    _exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 12;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--child") == 0)
            return runChild(std::max(1, atoi(argv[i + 1])), argv[0]);
        if (strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(2, atoi(argv[i + 1]));
    }

    harness::PrivateXvfb xvfb({"-screen", "1", "1024x768x24"});
    if (!xvfb.started())
        bench::Fail("bench_catalog_preview: no X server");
    // qen finds the agent on its search path, as where the build put it.
    std::string path = std::string(QEN_AGENT_DIR) + ":" + (getenv("PATH") ? getenv("PATH") : "");
    harness::ChildResult child =
        harness::runChild({bench::BuiltProgram("bench_catalog_preview"), "--child",
                           std::to_string(rounds)},
                          {"DISPLAY=" + xvfb.display(), "PATH=" + path}, 180);
    if (!child.exited || child.exitCode != 0)
        bench::Fail("bench_catalog_preview: the qen side failed\n" + child.output);

    bench::Comparison preview(
        "Preview of a sample-disc font: the press of Preview to its glyphs drawn",
        {"qen's previewer, the agent running"}, {"gs reading the preview copy, an x11 window"},
        1.5);
    std::istringstream lines(child.output);
    int pairs = 0;
    for (std::string line; std::getline(lines, line);) {
        double ours = 0, anchor = 0;
        if (sscanf(line.c_str(), "%lf\t%lf", &ours, &anchor) == 2) {
            preview.add(ours, anchor);
            pairs++;
        }
    }
    if (pairs != rounds)
        bench::Fail("bench_catalog_preview: " + std::to_string(pairs) + " pairs of " +
                    std::to_string(rounds) + "\n" + child.output);
    preview.report("ours converts the preview copy to PFA, downloads it into the previewer's "
                   "context and draws the row when the dialog is exposed; gs starts, reads the "
                   "PFB and draws the row; two fonts in turn, so that every Preview downloads");
    return 0;
}
