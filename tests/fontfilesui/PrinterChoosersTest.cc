// The printer choosers on real Motif widgets: the scrolled list and the
// combined field with its list dialog, filled from names given by the test
// and from the printer list of a private print service.
#include <gtest/gtest.h>

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>

#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "PrintService.h"
#include "PrinterChoosers.h"
#include "PrinterList.h"

namespace {

// Builds each chooser in a form of its own under one lasting toolkit, then reads it back through
// its widgets: names, managed state, list rows, selection and label text. Most of the input is a
// fixed array of names with a count, where the count alone says how many are used. The printer
// list is read once in a process, so the test that needs different answers from the print service
// asks in forked children, and only the last test calls GetPrinterNames in this process. Another
// test that called it here first would leave that one with a stale list.
XtAppContext gApp;
Widget gTop;
Widget gBox;  // holds the parents of the choosers side by side

class PrinterChoosers : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // The suite is set up again when the tests are repeated in one process, and the toolkit
        // and box of the first round are kept.
        if (gTop)
            return;
        gTop = harness::openToolkit("PrinterChoosersTest", &gApp);
        gBox = XtVaCreateManagedWidget("box", xmRowColumnWidgetClass, gTop, nullptr);
        XtRealizeWidget(gTop);
    }

    // A parent of the test's own for each chooser, removed afterwards.
    Widget newParent()
    {
        // The box is already realized, so a managed child gets its windows at once and the chooser
        // is built in a live parent.
        Widget parent = XtVaCreateManagedWidget("parent", xmFormWidgetClass, gBox, nullptr);
        _parents.push_back(parent);
        return parent;
    }

    void TearDown() override
    {
        // Destroying the parent takes the chooser and its list dialog along. Each test has a fresh
        // fixture object, so the vector never holds a widget already destroyed.
        for (Widget parent : _parents)
            XtDestroyWidget(parent);
        // Lets Xt finish the destruction before the next test builds widgets with the same names.
        harness::processPending(gApp);
    }

    std::vector<Widget> _parents;
};

std::string fieldText(Widget field)
{
    // Motif hands out a copy that the caller must release with XtFree, so the text is taken over
    // first.
    char* text = XmTextFieldGetString(field);
    std::string value = text;
    XtFree(text);
    return value;
}

std::string comboText(Widget form)
{
    // The result is the caller's to free, as with the field's own text. With no printer it is an
    // empty string and not null, which the std::string below relies on.
    char* text = GetPrinterFromComboBox(form);
    std::string value = text;
    XtFree(text);
    return value;
}

// The names are out of alphabetical order, so a chooser that sorted them would be noticed, and one
// has a blank and an apostrophe. The casts are there because the choosers take char**.
char* gNames[] = {const_cast<char*>("lw"), const_cast<char*>("Alpha"),
                  const_cast<char*>("my printer's")};

