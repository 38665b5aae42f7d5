// The font sampler on an X server of its own, drawing through the Display
// PostScript agent (the one beside this test program) as a user drives it
// from the font selection box: one line per font, lines that differ between
// fonts, a resize that keeps what was drawn, a click that makes a sample's
// font the box's, Stop, and the filters over the server's URW fonts. Saves
// screenshots of the sampler and of the font creator in the build tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BoxFixture.h"
#include "FontSamplerP.h"
#include "FontSelectionBoxI.h"
#include "XDPSShare.h"
#include "dpsclient.h"

#include <X11/Shell.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <type_traits>

namespace {

using ::testing::Contains;

harness::PrivateXvfb* xvfb;
XtAppContext app;
Widget top;
bool haveDPS;

class Sampler : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        xvfb = new harness::PrivateXvfb();
        setenv("DISPLAY", xvfb->display().c_str(), 1);
        unsetenv("DPSNXHOST");
        top = harness::openToolkit("SamplerTest", &app);
        boxtest::mergeBoxResources(top);
        haveDPS = XDPSAvailableToProgram(XtDisplay(top));
    }

    static void TearDownTestSuite()
    {
        XtCloseDisplay(XtDisplay(top));
        delete xvfb;
    }

    void SetUp() override
    {
        ASSERT_TRUE(haveDPS) << "no Display PostScript agent on " << xvfb->display();
        tree.write("PSres.upr", boxtest::uprText({}));
        openBox("samplerTestShell", "NimbusRoman-Regular");
        ASSERT_NO_FATAL_FAILURE(openPanel(XtNsamplerButtonChild, "*sampler", &sampler));
    }

    // A box on the tree's resource files, shown with that font current;
    // the one before it goes first, with what the library read of the files.
    void openBox(const char* shellName, const char* fontName, const char* previewString = nullptr,
                 bool serverFonts = true, DPSContext context = nullptr)
    {
        if (shell) {
            XtDestroyWidget(shell);
            harness::processPending(app);
            FreePSResourceStorage(1);
        }
        shell = XtVaCreatePopupShell(shellName, topLevelShellWidgetClass, top, XtNx, 10, XtNy, 10, nullptr);
        // Without a preview string its name is the list's end.
        box = XtVaCreateManagedWidget("fontPanel", fontSelectionBoxWidgetClass, shell, XtNresourcePathOverride,
                                      tree.root().c_str(), XtNgetServerFonts, serverFonts, XtNfontName, fontName,
                                      XtNcontext, context, previewString ? XtNpreviewString : nullptr,
                                      previewString, nullptr);
        XtPopup(shell, XtGrabNone);
        harness::processPending(app);
    }

    // The box's button that opens a panel, pressed; the panel found by name
    // once it is on the screen.
    void openPanel(const char* button, const char* name, Widget* panel)
    {
        ASSERT_TRUE(harness::pressButton(boxtest::child(box, button)));
        *panel = harness::findWidget(box, name);
        ASSERT_NE(*panel, nullptr);
        harness::runUntil(app, [&] { return XtIsRealized(*panel); }, 10000);
        harness::processPending(app);
    }

    void TearDown() override
    {
        if (shell)
            XtDestroyWidget(shell);
        harness::processPending(app);
    }

    FontSamplerPart& part() { return reinterpret_cast<FontSamplerWidget>(sampler)->sampler; }
    Widget area() { return part().areaChild; }

    void mode(Widget toggle)
    {
        for (Widget t : {part().allToggleChild, part().selectedToggleChild, part().selectedFamilyToggleChild,
                         part().filterToggleChild})
            XmToggleButtonGadgetSetState(t, t == toggle, False);
    }

    // Display, then the work procedure run until it stops.
    void display(const char* size = "12")
    {
        XmTextFieldSetString(part().sizeTextFieldChild, const_cast<char*>(size));
        ASSERT_TRUE(harness::pressButton(part().displayButtonChild));
        ASSERT_TRUE(harness::runUntil(app, [&] { return part().workProc == 0; }, 60000));
        harness::processPending(app);
    }

    std::vector<SampleItemRec*> items()
    {
        std::vector<SampleItemRec*> out;
        for (SampleItemRec* item = part().current ? part().current->items : nullptr; item; item = item->next)
            out.insert(out.begin(), item);
        return out;
    }

    // The area's pixels in a rectangle, true where something was drawn.
    std::vector<bool> pixels(int x, int y, int width, int height) { return pixels(area(), x, y, width, height); }

    // The same of another widget's window.
    std::vector<bool> pixels(Widget w, int x, int y, int width, int height)
    {
        harness::processPending(app);
        XImage* image = XGetImage(XtDisplay(w), XtWindow(w), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        std::vector<bool> out;
        if (!image)
            return out;
        for (int j = 0; j < height; j++)
            for (int i = 0; i < width; i++)
                out.push_back((XGetPixel(image, i, j) & 0xFFFFFF) != 0xFFFFFF);
        XDestroyImage(image);
        return out;
    }

    static long dark(const std::vector<bool>& p)
    {
        long n = 0;
        for (bool b : p)
            n += b;
        return n;
    }

    std::string label() { return harness::labelText(part().fontLabelChild); }

    void screenshot(const char* name)
    {
        std::string shot = std::string(getenv("QEN_BINARY_DIR")) + "/" + name;
        harness::ChildResult saved =
            harness::runChild({"import", "-display", xvfb->display(), "-window", "root", shot});
        EXPECT_TRUE(saved.exited && saved.exitCode == 0) << saved.output;
    }

    // A face of a test family: its face name and the font's program, which
    // names the font FONTNAME.
    struct SampleFace {
        std::string face, program;
    };

    // The URW font as a program of its own name.
    std::string urwFont(const char* urwName)
    {
        std::string pfa = boxtest::pfaOf(tree, urwName, urwName);
        std::ifstream in(pfa, std::ios::binary);
        std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string old = std::string("/FontName /") + urwName + " ";
        std::size_t at = font.find(old);
        EXPECT_NE(at, std::string::npos) << pfa;
        if (at != std::string::npos)
            font.replace(at, old.size(), "/FontName /FONTNAME ");
        return font;
    }

    // A box whose one family of its own, "Vorel Sample", has these faces
    // (their fonts named VorelSample0, VorelSample1, ... in order), shown
    // with the first current, and its sampler.
    void openFamily(const std::vector<SampleFace>& faces)
    {
        boxtest::Family family{"Vorel Sample", {}};
        std::vector<std::pair<std::string, std::string>> outlines;
        for (std::size_t i = 0; i < faces.size(); i++) {
            std::string name = "VorelSample" + std::to_string(i), program = faces[i].program;
            for (std::size_t at; (at = program.find("FONTNAME")) != std::string::npos;)
                program.replace(at, 8, name);
            outlines.push_back({name, tree.write("fonts/" + name + ".pfa", program)});
            family.faces.push_back({faces[i].face, name});
        }
        tree.write("PSres.upr", boxtest::uprText({family}, outlines));
        openBox("familyTestShell", "VorelSample0");
        ASSERT_NO_FATAL_FAILURE(openPanel(XtNsamplerButtonChild, "*sampler", &sampler));
    }

    // The items' fonts, in the order they were drawn.
    std::vector<std::string> drawnFonts()
    {
        std::vector<std::string> out;
        for (SampleItemRec* item : items())
            out.push_back(item->face->fontName);
        return out;
    }

    void filter(std::vector<const char*> toggles, const char* text)
    {
        ASSERT_TRUE(harness::pressButton(part().clearButtonChild));
        for (const char* name : toggles) {
            Widget toggle = harness::findWidget(sampler, (std::string("*filterBox.") + name).c_str());
            ASSERT_NE(toggle, nullptr) << name;
            XmToggleButtonGadgetSetState(toggle, True, True);
        }
        XmTextFieldSetString(part().filterTextChild, const_cast<char*>(text));
        mode(part().filterToggleChild);
    }

    TempTree tree;
    Widget shell = nullptr, box = nullptr, sampler = nullptr;
    harness::Watchdog watchdog{120000, "font sampler"};
};

