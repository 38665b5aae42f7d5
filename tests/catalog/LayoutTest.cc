// The catalog program's windows as they are laid out on the screen: at the
// minimum size each window asks for, every label shows all of its text,
// the destination fields show where the items go, and the contact box shows
// its rows whole. Geometry is read back from the widgets on a real server.
#include "CatalogFixture.h"

#include <Xm/LabelG.h>
#include <Xm/Label.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "OrderWindow.h"
#include "ProductList.h"
#include "ProductWindow.h"
#include "QenScrollingList.h"
#include "SetItem.h"
#include "WindowFrame.h"
#include "PreviousOrderWindow.h"
#include "QenApp.h"
#include "QenWindow.h"
#include "SoftwareSetup.h"

namespace fs = std::filesystem;

namespace {

struct Box {
    int x, y, width, height;
};

Box geometryOf(Widget w)
{
    Position x = 0, y = 0;
    Dimension width = 0, height = 0, border = 0;
    XtVaGetValues(w, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height,
                  XmNborderWidth, &border, nullptr);
    return {x + border, y + border, width, height};
}

// The widget's box in its shell's coordinates, and the part of it that its
// ancestors leave visible.
Box shellBox(Widget w, Box* visible)
{
    Box box = geometryOf(w);
    *visible = box;
    for (Widget parent = XtParent(w); parent && !XtIsShell(parent); parent = XtParent(parent)) {
        Box p = geometryOf(parent);
        // What the parent shows of its children: its own area.
        int right = std::min(visible->x + visible->width, p.width);
        int bottom = std::min(visible->y + visible->height, p.height);
        visible->x = std::max(visible->x, 0) + p.x;
        visible->y = std::max(visible->y, 0) + p.y;
        visible->width = right - std::max(visible->x - p.x, 0);
        visible->height = bottom - std::max(visible->y - p.y, 0);
        box.x += p.x;
        box.y += p.y;
    }
    return box;
}

bool shownInItsShell(Widget w)
{
    for (Widget v = w; v && !XtIsShell(v); v = XtParent(v))
        if (!XtIsManaged(v))
            return false;
    return true;
}

// Every label, button and toggle below `root` whose text does not fit the
// room it has, or that its parents cut: "name: why".
std::vector<std::string> clippedLabels(Widget root)
{
    std::vector<std::string> found;
    std::vector<Widget> pending = {root};
    while (!pending.empty()) {
        Widget w = pending.back();
        pending.pop_back();
        if (XtIsComposite(w)) {
            WidgetList children = nullptr;
            Cardinal count = 0;
            XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
            pending.insert(pending.end(), children, children + count);
        }
        if (!(XmIsLabel(w) || XmIsLabelGadget(w)) || !shownInItsShell(w))
            continue;
        unsigned char type = XmSTRING;
        XmString text = nullptr;
        XmFontList fonts = nullptr;
        Dimension highlight = 0, shadow = 0, marginWidth = 0, marginHeight = 0, left = 0,
                  right = 0, top = 0, bottom = 0;
        XtVaGetValues(w, XmNlabelType, &type, XmNlabelString, &text, XmNfontList, &fonts,
                      XmNhighlightThickness, &highlight, XmNshadowThickness, &shadow,
                      XmNmarginWidth, &marginWidth, XmNmarginHeight, &marginHeight,
                      XmNmarginLeft, &left, XmNmarginRight, &right, XmNmarginTop, &top,
                      XmNmarginBottom, &bottom, nullptr);
        if (type != XmSTRING || !text)
            continue;
        Dimension textWidth = 0, textHeight = 0;
        XmStringExtent(fonts, text, &textWidth, &textHeight);
        XmStringFree(text);
        if (textWidth == 0)
            continue;

        Box visible;
        Box box = shellBox(w, &visible);
        int roomWidth = box.width - 2 * (highlight + shadow + marginWidth) - left - right;
        int roomHeight = box.height - 2 * (highlight + shadow + marginHeight) - top - bottom;
        std::ostringstream why;
        if (textWidth > roomWidth || textHeight > roomHeight)
            why << "text " << textWidth << "x" << textHeight << " in " << roomWidth << "x"
                << roomHeight;
        else if (visible.width < box.width || visible.height < box.height)
            why << "shows " << visible.width << "x" << visible.height << " of " << box.width
                << "x" << box.height;
        if (!why.str().empty())
            found.push_back(std::string(XtName(w)) + ": " + why.str());
    }
    return found;
}

Dimension resourceOf(Widget w, const char* name)
{
    int value = 0;
    XtVaGetValues(w, name, &value, nullptr);
    return static_cast<Dimension>(value);
}

// The window as small as it lets itself be made.
void toMinimumSize(Widget shell)
{
    XtVaSetValues(shell, XmNwidth, resourceOf(shell, XmNminWidth), XmNheight,
                  resourceOf(shell, XmNminHeight), nullptr);
    harness::processPending(App());
}

Dimension widthOf(Widget w)
{
    Dimension width = 0;
    XtVaGetValues(w, XmNwidth, &width, nullptr);
    return width;
}

Dimension heightOf(Widget w)
{
    Dimension height = 0;
    XtVaGetValues(w, XmNheight, &height, nullptr);
    return height;
}

// The field shows the last character of its text: its end is where the
// items go, and what a long path differs in.
bool showsTheEnd(Widget field)
{
    Position x = 0, y = 0;
    XmTextPosition last = XmTextFieldGetLastPosition(field);
    if (last == 0)
        return true;
    Dimension margin = 0, shadow = 0, highlight = 0;
    XtVaGetValues(field, XmNmarginWidth, &margin, XmNshadowThickness, &shadow,
                  XmNhighlightThickness, &highlight, nullptr);
    XmTextFieldPosToXY(field, last, &x, &y);
    return x > 0 && x <= static_cast<int>(widthOf(field)) - margin - shadow - highlight;
}

} // namespace

