// Fonts the sampler cannot show, as a user meets them: a font whose file is
// missing, whose program stops with an error or runs until the server gives
// it up, and one whose glyphs stop with an error or run too long. Each is
// left out of the box's lists, and the sampler says so once, in words a
// user understands, in one dialog that grows a line per font.
#include <gtest/gtest.h>

#include "BoxFixture.h"
#include "FontSamplerP.h"
#include "XDPSShare.h"
#include "dpsclient.h"

#include <X11/Shell.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Shared by the whole suite: SetUpTestSuite fills all three, and TearDownTestSuite closes the
// display of top before it deletes the server behind it.
harness::PrivateXvfb* xvfb;
XtAppContext app;
Widget top;

// The URW font's program, renamed.
std::string urwFont(const TempTree& tree, const char* urwName, const std::string& name)
{
    std::string pfa = boxtest::pfaOf(tree, urwName, urwName);
    std::ifstream in(pfa, std::ios::binary);
    std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The trailing space makes the match end at the whole name, so a longer name that merely
    // starts with urwName is not taken. The replacement puts the space back, which keeps the name
    // apart from the token after it.
    std::string old = std::string("/FontName /") + urwName + " ";
    std::size_t at = font.find(old);
    EXPECT_NE(at, std::string::npos) << pfa;
    if (at != std::string::npos)
        font.replace(at, old.size(), "/FontName /" + name + " ");
    return font;
}

// A font whose glyphs stop with an error as they are drawn.
std::string glyphsStop(const std::string& name)
{
    // The font itself defines without trouble, so the failure comes only when a glyph is drawn.
    // BuildChar pops the font dictionary and character code, gives setcachedevice its six operands
    // (width 600 0, box 0 0 600 700), then meets a name that is not defined.
    return "%!PS-AdobeFont-1.0: " + name + " 001.000\n11 dict begin /FontName /" + name +
           " def /FontType 3 def\n/FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 600 700] def\n"
           "/Encoding StandardEncoding def\n"
           "/BuildChar { pop pop 600 0 0 0 600 700 setcachedevice noSuchOperator } def\n"
           "currentdict end dup /FontName get exch definefont pop\n";
}

class SamplerFailures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        xvfb = new harness::PrivateXvfb();
        // The environment must be set before the toolkit opens its display: DISPLAY points it at
        // the private server, and DPSNXHOST is cleared so that an inherited value cannot choose
        // the agent.
        setenv("DISPLAY", xvfb->display().c_str(), 1);
        unsetenv("DPSNXHOST");
        top = harness::openToolkit("SamplerFailuresTest", &app);
        boxtest::mergeBoxResources(top);
    }

    static void TearDownTestSuite()
    {
        XtCloseDisplay(XtDisplay(top));
        delete xvfb;
    }

    void TearDown() override
    {
        // shell is still null when a test stops before creating it. The widgets go first, then
        // their pending events, then the cached PostScript resource lists, so a later test reads
        // its own PSres.upr. The tree member outlives all of this.
        if (shell)
            XtDestroyWidget(shell);
        harness::processPending(app);
        FreePSResourceStorage(1);
    }

    // Valid only once the test has found the sampler; before that the pointer is null.
    FontSamplerPart& part() { return reinterpret_cast<FontSamplerWidget>(sampler)->sampler; }

    // Display of the current family, the work procedure run until it stops.
    void displayFamily()
    {
        // Each toggle is set by hand, since passing False for notify runs no callbacks that could
        // switch the others off.
        for (Widget t : {part().allToggleChild, part().selectedToggleChild, part().selectedFamilyToggleChild,
                         part().filterToggleChild})
            XmToggleButtonGadgetSetState(t, t == part().selectedFamilyToggleChild, False);
        XmTextFieldSetString(part().sizeTextFieldChild, const_cast<char*>("12"));
        ASSERT_TRUE(harness::pressButton(part().displayButtonChild));
        // workProc returns to 0 when the run is over. The limit is long because the looping fonts
        // end only when the server gives them up.
        ASSERT_TRUE(harness::runUntil(app, [&] { return part().workProc == 0; }, 90000));
        harness::processPending(app);
    }

    // The dialog's lines, when it is up.
    std::vector<std::string> said()
    {
        // A dialog that was never made and one that was dismissed both give an empty list.
        Widget dialog = harness::findWidget(sampler, "*failedFontMessage");
        if (!dialog || !harness::isShown(dialog))
            return {};
        std::vector<std::string> lines;
        std::istringstream text(harness::resourceText(dialog, XmNmessageString));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    // Read from the box's own database in list order, so a comparison checks the order of the
    // faces as well as their names.
    std::vector<std::string> faces()
    {
        std::vector<std::string> out;
        FontSelectionBoxPart& f = reinterpret_cast<FontSelectionBoxWidget>(box)->fsb;
        for (FontFamilyRec* family = f.db.families; family; family = family->next)
            for (FontFaceRec* face = family->faces; face; face = face->next)
                out.push_back(face->fontName);
        return out;
    }

    TempTree tree;
    Widget shell = nullptr, box = nullptr, sampler = nullptr;
    // The waits in the test add up to 90000 twice and 10000 once, 190000 in all, so they run out
    // before this limit does.
    harness::Watchdog watchdog{240000, "sampler failures"};
};

