// Links made from the URLs in page text, and removed again, with the
// platform switch turned on: real PDF files opened in the stand-in viewer,
// the commands run from their menu items, the result saved and read back by
// qpdf, the expected rectangles taken from pdftotext's word boxes.

#include "PluginFixture.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "PIMain.h"
#include "TestFiles.h"
#include "mdUnix.h"
#include "miURLLnk.h"

namespace {

using Strings = std::vector<std::string>;

struct TextLine {
  double x, y, size;
  std::string text;
};

std::string Escape(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// A PDF whose pages hold the lines in Helvetica.
std::string TextPdf(const std::vector<std::vector<TextLine>> &pages) {
  Strings objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (const std::vector<TextLine> &lines : pages) {
    std::string content;
    for (const TextLine &l : lines) {
      char head[96];
      snprintf(head, sizeof head, "BT /F1 %g Tf %g %g Td (", l.size, l.x, l.y);
      content += head + Escape(l.text) + ") Tj ET\n";
    }
    size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
                      "/Font << /F1 3 0 R >> >> /Contents " +
                      std::to_string(page + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                      content + "endstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) +
               " >>";
  return MakePdf(objects);
}

// Page text that shows the recogniser's cases: a URL that is several
// words run together, words that start nothing, a second start inside a
// URL, a URL at the end of a line and one at its start; on the second page
// a URL too long to keep, then URLs after it on its line and the next.
std::vector<std::vector<TextLine>> EdgeCasePages() {
  std::string tooLong = "http://";
  while (tooLong.size() <= 1100) tooLong += "long/";
  return {{{72, 700, 11, "Joined: http://www.example.com/a/b.html and more"},
           {72, 680, 11, "Nothing: a// // 9x:// x+y:// no-scheme// mailto:a@example.com"},
           {72, 660, 11, "Twice: http://a.example/http://b.example/ end"},
           {72, 640, 11, "At the end https://orders.example/form.html"},
           {72, 620, 11, "ftp://ftp.example/pub/ begins a line"}},
          {{20, 700, 1, tooLong + " then http://after.example/ ok"},
           {72, 680, 11, "Next line http://next.example/ is read"}}};
}

struct Rect {
  double left, bottom, right, top;
};

struct Link {
  int page;
  std::string kind, uri;
  Rect rect;
  std::string border;
};

// The Link annotations of a saved file, as qpdf reads them.
std::vector<Link> LinksOf(const std::string &path) {
  harness::ChildResult r = harness::runChild({"python3", PDF_LINKS, path});
  EXPECT_TRUE(r.exited && r.exitCode == 0) << r.output;
  std::vector<Link> links;
  std::istringstream in(r.output);
  std::regex line(R"((\d+) (\S+) (\S+) \[(\S+) (\S+) (\S+) (\S+)\] border \[(.*)\])");
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) {
      ADD_FAILURE() << "unexpected line: " << text;
      continue;
    }
    links.push_back({std::stoi(m[1]), m[2], m[3],
                     {std::stod(m[4]), std::stod(m[5]), std::stod(m[6]), std::stod(m[7])},
                     m[8]});
  }
  return links;
}

// The word boxes pdftotext finds on a page (from 1), in page space.
std::vector<std::pair<std::string, Rect>> WordBoxes(const std::string &path, int page) {
  harness::ChildResult r = harness::runChild({"pdftotext", "-bbox", "-f", std::to_string(page),
                                              "-l", std::to_string(page), path, "-"});
  EXPECT_TRUE(r.exited && r.exitCode == 0) << r.output;
  std::vector<std::pair<std::string, Rect>> words;
  std::regex height(R"re(<page width="[\d.]+" height="([\d.]+)">)re");
  std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::smatch m;
  double h = std::regex_search(r.output, m, height) ? std::stod(m[1]) : 0;
  for (std::sregex_iterator it(r.output.begin(), r.output.end(), word), end; it != end; ++it) {
    const std::smatch &w = *it;
    std::string text = std::regex_replace(w[5].str(), std::regex("&amp;"), "&");
    words.push_back({text, {std::stod(w[1]), h - std::stod(w[4]), std::stod(w[3]),
                            h - std::stod(w[2])}});
  }
  return words;
}

Rect BoxOf(const std::string &path, int page, const std::string &text) {
  for (const auto &w : WordBoxes(path, page))
    if (w.first == text) return w.second;
  ADD_FAILURE() << "pdftotext finds no word " << text << " on page " << page;
  return {0, 0, 0, 0};
}

// Fixed-point rectangles and pdftotext's six decimals agree this closely.
void ExpectNear(const Rect &want, const Rect &got, const std::string &what) {
  const double e = 0.02;
  EXPECT_NEAR(want.left, got.left, e) << what;
  EXPECT_NEAR(want.bottom, got.bottom, e) << what;
  EXPECT_NEAR(want.right, got.right, e) << what;
  EXPECT_NEAR(want.top, got.top, e) << what;
}

class UrlLinks : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.empty()); }

  void TearDown() override { mdSetEnableCreateUrlKnots(false); }

  std::string write(const std::string &name, const std::string &bytes) {
    WriteFile(temp / name, bytes);
    return temp / name;
  }

  // The viewer with the document open, the plug-in loaded with the switch
  // as given; prepare runs before the plug-in adds its menus.
  void start(const std::string &pdf, bool createLinks = true,
             const std::function<void()> &prepare = nullptr) {
    mdSetEnableCreateUrlKnots(createLinks);
    host.trueConfigKeys.insert("CanEdit");
    std::string error;
    doc = host.docs.open(pdf, &error);
    ASSERT_NE(0u, doc) << error;
    if (prepare) prepare();
    ASSERT_TRUE(host.start({NETLACE_SO}));
  }

  Strings menuItems(const std::string &menu) {
    Strings names;
    folioma::MenuRec *rec = host.menu(host.menuByName(menu));
    if (rec != nullptr)
      for (FVMenuItem item : rec->items) names.push_back(host.menuItem(item)->name);
    return names;
  }

  // Runs a command from its menu item; returns the report it showed.
  std::string run(const char *item) {
    FVMenuItem handle = host.menuItemByName(item);
    EXPECT_NE(0u, handle) << item;
    EXPECT_TRUE(host.menuItemEnabled(handle)) << item;
    host.alerts.clear();
    host.runMenuItem(handle);
    EXPECT_EQ(1u, host.alerts.size()) << item;
    if (host.alerts.empty()) return "";
    EXPECT_EQ(kFVIconNote, host.alerts[0].icon);
    EXPECT_EQ("OK", host.alerts[0].buttons[0]);
    return host.alerts[0].text;
  }

  std::string save(const std::string &name) {
    std::string path = dir + "/" + name, error;
    EXPECT_TRUE(host.docs.save(doc, path, &error)) << error;
    return path;
  }

  TempDir temp{"netlace-links"};
  std::string dir = temp.path();
  folioma::ViewerHost host;
  FVDoc doc = 0;
};

