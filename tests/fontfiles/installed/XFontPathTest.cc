// fonts.dir and fonts.alias as the X server reads them: a directory of
// installed URW fonts on the font path of a private Xvfb.
#include <gtest/gtest.h>

#include "FontsDirFile.h"
#include "Harness.h"
#include "RecordingHost.h"
#include "InstalledFixtures.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <vector>

namespace {

// Installs URW fonts into a temporary directory, has MakeFontsDir write the index files there, and
// asks a private X server what it makes of them. The tests go from fonts.dir as text to the names
// the server lists, then to fonts opened by pattern and by alias. Fonts must be installed before
// MakeFontsDir runs, and the index must be complete before the server is given the directory. Two
// tests name the directory when they start the server; the third adds it to a running one, so that
// a refusal comes back as an X error. Names from fonts.dir are put in lower case before they are
// compared.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return tolower(c); });
    return s;
}

// The FONT property holds an atom, not text, so a second request turns it into the name. A font
// without the property gives "", which fails the callers' prefix checks and shows as an empty name
// in their messages.
std::string FontProperty(Display* display, XFontStruct* font)
{
    unsigned long atom = 0;
    if (!XGetFontProperty(font, XA_FONT, &atom))
        return "";
    char* name = XGetAtomName(display, atom);
    std::string text = name ? name : "";
    XFree(name);
    return text;
}

TEST(XFontPath, ServerListsResolvesAndScalesTheInstalledFonts)
{
    TempDir dir;
    for (const char* font : {"NimbusSans-Bold", "NimbusMonoPS-Regular", "URWGothic-BookOblique",
                             "D050000L"})
        InstallUrwPackage(dir.path(), font);
    InstallHost host = RecordingInstallerHost("", "");
    MakeFontsDir(&host, dir.path().c_str());

    // The built-ins element stays in front so that the server still finds the fonts it needs for
    // itself, whatever the directory under test holds.
    harness::PrivateXvfb xvfb({"-fp", "built-ins," + dir.path()});
    ASSERT_TRUE(xvfb.started());
    Display* display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);

    // The count on the first line of fonts.dir has no space and is skipped. Each other line is
    // split at its first space: "a.pfa -vorel-x" gives "-vorel-x". Two equal names would merge in
    // the set and fail the check for 4.
    std::set<std::string> expected;
    for (const std::string& line : Lines(ReadWholeFile(dir / "fonts.dir")))
        if (line.find(' ') != std::string::npos)
            expected.insert(Lower(line.substr(line.find(' ') + 1)));
    ASSERT_EQ(expected.size(), 4u);
    int count = 0;
    // The limit of 100 is well above the four names expected, so a surplus name would be listed
    // rather than cut off. When nothing matches, the count is 0 and the set is empty.
    char** names = XListFonts(display, "-vorel-*", 100, &count);
    std::set<std::string> listed(names, names + count);
    XFreeFontNames(names);
    EXPECT_EQ(listed, expected);

    // The alias opens the font it names.
    XFontStruct* alias = XLoadQueryFont(display, "NimbusSans-Bold");
    ASSERT_NE(alias, nullptr);
    // rfind with position 0 can match only at the start, so this is a prefix test. The fields
    // after "--" hold sizes and are left open.
    EXPECT_EQ(FontProperty(display, alias).rfind("-vorel-nimbussans-bold-r-normal--", 0), 0u)
        << FontProperty(display, alias);
    XFreeFont(display, alias);

    // Scaled sizes of the outline: 24 pixels, twice that, and a fixed pitch.
    XFontStruct* small = XLoadQueryFont(display, "-vorel-nimbussans-bold-r-normal--24-*-*-*-p-*-vorel-fontspecific");
    XFontStruct* large = XLoadQueryFont(display, "-vorel-nimbussans-bold-r-normal--48-*-*-*-p-*-vorel-fontspecific");
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    // Ascent plus descent is near the pixel size but need not equal it, hence the range 22 to 32.
    // The large font is held against the measured small one, with 3 pixels for rounding: a small
    // height of 28 allows 53 to 59.
    int smallHeight = small->ascent + small->descent;
    EXPECT_GE(smallHeight, 22);
    EXPECT_LE(smallHeight, 32);
    EXPECT_NEAR(large->ascent + large->descent, 2 * smallHeight, 3);
    XFreeFont(display, small);
    XFreeFont(display, large);

    XFontStruct* mono = XLoadQueryFont(display, "-vorel-nimbusmonops-regular-r-normal--20-*-*-*-m-*-vorel-fontspecific");
    ASSERT_NE(mono, nullptr);
    // Equal smallest and largest advance widths mean that every character is equally wide, which
    // is what the "m" in the pattern asks for.
    EXPECT_EQ(mono->min_bounds.width, mono->max_bounds.width);
    XFreeFont(display, mono);
    XCloseDisplay(display);
}

