#ifndef GUIFIXTURE_H
#define GUIFIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "Harness.h"

class DemoWindow;

// One application object for the whole test program, started as the
// programs start: the demo window registered first, then initialize. The
// window is never deleted, so the registry never empties.
class GuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void TearDown() override;

    static XtAppContext app();
    static Widget top();
    static DemoWindow* window();
};

// The message of a message box, as shown.
std::string messageOf(Widget dialog);

// The one dialog of that name on the screen (kept or temporary); fails the
// test when there is not exactly one.
Widget shownDialog(const char* name);

#endif