// A Type 3 font whose glyphs raise an error when they are drawn.
const char* const brokenFont =
    "%!PS-AdobeFont-1.0: FONTNAME 001.000\n"
    "11 dict begin /FontName /FONTNAME def /FontType 3 def\n"
    "/FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 600 700] def\n"
    "/Encoding StandardEncoding def\n"
    "/BuildChar { pop pop 600 0 0 0 600 700 setcachedevice noSuchOperator } def\n"
    "currentdict end dup /FontName get exch definefont pop\n";

TEST_F(Sampler, AllDrawsOneLinePerFontDownTheColumnsAndTheLinesDiffer)
{
    EXPECT_TRUE(harness::isShown(sampler));
    mode(part().allToggleChild);
    display();
    std::vector<SampleItemRec*> drawn = items();
    int faces = 0;
    for (FontFamilyRec* f = reinterpret_cast<FontSelectionBoxWidget>(box)->fsb.db.families; f; f = f->next)
        faces += f->faceCount;
    ASSERT_GE(faces, 30);
    EXPECT_EQ(static_cast<int>(drawn.size()), faces);
    std::set<FontFaceRec*> distinct;
    for (SampleItemRec* item : drawn)
        distinct.insert(item->face);
    EXPECT_EQ(static_cast<int>(distinct.size()), faces);
    EXPECT_FALSE(XtIsSensitive(part().stopButtonChild));

    // Down the first column, 15 units apart at size 12.
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn[0]->x, 5);
    EXPECT_EQ(drawn[0]->y - drawn[1]->y, 15);
    EXPECT_LT(drawn[0]->y1, drawn[1]->y1);

    // Two fonts give two different lines.
    auto line = [&](const char* fontName) {
        for (SampleItemRec* item : drawn)
            if (!strcmp(item->face->fontName, fontName))
                return pixels(item->x1, item->y1, 60, 16);
        ADD_FAILURE() << "no line of " << fontName;
        return std::vector<bool>();
    };
    std::vector<bool> first = line("NimbusRoman-Regular"), second = line("NimbusSans-Regular");
    EXPECT_GT(dark(first), 20);
    EXPECT_GT(dark(second), 20);
    first.resize(std::min(first.size(), second.size()));
    second.resize(first.size());
    EXPECT_NE(first, second);

    // The window cleared by the server: the exposure brings every line back.
    std::vector<bool> shown = pixels(0, 0, 150, 150);
    EXPECT_GT(dark(shown), 200);
    XClearArea(XtDisplay(area()), XtWindow(area()), 0, 0, 0, 0, False);
    EXPECT_EQ(dark(pixels(0, 0, 150, 150)), 0);
    XClearArea(XtDisplay(area()), XtWindow(area()), 0, 0, 0, 0, True);
    EXPECT_EQ(pixels(0, 0, 150, 150), shown);
    screenshot("fontpanel-sampler.png");
}

