// The link model against documents built in the stand-in viewer: URL
// classification, relative resolution, the catalog's base URL, URI actions
// and Link annotations, and local links to named destinations.

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "PIMain.h"
#include "PluginFixture.h"
#include "miAssoc.h"
#include "miLink.h"
#include "miUtils.h"

namespace {

using Strings = std::vector<std::string>;

// The result is the index of the colon, which equals the length of the scheme, or -1 when the text
// does not start with one.
TEST(URIHasScheme, FindsTheColonOfASchemeOfOneToTwentyNineCharacters) {
  // 1 + 28 characters put the colon at index 29, the last place accepted; one more b moves it to
  // 30 and the text has no scheme.
  const std::string at29 = "a" + std::string(28, 'b') + ":x";
  const std::string at30 = "a" + std::string(29, 'b') + ":x";
  // A percent escape counts as its three characters, so "a%41:x" gives 4, but it cannot come first
  // and needs both hex digits. A slash, plus or space before the colon, or a leading digit, gives
  // -1.
  struct Case {
    const char *text;
    int32_t colon;
  } cases[] = {
      {"http://h/p", 4}, {"c:x", 1},           {"host.org/a:b", -1}, {"a+b://x", -1},
      {"%41b:x", -1},    {"a%41:x", 4},        {"a%4:x", -1},        {"a%4", -1},
      {"1a:x", -1},      {"a", -1},            {"ab", -1},           {"", -1},
      {":x", -1},        {"x-y.z$_@&!*\"'(),:", 16}, {at29.c_str(), 29}, {at30.c_str(), -1},
      {"mailto:a@b", 6}, {"a b:x", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(c.colon, URIHasScheme(c.text)) << c.text;
  EXPECT_EQ(-1, URIHasScheme(nullptr));
}

// A ".." takes the segment before it along: "a/b/../c" loses "b/../" and becomes "a/c". When the
// first segment goes, its slash stays, so "ab/../c" gives "/c". A final ".." with no slash after
// it is left alone.
TEST(SubstituteDots, RemovesDotSegmentsInPlace) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"a/b/../c", "a/c"},     {"ab/../c", "/c"},        {"a/./b", "a/b"},
      {"a/b/c/../../d", "a/d"}, {"a/../../b", "/b"},     {"/../x", "/x"},
      {"a//../c", "a/c"},      {"a/././b/./c", "a/b/c"}, {"a/b/..", "a/b/.."},
      {"x", "x"},              {"", ""},
  };
  for (const Case &c : cases) {
    // The function edits its argument, so each input is copied out of its string literal first;
    // the inputs all fit in 64 bytes.
    char text[64];
    strcpy(text, c.in);
    miSubstituteDots(text);
    EXPECT_STREQ(c.out, text) << c.in;
  }
}

TEST(Geometry, EnclosingRectAndUnion) {
  // Four corner points as x, y pairs that form no upright rectangle. The left and right edges come
  // from the smallest and largest x, 9 and 31, the top from the largest y, 52, and the bottom from
  // the smallest, 20.
  FixedQuad quad = {{10, 50}, {30, 52}, {9, 20}, {31, 21}};
  FixedRect r;
  FixedQuadToEnclosingRect(&quad, &r);
  EXPECT_EQ(9, r.left);
  EXPECT_EQ(52, r.top);
  EXPECT_EQ(31, r.right);
  EXPECT_EQ(20, r.bottom);
  // Each rectangle supplies two edges of the union: this one the left 0 and the top 100, the
  // quad's the right 31 and the bottom 20.
  FixedRect other = {0, 100, 12, 30};
  FixedRectUnion(&r, &r, &other);  // out may be one of the inputs
  EXPECT_EQ(0, r.left);
  EXPECT_EQ(100, r.top);
  EXPECT_EQ(31, r.right);
  EXPECT_EQ(20, r.bottom);
}

// RecordFollow ignores its first argument and stores here, so the list outlives a test; SetUp must
// clear it or addresses from an earlier test would be counted.
Strings gFollowed;

