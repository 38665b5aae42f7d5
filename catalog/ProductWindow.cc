#include "ProductWindow.h"

#include <Xm/Form.h>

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

void ProductWindow::position(Widget w)
{
    Display* display = XtDisplay(w);
    Window child;
    int x = 0, y = 0;
    if (XtIsRealized(w))
        XTranslateCoordinates(display, XtWindow(w), DefaultRootWindow(display), 0, 0, &x, &y,
                              &child);
    XtVaSetValues(_w, XmNx, static_cast<Position>(x + 20), XmNy, static_cast<Position>(y + 20),
                  nullptr);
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