// The font's name under the area stays clear of the buttons below it, and
// the area's surroundings in the scrolled window are as white as the area.
TEST_F(Sampler, TheFontLabelClearsTheBottomRowAndTheClipWindowIsWhite)
{
    FontSamplerPart& p = part();
    Position labelY = 0;
    Dimension labelHeight = 0;
    XtVaGetValues(p.fontLabelChild, XmNy, &labelY, XmNheight, &labelHeight, nullptr);
    for (Widget w : {p.displayButtonChild, p.stopButtonChild, p.dismissButtonChild, p.sizeTextFieldChild,
                     p.sizeOptionMenuChild, p.textChild}) {
        Position y = 0;
        XtVaGetValues(w, XmNy, &y, nullptr);
        EXPECT_LE(labelY + labelHeight, y) << XtName(w);
    }
    Widget clip = nullptr;
    XtVaGetValues(p.scrolledWindowChild, XmNclipWindow, &clip, nullptr);
    ASSERT_NE(clip, nullptr);
    Pixel clipBackground = 0, areaBackground = 1;
    XtVaGetValues(clip, XmNbackground, &clipBackground, nullptr);
    XtVaGetValues(area(), XmNbackground, &areaBackground, nullptr);
    EXPECT_EQ(clipBackground, areaBackground);
}

TEST_F(Sampler, AClickMakesTheSamplesFontTheBoxsAndAResizeKeepsTheLines)
{
    mode(part().allToggleChild);
    display("18");
    std::vector<SampleItemRec*> drawn = items();
    ASSERT_GE(drawn.size(), 3u);
    SampleItemRec* third = drawn[2];
    std::vector<bool> before = pixels(0, 0, 200, third->y2 + 2);
    ASSERT_GT(dark(before), 100);

    // Between the samples: nothing.
    XEvent press = {};
    press.type = ButtonPress;
    press.xbutton.display = XtDisplay(area());
    press.xbutton.window = XtWindow(area());
    press.xbutton.x = 1;
    press.xbutton.y = 1;
    XtCallActionProc(area(), const_cast<String>("FSBClickAction"), &press, nullptr, 0);
    EXPECT_EQ(part().highlighted, nullptr);

    // A button press on the area reaches the action through the area's
    // translations (from the resource file).
    press.xbutton.x = (third->x1 + third->x2) / 2;
    press.xbutton.y = (third->y1 + third->y2) / 2;
    press.xbutton.button = Button1;
    press.xbutton.same_screen = True;
    press.xbutton.root = DefaultRootWindow(XtDisplay(area()));
    XSendEvent(XtDisplay(area()), XtWindow(area()), False, ButtonPressMask, &press);
    harness::runUntil(app, [&] { return part().highlighted != nullptr; }, 5000);
    EXPECT_EQ(part().highlighted, third);
    FontSelectionBoxPart& f = reinterpret_cast<FontSelectionBoxWidget>(box)->fsb;
    EXPECT_EQ(f.currentFace, third->face);
    EXPECT_EQ(label(), third->face->fullName);
    EXPECT_TRUE(XtIsSensitive(boxtest::child(box, XtNresetButtonChild)));
    // Clicked again: it stays highlighted.
    XtCallActionProc(area(), const_cast<String>("FSBClickAction"), &press, nullptr, 0);
    EXPECT_EQ(part().highlighted, third);

    // Another sample: the first loses its red.
    press.xbutton.x = (drawn[0]->x1 + drawn[0]->x2) / 2;
    press.xbutton.y = (drawn[0]->y1 + drawn[0]->y2) / 2;
    XtCallActionProc(area(), const_cast<String>("FSBClickAction"), &press, nullptr, 0);
    EXPECT_EQ(part().highlighted, drawn[0]);
    EXPECT_EQ(f.currentFace, drawn[0]->face);
    harness::processPending(app);
    before = pixels(0, 0, 200, third->y2 + 2);

    // Taller than the area: the area grows and keeps its lines.
    Widget samplerShell = harness::shellOf(sampler);
    Dimension height = 0;
    XtVaGetValues(area(), XtNheight, &height, nullptr);
    XtVaSetValues(samplerShell, XtNwidth, 1000, XtNheight, 740, nullptr);
    harness::runUntil(app, [&] {
        Dimension now = 0;
        XtVaGetValues(area(), XtNheight, &now, nullptr);
        return now > height;
    }, 10000);
    harness::processPending(app);
    Dimension grown = 0;
    XtVaGetValues(area(), XtNheight, &grown, nullptr);
    EXPECT_GT(grown, height);
    std::vector<bool> after = pixels(0, 0, 200, third->y2 + 2);
    EXPECT_EQ(dark(after), dark(before));
    EXPECT_EQ(after, before);
}

