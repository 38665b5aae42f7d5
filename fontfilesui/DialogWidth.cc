#include "DialogWidth.h"

#include <Xm/BulletinB.h>
#include <Xm/Xm.h>

#include <algorithm>

namespace {

// Room for the frame's buttons on either side of the title, with a margin.
const Dimension kFrameButtons = 96;

Dimension titleWidth(Widget dialog)
{
    String title = nullptr;
    XtVaGetValues(XtParent(dialog), XmNtitle, &title, nullptr);
    XmRenderTable fonts = nullptr;
    XtVaGetValues(dialog, XmNbuttonRenderTable, &fonts, nullptr);
    if (!title || !*title || !fonts)
        return 0;
    XmString text = XmStringCreateLocalized(title);
    Dimension width = XmStringWidth(fonts, text);
    XmStringFree(text);
    return static_cast<Dimension>(width + kFrameButtons);
}

} // namespace

void FitDialogWidth(Widget dialog, Dimension atLeast)
{
    Dimension width = 0;
    if (XtIsRealized(dialog)) {
        XtVaGetValues(dialog, XmNwidth, &width, nullptr);
    } else {
        XtWidgetGeometry preferred = {};
        XtQueryGeometry(dialog, nullptr, &preferred);
        if (preferred.request_mode & CWWidth)
            width = preferred.width;
    }
    Dimension needed = std::max(atLeast, titleWidth(dialog));
    // Growing with what it shows, never shrinking below its first width.
    XtVaSetValues(dialog, XmNresizePolicy, XmRESIZE_GROW, nullptr);
    if (width < needed)
        XtVaSetValues(dialog, XmNwidth, needed, nullptr);
}