// The 35 URW fonts, by name.
const char* const kUrwFonts[] = {
    "C059-BdIta", "C059-Bold", "C059-Italic", "C059-Roman", "D050000L",
    "NimbusMonoPS-Bold", "NimbusMonoPS-BoldItalic", "NimbusMonoPS-Italic",
    "NimbusMonoPS-Regular", "NimbusRoman-Bold", "NimbusRoman-BoldItalic", "NimbusRoman-Italic",
    "NimbusRoman-Regular", "NimbusSans-Bold", "NimbusSans-BoldItalic", "NimbusSans-Italic",
    "NimbusSans-Regular", "NimbusSansNarrow-Bold", "NimbusSansNarrow-BoldOblique",
    "NimbusSansNarrow-Oblique", "NimbusSansNarrow-Regular", "P052-Bold", "P052-BoldItalic",
    "P052-Italic", "P052-Roman", "StandardSymbolsPS", "URWBookman-Demi", "URWBookman-DemiItalic",
    "URWBookman-Light", "URWBookman-LightItalic", "URWGothic-Book", "URWGothic-BookOblique",
    "URWGothic-Demi", "URWGothic-DemiOblique", "Z003-MediumItalic",
};

// The bits of a word drawn in the font at 40 pixels, or "" when the server
// has no font of that name.
std::string Drawn(Display* display, const std::string& pattern)
{
    XFontStruct* font = XLoadQueryFont(display, pattern.c_str());
    if (!font)
        return "";
    const int width = 240, height = 64;
    // With a depth of 1 each pixel is a single bit, so the result does not depend on the colours
    // or depth of the screen. The graphics context is made for this pixmap because it must match
    // its depth.
    Pixmap pixmap = XCreatePixmap(display, DefaultRootWindow(display), width, height, 1);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    // A new pixmap has undefined contents. Unless it is cleared first, two drawings of the same
    // face could differ.
    XSetForeground(display, gc, 0);
    XFillRectangle(display, pixmap, gc, 0, 0, width, height);
    XSetForeground(display, gc, 1);
    XSetFont(display, gc, font->fid);
    // The baseline at row 48 leaves 16 rows below it for the tails of the two g's.
    XDrawString(display, pixmap, gc, 4, 48, "Regal fog", 9);
    XImage* image = XGetImage(display, pixmap, 0, 0, width, height, 1, XYPixmap);
    std::string bits;
    // The string has 240 * 64 = 15360 characters even when nothing was drawn, so "" can only mean
    // that no font was found.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            bits += XGetPixel(image, x, y) ? '#' : '.';
    XDestroyImage(image);
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    XFreeFont(display, font);
    return bits;
}

