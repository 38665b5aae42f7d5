// Drawing through the agent: PostScript painted into windows and pixmaps of
// a real X server changes exactly the pixels it paints, through the
// client's GC and clip, into the drawable its graphics state names.
#include "AgentFixture.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include <X11/Xproto.h>
#include <X11/Xutil.h>

namespace agenttest {
namespace {

const unsigned long kWhite = 0xffffff;
const unsigned long kBlack = 0x000000;
const unsigned long kTeal = 0x336699;

class DrawingTest : public AgentTest {};

// Pixels of `color` inside and outside a box (x0 <= x < x1, y0 <= y < y1).
struct Count {
    long inside = 0, outside = 0;
};
Count countColor(const Pixels& p, unsigned long color, int x0, int y0, int x1, int y1)
{
    Count c;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) == color)
                (x >= x0 && x < x1 && y >= y0 && y < y1 ? c.inside : c.outside)++;
    return c;
}

// Pixels that differ between two captures, inside and outside a box.
Count countChanged(const Pixels& before, const Pixels& after, int x0, int y0, int x1, int y1)
{
    Count c;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            if (before.at(x, y) != after.at(x, y))
                (x >= x0 && x < x1 && y >= y0 && y < y1 ? c.inside : c.outside)++;
    return c;
}

// A rectangle x 20..80 and y (upwards) 20..50, then a word in a URW font from
// x 100 on the baseline 40.
const char* kRectAndText =
    "0 setgray 20 20 60 30 rectfill\n"
    "/NimbusSans-Regular findfont 24 scalefont setfont 100 40 moveto (Hello) show\n";

// What kRectAndText leaves on a 200 x 100 drawable of `background` whose
// user space starts at its bottom-left corner.
void expectRectAndText(const Pixels& p, unsigned long background)
{
    // The rectangle is rows 50..80 from the top.
    Count rect = countColor(p, kBlack, 20, 50, 80, 80);
    EXPECT_EQ(rect.inside, 60 * 30);
    // Glyphs stand between the baseline (row 60) and 24 points above it.
    Count text = countColor(p, kBlack, 100, 36, 200, 66);
    EXPECT_GT(text.inside, 150);
    EXPECT_EQ(rect.outside, text.inside) << "black outside the rectangle and the text";
    Count rest = countColor(p, background, 0, 0, 0, 0);
    // Glyph edges are black or the background: no anti-aliasing in between.
    EXPECT_EQ(rest.outside, 200 * 100 - rect.inside - text.inside);
}

TEST_F(DrawingTest, RectangleAndTextInAWindowAndInAPixmap)
{
    Window window = makeWindow(display, 10, 10, 200, 100, kWhite);
    // User space origin 100 pixels down: the window's bottom-left corner.
    uint32_t toWindow = createContext(window, 0, 0, 100);
    run(toWindow, kRectAndText);
    expectRectAndText(capture(display, window, 200, 100), kWhite);
    harness::runChild({"import", "-display", server->display(), "-window", "root",
                       std::string(std::getenv("QEN_BINARY_DIR")) + "/dpsagent-drawing.png"});

    Pixmap pixmap = XCreatePixmap(display, window, 200, 100, unsigned(DefaultDepth(display, 0)));
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XSetForeground(display, gc, kTeal);
    XFillRectangle(display, pixmap, gc, 0, 0, 200, 100);
    XSync(display, False);
    uint32_t toPixmap = createContext(pixmap, 0, 0, 100);
    run(toPixmap, kRectAndText);
    expectRectAndText(capture(display, pixmap, 200, 100), kTeal);
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
}

TEST_F(DrawingTest, OnlyWhatIsPaintedChangesWhiteIncluded)
{
    // Stripes drawn by the client itself; PostScript paints a white box over
    // the middle and a thin black line across.
    Window window = makeWindow(display, 10, 120, 200, 100, kWhite);
    GC gc = XCreateGC(display, window, 0, nullptr);
    for (int x = 0; x < 200; x += 10) {
        XSetForeground(display, gc, x % 20 ? kWhite : kTeal);
        XFillRectangle(display, window, gc, x, 0, 10, 100);
    }
    XSync(display, False);
    Pixels before = capture(display, window, 200, 100);
    uint32_t cxid = createContext(window, 0, 0, 100);
    run(cxid, "1 setgray 50 25 100 50 rectfill 0 setgray 0 2 200 1 rectfill\n");
    Pixels after = capture(display, window, 200, 100);
    // The box (rows 25..75): teal stripes inside it became white.
    EXPECT_EQ(countColor(after, kWhite, 50, 25, 150, 75).inside, 100 * 50);
    // The line is row 97 (y 2 up from the bottom).
    EXPECT_EQ(countColor(after, kBlack, 0, 97, 200, 98).inside, 200);
    EXPECT_EQ(countChanged(before, after, 50, 25, 150, 75).inside, 50 * 50)
        << "half the stripes in the box were teal";
    Count changed = countChanged(before, after, 0, 97, 200, 98);
    EXPECT_EQ(changed.inside + changed.outside, 200 + 50 * 50)
        << "outside the box only the line changes";
    XFreeGC(display, gc);
}

