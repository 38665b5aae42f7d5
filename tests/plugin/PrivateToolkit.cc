// For plug-in tests that start browsers: the toolkit opens on an X server
// of the test program's own, so that no other test's browser window is
// found there and no window of theirs is found by others.

#include "PluginFixture.h"

#include <stdio.h>
#include <stdlib.h>

#include "Harness.h"

namespace {

XtAppContext gApp;

harness::PrivateXvfb &Server() {
  static harness::PrivateXvfb server;
  return server;
}

struct OpenToolkit {
  OpenToolkit() {
    if (!Server().started()) {
      fprintf(stderr, "no private X server for the test\n");
      exit(1);
    }
    setenv("DISPLAY", Server().display().c_str(), 1);
    setenv("NETLACE", "", 1);
    folioma::ViewerHost::sharedTopWidget = harness::openToolkit("Folioma", &gApp);
  }
} gOpenToolkit;

}  // namespace

XtAppContext TestApp() { return gApp; }
Widget TestTop() { return (Widget)folioma::ViewerHost::sharedTopWidget; }
