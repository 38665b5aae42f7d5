// Shared fonts as data: what the reader takes from a download (the fonts a
// Type 1 font file defines, and nothing from the code around them), the
// PostScript another context makes the font from (literals and nothing that
// runs, whatever the data says: a real interpreter with the agent's prologue
// defines it), bounds on what a hostile program can make it spend, and the
// registry's one copy per font.
#include <gtest/gtest.h>

#include "FontData.h"
#include "FontRegistry.h"
#include "Harness.h"
#include "Interpreter.h"
#include "ScratchDirectory.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace dpsagent {
namespace {

const char* const kUrwDirectory = "/usr/share/fonts/X11/Type1/";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A PFB's segments joined: the clear text, the encrypted part in binary,
// and the trailer, as a font program read whole.
std::string pfbProgram(const std::string& file)
{
    std::string pfb = readFile(std::string(kUrwDirectory) + file);
    std::string program;
    size_t at = 0;
    while (at + 6 <= pfb.size() && static_cast<unsigned char>(pfb[at]) == 0x80 && pfb[at + 1] != 3) {
        size_t length = 0;
        for (int i = 0; i < 4; ++i)
            length |= size_t(static_cast<unsigned char>(pfb[at + 2 + size_t(i)])) << (8 * i);
        program += pfb.substr(at + 6, length);
        at += 6 + length;
    }
    return program;
}

// The same program with its encrypted part in hexadecimal, as a PFA has it.
std::string asPfa(const std::string& program)
{
    size_t eexec = program.find("eexec");
    size_t start = program.find_first_not_of("\r\n \t", eexec + 5);
    // The binary part runs up to the zeros that end it.
    size_t zeros = program.find(std::string(64, '0'), start);
    std::string hex = program.substr(0, start);
    static const char digits[] = "0123456789abcdef";
    for (size_t i = start; i < zeros; ++i) {
        unsigned char c = static_cast<unsigned char>(program[i]);
        hex += digits[c >> 4];
        hex += digits[c & 15];
        if ((i - start) % 32 == 31)
            hex += '\n';
    }
    return hex + "\n" + program.substr(zeros);
}

// The executable tokens of a program made from font data, outside its
// string literals.
std::set<std::string> executableTokens(const std::string& program)
{
    std::set<std::string> tokens;
    size_t at = 0;
    while (at < program.size()) {
        char c = program[at];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (c == '<' && at + 1 < program.size() && program[at + 1] != '<') {
            at = program.find('>', at);
            at = at == std::string::npos ? program.size() : at + 1;
        } else {
            size_t end = at;
            while (end < program.size() && !std::isspace(static_cast<unsigned char>(program[end])))
                ++end;
            std::string token = program.substr(at, end - at);
            bool number = token.find_first_not_of("0123456789.-+e") == std::string::npos;
            if (!number && token[0] != '/')
                tokens.insert(token);
            at = end;
        }
    }
    return tokens;
}

// The text of every string and name a program made from font data spells.
std::string spelled(const std::string& program)
{
    std::string text;
    for (size_t at = program.find('<'); at != std::string::npos; at = program.find('<', at)) {
        if (at + 1 < program.size() && program[at + 1] == '<') {
            at += 2;
            continue;
        }
        size_t end = program.find('>', at);
        std::string digits;
        for (size_t i = at + 1; i < end; ++i)
            if (std::isxdigit(static_cast<unsigned char>(program[i])))
                digits += program[i];
        for (size_t i = 0; i + 1 < digits.size(); i += 2)
            text += char(std::stoi(digits.substr(i, 2), nullptr, 16));
        text += ' ';
        at = end;
    }
    return text;
}

// What such a program may run: building literals, and making the font one
// of Type 1.
const std::set<std::string> kLiteralsOnly = {"cvn", "cvx", "noaccess", "[",    "]",    "<<",  ">>",
                                             "null", "true", "false", "StandardEncoding", "dup",
                                             "put"};

bool onlyLiterals(const std::string& program, std::string* stray)
{
    for (const std::string& token : executableTokens(program))
        if (!kLiteralsOnly.count(token)) {
            *stray = token;
            return false;
        }
    return true;
}

// A small Type 1 font program in clear text: one glyph, no encryption.
std::string smallFont(const std::string& name, const std::string& extra = "")
{
    return "/" + name + " 12 dict begin /FontName /" + name +
           " def /FontType 1 def /PaintType 0 def /FontMatrix [0.001 0 0 0.001 0 0] def "
           "/FontBBox {0 0 500 700} def /Encoding 256 array 0 1 255 {1 index exch /.notdef put} "
           "for dup 65 /A put def /Private 8 dict dup begin /lenIV -1 def /MinFeature {16 16} def "
           "/Subrs 1 array dup 0 <0b> put def end def /CharStrings 2 dict dup begin /.notdef <8b8b0d0e> def "
           "/A <8bf88a0d8bf88a15f7ba06fa3c07fbba060e> def end def " +
           extra + " currentdict end definefont pop\n";
}

TEST(FontData, AURWFontIsReadWholeFromItsFileEncryptedInBinaryOrHex)
{
    std::string binary = pfbProgram("NimbusSans-Bold.pfb");
    ASSERT_FALSE(binary.empty());
    for (const std::string& program : {binary, asPfa(binary)}) {
        auto fonts = fontsToShare(program, {{"NimbusSans-Bold", "NimbusSans-Bold"}}).fonts;
        ASSERT_EQ(fonts.size(), 1u);
        EXPECT_EQ(fonts[0].names, std::vector<std::string>{"NimbusSans-Bold"});
        EXPECT_TRUE(fontDataValid(fonts[0].data));
        // The glyphs are there (855 of them), and the font's own code is not.
        std::string text = fontDataProgram("NimbusSans-Bold", fonts[0].data);
        std::string stray;
        EXPECT_TRUE(onlyLiterals(text, &stray)) << stray;
        size_t glyphs = 0;
        for (size_t at = text.find("\n<"); at != std::string::npos; at = text.find("\n<", at + 1))
            ++glyphs;
        EXPECT_GT(glyphs, 800u);
        // The data is no bigger than the program it came from.
        EXPECT_LT(fonts[0].data.size(), program.size());
    }
}

TEST(FontData, OnlyNamesTheDownloadDefinedWithTheirOwnFontAreShared)
{
    std::string program = smallFont("AgentSmall") + "/AgentOther /AgentSmall findfont definefont pop\n";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> defined;
        std::vector<std::string> shared;
    } cases[] = {
        {"the font and its second name", {{"AgentSmall", "AgentSmall"}, {"AgentOther", "AgentSmall"}},
         {"AgentSmall", "AgentOther"}},
        // A font the interpreter loaded because the program looked it up:
        // the program never defined it.
        {"a font only looked up", {{"NimbusMonoPS-Regular", "NimbusMonoPS-Regular"}}, {}},
        {"a name whose font has another FontName", {{"AgentSmall", "NimbusRoman-Regular"}}, {}},
        {"a name given twice", {{"AgentSmall", "AgentSmall"}, {"AgentSmall", "AgentSmall"}},
         {"AgentSmall"}},
    };
    for (const Case& c : cases) {
        auto fonts = fontsToShare(program, c.defined).fonts;
        std::vector<std::string> shared;
        for (const auto& font : fonts)
            shared.insert(shared.end(), font.names.begin(), font.names.end());
        EXPECT_EQ(shared, c.shared) << c.name;
        // Names of one font share its one datum.
        EXPECT_LE(fonts.size(), 1u) << c.name;
    }
}

