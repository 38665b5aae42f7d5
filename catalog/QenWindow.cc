#include "QenWindow.h"

#include <Xm/Form.h>

QenWindow* qenwindow;

// Built during static initialisation, before the toolkit exists: widgets
// and commands are made in initialize.
QenWindow::QenWindow(const char* name) : MenuWindow(name)
{
}

Widget QenWindow::createWorkArea(Widget parent)
{
    return XtVaCreateWidget("mainform", xmFormWidgetClass, parent, XmNfractionBase, 100, nullptr);
}