TEST_F(Sampler, StopEndsTheDisplayAndTheFiltersChooseTheFonts)
{
    mode(part().allToggleChild);
    XmTextFieldSetString(part().sizeTextFieldChild, const_cast<char*>("10"));
    ASSERT_TRUE(harness::pressButton(part().displayButtonChild));
    EXPECT_NE(part().workProc, 0u);
    EXPECT_TRUE(XtIsSensitive(part().stopButtonChild));
    ASSERT_TRUE(harness::pressButton(part().stopButtonChild));
    EXPECT_EQ(part().workProc, 0u);
    EXPECT_FALSE(XtIsSensitive(part().stopButtonChild));
    std::size_t drawn = items().size();
    harness::processPending(app);
    EXPECT_EQ(items().size(), drawn);

    // A filter toggle switches to the Filter mode.
    Widget italic = harness::findWidget(sampler, "*filterBox.italic");
    ASSERT_NE(italic, nullptr);
    XmToggleButtonGadgetSetState(italic, True, True);
    EXPECT_TRUE(XmToggleButtonGadgetGetState(part().filterToggleChild));
    EXPECT_FALSE(XmToggleButtonGadgetGetState(part().allToggleChild));
    XmTextFieldSetString(part().filterTextChild, const_cast<char*>("Sans"));
    display();
    std::vector<SampleItemRec*> found = items();
    ASSERT_FALSE(found.empty());
    for (SampleItemRec* item : found) {
        std::string name = item->face->fullName;
        EXPECT_NE(name.find("Sans"), std::string::npos) << name;
        EXPECT_TRUE(name.find("Italic") != std::string::npos || name.find("Oblique") != std::string::npos) << name;
    }

    // Nothing matches: the user is told.
    XmTextFieldSetString(part().filterTextChild, const_cast<char*>("No Such Font"));
    display();
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(label(), "No matching fonts");

    // Reset Filters leaves the mode but clears the filters.
    ASSERT_TRUE(harness::pressButton(part().clearButtonChild));
    EXPECT_FALSE(XmToggleButtonGadgetGetState(italic));
    EXPECT_EQ(boxtest::TextCapture::take(), "");
    char* text = XmTextFieldGetString(part().filterTextChild);
    EXPECT_STREQ(text, "");
    XtFree(text);

    // The selected font alone; a size too large for the area.
    mode(part().selectedToggleChild);
    display();
    ASSERT_EQ(items().size(), 1u);
    EXPECT_STREQ(items()[0]->face->fontName, "NimbusRoman-Regular");
    display("900");
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(label(), "Current size is too large or panel is too small");
}

// A family of two renamed URW fonts with, between them, fonts whose programs
// the server cannot use and a font whose glyphs raise an error: the box
// downloads them all; the sampler skips the broken ones without a trace,
// the next font takes their place and the box forgets them.
TEST_F(Sampler, AFontThatFailsIsSkippedAndTheNextTakesItsPlace)
{
    std::vector<SampleFace> faces = {{"A", urwFont("NimbusSans-Regular")}};
    for (const boxtest::DamagedFont& font : boxtest::damagedFonts())
        faces.push_back({"A" + std::to_string(faces.size() + 1), font.program});
    faces.push_back({"B", brokenFont});
    faces.push_back({"C", urwFont("NimbusRoman-Bold")});
    const std::string last = "VorelSample" + std::to_string(faces.size() - 1);
    openFamily(faces);
    mode(part().selectedFamilyToggleChild);
    display("12");
    std::vector<SampleItemRec*> drawn = items();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_STREQ(drawn[0]->face->fontName, "VorelSample0");
    EXPECT_EQ(drawn[1]->face->fontName, last);
    EXPECT_EQ(drawn[0]->y - drawn[1]->y, 15);
    FontSelectionBoxPart& f = reinterpret_cast<FontSelectionBoxWidget>(box)->fsb;
    for (FontFamilyRec* family = f.db.families; family; family = family->next)
        for (FontFaceRec* face = family->faces; face; face = face->next) {
            std::string name = face->fontName;
            EXPECT_TRUE(name == "VorelSample0" || name == last || name.compare(0, 11, "VorelSample"))
                << name << " was not dropped";
        }

    // The window shows what the pixmap holds: both lines, and nothing of
    // the broken font.
    Dimension width = 0, height = 0;
    XtVaGetValues(area(), XmNwidth, &width, XmNheight, &height, nullptr);
    unsigned w = std::min<unsigned>(width, 300), h = std::min<unsigned>(height, 80);
    Display* dpy = XtDisplay(area());
    XImage* window = XGetImage(dpy, XtWindow(area()), 0, 0, w, h, AllPlanes, ZPixmap);
    XImage* pixmap = XGetImage(dpy, part().pixmap, 0, 0, w, h, AllPlanes, ZPixmap);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(pixmap, nullptr);
    long differ = 0, inked = 0;
    for (unsigned y = 0; y < h; y++)
        for (unsigned x = 0; x < w; x++) {
            unsigned long p = XGetPixel(pixmap, static_cast<int>(x), static_cast<int>(y)) & 0xFFFFFF;
            differ += (XGetPixel(window, static_cast<int>(x), static_cast<int>(y)) & 0xFFFFFF) != p;
            inked += p != 0xFFFFFF;
        }
    XDestroyImage(window);
    XDestroyImage(pixmap);
    EXPECT_EQ(differ, 0);
    EXPECT_GT(dark(pixels(drawn[0]->x1, drawn[0]->y1, drawn[0]->x2 - drawn[0]->x1, drawn[0]->y2 - drawn[0]->y1)), 20);
    EXPECT_GT(dark(pixels(drawn[1]->x1, drawn[1]->y1, drawn[1]->x2 - drawn[1]->x1, drawn[1]->y2 - drawn[1]->y1)), 20);
    long lines = 0;
    for (SampleItemRec* item : drawn)
        lines += dark(pixels(item->x1 - 1, item->y1 - 1, item->x2 - item->x1 + 3, item->y2 - item->y1 + 3));
    EXPECT_EQ(inked, lines);
}