TEST_F(SamplerFailures, EachFontThatFailsIsSaidOnceInWordsOfItsOwn)
{
    ASSERT_TRUE(XDPSAvailableToProgram(XtDisplay(top))) << "no Display PostScript agent";
    const std::string header = "%!PS-AdobeFont-1.0: ";
    struct Face {
        std::string fontName, program;  // no program: its file is missing
        const char* said;               // empty for a font that draws
    };
    // A good font stands at each end, so the last one shows that the failures between them do not
    // stop the run. The failures cover two stages: VorelOpen ends inside an unclosed procedure and
    // VorelLooping never finishes its program, while VorelGlyphsLoop defines its font and loops
    // only in BuildChar.
    const std::vector<Face> cases = {
        {"VorelGood-One", urwFont(tree, "NimbusSans-Regular", "VorelGood-One"), ""},
        {"VorelMissing", "", "VorelMissing: its font file cannot be found or read"},
        {"VorelBroken", header + "VorelBroken\n10 dict begin\n/FontName /VorelBroken def\nthisIsNoOperator\nend\n",
         "VorelBroken: its font program stops with an error (is the file damaged or cut short?)"},
        {"VorelOpen", header + "VorelOpen\n/x {",
         "VorelOpen: its font program stops with an error (is the file damaged or cut short?)"},
        {"VorelLooping", header + "VorelLooping\n{ } loop\n",
         "VorelLooping: its font program runs too long: the server gave it up"},
        {"VorelGlyphsStop", glyphsStop("VorelGlyphsStop"),
         "VorelGlyphsStop: its glyphs stop with an error as they are drawn (is the file damaged?)"},
        {"VorelGlyphsLoop",
         header + "VorelGlyphsLoop\n10 dict begin /FontName /VorelGlyphsLoop def /FontType 3 def\n"
                  "/FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def\n"
                  "/Encoding StandardEncoding def /BuildChar { pop pop { } loop } bind def\n"
                  "currentdict end dup /FontName get exch definefont pop\n",
         "VorelGlyphsLoop: its glyphs take too long to draw: the server gave them up"},
        {"VorelGood-Two", urwFont(tree, "NimbusRoman-Bold", "VorelGood-Two"), ""},
    };
    boxtest::Family family{"Vorel Sample", {}};
    std::vector<std::pair<std::string, std::string>> outlines;
    std::vector<std::string> expected = {"These fonts cannot be shown and are left out:"};
    for (std::size_t i = 0; i < cases.size(); i++) {
        const Face& c = cases[i];
        std::string file = "fonts/" + c.fontName + ".pfa";
        // For an empty program only the path is listed and no file is written, so the resource
        // file names fonts/VorelMissing.pfa, which does not exist.
        outlines.push_back({c.fontName, c.program.empty() ? tree.path(file) : tree.write(file, c.program)});
        family.faces.push_back({"F" + std::to_string(i), c.fontName});
        // The lines are expected in the order of the cases: the header and six failures make
        // seven, and the two good fonts add none.
        if (*c.said)
            expected.push_back(c.said);
    }
    tree.write("PSres.upr", boxtest::uprText({family}, outlines));
    shell = XtVaCreatePopupShell("failuresShell", topLevelShellWidgetClass, top, XtNx, 10, XtNy, 10, nullptr);
    // PSres.upr has to be in place by now, as the box looks for fonts under this path. Server
    // fonts are turned off so that only the tree's faces are listed, and naming VorelGood-One
    // makes its family the current one that displayFamily shows.
    box = XtVaCreateManagedWidget("fontPanel", fontSelectionBoxWidgetClass, shell, XtNresourcePathOverride,
                                  tree.root().c_str(), XtNgetServerFonts, False, XtNfontName, "VorelGood-One",
                                  nullptr);
    XtPopup(shell, XtGrabNone);
    harness::processPending(app);
    ASSERT_TRUE(harness::pressButton(boxtest::child(box, XtNsamplerButtonChild)));
    sampler = harness::findWidget(box, "*sampler");
    ASSERT_NE(sampler, nullptr);
    harness::runUntil(app, [&] { return XtIsRealized(sampler); }, 10000);

    displayFamily();
    EXPECT_EQ(expected, said());
    EXPECT_EQ((std::vector<std::string>{"VorelGood-One", "VorelGood-Two"}), faces()) << "the others are left out";
    Widget dialog = harness::findWidget(sampler, "*failedFontMessage");
    ASSERT_NE(dialog, nullptr);
    String title = nullptr;
    // The title belongs to the dialog's shell, the parent of the message box.
    XtVaGetValues(XtParent(dialog), XmNtitle, &title, nullptr);
    EXPECT_STREQ("Font Alert", title);

    // Dismissed, and shown again: nothing is said twice.
    ASSERT_TRUE(harness::pressButton(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON)));
    harness::processPending(app);
    displayFamily();
    EXPECT_TRUE(said().empty());
}

}  // namespace
