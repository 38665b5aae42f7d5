/*
 * Builds and drives an application shell around an XmMainWindow. The constructor only registers
 * the object; initialize() must run before the shell is shown, titled or iconified. The work area
 * comes from the subclass, and the shell itself does not react to a close request.
 */
#include "MainWindow.h"

#include <Xm/MainW.h>

#include "Application.h"
#include "FrameworkAssert.h"
#include "TopLevelShell.h"

MainWindow::MainWindow(const char* name) : UIComponent(name), _main(nullptr), _workArea(nullptr)
{
    QEN_ASSERT(theApplication);
    theApplication->registerWindow(this);
}

MainWindow::~MainWindow()
{
    theApplication->unregisterWindow(this);
}

// Kept out of the constructor because createWorkArea() is pure virtual here and reaches the
// subclass only once construction is done.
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
    popUpAndRaise(_w, XtGrabNone);
}

void MainWindow::unmanage()
{
    QEN_ASSERT(_w);
    XtPopdown(_w);
}

void MainWindow::iconify()
{
    QEN_ASSERT(_w);
    iconifyShell(_w);
}

void MainWindow::title(const char* text)
{
    XtVaSetValues(_w, XmNtitle, text, nullptr);
}

void MainWindow::icon_name(const char* text)
{
    XtVaSetValues(_w, XmNiconName, text, nullptr);
}
