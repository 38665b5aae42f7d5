#ifndef SPLASHSCREEN_H
#define SPLASHSCREEN_H

#include "UIComponent.h"

// The picture window of start-up and of Info > About: a border-only
// window in the middle of the screen, down after 5000 ms, at a click on the
// picture, or when the main window is unmapped.
class SplashScreen : public UIComponent {
  public:
    explicit SplashScreen(const char* name);
    const char* typeName() override { return "SplashScreen"; }

    void manage() override;
    virtual void button();
    virtual void splashDown();

    // The pending time-out, 0 when none.
    XtIntervalId timer() const { return _timer; }

  private:
    static void splashDownCallback(XtPointer clientData, XtIntervalId*);
    static void buttonHandler(Widget, XtPointer clientData, XEvent*, Boolean*);
    static void splashDownActionProc(Widget w, XEvent*, String*, Cardinal* count);

    XtIntervalId _timer;
    XtActionsRec _actions[1];
};

#endif