class QenLayout : public ::testing::Test {
  protected:
    static void TearDownTestSuite()
    {
        delete tree;
        tree = nullptr;
    }

    // The suite runs twice: with the program's own fonts, and with the user's
    // choice of a larger one (LAYOUT_FONT_LIST), which must fit as well.
    static void SetUpTestSuite()
    {
        tree = new UserTree();
        const char* font = getenv("LAYOUT_FONT_LIST");
        StartOnTestCatalog(*tree, font ? std::string("*fontList: ") + font + "\n" : "");
    }

    void TearDown() override
    {
        if (OrderWindow* order = theQenApp->orderWindow())
            if (harness::isShown(order->widget()))
                order->delete_window();
        if (PreviousOrderWindow* previous = theQenApp->previousOrderWindow())
            if (harness::isShown(previous->widget()))
                previous->delete_window();
        EmptyRequestList();
        harness::processPending(App());
    }

    // A new order of one item in the order window, with long destinations.
    static OrderWindow* openOrderWindow()
    {
        theQenApp->softwareSetup()->setDestination(longPath("fonts"));
        theQenApp->softwareSetup()->setCaDestination(longPath("software"));
        AddToOrder("Serif Family", {"Serif Regular"});
        EXPECT_TRUE(harness::pressButton(harness::findWidget(qenwindow->widget(),
                                                             "*orForm.placeOrder")));
        harness::processPending(App());
        OrderWindow* order = theQenApp->orderWindow();
        EXPECT_TRUE(order && harness::isShown(order->widget()));
        return order;
    }

    static PreviousOrderWindow* openPreviousOrderWindow()
    {
        theQenApp->softwareSetup()->setDestination(longPath("fonts"));
        theQenApp->softwareSetup()->setCaDestination(longPath("software"));
        fs::create_directories(tree->qenDir(1000) + "/prev");
        WriteWholeFile(tree->qenDir(1000) + "/prev/prev.001", "1700000000\n\n  00101\n  00300\n");
        qenwindow->openAllOrders();
        harness::processPending(App());
        PreviousOrderWindow* previous = theQenApp->previousOrderWindow();
        EXPECT_TRUE(previous && harness::isShown(previous->widget()));
        return previous;
    }

    // A destination deeper than a field of the window is wide.
    static std::string longPath(const char* leaf)
    {
        return tree->home() + "/a/rather/deeply/nested/folder/for/the/" + leaf;
    }

    static UserTree* tree;
    harness::Watchdog _watchdog{30000, "a layout test"};
};

UserTree* QenLayout::tree;

// The main window opens no smaller than its minimum size, and at that size
// its hints and buttons show whole.
TEST_F(QenLayout, EveryLabelOfTheMainWindowFitsAtItsMinimumSize)
{
    Widget shell = qenwindow->widget();
    EXPECT_GE(widthOf(shell), resourceOf(shell, XmNminWidth));
    EXPECT_GE(heightOf(shell), resourceOf(shell, XmNminHeight));
    toMinimumSize(shell);
    EXPECT_EQ(widthOf(shell), resourceOf(shell, XmNminWidth));
    EXPECT_EQ(clippedLabels(shell), std::vector<std::string>{});
}

