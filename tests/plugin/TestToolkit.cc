// Every plug-in test program opens the toolkit once, on the private X
// server of the test run, and every viewer host it makes shares it.

#include "PluginFixture.h"

#include <stdlib.h>

#include "Harness.h"

namespace {

XtAppContext gApp;

// No preferences file unless a test names one: settings come from the
// resources each test puts on the display.
struct OpenToolkit {
  OpenToolkit() {
    setenv("NETLACE", "", 1);
    folioma::ViewerHost::sharedTopWidget = harness::openToolkit("Folioma", &gApp);
  }
} gOpenToolkit;

}  // namespace

XtAppContext TestApp() { return gApp; }
Widget TestTop() { return (Widget)folioma::ViewerHost::sharedTopWidget; }
