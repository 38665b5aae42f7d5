// The installer's X error handler: an X protocol error is reported on one
// line of standard output and the program goes on. A caller that must know
// whether its own requests failed checks around them.
#ifndef INSTALLER_XERRORS_H
#define INSTALLER_XERRORS_H

#include <X11/Xlib.h>

int myhandler(Display* display, XErrorEvent* error);

// While myhandler is installed: syncs and notes how many errors it has seen;
// failed() syncs again and tells whether an error came since.
//
//   XRequestCheck check(display);
//   XSetFontPath(display, paths, count);
//   if (check.failed()) ...
class XRequestCheck {
  public:
    explicit XRequestCheck(Display* display);
    bool failed();
    // The error code of the last error seen (0 for none).
    int errorCode() const;

  private:
    Display* _display;
    unsigned long _before;
};

#endif
