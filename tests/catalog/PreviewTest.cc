// The font previewer as a user meets it: Preview in a set's window on a disc
// written for the test from the URW fonts (in the layout PREVIEW_LAYOUT
// names, "pfb" or "mac"), with the Display PostScript agent drawing in the
// dialog, or, when PREVIEW_AGENT is 0, with no agent to be found. The
// glyphs are read back from the drawing area's pixels; font samples go to a
// private print service and are drawn again by Ghostscript.
#include "CatalogFixture.h"

#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/ScrollBar.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "DiscWriter.h"
#include "FontPreview.h"
#include "FontPreviewTables.h"
#include "PrintService.h"
#include "ProductList.h"
#include "QenApp.h"
#include "QenScrollingList.h"
#include "QenWindow.h"
#include "ScratchFile.h"
#include "ScrollingList.h"
#include "UrwFonts.h"
#include "XDPSClient.h"

namespace fs = std::filesystem;

namespace {

bool macLayout()
{
    const char* layout = getenv("PREVIEW_LAYOUT");
    return layout && std::string(layout) == "mac";
}

bool withAgent()
{
    const char* agent = getenv("PREVIEW_AGENT");
    return !agent || std::string(agent) != "0";
}

// A font item with a preview copy of the glyphs the previewer draws of it.
DiscNode font(uint32_t code, const char* stem, const char* source, const char* name,
              bool preview = true)
{
    DiscNode n;
    n.code = code;
    n.kind = 2;
    n.type = 50;
    n.name = name;
    n.stem = stem;
    n.font = source;
    n.dir = "/DATA/FONTS";
    n.file = std::string(stem) + ".PF_";
    for (char& c : n.file)
        c = static_cast<char>(toupper(c));
    if (!preview)
        return n;
    n.macName = FindMacFontName(std::string(stem).substr(0, 5).c_str());
    const char* glyphs[PREVIEW_GLYPH_COUNT];
    if (!FindCharsInPreviewFont(n.macName.c_str(), glyphs))
        std::copy(DefaultPreviewGlyphs, DefaultPreviewGlyphs + PREVIEW_GLYPH_COUNT, glyphs);
    for (const char* glyph : glyphs)
        if (std::find(n.previewGlyphs.begin(), n.previewGlyphs.end(), glyph) ==
            n.previewGlyphs.end())
            n.previewGlyphs.push_back(glyph);
    return n;
}

std::vector<DiscNode> previewCatalog()
{
    DiscNode root;
    root.kind = 3;
    root.name = "[Preview Library]";
    root.members = {100};
    DiscNode set;
    set.code = 100;
    set.kind = 1;
    set.name = "Preview Fonts";
    std::vector<DiscNode> fonts = {
        font(10101, "nr_rg___", "NimbusRoman-Regular", "Roman"),
        font(10201, "ns_rg___", "NimbusSans-Regular", "Sans"),
        font(10302, "nn_ob___", "NimbusSansNarrow-Oblique", "Narrow Oblique"),
        font(10902, "d0_rg___", "D050000L", "Dingbats"),
        font(11001, "z0_mi___", "Z003-MediumItalic", "Script"),
        // Old codes: one the code table files under 902, one it does not know.
        font(95101, "nr_it___", "NimbusRoman-Italic", "Old Italic"),
        font(95105, "nr_bd___", "NimbusRoman-Bold", "Old Bold"),
        font(20101, "xx_rg___", "NimbusSans-Bold", "No Preview", false),
        // Their preview copies, written below, are damaged font programs (PFB layout).
        font(10401, "dm_op___", "NimbusSans-Italic", "Damaged", false),
        font(10402, "dm_lp___", "NimbusSans-Italic", "Looping Program", false),
        font(10403, "dm_lo___", "NimbusSans-Italic", "Looping Outline", false),
        font(10404, "dm_la___", "NimbusSans-Italic", "Looping Again", false),
    };
    std::vector<DiscNode> nodes = {root, set};
    for (DiscNode& f : fonts) {
        nodes[1].members.push_back(f.code);
        nodes.push_back(f);
    }
    return nodes;
}

harness::PrivateXvfb* gXvfb;
// Ended and removed when the test program ends.
std::unique_ptr<harness::PrivateCups> gCups;
std::unique_ptr<UserTree> gTree;
std::string gStderr;  // what start-up and the first preview wrote on standard error

// The disc in the layout asked for; a preview the disc maker files under an
// old code is moved to where its new code puts it.
void writeDisc(const std::string& disc)
{
    Manifest manifest;
    manifest.nodes = previewCatalog();
    std::string error;
    DiscSources sources{kUrwPfbDir, kUrwAfmDir};
    ASSERT_TRUE(WriteDisc(manifest, macLayout() ? DiscLayout::Macintosh : DiscLayout::Pfb, sources,
                          disc, &error))
        << error;
    if (!macLayout()) {
        // PFBs whose text ends inside a procedure, loops while it is read, or
        // makes glyphs that loop while they are drawn.
        const std::pair<const char*, std::string> damaged[] = {
            {"dm_op___", "/FontName /Damaged-Open def\n/x {"},
            {"dm_lp___", "/FontName /Damaged-Looping def\n{ } loop\n"},
            {"dm_la___", "/FontName /Damaged-Looping-Again def\n{ } loop\n"},
            {"dm_lo___", "10 dict begin /FontName /Damaged-Outline def /FontType 3 def\n"
                         "/FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def\n"
                         "/Encoding StandardEncoding def /BuildChar { pop pop { } loop } bind def\n"
                         "currentdict end dup /FontName get exch definefont pop\n"},
        };
        for (const auto& [stem, program] : damaged) {
            std::string text = "%!PS-AdobeFont-1.0: Damaged 001.000\n" + program;
            std::string pfb = "\x80\x01";
            for (int shift = 0; shift < 32; shift += 8)
                pfb += char((text.size() >> shift) & 0xff);
            WriteWholeFile(disc + "/free/pc/browser/fonts/d/" + stem + ".pfb", pfb + text + "\x80\x03");
        }
    }
    if (macLayout()) {
        fs::create_directories(disc + "/Bitmaps/902/.HSResource");
        fs::rename(disc + "/Bitmaps/951/.HSResource/.NimbRomIta",
                   disc + "/Bitmaps/902/.HSResource/.NimbRomIta");
    }
}

// Standard error into a file while it lives.
class StderrCapture {
  public:
    StderrCapture() : _saved(dup(2))
    {
        fflush(stderr);
        int fd = open(_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { restore(); }
    std::string restore()
    {
        if (_saved >= 0) {
            fflush(stderr);
            dup2(_saved, 2);
            close(_saved);
            _saved = -1;
        }
        return ReadWholeFile(_file);
    }

  private:
    TempDir _dir;
    std::string _file = _dir / "stderr";
    int _saved;
};

// Where the drawing area's pixels differ from its background.
struct Ink {
    int pixels = 0;
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    int width() const { return pixels ? right - left + 1 : 0; }
    int height() const { return pixels ? bottom - top + 1 : 0; }
    std::vector<bool> map;
};

} // namespace

class Preview : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        if (gTree)
            return;
        // A server of its own: no other test's window lies over the drawing
        // area it reads, and no other test's agent offers itself there.
        gXvfb = new harness::PrivateXvfb();
        ASSERT_TRUE(gXvfb->started());
        setenv("DISPLAY", gXvfb->display().c_str(), 1);
        gCups = std::make_unique<harness::PrivateCups>(
            std::vector<harness::PrinterSpec>{{"lw", true, true}, {"Alpha"}});
        ASSERT_TRUE(gCups->started()) << gCups->error();
        gCups->useForThisProcess();
        // The agent the build made, or none at all.
        std::string path = withAgent() ? BuildDir() + "/catalog:" + getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", path.c_str(), 1);
        // Launched on a port no other run on the machine holds.
        XDPSNXSetClientArg(XDPSNX_ARG_LAUNCH_PORT,
                           reinterpret_cast<void*>(intptr_t(harness::freePort())));
        // The server's own cursors, which stand still, rather than a
        // theme's, which may move, so that a pointer is known by its image.
        setenv("XCURSOR_CORE", "1", 1);
        gTree = std::make_unique<UserTree>();
        // The program's temporary files (the previewed font's copy) go with the tree.
        fs::create_directory(gTree->path() + "/tmp");
        setenv("TMPDIR", (gTree->path() + "/tmp").c_str(), 1);
        // The agent qen launches says there what it is asked.
        setenv("DPSNX_AGENT_LOG", (gTree->path() + "/agent.log").c_str(), 1);
        writeDisc(gTree->path() + "/disc");
        StderrCapture errors;
        StartOnDisc(*gTree, previewCatalog());
        XrmDatabase database = XrmGetDatabase(XtDisplay(Top()));
        XrmPutStringResource(&database, "qen*rootDirectory", SampleDisc().c_str());
        theQenApp->readApplicationResources();
        gStderr = errors.restore();
    }

