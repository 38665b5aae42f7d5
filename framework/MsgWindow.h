#ifndef MSGWINDOW_H
#define MSGWINDOW_H

#include "UIComponent.h"

// A transient shell holding an XmForm with a work area the subclass makes.
// Registers with the application object for its lifetime.
class MsgWindow : public UIComponent {
  public:
    ~MsgWindow() override;
    void manage() override;
    void unmanage() override;
    virtual void initialize(Widget parent);
    virtual void blockmanage();
    virtual void iconify();
    virtual void title(const char* text);
    virtual void icon_name(const char* text);
    virtual void center();
    virtual void delete_window() {}

  protected:
    explicit MsgWindow(const char* name);
    virtual Widget createWorkArea(Widget parent) = 0;

    Widget _form;
    Widget _workArea;

  private:
    static void deleteWindowCallback(Widget, XtPointer clientData, XtPointer);
};

#endif
