// The font selection box on an X server of its own, with the Display
// PostScript agent started as a program starts it (the one beside this test
// program): the server's URW fonts listed and previewed, glyph pixels that
// change with the font and the size, a renamed URW font downloaded from a
// private resource directory and previewed, and a font whose program fails
// dropped from the lists with the user told. Saves a screenshot of the box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BoxFixture.h"
#include "XDPSShare.h"

#include <X11/Shell.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

using boxtest::Face;
using boxtest::Family;
using ::testing::Contains;
using ::testing::Not;

harness::PrivateXvfb* xvfb;
XtAppContext app;
Widget top;
TempTree* tree;
bool haveDPS;

// A URW font under another name, so that the agent does not know it.
void renamedFont(const std::string& from, const std::string& to, const std::string& familyFrom,
                 const std::string& familyTo)
{
    tree->mkdir("fonts");
    std::string script = "t1disasm '" + std::string(boxtest::urwPfb) + from + ".pfb' | sed -e 's/" + from + "/" +
                         to + "/g' -e 's/" + familyFrom + "/" + familyTo + "/g' | t1asm -a > '" +
                         tree->path("fonts/" + to + ".pfa") + "'";
    harness::ChildResult r = harness::runChild({"sh", "-c", script});
    ASSERT_TRUE(r.exited && r.exitCode == 0) << r.output;
}

class Preview : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        xvfb = new harness::PrivateXvfb();
        setenv("DISPLAY", xvfb->display().c_str(), 1);
        unsetenv("DPSNXHOST");
        top = harness::openToolkit("PreviewTest", &app);
        boxtest::mergeBoxResources(top);
        haveDPS = XDPSAvailableToProgram(XtDisplay(top));

        tree = new TempTree();
        renamedFont("NimbusSans-Regular", "VorelTest-Regular", "Nimbus Sans", "Vorel Test");
        // Font programs the server cannot use, each in a family of its own.
        std::vector<Family> families = boxtest::damagedFamilies();
        families.push_back({"Vorel Test", {{"Regular", "VorelTest-Regular"}}});
        std::vector<std::pair<std::string, std::string>> outlines = boxtest::writeDamagedFonts(*tree);
        outlines.push_back({"VorelTest-Regular", tree->path("fonts/VorelTest-Regular.pfa")});
        tree->write("PSres.upr", boxtest::uprText(families, outlines));
    }

    static void TearDownTestSuite()
    {
        delete tree;
        // The agent ends by itself once its last client has gone.
        XtCloseDisplay(XtDisplay(top));
        delete xvfb;
    }

    void SetUp() override { ASSERT_TRUE(haveDPS) << "no Display PostScript agent on " << xvfb->display(); }

    void TearDown() override
    {
        if (shell)
            XtDestroyWidget(shell);
        harness::processPending(app);
    }

    void makeBox(const char* fontName, float size, const char* previewString = nullptr)
    {
        shell = XtVaCreatePopupShell("previewShell", topLevelShellWidgetClass, top, XtNx, 20, XtNy, 20, nullptr);
        union {
            float f;
            int i;
        } s;
        s.f = size;
        box = XtVaCreateManagedWidget("fontPanel", fontSelectionBoxWidgetClass, shell, XtNresourcePathOverride,
                                      tree->root().c_str(), XtNfontName, fontName, XtNfontSize, s.i,
                                      XtNpreviewString, previewString, nullptr);
        XtPopup(shell, XtGrabNone);
        preview = boxtest::child(box, XtNpreviewChild);
        harness::runUntil(app, [&] { return XtIsRealized(preview) && dark(glyphs()) > 0; }, 20000);
    }

    // The preview area's pixels, true where something was drawn. The pane's
    // sash may lie over its last rows.
    std::vector<bool> glyphs()
    {
        harness::processPending(app);
        Dimension width = 0, height = 0;
        XtVaGetValues(preview, XtNwidth, &width, XtNheight, &height, nullptr);
        XImage* image =
            XGetImage(XtDisplay(preview), XtWindow(preview), 0, 0, width, height, AllPlanes, ZPixmap);
        std::vector<bool> pixels;
        if (!image)
            return pixels;
        for (int y = 0; y < image->height - 2; y++)
            for (int x = 0; x < image->width; x++)
                pixels.push_back((XGetPixel(image, x, y) & 0xFFFFFF) != 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }

    static long dark(const std::vector<bool>& pixels)
    {
        long n = 0;
        for (bool p : pixels)
            n += p;
        return n;
    }

    std::vector<std::string> families() { return boxtest::rows(box, XtNfamilyScrolledListChild); }

    Widget shell = nullptr;
    Widget box = nullptr;
    Widget preview = nullptr;
    harness::Watchdog watchdog{90000, "font selection box preview"};
};

