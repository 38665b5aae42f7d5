// The font sampler's speed, on a private Xvfb with the agent of its own.
// - 200 lines, one per font, from Display until the work procedure stops
//   (each line drawn into the backing pixmap without waiting, the outcomes
//   of the lines sent read in one exchange, then copied onto the window),
//   the fonts warm in the agent's shared memory; against a running gs on
//   its x11 device drawing the same 200 lines, each in its own font of the
//   200, with the same text, size and places, fed through a pipe, the fonts
//   loaded into gs beforehand and so warm as well. gs's window lies beside
//   the sampler's, never over it; both windows' pixels are read back after
//   the runs and must show the same lines of text.
// - A click injected with XTest on a drawn line while a display runs: the
//   time until the box hears of its new font (the sampler's click callback
//   sets it), against the 100 ms the sampler must answer within. The click
//   goes where the pointer is, so no other window (gs's) may cover the line.
#include "BenchKit.h"
#include "BenchXTest.h"
#include "BenchServer.h"
#include "BoxApplication.h"
#include "FontSamplerP.h"
#include "GhostscriptPipe.h"
#include "PSResource.h"

#include <X11/Shell.h>
#include <Xm/TextF.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

std::string fontNameOf(int i)
{
    return "VorelSampler" + std::to_string(i / 8) + "-Face" + std::to_string(i % 8);
}