TEST(FontData, AHundredNamesOfOneFontAreOneDatumAndTheRegistryKeepsItOnce)
{
    std::string binary = pfbProgram("NimbusSans-Regular.pfb");
    std::string program = binary;
    std::vector<std::pair<std::string, std::string>> defined = {{"NimbusSans-Regular", "NimbusSans-Regular"}};
    for (int i = 0; i < 99; ++i) {
        std::string alias = "AgentAlias" + std::to_string(i);
        program += "/" + alias + " /NimbusSans-Regular findfont definefont pop\n";
        defined.push_back({alias, "NimbusSans-Regular"});
    }
    auto fonts = fontsToShare(program, defined).fonts;
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].names.size(), 100u);

    FontRegistry registry;
    ASSERT_TRUE(registry.share(fonts[0].names, fonts[0].data));
    EXPECT_EQ(registry.bytes(), fonts[0].data.size());
    // The same font shared again, by another download, is kept once too.
    ASSERT_TRUE(registry.share({"AgentAgain"}, fonts[0].data));
    EXPECT_EQ(registry.bytes(), fonts[0].data.size());
    EXPECT_EQ(registry.data("AgentAlias42"), fonts[0].data);
    EXPECT_NE(registry.names("AgentAlias4*").find("AgentAlias42\n"), std::string::npos);
    // Undefined under every name, it is gone.
    registry.unshare("AgentAgain");
    registry.unshare("NimbusSans-Regular");
    for (int i = 0; i < 99; ++i)
        registry.unshare("AgentAlias" + std::to_string(i));
    EXPECT_EQ(registry.bytes(), 0u);
    EXPECT_EQ(registry.data("AgentAlias42"), "");
}

