// The demo program's objects for the whole run, built before main in the
// order the framework requires: the application object, then the window.
#include "Application.h"
#include "DemoWindow.h"
#include "InitOrder.h"

static StaticInit makeApplication QEN_INIT_ORDER(QEN_INIT_APPLICATION)([] {
    new Application("FrameworkDemo");
});
static StaticInit makeWindow QEN_INIT_ORDER(QEN_INIT_MAIN_WINDOW)([] {
    new DemoWindow("demoWindow");
});