std::string fontFileName(int i)
{
    return fontNameOf(i) + ".pfa";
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
        std::string name = fontNameOf(i);
        bench::WriteFile(dir + "/" + fontFileName(i),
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

// A PostScript string of text.
std::string psString(const char* text)
{
    std::string out = "(";
    for (const char* c = text; *c; c++) {
        if (*c == '(' || *c == ')' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out + ")";
}

// The lines the sampler drew, for gs: each in its font, with the same text,
// size and place (both origins lie at the area's bottom left).
std::string gsLines(Widget sampler)
{
    std::string ps = "1 setgray 0 0 2000 2000 rectfill 0 setgray ";
    char line[160];
    for (SampleItemRec* item = part(sampler).current->items; item; item = item->next) {
        const char* font = item->blend ? item->blend->fontName : item->face->fontName;
        snprintf(line, sizeof line, "/%s %g selectfont %d %d moveto ", font, item->text->size, item->x, item->y);
        ps += line + psString(item->text->text ? item->text->text : "") + " show ";
    }
    return ps;
}

// gs defines the 200 fonts from their files, as the agent has them.
std::string gsFonts(const std::string& dir)
{
    std::string ps;
    for (int i = 0; i < fontCount; i++)
        ps += "(" + dir + "/" + fontFileName(i) + ") run ";
    return ps;
}

// A top-level window's place on the screen.
struct Place {
    int x = 0, y = 0, width = 0, height = 0;
    bool meets(const Place& o) const
    {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

Place placeOf(Display* dpy, Window window)
{
    XWindowAttributes a;
    Place p;
    Window child;
    if (XGetWindowAttributes(dpy, window, &a) &&
        XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &p.x, &p.y, &child)) {
        p.width = a.width;
        p.height = a.height;
    }
    return p;
}

// gs's window, a top-level window named "ghostscript".
Window ghostscriptWindow(Display* dpy)
{
    Window root, parent, *children = nullptr, found = None;
    unsigned count = 0;
    XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && found == None; i++) {
        char* name = nullptr;
        if (XFetchName(dpy, children[i], &name) && name) {
            if (strcmp(name, "ghostscript") == 0)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The dark pixels of a window or pixmap: lines of text drawn there.
long darkPixels(Display* dpy, Drawable window, int width, int height, int left = 0, int top = 0)
{
    Window root;
    int x, y;
    unsigned w = 0, h = 0, border, depth;
    if (!XGetGeometry(dpy, window, &root, &x, &y, &w, &h, &border, &depth))
        return 0;
    width = std::min(width, static_cast<int>(w) - left);
    height = std::min(height, static_cast<int>(h) - top);
    XImage* image = XGetImage(dpy, window, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return 0;
    long dark = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned long p = XGetPixel(image, x, y);
            if (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 3 * 128)
                dark++;
        }
    XDestroyImage(image);
    return dark;
}

bench::Clock::time_point heard;
bool told = false;

void valueChanged(Widget, XtPointer, XtPointer)
{
    heard = bench::Clock::now();
    told = true;
}

void click(Widget box, Widget sampler)
{
    bench::XTest xtest;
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
    // Room for gs's window beside the sampler's and the box's.
    bench::Server server(true, "1600x1200x24");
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
        Display* dpy = XtDisplay(top);
        Dimension width = 0, height = 0;
        XtVaGetValues(part(sampler).areaChild, XmNwidth, &width, XmNheight, &height, nullptr);
        bench::GhostscriptPipe gs(server.display(), width, height, dir);
        gs.draw(gsFonts(dir));
        // The sampler's window goes to the screen's top left, gs's beside it
        // and the box's below it: no window covers another.
        Widget samplerShell = XtParent(sampler);
        Window gsWindow = None;
        for (int tries = 0; tries < 200 && gsWindow == None; tries++) {
            gsWindow = ghostscriptWindow(dpy);
            if (gsWindow == None)
                usleep(10000);
        }
        if (gsWindow == None)
            bench::Fail("bench_sampler: gs shows no window");
        XMoveWindow(dpy, XtWindow(samplerShell), 0, 0);
        XSync(dpy, False);
        Place samplerPlace = placeOf(dpy, XtWindow(samplerShell));
        Place boxPlace = placeOf(dpy, XtWindow(shell));
        int screenWidth = DisplayWidth(dpy, DefaultScreen(dpy));
        XMoveWindow(dpy, XtWindow(shell), 0, samplerPlace.y + samplerPlace.height + 10);
        boxPlace = placeOf(dpy, XtWindow(shell));
        Place gsPlace = {screenWidth - width, 0, width, height};
        XMoveWindow(dpy, gsWindow, gsPlace.x, gsPlace.y);
        XSync(dpy, False);
        gsPlace = placeOf(dpy, gsWindow);
        if (gsPlace.meets(samplerPlace) || gsPlace.meets(boxPlace) || samplerPlace.meets(boxPlace))
            bench::Fail("bench_sampler: the screen has no room for the windows side by side (sampler " +
                        std::to_string(samplerPlace.width) + "x" + std::to_string(samplerPlace.height) + "+" +
                        std::to_string(samplerPlace.x) + "+" + std::to_string(samplerPlace.y) + ")");
        std::string lines = gsLines(sampler);
        bench::Comparison comparison("Font sampler: 200 lines, one per font",
                                     {"Display to the work procedure's end", [&] { display(sampler); }},
                                     {"gs drawing the same 200 fonts, through a pipe", [&] { gs.draw(lines); }},
                                     2);
        comparison.run(9, 1);
        processPending();
        // The sampler's lines whole, in the pixmap its window shows a part of.
        long ours = darkPixels(dpy, part(sampler).pixmap, width, height);
        // What the screen shows of gs's window, read from the root window.
        long anchor = darkPixels(dpy, DefaultRootWindow(dpy), width, height, gsPlace.x, gsPlace.y);
        if (ours < 1000 || anchor < 1000 || ours > 2 * anchor || anchor > 2 * ours)
            bench::Fail("bench_sampler: the windows do not show the same lines (dark pixels: sampler " +
                        std::to_string(ours) + ", gs " + std::to_string(anchor) + ")");
        comparison.report("both warm: the fonts are in the agent's shared memory, and defined in the running gs; "
                          "gs's window lies beside the sampler's; dark pixels read back: sampler " +
                          std::to_string(ours) + ", gs " + std::to_string(anchor) +
                          ". The sampler draws each line into its pixmap without waiting, reads the outcomes "
                          "(width, box) of the lines sent in one exchange and copies them onto the window");
    }

    click(box, sampler);
    XtDestroyWidget(shell);
    processPending();
    return 0;
}
