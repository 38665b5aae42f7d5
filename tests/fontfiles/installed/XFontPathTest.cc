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
#include <set>

namespace {

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return tolower(c); });
    return s;
}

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

    harness::PrivateXvfb xvfb({"-fp", "built-ins," + dir.path()});
    ASSERT_TRUE(xvfb.started());
    Display* display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);

    std::set<std::string> expected;
    for (const std::string& line : Lines(ReadWholeFile(dir / "fonts.dir")))
        if (line.find(' ') != std::string::npos)
            expected.insert(Lower(line.substr(line.find(' ') + 1)));
    ASSERT_EQ(expected.size(), 4u);
    int count = 0;
    char** names = XListFonts(display, "-vorel-*", 100, &count);
    std::set<std::string> listed(names, names + count);
    XFreeFontNames(names);
    EXPECT_EQ(listed, expected);

    // The alias opens the font it names.
    XFontStruct* alias = XLoadQueryFont(display, "NimbusSans-Bold");
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(FontProperty(display, alias).rfind("-vorel-nimbussans-bold-r-normal--", 0), 0u)
        << FontProperty(display, alias);
    XFreeFont(display, alias);

    // Scaled sizes of the outline: 24 pixels, twice that, and a fixed pitch.
    XFontStruct* small = XLoadQueryFont(display, "-vorel-nimbussans-bold-r-normal--24-*-*-*-p-*-vorel-fontspecific");
    XFontStruct* large = XLoadQueryFont(display, "-vorel-nimbussans-bold-r-normal--48-*-*-*-p-*-vorel-fontspecific");
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    int smallHeight = small->ascent + small->descent;
    EXPECT_GE(smallHeight, 22);
    EXPECT_LE(smallHeight, 32);
    EXPECT_NEAR(large->ascent + large->descent, 2 * smallHeight, 3);
    XFreeFont(display, small);
    XFreeFont(display, large);

    XFontStruct* mono = XLoadQueryFont(display, "-vorel-nimbusmonops-regular-r-normal--20-*-*-*-m-*-vorel-fontspecific");
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->min_bounds.width, mono->max_bounds.width);
    XFreeFont(display, mono);
    XCloseDisplay(display);
}

} // namespace
