#ifndef UICOMPONENT_H
#define UICOMPONENT_H

#include "BasicComponent.h"

// A component that notices when the toolkit destroys its widget, reads its
// resources under its own name, and shows busy and normal cursors.
class UIComponent : public BasicComponent {
  public:
    ~UIComponent() override;
    void manage() override;
    virtual void widgetDestroyed();
    virtual const char* typeName() { return "UIComponent"; }
    virtual void busy();
    virtual void normal();

    void getResources(const XtResource* resources, int count);
    void setDefaultResources(Widget w, const char** lines);

  protected:
    explicit UIComponent(const char* name);
    void installDestroyHandler();
    // Shows cursor on the widget's window at once; nothing before realization.
    void showCursor(Cursor cursor);

  private:
    static void widgetDestroyedCallback(Widget, XtPointer clientData, XtPointer);

    Cursor _busyCursor;
    Cursor _normalCursor;
};

#endif
