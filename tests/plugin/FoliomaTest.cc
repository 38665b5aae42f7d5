// The folioma program as a user starts it: its command line, PDF files it
// must refuse without crashing, and libraries that are not plug-ins.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "TestFiles.h"

namespace {

using Strings = std::vector<std::string>;

// args is taken by value, so inserting the program's path in front changes only this call's copy.
// Tests that expect the viewer to keep running pass a short limit and then look at timedOut.
harness::ChildResult Folioma(Strings args, int timeoutSeconds = 30) {
  args.insert(args.begin(), FOLIOMA);
  return harness::runChild(args, {}, timeoutSeconds);
}

// The output is searched as well as the exit, because a sanitizer can print its report while the
// process still ends with an exit code.
bool Crashed(const harness::ChildResult &r) {
  return !r.exited || r.output.find("AddressSanitizer") != std::string::npos ||
         r.output.find("runtime error") != std::string::npos;
}

class FoliomaProgram : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running; with an empty dir the paths built
  // below would start at the root directory.
  void SetUp() override { ASSERT_FALSE(dir.empty()); }

  // The same name gives the same path within one test, so a loop that reuses a name works on one
  // file.
  std::string file(const std::string &name, const std::string &bytes) {
    std::string path = dir + "/" + name;
    WriteFile(path, bytes);
    return path;
  }

  // temp must stay above dir: members are initialised in the order they are declared, and dir
  // reads temp.path().
  TempDir temp{"folioma-test"};
  std::string dir = temp.path();
};

TEST_F(FoliomaProgram, CommandLineMistakesGiveTheUsage) {
  // The bad versions cover no digits, a trailing letter, a minus sign, 0x100000000 (2^32, one more
  // than 32 bits hold) and a number too long even for 64 bits.
  struct Case {
    Strings args;
    const char *says;
  } cases[] = {
      {{"-zoom", "2"}, "unknown option -zoom"},
      {{"--plugins"}, "unknown option --plugins"},
      {{"-v", "abc"}, "bad version \"abc\""},
      {{"-v", "12x"}, "bad version \"12x\""},
      {{"-v", "-1"}, "bad version \"-1\""},
      {{"-v", "0x100000000"}, "bad version \"0x100000000\""},
      {{"-v", "99999999999999999999999"}, "bad version"},
      {{"-v"}, "-v needs a version"},
      {{"a.pdf", "b.pdf"}, "only one file can be opened"},
      {{"-lifecycle"}, "-lifecycle needs a plug-in"},
  };
  for (const Case &c : cases) {
    harness::ChildResult r = Folioma(c.args);
    // Only the first argument labels a failure, so the -v cases share a label; the program's
    // output in the message tells them apart.
    std::string what = c.args[0];
    ASSERT_TRUE(r.exited) << what;
    // Status 2 is for a wrong command line; files and plug-ins that are refused end with 1 in the
    // tests below.
    EXPECT_EQ(2, r.exitCode) << what;
    EXPECT_NE(std::string::npos, r.output.find(c.says)) << what << ": " << r.output;
    EXPECT_NE(std::string::npos, r.output.find("usage: folioma")) << what;
  }
}

// 0x20000 and 131072 are the same number, written in hexadecimal and in decimal. 0x1FFFF is one
// less and is turned down by the plug-in, and 0xFFFFFFFF is the largest 32-bit value.
TEST_F(FoliomaProgram, OfferedVersionsAreTakenAsGiven) {
  struct Case {
    const char *version;
    int status;
    const char *says;
  } cases[] = {
      {"0x20000", 0, "loaded "},
      {"131072", 0, "loaded "},
      {"0xFFFFFFFF", 0, "loaded "},
      {"0x1FFFF", 1, "its set-up refused handshake version 0x1ffff"},
  };
  for (const Case &c : cases) {
    harness::ChildResult r = Folioma({"-lifecycle", "-v", c.version, "-plugin", NETLACE_SO});
    ASSERT_TRUE(r.exited) << c.version;
    EXPECT_EQ(c.status, r.exitCode) << c.version << ": " << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.says)) << c.version << ": " << r.output;
  }
}

