// The font selection box's speed.
// - A redraw: from FSBSetFontName to the preview's pixels in the window
//   (after the context's wait), the box warm on a private Xvfb with its own
//   agent; against a running gs on its x11 device drawing the same line fed
//   through a pipe, also warm. The two fonts alternate, so that every round
//   draws. The two windows lie apart, and after each round both sides'
//   pixels are read back and checked.
// - Opening the box on a PSres.upr of 500, 1,000 and 2,000 fonts (renamed
//   copies of the URW fonts in a private resource directory, server fonts
//   off): creating, realizing and showing it, against the resource library
//   listing the same .upr's families, both in this process, the library's
//   storage emptied before each.
#include "BenchKit.h"
#include "BenchPicture.h"
#include "BenchServer.h"
#include "BoxApplication.h"
#include "FontSelectionBox.h"
#include "GhostscriptPipe.h"
#include "PSResource.h"

#include <X11/Shell.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const fonts[2] = {"NimbusSans-Bold", "NimbusRoman-Italic"};
const char* const sample = "Hamburgefonstiv";
const int previewHeight = 40, previewWidth = 400;
const float size = 18;

XtAppContext app;
Widget top;

void processPending()
{
    XSync(XtDisplay(top), False);
    while (XtAppPending(app))
        XtAppProcessEvent(app, XtIMAll);
}

XtArgVal floatArg(float f)
{
    union {
        float f;
        int i;
    } u;
    u.f = f;
    return u.i;
}

// gs on its x11 device reading PostScript from a pipe, answering each page
// with a line once it is drawn.
// The box's drawing through gs: clear the area, the line in the font,
// baseline a fifth of the height up from the bottom, 5 points in.
void drawWithGhostscript(bench::GhostscriptPipe& gs, const char* font)
{
    char line[512];
    snprintf(line, sizeof line, "1 setgray 0 0 2000 2000 rectfill 0 setgray /%s %g selectfont 5 %d moveto (%s) show",
             font, static_cast<double>(size), previewHeight / 5, sample);
    gs.draw(line);
}

void redraw(const bench::Server& server)
{
    // The box below gs's window (which opens at the screen's top left), so
    // that neither covers the other's pixels.
    Widget shell = XtVaCreatePopupShell("benchShell", topLevelShellWidgetClass, top, XtNx, 0, XtNy,
                                        previewHeight + 60, nullptr);
    Widget box = XtVaCreateManagedWidget("fontPanel", fontSelectionBoxWidgetClass, shell, XtNfontName, fonts[0],
                                         XtNfontSize, floatArg(size), XtNpreviewString, sample, nullptr);
    XtPopup(shell, XtGrabNone);
    processPending();
    Display* dpy = XtDisplay(top);
    Widget preview = XtNameToWidget(box, "*preview");
    if (!preview || !XtIsRealized(preview))
        bench::Fail("bench_fsb: the box has no preview window");
    bench::GhostscriptPipe gs(server.display(), previewWidth, previewHeight);
    drawWithGhostscript(gs, fonts[1]);
    Window gsWindow = bench::TopLevelOfSize(dpy, DefaultRootWindow(dpy), previewWidth, previewHeight,
                                            XtWindow(shell));
    if (!gsWindow)
        bench::Fail("bench_fsb: gs's window is not on the screen");
    if (bench::Overlap(bench::PlaceOf(dpy, gsWindow), bench::PlaceOf(dpy, XtWindow(shell))))
        bench::Fail("bench_fsb: gs's window lies over the box");

    bench::SameDrawing boxDrawn("bench_fsb", "the box", fonts, 200), gsDrawn("bench_fsb", "gs", fonts, 200);
    bench::Comparison comparison("Font selection box redraw: FSBSetFontName to the preview's pixels",
                                 {"FSBSetFontName through the agent"}, {"gs fed through a pipe"}, 2);
    const int warmups = 4, rounds = 41;
    for (int round = -warmups; round < rounds; round++) {
        int font = (round + warmups) % 2;
        // The preview wrap waits for its result, which the agent sends once
        // the pixels are in the window.
        auto ours = [&] {
            bench::Clock::time_point start = bench::Clock::now();
            FSBSetFontName(box, const_cast<String>(fonts[font]), False);
            double ms = bench::MillisecondsSince(start);
            boxDrawn.check(font, bench::Grab(dpy, XtWindow(preview)));
            return ms;
        };
        auto anchor = [&] {
            bench::Clock::time_point start = bench::Clock::now();
            drawWithGhostscript(gs, fonts[font]);
            double ms = bench::MillisecondsSince(start);
            gsDrawn.check(font, bench::Grab(dpy, gsWindow));
            return ms;
        };
        auto [oursMs, anchorMs] = bench::InTurn(round, ours, anchor);
        if (round >= 0)
            comparison.add(oursMs, anchorMs);
    }
    printf("pixels drawn: the box %d and %d, gs %d and %d (%s, %s)\n", boxDrawn.ink(0), boxDrawn.ink(1),
           gsDrawn.ink(0), gsDrawn.ink(1), fonts[0], fonts[1]);
    comparison.report("both warm: the box's fonts are the server's, gs keeps running; each round draws the "
                      "other font, and both sides' pixels are read back and checked after it, untimed");
    XtDestroyWidget(shell);
    processPending();
}