// Stands in for the code that opens a link. Returning true reports success, which miURIFollowLink
// passes on as 1.
ASBool RecordFollow(void *, FVDoc, const char *url, const char *) {
  gFollowed.push_back(url);
  return true;
}

class LinkModel : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    gFollowed.clear();
  }

  // Writes the entries straight into the document rather than through QVDocSetBase, so tests of
  // reading and joining do not depend on the plug-in's own writer.
  void setCatalogBase(const std::string &base) {
    VobObj uri = host.docs.newDict(vob(), true);
    host.docs.put(uri, "Base", host.docs.newString(vob(), base));
    host.docs.put(catalog(), "URI", uri);
  }

  uint16_t follow(const char *url) { return miURIFollowLink(doc, RecordFollow, url, nullptr, nullptr); }

  // An empty string means that no alert was shown, which is what the successful cases expect.
  std::string lastAlert() { return host.alerts.empty() ? "" : host.alerts.back().text; }
};

TEST_F(LinkModel, RelativeLinksAreJoinedToTheBaseAndKeepSchemeAndHost) {
  // The joined address may have 1023 characters: 1007 + 16 is followed, 1007 + 17 = 1024 is
  // refused. That refusal names only the relative part, while a base without a scheme is shown
  // joined, as in "d/p".
  const std::string longBase = "x://h/" + std::string(1000, 'd') + "/";  // 1007 characters
  struct Case {
    const char *base;  // none: no "URI" entry in the catalog
    std::string relative;
    std::string followed;  // "" when the link is refused
    std::string alert;
  } cases[] = {
      {"x://h/d/", "../p", "x://h/p", ""},
      {"x://h/d/q", "p", "x://h/d/qp", ""},
      {"x://h/", "../p", "x://h/p", ""},
      {"x://h/a/b/", "./c/../e", "x://h/a/b/e", ""},
      {"x://h", "/../p", "x://h/p", ""},
      {"mailto:", "a", "mailto:a", ""},
      {"", "p", "", "Cannot follow this relative link: p"},
      {"d/", "p", "", "Cannot follow this relative link: d/p"},
      {nullptr, "p", "", "Cannot follow this relative link: p"},
      {longBase.c_str(), std::string(16, 'r'), longBase + std::string(16, 'r'), ""},
      {longBase.c_str(), std::string(17, 'r'), "",
       "Cannot follow this relative link: " + std::string(17, 'r')},
  };
  for (const Case &c : cases) {
    gFollowed.clear();
    host.alerts.clear();
    // A new document for each case, so that the row without a base does not find the "URI" entry
    // of the row before it.
    doc = host.docs.newDocument();
    if (c.base != nullptr) setCatalogBase(c.base);
    uint16_t result = follow(c.relative.c_str());
    EXPECT_EQ(c.followed.empty() ? 0 : 1, result) << c.relative;
    EXPECT_EQ(c.followed.empty() ? Strings{} : Strings{c.followed}, gFollowed) << c.relative;
    EXPECT_EQ(c.alert, lastAlert()) << c.relative;
  }
}

TEST_F(LinkModel, WithoutACatalogBaseTheSourceURLGivesTheBase) {
  const char source[] = "x://h/dir/page.pdf";
  ASSERT_TRUE(AssociateNew(doc, ASAtomFromString("UrlKnot"), ASAtomFromString("URI"), source,
                           sizeof source));
  EXPECT_EQ(1, follow("p.html"));
  EXPECT_EQ(Strings{"x://h/dir/p.html"}, gFollowed);

  setCatalogBase("y://g/");  // the catalog's base wins
  EXPECT_EQ(1, follow("q"));
  // The list was not cleared in between, so it holds both addresses in the order they were
  // followed.
  EXPECT_EQ((Strings{"x://h/dir/p.html", "y://g/q"}), gFollowed);
}