TEST_F(FoliomaProgram, ALibraryThatIsNotAPluginIsRefusedWithTheReason) {
  struct Case {
    const char *title;
    std::string path;
    const char *reason;
  } cases[] = {
      {"text file", file("notes.so", std::string(200, 'x')), "invalid ELF header"},
      {"missing", dir + "/missing.so", "No such file"},
      {"library without an entry", "/lib/x86_64-linux-gnu/libm.so.6",
       "it has no entry procedure \"main\""},
  };
  for (const Case &c : cases) {
    // A library that this machine keeps elsewhere is skipped, but the "missing" case must run
    // because its absence is what is tested. The title is made a std::string so that text is
    // compared, not pointers.
    if (access(c.path.c_str(), F_OK) != 0 && std::string(c.title) != "missing") continue;
    // The bad library comes first, so the real plug-in is reached only if loading goes on after a
    // refusal.
    harness::ChildResult r = Folioma({"-lifecycle", "-plugin", c.path, "-plugin", NETLACE_SO});
    EXPECT_FALSE(Crashed(r)) << c.title << ": " << r.output;
    // One refused library is enough for status 1, even though the other plug-in loads and unloads
    // normally.
    EXPECT_EQ(1, r.exitCode) << c.title;
    EXPECT_NE(std::string::npos, r.output.find("folioma: " + c.path + " is not a plug-in: "))
        << c.title << ": " << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.reason)) << c.title << ": " << r.output;
    // The real plug-in beside it still goes through its whole life.
    EXPECT_NE(std::string::npos, r.output.find(std::string("unloaded ") + NETLACE_SO))
        << c.title;
  }
}

TEST_F(FoliomaProgram, DamagedAndHostilePdfFilesAreRefusedWithTheReason) {
  std::string sample = ReadFile(SAMPLE_PDF);
  // An empty or tiny sample would make the halved file and the changed offset meaningless, so the
  // test stops here.
  ASSERT_GT(sample.size(), 1000u);
  std::string badOffset = sample;
  // The search runs from the end because a PDF that was updated in place can hold several
  // startxref entries, and readers start from the last.
  size_t at = badOffset.rfind("startxref\n");
  ASSERT_NE(std::string::npos, at);
  // "startxref\n" is 10 characters, so at + 10 is the first digit and the count reaches to the
  // next newline. An ending of "startxref\n48213\n" would become "startxref\n17\n", with the rest
  // of the file unchanged.
  badOffset.replace(at + 10, badOffset.find('\n', at + 10) - (at + 10), "17");

  std::string deep = "<< /Type /Catalog /Pages 2 0 R /Deep ";
  // The brackets balance, 20000 opening and 20000 closing, so depth is the only unusual thing
  // about this catalog.
  deep += std::string(20000, '[') + std::string(20000, ']') + " >>";
  // References such as 2 0 R follow the order of the strings given to MakePdf: catalog 1, page
  // tree 2, page 3. That is how /Kids [2 0 R 3 0 R] in the second string makes the tree contain
  // itself.
  const char *page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";

  struct Case {
    const char *title;
    std::string path;
  } cases[] = {
      {"empty", file("empty.pdf", "")},
      {"not a PDF", file("text.pdf", "Dear reader,\nthis is a letter.\n")},
      {"cut in half", file("half.pdf", sample.substr(0, sample.size() / 2))},
      {"wrong cross-reference offset", file("offset.pdf", badOffset)},
      {"page tree that contains itself",
       file("loop.pdf", MakePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                 "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>", page}))},
      {"arrays nested 20000 deep", file("deep.pdf", MakePdf({deep, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page}))},
      {"stream longer than the file",
       file("stream.pdf",
            MakePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                     "<< /Length 99999999 >>\nstream\nBT ET\nendstream"}))},
      {"no pages", file("nopages.pdf", MakePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                "<< /Type /Pages /Kids [] /Count 0 >>"}))},
      {"a directory", dir},
      {"missing", dir + "/missing.pdf"},
  };
  for (const Case &c : cases) {
    // Plug-ins are left out so that only the opening of the file is tested. The limit is twice the
    // default, and timedOut below catches a reader that loops without end.
    harness::ChildResult r = Folioma({"-noplugins", c.path}, 60);
    EXPECT_FALSE(Crashed(r)) << c.title << ": " << r.output;
    EXPECT_FALSE(r.timedOut) << c.title;
    EXPECT_EQ(1, r.exitCode) << c.title << ": " << r.output;
    std::string prefix = "folioma: cannot open " + c.path + ": ";
    size_t found = r.output.find(prefix);
    // The next check searches from found, so it must be a real position. It wants the newline more
    // than three characters after the prefix, which fails a message that stops after the colon.
    ASSERT_NE(std::string::npos, found) << c.title << ": " << r.output;
    // A reason follows, on the same line.
    EXPECT_GT(r.output.find('\n', found), found + prefix.size() + 3) << c.title << ": "
                                                                     << r.output;
  }

  // A file that needs a password is refused as well, and qpdf makes one.
  std::string locked = dir + "/locked.pdf";
  harness::ChildResult encrypt = harness::runChild(
      {"qpdf", "--encrypt", "user", "owner", "256", "--", SAMPLE_PDF, locked});
  // Without this stop, a failed qpdf run would leave no file, and the refusal below would pass for
  // a missing file instead of a locked one.
  ASSERT_TRUE(encrypt.exited && encrypt.exitCode == 0) << encrypt.output;
  harness::ChildResult r = Folioma({"-noplugins", locked});
  EXPECT_FALSE(Crashed(r)) << r.output;
  EXPECT_EQ(1, r.exitCode);
  EXPECT_NE(std::string::npos, r.output.find("folioma: cannot open " + locked + ": "))
      << r.output;
}