    void TearDown() override
    {
        EXPECT_EQ(TakeShownDialog("ErrorDialog"), "");
        closePreview();
    }

    static FontPreview* preview(const char* name)
    {
        ProductList* list = OpenSet("Preview Fonts");
        EXPECT_NE(list, nullptr);
        SelectRows(list, {name});
        StderrCapture errors;
        PressListButton(list, "preview");
        XmListDeselectAllItems(list->list()->widget());
        gStderr += errors.restore();
        return theQenApp->fontPreview();
    }

    static void closePreview()
    {
        FontPreview* p = theQenApp->fontPreview();
        if (p && harness::isShown(p->widget())) {
            harness::pressButton(XtNameToWidget(p->widget(), "Cancel"));
            harness::processPending(App());
        }
    }

    static bool shown() { return harness::isShown(theQenApp->fontPreview()->widget()); }

    static Widget child(const char* name)
    {
        return harness::findWidget(theQenApp->fontPreview()->widget(), name);
    }

    // The glyphs once the agent has drawn what is asked of it.
    static Ink ink()
    {
        FontPreview* p = theQenApp->fontPreview();
        harness::processPending(App());
        if (p->context())
            DPSWaitContext(p->context());
        Widget area = child("*fontwidget");
        Display* dpy = XtDisplay(area);
        XSync(dpy, False);
        Dimension width = 0, height = 0;
        Pixel background = 0;
        XtVaGetValues(area, XmNwidth, &width, XmNheight, &height, XmNbackground, &background,
                      nullptr);
        XImage* image = XGetImage(dpy, XtWindow(area), 0, 0, width, height, AllPlanes, ZPixmap);
        Ink found;
        if (!image)
            return found;
        found.map.assign(size_t(width) * height, false);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (XGetPixel(image, x, y) != background) {
                    found.map[size_t(y) * width + x] = true;
                    found.pixels++;
                    found.left = std::min(found.left, x);
                    found.right = std::max(found.right, x);
                    found.top = std::min(found.top, y);
                    found.bottom = std::max(found.bottom, y);
                }
        XDestroyImage(image);
        return found;
    }