TEST_F(LinkModel, FullAndEmptyURLs) {
  EXPECT_EQ(1, follow("http://h/p"));
  EXPECT_EQ(Strings{"http://h/p"}, gFollowed);
  // The cast gives both elements the type const char *; a bare nullptr would leave the list
  // without a common type.
  for (const char *url : {"", (const char *)nullptr}) {
    EXPECT_EQ(0, follow(url));
    ASSERT_FALSE(host.alerts.empty());
    EXPECT_EQ("There is no URL specified. Please enter a valid URL.", host.alerts.back().text);
    EXPECT_EQ(kFVIconError, host.alerts.back().icon);
    EXPECT_EQ("OK", host.alerts.back().buttons[0]);
    // An empty second label shows that the alert has a single button.
    EXPECT_EQ("", host.alerts.back().buttons[1]);
  }
  // Still only the address from the start of the test: neither refused call reached the callback.
  EXPECT_EQ(1u, gFollowed.size());
}

TEST_F(LinkModel, BaseIsWrittenOnlyWhenItChanges) {
  char buffer[256];
  // Known contents show that a failed read leaves the buffer as it was.
  strcpy(buffer, "untouched");
  EXPECT_FALSE(QVDocGetBase(doc, buffer, sizeof buffer));
  EXPECT_STREQ("untouched", buffer);

  const std::string longA = std::string(200, 'a') + "1";
  const std::string longB = std::string(200, 'a') + "2";
  // The steps build on each other and must keep their order. The first makes the "URI" dictionary;
  // removing the base leaves that dictionary in place, so setting one later writes only "Base".
  struct Step {
    const char *set;
    Strings writes;
    const char *read;  // none: no base to read
  } steps[] = {
      {"x://a/", {"put URI", "put Base"}, "x://a/"},
      {"x://a/", {}, "x://a/"},
      {"x://b/", {"put Base"}, "x://b/"},
      {"", {"remove Base"}, nullptr},
      {"", {}, nullptr},
      {nullptr, {}, nullptr},
      {longA.c_str(), {"put Base"}, longA.c_str()},
      {longA.c_str(), {}, longA.c_str()},
      {longB.c_str(), {"put Base"}, longB.c_str()},  // differs past 128 bytes
  };
  for (const Step &s : steps) {
    size_t mark = host.log.size();
    // Setting succeeds even when nothing has to be written, including when an absent base is set
    // to null.
    EXPECT_TRUE(QVDocSetBase(doc, s.set));
    EXPECT_EQ(s.writes, writesFrom(mark)) << (s.set ? s.set : "(none)");
    EXPECT_EQ(s.read != nullptr, QVDocGetBase(doc, buffer, sizeof buffer));
    if (s.read != nullptr) {
      EXPECT_STREQ(s.read, buffer);
    }
  }
  // The "URI" dictionary made for the base is indirect.
  VobObj uri = host.docs.get(catalog(), "URI");
  ASSERT_EQ(kVobDict, host.docs.type(uri));
  EXPECT_TRUE(host.docs.isIndirect(uri));

  // A base read into a short buffer is cut.
  EXPECT_TRUE(QVDocGetBase(doc, buffer, 8));
  // Eight bytes hold seven characters and the terminating zero.
  EXPECT_STREQ("aaaaaaa", buffer);
}

TEST_F(LinkModel, BaseOfACatalogWithTheWrongTypesIsNotTouched) {
  // "URI" is a string here where a dictionary is expected; both calls must fail, and the setter
  // must not replace it.
  host.docs.put(catalog(), "URI", host.docs.newString(vob(), "x://a/"));
  size_t mark = host.log.size();
  char buffer[64];
  EXPECT_FALSE(QVDocSetBase(doc, "x://b/"));
  EXPECT_FALSE(QVDocGetBase(doc, buffer, sizeof buffer));
  EXPECT_EQ(Strings{}, writesFrom(mark));

  VobObj uri = host.docs.newDict(vob());
  // The dictionary is right this time, but its "Base" is a name, and only a string is read as a
  // base.
  host.docs.put(uri, "Base", host.docs.newName(vob(), "NotAString"));
  host.docs.put(catalog(), "URI", uri);
  EXPECT_FALSE(QVDocGetBase(doc, buffer, sizeof buffer));
}

