#ifndef QENWINDOW_H
#define QENWINDOW_H

#include "MenuWindow.h"

// The catalog program's main window. For now it is the plain window that
// start-up ends in; its lists, buttons and menus come with the main
// window's own work.
class QenWindow : public MenuWindow {
  public:
    explicit QenWindow(const char* name);
    const char* typeName() override { return "QenWindow"; }

  protected:
    Widget createWorkArea(Widget parent) override;
    // The window manager's close does nothing: File > Exit ends the program.
    void closeRequested() override {}
    void createMenuPanes() override {}
};

extern QenWindow* qenwindow;

#endif
