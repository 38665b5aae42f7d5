// Text contexts: the conversion of tokens and sequences to text and to the
// other encodings, number strings, echo chains and operator abbreviations.
#include <gtest/gtest.h>

#include <cstring>

#include "CaptureClient.h"
#include "SeqBuilder.h"

namespace {

// The output procedure has no argument for private data, so what it receives gathers in this
// namespace variable. It grows with each callback until SetUp, convert or a test clears it.
std::string text;
std::vector<int> errorCodes;

void appendText(DPSContext, const char *buf, unsigned int count)
{
    // The bytes are taken by count, not as a C string, because encoded tokens and object sequences
    // contain zero bytes that must reach the comparison.
    text.append(buf, count);
}

void recordError(DPSContext, int code, unsigned long, unsigned long)
{
    errorCodes.push_back(code);
}

bool endsWith(const std::string &s, const std::string &tail)
{
    // The size test has to come first: with a tail longer than the string the unsigned subtraction
    // would wrap to a huge position.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capture::reset();
        capture::install();
        text.clear();
        errorCodes.clear();
        ctx = DPSCreateTextContext(appendText, recordError);
        ASSERT_NE(ctx, nullptr);
    }
    void TearDown() override
    {
        DPSDestroyContext(ctx);
        // The malformed-sequence test installs its own backstop, and the setting outlives the
        // context, so it is put back after each test.
        DPSSetErrorBackstop(DPSDefaultErrorProc);
    }

    // Returns what this one input produced. Only the collected text is cleared, not the context,
    // so flags and encodings set beforehand still apply. The length is passed explicitly because
    // binary input holds zero bytes.
    std::string convert(const std::string &input)
    {
        text.clear();
        DPSWritePostScript(ctx, input.data(), unsigned(input.size()));
        return text;
    }

    DPSContext ctx = nullptr;
};

TEST_F(TextTest, IsATextContextWithTheStatedSettings)
{
    EXPECT_EQ(DPSGetContextType(ctx), 1);
    EXPECT_EQ(ctx->programEncoding, DPS_ENCODING_ASCII);
    EXPECT_EQ(ctx->nameEncoding, DPS_NAMES_AS_STRINGS);
    EXPECT_EQ(ctx->contextFlags, unsigned(DPS_FLAG_CONVERT_NUMSTRINGS));
    EXPECT_FALSE(DPSKnownContext(ctx));
    EXPECT_STREQ(DPSSysNames[150], "setgray");
    EXPECT_STREQ(DPSSysNamesAux[0], "=");
}

// One conversion: the flags replace those of the context before the input is written, and the
// output must equal the expected text exactly, blanks and line ends included.
struct TextCase {
    const char *name;
    std::string input;
    unsigned flags;
    std::string expected;
};