// An action dictionary built from (key, kind, value) entries: kinds n name,
// s string, b boolean, i integer.
struct Entry {
  const char *key;
  char kind;
  const char *value;
};

class Actions : public LinkModel {
 protected:
  // Entries are put in the order given. A kind other than n, s or b becomes an integer, and a
  // boolean is true only for the exact text "true".
  VobObj dict(const std::vector<Entry> &entries) {
    VobObj d = host.docs.newDict(vob());
    for (const Entry &e : entries) {
      VobObj v = e.kind == 'n'   ? host.docs.newName(vob(), e.value)
                 : e.kind == 's' ? host.docs.newString(vob(), e.value)
                 : e.kind == 'b' ? host.docs.newBoolean(vob(), strcmp(e.value, "true") == 0)
                                 : host.docs.newInteger(vob(), atoi(e.value));
      host.docs.put(d, e.key, v);
    }
    return d;
  }
};

TEST_F(Actions, TypeComesFromSubtypeBeforeSAndTheURLMustBeAString) {
  // isURI and got differ for an action whose "URI" is an integer: its type is right but there is
  // no address to read. A "Subtype" that is not a name is passed over and "S" decides.
  struct Case {
    std::vector<Entry> entries;
    bool isURI;
    bool got;
    const char *url;
    bool isMap;
  } cases[] = {
      {{{"S", 'n', "URI"}, {"URI", 's', "x://a"}}, true, true, "x://a", false},
      {{{"Subtype", 'n', "URI"}, {"S", 'n', "GoTo"}, {"URI", 's', "x://a"}}, true, true, "x://a", false},
      {{{"Subtype", 'n', "GoTo"}, {"S", 'n', "URI"}, {"URI", 's', "x://a"}}, false, false, "", false},
      {{{"Subtype", 's', "GoTo"}, {"S", 'n', "URI"}, {"URI", 's', "x://a"}}, true, true, "x://a", false},
      {{{"S", 'n', "URI"}, {"URI", 'i', "5"}}, true, false, "", false},
      {{{"S", 'n', "URI"}, {"URI", 's', "x://m"}, {"IsMap", 'b', "true"}}, true, true, "x://m", true},
      {{{"S", 'n', "URI"}, {"URI", 's', "x://m"}, {"IsMap", 'n', "true"}}, true, true, "x://m", false},
      {{{"S", 's', "URI"}, {"URI", 's', "x://a"}}, false, false, "", false},
  };
  for (const Case &c : cases) {
    PDAction action = dict(c.entries);
    // Stale contents and a true isMap show that a dictionary without a usable address still gets
    // an empty string and false written.
    char buffer[64] = "stale";
    ASBool isMap = true;
    EXPECT_EQ(c.isURI, PDActionIsURI(action) != 0) << c.url;
    EXPECT_EQ(c.got, PDActionGetURI(action, buffer, sizeof buffer, &isMap) != 0) << c.url;
    EXPECT_STREQ(c.url, buffer);
    EXPECT_EQ(c.isMap, isMap != 0) << c.url;
  }

  // Not a dictionary: false, and nothing written.
  char buffer[16] = "stale";
  ASBool isMap = true;
  EXPECT_FALSE(PDActionIsURI(host.docs.newString(vob(), "x")));
  EXPECT_FALSE(PDActionGetURI(host.docs.newString(vob(), "x"), buffer, sizeof buffer, &isMap));
  EXPECT_STREQ("stale", buffer);
  EXPECT_TRUE(isMap);
}