TEST(FontData, TheRegistryRefusesWhatGoesPastItsBound)
{
    FontRegistry registry(1000);
    std::string half(500, 'x');
    EXPECT_TRUE(registry.share({"One"}, half + "1"));
    EXPECT_FALSE(registry.share({"Two"}, half + "2"));
    EXPECT_EQ(registry.data("Two"), "");
    // A name shared again with other data gives its old data up.
    EXPECT_TRUE(registry.share({"One"}, half + "3"));
    EXPECT_EQ(registry.bytes(), half.size() + 1);
}

TEST(FontData, CodeInAFontProgramNeverReachesTheFontsItShares)
{
    struct Case {
        const char* name;
        std::string program;
        bool shared;
    } cases[] = {
        {"a line of PostScript before the font", "userdict /pwned true put\n" + smallFont("F"), true},
        {"a line inside its dictionary",
         smallFont("F", "userdict /pwned true put /BuildChar { userdict /pwned true put } def"), true},
        {"procedures among its entries",
         smallFont("F", "currentdict /Private get /OtherSubrs [ { userdict /pwned true put } ] put "
                        "currentdict /Private get /Erode { pwned } put /$Blend { add mul } def"),
         true},
        {"an operator the reader does not know before definefont",
         "/F 12 dict begin /FontName /F def erasepage currentdict end definefont pop", false},
        {"a font of another type", "/F << /FontType 3 /FontName /F /BuildChar { pop pop } "
                                   "/Private << >> /CharStrings << >> >> definefont pop", false},
        {"an executable name in its encoding",
         smallFont("F", "/Encoding [ /A cvx ] def"), false},
    };
    for (const Case& c : cases) {
        auto fonts = fontsToShare(c.program, {{"F", "F"}}).fonts;
        ASSERT_EQ(fonts.size(), c.shared ? 1u : 0u) << c.name;
        if (!c.shared)
            continue;
        std::string text = fontDataProgram("F", fonts[0].data);
        std::string stray;
        EXPECT_TRUE(onlyLiterals(text, &stray)) << c.name << ": " << stray;
        // None of the font's code is among its data either.
        std::string words = spelled(text);
        for (const char* code : {"pwned", "BuildChar", "OtherSubrs", "Erode", "$Blend"})
            EXPECT_EQ(words.find(code), std::string::npos) << c.name << ": " << code;
        EXPECT_NE(words.find("CharStrings"), std::string::npos) << c.name;
    }
}

