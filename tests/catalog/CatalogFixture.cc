/*
 * Brings the application up on a small made-up catalogue and drives its lists, buttons and dialogs
 * for the tests. The start functions write the catalogue and preferences into a user tree before
 * starting theQenApp, and the widget helpers then work on that one application and qenwindow, so a
 * start has to come first. A test usually opens a set, selects rows and presses a button, as
 * AddToOrder does in one call, then reads the outcome from the request list or the marks.
 */
#include "CatalogFixture.h"

#include <Xm/List.h>
#include <Xm/TextF.h>

#include <filesystem>

#include "CatalogHelpers.h"
#include "CatalogReader.h"
#include "CatalogWriter.h"
#include "ProductList.h"
#include "ProductWindow.h"
#include "QenApp.h"
#include "QenScrollingList.h"
#include "QenWindow.h"
#include "ScrollingList.h"
#include "SetItem.h"

namespace fs = std::filesystem;

namespace {

DiscNode node(uint32_t code, int kind, const char* name, std::vector<uint32_t> members = {},
              int type = 0)
{
    DiscNode n;
    n.code = code;
    n.kind = kind;
    n.name = name;
    n.members = std::move(members);
    n.type = type;
    return n;
}

// Kind 2, type 50 and the directory are the same for each font, so catalogue entries differ only
// in code, name and file.
DiscNode font(uint32_t code, const char* name, const char* file)
{
    DiscNode n = node(code, 2, name, {}, 50);
    n.dir = "/DATA/FONTS";
    n.file = file;
    return n;
}

} // namespace

// Members refer to other nodes by code, and one node may sit in several sets: 101 is listed by
// 100, 300 and 700. Code 199 is listed by 100 but has no node of its own here. Tests look rows up
// by these names, brackets included.
std::vector<DiscNode> TestCatalog()
{
    return {
        node(0, 3, "[Test Library]", {100, 200, 300, 400, 500, 700}),
        node(100, 1, "Serif Family", {101, 102, 103, 104, 199}),
        font(101, "Serif Regular", "SR_RG___.PF_"),
        font(102, "Serif Italic", "SR_IT___.PF_"),
        font(103, "Serif Bold", "SR_BD___.PF_"),
        font(104, "[Serif Bold Italic]", "SR_BI___.PF_"),
        node(200, 1, "Sans Family", {201, 202, 203}),
        font(201, "Sans Regular", "SN_RG___.PF_"),
        font(202, "Sans Oblique", "SN_OB___.PF_"),
        font(203, "Sans Bold Oblique", "SN_BO___.PF_"),
        node(300, 4, "Office Bundle", {101, 201}),
        node(400, 1, "Clip Art Sets", {401, 402}),
        node(401, 2, "Clip Art - Animals", {}, 54),
        node(402, 2, "Clip Art - Weather", {}, 54),
        node(500, 3, "Whole Library", {100, 200}),
        node(700, 1, "Starter Kit", {101, 300}),  // a set beside one of its own members
    };
}

// Each line pairs a node's code with that of a set listing it, both padded to five digits: 203 is
// a member of 200, and 500 of the root, 0.
const char* const TestOnlySets = "00203:00200\n00500:00000\n";

void StartOnTestCatalog(const UserTree& tree, const std::string& preferences)
{
    StartOnCatalog(tree, TestCatalog(), TestOnlySets, preferences);
}

// The disc's files must exist before StartOnDisc, which starts the application with this same
// directory as its mount.
void StartOnCatalog(const UserTree& tree, const std::vector<DiscNode>& catalog,
                    const char* onlySets, const std::string& preferences)
{
    std::string disc = tree.path() + "/disc";
    fs::create_directories(disc);
    WriteWholeFile(disc + "/cdr0m.des", CatalogDescriptionText(catalog, "\n"));
    WriteWholeFile(disc + "/onlysets.txt", onlySets);
    StartOnDisc(tree, catalog, preferences);
}

// Writes only the user's copy of the description and the preferences; what lies in the disc
// directory is left to the caller. The given preferences follow the version line, so each needs
// its own line end.
void StartOnDisc(const UserTree& tree, const std::vector<DiscNode>& catalog,
                 const std::string& preferences)
{
    SetUserContext(tree.context(1000));
    std::string disc = tree.path() + "/disc";
    std::string description = CatalogDescriptionText(catalog, "\n");
    fs::create_directories(tree.qenDir(1000));
    WriteWholeFile(tree.qenDir(1000) + "/cdrom.des", description);
    WriteWholeFile(tree.qenDir(1000) + "/preferences", "*installedVersion: 4.1\n" + preferences);

    static std::string mount;
    mount = disc;
    static char* argv[] = {const_cast<char*>("qen"), const_cast<char*>("-mountDir"), &mount[0],
                           nullptr};
    int argc = 3;
    theQenApp->initializeToolkit(&argc, argv);
    harness::Watchdog watchdog(30000, "start-up");
    theQenApp->startUp();
    harness::processPending(App());
}

void StartHiddenToolkit()
{
    // An existing top-level widget means the toolkit is already up, and a second initialisation is
    // avoided.
    if (Top())
        return;
    static char* argv[] = {const_cast<char*>("qen"), nullptr};
    int argc = 1;
    theQenApp->initializeToolkit(&argc, argv);
    // Realizing a shell of zero width or height is a fatal Xt error, hence the one-pixel size;
    // unmapped, it has a window but stays off the screen.
    XtVaSetValues(Top(), XmNmappedWhenManaged, False, XmNwidth, 1, XmNheight, 1, nullptr);
    XtRealizeWidget(Top());
}