// The marks of one batch go back together, whatever their shapes and their
// order: a tall narrow bar after a small square, a wide flat one after a
// tall one, reaching lower and further right than everything before them.
TEST_F(DrawingTest, EveryMarkOfABatchGoesBackWhateverItsShape)
{
    struct Case {
        const char* what;
        const char* postscript;  // y upwards from the bottom of a 100 x 100 window
        int x0, y0, x1, y1;      // rows from the top: the last mark
    } cases[] = {
        {"a tall bar after a square", "0 90 10 10 rectfill 50 0 4 100 rectfill", 50, 0, 54, 100},
        {"a flat bar below a tall one", "90 40 4 60 rectfill 0 5 100 3 rectfill", 0, 92, 100, 95},
        {"a square right of and below a dot", "0 99 1 1 rectfill 60 0 40 40 rectfill", 60, 60, 100,
         100},
    };
    int y = 240;
    for (const Case& c : cases) {
        Window window = makeWindow(display, 10, y, 100, 100, kWhite);
        y += 110;
        uint32_t cxid = createContext(window, 0, 0, 100);
        run(cxid, std::string("0 setgray ") + c.postscript + "\n");
        Pixels after = capture(display, window, 100, 100);
        Count last = countColor(after, kBlack, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(last.inside, (c.x1 - c.x0) * (c.y1 - c.y0)) << c.what;
        XDestroyWindow(display, window);
    }
}

TEST_F(DrawingTest, TheClientsGCClipLimitsThePainting)
{
    Window window = makeWindow(display, 220, 10, 100, 100, kWhite);
    // A clip mask: only the left half of the window may change.
    Pixmap mask = XCreatePixmap(display, window, 100, 100, 1);
    GC maskGC = XCreateGC(display, mask, 0, nullptr);
    XSetForeground(display, maskGC, 0);
    XFillRectangle(display, mask, maskGC, 0, 0, 100, 100);
    XSetForeground(display, maskGC, 1);
    XFillRectangle(display, mask, maskGC, 0, 0, 50, 100);
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetClipMask(display, gc, mask);
    XSync(display, False);
    uint32_t gcid = uint32_t(XGContextFromGC(gc));
    uint32_t cxid = createContext(window, gcid, 0, 100);
    // The copy the library sends after creating a context with a GC: plane
    // mask, subwindow mode, clip origin, clip mask and the rectangles flag.
    client->changeGC(gcid, 0x4E8002, {0xffffffff, 0, 0, 0, uint32_t(mask), 0});
    run(cxid, "0 setgray 0 0 100 100 rectfill\n");
    Pixels p = capture(display, window, 100, 100);
    Count black = countColor(p, kBlack, 0, 0, 50, 100);
    EXPECT_EQ(black.inside, 50 * 100);
    EXPECT_EQ(black.outside, 0);

    // A clip of rectangles lives only in the client's GC: the flag tells the
    // agent to take it from there. Now only the top 10 rows may change.
    XRectangle top = {0, 0, 100, 10};
    XSetClipRectangles(display, gc, 0, 0, &top, 1, Unsorted);
    XSync(display, False);
    client->changeGC(gcid, 0x4E8002, {0xffffffff, 0, 0, 0, 0, 1});
    run(cxid, "1 0 0 setrgbcolor 0 0 100 100 rectfill\n");
    p = capture(display, window, 100, 100);
    Count red = countColor(p, 0xff0000, 0, 0, 100, 10);
    EXPECT_EQ(red.inside, 100 * 10);
    EXPECT_EQ(red.outside, 0);
    EXPECT_NE(log().find("ChangeGC gc=0x" + [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", gcid);
        return std::string(hex);
    }() + " mask=0x4e8002"), std::string::npos);
    XFreeGC(display, gc);
    XFreeGC(display, maskGC);
    XFreePixmap(display, mask);
}

TEST_F(DrawingTest, TheDrawableFollowsTheGraphicsState)
{
    Window first = makeWindow(display, 10, 240, 100, 100, kWhite);
    Window second = makeWindow(display, 120, 240, 100, 100, kWhite);
    uint32_t cxid = createContext(first, 0, 0, 100);
    std::string secondId = std::to_string(second);
    auto got = run(cxid,
                   // Inside gsave the context paints the second window with
                   // its own offset; grestore brings the first one back.
                   "gsave currentXgcdrawable pop pop pop " + secondId +
                       " 0 50 setXgcdrawable initmatrix 0 setgray 0 0 10 10 rectfill\n"
                       "/other gstate def grestore 0 setgray 0 0 20 20 rectfill\n"
                       "other setgstate 0 0 1 0 setrgbcolor 40 0 10 10 rectfill\n"
                       "currentXgcdrawable 4 array astore 0 printobject flush\n");
    Pixels one = capture(display, first, 100, 100);
    Pixels two = capture(display, second, 100, 100);
    // First window: the 20 x 20 square at its bottom-left corner.
    EXPECT_EQ(countColor(one, kBlack, 0, 80, 20, 100).inside, 400);
    EXPECT_EQ(countColor(one, kBlack, 0, 0, 0, 0).outside, 400);
    // Second window: origin 50 down; the black square and, through the saved
    // gstate, the green one.
    EXPECT_EQ(countColor(two, kBlack, 0, 40, 10, 50).inside, 100);
    EXPECT_EQ(countColor(two, 0x00ff00, 40, 40, 50, 50).inside, 100);
    EXPECT_EQ(countColor(two, kWhite, 0, 0, 0, 0).outside, 100 * 100 - 200);
    // currentXgcdrawable: gc, drawable, x, y of the gstate in force.
    std::string result = outputOf(got, cxid);
    ASSERT_GE(result.size(), 4u + 8 + 32);
    auto value = [&](int element) {
        const unsigned char* o = reinterpret_cast<const unsigned char*>(result.data()) + 4 + 8 + 8 * element;
        return uint32_t(o[4]) << 24 | uint32_t(o[5]) << 16 | uint32_t(o[6]) << 8 | o[7];
    };
    EXPECT_EQ(value(1), uint32_t(second));
    EXPECT_EQ(value(3), 50u);
}

// A window that grows after its context was made: until the context is
// bound to it again, painting stops at the size it had; once bound again,
// as a program does when its window is resized, the whole window is painted.
TEST_F(DrawingTest, BoundAgainAfterAResizeTheWholeWindowIsPainted)
{
    Window window = makeWindow(display, 240, 360, 100, 50, kWhite);
    uint32_t cxid = createContext(window, 0, 0, 50);
    run(cxid, "1 setgray 0 0 10 10 rectfill\n"); // the context is under way
    XResizeWindow(display, window, 300, 50);
    XSync(display, False);
    const std::string across = "0 setgray 0 0 300 50 rectfill\n";
    run(cxid, across);
    Count before = countColor(capture(display, window, 300, 50), kBlack, 0, 0, 100, 50);
    EXPECT_EQ(before.inside, 100 * 50);
    EXPECT_EQ(before.outside, 0) << "the context still paints the window as it was";

    std::string rebind = "currentXgcdrawable pop pop pop " + std::to_string(window) +
                         " 0 50 setXgcdrawable\n";
    run(cxid, "1 setgray 0 0 300 50 rectfill\n" + rebind + across);
    Count after = countColor(capture(display, window, 300, 50), kBlack, 0, 0, 300, 50);
    EXPECT_EQ(after.inside, 300 * 50);

    // Smaller again: painting keeps within the window.
    XResizeWindow(display, window, 80, 50);
    XSync(display, False);
    run(cxid, rebind + "1 0 0 setrgbcolor 0 0 300 50 rectfill\n");
    EXPECT_EQ(countColor(capture(display, window, 80, 50), 0xff0000, 0, 0, 80, 50).inside, 80 * 50);
}

TEST_F(DrawingTest, ViewClipAndPartlyVisibleAndUnmappedWindows)
{
    // Half the window hangs off the left edge of the screen.
    Window window = makeWindow(display, -50, 360, 100, 100, kWhite);
    uint32_t cxid = createContext(window, 0, 0, 100);
    run(cxid, "0 setgray 0 0 100 100 rectfill\n");
    // What is on the screen: the window's right half, at the screen's left edge.
    Pixels p = capture(display, DefaultRootWindow(display), 50, 460);
    EXPECT_EQ(countColor(p, kBlack, 0, 360, 50, 460).inside, 50 * 100);

    // A view clip keeps painting inside its rectangle until it is reset.
    Window clipped = makeWindow(display, 240, 360, 100, 100, kWhite);
    uint32_t other = createContext(clipped, 0, 0, 100);
    run(other, "10 10 20 20 rectviewclip 0 setgray 0 0 100 100 rectfill\n");
    p = capture(display, clipped, 100, 100);
    Count black = countColor(p, kBlack, 10, 70, 30, 90);
    EXPECT_EQ(black.inside, 400);
    EXPECT_EQ(black.outside, 0);
    run(other, "initviewclip 0 0 1 setrgbcolor 0 0 100 100 rectfill\n");
    EXPECT_EQ(countColor(capture(display, clipped, 100, 100), 0x0000ff, 0, 0, 0, 0).outside,
              100 * 100);

    // An unmapped window gets nothing, and its context lives on.
    XUnmapWindow(display, clipped);
    XSync(display, False);
    auto got = run(other, "0 setgray 0 0 100 100 rectfill (alive) print flush\n");
    EXPECT_EQ(outputOf(got, other), "alive");
    XMapWindow(display, clipped);
    XSync(display, False);
}

TEST_F(DrawingTest, AGoneDrawableEndsQuietlyAndOtherErrorsAreReported)
{
    // At creation, on the agent connection.
    uint32_t cxid = newXid(display);
    uint16_t sequence = client->createContext(cxid, newXid(display), 0x7ffffff0, 0, 0, 0, {});
    Unit reply = client->read();
    ASSERT_TRUE(reply.received);
    EXPECT_TRUE(reply.error);
    EXPECT_EQ(reply.code, 9);  // BadDrawable
    EXPECT_EQ(reply.sequence, sequence);
    EXPECT_EQ(reply.resource, 0x7ffffff0u);

    // A window destroyed while the context draws into it: nothing reaches
    // the client, which never made a request about it, and a new drawable
    // set with setXgcdrawable is drawn into.
    Window window = makeWindow(display, 10, 480, 50, 50, kWhite);
    uint32_t context = createContext(window, 0, 0, 50);
    client->giveInput(context, "0 1 99 { pop 0 0 50 50 rectfill } for\n");
    XDestroyWindow(display, window);
    XSync(display, False);
    Window next = makeWindow(display, 70, 480, 50, 50, kWhite);
    auto got = run(context, "0 0 10 10 rectfill currentXgcdrawable pop pop pop " +
                                std::to_string(next) + " 0 50 setXgcdrawable\n"
                                "0 setgray 0 0 50 50 rectfill (still here) print flush\n");
    for (const auto& m : got)
        EXPECT_NE(m.type, "XERROR") << "error " << m.l[0] << " on 0x" << std::hex << m.l[3];
    EXPECT_EQ(outputOf(got, context), "still here");
    EXPECT_EQ(countColor(capture(display, next, 50, 50), kBlack, 0, 0, 50, 50).inside, 50 * 50);

    // An error of the client's own making still comes back as an X error,
    // with the request the agent made for it: a clip mask that is no pixmap.
    GC gc = XCreateGC(display, next, 0, nullptr);
    XSync(display, False);
    uint32_t gcid = uint32_t(XGContextFromGC(gc));
    uint32_t withGC = createContext(next, gcid, 0, 50);
    run(withGC, "0 setgray 0 0 5 5 rectfill\n");  // the agent's copy of the GC exists now
    const uint32_t bogus = 0x7fffff0;
    client->changeGC(gcid, 0x4E8002, {0xffffffff, 0, 0, 0, bogus, 0});
    got = run(withGC, "0 0 5 5 rectfill\n");
    std::vector<MessageWindow::Message> errors;
    for (const auto& m : got)
        if (m.type == "XERROR")
            errors.push_back(m);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].l[0], uint32_t(BadPixmap));
    EXPECT_EQ(errors[0].l[1], uint32_t(X_ChangeGC)) << "major opcode";
    EXPECT_EQ(errors[0].l[2], 0u) << "minor opcode";
    XFreeGC(display, gc);
}