TEST(FontData, AHostileProgramEndsTheReaderWithinItsBounds)
{
    // Each ends reading (no font, or the fonts before it) without hanging
    // or taking more than the program's size allows.
    std::string nesting(100000, '{');
    std::string bigGlyphs = "/F << /FontType 1 /FontName /F /Private << >> /CharStrings << >> >> ";
    for (int i = 0; i < 1000; ++i)
        bigGlyphs += "dup /CharStrings get /g" + std::to_string(i) + " 65535 string put ";
    bigGlyphs += "definefont pop";
    const std::string cases[] = {
        "{ } loop " + smallFont("F"),
        "/a { a } def a " + smallFont("F"),
        nesting,
        "0 1 2000000000 { pop } for",
        "1 1 100000 { 65535 string } for",
        "1 1 100000 { 1048576 array pop } for",
        bigGlyphs,
        "currentfile eexec currentfile eexec currentfile eexec currentfile eexec 1234",
        "(unended string",
        "<4142 not hex>",
    };
    for (const std::string& program : cases) {
        auto fonts = fontsToShare(program, {{"F", "F"}}).fonts;
        for (const auto& font : fonts)
            EXPECT_LT(font.data.size(), 2 * program.size() + (1u << 20));
    }
    // A font defined before the hostile part is still read.
    auto fonts = fontsToShare(smallFont("F") + "{ } loop", {{"F", "F"}}).fonts;
    EXPECT_EQ(fonts.size(), 1u);
}

// A program that refers to one part of its font many times: each reference
// is written whole in the font's data, which stays within twice the program
// and a megabyte or is refused.
std::string manyReferences(int strings, int arrays)
{
    const std::string last = std::to_string(strings - 1), lastArray = std::to_string(arrays - 1);
    std::string refer = "userdict begin /s 65535 string def /g " + std::to_string(strings) +
                        " array def 0 1 " + last + " { g exch s put } for ";
    if (arrays > 0)
        refer += "/h " + std::to_string(arrays) + " array def 0 1 " + lastArray +
                 " { h exch g put } for /g h def ";
    return smallFont("F", refer + "end /Junk g def");
}

TEST(FontData, AFontWhoseDataPassesItsBoundIsRefusedWholeWhateverItsSize)
{
    std::string urw = pfbProgram("NimbusSans-Regular.pfb");
    std::vector<std::pair<std::string, std::string>> defined = {
        {"F", "F"}, {"NimbusSans-Regular", "NimbusSans-Regular"}};
    for (int i = 1; i <= 30; ++i)
        defined.push_back({"AgentCopy" + std::to_string(i), "AgentCopy" + std::to_string(i)});
    auto copies = [&](int count) {
        std::string program = urw;
        for (int i = 1; i <= count; ++i) {
            std::string copy = "AgentCopy" + std::to_string(i);
            program += "/" + copy + " /NimbusSans-Regular findfont dup length dict copy dup /FontName /" +
                       copy + " put definefont pop\n";
        }
        return program;
    };
    struct Case {
        const char* what;
        std::string program;
        size_t fonts;  // shared; none when refused
    } cases[] = {
        {"a 64 KB string ten times", manyReferences(10, 0), 1},
        {"a 64 KB string a thousand times", manyReferences(1000, 0), 0},
        {"sixteen arrays of a thousand of them", manyReferences(1000, 16), 0},
        // Fonts the download makes of its own font are data of their own.
        {"a URW font and two copies", copies(2), 3},
        {"a URW font and thirty copies", copies(30), 0},
    };
    for (const Case& c : cases) {
        auto shared = fontsToShare(c.program, defined);
        ASSERT_EQ(shared.fonts.size(), c.fonts) << c.what << ": " << shared.refused;
        EXPECT_EQ(shared.refused.empty(), c.fonts > 0) << c.what << ": " << shared.refused;
        size_t bytes = 0;
        for (const auto& font : shared.fonts)
            bytes += font.data.size();
        EXPECT_LE(bytes, fontDataBound(c.program.size())) << c.what;
    }
    EXPECT_LT(manyReferences(1000, 0).size(), 600u);
    EXPECT_EQ(fontDataBound(1u << 30), kMaxFontData);
}

