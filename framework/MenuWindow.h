#ifndef MENUWINDOW_H
#define MENUWINDOW_H

#include "MainWindow.h"

class MenuBar;

// A main window with a menu bar built from command lists, which also hears
// the window manager's close request.
class MenuWindow : public MainWindow {
  public:
    ~MenuWindow() override;
    void busy() override;
    void normal() override;
    void initialize() override;

    Cursor get_normal_cursor();

  protected:
    explicit MenuWindow(const char* name);
    virtual void closeRequested() = 0;
    virtual void createMenuPanes() = 0;

    MenuBar* _menuBar;

  private:
    static void closeRequestedCallback(Widget, XtPointer clientData, XtPointer);

    Cursor _busyCursor;
    Cursor _normalCursor;
};

#endif