// In Filter mode a font that fails gives its place to the font after it,
// which the filters judge like any other: a font they leave out is not
// drawn. Two lines fill a column at this size, so the next matching font
// reads the outcomes of the lines before it.
TEST_F(Sampler, AfterAFontFailsTheFiltersStillJudgeTheNextFont)
{
    openFamily({{"A Bold", urwFont("NimbusSans-Bold")},
                {"B Bold", brokenFont},
                {"C", urwFont("NimbusRoman-Regular")},
                {"D Bold", urwFont("NimbusRoman-Bold")}});
    filter({"bold"}, "Vorel Sample");
    display("150");
    EXPECT_THAT(drawnFonts(), ::testing::ElementsAre("VorelSample0", "VorelSample3"));
    std::vector<SampleItemRec*> drawn = items();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1]->x, drawn[0]->x);
    EXPECT_EQ(drawn[1]->y, static_cast<int>(drawn[0]->y - 1.25f * 150));
    EXPECT_EQ(label(), " ");
}

// Whether any font matched is told by the lines drawn: the one matching
// font failing leaves nothing, and the user is told so.
TEST_F(Sampler, WhenTheOnlyMatchingFontFailsNothingMatches)
{
    openFamily({{"A", urwFont("NimbusSans-Regular")}, {"B Bold", brokenFont}});
    filter({"bold"}, "Vorel Sample");
    display("12");
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(label(), "No matching fonts");
}

// A font's own program can leave what it likes on the stack, and so make
// the numbers a line reports anything: here its box lies 10^30 units out.
// The sampler keeps them within its records and goes on with the next font.
TEST_F(Sampler, NumbersAFontMakesUpAreHeldWithinTheArea)
{
    const char* hostile = "%!PS-AdobeFont-1.0: FONTNAME 001.000\n"
                          "11 dict begin /FontName /FONTNAME def /FontType 3 def\n"
                          "/FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 600 700] def\n"
                          "/Encoding StandardEncoding def\n"
                          "/BuildChar { pop pop 600 0 setcharwidth 0 0 moveto 500 0 rlineto 0 500 rlineto "
                          "closepath fill 1e30 1e30 } def\n"
                          "currentdict end dup /FontName get exch definefont pop\n";
    openFamily({{"A", urwFont("NimbusSans-Regular")}, {"B", hostile}, {"C", urwFont("NimbusRoman-Bold")}});
    mode(part().selectedFamilyToggleChild);
    display("12");
    std::vector<SampleItemRec*> drawn = items();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_STREQ(drawn[2]->face->fontName, "VorelSample2");
    EXPECT_EQ(drawn[0]->y - drawn[2]->y, 30);
    for (SampleItemRec* item : drawn) {
        EXPECT_LE(0, item->x1);
        EXPECT_LE(item->x1, item->x2);
        EXPECT_LE(item->x2, 32767);
        EXPECT_LE(0, item->y1);
        EXPECT_LE(item->y1, item->y2);
        EXPECT_LE(item->y2, 32767);
    }
    for (SampleItemRec* item : {drawn[0], drawn[2]})
        EXPECT_GT(dark(pixels(item->x1, item->y1, item->x2 - item->x1, item->y2 - item->y1)), 20);
    EXPECT_EQ(label(), " ");
}

// Text and size typed while a display runs apply to the lines still to come
// (as soon as the fields change, not when Return is pressed); a size above
// 10000 becomes 10000.
TEST_F(Sampler, TheSampleTextAndSizeTypedDuringADisplayApplyToTheLinesToCome)
{
    mode(part().allToggleChild);
    XmTextFieldSetString(part().sizeTextFieldChild, const_cast<char*>("12"));
    ASSERT_TRUE(harness::pressButton(part().displayButtonChild));
    // Before the work procedure draws the first line: the size, then the
    // text (a new size takes the text the field holds).
    XmTextFieldSetString(part().sizeTextFieldChild, const_cast<char*>("14"));
    XmTextFieldSetString(part().textChild, const_cast<char*>("Xyz"));
    ASSERT_TRUE(harness::runUntil(app, [&] { return part().workProc == 0; }, 60000));
    std::vector<SampleItemRec*> drawn = items();
    ASSERT_FALSE(drawn.empty());
    for (SampleItemRec* item : drawn) {
        EXPECT_STREQ(item->text->text, "Xyz");
        EXPECT_EQ(item->text->size, 14.0f);
    }
    Widget history = nullptr;
    XtVaGetValues(part().sizeOptionMenuChild, XmNmenuHistory, &history, nullptr);
    EXPECT_STREQ(XtName(history), "14");

    struct Case {
        const char* typed;
        const char* kept;
    } cases[] = {{"20000", "10000"}, {"10000.5", "10000"}, {"10000", "10000"}, {"9999.5", "9999.5"}, {"72", "72"}};
    for (const Case& c : cases) {
        XmTextFieldSetString(part().sizeTextFieldChild, const_cast<char*>(c.typed));
        char* text = XmTextFieldGetString(part().sizeTextFieldChild);
        EXPECT_STREQ(text, c.kept) << c.typed;
        XtFree(text);
    }
    EXPECT_EQ(part().current->samples->size, 72.0f);
}