TEST_F(TextTest, TokensAndSequencesAsText)
{
    using namespace seq;
    // One element more than fits on a line: the break comes after the fifteenth integer, so 16
    // starts a new line.
    std::vector<Obj> sixteen;
    for (int i = 1; i <= 16; i++)
        sixteen.push_back(integer(i));
    const unsigned numbers = DPS_FLAG_CONVERT_NUMSTRINGS;
    // In build, the second argument is the number of top-level objects; array(1, 2) means two
    // elements starting at object 1. Sequences end with a blank line, single tokens with just a
    // space. Two fixed-point rows worked out: 89 01 with value 3 is 3 / 2 = 1.5, and 89 21 with
    // the two-byte value 5 is 5 / 2 = 2.5. A null object yields no text at all.
    const TextCase cases[] = {
        {"setgray", build({real(0.5f), systemName(150, true)}, 2), numbers, "0.5 setgray \n\n"},
        {"string with parentheses and a newline", build({string("a(b)\n")}, 1), numbers,
         "(a\\(b\\)\\n) \n\n"},
        {"byte above 127", build({string("\xC8")}, 1), numbers, "(\\310) \n\n"},
        {"control byte and backslash", build({string("\x01\\\t")}, 1), numbers,
         "(\\001\\\\\t) \n\n"},
        {"sixteen integers", build(sixteen, 16), numbers,
         "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 \n 16 \n\n"},
        {"abbreviated operator", build({integer(1), integer(2), systemName(107, true)}, 3),
         numbers | DPS_FLAG_USE_ABBREVS, "1 2 !M \n\n"},
        {"literal name keeps its text", build({systemName(107, false)}, 1),
         numbers | DPS_FLAG_USE_ABBREVS, "/moveto \n\n"},
        {"operator without an abbreviation", build({systemName(0, true)}, 1),
         numbers | DPS_FLAG_USE_ABBREVS, "abs \n\n"},
        {"nested arrays", build({array(1, 2, true), integer(1), array(3, 1), integer(2)}, 1), numbers,
         "{ 1 [ 2 \n ] \n } \n\n"},
        {"immediately evaluated name", build({textName("foo", false, true)}, 1), numbers,
         "//foo \n\n"},
        {"marks, null and booleans",
         build({mark(true), mark(false), null(), boolean(true), boolean(false)}, 5), numbers,
         "mark /mark true false \n\n"},
        {"second system-name table", build({systemName(256, true), systemName(477, false)}, 2),
         numbers, "= /Separation \n\n"},
        {"names given by their text", build({textName("Helvetica", false), textName("findfont", true)}, 2),
         numbers, "/Helvetica findfont \n\n"},
        {"extended header", build({integer(-7)}, 1, true), numbers, "-7 \n\n"},
        {"low-order-first sequence", hex("81 01 0C 00 01 00 00 00 2A 00 00 00"), numbers, "42 \n\n"},
        {"low-order first, native reals",
         hex("83 02 14 00 01 00 00 00 2A 00 00 00 02 00 00 00 00 00 80 3E"), numbers,
         "42 0.25 \n\n"},
        {"high-order first, native reals", hex("82 01 00 0C 02 00 00 00 3E 80 00 00"), numbers,
         "0.25 \n\n"},
        {"low-order first, extended header",
         hex("81 00 01 00 10 00 00 00 01 00 00 00 F9 FF FF FF"), numbers, "-7 \n\n"},
        {"32-bit integer token", hex("84 00 00 00 2A"), numbers, "42 "},
        {"16-bit integer token", hex("86 FF FF"), numbers, "-1 "},
        {"8-bit integer token", hex("88 FE"), numbers, "-2 "},
        {"32-bit fixed point", hex("89 01 00 00 00 03"), numbers, "1.5 "},
        {"16-bit fixed point", hex("89 21 00 05"), numbers, "2.5 "},
        {"fixed point, scale 0", hex("89 00 00 00 00 09"), numbers, "9 "},
        {"real token", hex("8A 3F 00 00 00"), numbers, "0.5 "},
        {"boolean token", hex("8D 01 8D 00"), numbers, "true false "},
        {"short string token", hex("8E 03 61 28 62"), numbers, "(a\\(b) "},
        {"long string token", hex("8F 00 02 68 69"), numbers, "(hi) "},
        {"system name tokens", hex("91 6B 92 6B"), numbers, "/moveto moveto "},
        {"number array token", hex("95 20 00 02 00 01 FF FE"), numbers, "[ 1 -2 \n] "},
        {"real number array token", hex("95 30 00 01 3F 00 00 00"), numbers, "[ 0.5 \n] "},
        {"plain text", "1 2 add\n", numbers, "1 2 add\n"},
        {"everything is text when asked", "\x80\x01 x", DPS_FLAG_NO_BINARY_CONVERSION, "\x80\x01 x"},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The whole flag word is assigned, so a row that turns on abbreviations does not affect
        // the next one.
        ctx->contextFlags = c.flags;
        EXPECT_EQ(convert(c.input), c.expected);
    }
    EXPECT_TRUE(errorCodes.empty());
}

