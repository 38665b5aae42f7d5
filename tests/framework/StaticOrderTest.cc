// The objects built during static initialisation come in the required
// order whatever order their files are linked in: the window's constructor
// would stop the program before main if the application object came later.
#include <gtest/gtest.h>

#include "Application.h"
#include "ErrorDialogManager.h"
#include "ImageDialogManager.h"
#include "InfoDialogManager.h"
#include "PromptDialogManager.h"
#include "QuestionDialogManager.h"
#include "ScrolledListDialogManager.h"
#include "ScrolledTextDialogManager.h"
#include "StaticOrder.h"
#include "UndoCmd.h"
#include "WarningDialogManager.h"

TEST(StaticOrder, ApplicationThenMainWindowThenSingletons)
{
    ASSERT_NE(staticApplication, nullptr);
    EXPECT_EQ(theApplication, staticApplication);
    EXPECT_NE(staticWindow, nullptr);
    EXPECT_FALSE(singletonsBeforeWindow);

    EXPECT_STREQ(theInfoDialogManager->name(), "InformationDialog");
    EXPECT_STREQ(theErrorDialogManager->name(), "ErrorDialog");
    EXPECT_STREQ(theBlockErrorDialogManager->name(), "BlockErrorDialog");
    EXPECT_STREQ(theQuestionDialogManager->name(), "QuestionDialog");
    EXPECT_STREQ(thePromptDialogManager->name(), "PromptDialog");
    EXPECT_STREQ(theWarningDialogManager->name(), "WarningDialog");
    EXPECT_STREQ(theScrolledTextDialogManager->name(), "ScrolledTextDialog");
    EXPECT_STREQ(theScrolledListDialogManager->name(), "ScrolledListDialog");
    EXPECT_STREQ(theImageDialogManager->name(), "ImageDialog");
    ASSERT_NE(theUndoCmd, nullptr);
    EXPECT_STREQ(theUndoCmd->name(), "Undo");
    EXPECT_FALSE(theUndoCmd->active());
}