TEST_F(Actions, SetURIWritesOnlyWhatChanged) {
  const std::string long1 = std::string(300, 'u') + "1";
  const std::string long2 = std::string(300, 'u') + "2";
  // An absent "IsMap" reads as false, so false is stored by removing the entry, even one that
  // already says false. An empty or null address removes "URI", but an existing empty string
  // counts as unchanged.
  struct Case {
    std::vector<Entry> entries;
    const char *url;
    bool isMap;
    Strings writes;
  } cases[] = {
      {{{"URI", 's', "x://a"}}, "x://a", false, {}},
      {{{"URI", 's', "x://a"}}, "x://b", false, {"put URI"}},
      {{{"URI", 's', "x://a"}}, "", false, {"remove URI"}},
      {{{"URI", 's', "x://a"}}, nullptr, false, {"remove URI"}},
      {{}, "", false, {}},
      {{{"URI", 's', ""}}, "", false, {}},
      {{}, "x://a", false, {"put URI"}},
      {{{"URI", 's', "x://a"}, {"IsMap", 'b', "true"}}, "x://a", false, {"remove IsMap"}},
      {{{"URI", 's', "x://a"}, {"IsMap", 'b', "false"}}, "x://a", false, {"remove IsMap"}},
      {{{"URI", 's', "x://a"}}, "x://a", true, {"put IsMap"}},
      {{{"URI", 's', long1.c_str()}}, long2.c_str(), false, {"put URI"}},
  };
  for (const Case &c : cases) {
    PDAction action = dict(c.entries);
    // Taken after the dictionary is built, so that the puts that filled it are not counted as the
    // setter's writes.
    size_t mark = host.log.size();
    PDActionSetURI(action, c.url, c.isMap);
    EXPECT_EQ(c.writes, writesFrom(mark)) << (c.url ? c.url : "(none)");
    char buffer[512];
    ASBool isMap;
    // The reader accepts only a URI action, and these dictionaries have no type yet. It is added
    // after the writes were compared, so it cannot disturb them.
    host.docs.put(action, "S", host.docs.newName(vob(), "URI"));
    PDActionGetURI(action, buffer, sizeof buffer, &isMap);
    EXPECT_STREQ(c.url != nullptr ? c.url : "", buffer);
    EXPECT_EQ(c.isMap, isMap != 0);
  }
}

TEST_F(Actions, LinkAnnotationTakesActionBeforeA) {
  FixedRect rect = {0, 20, 10, 0};
  VobObj a = dict({{"S", 'n', "URI"}, {"URI", 's', "x://from-a"}});
  VobObj action = dict({{"S", 'n', "URI"}, {"URI", 's', "x://from-action"}});
  struct Case {
    const char *subtype;
    // The second row gives a name instead of a dictionary, and the annotation's "A" is used then,
    // just as when "Action" is absent.
    VobObj actionEntry;  // id 0: no "Action" entry
    bool got;
    VobObj expected;
  } cases[] = {
      {"Link", action, true, action},
      {"Link", host.docs.newName(vob(), "Other"), true, a},
      {"Link", {0, 0}, true, a},
      {"Text", action, false, {0, 0}},
  };
  for (const Case &c : cases) {
    PDAnnot annot = host.docs.addAnnot(doc, 0, c.subtype, rect);
    host.docs.put(annot, "A", a);
    if (c.actionEntry.id != 0) host.docs.put(annot, "Action", c.actionEntry);
    // Starting from id 0 lets the "Text" row show that a refused annotation leaves the result
    // unset.
    PDAction got = {0, 0};
    EXPECT_EQ(c.got, PDAnnotGetAction(annot, &got) != 0) << c.subtype;
    // A value names the dictionary the case expects, not a copy of it.
    if (c.expected.id == 0) {
      EXPECT_EQ(0u, got.id) << c.subtype;
    } else {
      ASSERT_NE(nullptr, host.docs.handle(got)) << c.subtype;
      EXPECT_TRUE(host.docs.handle(got)->isSameObjectAs(*host.docs.handle(c.expected)))
          << c.subtype;
    }
  }
}