// A Type 3 font whose glyphs are squares.
const char* const squareFont =
    "%!PS-AdobeFont-1.0: FONTNAME 001.000\n"
    "11 dict begin /FontName /FONTNAME def /FontType 3 def\n"
    "/FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 600 700] def\n"
    "/Encoding StandardEncoding def\n"
    "/BuildChar { pop pop 600 0 0 0 500 500 setcachedevice 0 0 moveto 500 0 rlineto 0 500 rlineto "
    "-500 0 rlineto closepath fill } def\n"
    "currentdict end dup /FontName get exch definefont pop\n";

// At a small size the tall area's first column takes more lines than the
// context keeps the outcomes of: they are read before the store is full,
// and every line is drawn, one under the other. (A FontFamily entry holds
// no more than a line of a resource file does: ten families of eight.)
TEST_F(Sampler, AColumnOfMoreLinesThanTheOutcomesKeptIsDrawnWhole)
{
    std::vector<boxtest::Family> families;
    std::vector<std::pair<std::string, std::string>> outlines;
    std::vector<std::string> fontNames;
    for (int i = 0; i < 80; i++) {
        std::string name = "VorelSquare" + std::to_string(100 + i), program = squareFont;
        for (std::size_t at; (at = program.find("FONTNAME")) != std::string::npos;)
            program.replace(at, 8, name);
        outlines.push_back({name, tree.write("fonts/" + name + ".pfa", program)});
        if (i % 8 == 0)
            families.push_back({"Vorel Squares " + std::to_string(10 + i / 8), {}});
        families.back().faces.push_back({"Square " + std::to_string(100 + i), name});
        fontNames.push_back(name);
    }
    tree.write("PSres.upr", boxtest::uprText(families, outlines));
    openBox("squaresTestShell", "VorelSquare100", nullptr, false, nullptr);
    ASSERT_NO_FATAL_FAILURE(openPanel(XtNsamplerButtonChild, "*sampler", &sampler));
    mode(part().allToggleChild);
    display("4");
    std::vector<SampleItemRec*> drawn = items();
    EXPECT_EQ(drawnFonts(), fontNames);
    ASSERT_EQ(drawn.size(), fontNames.size());
    EXPECT_GT(static_cast<int>(drawn.size()), static_cast<int>(FSB_SAMPLER_PENDING));
    for (std::size_t i = 0; i < drawn.size(); i++) {
        EXPECT_EQ(drawn[i]->x, 5) << i;
        if (i) {
            EXPECT_EQ(drawn[i - 1]->y - drawn[i]->y, 5) << i;
        }
    }
    for (SampleItemRec* item : {drawn[FSB_SAMPLER_PENDING - 1], drawn[FSB_SAMPLER_PENDING], drawn.back()})
        EXPECT_GT(dark(pixels(item->x1, item->y1, item->x2 - item->x1 + 1, item->y2 - item->y1 + 1)), 0);
    EXPECT_EQ(label(), " ");
}

// The size field's first text comes from the resources, where nothing
// checks it: the display takes it within the sizes a field keeps.
TEST_F(Sampler, ASizeFromTheResourcesIsHeldToTheSizesAFieldKeeps)
{
    struct Case {
        const char* value;
        float size;
    } cases[] = {{"50000", 10000.0f}, {"1e999", 10000.0f}, {"nan", 24.0f}, {"-3", 24.0f}, {"36", 36.0f}};
    XrmDatabase db = XtDatabase(XtDisplay(top));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string line = std::string("*sizeTestShell*sampler*sizeTextField.value: ") + c.value;
        XrmPutLineResource(&db, line.c_str());
        openBox("sizeTestShell", "NimbusRoman-Regular");
        ASSERT_NO_FATAL_FAILURE(openPanel(XtNsamplerButtonChild, "*sampler", &sampler));
        mode(part().selectedToggleChild);
        ASSERT_TRUE(harness::pressButton(part().displayButtonChild));
        ASSERT_TRUE(harness::runUntil(app, [&] { return part().workProc == 0; }, 60000));
        ASSERT_NE(part().current, nullptr);
        EXPECT_EQ(part().current->samples->size, c.size);
    }
}

// A message given after the sampler is made is copied like one from the
// resources: the caller frees its own.
TEST_F(Sampler, AMessageSetLaterIsTheSamplersOwnCopy)
{
    XmString mine = XmStringCreateLocalized(const_cast<char*>("Nothing fits here"));
    XtVaSetValues(sampler, XtNnoRoomMessage, mine, nullptr);
    XmStringFree(mine);
    mode(part().selectedToggleChild);
    display("900");
    EXPECT_EQ(label(), "Nothing fits here");
}