// A token may arrive in pieces, so the context has to keep the unfinished part between writes. The
// input mixes plain text, both header sizes and several token kinds, so that cuts fall inside
// headers, lengths and data.
TEST_F(TextTest, TokensSplitAtEveryPositionConvertTheSame)
{
    using namespace seq;
    const std::string input = "gsave " + build({real(0.5f), systemName(150, true)}, 2) +
                              hex("84 00 00 00 2A") + " pop " + build({string("x(y)")}, 1, true) +
                              hex("95 20 00 02 00 01 00 02 8F 00 02 68 69 91 6B") + "grestore\n";
    const std::string whole = convert(input);
    // The two spaces after 42 are both right: one ends the converted token, the other begins the
    // plain text that follows it.
    ASSERT_EQ(whole, "gsave 0.5 setgray \n\n42  pop (x\\(y\\)) \n\n[ 1 2 \n] (hi) /moveto grestore\n");
    // Both ends are included, so the first or the second write is also tried with no bytes.
    for (size_t split = 0; split <= input.size(); split++) {
        SCOPED_TRACE(split);
        text.clear();
        DPSWritePostScript(ctx, input.data(), unsigned(split));
        DPSWritePostScript(ctx, input.data() + split, unsigned(input.size() - split));
        EXPECT_EQ(text, whole);
    }
    text.clear();
    // Single bytes spread a token over many writes, which a cut into two pieces cannot do.
    for (char c : input)
        DPSWritePostScript(ctx, &c, 1);
    EXPECT_EQ(text, whole);
}

TEST_F(TextTest, AbbreviationTable)
{
    const DPSAbbrevRec *list;
    int count;
    DPSFetchAbbrevList(&list, &count);
    ASSERT_EQ(count, 68);
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(list[i].operatorName);
        // Strictly ascending names rule out duplicates as well as disorder. The first entry has no
        // predecessor to compare with.
        if (i > 0) {
            EXPECT_LT(strcmp(list[i - 1].operatorName, list[i].operatorName), 0);
        }
        EXPECT_STREQ(DPSSysNames[list[i].systemNameIndex], list[i].operatorName);
        EXPECT_STREQ(DPSGetSysnameAbbrev(list[i].systemNameIndex), list[i].abbrev);
        EXPECT_STREQ(DPSGetOperatorAbbrev(list[i].operatorName), list[i].abbrev);
    }
    EXPECT_STREQ(DPSGetOperatorAbbrev("setgray"), "!Sg");
    EXPECT_EQ(DPSGetOperatorAbbrev("setgrey"), nullptr);
    EXPECT_EQ(DPSGetSysnameAbbrev(212), nullptr);
    EXPECT_EQ(DPSGetSysnameAbbrev(0), nullptr); // abs has none
    EXPECT_EQ(DPSGetSysnameAbbrev(-1), nullptr);
    EXPECT_EQ(DPSGetSysnameAbbrev(300), nullptr);
}

TEST_F(TextTest, SequencesAsEncodedTokens)
{
    using namespace seq;
    ctx->programEncoding = DPS_ENCODING_TOKENS;
    // The first twelve objects are top level and the arrays refer to those after them: array(12,
    // 3) holds 1, 2 and 3, array(15, 1, true) holds 7, and array(16, 1) holds 0.5.
    const std::string input =
        build({integer(5), integer(300), integer(70000), real(0.5f), systemName(107, true),
               systemName(107, false), systemName(256, true), boolean(true), string("hi"),
               array(12, 3), array(15, 1, true), array(16, 1), integer(1), integer(2), integer(3),
               integer(7), real(0.5f)},
              12);
    // Integers take the shortest token that holds them: 5 one byte, 300 two (01 2C), 70000 four
    // (00 01 11 70). System name 256 does not fit a one-byte index and goes out as the text "=". A
    // literal array of numbers becomes a number array token, while an executable one is written
    // with braces around its tokens.
    const std::string expected = hex("88 05 86 01 2C 84 00 01 11 70 8A 3F 00 00 00 92 6B 91 6B") +
                                 "= " + hex("8D 01 8E 02 68 69 95 20 00 03 00 01 00 02 00 03") +
                                 "{ " + hex("88 07") + "\n } " + hex("95 30 00 01 3F 00 00 00") +
                                 "\n\n";
    EXPECT_EQ(convert(input), expected);

    // A number array has one representation for all its elements, so 70000 forces the 1 beside it
    // to four bytes too.
    const std::string wide = build({array(1, 2), integer(70000), integer(1)}, 1);
    EXPECT_EQ(convert(wide), hex("95 00 00 02 00 01 11 70 00 00 00 01") + "\n\n");
}

