// The "Unix" table: the viewer's X shell as plug-ins reach it, with the
// cursors and pictures they make from their own bits.

#include <X11/Xresource.h>
#include <X11/cursorfont.h>
#include <X11/xpm.h>
#include <Xm/Xm.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include "ViewerHost.h"

namespace folioma {

namespace {

// Gives plug-ins plain C functions over the X Toolkit, reached through the entries that
// FillUnixTable writes. They find the running viewer through ViewerHost::current(), which aborts
// when there is none, and the cursor and picture makers fall back on its top widget when the
// caller passes no widget. What those makers build on the X server from the caller's bits is then
// registered with the host by name.
ViewerHost &Host() { return ViewerHost::current(); }

Widget Top() { return (Widget)Host().topWidget; }

void *UnixGetTopWidget(void) { return Host().topWidget; }

// Fallbacks never override what the user's resources already say.
void UnixSetFallbackResources(const char *className, const char **resources) {
  Widget top = Top();
  if (top == nullptr || resources == nullptr) return;
  XrmDatabase fallback = nullptr;
  for (const char **line = resources; *line != nullptr; line++)
    XrmPutLineResource(&fallback, *line);
  XrmDatabase db = XtDatabase(XtDisplay(top));
  // The merge uses up the fallback database, so it is not freed here. False keeps the value
  // already in db where both name the same resource: a user's blue background stays over a
  // fallback grey one.
  XrmCombineDatabase(fallback, &db, False);
  Host().fallbackClasses.push_back(className != nullptr ? className : "");
}

void UnixDispatchEvent(void *event) { XtDispatchEvent((XEvent *)event); }

void UnixPrepareDialogShell(void *shell) {
  if (shell != nullptr) Host().log.push_back(std::string("dialog shell ") + XtName((Widget)shell));
}

// HOME wins when set and not empty, then the effective user's password entry, then the root
// directory. Callers must not free the string: it can belong to the environment or to storage that
// a later getpwuid overwrites.
const char *UnixGetHomeDirectory(void) {
  const char *home = getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  struct passwd *pw = getpwuid(geteuid());
  return pw != nullptr ? pw->pw_dir : "/";
}

const char *UnixGetDefaultHost(void) { return "localhost"; }

FVCursor UnixCreateCursor(void *widget, const char *name, const char *, const unsigned char *bits,
                          const unsigned char *mask, int32_t width, int32_t height, int32_t hotX,
                          int32_t hotY) {
  Widget w = widget != nullptr ? (Widget)widget : Top();
  if (w == nullptr || bits == nullptr || mask == nullptr) return 0;
  Display *dpy = XtDisplay(w);
  Window root = RootWindowOfScreen(XtScreen(w));
  Pixmap source = XCreateBitmapFromData(dpy, root, (const char *)bits, width, height);
  Pixmap shape = XCreateBitmapFromData(dpy, root, (const char *)mask, width, height);
  XColor black, white;
  black.red = black.green = black.blue = 0;
  white.red = white.green = white.blue = 0xffff;
  black.flags = white.flags = DoRed | DoGreen | DoBlue;
  // Inside the mask, set bits of the source show black and clear ones white; where the mask is
  // clear the screen shows through.
  Cursor cursor = XCreatePixmapCursor(dpy, source, shape, &black, &white, hotX, hotY);
  // X lets the bitmaps go as soon as the cursor is made, and nothing else here uses them.
  XFreePixmap(dpy, source);
  XFreePixmap(dpy, shape);
  return Host().addCursor(name != nullptr ? name : "", cursor);
}

uint32_t UnixCreateBitmap(void *widget, const char *name, const char *, const unsigned char *bits,
                          int32_t width, int32_t height) {
  Widget w = widget != nullptr ? (Widget)widget : Top();
  if (w == nullptr || bits == nullptr) return 0;
  Screen *screen = XtScreen(w);
  Pixmap pixmap = XCreatePixmapFromBitmapData(
      XtDisplay(w), RootWindowOfScreen(screen), (char *)bits, width, height,
      BlackPixelOfScreen(screen), WhitePixelOfScreen(screen), DefaultDepthOfScreen(screen));
  return Host().addPicture(name != nullptr ? name : "", pixmap, width, height);
}

uint32_t UnixCreateXpmPixmap(void *widget, const char *name, const char *, char **xpm) {
  Widget w = widget != nullptr ? (Widget)widget : Top();
  if (w == nullptr || xpm == nullptr) return 0;
  Pixmap pixmap = 0, mask = 0;
  XpmAttributes attributes;
  // A zero mask tells Xpm that no field of attributes is an input, so the uninitialised ones are
  // not taken as settings.
  attributes.valuemask = 0;
  if (XpmCreatePixmapFromData(XtDisplay(w), RootWindowOfScreen(XtScreen(w)), xpm, &pixmap, &mask,
                              &attributes) != XpmSuccess)
    return 0;
  if (mask != 0) XFreePixmap(XtDisplay(w), mask);
  Host().addPicture(name != nullptr ? name : "", pixmap, (int)attributes.width,
                    (int)attributes.height);
  return (uint32_t)pixmap;
}

}  // namespace

// Makes a new X cursor at each call; ViewerHost::standardCursor keeps the result for each code, so
// repeats do not come here. Codes without a case get the left arrow.
unsigned long StandardXCursor(void *widget, int32_t which) {
  if (widget == nullptr) return 0;
  unsigned int shape;
  switch (which) {
    case kFVBusyCursor: shape = XC_watch; break;
    case 1100: shape = XC_hand2; break;
    case 1101: shape = XC_xterm; break;
    default: shape = XC_left_ptr; break;
  }
  return XCreateFontCursor(XtDisplay((Widget)widget), shape);
}

void FillUnixTable(HFT t) {
  t[kUnixGetTopWidget] = (HFTEntry)UnixGetTopWidget;
  t[kUnixSetFallbackResources] = (HFTEntry)UnixSetFallbackResources;
  t[kUnixDispatchEvent] = (HFTEntry)UnixDispatchEvent;
  t[kUnixPrepareDialogShell] = (HFTEntry)UnixPrepareDialogShell;
  t[kUnixGetHomeDirectory] = (HFTEntry)UnixGetHomeDirectory;
  t[kUnixGetDefaultHost] = (HFTEntry)UnixGetDefaultHost;
  t[kUnixCreateCursor] = (HFTEntry)UnixCreateCursor;
  t[kUnixCreateBitmap] = (HFTEntry)UnixCreateBitmap;
  t[kUnixCreateXpmPixmap] = (HFTEntry)UnixCreateXpmPixmap;
}

}  // namespace folioma