    // Typed into the size field and entered.
    static Ink atSize(const char* size)
    {
        Widget field = child("*display_size_tf");
        XmTextFieldSetString(field, const_cast<char*>(size));
        XmAnyCallbackStruct cbs = {XmCR_ACTIVATE, nullptr};
        XtCallCallbacks(field, XmNactivateCallback, &cbs);
        return ink();
    }

    // The number the PostScript leaves, asked of the previewer's context.
    static int askInt(const std::string& postscript)
    {
        DPSContext ctx = theQenApp->fontPreview()->context();
        int value = -1;
        DPSResultRecord table[1] = {{DPSTypeInt, -1, reinterpret_cast<char*>(&value)}};
        DPSSetResultTable(ctx, table, 1);
        DPSPrintf(ctx, "%s 0 printobject 0 1 printobject flush\n", postscript.c_str());
        DPSAwaitReturnValues(ctx);
        return value;
    }

    static int glyphCount(const std::string& fontName)
    {
        return askInt("/" + fontName + " findfont /CharStrings get length");
    }

    static std::string previewPath(const std::string& stem, unsigned code, const char* macName)
    {
        std::string disc = gTree->path() + "/disc";
        if (!macLayout())
            return disc + "/free/pc/browser/fonts/" + stem.substr(0, 1) + "/" + stem + ".pfb";
        char dir[16];
        snprintf(dir, sizeof dir, "%03u", code / 100);
        return disc + "/Bitmaps/" + dir + "/.HSResource/." + macName;
    }
};

TEST_F(Preview, ShowsTheFontsFactsAndDrawsItsGlyphsAtTheSizeSet)
{
    if (!withAgent())
        GTEST_SKIP() << "without an agent nothing is drawn";
    FontPreview* p = preview("Roman");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(shown());
    EXPECT_EQ(WithoutLibraryWarnings(gStderr), "") << "nothing on standard error";
    String title = nullptr;
    XtVaGetValues(harness::shellOf(p->widget()), XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "Font Previewer");

    std::string copy = previewPath("nr_rg___", 10101, "NimbRomReg");
    std::string item = gTree->path() + "/disc" +
                       (macLayout() ? "/.data/fonts/.nr_rg___.pf_" : "/data/fonts/nr_rg___.pf_");
    struct stat st;
    ASSERT_EQ(stat(copy.c_str(), &st), 0) << copy;
    char expected[4096];
    snprintf(expected, sizeof expected,
             "Name:             NimbusRoman-Regular\n"
             "File on disc:     %s\n"
             "Preview copy:     %s\n"
             "Installed Size:   %ldK\n"
             "Owner:            %s\n",
             item.c_str(), copy.c_str(), long((st.st_size + 512) / 1024 * 2),
             getpwuid(st.st_uid)->pw_name);
    EXPECT_EQ(MessageOf(p->widget()), expected);
    EXPECT_EQ(harness::labelText(child("*fontwidget_label")),
              "This is a sampling of some of the characters in NimbusRoman-Regular:");
    char* size = XmTextFieldGetString(child("*display_size_tf"));
    EXPECT_STREQ(size, "36");
    XtFree(size);
    int value = 0;
    XtVaGetValues(child("*scrollbar"), XmNvalue, &value, nullptr);
    EXPECT_EQ(value, 36);

    // The row starts 4 points right of the area's edge, in the middle of
    // its height, whole.
    Ink at36 = ink();
    ASSERT_GT(at36.pixels, 500);
    EXPECT_NEAR(at36.left, 4, 3);
    Dimension areaHeight = 0;
    XtVaGetValues(child("*fontwidget"), XmNheight, &areaHeight, nullptr);
    EXPECT_GT(at36.top, 0);
    EXPECT_LT(at36.bottom, areaHeight - 1);
    EXPECT_NEAR((at36.top + at36.bottom) / 2.0, areaHeight / 2.0, 8);
    std::map<std::string, int> widths = UrwGlyphWidths("NimbusRoman-Regular");
    double advance = 0;
    for (const char* glyph : DefaultPreviewGlyphs)
        advance += widths.at(glyph) * 36 / 1000.0;
    EXPECT_NEAR(at36.right, 4 + advance, 6) << "the whole row is drawn";
    EXPECT_GT(at36.height(), 30) << "capitals reach 24 points above the baseline, g descends below it";
    Ink at18 = atSize("18");
    EXPECT_NEAR(at18.width(), at36.width() / 2.0, at36.width() / 10.0);
    EXPECT_LT(at18.height(), at36.height());
    // Sizes below 1 draw at 1 point: a dot or two at most.
    Ink at0 = atSize("0");
    EXPECT_LT(at0.width(), 25);
    EXPECT_LT(atSize("-5").width(), 25);

    // Every move of the scroll bar shows its value and draws at it.
    Widget bar = child("*scrollbar");
    XmScrollBarSetValues(bar, 24, 1, 1, 10, True);
    char* text = XmTextFieldGetString(child("*display_size_tf"));
    EXPECT_STREQ(text, "24");
    XtFree(text);
    Ink at24 = ink();
    EXPECT_GT(at24.width(), at18.width());
    EXPECT_LT(at24.width(), at36.width());

    // The picture of the previewer, for people to look at.
    atSize("36");
    std::string shot = BuildDir() + (macLayout() ? "/previewer-mac.png" : "/previewer.png");
    char window[32];
    snprintf(window, sizeof window, "0x%lx", XtWindow(harness::shellOf(p->widget())));
    harness::ChildResult saved = harness::runChild({"import", "-window", window, shot});
    EXPECT_TRUE(saved.exited && saved.exitCode == 0) << saved.output;
}

