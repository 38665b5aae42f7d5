#include "PhonesList.h"

#include <Xm/Text.h>

PhonesList::PhonesList(const char* name) : UIComponent(name)
{
}

void PhonesList::initialize(Widget parent, int rows)
{
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNeditable, False); n++;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT); n++;
    XtSetArg(args[n], XmNcolumns, 40); n++;
    XtSetArg(args[n], XmNrows, rows ? rows : 16); n++;
    _w = XmCreateScrolledText(parent, const_cast<char*>(_name.c_str()), args, n);
    installDestroyHandler();

    // Constraints a form does not know are ignored by other parents.
    XtVaSetValues(XtParent(_w), XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
}
