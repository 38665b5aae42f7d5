// The seam between the FontSelectionBox and its two panels, the font
// sampler and the font creator: popping them up and down, where they first
// open, hearing of their dismissal, and keeping them in step when the box's
// font model is freed and built again. An application may supply its own
// panel of either kind through the box's createSamplerCallback and
// createCreatorCallback. The two kinds differ only in the record below.
#include "FontCreatorP.h"
#include "FontDatabasePrivate.h"
#include "FontSamplerP.h"
#include "FontSelectionBoxI.h"
#include "WindowFrame.h"

#include <X11/Shell.h>

#include <algorithm>

namespace {

// What differs between the sampler and the creator.
struct PanelKind {
    const char* shellName;
    WidgetClass* panelClass;
    Widget FontSelectionBoxPart::*panel;
    Widget FontSelectionBoxPart::*shell;
    XtCallbackList FontSelectionBoxPart::*createCallback;
    // The application's answer to the create callback: its panel and shell.
    void (*askApplication)(Widget box, XtCallbackList callbacks, Widget* panel, Widget* shell);
    Widget (*create)(Widget shell, Widget box);
    // The warning for an application's panel of another class.
    const char* notAPanelType;
    const char* notAPanelText;
    // After each pop-up, and at a dismissal.
    void (*shown)(FontSelectionBoxPart& f);
    void (*dismissed)(FontSelectionBoxPart& f);
};

void askForSampler(Widget box, XtCallbackList callbacks, Widget* panel, Widget* shell)
{
    FSBCreateSamplerRec rec = {nullptr, nullptr};
    XtCallCallbackList(box, callbacks, &rec);
    *panel = rec.sampler;
    *shell = rec.sampler_shell;
}

void askForCreator(Widget box, XtCallbackList callbacks, Widget* panel, Widget* shell)
{
    FSBCreateCreatorRec rec = {nullptr, nullptr};
    XtCallCallbackList(box, callbacks, &rec);
    *panel = rec.creator;
    *shell = rec.creator_shell;
}

const PanelKind samplerKind = {
    "samplerShell",
    &fontSamplerWidgetClass,
    &FontSelectionBoxPart::sampler,
    &FontSelectionBoxPart::samplerShell,
    &FontSelectionBoxPart::createSamplerCallback,
    askForSampler,
    _FSBCreateSamplerPanel,
    "notASampler",
    "The sampler %s given to the font selection box is no FontSampler",
    [](FontSelectionBoxPart& f) { f.showSampler = True; },
    [](FontSelectionBoxPart& f) { f.showSampler = False; },
};

const PanelKind creatorKind = {
    "creatorShell",
    &fontCreatorWidgetClass,
    &FontSelectionBoxPart::creator,
    &FontSelectionBoxPart::creatorShell,
    &FontSelectionBoxPart::createCreatorCallback,
    askForCreator,
    _FSBCreateCreatorPanel,
    "notACreator",
    "The creator %s given to the font selection box is no FontCreator",
    [](FontSelectionBoxPart& f) { _FSBSetCreatorFamily(f.creator, f.currentFamily); },
    [](FontSelectionBoxPart&) {},
};

const PanelKind* const kinds[] = {&samplerKind, &creatorKind};

// The kind whose panel the box holds in w, or none.
const PanelKind* kindOf(FontSelectionBoxPart& f, Widget w)
{
    for (const PanelKind* kind : kinds)
        if (w && f.*kind->panel == w)
            return kind;
    return nullptr;
}

// ---- Where a panel first opens ----

// A window as the screen shows it: the window manager's frame around it
// when there is one, with the frame's own border (get_attributes_of_wm
// leaves that out, and a panel placed by it would overhang the screen's
// edge by it).
bool frameOf(Widget shell, XRectangle* frame)
{
    if (!shell || !XtIsRealized(shell))
        return false;
    Display* dpy = XtDisplay(shell);
    Window root = RootWindowOfScreen(XtScreen(shell)), window = XtWindow(shell);
    for (;;) {
        Window rootReturn, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, window, &rootReturn, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            break;
        window = parent;
    }
    Window rootReturn;
    int x, y;
    unsigned int width, height, border, depth;
    if (!XGetGeometry(dpy, window, &rootReturn, &x, &y, &width, &height, &border, &depth))
        return false;
    frame->x = static_cast<short>(x);
    frame->y = static_cast<short>(y);
    frame->width = static_cast<unsigned short>(width + 2 * border);
    frame->height = static_cast<unsigned short>(height + 2 * border);
    return true;
}

// What a window manager adds around a window, as it framed the box's: on
// the left and at the top, and in all across and down.
struct Decoration {
    int left = 0, top = 0, width = 0, height = 0;
};

Decoration decorationOf(Widget shell, const XRectangle& frame)
{
    Decoration d;
    Window child;
    int x = 0, y = 0;
    if (!XTranslateCoordinates(XtDisplay(shell), XtWindow(shell),
                               RootWindowOfScreen(XtScreen(shell)), 0, 0, &x, &y, &child))
        return d;
    d.left = std::max(0, x - frame.x);
    d.top = std::max(0, y - frame.y);
    d.width = std::max(0, frame.width - static_cast<int>(shell->core.width));
    d.height = std::max(0, frame.height - static_cast<int>(shell->core.height));
    return d;
}

// The first of the places beside the box where the panel, frame and all,
// lies whole on the screen: on its right, on its left, below it, above it;
// else as near the box's corner as the screen lets it. The panel's own
// frame is taken to be as the box's. A window manager puts the frame where
// the window asks to be (the window's default gravity); one that puts the
// window itself there finds room for the frame too, as the place keeps the
// frame's left and top edges clear of the screen's.
void placeBesideBox(Widget shell, Widget box)
{
    Widget boxShell = ShellOf(box);
    XRectangle frame;
    if (!frameOf(boxShell, &frame))
        return;
    const Decoration d = decorationOf(boxShell, frame);
    const int outerWidth = shell->core.width + 2 * shell->core.border_width + d.width;
    const int outerHeight = shell->core.height + 2 * shell->core.border_width + d.height;
    const int screenWidth = WidthOfScreen(XtScreen(shell)),
              screenHeight = HeightOfScreen(XtScreen(shell));
    const int left = d.left, right = screenWidth - outerWidth, top = d.top,
              bottom = screenHeight - outerHeight;
    // A panel larger than the screen shows its top left corner.
    auto across = [&](int x) { return std::max(left, std::min(x, right)); };
    auto down = [&](int y) { return std::max(top, std::min(y, bottom)); };
    const int gap = 10;
    const int boxRight = frame.x + frame.width, boxBottom = frame.y + frame.height;
    int x, y;
    if (boxRight + gap <= right) {
        x = boxRight + gap;
        y = down(frame.y);
    } else if (frame.x - gap - outerWidth >= left) {
        x = frame.x - gap - outerWidth;
        y = down(frame.y);
    } else if (boxBottom + gap <= bottom) {
        x = across(frame.x);
        y = boxBottom + gap;
    } else if (frame.y - gap - outerHeight >= top) {
        x = across(frame.x);
        y = frame.y - gap - outerHeight;
    } else {
        x = across(frame.x + 40);
        y = down(frame.y + 40);
    }
    XtVaSetValues(shell, XtNx, static_cast<Position>(std::max(x, left)), XtNy,
                  static_cast<Position>(std::max(y, top)), nullptr);
}

// ---- Dismissal and destruction ----

void panelDismissed(Widget panel, XtPointer clientData, XtPointer)
{
    FontSelectionBoxPart& f = _FSBBoxOf(clientData)->fsb;
    // A panel placed deeper in its shell than as its child does not pop
    // the shell down itself.
    if (const PanelKind* kind = kindOf(f, panel)) {
        XtPopdown(f.*kind->shell);
        kind->dismissed(f);
    }
}

// A panel going (an application's own, destroyed by the application) is
// forgotten: the box makes one of its own when it is next asked for.
void panelDestroyed(Widget panel, XtPointer clientData, XtPointer)
{
    FontSelectionBoxPart& f = _FSBBoxOf(clientData)->fsb;
    if (const PanelKind* kind = kindOf(f, panel)) {
        f.*kind->panel = f.*kind->shell = nullptr;
        kind->dismissed(f);
    }
}

void watch(FSBWidget box, Widget panel)
{
    XtAddCallback(panel, XtNdismissCallback, panelDismissed, box);
    XtAddCallback(panel, XtNdestroyCallback, panelDestroyed, box);
}

void unwatch(FSBWidget box, Widget panel)
{
    if (!panel || panel->core.being_destroyed)
        return;
    XtRemoveCallback(panel, XtNdismissCallback, panelDismissed, box);
    XtRemoveCallback(panel, XtNdestroyCallback, panelDestroyed, box);
}

// The application's own panel, when it gave both the panel and its shell
// and the panel is of the class the box drives; else the box's own, made
// in a shell of the box's look and placed beside the box at the size it
// takes.
void makePanel(FSBWidget box, const PanelKind& kind)
{
    FontSelectionBoxPart& f = box->fsb;
    Widget panel = nullptr, shell = nullptr;
    kind.askApplication(_FSBWidgetOf(box), f.*kind.createCallback, &panel, &shell);
    if (panel && shell && !XtIsSubclass(panel, *kind.panelClass)) {
        _FSBWarning(&f.db, "createPanel", kind.notAPanelType, kind.notAPanelText, XtName(panel));
        panel = nullptr;
    }
    if (panel && shell) {
        f.*kind.panel = panel;
        f.*kind.shell = shell;
    } else {
        Arg args[3];
        Cardinal n = _FSBShellLookArgs(box, args);
        f.*kind.shell = XtCreatePopupShell(kind.shellName, transientShellWidgetClass,
                                           _FSBWidgetOf(box), args, n);
        f.*kind.panel = kind.create(f.*kind.shell, _FSBWidgetOf(box));
        XtRealizeWidget(f.*kind.shell);
        placeBesideBox(f.*kind.shell, _FSBWidgetOf(box));
    }
    watch(box, f.*kind.panel);
}

void popUp(FSBWidget box, const PanelKind& kind)
{
    FontSelectionBoxPart& f = box->fsb;
    if (!(f.*kind.panel))
        makePanel(box, kind);
    Widget shell = f.*kind.shell;
    XtPopup(shell, XtGrabNone);
    if (XtIsRealized(shell))
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
    kind.shown(f);
}

}  // namespace