TEST_F(Actions, NewURIAnnotationIsABorderlessLinkWithItsAction) {
  FixedRect rect = {IntToFixed(10), IntToFixed(700), IntToFixed(200), IntToFixed(680)};
  // The annotation goes on the second page, index 1, and is then looked for on that page.
  PDPageAddNewURIAnnot(host.docs.page(doc, 1), "x://h/new", true, &rect);
  ASSERT_EQ(1u, host.docs.annots(doc, 1).size());
  PDAnnot annot = host.docs.annots(doc, 1)[0];
  EXPECT_EQ("Link", host.docs.text(host.docs.get(annot, "Subtype")));
  EXPECT_EQ(rect.top, host.docs.annotRect(annot).top);
  EXPECT_EQ(rect.left, host.docs.annotRect(annot).left);
  QPDFObjectHandle *border = host.docs.handle(host.docs.get(annot, "Border"));
  ASSERT_NE(nullptr, border);
  EXPECT_EQ("[ 0 0 0 ]", border->unparse());

  PDAction action;
  // The action is read back through the plug-in's own readers, so the new annotation is known to
  // be one that they accept as a link.
  ASSERT_TRUE(PDAnnotGetAction(annot, &action));
  char buffer[64];
  ASBool isMap = false;
  ASSERT_TRUE(PDActionGetURI(action, buffer, sizeof buffer, &isMap));
  EXPECT_STREQ("x://h/new", buffer);
  EXPECT_TRUE(isMap);
}

TEST_F(LinkModel, LocalLinksJumpToNamedDestinations) {
  VobObj dests = host.docs.newDict(vob());
  VobObj intro = host.docs.newArray(vob());
  // A destination is an array of a page and a way to show it. This one names the second page,
  // index 1 in jumps and "page 2" in the log.
  host.docs.append(intro, host.docs.value(vob(), document().pages[1]));
  host.docs.append(intro, host.docs.newName(vob(), "Fit"));
  host.docs.put(dests, "intro", intro);
  host.docs.put(catalog(), "Dests", dests);

  size_t mark = host.log.size();
  EXPECT_EQ(1, follow("#intro"));
  ASSERT_EQ(1u, host.docs.jumps.size());
  EXPECT_EQ(doc, host.docs.jumps[0].doc);
  EXPECT_EQ(1, host.docs.jumps[0].page);
  // The page change must lie between hold and release, and the two must be paired.
  EXPECT_EQ((Strings{"hold 0", "page 2", "release 0"}),
            logFrom(mark, {"hold", "page", "release"}));
  EXPECT_TRUE(gFollowed.empty());
  EXPECT_TRUE(host.alerts.empty());

  // A lone "#" is a local link with an empty name. It is looked up and reported like an unknown
  // name, not treated as a missing URL.
  struct Case {
    const char *url;
    const char *alert;
  } misses[] = {{"#missing", "Cannot follow this local link: missing"},
                {"#", "Cannot follow this local link: "}};
  for (const Case &c : misses) {
    EXPECT_EQ(0, follow(c.url));
    EXPECT_EQ(c.alert, lastAlert());
    EXPECT_EQ(kFVIconError, host.alerts.back().icon);
  }
  // The count from the successful link is unchanged, so the misses moved nothing.
  EXPECT_EQ(1u, host.docs.jumps.size());
}

TEST_F(LinkModel, ViewerErrorsWhileLookingUpADestinationEndInTheAlert) {
  // No "Dests" at all: the viewer raises on the lookup, the guarded section
  // catches it and the link is reported missing.
  size_t mark = host.log.size();
  EXPECT_FALSE(QVDocHasNamedDestination(doc, "intro"));
  // A depth of 0 shows that the guarded section took its frame off again after the raise; one left
  // behind would catch a later error in the wrong place.
  EXPECT_EQ(0u, host.frameDepth());
  EXPECT_EQ(Strings{"raise 3"}, logFrom(mark, {"raise"}));

  PDDest dest = QVDocGetNamedDestination(doc, "intro");
  // A failed lookup hands back a null object, which callers can test by its type.
  EXPECT_EQ(kVobNull, host.docs.type(dest));
  EXPECT_EQ(0u, host.frameDepth());

  EXPECT_EQ(0, follow("#intro"));
  EXPECT_EQ("Cannot follow this local link: intro", lastAlert());
  EXPECT_TRUE(host.docs.jumps.empty());
}

}  // namespace