TEST(FontData, TheRegistryTakesOnlyNamesEveryContextCanListAndSharesAllOrNone)
{
    const std::string longest(FontRegistry::kMaxNameBytes, 'N');
    struct Case {
        const char* what;
        std::string name;
        bool taken;
    } cases[] = {
        {"the longest", longest, true},
        {"with blanks and pattern characters", "Agent Font*?[\\", true},
        {"one byte too long", longest + "N", false},
        {"three hundred bytes", std::string(300, 'L'), false},
        {"empty", "", false},
        {"with a newline", "Agent\nFont", false},
        {"with a carriage return", "Agent\rFont", false},
    };
    for (const Case& c : cases) {
        FontRegistry registry;
        // A font under a good name and the name of the case go together.
        EXPECT_EQ(registry.share({{{"AgentGood"}, "1"}, {{c.name}, "2"}}), c.taken) << c.what;
        EXPECT_EQ(registry.data("AgentGood"), c.taken ? "1" : "") << c.what;
        // Names of others (the census's) that it would not take are not listed.
        EXPECT_EQ(FontRegistry().names("*", {c.name}), c.taken ? c.name + "\n" : "") << c.what;
    }
    // Past its bound, the fonts shared together are refused together.
    FontRegistry small(1000);
    EXPECT_FALSE(small.share({{{"One"}, std::string(600, '1')}, {{"Two"}, std::string(600, '2')}}));
    EXPECT_EQ(small.bytes(), 0u);
    EXPECT_EQ(small.data("One"), "");
}

TEST(FontData, DataThatDoesNotReadAsAFontMakesNoProgram)
{
    auto fonts = fontsToShare(smallFont("F"), {{"F", "F"}}).fonts;
    ASSERT_EQ(fonts.size(), 1u);
    const std::string good = fonts[0].data;
    ASSERT_TRUE(fontDataValid(good));
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"with bytes after it", good + "z"},
        {"an unknown tag", "q"},
        {"not a dictionary", std::string("i\1\0\0\0", 5)},
        {"a count past its bytes", std::string("d\xff\xff\xff\x7f", 5)},
        {"a string longer than the data", std::string("d\1\0\0\0\1\0\0\0As\xff\0\0\0", 14)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(fontDataValid(c.data)) << c.name;
        EXPECT_EQ(fontDataProgram("F", c.data), "") << c.name;
    }
    EXPECT_EQ(fontDataProgram("", good), "");
}

// Font data written byte by byte, as a process of the agent's might forge it.
class ForgedData {
  public:
    ForgedData& dict(size_t entries) { return tag('d').u32(uint32_t(entries)); }
    ForgedData& key(const std::string& text) { return str(text); }
    ForgedData& integer(int32_t v) { return tag('i').u32(uint32_t(v)); }
    ForgedData& name(const std::string& text) { return tag('n').str(text); }
    ForgedData& string(const std::string& bytes) { return tag('s').str(bytes); }
    ForgedData& array(size_t items) { return tag('a').u32(uint32_t(items)); }
    ForgedData& procedure(size_t items) { return tag('p').u32(uint32_t(items)); }
    ForgedData& standardEncoding() { return tag('E'); }
    const std::string& bytes() const { return _bytes; }

  private:
    ForgedData& tag(char t)
    {
        _bytes += t;
        return *this;
    }
    ForgedData& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            _bytes += char(v >> (8 * i));
        return *this;
    }
    ForgedData& str(const std::string& text)
    {
        u32(uint32_t(text.size()));
        _bytes += text;
        return *this;
    }
    std::string _bytes;
};

