/*
 * Extends the main window with a menu bar, handling of close requests and two cursors.
 * initialize() builds the base window first, then lets createMenuPanes() fill the bar. A close
 * request travels through the static callback to closeRequested(), which the subclass supplies.
 */
#include "MenuWindow.h"

#include <X11/cursorfont.h>
#include <Xm/Protocols.h>

#include "FrameworkAssert.h"
#include "MenuBar.h"

MenuWindow::MenuWindow(const char* name)
    : MainWindow(name), _menuBar(nullptr), _busyCursor(0), _normalCursor(0)
{
}

MenuWindow::~MenuWindow()
{
    delete _menuBar;
    // Freeing a cursor needs the display, which is taken from _w, so this runs before the base
    // destructors destroy the widget.
    if (_w) {
        if (_busyCursor)
            XFreeCursor(XtDisplay(_w), _busyCursor);
        if (_normalCursor)
            XFreeCursor(XtDisplay(_w), _normalCursor);
    }
}

void MenuWindow::initialize()
{
    // The base call makes _main, the parent of the menu bar, and the shell _w.
    MainWindow::initialize();

    _menuBar = new MenuBar(_main, "menubar");
    XtVaSetValues(_main, XmNmenuBar, _menuBar->widget(), nullptr);
    createMenuPanes();
    _menuBar->manage();

    QEN_ASSERT(_w);
    _busyCursor = XCreateFontCursor(XtDisplay(_w), XC_watch);
    _normalCursor = XCreateFontCursor(XtDisplay(_w), XC_left_ptr);

    Atom deleteWindow = XmInternAtom(XtDisplay(_w), const_cast<char*>("WM_DELETE_WINDOW"), False);
    Atom protocols = XmInternAtom(XtDisplay(_w), const_cast<char*>("WM_PROTOCOLS"), False);
    XmAddProtocolCallback(_w, protocols, deleteWindow, closeRequestedCallback, this);
}

void MenuWindow::closeRequestedCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<MenuWindow*>(clientData)->closeRequested();
}

Cursor MenuWindow::get_normal_cursor()
{
    if (!_normalCursor && _w)
        _normalCursor = XCreateFontCursor(XtDisplay(_w), XC_left_ptr);
    return _normalCursor;
}

void MenuWindow::busy()
{
    if (_w && XtIsRealized(_w))
        showCursor(_busyCursor);
}

void MenuWindow::normal()
{
    if (_w && XtIsRealized(_w))
        showCursor(get_normal_cursor());
}