// A glyph whose procedure fails after setcachedevice, however it is met,
// leaves every later glyph drawable: Ghostscript kept a half-made cache
// entry for it, which failed every glyph of any font (unregistered) once
// the glyph cache was full. Two hundred fonts of 52 glyphs each fill it.
TEST_F(DrawingTest, AGlyphThatFailsLeavesLaterGlyphsDrawableWhenTheGlyphCacheIsFull)
{
    const std::string fonts =
        "/typethree { % name buildchar -> ; a Type 3 font of that name\n"
        "  11 dict begin /BuildChar exch def /FontName 1 index def /FontType 3 def\n"
        "  /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 600 700] def\n"
        "  /Encoding StandardEncoding def currentdict end definefont pop } def\n"
        "/Failing { pop pop 600 0 0 0 600 700 setcachedevice noSuchOperator } typethree\n"
        "/Calling { pop pop 600 0 0 0 500 500 setcachedevice 0 0 500 500 rectfill\n"
        "  { /Failing 12 selectfont 0 0 moveto (A) show } stopped pop } typethree\n";
    const std::string fill =
        "/failed 0 def /nm (Square000) def\n"
        "100 1 299 { nm exch 3 string cvs 6 exch putinterval\n"
        "  nm cvn { pop pop 600 0 0 0 500 500 setcachedevice 0 0 500 500 rectfill } typethree\n"
        "  { nm cvn 30 selectfont 10 40 moveto\n"
        "    (ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz) show } stopped\n"
        "  { /failed failed 1 add def } if } for\n"
        "failed =only ( ) print cachestatus 7 array astore 5 get =only flush\n";
    struct Case {
        const char* how;
        const char* meet;
    } cases[] = {
        {"show", "{ /Failing 12 selectfont 10 10 moveto (A) show } stopped pop\n"},
        {"kshow", "{ /Failing 12 selectfont 10 10 moveto { pop pop } (AB) kshow } stopped pop\n"},
        {"in a glyph of another font, which goes on",
         "/Calling 12 selectfont 10 10 moveto (A) show\n"},
    };
    Window window = makeWindow(display, 0, 0, 200, 100, kWhite);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        uint32_t cxid = createContext(window, 0, 0, 100);
        std::string output = outputOf(run(cxid, fonts + c.meet + fill), cxid);
        std::istringstream words(output);
        int failed = -1, cachedAtMost = 0;
        words >> failed >> cachedAtMost;
        EXPECT_EQ(failed, 0) << output;
        EXPECT_GT(200 * 52, cachedAtMost) << "the glyphs shown did not fill the cache";
    }
}

