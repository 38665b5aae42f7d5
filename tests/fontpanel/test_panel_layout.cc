// The layout of the font selection box, the font sampler and the font
// creator with the box's resource file, as a user sees them: no two
// children of a panel cover each other, at the size each window opens with
// and at a larger one; the size label stands level with its field; the
// sampler and the creator open beside the box rather than over it.
#include <gtest/gtest.h>

#include "BoxFixture.h"
#include "FontCreator.h"
#include "FontSampler.h"
#include "FontSelectionBoxP.h"

#include <X11/Shell.h>

#include <string>
#include <vector>

namespace {

using boxtest::Family;
using boxtest::TextCapture;

// Both are set once for the suite in SetUpTestSuite, and each test builds its own box shell under
// top.
XtAppContext app;
Widget top;

// SetUp writes these faces to disk as a stub resource tree. VorelMM-Bold, the name the box is
// opened with, has to stay among them, since the first test expects the Multiple Master button to
// be managed for it.
const std::vector<Family> families = {
    {"Vorel MM", {{"Regular", "VorelMM-Regular"}, {"Bold", "VorelMM-Bold"}, {"Plain", "NimbusSans-Regular"}}},
    {"Nimbus Roman", {{"Regular", "NimbusRoman-Regular"}, {"Bold", "NimbusRoman-Bold"}}},
};


struct Rect {
    std::string name;
    int x, y, width, height;
    // The comparisons are strict, so rectangles that merely share an edge do not meet: one at x 0
    // with width 10 and one at x 10 are clear of each other, while one at x 9 meets the first if
    // their rows cross too.
    bool meets(const Rect& o) const
    {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

// The position is relative to the parent. Xt leaves the border out of width and height, so it is
// added on both sides: width 50 with border 1 takes up 52.
Rect rectOf(Widget w)
{
    Position x = 0, y = 0;
    Dimension width = 0, height = 0, border = 0;
    XtVaGetValues(w, XtNx, &x, XtNy, &y, XtNwidth, &width, XtNheight, &height, XtNborderWidth, &border, nullptr);
    return {XtName(w), x, y, width + 2 * border, height + 2 * border};
}

// The pairs of managed children of a form that cover each other.
std::vector<std::string> overlaps(Widget form)
{
    // Xt hands back the widget's own child array, not a copy, so it must not be freed. It lists
    // unmanaged children as well.
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(form, XtNchildren, &children, XtNnumChildren, &count, nullptr);
    std::vector<Rect> shown;
    for (Cardinal i = 0; i < count; i++)
        if (XtIsManaged(children[i]))
            shown.push_back(rectOf(children[i]));
    std::vector<std::string> out;
    // Starting j after i reports a pair once and never compares a child with itself.
    for (std::size_t i = 0; i < shown.size(); i++)
        for (std::size_t j = i + 1; j < shown.size(); j++)
            if (shown[i].meets(shown[j]))
                out.push_back(shown[i].name + " / " + shown[j].name);
    return out;
}

// The children of a form stay inside it.
std::vector<std::string> outside(Widget form)
{
    Dimension width = 0, height = 0;
    XtVaGetValues(form, XtNwidth, &width, XtNheight, &height, nullptr);
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(form, XtNchildren, &children, XtNnumChildren, &count, nullptr);
    std::vector<std::string> out;
    for (Cardinal i = 0; i < count; i++) {
        // An unmanaged child keeps its old geometry though it takes no part in the layout, so its
        // position proves nothing.
        if (!XtIsManaged(children[i]))
            continue;
        Rect r = rectOf(children[i]);
        if (r.x < 0 || r.y < 0 || r.x + r.width > width || r.y + r.height > height)
            out.push_back(r.name);
    }
    return out;
}

int middle(Widget w)
{
    Rect r = rectOf(w);
    // This is twice the middle, which keeps half pixels in whole numbers: y 10 with height 25
    // gives 45, that is 22.5. A difference of 2 between two results therefore means one pixel.
    return r.y * 2 + r.height;
}

Rect onScreen(Widget shell)
{
    Position x = 0, y = 0;
    // The shell's position is translated to root window coordinates, so rectangles of different
    // shells can be compared with each other and with the screen.
    XtTranslateCoords(shell, 0, 0, &x, &y);
    Rect r = rectOf(shell);
    r.x = x;
    r.y = y;
    return r;
}

class Layout : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The toolkit must be open before there is a database to merge into, and the merge must
        // come before any box is created, because widgets read their resources at creation.
        top = harness::openToolkit("LayoutTest", &app);
        boxtest::mergeBoxResources(top);
    }

    void SetUp() override
    {
        // The tree has to exist before the box is created with its root as the resource path.
        boxtest::writeStubMMTree(tree, families);
        context = TextCapture::make();
        shell = XtVaCreatePopupShell("boxShell", topLevelShellWidgetClass, top, XtNx, 20, XtNy, 20, nullptr);
        box = XtVaCreateManagedWidget("fontPanel", fontSelectionBoxWidgetClass, shell, XtNcontext, context,
                                      XtNresourcePathOverride, tree.root().c_str(), XtNgetServerFonts, False,
                                      XtNfontName, "VorelMM-Bold", nullptr);
        XtPopup(shell, XtGrabNone);
        harness::processPending(app);
    }

    void TearDown() override
    {
        // The box was given the context, so it is destroyed and pending events are handled before
        // the context goes. Freeing the stored PostScript resource data last keeps one test's font
        // list from reaching the next test, which writes its own tree.
        XtDestroyWidget(shell);
        harness::processPending(app);
        DPSDestroyContext(context);
        FreePSResourceStorage(1);
    }