TEST_F(Preview, GlyphsAreDrawnAndChangeWithTheFontAndTheSize)
{
    makeBox("NimbusRoman-Regular", 18, "Hamburgefonstiv");
    // The server's own fonts are listed, with the resource directory's.
    EXPECT_THAT(families(), Contains("Nimbus Roman"));
    EXPECT_THAT(families(), Contains("Vorel Test"));
    std::vector<bool> roman = glyphs();
    EXPECT_GT(dark(roman), 100);

    // The preview's answer is the one wait: the context's own setting to
    // wait after each wrap is as the box found it.
    DPSContext context = nullptr;
    XtVaGetValues(box, XtNcontext, &context, nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(DPSGetWrapSynchronization(context), 1);
    FSBSetFontName(box, const_cast<String>("NimbusSans-Bold"), False);
    EXPECT_EQ(DPSGetWrapSynchronization(context), 1);
    std::vector<bool> sansBold = glyphs();
    EXPECT_GT(dark(sansBold), 100);
    EXPECT_NE(sansBold, roman);

    FSBSetFontSize(box, 30, False);
    std::vector<bool> larger = glyphs();
    EXPECT_GT(dark(larger), dark(sansBold) * 3 / 2);

    std::string shot = std::string(getenv("QEN_BINARY_DIR")) + "/fontpanel-preview.png";
    harness::ChildResult saved = harness::runChild({"import", "-display", xvfb->display(), "-window", "root", shot});
    EXPECT_TRUE(saved.exited && saved.exitCode == 0) << saved.output;
}

// The application draws with the box's context too (here it points the
// context at a window of its own): the box's next preview still goes to the
// preview area, and nothing of it to the application's window.
TEST_F(Preview, ThePreviewDrawsInItsAreaWhereverTheContextWasPointedSince)
{
    makeBox("NimbusRoman-Regular", 18, "Hamburgefonstiv");
    std::vector<bool> before = glyphs();
    ASSERT_GT(dark(before), 100);

    Display* dpy = XtDisplay(box);
    const int width = 300, height = 60;
    Window other = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 500, 20, width, height, 0,
                                       BlackPixel(dpy, DefaultScreen(dpy)), WhitePixel(dpy, DefaultScreen(dpy)));
    XMapWindow(dpy, other);
    XSync(dpy, False);
    DPSContext context = nullptr;
    XtVaGetValues(box, XtNcontext, &context, nullptr);
    ASSERT_NE(context, nullptr);
    XDPSSetContextDrawable(context, other, height);
    DPSWaitContext(context);

    FSBSetFontSize(box, 30, False);
    std::vector<bool> larger = glyphs();
    EXPECT_GT(dark(larger), dark(before) * 3 / 2);
    XImage* image = XGetImage(dpy, other, 0, 0, width, height, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    long ink = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            ink += (XGetPixel(image, x, y) & 0xFFFFFF) != 0xFFFFFF;
    XDestroyImage(image);
    EXPECT_EQ(ink, 0) << "the preview went to the application's window";
    XDestroyWindow(dpy, other);
}

TEST_F(Preview, ADownloadedFontDrawsLikeTheFontItWasMadeFrom)
{
    makeBox("NimbusSans-Regular", 24, "Hamburgefonstiv");
    std::vector<bool> original = glyphs();
    ASSERT_GT(dark(original), 100);

    FSBSetFontName(box, const_cast<String>("VorelTest-Regular"), False);
    std::vector<bool> downloaded = glyphs();
    EXPECT_EQ(downloaded, original);
    String family = nullptr, face = nullptr;
    FSBFontNameToFamilyFace(box, const_cast<String>("VorelTest-Regular"), &family, &face);
    EXPECT_STREQ(family, "Vorel Test");
    EXPECT_EQ(harness::findWidget(box, "*invalidFontMessage"), nullptr);
}

// However a font's program fails, selecting its family drops it from the
// lists, the user is told, and the box goes on with the next font.
TEST_F(Preview, AFontTheServerCannotUseLeavesTheListsAndTheUserIsTold)
{
    for (const boxtest::DamagedFont& font : boxtest::damagedFonts()) {
        SCOPED_TRACE(font.what);
        makeBox("NimbusRoman-Bold", 18);
        std::vector<std::string> listed = families();
        auto row = std::find(listed.begin(), listed.end(), font.family);
        ASSERT_NE(row, listed.end());
        boxtest::pickRow(box, XtNfamilyScrolledListChild, int(row - listed.begin()) + 1);
        harness::runUntil(app, [&] { return harness::findWidget(box, "*invalidFontMessage") != nullptr; },
                          30000);
        EXPECT_THAT(families(), Not(Contains(font.family)));
        String family = nullptr, face = nullptr;
        FSBFontNameToFamilyFace(box, const_cast<String>(font.fontName.c_str()), &family, &face);
        EXPECT_EQ(family, nullptr);
        Widget alert = harness::findWidget(box, "*invalidFontMessage");
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(harness::isShown(alert));
        EXPECT_EQ(harness::resourceText(alert, XmNmessageString),
                  "The selected font contains\nan error and is not usable.");
        // Dismissed, the alert goes; the preview area stays cleared.
        ASSERT_TRUE(harness::pressButton(alert, "*OK"));
        harness::processPending(app);
        EXPECT_EQ(harness::findWidget(box, "*invalidFontMessage"), nullptr);
        EXPECT_EQ(dark(glyphs()), 0);

        // The box goes on with the next font.
        FSBSetFontName(box, const_cast<String>("NimbusRoman-Italic"), False);
        EXPECT_GT(dark(glyphs()), 100);
        XtDestroyWidget(shell);
        shell = nullptr;
        harness::processPending(app);
    }
}

}  // namespace