// The two-master font the build makes (a URW font and a wider, slanted copy)
// given as a context's input, then drawn in instances that makeblendedfont
// makes: each weight vector its own outlines, the same one the same pixels.
TEST_F(DrawingTest, AMultipleMasterFontDrawsTheBlendOfItsWeightVector)
{
    std::string font = readFile(std::string(std::getenv("QEN_BINARY_DIR")) + "/tests/fontpanel/VorelMM.pfa");
    ASSERT_NE(font.find("/WeightVector"), std::string::npos);
    const int width = 400, height = 60;
    Window window = makeWindow(display, 10, 620, width, height, kWhite);
    Pixmap pixmap = XCreatePixmap(display, window, width, height, unsigned(DefaultDepth(display, 0)));
    XSync(display, False);
    uint32_t cxid = createContext(pixmap, 0, 0, height);
    // In pieces: a request carries at most 256 kilobytes.
    for (size_t at = 0; at < font.size(); at += 16384)
        client->giveInput(cxid, font.substr(at, 16384));
    auto got = run(cxid, "\n/VorelMM findfont /WeightVector get ==only flush\n");
    ASSERT_EQ(outputOf(got, cxid), "[1 0]");

    // The word on a white page; the rightmost column with ink.
    auto draw = [&](const std::string& font) {
        run(cxid, "1 setgray 0 0 " + std::to_string(width) + " " + std::to_string(height) +
                      " rectfill 0 setgray " + font + " 30 scalefont setfont 5 20 moveto (Hamburg) show\n");
        return capture(display, pixmap, width, height);
    };
    auto right = [&](const Pixels& p) {
        int last = -1;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.at(x, y) == kBlack)
                    last = std::max(last, x);
        return last;
    };
    auto blend = [](const char* weights) {
        return std::string("/Instance /VorelMM findfont [") + weights + "] makeblendedfont definefont";
    };
    Pixels plain = draw("/VorelMM findfont");
    Pixels first = draw(blend("1 0")), half = draw(blend("0.5 0.5")), second = draw(blend("0 1"));
    Pixels again = draw(blend("1 1"));  // weights count as fractions of their sum
    EXPECT_GT(countColor(first, kBlack, 0, 0, 0, 0).outside, 300);
    EXPECT_EQ(first.values, plain.values) << "the font as given is its first master";
    EXPECT_EQ(again.values, half.values);
    EXPECT_NE(half.values, first.values);
    EXPECT_NE(second.values, half.values);
    // The second master is 1.45 times as wide: the word ends further right.
    EXPECT_LT(right(first) + 20, right(half));
    EXPECT_LT(right(half) + 20, right(second));
    EXPECT_NEAR(right(second) - 5, 1.45 * (right(first) - 5), 8)
        << right(first) << " " << right(half) << " " << right(second);

    // What makeblendedfont refuses.
    got = run(cxid,
              "[ [/VorelMM findfont [1 2 3]] [/VorelMM findfont [1 -1]] [/VorelMM findfont (ab)] "
              "[/NimbusSans-Regular findfont [1 0]] ] "
              "{ aload pop { makeblendedfont pop } stopped { $error /errorname get =only ( ) print clear } if } "
              "forall flush\n");
    EXPECT_EQ(outputOf(got, cxid), "rangecheck rangecheck typecheck invalidfont ");
    XFreePixmap(display, pixmap);
}

