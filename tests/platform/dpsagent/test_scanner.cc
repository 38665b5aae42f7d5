// The agent's reading of a context's input: where binary object sequences
// and user-name tokens start, how sequences get their user names as text,
// and the set-up message and replies of the agent connection.
#include <gtest/gtest.h>

#include "InputScanner.h"
#include "Wire.h"

#include <map>

namespace dpsagent {
namespace {

using Piece = InputScanner::Piece;

// Each value from 0 to 255 becomes one byte. Building the string from a list keeps the zero bytes
// that a C string literal would end at.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

// A sequence of one executable user name (index 3), then the integer 7.
const std::string kUserSeq = bytes({128, 2, 0, 20, 0x83, 0, 0, 0, 0, 0, 0, 3, 1, 0, 0, 0, 0, 0, 0, 7});
// The same with a system name (index 119) instead.
const std::string kSystemSeq =
    bytes({128, 2, 0, 20, 0x83, 0, 0xff, 0xff, 0, 0, 0, 119, 1, 0, 0, 0, 0, 0, 0, 7});

// One scanner reads all the chunks in turn, so a token cut between two of them must be carried
// over inside the scanner. The pieces of every chunk collect in one list.
std::vector<Piece> scanAll(const std::vector<std::string>& chunks)
{
    InputScanner scanner;
    std::vector<Piece> pieces;
    for (const std::string& chunk : chunks)
        scanner.scan(chunk.data(), chunk.size(), &pieces);
    return pieces;
}

// Writes each piece as its kind and size, so that a whole scan compares as one string: "T2 S20 T2
// " is two bytes of text, a sequence of 20, two more of text.
std::string describe(const std::vector<Piece>& pieces)
{
    std::string text;
    for (const Piece& p : pieces)
        text += (p.kind == Piece::Text ? "T" : p.kind == Piece::Sequence ? "S" : "U") +
                std::to_string(p.bytes.size()) + " ";
    return text;
}

// Sizes count every input byte. In the escaped-parenthesis case, "(a\)" gives 4, the high byte 1
// and "b) " 3, hence T8: had the escaped parenthesis closed the string, 0x80 would have been taken
// as the start of a sequence. The short header declares 4 bytes in all, fewer than its own 8, and
// goes on as text with the "x" after it.
TEST(InputScanner, FindsWhatRefersToUserNamesAndNothingElse)
{
    struct Case {
        const char* name;
        std::string input;
        std::string pieces;  // kind and size of each piece
    } cases[] = {
        {"plain text", "1 2 add\n", "T8 "},
        {"a sequence of system names stays text", "x " + kSystemSeq + " y", "T24 "},
        {"a sequence with a user name", "x " + kUserSeq + " y", "T2 S20 T2 "},
        {"binary bytes inside a string", "(a\\)" + bytes({0x80}) + "b) " + kUserSeq, "T8 S20 "},
        {"nested parentheses", "(a(b)c" + bytes({0x80}) + ")" + kUserSeq, "T8 S20 "},
        {"binary bytes in a comment", "% " + bytes({0x81, 0x82}) + "\n" + kUserSeq, "T5 S20 "},
        {"a hex string and a dictionary", "<<>> <414243> " + kUserSeq, "T14 S20 "},
        {"an ASCII85 string with ~", "<~a~b~>" + kUserSeq, "T7 S20 "},
        {"a binary string holding parentheses", bytes({142, 3, '(', '(', '%'}) + kUserSeq, "T5 S20 "},
        {"a number array", bytes({149, 32, 0, 2, 0, 1, 0, 2}) + kUserSeq, "T8 S20 "},
        {"user-name tokens", bytes({147, 5, 148, 6}), "U2 U2 "},
        {"a short sequence header", bytes({128, 0, 0, 0, 0, 0, 0, 4}) + "x", "T9 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(scanAll({c.input})), c.pieces) << c.name;
}

// Three chunks for each pair of cuts: the first cut tries every position, the second goes on from
// it in steps of 7. Cuts at either end, or at the same place, also give the scanner empty chunks.
TEST(InputScanner, PiecesDoNotDependOnWhereTheInputIsCut)
{
    std::string input = "(a(" + bytes({0x90}) + ")) % c" + bytes({0x81}) + "\n" + kUserSeq +
                        bytes({143, 0, 2, ')', ')'}) + "<4142> " + bytes({147, 9}) + kUserSeq + " 1 2";
    std::string whole = describe(scanAll({input}));
    for (size_t cut = 0; cut <= input.size(); ++cut)
        for (size_t second = cut; second <= input.size(); second += 7) {
            std::vector<Piece> pieces =
                scanAll({input.substr(0, cut), input.substr(cut, second - cut), input.substr(second)});
            // Text may come in more pieces; everything else is the same.
            std::vector<Piece> merged;
            // Neighbouring text pieces are joined before comparing. Sequences and user-name tokens
            // are not, so one handed out in two parts would still show as a difference.
            for (Piece& p : pieces) {
                if (!merged.empty() && merged.back().kind == Piece::Text && p.kind == Piece::Text)
                    merged.back().bytes += p.bytes;
                else
                    merged.push_back(p);
            }
            // The kinds and sizes must match those of the uncut scan; the joined bytes, checked
            // next, also catch a byte changed or moved with the sizes still right.
            ASSERT_EQ(describe(merged), whole) << "cut at " << cut << " and " << second;
            std::string joined;
            for (const Piece& p : merged)
                joined += p.bytes;
            ASSERT_EQ(joined, input);
        }
}

// A font download ends at its end-of-data line whatever its program left
// open: the piece ends with that line, and what follows is read afresh.
TEST(InputScanner, TheEndOfDataLineEndsAPieceWhateverWasOpen)
{
    const std::string end = InputScanner::kEndOfData + "\n";
    // Like describe, but with an E for a piece that ends a download in place of its size, since
    // the sizes differ from case to case.
    auto ends = [](const std::vector<Piece>& pieces) {
        std::string text;
        for (const Piece& p : pieces)
            text += (p.kind == Piece::Text ? "T" : p.kind == Piece::Sequence ? "S" : "U") +
                    std::string(p.endsDownload ? "E" : "") + " ";
        return text;
    };
    // Each opening leaves the scanner in another state when the end line comes. The binary ones
    // declare far more data than follows: the sequence 65536 bytes, the one too large to collect
    // 0x10000000, or 256 MB. A scanner that went by the declared length would swallow the end
    // line.
    struct Case {
        const char* what;
        std::string open;
    } cases[] = {
        {"nothing", "/x 1 def\n"},
        {"a procedure", "/x {\n"},
        {"a string", "/x (abc ( \\\n"},
        {"a hexadecimal string", "<4142\n"},
        {"an ASCII base-85 string", "<~9jq\n"},
        {"a comment", "% note\n"},
        {"a binary token", bytes({149, 32, 0xff, 0xff}) + "\n"},
        {"a binary object sequence", bytes({128, 0, 0, 0, 0, 1, 0, 0}) + "\n"},
        {"a sequence too large to collect", bytes({128, 0, 0, 0, 0x10, 0, 0, 0}) + "\n"},
    };
    for (const Case& c : cases) {
        // The user-name sequence behind the end line shows that the open state is gone: it is
        // found as S, where inside a string or a comment it would have stayed text.
        std::string input = c.open + end + kUserSeq;
        EXPECT_EQ(ends(scanAll({input})), "TE S ") << c.what;
        // However the input is cut.
        for (size_t cut = 0; cut <= input.size(); ++cut) {
            // A cut may split the text before the end line, or the line itself, into several
            // pieces. So upToEnd takes everything joined up to and including the flagged piece,
            // which must stop right after the line's newline.
            std::vector<Piece> pieces = scanAll({input.substr(0, cut), input.substr(cut)});
            std::string joined, upToEnd;
            for (const Piece& p : pieces) {
                joined += p.bytes;
                if (p.endsDownload)
                    upToEnd = joined;
            }
            ASSERT_EQ(joined, input) << c.what << ", cut at " << cut;
            ASSERT_EQ(upToEnd, c.open + end) << c.what << ", cut at " << cut;
            ASSERT_EQ(pieces.back().kind, Piece::Sequence) << c.what << ", cut at " << cut;
        }
    }
    // Only a whole line of its own ends a download.
    for (const std::string& input : {"x " + end, InputScanner::kEndOfData + " \n", end.substr(1)})
        EXPECT_EQ(ends(scanAll({input})), "T ") << input;
    // The state after an end line is that of a fresh line: a second one directly behind it is
    // recognised too, and ends a piece of its own.
    EXPECT_EQ(ends(scanAll({end + end})), "TE TE ");
}

// Text put in after "1 2 add" would become part of the name, so the space must come first. A
// closing brace ends itself, and a sequence ends where its declared length says, so neither needs
// a space after it.
TEST(InputScanner, KnowsWhenTextMayBePutIn)
{
    struct Case {
        std::string input;
        bool boundary;
    } cases[] = {{"", true},         {"1 2 add", false}, {"1 2 add ", true}, {"(abc", false},
                 {"(abc) ", true},   {"% note", false},  {"/x", false},      {kUserSeq, true},
                 {"{ 1 }", true},    {"<41", false}};
    // A new scanner for each case, as an open string or comment would otherwise carry over into
    // the next one.
    for (const Case& c : cases) {
        InputScanner scanner;
        std::vector<Piece> pieces;
        scanner.scan(c.input.data(), c.input.size(), &pieces);
        EXPECT_EQ(scanner.atTokenBoundary(), c.boundary) << c.input;
    }
}

TEST(InputScanner, AHugeSequenceGoesThroughUncollected)
{
    // The header declares 32 MB: the bytes go on as they come, and the scan
    // resumes after them.
    uint32_t total = 32u << 20;
    // The second byte is 0, which marks the long header: a two-byte count of top-level objects,
    // then the length in four bytes, here 2, 0, 0, 0.
    std::string header = bytes({128, 0, 0, 1, int(total >> 24), int(total >> 16 & 255),
                                int(total >> 8 & 255), int(total & 255)});
    InputScanner scanner;
    std::vector<Piece> pieces;
    scanner.scan(header.data(), header.size(), &pieces);
    // The header goes out at once, before any of the body has come: nothing is held back for a
    // sequence of this size.
    EXPECT_EQ(describe(pieces), "T8 ");
    // The declared length counts the 8 bytes of the header. The filler 0x83 is itself a byte that
    // starts a binary object sequence, so a scan that resumed too early would take the body for
    // new sequences.
    std::string body(total - 8, char(0x83));
    pieces.clear();
    scanner.scan(body.data(), body.size(), &pieces);
    scanner.scan(kUserSeq.data(), kUserSeq.size(), &pieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].bytes.size(), body.size());
    EXPECT_EQ(pieces[1].kind, Piece::Sequence);
}

// ---- Rewriting user names ----

struct Object {
    // The type keeps its high bit, the executable flag: 0x83 is an executable name, 3 a literal
    // one.
    int type, tag;
    uint32_t length, value;
};

// Offsets count from the end of the header, which is 4 bytes long or 8. Nothing is checked against
// the size: eight bytes must be there.
Object objectAt(const std::string& seq, size_t header, size_t offset)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(seq.data()) + header + offset;
    return {p[0], p[1], uint32_t(p[2]) << 8 | p[3],
            uint32_t(p[4]) << 24 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 8 | p[7]};
}

// "odd name" holds a space: it can stand as a name's text in a sequence, but written out as a
// token it would be read as two.
const std::map<uint32_t, std::string> kNames = {{3, "currentgray"}, {4, "agentName"}, {9, "odd name"}};

// Returns null for an index without a name. The pointer leads into the constant map, so it stays
// valid throughout the tests.
const std::string* lookup(uint32_t index)
{
    auto it = kNames.find(index);
    return it == kNames.end() ? nullptr : &it->second;
}

TEST(InputScanner, SequencesGetTheirUserNamesAsText)
{
    // exec user 3, { literal user 4, unknown user 77 }, exec system 119.
    std::string seq = bytes({128, 3, 0, 44,
                             0x83, 0, 0, 0, 0, 0, 0, 3,
                             0x89, 0, 0, 2, 0, 0, 0, 24,
                             0x83, 0, 0xff, 0xff, 0, 0, 0, 119,
                             3, 0, 0, 0, 0, 0, 0, 4,
                             3, 0, 0, 0, 0, 0, 0, 77});
    ASSERT_TRUE(InputScanner::sequenceHasUserNames(seq));
    std::string out;
    ASSERT_TRUE(InputScanner::rewriteSequence(seq, lookup, &out));
    // The texts add 11 bytes for "currentgray", 9 for "agentName" and 12 for "%username:77": 44
    // grows to 76, which the header's length field must then say as well.
    EXPECT_EQ(out.size(), seq.size() + 11 + 9 + 12);
    EXPECT_EQ(uint8_t(out[2]) << 8 | uint8_t(out[3]), int(out.size()));
    // The objects are read at their old offsets 0, 24 and 32. The texts come behind all objects,
    // so the array's offset of 24 still holds.
    Object first = objectAt(out, 4, 0), inner = objectAt(out, 4, 24), unknown = objectAt(out, 4, 32);
    EXPECT_EQ(first.type, 0x83);
    EXPECT_EQ(out.substr(4 + first.value, first.length), "currentgray");
    EXPECT_EQ(inner.type, 3);
    EXPECT_EQ(out.substr(4 + inner.value, inner.length), "agentName");
    // An unknown index becomes a name nobody defines: undefined, not a guess.
    EXPECT_EQ(unknown.type, 3);
    EXPECT_EQ(out.substr(4 + unknown.value, unknown.length), "%username:77");
    // Everything that was not a user name is as it was.
    EXPECT_EQ(out.substr(12, 16), seq.substr(12, 16));

    // Too long for the short header: the long one, same offsets.
    std::string big = bytes({128, 2, 0xff, 0xfa, 0x83, 0, 0, 0, 0, 0, 0, 9, 5, 0, 0xff, 0xe6, 0, 0, 0, 16});
    // The sequence is 65530 bytes long. With the 8 of "odd name" it passes 65535, the most a
    // two-byte length can say.
    big += std::string(0xfffa - big.size(), 'x');
    ASSERT_TRUE(InputScanner::rewriteSequence(big, lookup, &out));
    ASSERT_EQ(out[1], 0);
    EXPECT_EQ(uint8_t(out[3]), 2);
    uint32_t total = uint32_t(uint8_t(out[4])) << 24 | uint32_t(uint8_t(out[5])) << 16 |
                     uint32_t(uint8_t(out[6])) << 8 | uint8_t(out[7]);
    EXPECT_EQ(total, out.size());
    // The header is now 8 bytes, but offsets count from its end, so its growth moves none of them.
    Object name = objectAt(out, 8, 0);
    EXPECT_EQ(out.substr(8 + name.value, name.length), "odd name");
}

TEST(InputScanner, MalformedSequencesAreLeftAlone)
{
    std::string out;
    // The first declares three objects, 24 bytes, in a sequence of 12. False also answers a
    // well-formed sequence that has nothing to rewrite, as the last case shows.
    struct Case {
        const char* name;
        std::string seq;
    } cases[] = {
        {"objects past the end", bytes({128, 3, 0, 12, 0x83, 0, 0, 0, 0, 0, 0, 3})},
        {"an array pointing outside", bytes({128, 2, 0, 20, 0x89, 0, 0, 5, 0, 0, 0, 200,
                                             0x83, 0, 0, 0, 0, 0, 0, 3})},
        {"no user name", bytes({128, 1, 0, 12, 0x83, 0, 0xff, 0xff, 0, 0, 0, 50})},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(InputScanner::rewriteSequence(c.seq, lookup, &out)) << c.name;
    // An array that holds itself is walked once.
    std::string loop = bytes({128, 2, 0, 20, 0x89, 0, 0, 2, 0, 0, 0, 0, 0x83, 0, 0, 0, 0, 0, 0, 3});
    ASSERT_TRUE(InputScanner::rewriteSequence(loop, lookup, &out));
    // The name is reached twice, at the top level and as the array's second element, yet its text
    // is added once: 11 bytes, not 22.
    EXPECT_EQ(out.size(), loop.size() + 11);
    // So is one at an offset that is not a multiple of 8 (36 bytes in all):
    // the top array points at offset 12, an array of one pointing at itself.
    std::string unaligned = bytes({128, 1, 0, 36,
                                   0x89, 0, 0, 1, 0, 0, 0, 12,
                                   0, 0, 0, 0,
                                   0x89, 0, 0, 1, 0, 0, 0, 12,
                                   0x83, 0, 0, 0, 0, 0, 0, 3,
                                   0, 0, 0, 0});
    // The user-name object at offset 20 lies just past the inner array's single element. No array
    // reaches it, so it does not count.
    EXPECT_FALSE(InputScanner::sequenceHasUserNames(unaligned));
    EXPECT_FALSE(InputScanner::rewriteSequence(unaligned, lookup, &out));
    std::vector<Piece> pieces = scanAll({unaligned + "x"});
    EXPECT_EQ(describe(pieces), "T37 ");
}

TEST(InputScanner, KnowsTheWrapsThatEndInAFlush)
{
    // 0 2 printobject flush: flush by its system-name index, or by its text.
    std::string bySystemName = bytes({128, 4, 0, 36, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2,
                                      0x83, 0, 0xff, 0xff, 0, 0, 0, 119, 0x83, 0, 0xff, 0xff, 0, 0, 0, 70});
    // 17 bytes: 4 of header, 8 of the name object, then the 5 characters at offset 8.
    std::string byText = bytes({128, 1, 0, 17, 0x83, 0, 0, 5, 0, 0, 0, 8}) + "flush";
    std::string literal = bytes({128, 1, 0, 17, 3, 0, 0, 5, 0, 0, 0, 8}) + "flush";
    EXPECT_TRUE(InputScanner::sequenceFlushes(bySystemName));
    EXPECT_TRUE(InputScanner::sequenceFlushes(byText));
    EXPECT_FALSE(InputScanner::sequenceFlushes(literal)) << "a literal name runs nothing";
    EXPECT_FALSE(InputScanner::sequenceFlushes(kSystemSeq));
    InputScanner scanner;
    std::vector<Piece> pieces;
    std::string input = "1 2 add " + bySystemName + kUserSeq + byText + "flush\n";
    scanner.scan(input.data(), input.size(), &pieces);
    // Counted are bySystemName, though it has no user names and goes through as text, and byText.
    // The user-name sequence does not flush, and the word flush in plain text is not a sequence.
    EXPECT_EQ(scanner.flushingSequences(), 2u);
}

TEST(InputScanner, UserNameTokensBecomeText)
{
    // Token 147 gives a literal name, with a slash, and 148 an executable one. The space at the
    // end keeps the name from running into what follows.
    EXPECT_EQ(InputScanner::rewriteToken(bytes({147, 3}), lookup), "/currentgray ");
    EXPECT_EQ(InputScanner::rewriteToken(bytes({148, 4}), lookup), "agentName ");
    // A name that is no single token, or that is unknown, stays binary.
    EXPECT_EQ(InputScanner::rewriteToken(bytes({148, 9}), lookup), bytes({148, 9}));
    EXPECT_EQ(InputScanner::rewriteToken(bytes({148, 8}), lookup), bytes({148, 8}));
}

// ---- The set-up message and the agent's units ----

TEST(Wire, SetUpMessagesAreReadInEitherByteOrder)
{
    // Both messages are 32 bytes with the same values: 24 bytes, the window in four, ":12" and a
    // zero byte that fills up to a multiple of four.
    std::string little = bytes({'l', 3, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 3, 0}) + std::string(10, '\0') +
                         bytes({0x21, 0, 0x40, 0}) + ":12" + std::string(1, '\0');
    std::string big = bytes({'B', 3, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 3}) + std::string(10, '\0') +
                      bytes({0, 0x40, 0, 0x21}) + ":12" + std::string(1, '\0');
    for (const std::string& message : {little, big}) {
        SetupRequest setup;
        size_t used = 0;
        std::string problem;
        // Every shorter prefix, from none to 31 bytes, must ask for more, even when just the
        // filling byte is lacking.
        for (size_t partial = 0; partial < message.size(); ++partial)
            ASSERT_EQ(parseSetup(reinterpret_cast<const uint8_t*>(message.data()), partial, &setup,
                                 &used, &problem),
                      SetupParse::NeedMore);
        ASSERT_EQ(parseSetup(reinterpret_cast<const uint8_t*>(message.data()), message.size(), &setup,
                             &used, &problem),
                  SetupParse::Done);
        // The count takes in the filling byte, so what follows the message starts right at this
        // offset.
        EXPECT_EQ(used, message.size());
        EXPECT_EQ(setup.agentVersion, 3);
        EXPECT_EQ(setup.dpsVersion, 9u);
        EXPECT_EQ(setup.clientWindow, 0x400021u);
        EXPECT_EQ(setup.displayName, ":12");
    }
    SetupRequest setup;
    size_t used = 0;
    std::string problem;
    // One byte is enough to refuse: it is neither 'l' nor 'B', so waiting for more would not help.
    EXPECT_EQ(parseSetup(reinterpret_cast<const uint8_t*>("?"), 1, &setup, &used, &problem),
              SetupParse::Malformed);
}

TEST(Wire, RepliesAndErrorsAreLaidOutForTheClient)
{
    WireOrder big;
    big.bigEndian = true;
    // The reason's length, 5, stands in the second byte; the text starts at byte 12 and is filled
    // with zeros to 8 bytes.
    std::string refused = setupRefused(big, "busy\n");
    EXPECT_EQ(refused, bytes({0, 5}) + std::string(10, '\0') + "busy\n" + std::string(3, '\0'));
    std::string accepted = setupAccepted(big, 9, 3, 128, "IEEE", 0x123);
    EXPECT_EQ(accepted, bytes({1, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0, 128, 0, 0, 0, 4, 0, 0, 1, 0x23}) +
                            "IEEE");
    // The last two arguments change places on the wire: 5 goes first, in two bytes, then 125 in
    // one. Zeros fill the unit to 32 bytes.
    EXPECT_EQ(errorUnit(big, 128, 0x102, 0xabcdef, 125, 5),
              bytes({0, 128, 1, 2, 0, 0xab, 0xcd, 0xef, 0, 5, 125}) + std::string(21, '\0'));
    uint32_t words[6] = {9, 128, 4, 0, 0, 0};
    std::string reply = replyUnit(WireOrder{}, 2, 0, words, "IEEE");
    // Low byte first here: the 1 at byte 4 is the length of the extra data in units of four bytes,
    // for the 4 of "IEEE". The six words fill bytes 8 to 31, so that data starts at 32.
    EXPECT_EQ(reply.substr(0, 12), bytes({1, 0, 2, 0, 1, 0, 0, 0, 9, 0, 0, 0}));
    EXPECT_EQ(reply.substr(32), "IEEE");
}

}  // namespace
}  // namespace dpsagent
