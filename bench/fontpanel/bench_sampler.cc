// The font sampler's speed, on a private Xvfb with the agent of its own.
// - 200 lines, one per font, from Display until the work procedure stops
//   (each line drawn into the backing pixmap without waiting, the outcomes
//   of the lines sent read in one exchange, then copied onto the window),
//   the fonts warm in the agent's shared memory; against a running gs on
//   its x11 device drawing the same 200 lines fed through a pipe, also warm.
// - A click injected with XTest on a drawn line while a display runs: the
//   time until the box hears of its new font (the sampler's click callback
//   sets it), against the 100 ms the sampler must answer within. The click
//   goes where the pointer is, so no other window (gs's) may cover the line.
#include "BenchKit.h"
#include "BenchServer.h"
#include "BoxApplication.h"
#include "FontSamplerP.h"
#include "GhostscriptPipe.h"
#include "PSResource.h"

#include <X11/Shell.h>
#include <Xm/TextF.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int fontCount = 200;
const char* const size = "8";

XtAppContext app;
Widget top;

void wake(XtPointer, XtIntervalId*) {}

// One round of the toolkit's loop that returns even when nothing comes: a
// work procedure that ends leaves no event to wait for.
void step()
{
    XtAppAddTimeOut(app, 1, wake, nullptr);
    XtAppProcessEvent(app, XtIMAll);
}

void processPending()
{
    XSync(XtDisplay(top), False);
    while (XtAppPending(app))
        XtAppProcessEvent(app, XtIMAll);
}

// fontCount renamed copies of one URW font in a resource directory of their
// own, eight faces to a family. The FontName lies in the PFA's clear text.
std::string resourceDirectory(const bench::ScratchDirectory& scratch)
{
    std::string dir = scratch.freshSubdirectory("psres");
    std::string pfa = scratch.path() + "/NimbusSans-Regular.pfa";
    bench::MustRun({"t1ascii", "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb", pfa});
    const std::string font = bench::ReadFile(pfa), oldName = "/FontName /NimbusSans-Regular ";
    std::size_t at = font.find(oldName);
    if (at == std::string::npos)
        bench::Fail("bench_sampler: no FontName in " + pfa);
    std::string outlines, families;
    for (int i = 0; i < fontCount; i++) {
        std::string name = "VorelSampler" + std::to_string(i / 8) + "-Face" + std::to_string(i % 8);
        bench::WriteFile(dir + "/" + name + ".pfa",
                         font.substr(0, at) + "/FontName /" + name + " " + font.substr(at + oldName.size()));
        outlines += name + "=" + name + ".pfa\n";
        families += (i % 8 ? "," : std::string(i ? "\n" : "") + "Vorel Sampler " + std::to_string(i / 8) + "=") +
                    "Face " + std::to_string(i % 8) + "," + name;
    }
    bench::WriteFile(dir + "/PSres.upr", "PS-Resources-1.0\nFontFamily\nFontOutline\n.\n//" + dir +
                                             "\nFontFamily\n" + families + "\n.\nFontOutline\n" + outlines +
                                             ".\n");
    return dir;
}

FontSamplerPart& part(Widget sampler)
{
    return reinterpret_cast<FontSamplerWidget>(sampler)->sampler;
}

int itemCount(Widget sampler)
{
    int n = 0;
    for (SampleItemRec* item = part(sampler).current ? part(sampler).current->items : nullptr; item;
         item = item->next)
        n++;
    return n;
}

void display(Widget sampler)
{
    XtCallCallbacks(part(sampler).displayButtonChild, XmNactivateCallback, nullptr);
    while (part(sampler).workProc)
        step();
    XSync(XtDisplay(top), False);
}

// The lines the sampler draws, for gs: the same text, size and places.
std::string gsLines(Widget sampler)
{
    std::string ps = "1 setgray 0 0 2000 2000 rectfill 0 setgray ";
    char line[160];
    for (SampleItemRec* item = part(sampler).current->items; item; item = item->next) {
        snprintf(line, sizeof line, "/NimbusSans-Regular %s selectfont %d %d moveto (Abc) show ", size, item->x,
                 item->y);
        ps += line;
    }
    return ps;
}

