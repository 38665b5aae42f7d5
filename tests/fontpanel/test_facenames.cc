// The names of the font model: the family and face a server font is shown
// under (the URW fonts' own FontInfo among the cases), the typographic sort
// key and the order it gives, and the face chosen to match another family's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FontDatabase.h"
#include "ResourceFiles.h"

#include <X11/Xresource.h>

#include <array>
#include <fstream>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Returns the shared copy of the text held by FSBInternName. The tests rely on equal text giving
// the same pointer, so an interned name can be checked by comparing addresses.
String intern(const std::string& s)
{
    return FSBInternName(s.c_str());
}

// Owns its text as std::string, so a result stays valid after the C strings it was copied from are
// freed.
struct Derived {
    std::string family, fullName, face;
};

// Runs DeriveFaceName on one font and returns its three outputs as copies. It also checks on the
// way that family and face are interned, so every test that goes through here covers that rule
// too.
Derived derive(const char* fontName, const char* family, const char* fullName, const char* weight)
{
    String familyOut, faceOut;
    char* fullOut;
    DeriveFaceName(fontName, family, fullName, weight, &familyOut, &fullOut, &faceOut);
    // The copies have to be made before XtFree below, because fullOut is gone after that.
    Derived d{familyOut, fullOut, faceOut};
    // Family and face come back interned.
    EXPECT_EQ(familyOut, intern(d.family));
    // Both sides are String, a plain char pointer, so EXPECT_EQ compares addresses and not text.
    // An equal but separately allocated name would fail here.
    EXPECT_EQ(faceOut, intern(d.face));
    // The full name is the one output that the caller owns. Family and face belong to the intern
    // table and must not be freed.
    XtFree(fullOut);
    return d;
}

// The first four fields stand in the order of derive's arguments. The inner braces of each row
// fill Derived as family, full name, face.
struct DeriveCase {
    const char* fontName;
    const char* family;
    const char* fullName;
    const char* weight;
    Derived expected;
};