TEST_F(TextTest, SequencesWithUserNamesWrittenAsStrings)
{
    static const char *const names[] = {"alpha", "beta"};
    int a = -1, b = -1;
    int *const indices[] = {&a, &b};
    DPSMapNames(ctx, 2, names, indices);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ctx->programEncoding = DPS_ENCODING_BINOBJSEQ;

    using namespace seq;
    // Replacing indices by strings lengthens the sequence. The four objects take 32 bytes, so
    // alpha starts at offset 32 (20) and beta at 37 (25), and the total is 4 + 32 + 9 = 45 (2D).
    // The name inside the array is converted too.
    const std::string input =
        build({userName(a, true), integer(1), array(3, 1), userName(b, false)}, 3);
    const std::string expected = hex("80 03 00 2D"
                                     "83 00 00 05 00 00 00 20"
                                     "01 00 00 00 00 00 00 01"
                                     "09 00 00 01 00 00 00 18"
                                     "03 00 00 04 00 00 00 25") +
                                 "alphabeta";
    EXPECT_EQ(convert(input), expected);

    // The number format shows in the first byte alone here, since the sequence has no reals whose
    // bytes could differ.
    ctx->numFormat = 1;
    std::string native = expected;
    native[0] = char(130);
    EXPECT_EQ(convert(input), native);

    // Names by index: unchanged, or only the header's token replaced.
    ctx->nameEncoding = DPS_NAMES_BY_INDEX;
    ctx->numFormat = 0;
    EXPECT_EQ(convert(input), input);
    ctx->numFormat = 1;
    std::string retokened = input;
    retokened[0] = char(130);
    EXPECT_EQ(convert(input), retokened);
}

TEST_F(TextTest, NumberStringsInsideASequence)
{
    static const float values[] = {1.5f, 2.0f};
    // A string object (12 bytes at offset 16) that the number string fills, then pop.
    const std::string shortHeader = seq::hex("80 02 00 20 05 00 00 0C 00 00 00 10 83 00 FF FF 00 00 00 75");
    const std::string longHeader =
        seq::hex("80 00 00 02 00 00 00 24 05 00 00 0C 00 00 00 10 83 00 FF FF 00 00 00 75");
    DPSUpdateNameMap(ctx); // names this process defined earlier are not the point here
    for (const std::string &templ : {shortHeader, longHeader}) {
        text.clear();
        DPSBinObjSeqWrite(ctx, templ.data(), unsigned(templ.size()));
        // The header promises 32 bytes (36 in the long form) and 12 are still to come, so nothing
        // may be shown yet. The number string supplies them: a 4-byte header and two 4-byte
        // floats.
        EXPECT_EQ(text, "");
        DPSWriteNumString(ctx, DPSTypeFloat, values, 2, 0);
        EXPECT_EQ(text, "[ 1.5 2 \n] pop \n\n");
    }

    // Without the flag the number string is an ordinary string.
    DPSSetNumStringConversion(ctx, 0);
    text.clear();
    DPSBinObjSeqWrite(ctx, shortHeader.data(), unsigned(shortHeader.size()));
    DPSWriteNumString(ctx, DPSTypeFloat, values, 2, 0);
    // The same 12 bytes shown as characters: 95 is \225, 30 is the digit 0, 00 02 is the count,
    // then 3F C0 00 00 is 1.5 and 40 00 00 00 is 2.
    EXPECT_EQ(text, "(\\2250\\000\\002?\\300\\000\\000@\\000\\000\\000) pop \n\n");
}

TEST_F(TextTest, AnEchoChildSeesWhatItsParentSendsAsText)
{
    DPSContext parent = capture::createContext();
    ASSERT_EQ(DPSChainContext(parent, ctx), 0);
    const std::string setgray = seq::build({seq::real(0.5f), seq::systemName(150, true)}, 2);
    // Both first catch up on the user names this process has defined.
    DPSBinObjSeqWrite(parent, setgray.data(), unsigned(setgray.size()));
    DPSWritePostScript(parent, "showpage\n", 9);
    // Just the end is compared, because definitions of user names may come before it.
    EXPECT_TRUE(endsWith(capture::log(parent).bytes(), setgray + "showpage\n"));
    EXPECT_TRUE(endsWith(text, "0.5 setgray \n\nshowpage\n"));
    EXPECT_EQ(parent->lastNameIndex, DPSglobals->lastNameIndex);
    EXPECT_EQ(ctx->lastNameIndex, DPSglobals->lastNameIndex);

    // A number string reaches the child whole, after its sequence.
    static const int values[] = {3, 4};
    const std::string templ = seq::hex("80 02 00 20 05 00 00 0C 00 00 00 10 83 00 FF FF 00 00 00 75");
    text.clear();
    DPSBinObjSeqWrite(parent, templ.data(), unsigned(templ.size()));
    DPSWriteNumString(parent, DPSTypeInt, values, 2, 0);
    EXPECT_EQ(text, "[ 3 4 \n] pop \n\n");

    // Results are not for text contexts; the default procedure says nothing.
    DPSAwaitReturnValues(ctx);
    EXPECT_EQ(errorCodes, std::vector<int>{DPS_ERR_TEXT_RESULTS});
    // TearDown destroys the text context, so it leaves the chain before the parent goes with its
    // space.
    DPSUnchainContext(ctx);
    DPSDestroySpace(parent->space);
}