// XTest from its shared library: the build has no development files for it.
struct XTest {
    int (*button)(Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
    XTest()
    {
        void* lib = dlopen("libXtst.so.6", RTLD_NOW);
        if (!lib)
            bench::Fail("bench_sampler: no libXtst.so.6");
        button = reinterpret_cast<decltype(button)>(dlsym(lib, "XTestFakeButtonEvent"));
        motion = reinterpret_cast<decltype(motion)>(dlsym(lib, "XTestFakeMotionEvent"));
        if (!button || !motion)
            bench::Fail("bench_sampler: XTest lacks its fake events");
    }
};

bench::Clock::time_point heard;
bool told = false;

void valueChanged(Widget, XtPointer, XtPointer)
{
    heard = bench::Clock::now();
    told = true;
}

void click(Widget box, Widget sampler)
{
    XTest xtest;
    XtAddCallback(box, XtNvalueChangedCallback, valueChanged, nullptr);
    Display* dpy = XtDisplay(top);
    std::vector<double> latencies;
    int missed = 0;
    for (int round = 0; round < 21; round++) {
        XtCallCallbacks(part(sampler).displayButtonChild, XmNactivateCallback, nullptr);
        // Some lines first, then the click on the first while the rest draw.
        while (part(sampler).workProc && itemCount(sampler) < 20)
            step();
        SampleItemRec* first = part(sampler).current->items;
        while (first && first->next)
            first = first->next;
        if (!first || !part(sampler).workProc)
            bench::Fail("bench_sampler: the display ended before the click");
        Window child;
        int rootX = 0, rootY = 0;
        XTranslateCoordinates(dpy, XtWindow(part(sampler).areaChild), DefaultRootWindow(dpy),
                              (first->x1 + first->x2) / 2, (first->y1 + first->y2) / 2, &rootX, &rootY, &child);
        processPending();
        told = false;
        xtest.motion(dpy, -1, rootX, rootY, CurrentTime);
        auto start = bench::Clock::now();
        xtest.button(dpy, 1, True, CurrentTime);
        xtest.button(dpy, 1, False, CurrentTime);
        XFlush(dpy);
        while (!told && bench::MillisecondsSince(start) < 2000)
            step();
        std::chrono::duration<double, std::milli> took = heard - start;
        if (told && reinterpret_cast<FontSelectionBoxWidget>(box)->fsb.currentFace != first->face)
            bench::Fail("bench_sampler: the click chose another font than the line under it");
        if (!told)
            missed++;
        else if (round > 0)
            latencies.push_back(took.count());
        FSBCancelSampler(sampler);
        processPending();
    }
    if (latencies.empty()) {
        printf("Font sampler: a click while it draws: no click was heard within 2 s (%d rounds)\n", missed);
        return;
    }
    bench::Comparison comparison("Font sampler: a click while it draws, to the box's notice",
                                 {"XTest click to the value-changed callback"}, {"the 100 ms allowed"}, 1);
    for (double ms : latencies)
        comparison.add(ms, 100);
    comparison.report("the click lands on the first line while the display draws the rest; the notice comes "
                      "after the box previewed the font; clicks not heard within 2 s: " + std::to_string(missed));
}

}  // namespace

int main()
{
    bench::Server server;
    if (!server.started())
        bench::Fail("bench_sampler: no X server or no agent");
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("DPSNXHOST", server.agentSpec().c_str(), 1);
    top = bench::OpenBoxApplication("bench_sampler", "BenchSampler", &app);

    bench::ScratchDirectory scratch("bench-sampler");
    std::string dir = resourceDirectory(scratch);
    Widget shell = XtVaCreatePopupShell("benchShell", topLevelShellWidgetClass, top, nullptr);
    Widget box = XtVaCreateManagedWidget("fontPanel", fontSelectionBoxWidgetClass, shell, XtNresourcePathOverride,
                                         dir.c_str(), XtNgetServerFonts, False, XtNundefUnusedFonts, False,
                                         nullptr);
    XtPopup(shell, XtGrabNone);
    processPending();
    XtCallCallbacks(XtNameToWidget(box, "*samplerButton"), XmNactivateCallback, nullptr);
    processPending();
    Widget sampler = XtNameToWidget(box, "samplerShell.sampler");
    if (!sampler)
        bench::Fail("bench_sampler: no sampler");
    XmTextFieldSetString(part(sampler).sizeTextFieldChild, const_cast<char*>(size));
    // Warm: every font downloaded into the agent's shared memory once.
    display(sampler);
    if (itemCount(sampler) != fontCount) {
        XmString label = nullptr;
        XtVaGetValues(part(sampler).fontLabelChild, XmNlabelString, &label, nullptr);
        char* text = nullptr;
        if (label)
            text = static_cast<char*>(XmStringUnparse(label, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                                      XmOUTPUT_ALL));
        fprintf(stderr, "bench_sampler: the sampler says: %s (realized %d, current %p)\n", text ? text : "",
                XtIsRealized(part(sampler).areaChild), static_cast<void*>(part(sampler).current));
        bench::Fail("bench_sampler: " + std::to_string(itemCount(sampler)) + " lines drawn");
    }

    {
        // gs's window lies over the sampler's: it goes before the clicks.
        Dimension width = 0, height = 0;
        XtVaGetValues(part(sampler).areaChild, XmNwidth, &width, XmNheight, &height, nullptr);
        bench::GhostscriptPipe gs(server.display(), width, height);
        std::string lines = gsLines(sampler);
        bench::Comparison comparison("Font sampler: 200 lines, one per font",
                                     {"Display to the work procedure's end", [&] { display(sampler); }},
                                     {"gs fed the same lines through a pipe", [&] { gs.draw(lines); }}, 2);
        comparison.run(9, 1);
        comparison.report("both warm: the fonts are in the agent's shared memory, gs keeps running; the sampler "
                          "draws each line into its pixmap without waiting, reads the outcomes (width, box) of "
                          "the lines sent in one exchange and copies them onto the window");
    }

    click(box, sampler);
    XtDestroyWidget(shell);
    processPending();
    return 0;
}