// The sizes the size field shows after each press of an arrow key on the
// scroll bar (the upper arrow "IncrementUpOrLeft").
std::vector<std::string> arrowPresses(Widget bar, Widget field, const char* action, int presses)
{
    std::vector<std::string> sizes;
    for (int i = 0; i < presses; i++) {
        XEvent key{};
        key.xkey.type = KeyPress;
        key.xkey.display = XtDisplay(bar);
        key.xkey.window = XtWindow(bar);
        String vertical[] = {const_cast<String>("0")};
        XtCallActionProc(bar, action, &key, vertical, 1);
        char* text = XmTextFieldGetString(field);
        sizes.push_back(text);
        XtFree(text);
    }
    return sizes;
}

// The cursor the pointer shows where it is, as pixels: the server changes
// it a moment after the pointer moved, and shows none meanwhile.
std::vector<unsigned long> pointerImage(Display* dpy)
{
    std::vector<unsigned long> last;
    for (int i = 0; i < 100; i++) {
        XSync(dpy, False);
        XFixesCursorImage* image = XFixesGetCursorImage(dpy);
        if (!image)
            return {};
        std::vector<unsigned long> pixels(image->pixels, image->pixels + size_t(image->width) * image->height);
        pixels.push_back(image->width);
        bool shown = image->cursor_serial != 0;
        XFree(image);
        if (shown && pixels == last)
            return pixels;
        last = pixels;
        usleep(20000);
    }
    return last;
}

// The cursor the pointer shows over a window: it is moved into the window.
std::vector<unsigned long> pointerImageOver(Display* dpy, Window window)
{
    XWindowAttributes a;
    XGetWindowAttributes(dpy, window, &a);
    XWarpPointer(dpy, None, window, 0, 0, 0, 0, a.width / 2, a.height / 2);
    return pointerImage(dpy);
}

// The watch, as the server shows it.
std::vector<unsigned long> watchImage(Display* dpy)
{
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.cursor = XCreateFontCursor(dpy, XC_watch);
    Window window = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, 40, 40, 0, CopyFromParent, InputOutput,
                                  CopyFromParent, CWOverrideRedirect | CWCursor, &attributes);
    XMapRaised(dpy, window);
    std::vector<unsigned long> image = pointerImageOver(dpy, window);
    XDestroyWindow(dpy, window);
    XFreeCursor(dpy, attributes.cursor);
    return image;
}

// The cursor the pointer shows over the previewer's text, where no child
// window of the dialog lies.
std::vector<unsigned long> pointerOverMessage(Display* dpy)
{
    Widget dialog = theQenApp->fontPreview()->widget();
    Widget message = XmMessageBoxGetChild(dialog, XmDIALOG_MESSAGE_LABEL);
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    XtVaGetValues(message, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, nullptr);
    XWarpPointer(dpy, None, XtWindow(dialog), 0, 0, 0, 0, x + width / 2, y + height / 2);
    return pointerImage(dpy);
}

// What a preview sees as its dialog first comes up: whether its font was
// still loading, and the pointer over it.
struct FirstExposure {
    bool seen = false;
    bool loading = false;
    std::vector<unsigned long> pointer;
};

void noteFirstExposure(Widget area, XtPointer data, XEvent* event, Boolean*)
{
    auto* first = static_cast<FirstExposure*>(data);
    if (event->type != Expose || first->seen)
        return;
    first->seen = true;
    first->loading = theQenApp->fontPreview()->loading();
    first->pointer = pointerOverMessage(XtDisplay(area));
}

// The upper arrow makes the sample larger up to 55; a size typed into the
// field is where the arrows step on from.
TEST_F(Preview, TheScrollBarRunsFromOneTo55AndFollowsTheSizeField)
{
    preview("Roman");
    ASSERT_TRUE(shown());
    Widget bar = child("*scrollbar");
    Widget field = child("*display_size_tf");
    int minimum = 0, maximum = 0, slider = 0;
    XtVaGetValues(bar, XmNminimum, &minimum, XmNmaximum, &maximum, XmNsliderSize, &slider, nullptr);
    EXPECT_EQ(1, minimum);
    EXPECT_EQ(55, maximum - slider) << "the largest value the slider reaches";
    XtVaSetValues(bar, XmNvalue, 53, nullptr);
    EXPECT_EQ((std::vector<std::string>{"54", "55", "55"}),
              arrowPresses(bar, field, "IncrementUpOrLeft", 3));
    XtVaSetValues(bar, XmNvalue, 3, nullptr);
    EXPECT_EQ((std::vector<std::string>{"2", "1", "1"}),
              arrowPresses(bar, field, "IncrementDownOrRight", 3));

    const struct {
        const char* typed;
        const char* action;
        const char* next;
    } cases[] = {
        {"12", "IncrementUpOrLeft", "13"},
        {"12", "IncrementDownOrRight", "11"},
        {"200", "IncrementDownOrRight", "54"},
        {"0", "IncrementUpOrLeft", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.action);
        XtVaSetValues(bar, XmNvalue, 36, nullptr);
        XmTextFieldSetString(field, const_cast<char*>(c.typed));
        EXPECT_EQ(std::vector<std::string>{c.next}, arrowPresses(bar, field, c.action, 1));
    }
    closePreview();
}