TEST_F(TextTest, ContextsOfForeignSpacesSendNamesAsStringsAndEchoTheOriginal)
{
    static const char *const names[] = {"gamma"};
    int g = -1;
    int *const indices[] = {&g};
    DPSMapNames(ctx, 1, names, indices);

    DPSContext own = capture::createContext();
    // With the creator cleared, the next context made in this space gets the converting
    // procedures, as the assertion on procs confirms.
    own->space->creator = 0;
    DPSContext foreign = capture::createContext(own->space);
    ASSERT_EQ(foreign->procs, XDPSconvProcs);
    DPSChainContext(foreign, ctx);
    const std::string input = seq::build({seq::userName(g, true)}, 1);
    text.clear();
    DPSBinObjSeqWrite(foreign, input.data(), unsigned(input.size()));
    std::string sent = capture::log(foreign).bytes();
    // The last 17 bytes are the whole sequence: a 4-byte header, one 8-byte object and the 5
    // characters of gamma at offset 8. The child was given the index form and found the name
    // itself.
    EXPECT_EQ(sent.substr(sent.size() - 17), seq::hex("80 01 00 11 83 00 00 05 00 00 00 08") + "gamma");
    EXPECT_EQ(text.substr(text.size() - 8), "gamma \n\n");
    DPSUnchainContext(ctx);
    DPSDestroySpace(own->space);
}

std::vector<int> backstopErrors;

void recordBackstopError(DPSContext, int code, unsigned long, unsigned long)
{
    backstopErrors.push_back(code);
}

TEST_F(TextTest, MalformedAndSelfReferencingSequencesEndWithAWarning)
{
    using namespace seq;
    DPSSetErrorBackstop(recordBackstopError);
    // The first array starts at object 0, which is itself. In the second row objects 1 and 2 each
    // contain both of them, so the output would double at every level. The string row asks for 16
    // bytes at offset 64 of a 12-byte sequence, and the next one states a length of 2, less than
    // its 4-byte header.
    const struct {
        const char *name;
        std::string input;
        int code;
    } cases[] = {
        {"array containing itself", build({array(0, 1)}, 1), DPS_ERR_WARNING},
        {"arrays doubling each level", build({array(1, 2), array(1, 2), array(1, 2)}, 1),
         DPS_ERR_WARNING},
        {"string outside the sequence", hex("80 01 00 0C 05 00 00 10 00 00 00 40"), DPS_ERR_WARNING},
        {"sequence length below its header", hex("80 01 00 02"), DPS_ERR_WARNING},
        {"number array with a bad representation", hex("95 40 00 01 00 00 00 00"),
         DPS_ERR_WARNING},
        {"system name index with no name", build({systemName(230, true)}, 1), DPS_ERR_FATAL},
        {"object type that does not exist", hex("80 01 00 0C 07 00 00 00 00 00 00 00"),
         DPS_ERR_FATAL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        backstopErrors.clear();
        // The trailing text shows that conversion picks up again right after the bad input. The
        // checks below also want bounded output, one report and no bytes left in the object
        // buffer.
        convert(c.input + "after");
        EXPECT_EQ(text.substr(text.size() - 5), "after");
        EXPECT_LT(text.size(), 4096u);
        EXPECT_EQ(backstopErrors, std::vector<int>{c.code});
        EXPECT_EQ(ctx->objBufCount, 0u);
    }
}

} // namespace
