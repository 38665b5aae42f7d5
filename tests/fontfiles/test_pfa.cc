// Conversion of PFB and Macintosh fonts to PFA, and the text copy: real URW
// fonts against t1ascii, tiny synthetic files for the edge cases, write
// failures made with a file-size limit in a child process.
#include "FileUtils.h"
#include "FontFixtures.h"
#include "PfaConversion.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>

namespace {

// Takes ownership of a name the converters hand back through their last argument: the text is
// copied before the malloc'd original is released. A null pointer becomes "(none)", so a missing
// name shows up as a failed comparison instead of a crash.
std::string freed(char* s)
{
    std::string copy = s ? s : "(none)";
    free(s);
    return copy;
}

// Every test gets a fixture of its own and with it a new temporary directory. Within one test,
// in() and out() stay the same two paths, so each case overwrites the input of the case before it.
class Conversion : public testing::Test {
protected:
    std::string in() const { return tmp_ / "in"; }
    std::string out() const { return tmp_ / "out"; }
    TempDir tmp_;
};

TEST_F(Conversion, EveryUrwFontMatchesT1ascii)
{
    std::vector<std::string> fonts = UrwFontNames();
    // Without the fixed count, an empty or partly installed font directory would let the loop pass
    // with little or nothing compared.
    ASSERT_EQ(fonts.size(), 35u);
    for (const std::string& font : fonts) {
        SCOPED_TRACE(font);
        std::string pfb = std::string(kUrwPfbDir) + "/" + font + ".pfb";
        char* failing = nullptr;
        ASSERT_EQ(ConvertPfbToPfa(pfb.c_str(), out().c_str(), &failing), PFA_END_REACHED);
        EXPECT_EQ(failing, nullptr);
        ASSERT_EQ(RunProgram({"/usr/bin/t1ascii", pfb, tmp_ / "t1ascii"}), 0);
        std::string ours = ReadWholeFile(out());
        EXPECT_EQ(NormalisedPfa(ours), NormalisedPfa(ReadWholeFile(tmp_ / "t1ascii")));
        // Looked for in the raw output rather than the normalised text, so that a stray CR counts
        // even if both sides normalise to the same thing.
        EXPECT_EQ(ours.find('\r'), std::string::npos);
    }
}

// One input with the expected return value. With a result of -1 the output field is not consulted;
// with another result, null means that the loop compares no output.
struct PfbCase {
    const char* what;
    std::string input;
    int result;
    const char* output;  // null: no output file may remain
};

TEST_F(Conversion, PfbEdgeCases)
{
    // Upper-case hex, high digit first: the byte 0xA0 gives "A0". The loop variable is unsigned
    // because a negative char, shifted right, would index before the digits.
    auto hexOf = [](const std::string& bytes) {
        static const char digits[] = "0123456789ABCDEF";
        std::string s;
        for (unsigned char c : bytes) {
            s += digits[c >> 4];
            s += digits[c & 15];
        }
        return s;
    };
    const std::string b78 = Bytes(78, 0xA0), b79 = Bytes(79, 0xF0);
    // A line of hex holds 39 bytes, which is 78 digits. 78 bytes fill exactly two lines and must
    // not add an empty third one; 79 bytes leave one byte, two digits, for a third line.
    const std::string lines78 = hexOf(b78.substr(0, 39)) + "\n" + hexOf(b78.substr(39)) + "\n";
    const std::string lines79 = hexOf(b79.substr(0, 39)) + "\n" + hexOf(b79.substr(39, 39)) +
                                "\n" + hexOf(b79.substr(78)) + "\n";
    // A segment header is six bytes: 0x80, the type and a length with its low byte first. Cutting
    // "%!abcdef" at 9 therefore leaves three bytes of text, and cutting "ab\r\n" at 9 ends the
    // file right after the CR. The length bytes 00 00 00 80 set the sign bit of a 32-bit number,
    // hence "negative length". Wrong markers, lengths and types keep what was written before them,
    // while running out of input in the middle of a segment gives -1 and leaves no output.
    const PfbCase cases[] = {
        {"line ends CR LF, LF CR, lone CR, lone LF",
         PfbSegment(1, "a\r\nb\n\rc\rd\ne") + PfbEnd(), PFA_END_REACHED, "a\nb\nc\nd\ne"},
        {"a line end that is the section's last byte",
         PfbSegment(1, "a\r") + PfbSegment(1, "\nb") + PfbEnd(), PFA_END_REACHED, "a\n\nb"},
        {"a CR before a byte that is no pair", PfbSegment(1, "a\r\rb") + PfbEnd(),
         PFA_END_REACHED, "a\n\nb"},
        {"binary of 78 bytes", PfbSegment(2, b78) + PfbEnd(), PFA_END_REACHED, lines78.c_str()},
        {"binary of 79 bytes", PfbSegment(2, b79) + PfbEnd(), PFA_END_REACHED, lines79.c_str()},
        {"line count restarts per section", PfbSegment(2, b78) + PfbSegment(2, b79) + PfbEnd(),
         PFA_END_REACHED, nullptr},
        {"no end segment", PfbSegment(1, "%!x\n") + PfbSegment(2, b78), PFA_BAD_MARKER, nullptr},
        {"empty file", "", PFA_BAD_MARKER, ""},
        {"wrong marker", PfbSegment(1, "ab") + "\x7f\x03", PFA_BAD_MARKER, "ab"},
        {"length below 2", PfbSegment(1, "ab") + PfbSegment(1, "c"), PFA_BAD_LENGTH, "ab"},
        {"negative length", PfbSegment(1, "ab") + std::string("\x80\x02\x00\x00\x00\x80", 6),
         PFA_BAD_LENGTH, "ab"},
        {"unknown segment type", PfbSegment(1, "ab") + PfbSegment(4, "cd"), PFA_BAD_TYPE, "ab"},
        {"truncated text section", PfbSegment(1, "%!abcdef").substr(0, 9), -1, nullptr},
        {"truncated binary section", PfbSegment(2, b79).substr(0, 60), -1, nullptr},
        {"truncated after a pair's first byte", PfbSegment(1, "ab\r\n").substr(0, 9), -1, nullptr},
        {"truncated length", PfbSegment(1, "ab") + std::string("\x80\x01\x05", 3), -1, nullptr},
        {"marker without type", PfbSegment(1, "ab") + "\x80", -1, nullptr},
    };
    for (const PfbCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(in(), c.input);
        char* failing = nullptr;
        int result = ConvertPfbToPfa(in().c_str(), out().c_str(), &failing);
        EXPECT_EQ(result, c.result);
        if (result == -1) {
            // All the -1 cases here run out of input, so the name handed back must be the input's
            // and not the output's.
            EXPECT_EQ(freed(failing), in());
            EXPECT_FALSE(FileExists(out().c_str())) << "a truncated font must not remain";
            continue;
        }
        // Format errors are told by the result alone; a name is handed back only together with -1.
        EXPECT_EQ(failing, nullptr);
        // Two cases with another result than -1 have null here, the restarted line count and the
        // missing end segment. Both are converted again after the loop, where their output is
        // compared.
        if (c.output) {
            EXPECT_EQ(ReadWholeFile(out()), c.output);
        }
        // Removed so that a file left by this case cannot be mistaken for output of the next,
        // which may have to show that none remains.
        unlink(out().c_str());
    }
    // The missing end segment still gives every section written in full.
    WriteWholeFile(in(), PfbSegment(1, "%!x\n") + PfbSegment(2, b78));
    // The last argument may be null when the caller does not want the name.
    EXPECT_EQ(ConvertPfbToPfa(in().c_str(), out().c_str(), nullptr), PFA_BAD_MARKER);
    EXPECT_EQ(ReadWholeFile(out()), "%!x\n" + lines78);
    WriteWholeFile(in(), PfbSegment(2, b78) + PfbSegment(2, b79) + PfbEnd());
    ConvertPfbToPfa(in().c_str(), out().c_str(), nullptr);
    // Each section starts on a fresh line: two full lines from the first, then two full lines and
    // one of two digits from the second.
    EXPECT_EQ(ReadWholeFile(out()), lines78 + lines79);
}

// The name handed back tells which side failed: the input when it does not exist, the output when
// its directory does not. The second half runs all three converters, which share one signature and
// so fit in one list.
TEST_F(Conversion, UnopenableFilesAreHandedBack)
{
    char* failing = nullptr;
    EXPECT_EQ(ConvertPfbToPfa((tmp_ / "none").c_str(), out().c_str(), &failing), -1);
    EXPECT_EQ(freed(failing), tmp_ / "none");
    WriteWholeFile(in(), PfbEnd());
    for (auto convert : {ConvertPfbToPfa, ConvertMacToPfa, CopyPureAsciiFile}) {
        // Reset on each round because freed() has released the previous name; the old pointer
        // would otherwise be dangling.
        failing = nullptr;
        EXPECT_EQ(convert(in().c_str(), (tmp_ / "no/dir").c_str(), &failing), -1);
        EXPECT_EQ(freed(failing), tmp_ / "no/dir");
    }
}

// One Macintosh file, given as its list of resources. A null output on a successful case stands
// for the long expected text of the two binaries, which is built at run time.
struct MacCase {
    const char* what;
    std::vector<std::string> resources;
    int result;
    const char* output;   // expected output when the result is 1007
    const char* message;  // on standard error, or empty
};

TEST_F(Conversion, MacintoshResources)
{
    const std::string b20a = Bytes(20, 0x10), b20b = Bytes(20, 0x30);
    // Expected hex for two binary resources in a row. They form one run: the 40 bytes break after
    // the 39th, which is the 19th byte of the second resource, and leave a single byte on the next
    // line.
    std::string twoBinaries;
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string all = b20a + b20b;
        for (size_t i = 0; i < all.size(); ++i) {
            // The shift needs the cast because a negative char would give a negative index;
            // masking with 15 below gives 0 to 15 either way.
            twoBinaries += digits[static_cast<unsigned char>(all[i]) >> 4];
            twoBinaries += digits[all[i] & 15];
            if (i == 38)
                twoBinaries += '\n';
        }
        // The newline closes the unfinished hex line before the text resource "x" begins.
        twoBinaries += "\nx";
    }
    // Unlike the PFB conversion, CR LF is not taken as a pair here: "a\r\nb" gives "a\n\nb". The
    // resources written out by hand show the layout, a length of four bytes with the high byte
    // first, then the type and a zero byte. The length counts those last two, so 1 is too short,
    // and four zero bytes are an empty resource without a type. Cutting the binary resource at 40
    // leaves 34 of its 100 data bytes.
    const MacCase cases[] = {
        {"two binaries of 20 bytes, then text",
         {MacResource(1, "%!\r"), MacResource(2, b20a), MacResource(2, b20b), MacResource(1, "x"),
          MacResource(5, "")},
         PFA_END_REACHED, nullptr, ""},
        {"CR becomes LF one for one", {MacResource(1, "a\r\nb\rc"), MacResource(5, "")},
         PFA_END_REACHED, "a\n\nb\nc", ""},
        {"comments and empty resources are passed over",
         {MacResource(0, "comment"), std::string(4, '\0'), MacResource(1, "t"),
          MacResource(9, "zz"), MacResource(5, "")},
         PFA_END_REACHED, "t", "Resource type = NONE,\t len = 0\n"},
        {"no end resource", {MacResource(1, "a")}, -1, nullptr, ""},
        {"end-of-file resource", {MacResource(1, "a"), MacResource(3, "")}, -1, nullptr,
         "End-of-file resource encountered.  Can't handle it.\n"},
        {"rest in the data fork", {MacResource(4, "")}, -1, nullptr,
         "Remaining portion of font is in data fork. Not supported\n"},
        {"binary resource too short", {std::string("\0\0\0\1\2", 5), MacResource(5, "")}, -1,
         nullptr, "Bad resource length\n"},
        {"truncated binary", {MacResource(2, Bytes(100)).substr(0, 40)}, -1, nullptr,
         "Premature EOF in binary seg\n"},
        {"truncated text", {MacResource(1, "abcdef").substr(0, 8)}, -1, nullptr,
         "Premature EOF in ASCII seg\n"},
        {"huge length", {std::string("\xff\xff\xff\xff\x02\x00", 6) + "ab"}, -1, nullptr,
         "Premature EOF in binary seg\n"},
    };
    for (const MacCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(in(), MacFile(c.resources));
        char* failing = nullptr;
        testing::internal::CaptureStderr();
        int result = ConvertMacToPfa(in().c_str(), out().c_str(), &failing);
        // Messages are compared in full, so a case with an empty message also proves that nothing
        // was printed.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(result, c.result);
        if (result == -1) {
            // A failed Macintosh conversion must name the input; whether an output file remains is
            // not checked, in contrast to the PFB cases.
            EXPECT_EQ(freed(failing), in());
            continue;
        }
        EXPECT_EQ(ReadWholeFile(out()), c.output ? c.output : "%!\n" + twoBinaries);
    }
    WriteWholeFile(in(), std::string(100, '\0'));
    EXPECT_EQ(ConvertMacToPfa(in().c_str(), out().c_str(), nullptr), -1);
}

