/*
 * Starts one application and demo window for the whole test program and gives tests access to
 * them. The first suite to run does the start-up; later suites find theApplication set and return
 * at once. Because widgets live on between tests, TearDown checks that no known dialog is still
 * shown. The free functions read a dialog's message and find the single visible dialog of a given
 * name.
 */
#include "GuiFixture.h"

#include <Xm/MessageB.h>

#include "Application.h"
#include "DemoWindow.h"

namespace {
DemoWindow* demoWindow;
}

void GuiTest::SetUpTestSuite()
{
    if (theApplication)
        return;
    new Application("FrameworkGuiTest");
    demoWindow = new DemoWindow("demoWindow");
    // Static, so the argument strings outlive this call.
    static char name[] = "framework_gui_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    theApplication->initialize(&argc, argv);
    harness::processPending(app());
}

// A test that leaves a dialog up would change what the next one finds.
void GuiTest::TearDown()
{
    harness::processPending(app());
    for (const char* name : {"InformationDialog", "ErrorDialog", "BlockErrorDialog",
                             "QuestionDialog", "PromptDialog", "WarningDialog",
                             "ScrolledTextDialog", "ScrolledListDialog", "ImageDialog"})
        for (Widget dialog : harness::findAllWidgets(top(), name))
            EXPECT_FALSE(harness::isShown(dialog)) << name << " left on the screen";
}

XtAppContext GuiTest::app()
{
    return theApplication->appContext();
}

Widget GuiTest::top()
{
    return theApplication->widget();
}

DemoWindow* GuiTest::window()
{
    return demoWindow;
}

std::string messageOf(Widget dialog)
{
    XmString s = nullptr;
    XtVaGetValues(dialog, XmNmessageString, &s, nullptr);
    std::string text = harness::xmStringText(s);
    // For a compound string Motif hands out a copy, which the caller must free.
    XmStringFree(s);
    return text;
}

Widget shownDialog(const char* name)
{
    Widget found = nullptr;
    int count = 0;
    for (Widget dialog : harness::findAllWidgets(theApplication->widget(), name))
        if (harness::isShown(dialog)) {
            found = dialog;
            count++;
        }
    EXPECT_EQ(count, 1) << "dialogs named " << name << " on the screen";
    return count == 1 ? found : nullptr;
}