TEST(DeriveFaceName, ServerNamesBecomeFamilyAndFace)
{
    // The family can grow from words of the full name, and what follows it becomes the face:
    // "Bodoni" with "Berthold Bodoni Medium" gives "Berthold Bodoni" and "Medium". A trailing
    // number is dropped at exactly five digits, so 12345 goes while 1234 and 123456 stay in both
    // full name and face. When the full name holds nothing but the family, an empty weight gives
    // "Medium", "All" gives "Roman" and "bold" is capitalised.
    const DeriveCase cases[] = {
        {"Times-Roman", "Times", "Times Roman", "Roman", {"Times", "Times Roman", "Roman"}},
        // Foundries the server leaves out of the family.
        {"Garamond-Light", "Garamond", "ITC Garamond Light", "Light", {"ITC Garamond", "ITC Garamond Light", "Light"}},
        {"Garamond-Light", "ITC Garamond", "ITC Garamond Light", "Light",
         {"ITC Garamond", "ITC Garamond Light", "Light"}},
        {"Didot-Roman", "Didot", "Linotype Didot Roman", "Roman", {"Linotype Didot", "Linotype Didot Roman", "Roman"}},
        {"Bodoni", "Bodoni", "Berthold Bodoni Medium", "", {"Berthold Bodoni", "Berthold Bodoni Medium", "Medium"}},
        {"Helvetica-Rounded-Bold", "Helvetica", "Helvetica Rounded Bold", "Bold",
         {"Helvetica Rounded", "Helvetica Rounded Bold", "Bold"}},
        // The family table wins over every other family rule.
        {"Music", "Music", "ITC Music", "", {"Brisenne", "ITC Music", "ITC Music"}},
        {"Berkeley-Book", "Berkeley", "ITC Berkeley Oldstyle Book", "Book",
         {"ITC Berkeley Oldstyle", "ITC Berkeley Oldstyle Book", "Book"}},
        // A full name that is only the family: the face is the weight.
        {"Optima", "Optima", "Optima", "", {"Optima", "Optima", "Medium"}},
        {"Optima", "Optima", "Optima", "All", {"Optima", "Optima", "Roman"}},
        {"Optima", "Optima", "Optima", "bold", {"Optima", "Optima", "Bold"}},
        // Words run together, points, stars, sizes and catalogue numbers.
        {"ITCGaramond-Book", "ITCGaramond", "ITCGaramondBook", "Book", {"ITC Garamond", "ITC Garamond Book", "Book"}},
        {"StLouis", "StLouis", "St.Louis", "", {"St Louis", "St Louis", "Medium"}},
        {"StLouis-Bold", "St. Louis", "St. Louis Bold", "Bold", {"St. Louis", "St. Louis Bold", "Bold"}},
        {"Times-Roman", "Times", "Times*Roman", "", {"Times", "Times Roman", "Roman"}},
        {"Times-Bold", "Times", "10 pt Times Bold", "", {"Times", "Times Bold", "Bold"}},
        {"Times-Bold", "Times", "12pt. Times Bold", "", {"Times", "Times Bold", "Bold"}},
        {"Times-Bold", "Times", "Times Bold 12345", "", {"Times", "Times Bold", "Bold"}},
        {"Times-Bold", "Times", "Times Bold 1234", "", {"Times", "Times Bold 1234", "Bold 1234"}},
        {"Times-Bold", "Times", "Times Bold 123456", "", {"Times", "Times Bold 123456", "Bold 123456"}},
        {"Times-Bold", " Times\t", "Times \t Bold ", "", {"Times", "Times Bold", "Bold"}},
        // Fraktur fonts name their face only in the FontName.
        {"FetteFraktur-Dfr", "Fette Fraktur", "Fette Fraktur", "",
         {"Fette Fraktur", "Fette Fraktur Black Dfr", "Black Dfr"}},
        {"Linotext-Dfr", "Linotext", "Linotext", "", {"Linotext", "Linotext Dfr", "Dfr"}},
    };
    for (const DeriveCase& c : cases) {
        // Several rows share a font name, so the trace adds the full name to show which row
        // failed.
        SCOPED_TRACE(std::string(c.fontName) + " / " + c.fullName);
        Derived d = derive(c.fontName, c.family, c.fullName, c.weight);
        EXPECT_EQ(d.family, c.expected.family);
        EXPECT_EQ(d.fullName, c.expected.fullName);
        EXPECT_EQ(d.face, c.expected.face);
    }
}

// Returns the rest of the first line that starts with the key and a space. The space is part of
// the comparison, so a longer keyword that begins with the same letters does not match.
std::string afmField(const std::string& afm, const std::string& key)
{
    // A file that cannot be opened needs no check of its own: getline fails at once and the result
    // is the empty string, as for an absent key.
    std::ifstream in(afm);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size() + 1, key + " ") == 0)
            return line.substr(key.size() + 1);
    return "";
}

