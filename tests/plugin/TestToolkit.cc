// Every plug-in test program opens the toolkit once and every viewer host
// it makes shares it: on the X server of the test run, or, for tests that
// start browsers (PRIVATE_DISPLAY), on a server of the program's own, so
// that no other test's browser window is found there and no window of
// theirs is found by others.

#include "PluginFixture.h"

#include <stdio.h>
#include <stdlib.h>

#include "Harness.h"

namespace {

XtAppContext gApp;

#ifdef PRIVATE_DISPLAY
harness::PrivateXvfb &Server() {
  static harness::PrivateXvfb server;
  return server;
}

void UsePrivateServer() {
  if (!Server().started()) {
    fprintf(stderr, "no private X server for the test\n");
    exit(1);
  }
  setenv("DISPLAY", Server().display().c_str(), 1);
}
#else
void UsePrivateServer() {}
#endif

// No preferences file unless a test names one: settings come from the
// resources each test puts on the display.
struct OpenToolkit {
  OpenToolkit() {
    UsePrivateServer();
    setenv("NETLACE", "", 1);
    folioma::ViewerHost::sharedTopWidget = harness::openToolkit("Folioma", &gApp);
  }
} gOpenToolkit;

}  // namespace

XtAppContext TestApp() { return gApp; }
Widget TestTop() { return (Widget)folioma::ViewerHost::sharedTopWidget; }