// The same font reaches PFA by two routes, directly from the PFB and by way of a Macintosh file
// made by t1mac, and both must agree after normalising.
TEST_F(Conversion, MacintoshFontMadeByT1macMatchesThePfb)
{
    for (const char* font : {"NimbusSans-Regular", "StandardSymbolsPS", "Z003-MediumItalic"}) {
        SCOPED_TRACE(font);
        std::string pfb = std::string(kUrwPfbDir) + "/" + font + ".pfb";
        ASSERT_EQ(RunProgram({"/usr/bin/t1mac", "-r", pfb, in()}), 0);
        ASSERT_EQ(ConvertMacToPfa(in().c_str(), out().c_str(), nullptr), PFA_END_REACHED);
        // Read now, because the next conversion writes to the same output path.
        std::string fromMac = ReadWholeFile(out());
        ASSERT_EQ(ConvertPfbToPfa(pfb.c_str(), out().c_str(), nullptr), PFA_END_REACHED);
        EXPECT_EQ(NormalisedPfa(fromMac), NormalisedPfa(ReadWholeFile(out())));
    }
}

TEST_F(Conversion, PureAsciiCopy)
{
    // Control-Z is dropped wherever it stands. The literal "a\x1a" "b" is split because a hex
    // escape takes every hex digit that follows, and the b would become part of it.
    struct { const char* what; std::string input; std::string output; } cases[] = {
        {"DOS lines and a final Control-Z", "a\r\nb\r\n\x1a", "a\nb\n"},
        {"LF CR, lone CR, lone LF", "a\n\rb\rc\nd", "a\nb\nc\nd"},
        {"two line ends", "a\r\n\r\nb", "a\n\nb"},
        {"Control-Z inside", "a\x1a" "b", "ab"},
        {"empty", "", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(in(), c.input);
        EXPECT_EQ(CopyPureAsciiFile(in().c_str(), out().c_str(), nullptr), 0);
        EXPECT_EQ(ReadWholeFile(out()), c.output);
    }
    std::string afm = std::string(kUrwAfmDir) + "/NimbusRoman-Regular.afm";
    EXPECT_EQ(CopyPureAsciiFile(afm.c_str(), out().c_str(), nullptr), 0);
    // A real metrics file must come through byte for byte.
    EXPECT_EQ(ReadWholeFile(out()), ReadWholeFile(afm));
}

// Runs the conversion in a child whose files may not grow past the limit,
// so that a write fails as on a full disc. The child reports through its
// exit status: 0 when the result, the handed-back name and the output agree.
int convertUnderSizeLimit(const std::function<bool()>& convertAndCheck, rlim_t bytes = 4096)
{
    // The limit holds for a whole process and, with the hard limit lowered too, cannot simply be
    // raised again, so only a child may take it on.
    pid_t pid = fork();
    if (pid == 0) {
        // The default action of SIGXFSZ ends the process; ignored, it lets the write fail with an
        // error that the converter can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips the exit handlers and the flushing of stdio buffers inherited from the
        // parent, which would otherwise print pending test output twice.
        _exit(convertAndCheck() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, so a crash during conversion never looks like success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Conversion, AWriteFailureHandsBackTheOutput)
{
    std::string pfb = std::string(kUrwPfbDir) + "/NimbusSans-Regular.pfb";
    std::string afm = std::string(kUrwAfmDir) + "/NimbusSans-Regular.afm";
    // Made before any limit applies, since t1mac has to write the whole font.
    ASSERT_EQ(RunProgram({"/usr/bin/t1mac", "-r", pfb, in()}), 0);
    std::string output = out();

    // Builds the check to run in the child. The inner lambda copies the converter and both paths,
    // so it does not depend on the arguments of the outer one. The name is looked at only after a
    // result of -1.
    auto removesOutput = [&](auto convert, const std::string& from) {
        return [=]() {
            char* failing = nullptr;
            int result = convert(from.c_str(), output.c_str(), &failing);
            return result == -1 && freed(failing) == output && !FileExists(output.c_str());
        };
    };
    EXPECT_EQ(convertUnderSizeLimit(removesOutput(ConvertPfbToPfa, pfb)), 0);
    EXPECT_EQ(convertUnderSizeLimit(removesOutput(CopyPureAsciiFile, afm)), 0);
    std::string mac = in();
    // As above for the Macintosh conversion, but without asking that the output be gone.
    auto handsBackOutput = [&](const std::string& from) {
        return [=]() {
            char* failing = nullptr;
            int result = ConvertMacToPfa(from.c_str(), output.c_str(), &failing);
            return result == -1 && freed(failing) == output;
        };
    };
    EXPECT_EQ(convertUnderSizeLimit(handsBackOutput(mac)), 0);

    // Small outputs stay in the stream's buffer until the close, which is
    // where their write fails.
    std::string small = tmp_ / "small";
    // 1500 bytes of text exceed the limit of 1024.
    WriteWholeFile(small, PfbSegment(1, std::string(1500, 'a')) + PfbEnd());
    EXPECT_EQ(convertUnderSizeLimit(removesOutput(ConvertPfbToPfa, small), 1024), 0);
    EXPECT_EQ(convertUnderSizeLimit(removesOutput(CopyPureAsciiFile, small), 1024), 0);
    WriteWholeFile(small, MacFile({MacResource(1, std::string(1500, 'a')), MacResource(5, "")}));
    EXPECT_EQ(convertUnderSizeLimit(handsBackOutput(small), 1024), 0);
}

} // namespace