// Feeds the fields of the installed AFM files through derive, so the test needs the fonts under
// the fixed path below.
TEST(DeriveFaceName, TheURWFontsKeepTheirFamiliesAndFaces)
{
    // AFM file (and FontName), family and face shown.
    const std::vector<std::array<const char*, 3>> fonts = {
        {"C059-BdIta", "C059", "Bold Italic"},
        {"C059-Bold", "C059", "Bold"},
        {"C059-Italic", "C059", "Italic"},
        {"C059-Roman", "C059", "Roman"},
        {"D050000L", "D050000L", "Regular"},
        {"NimbusMonoPS-Bold", "Nimbus Mono PS", "Bold"},
        {"NimbusMonoPS-BoldItalic", "Nimbus Mono PS", "Bold Italic"},
        {"NimbusMonoPS-Italic", "Nimbus Mono PS", "Italic"},
        {"NimbusMonoPS-Regular", "Nimbus Mono PS", "Regular"},
        {"NimbusRoman-Bold", "Nimbus Roman", "Bold"},
        {"NimbusRoman-BoldItalic", "Nimbus Roman", "Bold Italic"},
        {"NimbusRoman-Italic", "Nimbus Roman", "Italic"},
        {"NimbusRoman-Regular", "Nimbus Roman", "Regular"},
        {"NimbusSans-Bold", "Nimbus Sans", "Bold"},
        {"NimbusSans-BoldItalic", "Nimbus Sans", "Bold Italic"},
        {"NimbusSans-Italic", "Nimbus Sans", "Italic"},
        {"NimbusSans-Regular", "Nimbus Sans", "Regular"},
        {"NimbusSansNarrow-Bold", "Nimbus Sans Narrow", "Bold"},
        {"NimbusSansNarrow-BoldOblique", "Nimbus Sans Narrow", "Bold Oblique"},
        {"NimbusSansNarrow-Oblique", "Nimbus Sans Narrow", "Oblique"},
        {"NimbusSansNarrow-Regular", "Nimbus Sans Narrow", "Regular"},
        {"P052-Bold", "P052", "Bold"},
        {"P052-BoldItalic", "P052", "Bold Italic"},
        {"P052-Italic", "P052", "Italic"},
        {"P052-Roman", "P052", "Roman"},
        {"StandardSymbolsPS", "Standard Symbols PS", "Regular"},
        {"URWBookman-Demi", "URW Bookman", "Demi"},
        {"URWBookman-DemiItalic", "URW Bookman", "Demi Italic"},
        {"URWBookman-Light", "URW Bookman", "Light"},
        {"URWBookman-LightItalic", "URW Bookman", "Light Italic"},
        {"URWGothic-Book", "URW Gothic", "Book"},
        {"URWGothic-BookOblique", "URW Gothic", "Book Oblique"},
        {"URWGothic-Demi", "URW Gothic", "Demi"},
        {"URWGothic-DemiOblique", "URW Gothic", "Demi Oblique"},
        {"Z003-MediumItalic", "Z003", "Medium Italic"},
    };
    // Guards the table itself: a row lost in an edit would otherwise just go untested.
    ASSERT_EQ(fonts.size(), 35u);
    for (const auto& [file, family, face] : fonts) {
        SCOPED_TRACE(file);
        std::string afm = std::string("/usr/share/fonts/type1/urw-base35/") + file + ".afm";
        std::string fontName = afmField(afm, "FontName"), fullName = afmField(afm, "FullName");
        // A missing or unreadable AFM file shows up here as an empty FontName. Being an ASSERT, it
        // ends the whole test, so the fonts after it are not checked.
        ASSERT_EQ(fontName, file);
        // The temporary strings from afmField live until this full statement ends, which is long
        // enough for derive to read them and copy its results.
        Derived d = derive(fontName.c_str(), afmField(afm, "FamilyName").c_str(), fullName.c_str(),
                           afmField(afm, "Weight").c_str());
        EXPECT_EQ(d.family, family);
        EXPECT_EQ(d.face, face);
        // These full names need no tidying, so they must come back exactly as the AFM file has
        // them.
        EXPECT_EQ(d.fullName, fullName);
    }
}

TEST(DeriveFaceName, NamesLongerThanAnyLineStayWhole)
{
    // Family, space and face make 1001 characters, and the input adds " 12345" to that. The
    // five-digit number must still be found and removed at the end, with nothing cut from either
    // name.
    std::string family(300, 'a'), face(700, 'b');
    Derived d = derive("Long", family.c_str(), (family + " " + face + " 12345").c_str(), "");
    EXPECT_EQ(d.family, family);
    EXPECT_EQ(d.face, face);
    EXPECT_EQ(d.fullName, family + " " + face);
}

// ---------------------------------------------------------------------------
// Typographic sort

