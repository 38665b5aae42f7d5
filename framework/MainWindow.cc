#include "MainWindow.h"

#include <Xm/MainW.h>

#include "Application.h"
#include "FrameworkAssert.h"

MainWindow::MainWindow(const char* name) : UIComponent(name), _main(nullptr), _workArea(nullptr)
{
    QEN_ASSERT(theApplication);
    theApplication->registerWindow(this);
}

MainWindow::~MainWindow()
{
    theApplication->unregisterWindow(this);
}

void MainWindow::initialize()
{
    _w = XtVaCreatePopupShell(_name.c_str(), applicationShellWidgetClass, theApplication->widget(),
                              XmNdeleteResponse, XmDO_NOTHING, nullptr);
    installDestroyHandler();
    _main = XtVaCreateManagedWidget("mainWindow", xmMainWindowWidgetClass, _w, nullptr);
    _workArea = createWorkArea(_main);
    QEN_ASSERT(_workArea);
    XtVaSetValues(_main, XmNworkWindow, _workArea, nullptr);
    if (!XtIsManaged(_workArea))
        XtManageChild(_workArea);
}

void MainWindow::manage()
{
    QEN_ASSERT(_w);
    XtPopup(_w, XtGrabNone);
    // A window that is already up comes to the front.
    if (XtIsRealized(_w))
        XMapRaised(XtDisplay(_w), XtWindow(_w));
}

void MainWindow::unmanage()
{
    QEN_ASSERT(_w);
    XtPopdown(_w);
}

void MainWindow::iconify()
{
    QEN_ASSERT(_w);
    XtVaSetValues(_w, XmNiconic, True, nullptr);
    if (XtIsRealized(_w))
        XIconifyWindow(XtDisplay(_w), XtWindow(_w), 0);
}

void MainWindow::title(const char* text)
{
    XtVaSetValues(_w, XmNtitle, text, nullptr);
}

void MainWindow::icon_name(const char* text)
{
    XtVaSetValues(_w, XmNiconName, text, nullptr);
}