// The two order windows: each opens no smaller than its minimum size, and
// as opened and at that size its labels are whole and its destination fields
// show where the items go.
TEST_F(QenLayout, OrderWindowsOpenAtLeastAtTheirMinimumSizeAndFitThere)
{
    const struct {
        const char* window;
        std::function<Widget()> open;
    } windows[] = {
        {"order window", [] { return openOrderWindow()->widget(); }},
        {"previous-order window", [] { return openPreviousOrderWindow()->widget(); }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.window);
        Widget shell = w.open();
        EXPECT_GE(widthOf(shell), resourceOf(shell, XmNminWidth));
        EXPECT_GE(heightOf(shell), resourceOf(shell, XmNminHeight));
        EXPECT_EQ(clippedLabels(shell), std::vector<std::string>{}) << "as opened";
        toMinimumSize(shell);
        EXPECT_EQ(clippedLabels(shell), std::vector<std::string>{}) << "at the minimum size";
        for (const char* field : {"*fontsDestTF", "*softwareDestTF"})
            EXPECT_TRUE(showsTheEnd(harness::findWidget(shell, field))) << field;
    }
}

// What the layout needs sets the least width once: a window the user widened
// may be made narrow again when it comes back.
TEST_F(QenLayout, AWidenedWindowMayBeMadeNarrowAgain)
{
    Widget shell = openPreviousOrderWindow()->widget();
    Dimension minWidth = resourceOf(shell, XmNminWidth);
    XtVaSetValues(shell, XmNwidth, widthOf(shell) + 150, nullptr);
    harness::processPending(App());
    theQenApp->previousOrderWindow()->delete_window();
    harness::processPending(App());
    openPreviousOrderWindow();
    EXPECT_EQ(resourceOf(shell, XmNminWidth), minWidth);
}

// The frame of a shown window in root coordinates, "x,y widthxheight".
struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
    bool overlaps(const Frame& o) const
    {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    std::string text() const
    {
        return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
               std::to_string(height);
    }
};

Frame frameOf(Widget shell)
{
    short x = 0, y = 0;
    unsigned short width = 0, height = 0;
    get_attributes_of_wm(shell, &x, &y, &width, &height);
    return {x, y, width, height};
}

// Set windows open beside the window whose list opened them, where the
// screen has room: no two of the main window, two sets opened from it and
// a set opened from one of those overlap, and each lies on the screen.
TEST_F(QenLayout, SetWindowsOpenBesideOneAnotherWithoutOverlapping)
{
    // No set window of another test in the way.
    qenwindow->catalogList()->close();
    harness::processPending(App());
    ProductList* whole = OpenSet("Whole Library");
    ASSERT_NE(whole, nullptr);
    ProductList* office = OpenSet("Office Bundle");
    ASSERT_NE(office, nullptr);
    whole->list()->openProductWindow("Serif Family");
    harness::processPending(App());
    SetItem* serif = whole->findSetItemInProductList("Serif Family");
    ASSERT_TRUE(serif && serif->window());

    const std::vector<std::pair<std::string, Widget>> shells = {
        {"main window", qenwindow->widget()},
        {"Whole Library", whole->owner()->widget()},
        {"Office Bundle", office->owner()->widget()},
        {"Serif Family", serif->window()->widget()},
    };
    Screen* screen = XtScreen(qenwindow->widget());
    std::vector<Frame> frames;
    for (const auto& [name, shell] : shells) {
        ASSERT_TRUE(harness::isShown(shell)) << name;
        Frame f = frameOf(shell);
        SCOPED_TRACE(name + " at " + f.text());
        EXPECT_GE(f.x, 0);
        EXPECT_GE(f.y, 0);
        EXPECT_LE(f.x + f.width, WidthOfScreen(screen));
        EXPECT_LE(f.y + f.height, HeightOfScreen(screen));
        for (size_t i = 0; i < frames.size(); i++)
            EXPECT_FALSE(f.overlaps(frames[i])) << "over the " << shells[i].first << " at "
                                                << frames[i].text();
        frames.push_back(f);
    }
    // Beside the window that opened it: to its right, where there is room.
    EXPECT_GE(frames[1].x, frames[0].x + frames[0].width);
    EXPECT_EQ(frames[1].y, frames[0].y);

    // For people to look at.
    const char* font = getenv("LAYOUT_FONT_LIST");
    std::string shot = BuildDir() + (font ? "/set-windows-large.png" : "/set-windows.png");
    harness::ChildResult saved = harness::runChild(
        {"import", "-display", DisplayString(XtDisplay(qenwindow->widget())), "-window", "root", shot});
    EXPECT_TRUE(saved.exited && saved.exitCode == 0) << saved.output;
    for (size_t i = 1; i < shells.size(); i++)
        XtPopdown(shells[i].second);
    harness::processPending(App());
}

