/*
 * Creates the application object during static initialisation, at the QEN_INIT_APPLICATION
 * priority.
 */
#include "Application.h"
#include "InitOrder.h"
#include "StaticOrder.h"

Application* staticApplication;

static StaticInit makeApplication QEN_INIT_ORDER(QEN_INIT_APPLICATION)([] {
    staticApplication = new Application("StaticOrder");
});