// Every face of a family its own X name: the upright face asked for by its
// name is the upright one, the italic by its name the italic one.
TEST(XFontPath, TheThirtyFiveUrwFontsGetThirtyFiveNames)
{
    TempDir dir;
    for (const char* font : kUrwFonts)
        InstallUrwPackage(dir.path(), font);
    InstallHost host = RecordingInstallerHost("", "");
    // Only the output of MakeFontsDir is captured; reading it back also ends the capture.
    testing::internal::CaptureStderr();
    MakeFontsDir(&host, dir.path().c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no clash to settle";

    std::set<std::string> names;
    std::vector<std::string> lines = Lines(ReadWholeFile(dir / "fonts.dir"));
    ASSERT_EQ(lines.size(), std::size(kUrwFonts) + 1);
    // Starts at 1 to pass over the count line. Lower case makes two names that differ only in
    // capitals count as one, as they would for the server.
    for (size_t i = 1; i < lines.size(); i++)
        names.insert(Lower(lines[i].substr(lines[i].find(' ') + 1)));
    EXPECT_EQ(names.size(), std::size(kUrwFonts));
    for (const char* name : {"-vorel-nimbusroman-regular-r-normal--0-0-0-0-p-0-vorel-fontspecific",
                             "-vorel-nimbusroman-regular-i-normal--0-0-0-0-p-0-vorel-fontspecific",
                             "-vorel-nimbusroman-bold-i-normal--0-0-0-0-p-0-vorel-fontspecific",
                             "-vorel-c059-bold-r-normal--0-0-0-0-p-0-vorel-fontspecific",
                             "-vorel-c059-bold-i-normal--0-0-0-0-p-0-vorel-fontspecific"})
        EXPECT_EQ(names.count(name), 1u) << name;

    harness::PrivateXvfb xvfb({"-fp", "built-ins," + dir.path()});
    ASSERT_TRUE(xvfb.started());
    Display* display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);
    int count = 0;
    char** listed = XListFonts(display, "-vorel-*", 100, &count);
    XFreeFontNames(listed);
    // Only the count is wanted, so the list can be freed before this check.
    EXPECT_EQ(count, static_cast<int>(std::size(kUrwFonts)));

    const struct {
        const char* upright;
        const char* italic;
        const char* italicAlias;
    } pairs[] = {
        {"-vorel-nimbusroman-regular-r-normal--40-*-*-*-p-*-vorel-fontspecific",
         "-vorel-nimbusroman-regular-i-normal--40-*-*-*-p-*-vorel-fontspecific",
         "NimbusRoman-Italic"},
        {"-vorel-c059-bold-r-normal--40-*-*-*-p-*-vorel-fontspecific",
         "-vorel-c059-bold-i-normal--40-*-*-*-p-*-vorel-fontspecific", "C059-BdIta"},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.italicAlias);
        std::string upright = Drawn(display, pair.upright);
        std::string italic = Drawn(display, pair.italic);
        ASSERT_NE(upright, "");
        ASSERT_NE(italic, "");
        // Both patterns could open a font and still reach the same face; different pixels rule
        // that out.
        EXPECT_NE(upright, italic) << "two faces draw differently";
        XFontStruct* alias = XLoadQueryFont(display, pair.italicAlias);
        ASSERT_NE(alias, nullptr);
        std::string name = FontProperty(display, alias);
        XFreeFont(display, alias);
        // Cuts the pattern before its size fields, for example to "-vorel-c059-bold-i-normal". The
        // pattern has wildcards there and the opened font has numbers, so only this stem can be
        // compared.
        std::string italicStem = std::string(pair.italic).substr(0, std::string(pair.italic).find("--"));
        EXPECT_EQ(name.rfind(italicStem + "--", 0), 0u) << name;
    }
    XCloseDisplay(display);
}