XtAppContext App()
{
    return theQenApp->appContext();
}

Widget Top()
{
    return theQenApp->widget();
}

std::vector<std::string> ListRows(Widget list)
{
    return harness::listItems(list);
}

std::vector<std::string> SelectedListRows(Widget list)
{
    return harness::selectedListItems(list);
}

Widget RequestListWidget()
{
    return harness::findWidget(qenwindow->widget(), "*orForm*list");
}

std::vector<std::string> RequestRows()
{
    return ListRows(RequestListWidget());
}

// A failed lookup gives 0, the same as a node with neither mark, so a mistyped code looks like an
// unrequested one.
uint32_t RequestMarks(uint32_t code)
{
    CDInfo info;
    if (CatalogNodeInfo(CatalogNode(code), &info) != 0)
        return 0;
    return info.mark & (MARK_REQUESTED | MARK_SUBSET);
}

// Positions count from 1, as Motif's do. The list is left in extended selection whatever its
// policy was before.
void SelectListPositions(Widget list, const std::vector<int>& positions)
{
    XmListDeselectAllItems(list);
    // Under the extended policy each XmListSelectPos would replace the selection before it;
    // multiple selection lets them add up.
    XtVaSetValues(list, XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
    for (int position : positions)
        XmListSelectPos(list, position, False);
    XtVaSetValues(list, XmNselectionPolicy, XmEXTENDED_SELECT, nullptr);
    // Selecting with False notifies nobody, so the callback is run once by hand for the whole
    // selection. The structure carries just the reason, with no items in it.
    XmListCallbackStruct cbs = {};
    cbs.reason = XmCR_EXTENDED_SELECT;
    XtCallCallbacks(list, XmNextendedSelectionCallback, &cbs);
}

// A row that is not in the list fails the test and returns from here before anything is selected,
// though the caller carries on.
void SelectListRows(Widget list, const std::vector<std::string>& rows)
{
    std::vector<int> positions;
    for (const std::string& row : rows) {
        XmString s = XmStringCreateLocalized(const_cast<char*>(row.c_str()));
        int position = XmListItemPos(list, s);
        // Freed before the assertion, which returns at once on failure and would leak the string.
        XmStringFree(s);
        ASSERT_GT(position, 0) << row;
        positions.push_back(position);
    }
    SelectListPositions(list, positions);
    // Catches a row named twice: both give the same position, so fewer rows are selected than were
    // asked for.
    ASSERT_EQ(SelectedListRows(list).size(), rows.size());
}

void SelectRows(ProductList* list, const std::vector<std::string>& rows)
{
    SelectListRows(list->list()->widget(), rows);
}

Widget SortToggle(ProductList* list)
{
    return harness::findWidget(list->widget(), "sortBy");
}

// Returns the text of each warning the press brought up, dismissing it with OK; an empty result
// means no warning was shown.
std::vector<std::string> PressListButton(ProductList* list, const char* button)
{
    EXPECT_TRUE(harness::pressButton(XtNameToWidget(list->widget(), button))) << button;
    harness::processPending(App());
    std::vector<std::string> messages;
    for (Widget dialog : harness::findAllWidgets(Top(), "WarningDialog")) {
        // A dialog that was closed earlier may still exist as a widget, so only those on display
        // count.
        if (!harness::isShown(dialog))
            continue;
        messages.push_back(MessageOf(dialog));
        harness::pressButton(XtNameToWidget(dialog, "OK"));
    }
    harness::processPending(App());
    return messages;
}

// Other widgets may share the name, so the first that is really a text field is taken. Without one
// the test is marked failed and the caller gets null.
Widget TextField(Widget dialog, const char* name)
{
    for (Widget w : harness::findAllWidgets(dialog, name))
        if (XmIsTextField(w))
            return w;
    ADD_FAILURE() << "no text field " << name;
    return nullptr;
}

// Closes the first shown dialog of that name and returns "title: message", or an empty string when
// none is shown.
std::string TakeShownDialog(const char* name)
{
    harness::processPending(App());
    for (Widget dialog : harness::findAllWidgets(Top(), name)) {
        if (!harness::isShown(dialog))
            continue;
        String title = nullptr;
        XtVaGetValues(harness::shellOf(dialog), XmNtitle, &title, nullptr);
        std::string shown = std::string(title ? title : "") + ": " + MessageOf(dialog);
        harness::pressButton(XtNameToWidget(dialog, "OK"));
        harness::processPending(App());
        return shown;
    }
    return "";
}

std::string TakeShownInformation()
{
    return TakeShownDialog("InformationDialog");
}

// Null when the catalogue list has no such set or its window did not open.
ProductList* OpenSet(const char* name)
{
    ProductList* catalog = qenwindow->catalogList();
    catalog->list()->openProductWindow(name);
    harness::processPending(App());
    SetItem* item = catalog->findSetItemInProductList(name);
    return item && item->window() ? item->window()->list() : nullptr;
}

// An empty set name means the top catalogue list itself. A warning from the button counts as a
// failure.
void AddToOrder(const char* set, const std::vector<std::string>& rows)
{
    ProductList* list = *set ? OpenSet(set) : qenwindow->catalogList();
    ASSERT_NE(list, nullptr) << set;
    SelectRows(list, rows);
    EXPECT_EQ(PressListButton(list, "addToOrder"), std::vector<std::string>{});
    // Clears the selection so that a later press on this list does not pick these rows up again.
    XmListDeselectAllItems(list->list()->widget());
}

void EmptyRequestList()
{
    qenwindow->removeAll();
}