TEST(TypographicSortKey, FoundriesMoveBehindTheNameAndPiFontsGoTogether)
{
    struct Case {
        std::string name, key;
    };
    // Leading foundry words move to the end as a group, so "ITC New Baskerville" becomes
    // "Baskerville ITC New". Not every such word moves: "Stempel Garamond" is turned round but
    // "Stempel Schneidler" stays. Names ending in Pi keep their full text behind a "Pi " prefix,
    // which makes them sort next to each other.
    const Case cases[] = {
        {"ITC Garamond", "Garamond ITC"},
        {"Stempel Garamond", "Garamond Stempel"},
        {"Stempel Schneidler", "Stempel Schneidler"},
        {"ITC New Baskerville", "Baskerville ITC New"},
        {"Linotype Universal Pi", "Pi Linotype Universal Pi"},
        {"Symbol Pi", "Pi Symbol Pi"},
        {"Aachen", "Aachen"},
        {"Times", "Times"},
        {"Vorel", "Vorel"},
        {"Zapf Chancery", "Zapf Chancery"},
        // Names made only of foundry words come to an end.
        {"Bauer ITC", "ITC Bauer"},
        {"New Vorel", "Vorel New"},
        {"ITC New Vorel", "Vorel ITC New"},
        {"ITC " + std::string(600, 'x'), std::string(600, 'x') + " ITC"},
    };
    for (const Case& c : cases) {
        // Cuts the name in the trace to 40 characters, since the last case is over 600 long.
        SCOPED_TRACE(c.name.substr(0, 40));
        std::string key;
        // The return value tells whether the key differs from the name. The key is filled in
        // either way, as the next check shows for names like "Times".
        EXPECT_EQ(MakeTypographicSortKey(c.name.c_str(), &key), c.key != c.name);
        EXPECT_EQ(key, c.key);
    }
}

// Gives each test an empty font database whose resource path leads to an empty tree, so the
// families in it are the ones the test adds.
class ModelTest : public ::testing::Test {
protected:
    ModelTest()
    {
        // String is a non-const char pointer, hence the casts here and below. Both fields borrow
        // their text, so nothing may write to it or free it.
        db.defaultResourcePath = const_cast<String>("NULL");
        db.resourcePathOverride = const_cast<String>(empty.root().c_str());
    }
    // Runs before the members are destroyed, so the tree is still there. A test may already have
    // freed the database, so freeing it a second time must be harmless.
    ~ModelTest() override { FreeFontDatabase(&db); }

    // Walks the linked list in its current order. It also checks that no sort key is left behind,
    // since keys are needed during SortFamilies and not after it.
    std::vector<std::string> familyNames()
    {
        std::vector<std::string> names;
        for (FontFamilyRec* f = db.families; f; f = f->next) {
            names.push_back(f->name);
            EXPECT_EQ(f->sortKey, nullptr);
        }
        return names;
    }

    TempTree empty;  // a resource path without .upr files
    // The braces zero the record, so the family list starts out null and the count at 0.
    FSBFontDatabaseRec db{};
};

TEST_F(ModelTest, FamiliesSortTypographicallyOrByName)
{
    const char* const families[] = {"Symbol",   "ITC Garamond",  "Futura", "Linotype Universal Pi",
                                    "Helvetica", "Stempel Schneidler", "Garamond"};
    // Both orders run on the same database. "ITC Garamond" is the family that changes place: its
    // key "Garamond ITC" puts it right after "Garamond", while by plain name it follows
    // "Helvetica".
    for (bool typographic : {true, false}) {
        SCOPED_TRACE(typographic);
        db.typographicSort = typographic;
        // Each family gets a single face, written as a face name and a font name with a comma
        // between them.
        for (const char* family : families)
            AddFamilyResource(&db, intern(family), (std::string("Roman,") + family + "-Roman").c_str());
        SortFamilies(&db);
        if (typographic)
            EXPECT_THAT(familyNames(), ElementsAre("Futura", "Garamond", "ITC Garamond", "Helvetica",
                                                   "Linotype Universal Pi", "Stempel Schneidler", "Symbol"));
        else
            EXPECT_THAT(familyNames(), ElementsAre("Futura", "Garamond", "Helvetica", "ITC Garamond",
                                                   "Linotype Universal Pi", "Stempel Schneidler", "Symbol"));
        // In the second pass this also shows that FreeFontDatabase reset the count, which would
        // otherwise reach 14.
        EXPECT_EQ(db.familyCount, 7);
        // Empties the database so that the next pass does not add its families to the sorted ones.
        FreeFontDatabase(&db);
    }
}