// The order window's buttons in two rows: Save & Close alone above Close,
// then Remove Item, Print Order... and Close spread with even room around
// them; the rows have the same room above, between and below them, and no
// empty band under them before the destination fields.
TEST_F(QenLayout, OrderWindowPutsSaveAndCloseAboveTheOtherButtons)
{
    Widget shell = openOrderWindow()->widget();
    for (bool minimum : {false, true}) {
        SCOPED_TRACE(minimum ? "at the minimum size" : "as opened");
        if (minimum)
            toMinimumSize(shell);
        Box visible;
        auto box = [&](const char* name) {
            return shellBox(harness::findWidget(shell, name), &visible);
        };
        Box saveClose = box("*save_close");
        std::vector<Box> second = {box("*remove"), box("*print"), box("*close")};
        Box row = shellBox(XtParent(harness::findWidget(shell, "*remove")), &visible);

        for (const Box& b : second)
            EXPECT_EQ(b.y, second[0].y);
        EXPECT_LT(saveClose.y + saveClose.height, second[0].y) << "a row of its own, above";
        EXPECT_EQ(saveClose.x, second[2].x) << "above Close";
        EXPECT_EQ(saveClose.width, second[2].width);

        std::vector<int> gaps = {second[0].x - row.x};
        for (size_t i = 0; i < second.size(); i++) {
            int next = i + 1 < second.size() ? second[i + 1].x : row.x + row.width;
            gaps.push_back(next - (second[i].x + second[i].width));
        }
        for (int gap : gaps) {
            EXPECT_GT(gap, 0);
            EXPECT_LE(std::abs(gap - gaps[1]), 4)
                << "gaps " << gaps[0] << " " << gaps[1] << " " << gaps[2] << " " << gaps[3];
        }

        // The separators above and below the rows.
        std::vector<Widget> separators = harness::findAllWidgets(shell, "separator");
        ASSERT_EQ(separators.size(), 2u);
        Box first = shellBox(separators[0], &visible), other = shellBox(separators[1], &visible);
        Box upper = first.y < other.y ? first : other, lower = first.y < other.y ? other : first;
        int above = saveClose.y - (upper.y + upper.height);
        int between = second[0].y - (saveClose.y + saveClose.height);
        int below = lower.y - (second[0].y + second[0].height);
        EXPECT_GT(above, 0);
        EXPECT_LE(std::abs(between - above), 2) << above << " " << between << " " << below;
        EXPECT_LE(std::abs(below - above), 2) << above << " " << between << " " << below;
    }
}

// The contact box shows the first region whole, its banner and a contact
// with phone and fax (six lines), and every line fits its width without
// scrolling sideways.
TEST_F(QenLayout, ContactBoxShowsWholeLines)
{
    Widget shell = openOrderWindow()->widget();
    toMinimumSize(shell);
    Widget text = harness::findWidget(shell, "*phonesList");
    ASSERT_NE(text, nullptr);
    char* value = XmTextGetString(text);
    std::string contacts = value;
    XtFree(value);
    ASSERT_EQ(contacts.rfind("====", 0), 0u) << "starts with a banner";

    Dimension margin = 0, shadow = 0, highlight = 0;
    XtVaGetValues(text, XmNmarginWidth, &margin, XmNshadowThickness, &shadow,
                  XmNhighlightThickness, &highlight, nullptr);
    int right = widthOf(text) - margin - shadow - highlight;
    XmTextPosition end = 0;
    for (int line = 1; line <= 6; line++) {
        end = static_cast<XmTextPosition>(contacts.find('\n', end));
        Position x = 0, y = 0;
        EXPECT_TRUE(XmTextPosToXY(text, end, &x, &y)) << "line " << line << " shows";
        EXPECT_LE(x, right) << "line " << line << " whole";
        end++;
    }
    size_t longest = 0;
    std::istringstream lines(contacts);
    for (std::string line; std::getline(lines, line);)
        longest = std::max(longest, line.size());
    short columns = 0;
    XtVaGetValues(text, XmNcolumns, &columns, nullptr);
    EXPECT_GT(static_cast<size_t>(columns), longest);
    Widget sideways = XtNameToWidget(XtParent(text), "HorScrollBar");
    EXPECT_TRUE(!sideways || !XtIsManaged(sideways)) << "nothing to scroll sideways";
}