TEST_F(Preview, ASecondFontReplacesTheFirst)
{
    if (!withAgent())
        GTEST_SKIP() << "without an agent nothing is drawn";
    preview("Roman");
    Ink roman = ink();
    closePreview();
    FontPreview* p = preview("Sans");
    ASSERT_TRUE(shown());
    EXPECT_EQ(p->fontName(), "NimbusSans-Regular");
    EXPECT_EQ(harness::labelText(child("*fontwidget_label")),
              "This is a sampling of some of the characters in NimbusSans-Regular:");
    Ink sans = ink();
    ASSERT_GT(sans.pixels, 500);
    EXPECT_NE(sans.map, roman.map);
    // What is drawn is the preview copy, not the interpreter's own font.
    EXPECT_EQ(glyphCount("NimbusSans-Regular"), 20);
}

// Each exposure of the drawing area draws the row: a preview draws it once,
// at the exposure of a dialog that comes up with it; a dialog that is up
// already shows the new font too.
TEST_F(Preview, APreviewDrawsItsRowOnce)
{
    if (!withAgent())
        GTEST_SKIP() << "without an agent nothing is drawn";
    preview("Roman");
    closePreview();
    Widget area = child("*fontwidget");
    int exposures = 0;
    XtEventHandler counter = [](Widget, XtPointer count, XEvent* event, Boolean*) {
        if (event->type == Expose && event->xexpose.count == 0)
            ++*static_cast<int*>(count);
    };
    XtAddEventHandler(area, ExposureMask, False, counter, &exposures);
    preview("Sans");
    ASSERT_TRUE(shown());
    Ink sans = ink();
    EXPECT_EQ(exposures, 1) << "the dialog coming up is exposed once";
    EXPECT_GT(sans.pixels, 500);
    preview("Roman");
    Ink roman = ink();
    EXPECT_GT(roman.pixels, 500);
    EXPECT_NE(roman.map, sans.map) << "the new font is drawn";
    XtRemoveEventHandler(area, ExposureMask, False, counter, &exposures);
}

// The font goes to the context while the dialog comes up: one whose program
// fails is said after that, and the dialog shows the font's facts all the same.
TEST_F(Preview, AFontThatFailsToLoadIsSaidOnceTheDialogIsUp)
{
    if (!withAgent())
        GTEST_SKIP() << "without an agent nothing is downloaded";
    if (macLayout())
        GTEST_SKIP() << "the copy spoilt here is a PFB";
    preview("Roman");
    closePreview();
    // The encrypted part of the Sans preview copy made unreadable; the
    // copy is put back afterwards.
    std::string copy = previewPath("ns_rg___", 10201, "");
    std::string original = ReadWholeFile(copy);
    size_t second = 6 + (static_cast<unsigned char>(original[2]) |
                         static_cast<unsigned char>(original[3]) << 8 |
                         static_cast<unsigned char>(original[4]) << 16 |
                         static_cast<unsigned char>(original[5]) << 24);
    ASSERT_LT(second + 6, original.size());
    ASSERT_EQ(original.substr(second, 2), std::string("\x80\x02", 2));
    std::string spoilt = original;
    for (size_t i = second + 6; i < spoilt.size() && i < second + 6 + 400; i++)
        spoilt[i] = 'x';
    WriteWholeFile(copy, spoilt);

    FontPreview* p = preview("Sans");
    EXPECT_EQ(TakeShownDialog("ErrorDialog"), "Preview Error: Error loading font NimbusSans-Regular.");
    EXPECT_TRUE(shown());
    EXPECT_EQ(p->fontName(), "NimbusSans-Regular");
    EXPECT_EQ(harness::labelText(child("*fontwidget_label")),
              "This is a sampling of some of the characters in NimbusSans-Regular:");
    closePreview();

    // Put back, the copy is downloaded and drawn.
    WriteWholeFile(copy, original);
    preview("Sans");
    EXPECT_EQ(TakeShownDialog("ErrorDialog"), "");
    EXPECT_GT(ink().pixels, 500);
    EXPECT_EQ(glyphCount("NimbusSans-Regular"), 20);
}

// The previewer waits for its context where it needs an answer (the
// download's) and once for the row it draws; the library's waits after each
// wrap (on an agent's display) are not made one by one. A wait is the
// library's 36-byte sequence, each logged by the agent as it goes to the context.
TEST_F(Preview, APreviewWaitsOnceForItsRow)
{
    if (!withAgent())
        GTEST_SKIP() << "without an agent nothing is drawn";
    auto waits = [] {
        int count = 0;
        for (const std::string& line : harness::fileLines(gTree->path() + "/agent.log"))
            count += line.find(" GiveInput ") != std::string::npos &&
                     line.find(" bytes=36") != std::string::npos;
        return count;
    };
    preview("Roman");
    ink();
    closePreview();
    int before = waits();
    preview("Sans");
    Ink sans = ink();
    EXPECT_GT(sans.pixels, 500);
    EXPECT_EQ(waits() - before, 2) << "one for the row, one for ink()'s own";
    before = waits();
    Ink at18 = atSize("18");
    EXPECT_LT(at18.width(), sans.width());
    EXPECT_EQ(waits() - before, 2) << "one for the row, one for ink()'s own";
}

