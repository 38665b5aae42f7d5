// The preferences file: where it is, the seven settings read at start and
// written at unload, the lines of others it keeps, and a file that cannot
// be written.

#include "PluginFixture.h"

#include <X11/Xresource.h>
#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "TestFiles.h"
#include "PIMain.h"
#include "mdPrefsFile.h"
#include "mdUnix.h"
#include "miPI.h"

namespace {

using Strings = std::vector<std::string>;

bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Names are sorted because readdir gives no fixed order and callers compare with a written list.
// Names with a leading dot are skipped, and a folder that cannot be opened gives an empty list.
Strings Entries(const std::string &path) {
  Strings names;
  DIR *d = opendir(path.c_str());
  if (d == nullptr) return names;
  while (struct dirent *e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// A resource of the file, looked up as the plug-in in the test's viewer
// looks its settings up.
std::string FileValue(const std::string &path, const char *name, const char *className) {
  XrmDatabase db = XrmGetFileDatabase(path.c_str());
  // The name starts with the top widget's name and the class with Netlace, so a line may match by
  // either: for progress, both "*Progress" and "Netlace*progress" fit. A nested resource must be
  // passed with the same number of dotted parts in name and class.
  std::string fullName = std::string(XtName(TestTop())) + "." + name;
  std::string fullClass = std::string("Netlace.") + className;
  char *type = nullptr;
  XrmValue value;
  std::string found = "<none>";
  if (db != nullptr && XrmGetResource(db, fullName.c_str(), fullClass.c_str(), &type, &value))
    found = (const char *)value.addr;
  if (db != nullptr) XrmDestroyDatabase(db);
  return found;
}

struct Values {
  int toolbar, progress, isMapped, openURL, linkDisplay;
  std::string browser, driver;  // "<none>" for none
};

bool operator==(const Values &a, const Values &b) {
  return a.toolbar == b.toolbar && a.progress == b.progress && a.isMapped == b.isMapped &&
         a.openURL == b.openURL && a.linkDisplay == b.linkDisplay && a.browser == b.browser &&
         a.driver == b.driver;
}

std::ostream &operator<<(std::ostream &out, const Values &v) {
  return out << "{" << v.toolbar << v.progress << v.isMapped << v.openURL << " link "
             << v.linkDisplay << " " << v.browser << " " << v.driver << "}";
}

const Values kDefaults = {1, 0, 0, 0, kLinkDisplayCtrl, "<none>", "Netscape"};

// For what a user who is not root meets (CI runs as root, who may write
// anywhere): as root the test runs again as nobody, and passes when that
// run passes. True when it ran there.
bool RanAsNobody() {
  // The child started below is not root, so it leaves here and runs the body of the test itself;
  // this also ends the recursion after one step.
  if (geteuid() != 0) return false;
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  harness::ChildResult r =
      harness::runSelfAs("nobody", {"--gtest_filter=" + name}, {}, 60, {NETLACE_SO});
  EXPECT_TRUE(r.exited && r.exitCode == 0) << r.output;
  // A zero exit code is not enough: googletest can also exit with zero when the filter matches no
  // test. The summary must say that one passed.
  EXPECT_NE(std::string::npos, r.output.find("[  PASSED  ] 1 test")) << r.output;
  return true;
}

class Preferences : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty dir the next line would name /home of the machine itself.
    ASSERT_FALSE(dir.empty());
    home = dir + "/home";
    mkdir(home.c_str(), 0700);
    oldHome = getenv("HOME") != nullptr ? getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
  }

  // The host goes first, because its unload saves the settings and must still do so under the
  // test's HOME and NETLACE. NETLACE is then left empty, not unset, which means no preferences
  // file for tests that run later in this process.
  void TearDown() override {
    host.reset();
    setenv("HOME", oldHome.c_str(), 1);
    setenv("NETLACE", "", 1);
  }

  // Null and empty differ: null unsets the variable, so the home file is used, while an empty text
  // means no file at all.
  void useNetlace(const char *value) {
    if (value == nullptr)
      unsetenv("NETLACE");
    else
      setenv("NETLACE", value, 1);
  }

  void start() {
    // make_unique would build the new host before the assignment destroyed the old one. Resetting
    // first makes the old plug-in write its settings before the new one reads them.
    host.reset();
    host = std::make_unique<folioma::ViewerHost>();
    host->docs.newDocument();
    ASSERT_TRUE(host->start({harness::handedFile(NETLACE_SO)}));
  }

  void unload() { host.reset(); }

  Values values() {
    return {gData->toolbarPref,  gData->progressPref,
            gData->isMappedPref, gData->openURLPref,
            gData->linkDisplay,  gData->browserPath ? gData->browserPath : "<none>",
            gData->driverName ? gData->driverName : "<none>"};
  }

  // As the preferences dialog leaves them.
  void change(const Values &v) {
    gData->toolbarPref = v.toolbar;
    gData->progressPref = v.progress;
    gData->isMappedPref = v.isMapped;
    gData->openURLPref = v.openURL;
    gData->linkDisplay = v.linkDisplay;
    free(gData->browserPath);
    gData->browserPath = v.browser == "<none>" ? nullptr : strdup(v.browser.c_str());
    free(gData->driverName);
    gData->driverName = strdup(v.driver.c_str());
  }

  std::unique_ptr<folioma::ViewerHost> host;
  TempDir temp{"netlace-prefs"};
  std::string dir = temp.path(), home, oldHome;
};

TEST_F(Preferences, TheFileIsNamedByNetlaceOrLivesInTheHomeDirectory) {
  struct Case {
    const char *title;
    const char *netlace;  // none: unset
    std::string file;     // the file read and written; "" for none
  } cases[] = {
      {"NETLACE names the file", "custom.prefs", "custom.prefs"},
      {"NETLACE unset", nullptr, "home/.netlace"},
      {"NETLACE set but empty", "", ""},
  };
  for (const Case &c : cases) {
    std::string netlace = c.netlace == nullptr ? "" : c.netlace[0] ? dir + "/" + c.netlace : "";
    useNetlace(c.netlace == nullptr ? nullptr : netlace.c_str());
    // Each candidate file turns the toolbar off; only the one in use counts.
    for (const char *candidate : {"custom.prefs", "home/.netlace"})
      WriteFile(dir + "/" + candidate, "*Toolbar: NO\nNetlace*other: kept\n");
    std::string expected = c.file.empty() ? "" : dir + "/" + c.file;

    start();
    const char *path = WWWGetPrefFilePathname();
    EXPECT_EQ(expected, path != nullptr ? path : "") << c.title;
    // Both candidates say NO, so 0 shows that a file was read, and 1, the default, that none was.
    EXPECT_EQ(c.file.empty() ? 1 : 0, gData->toolbarPref) << c.title;
    // The mark for the write: unload adds progress YES to the file in use, while the other
    // candidate must still have no such line.
    gData->progressPref = 1;
    unload();

    for (const char *candidate : {"custom.prefs", "home/.netlace"}) {
      std::string file = dir + "/" + candidate;
      bool used = c.file == candidate;
      EXPECT_EQ(used ? "YES" : "<none>", FileValue(file, "progress", "Progress"))
          << c.title << ": " << candidate;
      EXPECT_EQ("kept", FileValue(file, "other", "Other")) << c.title << ": " << candidate;
    }
  }
}

TEST_F(Preferences, TheSevenSettingsComeBackAsTheyWereLeft) {
  std::string file = dir + "/prefs";
  useNetlace(file.c_str());
  start();
  EXPECT_EQ(kDefaults, values());
  EXPECT_FALSE(Exists(file));

  // The texts are chosen for the resource file format, in which a backslash starts an escape, a
  // newline ends the entry and blanks before a value are dropped. Unescaped, the first path would
  // be changed and the second would lose its leading blank. In the last round a browser line left
  // from the round before would show.
  const Values changed[] = {
      {0, 1, 1, 1, kLinkDisplayAlways, "/opt/web browser/net\\scape\n", "NCSA"},
      {1, 0, 1, 0, kLinkDisplayNever, " /leading/blank", "Other Driver"},
      {0, 0, 0, 0, kLinkDisplayCtrl, "<none>", "Netscape"},  // the browser cleared again
  };
  for (const Values &v : changed) {
    change(v);
    unload();
    struct stat st;
    ASSERT_EQ(0, stat(file.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    start();
    EXPECT_EQ(v, values()) << ReadFile(file);
  }
  std::string text = ReadFile(file);
  for (const char *line : {"*Toolbar:\tNO\n", "*LinkDisplay:\tCTRL\n", "*SelectedDriver:\tNetscape\n"})
    EXPECT_NE(std::string::npos, text.find(line)) << text;
  // A null browser leaves no line at all, not one with an empty value.
  EXPECT_EQ(std::string::npos, text.find("SelectedBrowser")) << text;
}

TEST_F(Preferences, WrittenSettingsWinOverLinesThatNameThemAndOtherLinesStay) {
  std::string file = dir + "/prefs";
  useNetlace(file.c_str());
  // The plug-in's shell is named like the viewer's top widget.
  WriteFile(file,
            "Netlace.toolbar: NO\n" + std::string(XtName(TestTop())) +
            ".linkDisplay: never\n"
            "?.selectedBrowser: /old/browser\n"
            "*unrelated.toolbar: NO\n"
            "Netlace*xpdriver.versionProperty: OTHER_VERSION\n"
            "*cciDriver.cciPort: 2500\n");
  start();
  // The toolbar comes in by the class Netlace, the link display by the widget's name and the
  // browser by the ? wildcard. The "*unrelated.toolbar" line needs a part named unrelated and does
  // not count.
  EXPECT_EQ((Values{0, 0, 0, 0, kLinkDisplayNever, "/old/browser", "Netscape"}), values());
  // Each of the three settings now differs from its old line. In resource matching a line such as
  // "Netlace.toolbar" outranks "*Toolbar", so the old value would come back if the save added its
  // own lines and kept the old.
  change({1, 0, 0, 0, kLinkDisplayAlways, "/new/browser", "Netscape"});
  unload();
  start();
  EXPECT_EQ((Values{1, 0, 0, 0, kLinkDisplayAlways, "/new/browser", "Netscape"}), values())
      << ReadFile(file);
  unload();
  EXPECT_EQ("OTHER_VERSION", FileValue(file, "xpdriver.versionProperty", "XPDriver.VersionProperty"));
  EXPECT_EQ("2500", FileValue(file, "cciDriver.cciPort", "CCIDriver.CCIPort"));
  EXPECT_NE(std::string::npos, ReadFile(file).find("*unrelated.toolbar:\tNO")) << ReadFile(file);
}

TEST_F(Preferences, ValuesAreReadAsTheToolkitAndTheLinkDisplayNamesSayAndScreenResourcesComeSecond) {
  std::string file = dir + "/prefs";
  useNetlace(file.c_str());
  // The lines are added to the screen's own database in place, so they stay for later tests until
  // the end of this one sets them back.
  XrmDatabase screen = XtScreenDatabase(XtScreen(TestTop()));
  XrmPutLineResource(&screen, "Netlace*isMapped: YES");
  XrmPutLineResource(&screen, "Netlace*openURL: YES");
  // The toolbar takes the toolkit's words for true and false, and the link display its own words,
  // both without regard to case. An unknown word, sometimes, gives ctrl, the default.
  struct Case {
    const char *toolbar;
    const char *linkDisplay;
    int toolbarValue, linkValue;
  } cases[] = {
      {"yes", "ctrl", 1, kLinkDisplayCtrl},
      {"on", "Always", 1, kLinkDisplayAlways},
      {"off", "NEVER", 0, kLinkDisplayNever},
      {"False", "sometimes", 0, kLinkDisplayCtrl},
  };
  for (const Case &c : cases) {
    unload();  // before the file is written: unload writes it too
    WriteFile(file, std::string("*Toolbar: ") + c.toolbar + "\n*LinkDisplay: " + c.linkDisplay +
                        "\n*OpenURL: NO\n");
    start();
    EXPECT_EQ(c.toolbarValue, gData->toolbarPref) << c.toolbar;
    EXPECT_EQ(c.linkValue, gData->linkDisplay) << c.linkDisplay;
    EXPECT_EQ(1, gData->isMappedPref);  // from the screen
    EXPECT_EQ(0, gData->openURLPref);   // the file's comes first
  }
  unload();
  XrmPutLineResource(&screen, "Netlace*isMapped: NO");
  XrmPutLineResource(&screen, "Netlace*openURL: NO");
}

TEST_F(Preferences, AFileThatCannotBeWrittenIsLeftAsItWasAndTheUserIsTold) {
  // Root may write a file of mode 0444, so for root the second case would not fail.
  if (RanAsNobody()) return;
  struct Case {
    const char *title;
    std::string file;
    mode_t mode;  // 0: the file does not exist
    const char *note;
  } cases[] = {
      {"a folder that does not exist", dir + "/missing/prefs", 0,
       "Netlace could not save its preferences in DIR/missing/prefs: No such file or directory"},
      {"a file the user may not write", dir + "/readonly", 0444,
       "Netlace does not have the permissions to write to its preferences file. No Preference "
       "changes will be saved."},
  };
  for (const Case &c : cases) {
    if (c.mode != 0) {
      WriteFile(c.file, "*Toolbar: NO\n");
      chmod(c.file.c_str(), c.mode);
    }
    useNetlace(c.file.c_str());
    start();
    gData->progressPref = 1;
    host->unload();
    std::string note = c.note;
    if (note.find("DIR") != std::string::npos) note.replace(note.find("DIR"), 3, dir);
    EXPECT_EQ(Strings{note}, host->notes) << c.title;
    if (c.mode != 0)
      EXPECT_EQ("*Toolbar: NO\n", ReadFile(c.file)) << c.title;
    else
      EXPECT_FALSE(Exists(c.file)) << c.title;
    // No temporary file is left beside it.
    EXPECT_EQ(c.mode != 0 ? (Strings{"home", "readonly"}) : Strings{"home"}, Entries(dir))
        << c.title;
  }
}

// A save goes where the next start reads: through a link to its target,
// and into the file itself when its folder takes no new file.
TEST_F(Preferences, SettingsAreSavedWhereTheNextStartReadsThem) {
  if (RanAsNobody()) return;
  std::string real = dir + "/real", closed = dir + "/closed";
  ASSERT_EQ(0, mkdir(real.c_str(), 0700));
  ASSERT_EQ(0, mkdir(closed.c_str(), 0700));
  const std::string lines = "*Toolbar: NO\nNetlace*xpdriver.lockProperty: OTHER_LOCK\n";
  struct Case {
    const char *title;
    const char *netlace;  // none: unset, the home file is used
    std::string file;     // where the settings are
    std::string link;     // a link to it that the plug-in is given, or none
  } cases[] = {
      {"a link in the home folder", nullptr, real + "/prefs", home + "/.netlace"},
      {"NETLACE naming a link", "link", real + "/other", dir + "/link"},
      {"a file in a folder that takes no new file", "closed/prefs", closed + "/prefs", ""},
  };
  for (const Case &c : cases) {
    WriteFile(c.file, lines);
    ASSERT_EQ(0, chmod(c.file.c_str(), 0600));
    if (!c.link.empty()) {
      // A relative link, as users make them.
      std::string target = c.file.substr(dir.size() + 1);
      // A relative link is resolved from the folder it lies in. For real/prefs the link in home
      // needs ../real/prefs, while the one in dir takes real/other as it is.
      if (c.link == home + "/.netlace") target = "../" + target;
      ASSERT_EQ(0, symlink(target.c_str(), c.link.c_str())) << c.title;
    }
    // Mode 0500 lets the user enter and list the folder but not create, rename or delete in it. A
    // save by way of a temporary file and a rename fails here, so the file, still writable with
    // 0600, has to be written directly.
    ASSERT_EQ(0, chmod(closed.c_str(), 0500));
    std::string netlace = c.netlace != nullptr ? dir + "/" + c.netlace : "";
    useNetlace(c.netlace != nullptr ? netlace.c_str() : nullptr);

    start();
    EXPECT_EQ(0, gData->toolbarPref) << c.title;
    gData->progressPref = 1;
    host->unload();
    EXPECT_EQ(Strings{}, host->notes) << c.title;
    EXPECT_EQ("YES", FileValue(c.file, "progress", "Progress")) << c.title;
    EXPECT_EQ("OTHER_LOCK", FileValue(c.file, "xpdriver.lockProperty", "XPDriver.LockProperty"))
        << c.title;
    struct stat st;
    if (!c.link.empty()) {
      // lstat looks at the link itself. A rename over the link would have left a plain file here
      // and the target with its old lines.
      ASSERT_EQ(0, lstat(c.link.c_str(), &st)) << c.title;
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.title;
    }
    ASSERT_EQ(0, stat(c.file.c_str(), &st)) << c.title;
    EXPECT_EQ(0600u, st.st_mode & 0777) << c.title;
    start();
    EXPECT_EQ(1, gData->progressPref) << c.title;
    // This second save runs while the folder is still closed, so the listing below covers both
    // saves.
    unload();

    // Nothing else was left beside the file, hidden or not.
    ASSERT_EQ(0, chmod(closed.c_str(), 0700));
    std::string folder = c.file.substr(0, c.file.rfind('/'));
    Strings left;
    DIR *d = opendir(folder.c_str());
    while (struct dirent *e = d != nullptr ? readdir(d) : nullptr)
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) left.push_back(e->d_name);
    if (d != nullptr) closedir(d);
    EXPECT_EQ(Strings{c.file.substr(folder.size() + 1)}, left) << c.title;
    // The second case uses the same folder as the first, whose file would otherwise appear in its
    // listing.
    unlink(c.file.c_str());
    if (!c.link.empty()) unlink(c.link.c_str());
  }
}

// A pipe in the file's place is neither waited on nor replaced.
TEST_F(Preferences, APipeInPlaceOfTheFileIsRefusedUnread) {
  // A plain open of a pipe for reading blocks while nobody has it open for writing; the watchdog
  // is there for a plug-in that hangs on it.
  harness::Watchdog watchdog(60000, "preferences with a pipe");
  std::string pipe = dir + "/prefs";
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
  useNetlace(pipe.c_str());
  start();
  EXPECT_EQ(kDefaults, values());
  gData->progressPref = 1;
  host->unload();
  EXPECT_EQ((Strings{"Netlace cannot read its preferences from " + pipe +
                         ": it is not a regular file",
                     "Netlace could not save its preferences in " + pipe +
                         ": it is not a regular file"}),
            host->notes);
  struct stat st;
  ASSERT_EQ(0, lstat(pipe.c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