TEST_F(UrlLinks, TheSamplesURLsBecomeLinksOverTheirWordsAndRemovalKeepsOtherLinks) {
  start(SAMPLE_PDF);
  EXPECT_EQ("A total of 4 WWW links were added to the document.", run("Netlace:CreateURLs"));
  std::string made = save("made.pdf");

  struct Expected {
    int page;
    const char *uri;
  } expected[] = {{1, "http://www.vorel.com/netlace/"},
                  {1, "guide/index.html"},
                  {1, "http://www.vorel.com/map"},
                  {1, "#glossary"},
                  {1, nullptr},
                  {1, "http://www.vorel.com/fonts/"},
                  {1, "ftp://ftp.vorel.com/pub/samples/"},
                  {2, nullptr},
                  {2, "http://www.vorel.com/catalog/"},
                  {2, "https://orders.vorel.com/form.html"}};
  std::vector<Link> links = LinksOf(made);
  ASSERT_EQ(10u, links.size());
  for (size_t i = 0; i < links.size(); i++) {
    const Expected &e = expected[i];
    EXPECT_EQ(e.page, links[i].page) << i;
    EXPECT_EQ(e.uri != nullptr ? "URI" : "GoTo", links[i].kind) << i;
    if (e.uri == nullptr) continue;
    EXPECT_EQ(e.uri, links[i].uri) << i;
    // The new links cover their URL's words and show no border.
    if (i == 5 || i == 6 || i >= 8) {
      ExpectNear(BoxOf(SAMPLE_PDF, e.page, e.uri), links[i].rect, e.uri);
      EXPECT_EQ("0 0 0", links[i].border) << e.uri;
    }
  }

  // Removal takes every web link, the sample's own among them; the links
  // to pages stay, also where a web link follows them.
  EXPECT_EQ("A total of 8 WWW links were removed from the document.", run("Netlace:RemoveURLs"));
  std::vector<Link> left = LinksOf(save("removed.pdf"));
  ASSERT_EQ(2u, left.size());
  EXPECT_EQ(1, left[0].page);
  EXPECT_EQ("GoTo", left[0].kind);
  EXPECT_EQ(2, left[1].page);
  EXPECT_EQ("GoTo", left[1].kind);
  // Nothing more to remove.
  EXPECT_EQ("A total of 0 WWW links were removed from the document.", run("Netlace:RemoveURLs"));
}