TEST_F(Preview, TheSameFontTwiceIsDownloadedOnce)
{
    if (!withAgent())
        GTEST_SKIP() << "without an agent nothing is downloaded";
    preview("Roman");
    closePreview();
    // Taken away behind the previewer's back: a second preview of the same
    // font does not bring it back, so the interpreter's whole font is found.
    askInt("currentshared true setshared /NimbusRoman-Regular undefinefont setshared 0");
    preview("Roman");
    closePreview();
    EXPECT_GT(glyphCount("NimbusRoman-Regular"), 500);
    // Another font in between, and it is downloaded again.
    preview("Sans");
    closePreview();
    preview("Roman");
    EXPECT_EQ(glyphCount("NimbusRoman-Regular"), 20);
}

TEST_F(Preview, FontsWithARowOfTheirOwnDrawIt)
{
    if (!withAgent())
        GTEST_SKIP() << "without an agent nothing is drawn";
    const struct {
        const char* item;
        const char* fontName;
        int glyphs;  // .notdef and the distinct names of its row
    } cases[] = {
        {"Dingbats", "D050000L", 23},
        {"Script", "Z003-MediumItalic", 14},
        {"Old Italic", "NimbusRoman-Italic", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        preview(c.item);
        ASSERT_TRUE(shown());
        EXPECT_EQ(theQenApp->fontPreview()->fontName(), c.fontName);
        Ink drawn = ink();
        EXPECT_GT(drawn.pixels, 300);
        EXPECT_GT(drawn.width(), 200) << "the whole row, not its first glyph";
        EXPECT_EQ(glyphCount(c.fontName), c.glyphs);
        closePreview();
    }
}

TEST_F(Preview, WhatCannotBePreviewedIsSaidAndChangesNothing)
{
    preview("Roman");
    closePreview();
    std::string missing = previewPath("xx_rg___", 20101, "");
    const struct {
        const char* item;
        std::string shown;  // title: message
    } cases[] = {
        {"Narrow Oblique", "Preview Error: Can't Preview Oblique Fonts"},
        {"No Preview", macLayout() ? "Preview Error: Error finding font to preview"
                                   : "Preview Error: Error obtaining information for: " +
                                         missing + "\nNo such file or directory"},
        // The Macintosh layout files previews by code; the PFB layout by name.
        {"Old Bold", macLayout() ? "Preview Error: Error finding font to preview" : ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        preview(c.item);
        EXPECT_EQ(TakeShownDialog("ErrorDialog"), c.shown);
        if (!c.shown.empty()) {
            EXPECT_FALSE(shown());
            EXPECT_EQ(theQenApp->fontPreview()->fontName(), "NimbusRoman-Regular");
        }
        closePreview();
    }
}

// A font whose program the server cannot run is said, one whose glyphs never
// end draws nothing, and in each case the previewer goes on with the next font.
TEST_F(Preview, AFontTheServerCannotRunIsSaidAndThePreviewerGoesOn)
{
    if (!withAgent() || macLayout())
        GTEST_SKIP() << "the damaged fonts are on the PFB layout's disc, drawn by the agent";
    const struct {
        const char* item;
        std::string shown;
    } cases[] = {
        {"Damaged", "Preview Error: Error loading font Damaged-Open."},
        {"Looping Program", "Preview Error: Error loading font Damaged-Looping."},
        {"Looping Outline", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        preview(c.item);
        if (c.shown.empty()) {
            EXPECT_EQ(ink().pixels, 0);
        }
        EXPECT_EQ(TakeShownDialog("ErrorDialog"), c.shown);
        closePreview();
        preview("Sans");
        EXPECT_TRUE(shown());
        EXPECT_GT(ink().pixels, 100);
        closePreview();
    }
}

// A font whose program runs until the server gives it up: the dialog comes
// up drawn while it loads, with the busy pointer, and says afterwards that
// the font did not load. The font is not asked for after that (the server
// would answer with an error on standard error each time), nor sent again
// when it is previewed again; the previewer goes on with the next font.
TEST_F(Preview, AFontLoadingShowsTheDialogDrawnWithABusyPointerAndAFailedOneIsNotAskedForAgain)
{
    if (!withAgent() || macLayout())
        GTEST_SKIP() << "the damaged fonts are on the PFB layout's disc, drawn by the agent";
    preview("Roman");
    closePreview();
    Display* dpy = XtDisplay(theQenApp->fontPreview()->widget());
    const std::vector<unsigned long> watch = watchImage(dpy);
    ASSERT_GT(watch.size(), 1u);
    ASSERT_FALSE(watch.empty()) << "the server shows the pointer's cursor";
    Widget area = child("*fontwidget");
    gStderr.clear();
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round ? "previewed again" : "first preview");
        FirstExposure first;
        XtAddEventHandler(area, ExposureMask, False, noteFirstExposure, &first);
        preview("Looping Again");
        XtRemoveEventHandler(area, ExposureMask, False, noteFirstExposure, &first);
        EXPECT_TRUE(first.seen);
        EXPECT_EQ(first.loading, round == 0) << "drawn while the font loads, not after";
        if (round == 0) {
            EXPECT_EQ(first.pointer, watch) << "the busy pointer over the dialog";
        }
        EXPECT_TRUE(shown());
        EXPECT_EQ(TakeShownDialog("ErrorDialog"), "Preview Error: Error loading font Damaged-Looping-Again.");
        EXPECT_NE(pointerOverMessage(dpy), watch)
            << "the usual pointer once it has loaded";
        // Redrawn at another size: nothing is asked of the font.
        EXPECT_EQ(atSize("24").pixels, 0);
        closePreview();
    }
    preview("Damaged");
    EXPECT_EQ(TakeShownDialog("ErrorDialog"), "Preview Error: Error loading font Damaged-Open.");
    closePreview();
    preview("Sans");
    EXPECT_GT(ink().pixels, 100);
    closePreview();
    harness::processPending(App());
    EXPECT_EQ(WithoutLibraryWarnings(gStderr), "") << "nothing on standard error";
}

// Large samples are shown whole: the dialog grows for a row higher than
// its area, and the area takes the room the dialog is given.
TEST_F(Preview, LargeSamplesAreShownWholeInAnAreaThatTakesTheDialogsRoom)
{
    if (!withAgent())
        GTEST_SKIP() << "without an agent nothing is drawn";
    preview("Sans");
    Widget area = child("*fontwidget");
    Ink at36 = ink();
    ASSERT_GT(at36.pixels, 500);
    for (const char* size : {"55", "200", "36"}) {
        SCOPED_TRACE(size);
        Ink drawn = atSize(size);
        Dimension height = 0;
        XtVaGetValues(area, XmNheight, &height, nullptr);
        EXPECT_GT(drawn.top, 0) << "the tops of the letters are inside the area";
        EXPECT_LT(drawn.bottom, height - 1) << "and their feet";
        // The row's first glyphs (the ampersand and the figures) are as high
        // as two thirds of the size at least.
        EXPECT_GT(drawn.height(), atoi(size) * 2 / 3);
        // Seen on the screen: the area is no higher than its window shows.
        Widget clip = nullptr;
        XtVaGetValues(child("*sampleWindow"), XmNclipWindow, &clip, nullptr);
        Dimension shownHeight = 0;
        XtVaGetValues(clip, XmNheight, &shownHeight, nullptr);
        EXPECT_GE(shownHeight, drawn.bottom + 1) << "no scrolling needed on this screen";
        Dimension shownWidth = 0, areaWidth = 0;
        XtVaGetValues(clip, XmNwidth, &shownWidth, nullptr);
        XtVaGetValues(area, XmNwidth, &areaWidth, nullptr);
        EXPECT_EQ(shownWidth, areaWidth) << "the area is as wide as its window shows: nothing to scroll across";
    }

    Dimension before = 0, after = 0, shellHeight = 0;
    XtVaGetValues(area, XmNheight, &before, nullptr);
    Widget shell = harness::shellOf(area);
    XtVaGetValues(shell, XmNheight, &shellHeight, nullptr);
    XtVaSetValues(shell, XmNheight, static_cast<Dimension>(shellHeight + 200), nullptr);
    harness::processPending(App());
    XtVaGetValues(area, XmNheight, &after, nullptr);
    EXPECT_GE(after, before + 190) << "the area takes the room the dialog is given";
    Ink larger = ink();
    EXPECT_NEAR((larger.top + larger.bottom) / 2.0, after / 2.0, 20) << "the row stands in its middle";
    XtVaSetValues(shell, XmNheight, shellHeight, nullptr);
    harness::processPending(App());
}

// A preview copy far larger than a font can be is refused before it is
// read: nothing of it is held in memory or copied into a scratch file, and
// the previewer stays as it was. (A sparse file stands for a huge copy.)
TEST_F(Preview, APreviewCopyLargerThanAFontIsRefusedUnread)
{
    preview("Roman");
    closePreview();
    const char* macName = FindMacFontName("z0_mi");
    const std::string copy = previewPath("z0_mi___", 11001, macName ? macName : "");
    const std::string kept = copy + ".kept";
    ASSERT_EQ(0, rename(copy.c_str(), kept.c_str()));
    const off_t huge = off_t(1) << 30;
    int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, huge));
    close(fd);

    preview("Script");
    EXPECT_EQ("Preview Error: Error obtaining information for: " + copy +
                  "\nIt holds 1073741824 bytes, more than a font can (8 MB at most).",
              TakeShownDialog("ErrorDialog"));
    EXPECT_FALSE(shown());
    EXPECT_EQ(theQenApp->fontPreview()->fontName(), "NimbusRoman-Regular");
    // No scratch file took a copy of it.
    ScratchFile probe("probe");
    ASSERT_TRUE(probe.made());
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(probe.path()).parent_path(), error)) {
        if (entry.is_regular_file(error)) {
            EXPECT_LT(entry.file_size(error), uintmax_t(1) << 24) << entry.path();
        }
    }

    ASSERT_EQ(0, rename(kept.c_str(), copy.c_str()));
    closePreview();
}