TEST_F(FoliomaProgram, TheSampleOpensWithThePluginAndSaysNothing) {
  // It runs until it is stopped; nothing reaches its output meanwhile.
  harness::ChildResult r = Folioma({SAMPLE_PDF}, 3);
  // Reaching the 3 second limit is the success here; a viewer that ended early, with whatever
  // status, would fail.
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ("", r.output);
}

// A page of any size is shown, drawn smaller where it must be: the viewer
// runs on and says nothing on its output.
TEST_F(FoliomaProgram, PagesOfAnySizeAreShownWithoutEndingTheViewer) {
  struct Case {
    const char *title;
    // The text is pasted straight after /MediaBox in the page dictionary, which lets the last case
    // add a /Rotate entry behind its box.
    const char *mediaBox;
  } cases[] = {
      {"a hundred million points wide", "[0 0 99999999 1]"},
      {"70,000 points wide", "[0 0 70000 600]"},
      {"a million points high", "[0 0 600 1000000]"},
      {"no area", "[0 0 0 0]"},
      {"turned sideways on a hundred thousand points", "[0 0 100000 100000] /Rotate 90"},
  };
  for (const Case &c : cases) {
    // A blue square of 50 by 50 points at the origin. Its /Length is computed from this string, so
    // the page size stays the only odd thing in the file.
    std::string content = "0 0 1 rg 0 0 50 50 re f";
    std::string path = file("size.pdf", MakePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                 std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") +
                                                     c.mediaBox + " /Contents 4 0 R >>",
                                                 "<< /Length " + std::to_string(content.size()) +
                                                     " >>\nstream\n" + content + "\nendstream"}));
    harness::ChildResult r = Folioma({"-noplugins", path}, 3);
    EXPECT_TRUE(r.timedOut) << c.title << ": " << r.output;
    EXPECT_EQ("", r.output) << c.title;
  }
}

}  // namespace