// Every message in the font label, where the user reads it: the built-in
// texts on a sampler the box's resource file does not reach, and the
// resource file's own.
TEST_F(Sampler, EachMessageShowsUnderTheArea)
{
    // A sampler of the box's made outside the box, in a shell of its own.
    Widget plainShell = nullptr;
    auto openPlain = [&] {
        plainShell = XtVaCreatePopupShell("plainShell", topLevelShellWidgetClass, top, XtNwidth, 600, XtNheight, 400,
                                          nullptr);
        sampler =
            XtVaCreateManagedWidget("plain", fontSamplerWidgetClass, plainShell, XtNfontSelectionBox, box, nullptr);
        XtPopup(plainShell, XtGrabNone);
        harness::runUntil(app, [&] { return XtIsRealized(area()); }, 10000);
        harness::processPending(app);
    };
    auto closePlain = [&] {
        XtDestroyWidget(plainShell);
        harness::processPending(app);
        sampler = nullptr;
    };

    struct Case {
        const char* filterText;
        const char* size;
        const char* message;
    };
    auto show = [&](Widget toggle, const Case& c) {
        XmTextFieldSetString(part().filterTextChild, const_cast<char*>(c.filterText));
        mode(toggle);
        display(c.size);
        EXPECT_EQ(label(), c.message);
    };

    // A box without fonts.
    openBox("emptyTestShell", nullptr, nullptr, false);
    openPlain();
    ASSERT_TRUE(XtIsRealized(area()));
    show(part().allToggleChild, {"", "12", "There are no fonts!"});
    show(part().selectedToggleChild, {"", "12", "No font is currently selected"});
    show(part().selectedFamilyToggleChild, {"", "12", "No family is currently selected"});
    closePlain();

    // A box with fonts.
    openBox("fontsTestShell", "NimbusRoman-Regular");
    openPlain();
    show(part().filterToggleChild, {"No Such Font", "12", "No fonts match filters"});
    show(part().selectedToggleChild, {"", "900", "Current size is too large or panel is too small"});
    // A family whose faces have all gone: the box drops such a family at
    // once, so the test takes its faces away for the time of one display.
    FontFamilyRec* family = reinterpret_cast<FontSelectionBoxWidget>(box)->fsb.currentFamily;
    ASSERT_NE(family, nullptr);
    FontFaceRec* faces = family->faces;
    family->faces = nullptr;
    show(part().selectedFamilyToggleChild, {"", "12", "Selected family has no fonts!"});
    family->faces = faces;
    closePlain();

    // The box's own sampler, with the resource file's text.
    ASSERT_NO_FATAL_FAILURE(openPanel(XtNsamplerButtonChild, "*sampler", &sampler));
    show(part().filterToggleChild, {"No Such Font", "12", "No matching fonts"});
}

// A sampler the application made on the box without handing it to the box
// is not told when the model is rebuilt: what it does next with its
// display (a click on a sample, an exposure redrawing the highlighted one)
// finds the model gone and ends the display, rather than read the freed
// faces. A new display walks the new model.
TEST_F(Sampler, ASamplerTheBoxDoesNotKnowEndsItsDisplayWhenTheModelIsRebuilt)
{
    // Gone with the test, also when it fails: its display must not outlive the box.
    struct Closing {
        Widget shell;
        ~Closing()
        {
            XtDestroyWidget(shell);
            harness::processPending(app);
        }
    } plain{XtVaCreatePopupShell("plainShell", topLevelShellWidgetClass, top, XtNwidth, 600, XtNheight, 400,
                                 nullptr)};
    sampler = XtVaCreateManagedWidget("plain", fontSamplerWidgetClass, plain.shell, XtNfontSelectionBox, box,
                                      XtNminimumWidth, 1000, XtNminimumHeight, 400, nullptr);
    XtPopup(plain.shell, XtGrabNone);
    ASSERT_TRUE(harness::runUntil(app, [&] { return XtIsRealized(area()); }, 10000));
    harness::processPending(app);

    auto click = [&](SampleItemRec* item) {
        XEvent press = {};
        press.type = ButtonPress;
        press.xbutton.display = XtDisplay(area());
        press.xbutton.window = XtWindow(area());
        press.xbutton.x = (item->x1 + item->x2) / 2;
        press.xbutton.y = (item->y1 + item->y2) / 2;
        XtCallActionProc(area(), const_cast<String>("FSBClickAction"), &press, nullptr, 0);
    };
    struct Case {
        const char* what;
        std::function<void(SampleItemRec* other)> act;
    } cases[] = {
        {"a click on another sample", click},
        {"an exposure", [&](SampleItemRec*) {
             XClearArea(XtDisplay(area()), XtWindow(area()), 0, 0, 0, 0, True);
             harness::processPending(app);
         }},
    };
    for (const Case& c : cases) {
        mode(part().allToggleChild);
        display("12");
        std::vector<SampleItemRec*> drawn = items();
        ASSERT_GE(drawn.size(), 2u) << c.what;
        click(drawn[0]);
        ASSERT_EQ(part().highlighted, drawn[0]) << c.what;
        FSBRefreshFontList(box);
        c.act(drawn[1]);
        EXPECT_EQ(part().current, nullptr) << c.what;
        EXPECT_EQ(part().highlighted, nullptr) << c.what;
        EXPECT_EQ(part().workProc, 0u) << c.what;
    }

    display("12");
    std::set<FontFaceRec*> model;
    for (FontFamilyRec* f = reinterpret_cast<FontSelectionBoxWidget>(box)->fsb.db.families; f; f = f->next)
        for (FontFaceRec* face = f->faces; face; face = face->next)
            model.insert(face);
    std::vector<SampleItemRec*> drawn = items();
    EXPECT_GE(drawn.size(), 2u);
    for (SampleItemRec* item : drawn)
        EXPECT_EQ(model.count(item->face), 1u);
}

}  // namespace

