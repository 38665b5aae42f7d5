#include "ProductWindow.h"

#include <X11/IntrinsicP.h>
#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/MenuShell.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Application.h"
#include "WindowFrame.h"

#include "ProductList.h"

ProductWindow::ProductWindow(unsigned long code, const char* name)
    : MsgWindow(name), _list(nullptr), _code(code), _managed(true)
{
}

ProductWindow::~ProductWindow()
{
    delete _list;
}

Widget ProductWindow::createWorkArea(Widget form)
{
    Widget workArea = XtVaCreateManagedWidget(
        "pw_form", xmFormWidgetClass, form, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
        XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
        nullptr);
    _list = new ProductList(_name.c_str());
    _list->initialize(this, _code, workArea, 1);
    _list->manage();
    return workArea;
}

namespace {

// A window manager's frame on the screen.
struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
    bool overlaps(const Frame& o) const
    {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

// Room left between windows side by side.
const int kGap = 4;

Frame frameOf(Widget shell)
{
    short x = 0, y = 0;
    unsigned short width = 0, height = 0;
    get_attributes_of_wm(shell, &x, &y, &width, &height);
    return {x, y, width, height};
}

// The frames of the program's windows on the screen (menus and the like
// aside), but `except`.
void shownFrames(Widget shell, Widget except, std::vector<Frame>* frames)
{
    for (Cardinal i = 0; i < shell->core.num_popups; i++) {
        Widget popup = shell->core.popup_list[i];
        shownFrames(popup, except, frames);
        if (popup == except || XmIsMenuShell(popup) || XtIsOverrideShell(popup) ||
            !XtIsRealized(popup))
            continue;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(XtDisplay(popup), XtWindow(popup), &attributes) &&
            attributes.map_state == IsViewable)
            frames->push_back(frameOf(popup));
    }
}

// Where a frame of this size goes: of the places on the screen that cover
// no window, the nearest to the right of the parent's frame, top edges
// level. Candidates are the screen's edges, beside the parent, and right of
// and below every window shown. False when there is no such place.
bool placeBeside(const Frame& parent, int width, int height, const std::vector<Frame>& taken,
                 int screenWidth, int screenHeight, int* x, int* y)
{
    std::vector<int> xs = {0, parent.x, parent.x + parent.width + kGap,
                           parent.x - kGap - width};
    std::vector<int> ys = {0, parent.y, parent.y + parent.height + kGap};
    for (const Frame& t : taken) {
        xs.push_back(t.x + t.width + kGap);
        ys.push_back(t.y + t.height + kGap);
    }
    const int idealX = parent.x + parent.width + kGap, idealY = parent.y;
    bool found = false;
    long best = 0;
    for (int cx : xs)
        for (int cy : ys) {
            Frame candidate{cx, cy, width, height};
            if (cx < 0 || cy < 0 || cx + width > screenWidth || cy + height > screenHeight)
                continue;
            if (std::any_of(taken.begin(), taken.end(),
                            [&](const Frame& t) { return candidate.overlaps(t); }))
                continue;
            long distance = std::labs(long(cx) - idealX) + std::labs(long(cy) - idealY);
            if (!found || distance < best || (distance == best && (cy < *y || (cy == *y && cx < *x)))) {
                found = true;
                best = distance;
                *x = cx;
                *y = cy;
            }
        }
    return found;
}

} // namespace

void ProductWindow::position(Widget w)
{
    Widget parentShell = ShellOf(w);
    // Realized, the window knows its size.
    XtRealizeWidget(_w);
    Dimension width = 0, height = 0, parentWidth = 0, parentHeight = 0;
    XtVaGetValues(_w, XmNwidth, &width, XmNheight, &height, nullptr);
    XtVaGetValues(parentShell, XmNwidth, &parentWidth, XmNheight, &parentHeight, nullptr);
    Frame parent = frameOf(parentShell);
    // The window manager will frame this window as it framed the parent.
    int frameWidth = width + std::max(0, parent.width - int(parentWidth));
    int frameHeight = height + std::max(0, parent.height - int(parentHeight));
    std::vector<Frame> taken;
    shownFrames(theApplication->widget(), _w, &taken);
    Screen* screen = XtScreen(_w);
    int x = 0, y = 0;
    if (!XtIsRealized(w) || !placeBeside(parent, frameWidth, frameHeight, taken,
                                         WidthOfScreen(screen), HeightOfScreen(screen), &x, &y)) {
        Window child;
        x = y = 0;
        if (XtIsRealized(w))
            XTranslateCoordinates(XtDisplay(w), XtWindow(w), RootWindowOfScreen(screen), 0, 0, &x,
                                  &y, &child);
        x += 20;
        y += 20;
    }
    XtVaSetValues(_w, XmNx, static_cast<Position>(x), XmNy, static_cast<Position>(y), nullptr);
}

void ProductWindow::unmap()
{
    if (XtIsRealized(_w))
        XUnmapWindow(XtDisplay(_w), XtWindow(_w));
}

void ProductWindow::map()
{
    if (_managed && XtIsRealized(_w))
        XMapWindow(XtDisplay(_w), XtWindow(_w));
}

void ProductWindow::manage()
{
    _managed = true;
    MsgWindow::manage();
}

void ProductWindow::unmanage()
{
    _managed = false;
    MsgWindow::unmanage();
}

void ProductWindow::delete_window()
{
    unmanage();
}