// A resource directory of `count` fonts: renamed copies of the URW fonts
// (hard links of their PFA made once), families of four faces.
std::string resourceDirectory(const bench::ScratchDirectory& scratch, int count)
{
    std::string dir = scratch.freshSubdirectory("psres" + std::to_string(count));
    std::string pfa = scratch.path() + "/NimbusSans-Regular.pfa";
    if (access(pfa.c_str(), F_OK) != 0)
        bench::MustRun({"t1ascii", "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb", pfa});
    static const char* const faces[4] = {"Regular", "Italic", "Bold", "Bold Italic"};
    std::string afms, outlines, families;
    for (int i = 0; i < count; i++) {
        std::string name = "VorelBench" + std::to_string(i / 4) + "-Face" + std::to_string(i % 4);
        std::string file = dir + "/" + name + ".pfa";
        if (link(pfa.c_str(), file.c_str()) != 0)
            bench::Fail("bench_fsb: cannot link " + file);
        afms += name + "=" + name + ".afm\n";
        outlines += name + "=" + name + ".pfa\n";
        if (i % 4 == 0)
            families += (i ? "\n" : "") + std::string("Vorel Bench ") + std::to_string(i / 4) + "=";
        else
            families += ",";
        families += std::string(faces[i % 4]) + "," + name;
    }
    bench::WriteFile(dir + "/PSres.upr", "PS-Resources-1.0\nFontAFM\nFontFamily\nFontOutline\n.\n//" + dir +
                                             "\nFontAFM\n" + afms + ".\nFontFamily\n" + families +
                                             "\n.\nFontOutline\n" + outlines + ".\n");
    return dir;
}

void opening(const bench::ScratchDirectory& scratch)
{
    for (int count : {500, 1000, 2000}) {
        std::string dir = resourceDirectory(scratch, count);
        Widget shell = nullptr;
        int families = 0, listed = 0;
        auto close = [&] {
            if (shell) {
                XtDestroyWidget(shell);
                processPending();
                shell = nullptr;
            }
            FreePSResourceStorage(1);
        };
        bench::Comparison comparison(
            "Font selection box opened on a PSres.upr of " + std::to_string(count) +
                " fonts, in-process both",
            {"box created, realized and shown",
             [&] {
                 shell = XtVaCreatePopupShell("benchShell", topLevelShellWidgetClass, top, nullptr);
                 Widget box = XtVaCreateManagedWidget("fontPanel", fontSelectionBoxWidgetClass, shell,
                                                      XtNresourcePathOverride, dir.c_str(), XtNgetServerFonts,
                                                      False, nullptr);
                 XtPopup(shell, XtGrabNone);
                 processPending();
                 String* names;
                 FSBGetFamilyList(box, &families, &names);
                 XtFree(reinterpret_cast<char*>(names));
             },
             close},
            {"the resource library listing its families",
             [&] {
                 char **names = nullptr, **values = nullptr;
                 // The box's own default path, "NULL", as it hands the library.
                 listed = ListPSResourceFiles(dir.c_str(), "NULL", PSResFontFamily, nullptr, &names,
                                              &values);
                 if (listed > 0) {
                     PSResFree(names);
                     PSResFree(values);
                 }
             },
             [] { FreePSResourceStorage(1); }});
        comparison.run(9, 1);
        close();
        if (families != count / 4 || listed != count / 4)
            bench::Fail("bench_fsb: the box lists " + std::to_string(families) +
                        " families, the library " + std::to_string(listed));
        comparison.report(
            "server fonts off; both read the .upr afresh in this process; the box reads the "
            "FontFamily section, looks up each font's multiple-master entries and fills its "
            "lists; the library lists the FontFamily section");
    }
}

}  // namespace

int main()
{
    bench::Server server;
    if (!server.started())
        bench::Fail("bench_fsb: no X server or no agent");
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("DPSNXHOST", server.agentSpec().c_str(), 1);
    top = bench::OpenBoxApplication("bench_fsb", "BenchFSB", &app);

    redraw(server);
    bench::ScratchDirectory scratch("bench-fsb");
    opening(scratch);
    return 0;
}