TEST_F(UrlLinks, TheRecognisersCasesOnRealPageText) {
  std::string pdf = write("cases.pdf", TextPdf(EdgeCasePages()));
  start(pdf);
  EXPECT_EQ("A total of 7 WWW links were added to the document.", run("Netlace:CreateURLs"));
  std::vector<Link> links = LinksOf(save("cases-made.pdf"));
  Strings uris;
  for (const Link &l : links) uris.push_back(std::to_string(l.page) + " " + l.uri);
  EXPECT_EQ((Strings{"1 http://www.example.com/a/b.html", "1 http://a.example/",
                     "1 http://b.example/", "1 https://orders.example/form.html",
                     "1 ftp://ftp.example/pub/", "2 http://after.example/",
                     "2 http://next.example/"}),
            uris);
  ASSERT_EQ(7u, links.size());

  // A URL of one printed word is covered whole; two URLs printed as one
  // word share it, the first ending where the second begins.
  for (size_t i : {0, 3, 4, 5, 6})
    ExpectNear(BoxOf(pdf, links[i].page, links[i].uri), links[i].rect, links[i].uri);
  Rect both = BoxOf(pdf, 1, "http://a.example/http://b.example/");
  EXPECT_NEAR(both.left, links[1].rect.left, 0.02);
  EXPECT_NEAR(both.right, links[2].rect.right, 0.02);
  EXPECT_NEAR(links[1].rect.right, links[2].rect.left, 0.02);
  EXPECT_GT(links[1].rect.right, links[1].rect.left);
  EXPECT_NEAR(both.top, links[1].rect.top, 0.02);
  EXPECT_NEAR(both.bottom, links[2].rect.bottom, 0.02);
}

TEST_F(UrlLinks, ACancelStopsOnlyThePageBeingReadAndTheProgressCoversEveryPage) {
  std::string pdf = write("cases.pdf", TextPdf(EdgeCasePages()));
  start(pdf);
  FVCursor before = host.currentCursor;
  // The second word of the first page is cancelled; the second page is read.
  host.cancelReplies = {false, true};
  size_t mark = host.log.size();
  EXPECT_EQ("A total of 2 WWW links were added to the document.", run("Netlace:CreateURLs"));
  EXPECT_EQ(before, host.currentCursor);
  Strings progress;
  for (size_t i = mark; i < host.log.size(); i++)
    if (host.log[i].compare(0, 8, "monitor ") == 0) progress.push_back(host.log[i]);
  ASSERT_GE(progress.size(), 6u);
  // Two pages of 16000 steps; the first page's one word, then its end.
  EXPECT_EQ((Strings{"monitor begin", "monitor duration 32000", "monitor current 0",
                     "monitor current 1", "monitor current 16000"}),
            Strings(progress.begin(), progress.begin() + 5));
  EXPECT_EQ((Strings{"monitor current 32000", "monitor end"}),
            Strings(progress.end() - 2, progress.end()));
  Strings uris;
  for (const Link &l : LinksOf(save("cancelled.pdf"))) uris.push_back(l.uri);
  EXPECT_EQ((Strings{"http://after.example/", "http://next.example/"}), uris);
}