// A URW font in a package of its own under another FontName and /Weight.
void InstallRenamed(const std::string& resourceDir, const std::string& fontName,
                    const std::string& weight)
{
    std::string pfa = resourceDir + "/renamed.pfa";
    WriteUrwPfa("NimbusSans-Regular", pfa);
    std::string text = ReadWholeFile(pfa);
    // The plain copy was needed only for its text; it goes away so that the package is the one
    // font left from this call.
    std::remove(pfa.c_str());
    // Changes the first occurrence only. The ASSERT returns from the lambda, not from
    // InstallRenamed: a missing text is recorded as a failure and the installation goes on.
    auto replace = [&text](const std::string& from, const std::string& to) {
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("/FontName /NimbusSans-Regular", "/FontName /" + fontName);
    replace("/Weight (Regular)", "/Weight (" + weight + ")");
    std::string package = resourceDir + "/fonts/" + fontName + ".font";
    // From the second font on this directory exists already, so the result is not checked. The
    // package directory below must be new, which requires a different fontName in each call, and
    // one without a slash.
    mkdir((resourceDir + "/fonts").c_str(), 0755);
    ASSERT_EQ(mkdir(package.c_str(), 0755), 0) << fontName;
    WriteWholeFile(package + "/" + fontName + ".pfa", text);
}

std::vector<std::string> FontPath(Display* display)
{
    int count = 0;
    char** path = XGetFontPath(display, &count);
    std::vector<std::string> elements(path, path + count);
    XFreeFontPath(path);
    return elements;
}

// An Xlib error handler gets no argument of the caller's, so the code is handed over in a global.
// It must be set to 0 before the request that is watched.
int gXError;
int NoteXError(Display*, XErrorEvent* event)
{
    gXError = event->error_code;
    return 0;
}

// Whatever a font file names itself and its weight, the server takes the
// directory and opens every font by its alias, hers among the others.
TEST(XFontPath, NothingAFontSaysKeepsTheServerFromReadingTheDirectory)
{
    // The rows hold quotes and backslashes, a leading '!', which starts a comment in fonts.alias,
    // wildcards and the '-' that separates fields, Latin-1 bytes and control bytes. The last row
    // is ordinary and shows that its neighbours do it no harm.
    const struct {
        const char* fontName;
        const char* weight;
    } fonts[] = {
        {"Quote\"Name", "Bo\"ld"},
        {"Back\\slash-Bold", "Semi\\Bold"},
        {"!Bang-Regular", "Wild*?,-card"},
        {"Caf\xe9\xc9-Regular", "\x01Ctl\x7f"},
        {"Plain-Regular", "Regular"},
    };
    TempDir dir;
    for (const auto& font : fonts)
        InstallRenamed(dir.path(), font.fontName, font.weight);
    InstallHost host = RecordingInstallerHost("", "");
    MakeFontsDir(&host, dir.path().c_str());

    harness::PrivateXvfb xvfb;
    ASSERT_TRUE(xvfb.started());
    Display* display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);
    // XSetFontPath replaces the whole path, so the present elements are read first and sent again
    // with the new one at the end.
    std::vector<std::string> path = FontPath(display);
    path.push_back(dir.path());
    // These pointers lead into the strings of path, which must not change or go away before
    // XSetFontPath has been called.
    std::vector<char*> elements;
    for (std::string& element : path)
        elements.push_back(&element[0]);
    gXError = 0;
    XErrorHandler kept = XSetErrorHandler(NoteXError);
    XSetFontPath(display, elements.data(), static_cast<int>(elements.size()));
    // Errors arrive later than the request that caused them. Without the sync, the old handler
    // could be back in place when the error comes, and Xlib's default handler ends the program.
    XSync(display, False);
    XSetErrorHandler(kept);
    EXPECT_EQ(gXError, 0) << "the server refused the directory\n"
                          << ReadWholeFile(dir / "fonts.dir") << ReadWholeFile(dir / "fonts.alias");
    EXPECT_EQ(FontPath(display).back(), dir.path());

    int count = 0;
    char** listed = XListFonts(display, "-vorel-*", 100, &count);
    XFreeFontNames(listed);
    EXPECT_EQ(count, static_cast<int>(std::size(fonts)));
    for (const auto& font : fonts) {
        XFontStruct* opened = XLoadQueryFont(display, font.fontName);
        EXPECT_NE(opened, nullptr) << "no font under the alias " << font.fontName;
        // The check above does not stop the test, so that each remaining alias is still tried; a
        // null font must therefore be passed over here.
        if (opened)
            XFreeFont(display, opened);
    }
    XCloseDisplay(display);
}

} // namespace