// The resource string alternates face name and font name. The three faces called "Bold" differ in
// font name alone, which makes their order after sorting visible.
TEST_F(ModelTest, FacesSortByNameAndEqualNamesKeepTheirOrder)
{
    AddFamilyResource(&db, intern("Sample"),
                      "Roman,Sample-Roman,Bold,Sample-Bold,Italic,Sample-Italic,Bold,Sample-BoldAlt,"
                      "Bold,Sample-BoldThird,Black,Sample-Black");
    SortFamilies(&db);
    // Has to be an ASSERT, because the loop below dereferences db.families.
    ASSERT_EQ(db.familyCount, 1);
    std::vector<std::string> faces;
    for (FontFaceRec* f = db.families->faces; f; f = f->next)
        faces.push_back(std::string(f->faceName) + "=" + f->fontName);
    EXPECT_THAT(faces, ElementsAre("Black=Sample-Black", "Bold=Sample-Bold", "Bold=Sample-BoldAlt",
                                   "Bold=Sample-BoldThird", "Italic=Sample-Italic", "Roman=Sample-Roman"));
    // Faces with equal names are kept and counted separately, not merged.
    EXPECT_EQ(db.families->faceCount, 6);
}

// ---------------------------------------------------------------------------
// Matching faces

TEST(FindMatchingFace, WordsThenLooserWordsThenThePlainestFace)
{
    // index is the zero-based position of the expected face. approximate is true when that face is
    // a fallback and not a real match.
    struct Case {
        const char* faceName;
        std::vector<std::string> faces;
        int index;
        bool approximate;
    };
    // Related weights count as matches: "Bold Italic" finds "Demi Italic" at index 3 with
    // approximate false. A number before a face name does not hinder it, so "Light" takes "45
    // Light" over "Light Italic". With no match, as for "Condensed", or with an empty or null
    // name, a plain face such as "Roman" or "Medium" is taken and approximate is true. The rows of
    // single letters check names of eleven and twelve words.
    const Case cases[] = {
        {"Bold Italic", {"Roman", "Italic", "Demi", "Demi Italic"}, 3, false},
        {"Italic", {"Roman", "Roman Italic"}, 1, false},
        {"Condensed", {"Roman", "Bold"}, 0, true},
        {"Roman", {"Bold", "Roman"}, 1, false},
        {"Oblique", {"Book", "Book Oblique"}, 1, false},
        {"Bold", {"Regular", "Demi"}, 1, false},
        {"Heavy", {"Light", "Semibold"}, 1, false},
        {"Medium Italic", {"Bold", "Italic"}, 1, false},
        {"Roman", {"45 Light", "55 Roman"}, 1, false},
        {"Light", {"Book", "Light Italic", "45 Light"}, 2, false},
        {"Black", {"Semibold", "Light", "Book"}, 2, true},
        {"Black", {"Semibold", " 65 Demi"}, 1, true},
        {"Black", {"Black Italic", "Heavy"}, 0, true},
        {"", {"Bold", "Medium"}, 1, true},
        {nullptr, {"Bold", "Roman"}, 1, true},
        {"A B C D E F G H I J K", {"A B C D E F G H I J K", "Roman"}, 0, false},
        {"1 A B C D E F G H I J K", {"A B C D E F G H I J K", "Roman"}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faceName ? c.faceName : "(none)");
        // Holds interned pointers, which stay valid without being tied to the strings in the case
        // table.
        std::vector<String> faces;
        for (const std::string& f : c.faces)
            faces.push_back(intern(f));
        // Starts as the opposite of the expected value, so the check below fails if
        // FindMatchingFace leaves the flag unset.
        Boolean approximate = !c.approximate;
        EXPECT_EQ(FindMatchingFace(faces.data(), static_cast<int>(faces.size()), c.faceName, &approximate), c.index);
        EXPECT_EQ(approximate, c.approximate);
    }
}

}  // namespace
