#include "PhonesList.h"

#include <Xm/Text.h>

#include <algorithm>
#include <cstddef>

PhonesList::PhonesList(const char* name) : UIComponent(name)
{
}

namespace {

// The length of the text's longest line.
short longestLine(Widget text)
{
    char* value = XmTextGetString(text);
    size_t longest = 0, length = 0;
    for (const char* c = value ? value : ""; *c; c++) {
        length = *c == '\n' ? 0 : length + 1;
        longest = std::max(longest, length);
    }
    XtFree(value);
    return static_cast<short>(std::min<size_t>(longest, 200));
}

} // namespace

// As wide as its longest line, so that no line (the regions' banners least
// of all) is cut and no sideways scrolling is needed.
void PhonesList::initialize(Widget parent, int rows)
{
    Arg args[5];
    Cardinal n = 0;
    XtSetArg(args[n], XmNeditable, False); n++;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT); n++;
    XtSetArg(args[n], XmNcolumns, 40); n++;
    XtSetArg(args[n], XmNrows, rows ? rows : 16); n++;
    XtSetArg(args[n], XmNscrollHorizontal, False); n++;
    _w = XmCreateScrolledText(parent, const_cast<char*>(_name.c_str()), args, n);
    installDestroyHandler();
    XtVaSetValues(_w, XmNcolumns, std::max<short>(40, longestLine(_w) + 1), nullptr);

    // Constraints a form does not know are ignored by other parents.
    XtVaSetValues(XtParent(_w), XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
}