TEST_F(UrlLinks, ALinkThatCannotBeAddedIsNotCounted) {
  start(SAMPLE_PDF);
  memset(&gALinker, 0, sizeof gALinker);
  gALinker.page = 0xdead;  // no page of any document
  strcpy(gALinker.url, "http://www.example.com/");
  EXPECT_FALSE(URLLnk_CreateLink());
  EXPECT_EQ(0, gALinker.count);
  EXPECT_EQ(0u, host.frameDepth());
}

// ---- The recogniser's rules on words with the flags a word finder gives ------

// Words of a page as a word finder may report them: a URL may go on across
// a line end only where the word that begins the next line is joined to its
// own next word.
struct FakeWord {
  const char *text;
  uint32_t flags;
};
std::vector<FakeWord> gFakeWords;

const FakeWord &Fake(PDWord word) { return gFakeWords.at(word - 1); }
void FakeGetString(PDWord word, char *buffer, uint32_t size) {
  snprintf(buffer, size, "%s", Fake(word).text);
}
uint32_t FakeGetFlags(PDWord word) { return Fake(word).flags; }
ASBool FakeGetQuad(PDWord word, int32_t n, FixedQuad *quad) {
  if (n != 0) return false;
  Fixed left = IntToFixed(10 * (int32_t)word), right = left + IntToFixed(8);
  *quad = {{left, IntToFixed(700)}, {right, IntToFixed(700)}, {left, IntToFixed(690)},
           {right, IntToFixed(690)}};
  return true;
}

struct LineEndCase {
  const char *title;
  std::vector<FakeWord> words;
  Strings links;
};

class UrlLineEnds : public UrlLinks, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(UrlLineEnds, AURLEndsBeforeAWordThatBeginsALineUnlessThatWordIsJoinedToTheNext) {
  const LineEndCase &c = GetParam();
  start(SAMPLE_PDF);
  HFT pd = host.findHFT("PDModel", 0x20000);
  ASSERT_NE(nullptr, pd);
  HFTEntry saved[3] = {pd[kPDWordGetString], pd[kPDWordGetCharFlags], pd[kPDWordGetNthQuad]};
  pd[kPDWordGetString] = (HFTEntry)FakeGetString;
  pd[kPDWordGetCharFlags] = (HFTEntry)FakeGetFlags;
  pd[kPDWordGetNthQuad] = (HFTEntry)FakeGetQuad;
  gFakeWords = c.words;
  size_t before = host.docs.annots(doc, 2).size();
  URLLnk_Prepare(host.docs.byView(doc)->pd, 2);
  for (size_t i = 0; i < gFakeWords.size(); i++) URLLnk_WordProc(0, (PDWord)(i + 1));
  int16_t made = URLLnk_Done();
  pd[kPDWordGetString] = saved[0];
  pd[kPDWordGetCharFlags] = saved[1];
  pd[kPDWordGetNthQuad] = saved[2];

  Strings links;
  std::vector<PDAnnot> annots = host.docs.annots(doc, 2);
  for (size_t i = before; i < annots.size(); i++)
    links.push_back(host.docs.text(host.docs.get(host.docs.get(annots[i], "A"), "URI")));
  EXPECT_EQ(c.links, links);
  EXPECT_EQ((int16_t)c.links.size(), made);
}

const uint32_t kJoined = kPDWordAdjacent, kFirst = kPDWordFirstOnLine;

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlLineEnds,
    ::testing::Values(
        LineEndCase{"the next line begins with a word of its own",
                    {{"see", 0}, {"http://", kJoined}, {"a.example/", kJoined},
                     {"Next", kFirst}, {"line", 0}},
                    {"http://a.example/"}},
        LineEndCase{"the next line goes on with the URL",
                    {{"http://", kJoined}, {"b.example/", kJoined}, {"path/", kFirst | kJoined},
                     {"file.html", 0}, {"after", 0}},
                    {"http://b.example/path/file.html"}},
        LineEndCase{"a last word on the same line ends it, with that word",
                    {{"http://", kJoined}, {"c.example/", kJoined}, {"index.html", 0},
                     {"and", 0}},
                    {"http://c.example/index.html"}},
        LineEndCase{"the next line begins with another URL",
                    {{"http://", kJoined}, {"d.example/", kJoined}, {"ftp://", kFirst | kJoined},
                     {"e.example/", 0}},
                    {"http://d.example/", "ftp://e.example/"}}));