namespace {

// The two-master font the build makes, in a resource directory with its
// axis: the box downloads and previews it, and the creator shows its axis
// and draws its sample in the blend the slider sets.
TEST_F(Sampler, TheCreatorShowsTheTwoMasterFontsAxisAndDrawsTheBlendTheSliderSets)
{
    std::string pfa = std::string(getenv("QEN_BINARY_DIR")) + "/tests/fontpanel/VorelMM.pfa";
    tree.write("PSres.upr",
               boxtest::uprText({{"Vorel MM", {{"Regular", "VorelMM"}}}}, {{"VorelMM", pfa}},
                                "FontAxes\nVorelMM=/Width\n.\nFontBlendMap\nVorelMM=[[100 0][145 1]]\n.\n"
                                "FontBlendPositions\nVorelMM=[0] [1]\n.\n",
                                "FontAxes\nFontBlendMap\nFontBlendPositions\n"));
    openBox("creatorTestShell", "VorelMM", "Hamburgefonstiv");
    Widget creator = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPanel(XtNmultipleMasterButtonChild, "*creator", &creator));
    EXPECT_EQ(harness::labelText(harness::findWidget(creator, "*axisLabel1")), "Width");
    EXPECT_FALSE(XtIsManaged(harness::findWidget(creator, "*axisLabel2")));

    // The sample as the agent drew it, true where something was drawn; the
    // rightmost column with ink. The pane's sash sits over the area's
    // bottom-right corner: the columns under it are left out.
    Widget preview = harness::findWidget(creator, "*preview");
    ASSERT_NE(preview, nullptr);
    Dimension areaWidth = 0, height = 0;
    XtVaGetValues(preview, XtNwidth, &areaWidth, XtNheight, &height, nullptr);
    ASSERT_GT(areaWidth, 300);
    const int width = areaWidth - 30;
    auto sample = [&] {
        harness::processPending(app);
        DPSWaitContext(reinterpret_cast<FontSelectionBoxWidget>(box)->fsb.db.context);
        XSync(XtDisplay(preview), False);
        return pixels(preview, 0, 0, width, height);
    };
    auto rightmost = [&](const std::vector<bool>& p) {
        int last = -1;
        for (std::size_t i = 0; i < p.size(); i++)
            if (p[i])
                last = std::max(last, static_cast<int>(i % width));
        return last;
    };
    // The slider moved as a drag moves it: its value, then its callback.
    Widget scale = harness::findWidget(creator, "*axisScale1");
    ASSERT_NE(scale, nullptr);
    auto slide = [&](int to) {
        XmScaleSetValue(scale, to);
        XmScaleCallbackStruct moved = {};
        moved.reason = XmCR_VALUE_CHANGED;
        moved.value = to;
        XtCallCallbacks(scale, XmNvalueChangedCallback, &moved);
    };
    slide(100);
    std::vector<bool> narrow = sample();
    slide(145);
    std::vector<bool> wide = sample();
    EXPECT_GT(dark(narrow), 300);
    EXPECT_NE(narrow, wide);
    // The Width axis runs to a master half as wide again.
    EXPECT_GT(rightmost(wide), rightmost(narrow) * 5 / 4) << rightmost(narrow) << " " << rightmost(wide);
    slide(100);
    EXPECT_EQ(sample(), narrow);

    Widget value = harness::findWidget(creator, "*axisValue1");
    XmTextFieldSetString(value, const_cast<char*>("130"));
    XtCallCallbacks(value, XmNactivateCallback, nullptr);
    std::vector<bool> between = sample();
    EXPECT_GT(rightmost(between), rightmost(narrow));
    EXPECT_LT(rightmost(between), rightmost(wide));
    // The box drew the font (its first master) in its preview.
    FontSelectionBoxPart& f = reinterpret_cast<FontSelectionBoxWidget>(box)->fsb;
    ASSERT_NE(f.currentFace, nullptr);
    EXPECT_STREQ(f.currentFace->fontName, "VorelMM");
    EXPECT_TRUE(f.currentFace->resident ||
                _FSBFontDefined(reinterpret_cast<FontSelectionBoxWidget>(box), f.currentFace->fontName));
    EXPECT_TRUE(f.currentFace->inCreator);
    EXPECT_EQ(harness::findWidget(box, "*invalidFontMessage"), nullptr);
    screenshot("fontpanel-creator.png");
}

}  // namespace