TEST_F(PrinterChoosers, ScrolledListShowsTheNamesInOrderWithTheFirstSelected)
{
    struct Case {
        const char* what;
        int count;
        std::vector<std::string> rows, selected;
    } cases[] = {
        {"three printers", 3, {"lw", "Alpha", "my printer's"}, {"lw"}},
        {"no printer", 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Widget parent = newParent();
        // The case without printers passes the same array with a count of 0, so no name may be
        // read from it.
        Widget list = CreatePrinterScrolledList(parent, gNames, c.count);
        harness::processPending(gApp);
        ASSERT_NE(list, nullptr);
        EXPECT_STREQ(XtName(list), "scrolledList");
        // A scrolled list sits in a scrolled window, and that in the form: two steps up from the
        // list.
        Widget form = XtParent(XtParent(list));
        EXPECT_STREQ(XtName(form), "printerform");
        EXPECT_EQ(XtParent(form), parent);
        EXPECT_NE(XtNameToWidget(form, "printerlabel"), nullptr);
        EXPECT_TRUE(XtIsManaged(list) && XtIsManaged(XtParent(list)) && XtIsManaged(form));
        int visible = 0;
        XtVaGetValues(list, XmNvisibleItemCount, &visible, nullptr);
        // Six rows show whether there are three names or none; the height does not follow the
        // count.
        EXPECT_EQ(visible, 6);
        EXPECT_EQ(harness::listItems(list), c.rows);
        EXPECT_EQ(harness::selectedListItems(list), c.selected);
    }
}

TEST_F(PrinterChoosers, ComboBoxFieldFollowsTheChoiceInItsListDialog)
{
    Widget form = CreatePrinterComboBox(newParent(), gNames, 3);
    harness::processPending(gApp);
    EXPECT_STREQ(XtName(form), "printerform");
    Widget field = XtNameToWidget(form, "printertextfield");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(fieldText(field), "lw") << "the first printer, before any choice";
    EXPECT_EQ(comboText(form), "lw");

    Widget dialog = harness::findWidget(form, "*selectionDialog");
    ASSERT_NE(dialog, nullptr);
    // The dialog is made along with the chooser but stays off the screen until the button beside
    // the field is pressed.
    EXPECT_FALSE(harness::isShown(dialog));
    ASSERT_TRUE(harness::pressButton(form, "printerbutton"));
    harness::processPending(gApp);
    ASSERT_TRUE(harness::isShown(dialog));

    // Only the list and the one button that closes the dialog are left.
    const struct {
        unsigned char child;
        bool managed;
    } children[] = {
        {XmDIALOG_LIST, true},          {XmDIALOG_CANCEL_BUTTON, true},
        {XmDIALOG_TEXT, false},         {XmDIALOG_SELECTION_LABEL, false},
        {XmDIALOG_OK_BUTTON, false},    {XmDIALOG_APPLY_BUTTON, false},
        {XmDIALOG_HELP_BUTTON, false},
    };
    for (const auto& c : children)
        EXPECT_EQ(XtIsManaged(XmSelectionBoxGetChild(dialog, c.child)), c.managed)
            << static_cast<int>(c.child);

    Widget list = XmSelectionBoxGetChild(dialog, XmDIALOG_LIST);
    EXPECT_EQ(harness::listItems(list), (std::vector<std::string>{"lw", "Alpha", "my printer's"}));
    // Positions count from 1, and True runs the selection callback as a user's click would.
    // Position 3 is "my printer's" and position 2 is "Alpha", and the field follows each at once,
    // with no button to confirm it.
    XmListSelectPos(list, 3, True);
    EXPECT_EQ(comboText(form), "my printer's");
    XmListSelectPos(list, 2, True);
    EXPECT_EQ(comboText(form), "Alpha");

    // The Cancel button only closes this dialog; it does not bring back the earlier choice.
    ASSERT_TRUE(harness::pressButton(XmSelectionBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON)));
    harness::processPending(gApp);
    EXPECT_FALSE(harness::isShown(dialog));
    EXPECT_EQ(comboText(form), "Alpha") << "closing the list keeps the choice";
}

