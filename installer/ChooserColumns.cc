// The chooser's two lists side by side. The Motif box shares the row
// between them by the width of what each holds at the moment: a directory
// of long paths squeezes the Fonts list to a sliver, and both change width
// as the user moves from directory to directory. The chooser keeps its
// width and gives each list half the row, after every search and every
// resize.
#include "FontChooser.h"

#include "DialogWidth.h"

// Setting the lists' geometry as the box itself would, without asking it.
#include <X11/IntrinsicP.h>
#include <Xm/FileSB.h>

#include <algorithm>

namespace {

// Wide enough for two lists that show a directory path and a FontName.
const Dimension kChooserWidth = 640;

struct Box {
    Position x, y;
    Dimension width, height, border;
};

Box boxOf(Widget widget)
{
    Box box = {};
    XtVaGetValues(widget, XmNx, &box.x, XmNy, &box.y, XmNwidth, &box.width, XmNheight,
                  &box.height, XmNborderWidth, &box.border, nullptr);
    return box;
}

// The box lays the lists out again whenever one of its parts asks for
// room, and when it is resized: both move the lists' windows.
void columns_cb(Widget, XtPointer box, XEvent* event, Boolean*)
{
    if (event->type == ConfigureNotify || event->type == MapNotify)
        EvenChooserColumns(static_cast<Widget>(box));
}

} // namespace

void KeepChooserColumns(Widget box)
{
    for (Widget watched : {box, XtParent(XmFileSelectionBoxGetChild(box, XmDIALOG_DIR_LIST)),
                           XtParent(XmFileSelectionBoxGetChild(box, XmDIALOG_LIST))})
        XtAddEventHandler(watched, StructureNotifyMask, False, columns_cb, box);
}

void FitChooserWidth(Widget box)
{
    FitDialogWidth(box, kChooserWidth);
}

void FixChooserSize(Widget box)
{
    // Its size is the user's to change from now on; what the lists hold,
    // or a progress text, does not change it.
    XtVaSetValues(box, XmNresizePolicy, XmRESIZE_NONE, nullptr);
    EvenChooserColumns(box);
}

void EvenChooserColumns(Widget box)
{
    Widget dirs = XtParent(XmFileSelectionBoxGetChild(box, XmDIALOG_DIR_LIST));
    Widget fonts = XtParent(XmFileSelectionBoxGetChild(box, XmDIALOG_LIST));
    Widget fontsLabel = XmFileSelectionBoxGetChild(box, XmDIALOG_LIST_LABEL);
    Box left = boxOf(dirs), right = boxOf(fonts);
    int gap = right.x - (left.x + left.width + 2 * left.border);
    int row = right.x + right.width + 2 * right.border - left.x;
    if (gap < 0 || row <= gap)
        return;
    int half = (row - gap) / 2 - 2 * left.border;
    if (half <= 0)
        return;
    auto width = static_cast<Dimension>(half);
    auto fontsX = static_cast<Position>(left.x + half + 2 * left.border + gap);
    if (left.width == width && right.width == width && right.x == fontsX)
        return;
    XtConfigureWidget(dirs, left.x, left.y, width, left.height, left.border);
    XtConfigureWidget(fonts, fontsX, right.y, width, right.height, right.border);
    Box label = boxOf(fontsLabel);
    XtMoveWidget(fontsLabel, fontsX, label.y);
}