// What the printer received, drawn by Ghostscript into a grey map: the
// number of dark pixels.
int darkPixels(const std::string& postscript, const TempDir& dir)
{
    std::string page = dir / "page.pgm";
    harness::ChildResult drawn =
        harness::runChild({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-r72",
                           "-sOutputFile=" + page, postscript});
    EXPECT_TRUE(drawn.exited && drawn.exitCode == 0) << drawn.output;
    std::string data = ReadWholeFile(page);
    // The header's numbers, after "P5" and any comment lines.
    std::istringstream header(data);
    std::vector<int> numbers;
    for (std::string line; numbers.size() < 3 && std::getline(header, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        for (std::string word; words >> word;)
            if (word != "P5")
                numbers.push_back(atoi(word.c_str()));
    }
    EXPECT_EQ(numbers.size(), 3u);
    size_t pixels = numbers.size() == 3 ? size_t(numbers[0]) * size_t(numbers[1]) : 0;
    size_t start = data.size() - std::min(pixels, data.size());
    int dark = 0;
    for (size_t i = start; i < data.size(); i++)
        dark += static_cast<unsigned char>(data[i]) < 128;
    return dark;
}

TEST_F(Preview, PrintSampleSendsThePreviewedFontToThePrinter)
{
    if (!withAgent())
        GTEST_SKIP() << "without an agent the sample cannot be printed";
    preview("Roman");
    TempDir tmp;
    const std::string kept = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    size_t before = gCups->jobFiles("Alpha").size();
    XmTextFieldSetString(child("*printertextfield"), const_cast<char*>("Alpha"));
    ASSERT_TRUE(harness::pressButton(child("*printSample")));
    harness::processPending(App());
    setenv("TMPDIR", kept.c_str(), 1);
    EXPECT_FALSE(shown()) << "the dialog goes down once the sample is printed";
    EXPECT_TRUE(fs::is_empty(tmp.path())) << "the PFA copy is removed";
    ASSERT_TRUE(gCups->waitForJobs("Alpha", before + 1, 30000)) << gCups->log();
    std::string job = gCups->jobFiles("Alpha").back();
    std::string sent = ReadWholeFile(job);
    EXPECT_TRUE(Holds(sent, "/FontName /NimbusRoman-Regular def")) << "the font goes with it";

    harness::PrintedText text = harness::readPrintedText(job);
    ASSERT_TRUE(text.rendered) << text.messages;
    EXPECT_TRUE(Holds(text.all(), "NimbusRoman-Regular"));
    // Drawn with the preview copy, the page holds far less ink than with
    // the interpreter's whole font of the same name.
    TempDir dir;
    WriteWholeFile(dir / "sample.ps", sent);
    std::string whole = sent;
    size_t begin = whole.find("%%BeginResource: font"), end = whole.find("%%EndResource");
    ASSERT_NE(end, std::string::npos);
    whole.erase(begin, end - begin);
    WriteWholeFile(dir / "whole.ps", whole);
    int copy = darkPixels(dir / "sample.ps", dir), full = darkPixels(dir / "whole.ps", dir);
    EXPECT_GT(copy, 0);
    EXPECT_LT(copy, full * 7 / 10) << copy << " against " << full;
}

// A recording printer script: every argument it was given on a line of its own.
TEST_F(Preview, ThePrinterNameReachesTheScriptAsOneArgument)
{
    if (!withAgent())
        GTEST_SKIP() << "without an agent the sample cannot be printed";
    TempDir root;
    fs::create_directories(root / "scripts");
    WriteWholeFile(root / "scripts/qenprt.scr",
                   "for a in \"$@\"; do echo \"[$a]\"; done > \"${0%/*}/../log\"\n"
                   "head -c 2 \"$3\" >> \"${0%/*}/../log\"\n");
    XrmDatabase database = XrmGetDatabase(XtDisplay(Top()));
    XrmPutStringResource(&database, "qen*rootDirectory", root.path().c_str());
    theQenApp->readApplicationResources();
    preview("Sans");
    XmTextFieldSetString(child("*printertextfield"), const_cast<char*>("my 'odd' printer"));
    ASSERT_TRUE(harness::pressButton(child("*printSample")));
    harness::processPending(App());
    std::vector<std::string> lines = harness::fileLines(root / "log");
    ASSERT_EQ(lines.size(), 5u) << ReadWholeFile(root / "log");
    EXPECT_EQ(lines[0], "[PrintSample]");
    EXPECT_EQ(lines[1], "[my 'odd' printer]");
    EXPECT_EQ(lines[3], "[NimbusSans-Regular]");
    EXPECT_EQ(lines[4], "%!") << "a PFA file";

    // Without a scripts directory nothing runs, and the user is told.
    XrmPutStringResource(&database, "qen*rootDirectory", (root / "none").c_str());
    theQenApp->readApplicationResources();
    preview("Sans");
    ASSERT_TRUE(harness::pressButton(child("*printSample")));
    EXPECT_EQ(TakeShownDialog("ErrorDialog"), "Print Error: Can't find scripts directory.");
    XrmPutStringResource(&database, "qen*rootDirectory", SampleDisc().c_str());
    theQenApp->readApplicationResources();
}

TEST_F(Preview, WithoutDisplayPostScriptTheFactsAreShownAndNothingElseChanges)
{
    if (withAgent())
        GTEST_SKIP() << "the agent is there";
    EXPECT_FALSE(theQenApp->hasDisplayPostScript());
    FontPreview* p = preview("Roman");
    ASSERT_TRUE(shown());
    EXPECT_EQ(p->context(), nullptr);
    EXPECT_EQ(WithoutLibraryWarnings(gStderr), "No DPS Extension\n");
    EXPECT_TRUE(Holds(MessageOf(p->widget()), "Name:             NimbusRoman-Regular\n"));
    EXPECT_EQ(harness::labelText(child("*fontwidget_label")), "No DPS Extension");
    for (const char* control : {"*size_label", "*display_size_tf", "*scrollbar", "*printSample",
                                "*printerform.printerform"})
        EXPECT_FALSE(XtIsSensitive(child(control))) << control;
    EXPECT_EQ(ink().pixels, 0);
    closePreview();

    // The rest of the program goes on as before.
    preview("Sans");
    EXPECT_EQ(p->fontName(), "NimbusSans-Regular");
    closePreview();
    AddToOrder("Preview Fonts", {"Roman"});
    EXPECT_EQ(RequestRows(), std::vector<std::string>{"101-01 Roman"});
    EmptyRequestList();
}