// The agent's prologue in a real interpreter, whose requests are answered as
// a context's are: a lookup of `name` gets the PostScript made from `data`,
// as the registry would give it. What `postscript` printed.
std::string runWithSharedFont(const std::string& name, const std::string& data,
                              const std::string& postscript)
{
    class Host : public Interpreter::Host {
      public:
        Host(const std::string& name, const std::string& data) : _name(name), _data(data) {}
        void output(const char* bytes, size_t size) override { text.append(bytes, size); }
        void message(const std::string&) override {}
        void request(const std::string& line, std::string* answer) override
        {
            std::string shared;
            if (line == "lookup " + hexOf(_name))
                shared = fontDataProgram(_name, _data);
            bool data = line.compare(0, 7, "lookup ") == 0 || line.compare(0, 6, "fonts ") == 0;
            *answer = data ? std::to_string(shared.size()) + "\n" + shared : "ok";
        }
        void painted(int, int, int, int) override {}
        void rasterChanging() override {}
        void rasterChanged() override {}
        std::string text;

      private:
        static std::string hexOf(const std::string& bytes)
        {
            static const char digits[] = "0123456789abcdef";
            std::string hex;
            for (unsigned char c : bytes)
                hex += std::string{digits[c >> 4], digits[c & 15]};
            return hex;
        }
        std::string _name, _data;
    };
    harness::ScratchDirectory dir("dpsagent-fontdata");
    std::string prologue = readFile(std::string(std::getenv("QEN_SOURCE_DIR")) +
                                    "/platform/dpsagent/prologue.ps");
    harness::ChildResult result = harness::runForked([&] {
        Host host(name, data);
        std::string problem;
        auto interpreter = Interpreter::start(host, prologue, dir.path(), &problem);
        if (!interpreter)
            return "no interpreter: " + problem;
        static const char setup[] = "1 0 0 0 0 { 0 0 0 0 0 0 0 0 0 0 0 0 } 200 200\n";
        interpreter->feed(setup, sizeof setup - 1);
        host.text.clear();
        interpreter->give(postscript.data(), postscript.size());
        return host.text;
    });
    return result.output;
}

TEST(FontData, AForgedShareOfAFontWithCodeRunsNothingWhereItIsLookedUp)
{
    // A font of type 3 whose BuildChar, run, would leave its marks on the
    // stack of whoever shows a glyph; the glyphs of a Type 1 font beside it.
    ForgedData forged;
    forged.dict(9)
        .key("FontName").name("AgentForged")
        .key("FontType").integer(3)
        .key("FontMatrix").array(6).integer(1).integer(0).integer(0).integer(1).integer(0).integer(0)
        .key("FontBBox").array(4).integer(0).integer(0).integer(1000).integer(1000)
        .key("Encoding").standardEncoding()
        .key("BuildChar").procedure(2).name("pwned").string("marker")
        .key("BuildGlyph").procedure(2).name("pwned").string("marker")
        .key("Private").dict(1).key("lenIV").integer(-1)
        // .notdef: 0 0 hsbw endchar; A: a square, 0 1000 hsbw 0 0 rmoveto
        // 500 0 rlineto 0 500 rlineto -500 0 rlineto closepath endchar.
        .key("CharStrings").dict(2)
        .key(".notdef").string("\x8b\x8b\x0d\x0e")
        .key("A").string("\x8b\xfa\x7c\x0d\x8b\x8b\x15\xf8\x88\x8b\x05\x8b\xf8\x88\x05\xfc\x88\x8b\x05\x09\x0e");
    // The agent takes it as font data: its shape is right.
    ASSERT_TRUE(fontDataValid(forged.bytes()));
    FontRegistry registry;
    ASSERT_TRUE(registry.share({"AgentForged"}, forged.bytes()));
    std::string said = runWithSharedFont(
        "AgentForged", registry.data("AgentForged"),
        "/AgentForged findfont dup /FontType get =only ( ) print 0.02 scalefont setfont "
        "count 10 10 moveto (AA) show count exch sub 1 sub =only ( ) print "
        "(AA) stringwidth pop 0 gt =only flush\n");
    // A Type 1 font, drawn from its charstrings: nothing of BuildChar ran.
    EXPECT_EQ(said, "1 0 true");
}

}  // namespace
}  // namespace dpsagent
