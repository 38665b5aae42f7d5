#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "UIComponent.h"

// An application shell holding an XmMainWindow whose work area the
// subclass makes. Registers with the application object for its lifetime.
class MainWindow : public UIComponent {
  public:
    ~MainWindow() override;
    void manage() override;
    void unmanage() override;
    virtual void initialize();
    virtual void iconify();
    virtual void title(const char* text);
    virtual void icon_name(const char* text);

  protected:
    explicit MainWindow(const char* name);
    virtual Widget createWorkArea(Widget parent) = 0;

    Widget _main;
    Widget _workArea;
};

#endif