TEST_F(PrinterChoosers, ComboBoxWithoutPrintersStaysEmpty)
{
    // Null names are accepted when the count is 0.
    Widget form = CreatePrinterComboBox(newParent(), nullptr, 0);
    harness::processPending(gApp);
    EXPECT_EQ(comboText(form), "");
    Widget dialog = harness::findWidget(form, "*selectionDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(harness::listItems(XmSelectionBoxGetChild(dialog, XmDIALOG_LIST)).empty());
}

std::string labelText(Widget label)
{
    XmString string = nullptr;
    // Motif returns a copy of the label's string, which is freed below once its text has been
    // taken.
    XtVaGetValues(label, XmNlabelString, &string, nullptr);
    std::string value = harness::xmStringText(string);
    XmStringFree(string);
    return value;
}

// An empty chooser says why it is empty and how to add a printer, where
// the printers would be; one with printers says nothing of the kind.
TEST_F(PrinterChoosers, WithoutPrintersBothChoosersSayHowToAddOne)
{
    struct Case {
        const char* what;
        int count;
    } cases[] = {{"no printer", 0}, {"three printers", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Widget list = CreatePrinterScrolledList(newParent(), gNames, c.count);
        Widget combo = CreatePrinterComboBox(newParent(), gNames, c.count);
        Widget dialog = harness::findWidget(combo, "*selectionDialog");
        // The list dialog has to be up, because its notice is later checked for being on the
        // screen and not just for being managed.
        ASSERT_TRUE(harness::pressButton(combo, "printerbutton"));
        harness::processPending(gApp);
        // The scrolled list's notice is a child of the form around the list, while the other
        // chooser keeps its notice inside the dialog.
        Widget listNotice = XtNameToWidget(XtParent(XtParent(list)), "noPrinterLabel");
        Widget dialogNotice = XtNameToWidget(dialog, "noPrinterLabel");
        if (c.count > 0) {
            EXPECT_EQ(listNotice, nullptr);
            EXPECT_EQ(dialogNotice, nullptr);
        } else {
            for (Widget notice : {listNotice, dialogNotice}) {
                ASSERT_NE(notice, nullptr);
                EXPECT_TRUE(XtIsManaged(notice));
                std::string text = labelText(notice);
                // Position 0 means that the text begins with the reason; the remedy may stand
                // anywhere after it.
                EXPECT_EQ(0u, text.find("No printer was found.\n")) << text;
                EXPECT_NE(std::string::npos, text.find("lpadmin -p NAME -E -v DEVICE-URI")) << text;
            }
            EXPECT_TRUE(harness::isShown(dialogNotice));
            // Below the list, not over it.
            Position listY = 0, noticeY = 0;
            Dimension listHeight = 0;
            // The scrolled window is measured, not the list inside it, because it shares the form
            // with the notice and so their positions compare. With a window at 30 and 100 high,
            // the notice may start at 130 at the earliest.
            XtVaGetValues(XtParent(list), XmNy, &listY, XmNheight, &listHeight, nullptr);
            XtVaGetValues(listNotice, XmNy, &noticeY, nullptr);
            EXPECT_GE(noticeY, listY + static_cast<Position>(listHeight));
        }
        // The dialog is taken down so that it does not stay up over the next case.
        XtUnmanageChild(dialog);
    }
}

// An empty chooser says why it is empty as the print service answered:
// a scheduler without printers, or none running; each with what to do.
TEST_F(PrinterChoosers, WithoutPrintersSayWhetherThePrintServiceRuns)
{
    struct Case {
        const char* what;
        bool stopped;
        const char* says;
        const char* remedy;
    } cases[] = {
        {"a scheduler without printers", false, "No printer was found.\n",
         "lpadmin -p NAME -E -v DEVICE-URI"},
        {"a scheduler that does not run", true, "The print service (CUPS) is not running,\n",
         "service cups start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::PrivateCups cups({});
        ASSERT_TRUE(cups.started()) << cups.error();
        // A scheduler is started even for the stopped case, so that this process, and the child
        // forked from it, points at one that has gone away and not at the machine's own.
        cups.useForThisProcess();
        if (c.stopped)
            cups.stop();
        // The list is the process's own: it is read afresh in a child, with
        // a toolkit of its own.
        harness::ChildResult child = harness::runForked([] {
            // The fork shares the parent's display connection, so gApp and gTop are not used in
            // here.
            XtAppContext app;
            Widget top = harness::openToolkit("PrinterChoosersTest", &app);
            Widget box = XtVaCreateManagedWidget("box", xmRowColumnWidgetClass, top, nullptr);
            // Starts at -1, so that a count never filled in cannot pass for "0".
            int count = -1;
            char** names = GetPrinterNames(&count);
            // The choosers are given names and a count but no reason, so the print service has to
            // be asked first, in the same process.
            Widget list = CreatePrinterScrolledList(box, names, count);
            Widget combo = CreatePrinterComboBox(box, names, count);
            Widget listNotice = XtNameToWidget(XtParent(XtParent(list)), "noPrinterLabel");
            Widget dialogNotice =
                XtNameToWidget(harness::findWidget(combo, "*selectionDialog"), "noPrinterLabel");
            // The count, then each notice's text, apart by form feeds.
            std::string said = std::to_string(count);
            // A missing notice is put into words, so the comparison in the parent shows what was
            // wrong where a null widget would have crashed the child.
            for (Widget notice : {listNotice, dialogNotice})
                said += "\f" + (notice ? labelText(notice) : std::string("(no notice)"));
            return said;
        });
        ASSERT_TRUE(child.exited && child.exitCode == 0) << child.output;
        std::vector<std::string> said;
        std::istringstream parts(child.output);
        // The notices contain newlines, so the form feed is what parts them: the count, the list's
        // notice, then the dialog's.
        for (std::string part; std::getline(parts, part, '\f');)
            said.push_back(part);
        ASSERT_EQ(said.size(), 3u) << child.output;
        EXPECT_EQ(said[0], "0");
        for (size_t i = 1; i < said.size(); i++) {
            EXPECT_EQ(said[i].find(c.says), 0u) << said[i];
            EXPECT_NE(said[i].find(c.remedy), std::string::npos) << said[i];
        }
    }
}

// The choosers over the print service's own list: the accepting printers,
// the default one first and so already chosen.
TEST_F(PrinterChoosers, FilledFromThePrintService)
{
    harness::PrivateCups cups({{"beta"}, {"lw", true, true}, {"Alpha"}, {"zulu", false}});
    ASSERT_TRUE(cups.started()) << cups.error();
    cups.useForThisProcess();
    int count = 0;
    char** names = GetPrinterNames(&count);

    Widget combo = CreatePrinterComboBox(newParent(), names, count);
    Widget list = CreatePrinterScrolledList(newParent(), names, count);
    harness::processPending(gApp);
    // Of beta, lw, Alpha and zulu, zulu is left out because it accepts no jobs, lw comes first as
    // the default, and the other two follow in alphabetical order.
    const std::vector<std::string> expected = {"lw", "Alpha", "beta"};
    EXPECT_EQ(comboText(combo), "lw");
    EXPECT_EQ(harness::listItems(XmSelectionBoxGetChild(harness::findWidget(combo, "*selectionDialog"),
                                          XmDIALOG_LIST)),
              expected);
    EXPECT_EQ(harness::listItems(list), expected);
    EXPECT_EQ(harness::selectedListItems(list), std::vector<std::string>{"lw"});
}

}  // namespace
