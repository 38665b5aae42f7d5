/*
 * Builds a transient shell with a form inside and passes the window manager's close request to
 * delete_window(). Construction registers the object, but initialize() must make the shell before
 * it is shown, titled, iconified or centred. Popping down keeps the widgets, so the window can be
 * shown again.
 */
#include "MsgWindow.h"

#include <Xm/Form.h>
#include <Xm/Protocols.h>

#include "Application.h"
#include "FrameworkAssert.h"
#include "TopLevelShell.h"

MsgWindow::MsgWindow(const char* name) : UIComponent(name), _form(nullptr), _workArea(nullptr)
{
    QEN_ASSERT(theApplication);
    theApplication->registerWindow(this);
}

MsgWindow::~MsgWindow()
{
    theApplication->unregisterWindow(this);
}

void MsgWindow::initialize(Widget parent)
{
    // With XmDO_NOTHING the shell stays up on a close request, and delete_window() alone decides
    // what happens; its default does nothing.
    _w = XtVaCreatePopupShell(_name.c_str(), transientShellWidgetClass, parent, XmNdeleteResponse,
                              XmDO_NOTHING, XmNdefaultPosition, False, nullptr);
    installDestroyHandler();
    _form = XtVaCreateManagedWidget("msgWindow", xmFormWidgetClass, _w, nullptr);
    _workArea = createWorkArea(_form);
    QEN_ASSERT(_workArea);

    Atom deleteWindow = XmInternAtom(XtDisplay(_w), const_cast<char*>("WM_DELETE_WINDOW"), False);
    Atom protocols = XmInternAtom(XtDisplay(_w), const_cast<char*>("WM_PROTOCOLS"), False);
    XmAddProtocolCallback(_w, protocols, deleteWindow, deleteWindowCallback, this);

    if (!XtIsManaged(_workArea))
        XtManageChild(_workArea);
}

void MsgWindow::deleteWindowCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<MsgWindow*>(clientData)->delete_window();
}

void MsgWindow::manage()
{
    QEN_ASSERT(_w);
    popUpAndRaise(_w, XtGrabNone);
}

void MsgWindow::blockmanage()
{
    QEN_ASSERT(_w);
    // Only this window and its popups take input until it goes down.
    popUpAndRaise(_w, XtGrabExclusive);
}

void MsgWindow::unmanage()
{
    QEN_ASSERT(_w);
    XtPopdown(_w);
}

void MsgWindow::iconify()
{
    QEN_ASSERT(_w);
    iconifyShell(_w);
}

void MsgWindow::title(const char* text)
{
    XtVaSetValues(_w, XmNtitle, text, nullptr);
}

void MsgWindow::icon_name(const char* text)
{
    XtVaSetValues(_w, XmNiconName, text, nullptr);
}

// Realizes the shell unmapped to learn its size: 400 pixels wide on a 1000-pixel screen gives x =
// 500 - 200 = 300.
void MsgWindow::center()
{
    centerShell(_w, _w);
}
