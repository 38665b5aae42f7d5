// Every plug-in test program opens the toolkit once, on the private X
// server of the test run, and every viewer host it makes shares it.

#include "PluginFixture.h"

#include "Harness.h"

namespace {

XtAppContext gApp;

struct OpenToolkit {
  OpenToolkit() { folioma::ViewerHost::sharedTopWidget = harness::openToolkit("Folioma", &gApp); }
} gOpenToolkit;

}  // namespace

XtAppContext TestApp() { return gApp; }
Widget TestTop() { return (Widget)folioma::ViewerHost::sharedTopWidget; }