// A multiple-master instance asked for by its name (the base font, then a
// design coordinate and the axis name for each axis) is made as a server
// makes it: the coordinate normalized through the font's BlendDesignMap
// (Width 100 to 145) gives the weights, so it draws as makeblendedfont with
// those weights; names that describe no instance of a font are invalidfont.
TEST_F(DrawingTest, AnInstanceNameDrawsTheBlendItsDesignCoordinatesGive)
{
    std::string font = readFile(std::string(std::getenv("QEN_BINARY_DIR")) + "/tests/fontpanel/VorelMM.pfa");
    const int width = 400, height = 60;
    Window window = makeWindow(display, 10, 620, width, height, kWhite);
    Pixmap pixmap = XCreatePixmap(display, window, width, height, unsigned(DefaultDepth(display, 0)));
    XSync(display, False);
    uint32_t cxid = createContext(pixmap, 0, 0, height);
    for (size_t at = 0; at < font.size(); at += 16384)
        client->giveInput(cxid, font.substr(at, 16384));
    auto draw = [&](const std::string& font) {
        run(cxid, "1 setgray 0 0 " + std::to_string(width) + " " + std::to_string(height) +
                      " rectfill 0 setgray " + font + " 30 scalefont setfont 5 20 moveto (Hamburg) show\n");
        return capture(display, pixmap, width, height);
    };
    auto blend = [](const char* weights) {
        return std::string("/Instance /VorelMM findfont [") + weights + "] makeblendedfont definefont";
    };
    const struct {
        const char* name;
        const char* weights;
    } instances[] = {
        {"/VorelMM_100_Width", "1 0"},
        {"/VorelMM_118_Width", "0.6 0.4"},
        {"/VorelMM_145_Width", "0 1"},
        {"/VorelMM_200_Width", "0 1"},  // beyond the map: its last point
    };
    for (const auto& instance : instances) {
        Pixels byName = draw(std::string(instance.name) + " findfont");
        EXPECT_GT(countColor(byName, kBlack, 0, 0, 0, 0).outside, 300) << instance.name;
        EXPECT_EQ(byName.values, draw(blend(instance.weights)).values) << instance.name;
    }
    auto got = run(cxid, "/VorelMM_118_Width findfont dup /FontName get =only ( ) print "
                         "/WeightVector get { 100 mul round cvi =only ( ) print } forall flush\n");
    EXPECT_EQ(outputOf(got, cxid), "VorelMM_118_Width 60 40 ");
    got = run(cxid, "[ /VorelMM_1x_Width /VorelMM_120 /VorelMM_120_Width_130_Weight /NimbusSans-Regular_120_Width "
                    "/Missing_120_Width ] { { findfont pop } stopped { $error /errorname get =only ( ) print } if } "
                    "forall flush\n");
    EXPECT_EQ(outputOf(got, cxid), "invalidfont invalidfont invalidfont invalidfont invalidfont ");
    XFreePixmap(display, pixmap);
}

}  // namespace
}  // namespace agenttest