    Widget open(const char* button, const char* name)
    {
        // EXPECT is used because ASSERT cannot return from a function with a result. A missing
        // panel is recorded as a failure and comes back null, so callers must check it before use.
        EXPECT_TRUE(harness::pressButton(boxtest::child(box, button)));
        Widget panel = harness::findWidget(box, name);
        EXPECT_NE(panel, nullptr) << name;
        if (panel)
            harness::runUntil(app, [&] { return XtIsRealized(panel); }, 10000);
        harness::processPending(app);
        return panel;
    }

    // The window a widget is in, made larger by half each way.
    void enlarge(Widget w)
    {
        Widget s = harness::shellOf(w);
        Dimension width = 0, height = 0;
        XtVaGetValues(s, XtNwidth, &width, XtNheight, &height, nullptr);
        // The product is worked out as int and rounded down: 301 becomes 451.
        XtVaSetValues(s, XtNwidth, width * 3 / 2, XtNheight, height * 3 / 2, nullptr);
        harness::processPending(app);
    }

    FontSelectionBoxPart& fsb() { return reinterpret_cast<FontSelectionBoxWidget>(box)->fsb; }

    TempTree tree;
    DPSContext context = nullptr;
    Widget shell = nullptr, box = nullptr;
    harness::Watchdog watchdog{60000, "panel layout"};
};

TEST_F(Layout, TheBoxsListsClearTheSizeRowAndTheSizeLabelStandsLevelWithItsField)
{
    // The Multiple Master button under the face list, and the multiple
    // labels, shown as they come and go.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round ? "larger" : "as opened");
        EXPECT_TRUE(XtIsManaged(fsb().multipleMasterButtonChild));
        EXPECT_EQ(overlaps(fsb().panelChild), std::vector<std::string>());
        EXPECT_EQ(outside(fsb().panelChild), std::vector<std::string>());
        EXPECT_LE(std::abs(middle(fsb().sizeLabelChild) - middle(fsb().sizeTextFieldChild)), 2);
        for (Widget w : {fsb().sizeOptionMenuChild, fsb().previewButtonChild, fsb().samplerButtonChild})
            EXPECT_LE(std::abs(middle(w) - middle(fsb().sizeTextFieldChild)), 2) << XtName(w);
        // This also runs after the second round, so the check below the loop sees a window about
        // 2.25 times its opening size each way.
        enlarge(box);
    }
    XtVaSetValues(box, XtNfontNameMultiple, True, XtNfontSizeMultiple, True, nullptr);
    harness::processPending(app);
    EXPECT_EQ(overlaps(fsb().panelChild), std::vector<std::string>());
}

TEST_F(Layout, TheCreatorsRowsClearEachOtherWithFourAxes)
{
    Widget creator = open(XtNmultipleMasterButtonChild, "*creator");
    ASSERT_NE(creator, nullptr);
    Widget panel = harness::findWidget(creator, "*panel");
    ASSERT_NE(panel, nullptr);
    // The fourth scale being managed shows that the panel holds its full set of axis rows, the
    // case the checks below are meant for.
    EXPECT_TRUE(XtIsManaged(harness::findWidget(creator, "*axisScale4")));
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round ? "larger" : "as opened");
        EXPECT_EQ(overlaps(panel), std::vector<std::string>());
        EXPECT_EQ(outside(panel), std::vector<std::string>());
        Widget field = harness::findWidget(creator, "*sizeTextField");
        for (const char* name : {"*sizeLabel", "*sizeOptionMenu"})
            EXPECT_LE(std::abs(middle(harness::findWidget(creator, name)) - middle(field)), 2) << name;
        enlarge(creator);
    }
}

TEST_F(Layout, TheSamplersChildrenClearEachOther)
{
    Widget sampler = open(XtNsamplerButtonChild, "*sampler");
    ASSERT_NE(sampler, nullptr);
    Widget panel = harness::findWidget(sampler, "panel");
    ASSERT_NE(panel, nullptr);
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round ? "larger" : "as opened");
        EXPECT_EQ(overlaps(panel), std::vector<std::string>());
        EXPECT_EQ(outside(panel), std::vector<std::string>());
        Widget field = harness::findWidget(sampler, "*sizeTextField");
        for (const char* name : {"*sizeLabel", "*sizeOptionMenu", "*displayButton", "*text"})
            EXPECT_LE(std::abs(middle(harness::findWidget(sampler, name)) - middle(field)), 2) << name;
        enlarge(sampler);
    }
}

TEST_F(Layout, TheSamplerAndTheCreatorOpenBesideTheBox)
{
    // Taken once, before either panel opens; nothing in the loop moves the box.
    Rect boxRect = onScreen(shell);
    Screen* screen = XtScreen(shell);
    // The sampler is still open when the creator comes up, but each is compared only with the box,
    // not with the other.
    for (auto panel : {std::make_pair(XtNsamplerButtonChild, "*sampler"),
                       std::make_pair(XtNmultipleMasterButtonChild, "*creator")}) {
        Widget w = open(panel.first, panel.second);
        ASSERT_NE(w, nullptr);
        Rect r = onScreen(harness::shellOf(w));
        EXPECT_FALSE(r.meets(boxRect)) << panel.second << " at " << r.x << "," << r.y << " " << r.width << "x"
                                       << r.height << ", box at " << boxRect.x << "," << boxRect.y << " "
                                       << boxRect.width << "x" << boxRect.height;
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, WidthOfScreen(screen)) << panel.second;
        EXPECT_LE(r.y + r.height, HeightOfScreen(screen)) << panel.second;
    }
}

}  // namespace