struct MenuCase {
  const char *title;
  bool createLinks;
  const char *ownLinksIn;  // a menu where the viewer has an item "Links" of its own
  Strings edit;            // the Edit menu afterwards
  const char *submenu;     // where the two items go; none when absent
};

class UrlLinkMenus : public UrlLinks, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(UrlLinkMenus, TheItemsGoToTheEditMenusLinksSubmenu) {
  const MenuCase &c = GetParam();
  start(SAMPLE_PDF, c.createLinks, [&] {
    if (c.ownLinksIn == nullptr) return;
    FVMenu own = host.addMenu("ViewerLinks", "ViewerLinks", 0);
    FVMenuItem item = host.addMenuItem("Links", "Links", own, 0);
    host.insertMenuItem(host.menuByName(c.ownLinksIn), item, 0);
  });
  EXPECT_EQ(c.edit, menuItems("Edit"));
  // The Base URL item is there in every case.
  EXPECT_EQ(Strings{"Netlace:Base"}, menuItems("DocInfoSubmenu"));
  if (c.submenu == nullptr) {
    EXPECT_EQ(0u, host.menuItemByName("Netlace:CreateURLs"));
    return;
  }
  EXPECT_EQ((Strings{"Netlace:CreateURLs", "Netlace:RemoveURLs"}), menuItems(c.submenu));
  folioma::MenuItemRec *create = host.menuItem(host.menuItemByName("Netlace:CreateURLs"));
  folioma::MenuItemRec *remove = host.menuItem(host.menuItemByName("Netlace:RemoveURLs"));
  EXPECT_EQ("Create &World Wide Web Links...", create->title);
  EXPECT_EQ("&Remove World Wide Web Links...", remove->title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlLinkMenus,
    ::testing::Values(
        MenuCase{"switch off", false, nullptr,
                 {"SelectAll", "ClearSelection", "endObjectsEditGroup", "Prefs"}, nullptr},
        MenuCase{"a submenu of ours", true, nullptr,
                 {"SelectAll", "ClearSelection", "Links", "endObjectsEditGroup", "Prefs"},
                 "LinksSubmenu"},
        MenuCase{"the Edit menu's own", true, "Edit",
                 {"Links", "SelectAll", "ClearSelection", "endObjectsEditGroup", "Prefs"},
                 "ViewerLinks"},
        MenuCase{"a Links item of another menu", true, "View",
                 {"SelectAll", "ClearSelection", "Links", "endObjectsEditGroup", "Prefs"},
                 "LinksSubmenu"}));

TEST(UrlLinkCommands, TheCommandsNeedAFrontDocumentThatMayBeChanged) {
  // qpdf makes a copy of the sample that may be read but not changed.
  TempDir temp{"netlace-locked"};
  std::string locked = temp / "locked.pdf";
  harness::ChildResult r = harness::runChild(
      {"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--", SAMPLE_PDF, locked});
  ASSERT_TRUE(r.exited && r.exitCode == 0) << r.output;
  struct Case {
    const char *title;
    std::string path;
    bool close;
    bool enabled;
  } cases[] = {{"the sample", SAMPLE_PDF, false, true},
               {"a document that may not be changed", locked, false, false},
               {"no document", SAMPLE_PDF, true, false}};
  for (const Case &c : cases) {
    folioma::ViewerHost host;
    mdSetEnableCreateUrlKnots(true);
    host.trueConfigKeys.insert("CanEdit");
    std::string error;
    FVDoc opened = host.docs.open(c.path, &error);
    ASSERT_NE(0u, opened) << c.title << ": " << error;
    ASSERT_TRUE(host.start({NETLACE_SO})) << c.title;
    if (c.close) host.closeDocument(opened);
    for (const char *item : {"Netlace:CreateURLs", "Netlace:RemoveURLs"})
      EXPECT_EQ(c.enabled, host.menuItemEnabled(host.menuItemByName(item)))
          << c.title << ": " << item;
  }
  mdSetEnableCreateUrlKnots(false);
}

}  // namespace