void _FSBPopUpSampler(FSBWidget box)
{
    popUp(box, samplerKind);
}

void _FSBPopDownSampler(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    if (f.samplerShell)
        XtPopdown(f.samplerShell);
    f.showSampler = False;
}

void _FSBPopUpCreator(FSBWidget box)
{
    popUp(box, creatorKind);
}

void _FSBPrepareToRefreshPanels(FSBWidget box)
{
    if (Widget creator = box->fsb.creator)
        _FSBPrepareToRefreshCreator(creator);
}

void _FSBRefreshPanels(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    if (f.sampler)
        _FSBRefreshSamplerPanel(f.sampler);
    if (f.creator)
        _FSBRefreshCreator(f.creator);
}

void _FSBPanelsLeaveContext(FSBWidget box, DPSContext old)
{
    FontSelectionBoxPart& f = box->fsb;
    if (f.sampler)
        _FSBSamplerLeaveContext(f.sampler, old);
    if (f.creator)
        _FSBCreatorLeaveContext(f.creator, old);
}

void _FSBPanelsForgetBlend(FSBWidget box, BlendRec* blend)
{
    if (Widget sampler = box->fsb.sampler)
        _FSBSamplerForgetBlend(sampler, blend);
}

void _FSBShowCreatorFamily(FSBWidget box, FontFamilyRec* family)
{
    if (Widget creator = box->fsb.creator)
        _FSBSetCreatorFamily(creator, family);
}

void _FSBForgetPanels(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    for (const PanelKind* kind : kinds) {
        unwatch(box, f.*kind->panel);
        f.*kind->panel = f.*kind->shell = nullptr;
    }
}
