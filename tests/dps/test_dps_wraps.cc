// Wraps as bytes and as PostScript: the sequences they send (byte images
// written out by hand from the format), what they render to through a text
// context (compared with the PostScript each wrap is specified to send),
// their results and result capacities, user names and nested calls.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>

#include "CaptureClient.h"
#include "DPSWrapCall.h"
#include "Recorders.h"
#include "SeqBuilder.h"
#include "XDPSShareWraps.h"
#include "dpsfontpanelwraps.h"
#include "dpsops.h"
#include "dpsprivate.h"
#include "ScratchDirectory.h"

namespace {

using seq::hex;

// The index of a system name in the library's own table, as a sequence
// carries it in its last byte when it is below 256.
unsigned char systemNameIndex(const char *name)
{
    // Indices without a name give a null text and are passed over. The search stops at 255 because
    // the caller compares the result with a single byte of a sequence.
    for (long i = 0; i < 256; i++)
        if (const char *text = DPSSystemNameText(i))
            if (strcmp(text, name) == 0)
                return static_cast<unsigned char>(i);
    // A missing name is recorded as a failure and 0 is returned, since a function with a result
    // cannot use the fatal assertions.
    ADD_FAILURE() << "no system name " << name;
    return 0;
}

class WrapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capture::reset();
        ctx = capture::createContext();
        ASSERT_NE(ctx, nullptr);
    }
    void TearDown() override { DPSDestroySpace(ctx->space); }

    // Refers to the live log, which keeps the boundaries between writes. A test that needs the
    // contents after forget or another call has to copy them first, as the one-write test does.
    const std::vector<std::string> &writes() { return capture::log(ctx).writes; }

    DPSContext ctx = nullptr;
};

// --- Byte images ------------------------------------------------------------

TEST_F(WrapTest, SequencesAreByteExact)
{
    const float three[3] = {1, 2, 3};
    // One wrap call and the exact writes it must make. In the setgray row, 80 02 00 14 announces
    // two top-level objects and 20 bytes, 4 + 2 * 8. The real 3F 00 00 00 is 0.5, and the name
    // object ends in 96, index 150, which is setgray. Rows with text or array elements expect
    // these in a second write, though the length in the header already counts them: setdash with
    // three elements states 52 bytes (34), 28 of them in the first write and 24 in the second.
    struct Case {
        const char *what;
        unsigned flags;
        std::function<void(DPSContext)> call;
        std::vector<std::string> writes;
    } cases[] = {
        {"setgray 0.5",
         0,
         [](DPSContext c) { DPSsetgray(c, 0.5); },
         {hex("80 02 00 14  02 00 00 00 3F 00 00 00  83 00 FF FF 00 00 00 96")}},
        // A wrap without results waits when the context asks wraps to.
        {"setgray 0.5, synchronised",
         DPS_FLAG_WRAP_SYNC,
         [](DPSContext c) { DPSsetgray(c, 0.5); },
         {hex("80 02 00 14  02 00 00 00 3F 00 00 00  83 00 FF FF 00 00 00 96"),
          hex("80 04 00 24  01 00 00 00 FF FF FF E9  01 00 00 00 00 00 00 00"
              "  83 00 FF FF 00 00 00 77  83 00 FF FF 00 00 00 46")}},
        {"setdash, no elements",
         0,
         [&](DPSContext c) { DPSsetdash(c, three, 0, 1.5); },
         {hex("80 03 00 1C  09 00 00 00 00 00 00 18  02 00 00 00 3F C0 00 00"
              "  83 00 FF FF 00 00 00 94")}},
        {"setdash, three elements",
         0,
         [&](DPSContext c) { DPSsetdash(c, three, 3, 0); },
         {hex("80 03 00 34  09 00 00 03 00 00 00 18  02 00 00 00 00 00 00 00"
              "  83 00 FF FF 00 00 00 94"),
          hex("02 00 00 00 3F 80 00 00  02 00 00 00 40 00 00 00  02 00 00 00 40 40 00 00")}},
        {"setstrokeadjust 7",
         0,
         [](DPSContext c) { DPSsetstrokeadjust(c, 7); },
         {hex("80 02 00 14  04 00 00 00 00 00 00 01  83 00 FF FF 00 00 01 5E")}},
        {"setstrokeadjust 0",
         0,
         [](DPSContext c) { DPSsetstrokeadjust(c, 0); },
         {hex("80 02 00 14  04 00 00 00 00 00 00 00  83 00 FF FF 00 00 01 5E")}},
        {"setlinecap -1",
         0,
         [](DPSContext c) { DPSsetlinecap(c, -1); },
         {hex("80 02 00 14  01 00 00 00 FF FF FF FF  83 00 FF FF 00 00 00 99")}},
        {"run",
         0,
         [](DPSContext c) { DPSrun(c, "ab.ps"); },
         {hex("80 00 00 02 00 00 00 1D  05 00 00 05 00 00 00 10  83 00 FF FF 00 00 01 4F"),
          "ab.ps"}},
        {"undef",
         0,
         [](DPSContext c) { DPSundef(c, "Times"); },
         {hex("80 00 00 02 00 00 00 1D  03 00 00 05 00 00 00 10  83 00 FF FF 00 00 00 B4"),
          "Times"}},
        // No characters cannot make a name (length 0 is a user name): the key goes as ().
        {"undef, empty name",
         0,
         [](DPSContext c) { DPSundef(c, ""); },
         {hex("80 00 00 02 00 00 00 18  05 00 00 00 00 00 00 10  83 00 FF FF 00 00 00 B4")}},
        {"undef after the empty name",
         0,
         [](DPSContext c) { DPSundef(c, "x"); },
         {hex("80 00 00 02 00 00 00 19  03 00 00 01 00 00 00 10  83 00 FF FF 00 00 00 B4"), "x"}},
    };
    // The rows share one context and their order matters at the end: undef with an empty name
    // sends a string object (05), and the row after it checks that the same wrap goes back to a
    // name object (03).
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what the previous row wrote, so that the comparison covers this call alone.
        capture::forget(ctx);
        ctx->contextFlags = c.flags;
        c.call(ctx);
        // Compares write by write rather than the joined bytes, so a change in how the output is
        // divided fails too.
        EXPECT_EQ(writes(), c.writes);
    }
}

// send: the sequence, then the characters of all its texts in one write;
// sendInOneWrite: both as one write, the same bytes; a wait the context asks
// for still follows.
TEST_F(WrapTest, OneWriteCarriesTheSequenceAndItsTexts)
{
    // The values are positions in the argument list of the template below and must stay in the
    // same order.
    enum { NAME, TEXT };
    dps::WrapTemplate t("/NAME (TEXT) pop pop", {{"NAME", dps::WrapArg::Text}, {"TEXT", dps::WrapArg::Text}});
    auto call = [&](bool oneWrite) {
        // The call works in this buffer. It is declared before the WrapCall and so outlives it, as
        // locals are destroyed in reverse order.
        unsigned char copy[dps::WRAP_COPY_BYTES];
        dps::WrapCall c(ctx, t, copy, sizeof copy);
        c.addText(NAME, "Times");
        c.addText(TEXT, "Abc");
        oneWrite ? c.sendInOneWrite() : c.send();
    };
    capture::forget(ctx);
    call(false);
    // A copy, because the log is cleared before the second call is compared with it.
    std::vector<std::string> apart = writes();
    ASSERT_EQ(apart.size(), 2u);
    // Short texts are gathered in argument order, with no separator or terminator between them.
    EXPECT_EQ(apart[1], "TimesAbc");
    capture::forget(ctx);
    call(true);
    EXPECT_EQ(writes(), std::vector<std::string>{apart[0] + apart[1]});

    capture::forget(ctx);
    ctx->contextFlags = DPS_FLAG_WRAP_SYNC;
    call(true);
    // The first write must still be the complete sequence with its texts. The second is the wait
    // that the flag asks for.
    ASSERT_EQ(writes().size(), 2u);
    EXPECT_EQ(writes()[0], apart[0] + apart[1]);
    ctx->contextFlags = 0;

    // Texts too long to gather go one a write.
    std::string longName(3000, 'N'), longText(3000, 'T');
    capture::forget(ctx);
    {
        unsigned char copy[dps::WRAP_COPY_BYTES];
        dps::WrapCall c(ctx, t, copy, sizeof copy);
        c.addText(NAME, longName.c_str());
        c.addText(TEXT, longText.c_str());
        c.send();
    }
    // The sequence goes first, then each 3000-character text in a write of its own, still in
    // argument order.
    ASSERT_EQ(writes().size(), 3u);
    EXPECT_EQ(writes()[1], longName);
    EXPECT_EQ(writes()[2], longText);
}

// A pattern too long for the short header goes out with the long one.
TEST_F(WrapTest, LongDashPatternTakesTheLongHeader)
{
    // Each element takes 8 bytes, so 9000 of them need 72000, more than the 16-bit length of a
    // short header can state.
    std::vector<float> pattern(9000, 1.0f);
    DPSsetdash(ctx, pattern.data(), int(pattern.size()), 0);
    std::string bytes = capture::log(ctx).bytes();
    // The long header takes 8 bytes and the three top-level objects 24, which gives 8 + 24 + 72000
    // = 72032, or 00 01 19 60 in the header.
    size_t total = 8 + 24 + 8 * pattern.size();
    ASSERT_EQ(bytes.size(), total);
    EXPECT_EQ(bytes.substr(0, 8), hex("80 00 00 03  00 01 19 60"));
    // The array object carries its count, 9000 (23 28), and the offset of its first element, 24
    // (18), counted from the end of the header.
    EXPECT_EQ(bytes.substr(8, 8), hex("09 00 23 28 00 00 00 18"));
}

TEST_F(WrapTest, CurrentRgbColorSendsItsSequenceAndStoresItsThreeResults)
{
    // The result table is copied while the server runs, because after the call the context no
    // longer has one.
    std::vector<DPSResultRecord> tableSeen;
    // The server stands for the other end: it runs when the wrap waits for its results, and its
    // reply is what the wrap reads. The second argument of each value is the tag that selects the
    // result to store into. Tag 3, one past the last result, ends the answer.
    capture::server = [&](DPSContext c) {
        tableSeen.assign(c->resultTable, c->resultTable + c->resultTableLength);
        // The values come last first, then the end of the results.
        capture::reply(
            c, seq::build({seq::real(0.75f, 2)}, 1) + seq::build({seq::real(0.5f, 1)}, 1) +
                   seq::build({seq::integer(1, 0)}, 1) + seq::build({seq::integer(0, 3)}, 1));
    };
    float r = -1, g = -1, b = -1;
    DPScurrentrgbcolor(ctx, &r, &g, &b);

    ASSERT_EQ(writes().size(), 1u);
    // Eleven objects, so 4 + 11 * 8 = 92 bytes (5C). Tags are sent as 2, 1, 0 because blue is on
    // top of the operand stack, and the closing 0 3 printobject flush makes the end mark.
    EXPECT_EQ(writes()[0], hex("80 0B 00 5C  83 00 FF FF 00 00 00 29"
                               "  01 00 00 00 00 00 00 02  83 00 FF FF 00 00 00 77"
                               "  01 00 00 00 00 00 00 01  83 00 FF FF 00 00 00 77"
                               "  01 00 00 00 00 00 00 00  83 00 FF FF 00 00 00 77"
                               "  01 00 00 00 00 00 00 00  01 00 00 00 00 00 00 03"
                               "  83 00 FF FF 00 00 00 77  83 00 FF FF 00 00 00 46"));
    ASSERT_EQ(tableSeen.size(), 3u);
    for (const DPSResultRecord &record : tableSeen) {
        EXPECT_EQ(record.type, DPSTypeFloat);
        // Scalar results are expected with a count of -1, unlike an array or a string buffer,
        // which has a capacity.
        EXPECT_EQ(record.count, -1);
    }
    // Red was answered with an integer object and still has to arrive as a float.
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.5f);
    EXPECT_EQ(b, 0.75f);
    EXPECT_EQ(ctx->resultTable, nullptr);
}

// --- Result capacities --------------------------------------------------------

// A buffer of `size` bytes followed by bytes that must stay untouched.
struct Guarded {
    // Every byte starts as 7F, the usable part included, and 16 bytes are added as the guard. The
    // initialiser of bytes reads the parameter and not the member, which matters because bytes is
    // declared, and therefore initialised, before size.
    explicit Guarded(size_t size) : bytes(size + 16, '\x7f'), size(size) {}
    char *data() { return bytes.data(); }
    bool guardIntact() const
    {
        // Checks just the bytes past the usable size. It needs no terminator, so it works for
        // character, integer and float results alike.
        return std::all_of(bytes.begin() + long(size), bytes.end(),
                           [](char c) { return c == '\x7f'; });
    }
    std::string bytes;
    size_t size;
};

TEST_F(WrapTest, ResultsNeverRunPastTheCallersStorage)
{
    // DPSversion: a 5-byte buffer against a longer answer.
    {
        // The answer has 15 characters and the buffer 5. The text is cut to "2017." and no
        // terminator is added, so a caller must not treat a full buffer as a C string.
        capture::server = [](DPSContext c) {
            capture::reply(c, seq::build({seq::string("2017.94 (agent)", 0)}, 1) +
                                  seq::build({seq::integer(0, 1)}, 1));
        };
        Guarded version(5);
        DPSversion(ctx, 5, version.data());
        EXPECT_EQ(version.bytes.substr(0, 5), "2017.");
        EXPECT_TRUE(version.guardIntact()) << "no NUL and nothing after the five characters";
    }
    // Font information: a family name longer than its buffer is cut and terminated.
    {
        std::string longName(300, 'F');
        // The values come in the order in which the wrap prints them (4, 3, 5, 2, 1, 0) and are
        // sorted out by tag, not by arrival. Tag 6 ends the results.
        capture::server = [&](DPSContext c) {
            capture::reply(c, seq::build({seq::boolean(true, 4)}, 1) +
                                  seq::build({seq::boolean(false, 3)}, 1) +
                                  seq::build({seq::boolean(false, 5)}, 1) +
                                  seq::build({seq::string("Bold", 2)}, 1) +
                                  seq::build({seq::string("Full", 1)}, 1) +
                                  seq::build({seq::string(longName, 0)}, 1) +
                                  seq::build({seq::integer(0, 6)}, 1));
        };
        Guarded family(DPSF_FONT_INFO_SIZE), fullName(DPSF_FONT_INFO_SIZE),
            weight(DPSF_FONT_INFO_SIZE);
        int blended = -1, resident = -1, failed = -1;
        _DPSFGetFontInfo(ctx, 0, 0, family.data(), fullName.data(), weight.data(), &blended,
                         &resident, &failed);
        // Here the cut leaves room for a terminator: of the 300 characters one fewer than the
        // buffer size is kept. This differs from DPSversion, which fills its buffer completely.
        EXPECT_EQ(std::string(family.data()), longName.substr(0, DPSF_FONT_INFO_SIZE - 1));
        EXPECT_TRUE(family.guardIntact());
        EXPECT_STREQ(fullName.data(), "Full");
        EXPECT_STREQ(weight.data(), "Bold");
        EXPECT_EQ(blended, 0);
        EXPECT_EQ(resident, 1);
        EXPECT_EQ(failed, 0);
    }
    // Blend data: 70 design positions and 6 map lengths against 64 and 4.
    {
        // Several values may carry the same tag. Strings with tag 2 are appended to one buffer,
        // and the reals with tag 3 and integers with tag 4 fill successive elements until the
        // array is full.
        capture::server = [](DPSContext c) {
            std::string out =
                seq::build({seq::integer(2, 0)}, 1) + seq::build({seq::string("Weight ", 2)}, 1) +
                seq::build({seq::string("Width ", 2)}, 1) + seq::build({seq::integer(70, 1)}, 1);
            for (int i = 0; i < 70; i++)
                out += seq::build({seq::real(float(i), 3)}, 1);
            for (int i = 0; i < 6; i++)
                out += seq::build({seq::integer(i, 4)}, 1);
            out += seq::build({seq::boolean(false, 7)}, 1) + seq::build({seq::integer(0, 8)}, 1);
            capture::reply(c, out);
        };
        int axes = -1, designs = -1, failed = -1;
        // Raw character storage is used for all the arrays, so that one guard type can watch the
        // end of each whatever its element type.
        Guarded names(DPSF_AXIS_NAMES_SIZE);
        Guarded positions(DPSF_DESIGN_POSITIONS_SIZE * sizeof(float));
        Guarded lengths(DPSF_MAP_LENGTHS_SIZE * sizeof(int));
        Guarded design(DPSF_MAP_VALUES_SIZE * sizeof(int)),
            normal(DPSF_MAP_VALUES_SIZE * sizeof(float));
        _DPSFGetBlendedFontInfo(ctx, 0, 0, 0, &axes, &designs, names.data(),
                                reinterpret_cast<float *>(positions.data()),
                                reinterpret_cast<int *>(lengths.data()),
                                reinterpret_cast<int *>(design.data()),
                                reinterpret_cast<float *>(normal.data()), &failed);
        EXPECT_EQ(axes, 2);
        // The count is the server's own and is not reduced to what was stored: 70 is reported
        // though the array holds 64 positions. Code that walks the array needs its own limit.
        EXPECT_EQ(designs, 70);
        EXPECT_EQ(names.bytes.substr(0, 13), "Weight Width ");
        // Position i was sent with the value i, so the last stored element, number 63, must be 63.
        // It is copied out with memcpy because the storage consists of characters.
        float last;
        memcpy(&last, positions.data() + 63 * sizeof(float), sizeof last);
        EXPECT_EQ(last, 63.0f);
        EXPECT_TRUE(positions.guardIntact());
        EXPECT_TRUE(lengths.guardIntact());
        EXPECT_EQ(failed, 0);
    }
    // All font names: every name and blank fill one buffer up to its size.
    {
        // Names and the blanks between them share tag 0 and run together. Helvetica and its blank
        // use 10 of the 12 bytes, so "Ti" is all that fits of the next name.
        capture::server = [](DPSContext c) {
            capture::reply(c, seq::build({seq::string("Helvetica", 0)}, 1) +
                                  seq::build({seq::string(" ", 0)}, 1) +
                                  seq::build({seq::string("Times-Roman", 0)}, 1) +
                                  seq::build({seq::string(" ", 0)}, 1) +
                                  seq::build({seq::integer(0, 1)}, 1));
        };
        Guarded buffer(12);
        _DPSFGetAllFontNames(ctx, 2, 12, buffer.data());
        EXPECT_EQ(buffer.bytes.substr(0, 12), "Helvetica Ti");
        EXPECT_TRUE(buffer.guardIntact());
    }
}

// --- User names -------------------------------------------------------------------

TEST_F(WrapTest, UserNamesAreDefinedByTheFirstCallOnly)
{
    // Nothing else in this process uses the name prompt; names other tests
    // defined are sent to this new context first.
    DPSUpdateNameMap(ctx);
    capture::forget(ctx);
    DPSprompt(ctx);
    // The definition has to be a separate write before the sequence, since the sequence refers to
    // the name by its index alone.
    ASSERT_EQ(writes().size(), 2u);
    const char *defined = strstr(writes()[0].c_str(), " /prompt defineusername\n");
    ASSERT_NE(defined, nullptr) << writes()[0];
    // The definition starts with the index in decimal, and atoi stops at the blank after it. The
    // index depends on how many names this process defined before, so it is read here and not
    // fixed.
    int index = atoi(writes()[0].c_str());
    // The index as the four bytes of an object's value, high-order byte first, to match the
    // sequence.
    std::string value(4, '\0');
    value[0] = char(index >> 24), value[1] = char(index >> 16), value[2] = char(index >> 8),
    value[3] = char(index);
    // A length of 0 marks the value as a user name index. System names carry FF FF in the same
    // place.
    EXPECT_EQ(writes()[1], hex("80 01 00 0C  83 00 00 00") + value);

    capture::forget(ctx);
    DPSprompt(ctx);
    // The name is known to this context now, so the sequence goes alone, with the same index.
    EXPECT_EQ(writes(), std::vector<std::string>{hex("80 01 00 0C  83 00 00 00") + value});

    // A re-entrant wrap keeps its indices too: the second call defines nothing.
    int old = -1;
    capture::forget(ctx);
    // This first call may define names, and its output is thrown away. The second must consist of
    // one write without a definition.
    _DPSFPrepareToDownload(ctx, 1, &old);
    capture::forget(ctx);
    _DPSFPrepareToDownload(ctx, 1, &old);
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].find("defineusername"), std::string::npos);
}

// --- Nested calls ---------------------------------------------------------------------

std::vector<std::string> warnings;

void recordWarning(DPSContext, int code, unsigned long arg1, unsigned long)
{
    // The first argument of a warning is the address of its text. The text is copied here, so the
    // list does not depend on how long the reported string lives. Other codes are ignored.
    if (code == DPS_ERR_WARNING)
        warnings.emplace_back(reinterpret_cast<const char *>(arg1));
}

TEST_F(WrapTest, SharedWrapCalledWhileActiveIsReportedAndNotSent)
{
#ifdef NDEBUG
    // Without the debug check the nested call would not be refused, so the expectations below do
    // not hold in such a build.
    GTEST_SKIP() << "nested calls are checked in debug builds";
#endif
    warnings.clear();
    // This fixture does not reset the backstop in TearDown, so the test keeps the old one and puts
    // it back itself.
    DPSErrorProc oldBackstop = DPSGetCurrentErrorBackstop();
    DPSSetErrorBackstop(recordWarning);
    float outer = -1, inner = -1;
    size_t sentByNestedCall = 0;
    capture::server = [&](DPSContext c) {
        capture::server = nullptr;
        size_t before = capture::log(c).writes.size();
        // The outer call of the same wrap is still waiting at this point. The number of writes
        // before and after shows whether the nested call got as far as sending.
        DPScurrentgray(c, &inner); // as a text or error procedure might
        sentByNestedCall = capture::log(c).writes.size() - before;
        capture::reply(c,
                       seq::build({seq::real(0.25f, 0)}, 1) + seq::build({seq::integer(0, 1)}, 1));
    };
    DPScurrentgray(ctx, &outer);
    DPSSetErrorBackstop(oldBackstop);

    EXPECT_EQ(sentByNestedCall, 0u);
    // The refused call must not disturb the active one: the outer result still arrives, and the
    // variable of the inner call keeps its start value.
    EXPECT_EQ(outer, 0.25f);
    EXPECT_EQ(inner, -1);
    ASSERT_EQ(warnings.size(), 1u);
    // The warning has to name the wrap, so that the nested use can be found.
    EXPECT_NE(warnings[0].find("DPScurrentgray"), std::string::npos) << warnings[0];

    // Over, the wrap works again.
    capture::server = [](DPSContext c) {
        capture::reply(c,
                       seq::build({seq::real(0.5f, 0)}, 1) + seq::build({seq::integer(0, 1)}, 1));
    };
    DPScurrentgray(ctx, &outer);
    EXPECT_EQ(outer, 0.5f);
}

// --- The download procedure ---------------------------------------------------------

// A font program small enough to read in a test, and what the download
// procedure sends after a font's text.
const std::string kTinyFont = "%!FontType1-1.0: Tiny\n/Tiny 1 dict definefont pop\n";
// These lines work together with the reading loop in the download procedure below. When the font
// has run, success is noted and stop leaves the stopped context. If the font fails earlier,
// success remains false. In both cases the loop reads on to the magic line, so the rest of the
// font text is not executed. The line must therefore be identical in both places.
const std::string kDownloadTrailer =
    "\n$Vorel$DPS$Lib$Dict /downloadSuccess true put\nstop\n"
    "Magic end of data line )))))))))) 99#2 2#99 <xyz> // 7gsad,32h4ghNmndFgj2\n";

TEST_F(WrapTest, DownloadSendsTheFontBetweenPrepareAndFinish)
{
    harness::ScratchDirectory scratch("dps-wraps");
    const std::string dir = scratch.path(), font = scratch / "font.pfa";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a download reads it.
    ASSERT_TRUE(std::ofstream(font) << kTinyFont);
    std::string fifo = std::string(dir) + "/fifo";
    // Nothing writes to this pipe, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    // Counts how often the library waits for results, since the server runs once for each wait.
    int answers = 0;
    capture::server = [&](DPSContext c) {
        answers++;
        capture::reply(c, seq::build({seq::boolean(true, 0)}, 1) +
                              seq::build({seq::integer(0, 1)}, 1));
    };
    // What is not a readable regular file is refused before anything is sent
    // (a pipe is not even waited on).
    for (const std::string &path : {fifo, std::string(dir), std::string(dir) + "/missing"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DPSDownloadFontFile(ctx, path.c_str(), 1), 0);
        EXPECT_TRUE(writes().empty());
    }

    EXPECT_EQ(DPSDownloadFontFile(ctx, font.c_str(), 1), 1);
    EXPECT_EQ(answers, 1) << "finish alone is waited for";
    std::string sent = capture::log(ctx).bytes();
    std::string middle = "\nexec\n" + kTinyFont + kDownloadTrailer;
    // Looks for the exec line, the font and the trailer as one unbroken run, so nothing may be
    // sent between them.
    size_t at = sent.find(middle);
    ASSERT_NE(at, std::string::npos);
    // The byte just before the run is the last byte of the preceding sequence. Its final object is
    // a system name, whose index is in that byte.
    EXPECT_EQ(static_cast<unsigned char>(sent[at - 1]), systemNameIndex("setshared"))
        << "after prepare, which ends setting the shared VM";
    // Then finish, after the definitions of the names it is the first to use.
    size_t finish = sent.find('\x80', at + middle.size());
    ASSERT_NE(finish, std::string::npos);
    std::string between = sent.substr(at + middle.size(), finish - at - middle.size());
    for (size_t line = 0; line < between.size(); line = between.find('\n', line) + 1)
        EXPECT_NE(between.find(" defineusername\n", line), std::string::npos) << between;
}

// The same download in two halves: the first sends everything up to the
// trailer and waits for nothing, not even for prepare; the second finishes it.
TEST_F(WrapTest, DownloadInTwoHalvesSendsTheSameAndWaitsOnlyAtTheEnd)
{
    harness::ScratchDirectory scratch("dps-wraps");
    const std::string dir = scratch.path(), font = scratch / "font.pfa";
    ASSERT_TRUE(std::ofstream(font) << kTinyFont);

    int answers = 0;
    capture::server = [&](DPSContext c) {
        answers++;
        // Only the first answer is true. If prepare waited as well, it would use up that answer
        // and finish would get false, so the result checked below also shows who waited.
        capture::reply(c, seq::build({seq::boolean(answers == 1, 0)}, 1) +
                              seq::build({seq::integer(0, 1)}, 1));
    };
    // Nothing is sent for a file that cannot be read, and nothing ends it.
    DPSFontDownloadState state;
    // A begin that fails must leave the state so that ending it does nothing: the end returns 0,
    // sends nothing and waits for nothing.
    EXPECT_EQ(DPSBeginFontDownload(ctx, (std::string(dir) + "/missing").c_str(), 1, &state), 0);
    EXPECT_EQ(DPSEndFontDownload(ctx, &state), 0);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(answers, 0);

    ASSERT_EQ(DPSBeginFontDownload(ctx, font.c_str(), 1, &state), 1);
    EXPECT_EQ(answers, 0) << "nothing is waited for";
    std::string begun = capture::log(ctx).bytes();
    std::string middle = "\nexec\n" + kTinyFont + kDownloadTrailer;
    // Protects the subtraction in the next check, which would wrap if less had been sent than the
    // expected tail.
    ASSERT_GE(begun.size(), middle.size());
    EXPECT_EQ(begun.substr(begun.size() - middle.size()), middle) << "the trailer ends what is sent";

    EXPECT_EQ(DPSEndFontDownload(ctx, &state), 1) << "finish's answer";
    EXPECT_EQ(answers, 1);
    std::string ended = capture::log(ctx).bytes();
    // The second half may append to what was sent but not repeat or replace it.
    EXPECT_EQ(ended.substr(0, begun.size()), begun);
    EXPECT_NE(ended.find('\x80', begun.size()), std::string::npos) << "finish follows";
    // A download ends once.
    size_t sent = ended.size();
    EXPECT_EQ(DPSEndFontDownload(ctx, &state), 0);
    EXPECT_EQ(capture::log(ctx).bytes().size(), sent);
    EXPECT_EQ(answers, 1);
}

// --- Rendered as PostScript -----------------------------------------------------------

// PostScript tokens: strings with their escapes undone, { } [ ] apart.
std::vector<std::string> tokens(const std::string &text)
{
    // Both the expected PostScript and the rendered text pass through here, so differences in
    // blanks and line breaks do not count and strings are compared by content instead of by
    // escapes.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // The cast is needed because isspace is undefined for negative values, which bytes above
        // 127 have where char is signed.
        if (isspace(static_cast<unsigned char>(c))) {
            i++;
        } else if (strchr("{}[]", c)) {
            out.emplace_back(1, c);
            i++;
        } else if (c == '(') {
            // The parentheses stay part of the token, so the string (abc) differs from the name
            // abc.
            std::string s = "(";
            // PostScript allows balanced parentheses inside a string without escapes, so only the
            // one that closes the outermost level ends it. In (Hi (there)) the depth goes 1, 2, 1,
            // 0.
            int depth = 1;
            for (i++; i < text.size() && depth > 0; i++) {
                char d = text[i];
                if (d == '\\' && i + 1 < text.size()) {
                    char e = text[++i];
                    if (e == 'n')
                        s += '\n';
                    else if (e >= '0' && e <= '7') {
                        // An octal escape is taken as exactly three digits. For \310 the index is
                        // at the 3, the value is 200, and adding 2 moves to the last digit, which
                        // the loop then steps past.
                        s += char(strtol(text.substr(i, 3).c_str(), nullptr, 8));
                        i += 2;
                    } else
                        s += e;
                    // Skips the counting below: an escaped parenthesis is ordinary text and must
                    // not change the depth.
                    continue;
                }
                if (d == '(')
                    depth++;
                // The final parenthesis leaves the loop before it is appended, with the index
                // still on it. The increment after the loop moves past it.
                if (d == ')' && --depth == 0)
                    break;
                s += d;
            }
            out.push_back(s + ")");
            i++;
        } else {
            size_t start = i;
            while (i < text.size() && !isspace(static_cast<unsigned char>(text[i])) &&
                   !strchr("{}[]()", text[i]))
                i++;
            out.push_back(text.substr(start, i - start));
        }
    }
    return out;
}

// The tokens of the text with each placeholder (bare, /NAME or (NAME))
// replaced by the tokens of its value.
std::vector<std::string> substituted(const std::string &text,
                                     const std::vector<std::pair<std::string, std::string>> &values)
{
    std::vector<std::string> out;
    // Placeholders are compared with whole tokens, so SIZE is not found inside a longer name such
    // as dictStackSize or inside a longer string.
    for (const std::string &t : tokens(text)) {
        bool replaced = false;
        for (const auto &[name, value] : values) {
            if (t == name) {
                // A bare placeholder may stand for several tokens: COORDS with "0.25 0.75" becomes
                // two numbers between the brackets.
                for (const std::string &v : tokens(value))
                    out.push_back(v);
            } else if (t == "/" + name) {
                out.push_back("/" + value);
            } else if (t == "(" + name + ")") {
                // The value goes in without being split or escaped. The rendered text has had its
                // escapes undone by then, so "Hi (there)" matches as it stands.
                out.push_back("(" + value + ")");
            } else {
                // No form matched this placeholder, so the next one is tried. The two statements
                // after the chain run only after a replacement.
                continue;
            }
            replaced = true;
            break;
        }
        if (!replaced)
            out.push_back(t);
    }
    return out;
}

// Filled by collectRendered and emptied by renderedTokens before each call. It is a namespace
// variable because the text procedure has no argument for private data.
std::string rendered;

void collectRendered(DPSContext, const char *buf, unsigned int count)
{
    rendered.append(buf, count);
}

void ignoreError(DPSContext, int, unsigned long, unsigned long) {}

// What the call sends, as a text context chained behind the context shows
// it (the way a context's input is echoed), without user-name definitions.
std::vector<std::string> renderedTokens(DPSContext ctx, const std::function<void(DPSContext)> &call)
{
    DPSContext text = DPSCreateTextContext(collectRendered, ignoreError);
    // The context passes what it is sent on to its child, so the wrap is exercised as in normal
    // use and the text context merely shows the result.
    DPSChainContext(ctx, text);
    // Emptied after chaining and directly before the call, so that nothing earlier is attributed
    // to it.
    rendered.clear();
    call(ctx);
    // The child is taken off the chain before it is destroyed, so the context, which the next case
    // uses again, is not left pointing at it.
    DPSUnchainContext(text);
    DPSDestroyContext(text);
    // Definitions go out just when a name is new to the context, so they depend on what ran
    // before. Removing them makes the result the same whichever case comes first.
    return tokens(recorded::withoutNameDefinitions(rendered));
}

// The user names a template refers to (name objects of length 0), through its arrays.
void userNamesIn(const std::string &seqBytes, size_t header, size_t offset, size_t count,
                 std::set<std::string> *names)
{
    for (size_t i = 0; i < count; i++) {
        // Offsets inside a sequence count from the end of the header, and each object takes 8
        // bytes. The header size therefore has to be added to reach the place in the write.
        size_t at = header + offset + 8 * i;
        ASSERT_LE(at + 8, seqBytes.size());
        const unsigned char *o = reinterpret_cast<const unsigned char *>(seqBytes.data()) + at;
        // The top bit of the first byte tells executable from literal and is masked off, so 83 and
        // 03 are both names. Length and value are read high-order byte first, as the sequences in
        // this file have them.
        unsigned type = o[0] & 0x7F, length = unsigned(o[2]) << 8 | o[3];
        uint32_t value = uint32_t(o[4]) << 24 | uint32_t(o[5]) << 16 | uint32_t(o[6]) << 8 | o[7];
        // Only length 0 means that the value is a user name index. System names have FF FF, and a
        // name given by its text has the length of that text.
        if (type == 3 && length == 0)
            names->insert(DPSNameFromIndex(long(value)));
        // An array argument's elements follow in a write of their own.
        if (type == 9 && header + value + 8 * size_t(length) <= seqBytes.size())
            userNamesIn(seqBytes, header, value, length, names);
    }
}

// The user names in what the context was given to write.
std::set<std::string> userNamesWritten(DPSContext ctx)
{
    std::set<std::string> names;
    for (const std::string &w : capture::log(ctx).writes) {
        auto *b = reinterpret_cast<const unsigned char *>(w.data());
        // Other writes, such as texts, array elements and definitions, are skipped by their first
        // byte. The size test makes sure that even a long header can be read.
        if (w.size() >= 8 && b[0] == 0x80) {
            // A zero second byte marks the long header: 8 bytes, with the count in bytes 2 and 3.
            // Otherwise the header has 4 bytes and that second byte is the count. So 80 02 00 14
            // has two top-level objects, and so has 80 00 00 02 00 00 00 1D.
            size_t header = b[1] ? 4 : 8;
            size_t top = b[1] ? b[1] : size_t(b[2]) << 8 | b[3];
            userNamesIn(w, header, 0, top, &names);
        }
    }
    return names;
}

// The procedure takes a string and a position and tries the whole string as a path. If that fails,
// a string of at most one character is measured by its width, while a longer one is halved, the
// procedure calls itself for both parts, and the two boxes are merged by minimum and maximum. With
// an odd length the second half is the longer: 5 characters are split into 2 and 3.
const char *const safeBBoxText =
    "3 copy newpath moveto { mark exch false charpath flattenpath pathbbox } stopped { "
    "cleartomark 3 -1 roll dup length dup 1 le { pop 0 0 moveto stringwidth pop dup 2 index add "
    "exch 3 index add exch } { 2 copy 2 idiv 0 exch getinterval dup 5 index 5 index "
    "$Vorel$DPS$Lib$Dict /SafeBBox get exec 9 4 roll stringwidth 5 -1 roll add exch 5 -1 roll "
    "add exch 4 2 roll dup 2 idiv exch 2 div ceiling cvi getinterval 3 1 roll "
    "$Vorel$DPS$Lib$Dict /SafeBBox get exec 5 -1 roll 2 copy gt {pop} {exch pop} ifelse 7 1 "
    "roll 4 -1 roll 2 copy gt {pop} {exch pop} ifelse 6 1 roll 3 -1 roll 2 copy lt {pop} {exch "
    "pop} ifelse 5 1 roll 2 copy lt {pop} {exch pop} ifelse 4 1 roll } ifelse } { 8 -4 roll pop "
    "pop pop pop } ifelse";

// The operand depth is recorded without the two operands of its own put
// ("count 2 sub"), so that a failed download is cleaned up to the depth it
// found.
const char *const downloadText =
    "$Vorel$DPS$Lib$Dict /downloadSuccess false put $Vorel$DPS$Lib$Dict /dictStackSize "
    "countdictstack put $Vorel$DPS$Lib$Dict /stackSize count 2 sub put (%stdin) (r) file cvx "
    "stopped pop { { currentfile 256 string readline } stopped pop pop (Magic end of data line "
    "\\)\\)\\)\\)\\)\\)\\)\\)\\)\\) 99#2 2#99 <xyz> // 7gsad,32h4ghNmndFgj2) eq { exit } if } loop";

TEST(FontPanelWraps, RenderAsTheirPostScriptAndUseTheListedUserNames)
{
    // These arrays only give the wraps somewhere to put results. Their contents are not checked,
    // so several results may share one array.
    float f[12];
    int i[6];
    char s[DPSF_FONT_INFO_SIZE * 3];
    const float coords[2] = {0.25f, 0.75f};
    // The PostScript is written with placeholders, and values gives what the arguments of the call
    // should turn each one into. An integer argument used as a flag appears there as true or
    // false.
    struct Case {
        const char *name;
        std::function<void(DPSContext)> call;
        std::string postscript;
        std::vector<std::pair<std::string, std::string>> values;
    } cases[] = {
        {"_DPSFClearWindow",
         [](DPSContext c) { _DPSFClearWindow(c); },
         "1 setgray 0 0 2000 2000 rectfill",
         {}},
        {"_DPSFPreviewString",
         [&](DPSContext c) { _DPSFPreviewString(c, "Times-Roman", 12.5f, "Hi (there)", 300, i); },
         "mark { /FONT SIZE selectfont 0 HEIGHT neg 5 div itransform exch pop 5 exch moveto 0 "
         "setgray (TEXT) show SIZE 200 gt { 0 0 itransform moveto /Courier 10 selectfont 1 setgray "
         "(.) show } if } stopped 0 printobject cleartomark 0 1 printobject flush",
         {{"FONT", "Times-Roman"}, {"SIZE", "12.5"}, {"TEXT", "Hi (there)"}, {"HEIGHT", "300"}}},
        {"_DPSFReclip", [](DPSContext c) { _DPSFReclip(c); }, "initclip initviewclip", {}},
        {"_DPSFUndefineFont",
         [](DPSContext c) { _DPSFUndefineFont(c, "Times-Roman", 1); },
         "currentshared true setshared { /FONT undefinefont } stopped { false setshared { "
         "undefinefont } stopped { pop } if } if setshared RECLAIM { 2 vmreclaim } if",
         {{"FONT", "Times-Roman"}, {"RECLAIM", "true"}}},
        {"_DPSFDefineFontEnumFunctions",
         [](DPSContext c) { _DPSFDefineFontEnumFunctions(c); },
         std::string("$Vorel$DPS$Lib$Dict begin /SafeBBox { ") + safeBBoxText +
             " } bind def /DownloadPS { " + downloadText + " } bind def end",
         {}},
        {"_DPSFEnumFonts",
         [&](DPSContext c) { _DPSFEnumFonts(c, &i[0], &i[1]); },
         "$Vorel$DPS$Lib$Dict begin /FontDict 5 dict def FontDict begin /currentItem 0 def "
         "/maxItems 100 def /maxArrays 20 def /baseArray maxArrays 1 add array def /currentArray 0 "
         "def baseArray 0 maxItems array put end /GetFontName { $Vorel$DPS$Lib$Dict /FontDict get "
         "begin dup maxItems div truncate cvi baseArray exch get exch maxItems mod get end } bind "
         "def /AddFontName { $Vorel$DPS$Lib$Dict /FontDict get begin 1 { currentItem maxItems eq { "
         "currentArray maxArrays eq { pop false exit } if /currentArray currentArray 1 add def "
         "baseArray currentArray maxItems array put /currentItem 0 def } if dup length string copy "
         "baseArray currentArray get currentItem 3 -1 roll put /currentItem currentItem 1 add def "
         "true } repeat end } bind def 3 dict begin /$listString 256 string def /countFonts 0 def "
         "/totalLen 0 def SharedFontDirectory { pop $listString cvs dup AddFontName { /countFonts "
         "countFonts 1 add def length 1 add totalLen add /totalLen exch def } { pop } ifelse } "
         "forall /filenameforall where { pop (%font%*) { (.) search { pop pop pop null false } { "
         "dup (%font%) anchorsearch { pop exch pop dup AddFontName } { pop null false } ifelse } "
         "ifelse { /countFonts countFonts 1 add def length 1 add totalLen add /totalLen exch def } "
         "{ pop } ifelse } $listString filenameforall } if totalLen 1 printobject countFonts 0 "
         "printobject end end $Vorel$DPS$Lib$Dict /AddFontName undef 0 2 printobject flush",
         {}},
        {"_DPSFGetAllFontNames",
         [&](DPSContext c) { _DPSFGetAllFontNames(c, 7, 10, s); },
         "$Vorel$DPS$Lib$Dict begin FontDict begin 0 1 COUNT 1 sub { GetFontName 0 printobject ( "
         ") 0 printobject } for end end 0 1 printobject flush",
         {{"COUNT", "7"}}},
        // A font is undefined again only when findfont loaded it for this
        // call ("or not": neither already in SharedFontDirectory nor blended).
        {"_DPSFGetFontInfo",
         [&](DPSContext c) { _DPSFGetFontInfo(c, 3, 0, s, s + 256, s + 512, &i[0], &i[1], &i[2]); },
         "FONTINDEX $Vorel$DPS$Lib$Dict /GetFontName get exec dup dup SharedFontDirectory exch "
         "known dup 4 printobject exch mark exch { findfont dup /FontInfo known { /FontInfo get "
         "dup dup /FamilyName known { /FamilyName get } { pop () } ifelse exch dup dup /FullName "
         "known { /FullName get } { pop () } ifelse exch dup dup /Weight known { /Weight get } { "
         "pop (Medium) } ifelse exch /BlendAxisTypes known dup 3 printobject } { pop () () () "
         "false false 3 printobject } ifelse false 5 printobject 5 -1 roll pop } stopped { "
         "cleartomark () () () false false 3 printobject true 5 printobject } if 4 1 roll 2 "
         "printobject 1 printobject 0 printobject or not { currentshared true setshared exch { "
         "undefinefont } stopped { false setshared { undefinefont } stopped { pop } if } if "
         "setshared RECLAIM { 2 vmreclaim } if } { pop } ifelse 0 6 printobject flush",
         {{"FONTINDEX", "3"}, {"RECLAIM", "false"}}},
        {"_DPSFFreeFontInfo",
         [](DPSContext c) { _DPSFFreeFontInfo(c); },
         "$Vorel$DPS$Lib$Dict /FontDict undef $Vorel$DPS$Lib$Dict /GetFontName undef 1 vmreclaim",
         {}},
        {"_DPSFIsFontResident",
         [&](DPSContext c) { _DPSFIsFontResident(c, "Palatino-Roman", i); },
         "SharedFontDirectory /FONT known { true 0 printobject } { /buf (FONT) length 6 add string "
         "def buf 0 (%font%) putinterval buf 6 (FONT) putinterval version cvr 2013.11 le { mark { "
         "buf (r) file closefile true 0 printobject pop } stopped { cleartomark false 0 "
         "printobject } if } { buf status dup 0 printobject { pop pop pop pop } if } ifelse } "
         "ifelse 0 1 printobject flush",
         {{"FONT", "Palatino-Roman"}}},
        {"_DPSFGetBlendedFontInfo",
         [&](DPSContext c) {
             // The arguments 5, 1 and 0 become FONTINDEX, UNDEFINE and RECLAIM. The same float
             // array serves for the design positions and the normalised map values.
             _DPSFGetBlendedFontInfo(c, 5, 1, 0, &i[0], &i[1], s, f, &i[2], &i[3], f, &i[4]);
         },
         "FONTINDEX $Vorel$DPS$Lib$Dict /GetFontName get exec $Vorel$DPS$Lib$Dict /stringbuf 256 "
         "string put dup findfont /FontInfo get dup /BlendAxisTypes get dup length 0 printobject { "
         "$Vorel$DPS$Lib$Dict /stringbuf get cvs 2 printobject ( ) 2 printobject } forall dup dup "
         "/BlendDesignPositions known { /BlendDesignPositions get dup length 1 printobject { { 3 "
         "printobject } forall } forall false } { pop true } ifelse exch dup /BlendDesignMap known "
         "{ /BlendDesignMap get { dup length 4 printobject { aload pop 6 printobject 5 printobject "
         "} forall } forall false } { pop true } ifelse or 7 printobject UNDEFINE { currentshared "
         "true setshared exch { undefinefont } stopped { false setshared { undefinefont } stopped "
         "{ pop } if } if setshared RECLAIM { 2 vmreclaim } if } { pop } ifelse "
         "$Vorel$DPS$Lib$Dict /stringbuf undef 0 8 printobject flush",
         {{"FONTINDEX", "5"}, {"UNDEFINE", "true"}, {"RECLAIM", "false"}}},
        {"_DPSFShowText",
         [&](DPSContext c) { _DPSFShowText(c, "abc", "Courier-Bold", 24, 10, -20, i); },
         "mark { /FONT SIZE selectfont X Y moveto (TEXT) show SIZE 200 gt { 0 0 itransform moveto "
         "/Courier 10 selectfont 1 setgray (.) show } if } stopped dup 0 printobject cleartomark 0 "
         "1 printobject flush",
         {{"FONT", "Courier-Bold"}, {"SIZE", "24"}, {"TEXT", "abc"}, {"X", "10"}, {"Y", "-20"}}},
        {"_DPSFShowTextAndGetDimensions",
         [&](DPSContext c) {
             // The text is the three characters a, backslash and b. It has to be escaped when
             // rendered and come back as a single backslash, both times it appears.
             _DPSFShowTextAndGetDimensions(c, "a\\b", "Courier", 250, -3, 4, f, f, f, f, f);
         },
         "mark { /FONT SIZE selectfont X Y moveto (TEXT) show (TEXT) stringwidth pop 0 printobject "
         "(TEXT) X Y $Vorel$DPS$Lib$Dict /SafeBBox get exec SIZE 200 gt { 0 0 itransform moveto "
         "/Courier 10 selectfont 1 setgray (.) show } if } stopped { 0 0 0 0 } if 3 printobject 2 "
         "printobject 4 printobject 1 printobject cleartomark 0 5 printobject flush",
         {{"FONT", "Courier"}, {"SIZE", "250"}, {"TEXT", "a\\b"}, {"X", "-3"}, {"Y", "4"}}},
        {"_DPSFGetTextDimensions",
         [&](DPSContext c) {
             _DPSFGetTextDimensions(c, "xyz", "Times-Roman", 12, 1.5f, 2.5f, f, f, f, f, f, f, i);
         },
         "mark { /FONT SIZE selectfont (TEXT) stringwidth 1 printobject 0 printobject (TEXT) X Y "
         "$Vorel$DPS$Lib$Dict /SafeBBox get exec } stopped dup 6 printobject { 0 0 0 0 } if 4 "
         "printobject 3 printobject 5 printobject 2 printobject cleartomark 0 7 printobject flush",
         {{"FONT", "Times-Roman"}, {"SIZE", "12"}, {"TEXT", "xyz"}, {"X", "1.5"}, {"Y", "2.5"}}},
        {"_DPSFGetCTM",
         [&](DPSContext c) { _DPSFGetCTM(c, f, f + 6); },
         "matrix currentmatrix dup 0 printobject matrix invertmatrix 1 printobject 0 2 printobject "
         "flush",
         {}},
        {"_DPSFSetUpMM",
         [&](DPSContext c) { _DPSFSetUpMM(c, "MyMM", "Sample", 36, 200, coords, 2, i); },
         "userdict /fontDefined known { /tempfont undefinefont } if mark { /tempfont /FONT "
         "findfont [COORDS] makeblendedfont definefont SIZE scalefont setfont 0 HEIGHT neg 5 div "
         "itransform exch pop 5 exch moveto (TEXT) stringwidth pop pop /fontDefined true def } "
         "stopped 0 printobject cleartomark 0 1 printobject flush",
         {{"FONT", "MyMM"},
          {"COORDS", "0.25 0.75"},
          {"SIZE", "36"},
          {"HEIGHT", "200"},
          {"TEXT", "Sample"}}},
        {"_DPSFDrawMM",
         [](DPSContext c) { _DPSFDrawMM(c, "Sample", 200, 36); },
         "0 HEIGHT neg 5 div itransform exch pop 5 exch moveto 0 setgray mark { (TEXT) show SIZE "
         "200 gt { 0 0 itransform moveto /Courier 10 selectfont 1 setgray (.) show } if } stopped "
         "pop cleartomark",
         {{"TEXT", "Sample"}, {"HEIGHT", "200"}, {"SIZE", "36"}}},
        {"_DPSFPrepareToDownload",
         [&](DPSContext c) { _DPSFPrepareToDownload(c, 1, i); },
         "$Vorel$DPS$Lib$Dict /DownloadPS get currentshared 0 printobject SHARED setshared 0 1 "
         "printobject flush",
         {{"SHARED", "true"}}},
        {"_DPSFFinishDownload",
         [&](DPSContext c) { _DPSFFinishDownload(c, 0, i); },
         "OLDSHARED setshared $Vorel$DPS$Lib$Dict /downloadSuccess get 0 printobject "
         "countdictstack $Vorel$DPS$Lib$Dict /dictStackSize get sub dup 0 gt { { end } repeat } { "
         "pop } ifelse count $Vorel$DPS$Lib$Dict /stackSize get sub dup 0 gt { { pop } repeat } { "
         "pop } ifelse 0 1 printobject flush",
         {{"OLDSHARED", "false"}}},
        {"_DPSFColormapMatch",
         [&](DPSContext c) { _DPSFColormapMatch(c, 33, i); },
         "currentXgcdrawablecolor 10 get COLORMAP eq 0 printobject pop pop pop pop 0 1 printobject "
         "flush",
         {{"COLORMAP", "33"}}},
    };
    // Must be raised together with the table, so that a row cannot be dropped unnoticed.
    ASSERT_EQ(sizeof cases / sizeof cases[0], 20u);

    capture::reset();
    DPSContext ctx = capture::createContext();
    std::set<std::string> userNames;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The names are collected from the writes of this call, so the log is emptied for each row
        // and the sets are joined afterwards.
        capture::forget(ctx);
        EXPECT_EQ(renderedTokens(ctx, c.call), substituted(c.postscript, c.values));
        std::set<std::string> names = userNamesWritten(ctx);
        userNames.insert(names.begin(), names.end());
    }
    DPSDestroySpace(ctx->space);

    // The sets have to be equal: a name used but not listed fails, and so does one listed but no
    // longer used. Operators from the system name table do not appear, because userNamesIn leaves
    // them out. makeblendedfont and currentXgcdrawablecolor do, as they are sent as user names.
    const std::set<std::string> listed = {"$Vorel$DPS$Lib$Dict",
                                          "SafeBBox",
                                          "DownloadPS",
                                          "downloadSuccess",
                                          "dictStackSize",
                                          "stackSize",
                                          "FontDict",
                                          "currentItem",
                                          "maxItems",
                                          "maxArrays",
                                          "baseArray",
                                          "currentArray",
                                          "GetFontName",
                                          "AddFontName",
                                          "$listString",
                                          "countFonts",
                                          "totalLen",
                                          "FontInfo",
                                          "FamilyName",
                                          "FullName",
                                          "Weight",
                                          "BlendAxisTypes",
                                          "BlendDesignPositions",
                                          "BlendDesignMap",
                                          "stringbuf",
                                          "buf",
                                          "fontDefined",
                                          "tempfont",
                                          "makeblendedfont",
                                          "currentXgcdrawablecolor"};
    EXPECT_EQ(userNames, listed);
}

TEST(OperatorWraps, RenderAsTheirPostScript)
{
    const float m[6] = {1, 0, 0, 1, 5, 6};
    const float dash[2] = {3, 1.5f};
    float f[3];
    int i[3];
    char buf[8];
    // There are no placeholders here: the text shows the arguments as they must be rendered. Wraps
    // without arguments are entered directly as functions. With several results the tags run
    // downwards, as in 2, 1, 0 for currentrgbcolor, because the last value is on top of the stack
    // and is printed first.
    struct Case {
        std::function<void(DPSContext)> call;
        const char *postscript;
    } cases[] = {
        {DPScurrentdash, "currentdash"},
        {DPScurrenthalftone, "currenthalftone"},
        {DPScurrentmatrix, "currentmatrix"},
        {DPScurrentscreen, "currentscreen"},
        {DPScurrenttransfer, "currenttransfer"},
        {DPSdefaultmatrix, "defaultmatrix"},
        {DPSgrestore, "grestore"},
        {DPSgrestoreall, "grestoreall"},
        {DPSgsave, "gsave"},
        {DPSgstate, "gstate"},
        {DPSinitgraphics, "initgraphics"},
        {DPSinitmatrix, "initmatrix"},
        {DPSsethalftone, "sethalftone"},
        {DPSsetmatrix, "setmatrix"},
        {DPSsetscreen, "setscreen"},
        {DPSsettransfer, "settransfer"},
        {[](DPSContext c) { DPSrotate(c, 45); }, "45 rotate"},
        {[](DPSContext c) { DPSsetflat(c, 1.5); }, "1.5 setflat"},
        {[](DPSContext c) { DPSsetgray(c, 0.5); }, "0.5 setgray"},
        {[](DPSContext c) { DPSsetlinewidth(c, 2.25); }, "2.25 setlinewidth"},
        {[](DPSContext c) { DPSsetmiterlimit(c, 10); }, "10 setmiterlimit"},
        {[&](DPSContext c) { DPSconcat(c, m); }, "[ 1 0 0 1 5 6 ] concat"},
        {[&](DPSContext c) { DPSsetdash(c, dash, 2, 0.5); }, "[ 3 1.5 ] 0.5 setdash"},
        {[](DPSContext c) { DPSscale(c, 2, 3); }, "2 3 scale"},
        {[](DPSContext c) { DPStranslate(c, -4, 8.5); }, "-4 8.5 translate"},
        {[](DPSContext c) { DPSsethalftonephase(c, 1, 2); }, "1 cvi 2 cvi sethalftonephase"},
        {[](DPSContext c) { DPSsethsbcolor(c, 0.25, 0.5, 0.75); }, "0.25 0.5 0.75 sethsbcolor"},
        {[](DPSContext c) { DPSsetrgbcolor(c, 1, 0, 0.5); }, "1 0 0.5 setrgbcolor"},
        {[](DPSContext c) { DPSsetlinecap(c, 1); }, "1 setlinecap"},
        {[](DPSContext c) { DPSsetlinejoin(c, 2); }, "2 setlinejoin"},
        {[](DPSContext c) { DPSsetstrokeadjust(c, 1); }, "true setstrokeadjust"},
        {[](DPSContext c) { DPScurrentgstate(c, 12); }, "12 execuserobject currentgstate"},
        {[](DPSContext c) { DPSsetgstate(c, 12); }, "12 execuserobject setgstate"},
        {[&](DPSContext c) { DPScurrentflat(c, f); },
         "currentflat 0 printobject 0 1 printobject flush"},
        {[&](DPSContext c) { DPScurrentgray(c, f); },
         "currentgray 0 printobject 0 1 printobject flush"},
        {[&](DPSContext c) { DPScurrentlinewidth(c, f); },
         "currentlinewidth 0 printobject 0 1 printobject flush"},
        {[&](DPSContext c) { DPScurrentmiterlimit(c, f); },
         "currentmiterlimit 0 printobject 0 1 printobject flush"},
        {[&](DPSContext c) { DPScurrentlinecap(c, i); },
         "currentlinecap 0 printobject 0 1 printobject flush"},
        {[&](DPSContext c) { DPScurrentlinejoin(c, i); },
         "currentlinejoin 0 printobject 0 1 printobject flush"},
        {[&](DPSContext c) { DPScurrenthalftonephase(c, f, f + 1); },
         "currenthalftonephase 1 printobject 0 printobject 0 2 printobject flush"},
        {[&](DPSContext c) { DPScurrentpoint(c, f, f + 1); },
         "currentpoint 1 printobject 0 printobject 0 2 printobject flush"},
        {[&](DPSContext c) { DPScurrenthsbcolor(c, f, f + 1, f + 2); },
         "currenthsbcolor 2 printobject 1 printobject 0 printobject 0 3 printobject flush"},
        {[&](DPSContext c) { DPScurrentrgbcolor(c, f, f + 1, f + 2); },
         "currentrgbcolor 2 printobject 1 printobject 0 printobject 0 3 printobject flush"},
        {[&](DPSContext c) { DPScurrentstrokeadjust(c, i); },
         "currentstrokeadjust 0 printobject 0 1 printobject flush"},
        {DPSbind, "bind"},
        {DPScleardictstack, "cleardictstack"},
        {DPScurrentdict, "currentdict"},
        {DPSdeviceinfo, "deviceinfo"},
        {DPSerrordict, "errordict"},
        {DPSexec, "exec"},
        {DPSquit, "quit"},
        {DPSrand, "rand"},
        {DPSrestore, "restore"},
        {DPSrrand, "rrand"},
        {DPSsave, "save"},
        {DPSsrand, "srand"},
        {DPStype, "type"},
        {[&](DPSContext c) { DPScountdictstack(c, i); },
         "countdictstack 0 printobject 0 1 printobject flush"},
        {[&](DPSContext c) { DPScountexecstack(c, i); },
         "countexecstack 0 printobject 0 1 printobject flush"},
        {[&](DPSContext c) { DPScurrentpacking(c, i); },
         "currentpacking 0 printobject 0 1 printobject flush"},
        {[&](DPSContext c) { DPScurrentshared(c, i); },
         "currentshared 0 printobject 0 1 printobject flush"},
        {[&](DPSContext c) { DPSrealtime(c, i); }, "realtime 0 printobject 0 1 printobject flush"},
        {[&](DPSContext c) { DPSusertime(c, i); }, "usertime 0 printobject 0 1 printobject flush"},
        {[&](DPSContext c) { DPSversion(c, sizeof buf, buf); },
         "version 0 printobject 0 1 printobject flush"},
        {[&](DPSContext c) { DPSvmstatus(c, i, i + 1, i + 2); },
         "vmstatus 2 printobject 1 printobject 0 printobject 0 3 printobject flush"},
        {[](DPSContext c) { DPSvmreclaim(c, -2); }, "-2 vmreclaim"},
        {[](DPSContext c) { DPSsetpacking(c, 1); }, "true setpacking"},
        {[](DPSContext c) { DPSsetshared(c, 0); }, "false setshared"},
        {[](DPSContext c) { DPSrun(c, "/tmp/a b.ps"); }, "(/tmp/a b.ps) run"},
        {[](DPSContext c) { DPSundef(c, "Helvetica"); }, "/Helvetica undef"},
    };
    // With DPSprompt and DPSstart (whose user names the test above checks), 72.
    ASSERT_EQ(sizeof cases / sizeof cases[0], 70u);
    capture::reset();
    DPSContext ctx = capture::createContext();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.postscript);
        // One context serves all the rows. renderedTokens empties its text for each call, so the
        // log of the context does not have to be cleared.
        EXPECT_EQ(renderedTokens(ctx, c.call), tokens(c.postscript));
    }
    DPSDestroySpace(ctx->space);
}

TEST(ContextSharingWraps, RenderAsTheirPostScriptAndUseTheListedUserNames)
{
    struct Case {
        const char *name;
        std::function<void(DPSContext)> call;
        std::string postscript;
        std::vector<std::pair<std::string, std::string>> values;
    } cases[] = {
        {"_DPSSSetContextParameters",
         [](DPSContext c) {
             // The numbers are all different, so that two exchanged parameters show up, and one is
             // negative to check the sign. The last four arguments alternate for the same reason
             // and become true, false, true and false.
             _DPSSSetContextParameters(c, 101, 102, 103, 104, 105, 106, -107, 108, 109, 110,
                                       111, 112, 113, 114, 1, 0, 1, 0);
         },
         "$Vorel$DPS$Lib$Dict begin currentXgcdrawablecolor /colorinfo exch def "
         "FLAG1 { 4 -1 roll pop GCID 4 1 roll } if "
         "FLAG2 { pop pop 0 HEIGHT 3 -1 roll pop DRAWABLE 3 1 roll } if "
         "FLAG4 { colorinfo 3 REDMAX put colorinfo 4 REDMULT put colorinfo 5 GREENMAX put "
         "colorinfo 6 GREENMULT put colorinfo 7 BLUEMAX put colorinfo 8 BLUEMULT put "
         "colorinfo 9 RGBBASE put colorinfo 10 COLORMAP put } if "
         "FLAG8 { colorinfo 0 GRAYMAX put colorinfo 1 GRAYMULT put colorinfo 2 GRAYBASE put "
         "colorinfo 10 COLORMAP put } if colorinfo setXgcdrawablecolor end",
         {{"GCID", "101"}, {"DRAWABLE", "102"}, {"HEIGHT", "103"}, {"COLORMAP", "104"},
          {"RGBBASE", "105"}, {"REDMAX", "106"}, {"REDMULT", "-107"}, {"GREENMAX", "108"},
          {"GREENMULT", "109"}, {"BLUEMAX", "110"}, {"BLUEMULT", "111"}, {"GRAYBASE", "112"},
          {"GRAYMAX", "113"}, {"GRAYMULT", "114"}, {"FLAG1", "true"}, {"FLAG2", "false"},
          {"FLAG4", "true"}, {"FLAG8", "false"}}},
        {"_DPSSSetContextDrawable",
         [](DPSContext c) { _DPSSSetContextDrawable(c, 77, 300); },
         "currentXgcdrawable pop pop pop DRAWABLE 0 HEIGHT setXgcdrawable",
         {{"DRAWABLE", "77"}, {"HEIGHT", "300"}}},
        {"_DPSSInstallDPSlibDict", [](DPSContext c) { _DPSSInstallDPSlibDict(c); },
         "userdict /$Vorel$DPS$Lib$Dict 20 dict put", {}},
        {"_DPSSCaptureGState", [](DPSContext c) { _DPSSCaptureGState(c, 5); },
         "INDEX gstate defineuserobject", {{"INDEX", "5"}}},
        {"_DPSSUpdateGState", [](DPSContext c) { _DPSSUpdateGState(c, 6); },
         "INDEX execuserobject currentgstate pop", {{"INDEX", "6"}}},
        {"_DPSSRestoreGState", [](DPSContext c) { _DPSSRestoreGState(c, 7); },
         "INDEX execuserobject setgstate", {{"INDEX", "7"}}},
        {"_DPSSDefineUserObject", [](DPSContext c) { _DPSSDefineUserObject(c, 8); },
         "INDEX exch defineuserobject", {{"INDEX", "8"}}},
        {"_DPSSUndefineUserObject", [](DPSContext c) { _DPSSUndefineUserObject(c, 9); },
         "INDEX undefineuserobject", {{"INDEX", "9"}}},
    };
    capture::reset();
    DPSContext ctx = capture::createContext();
    // The log is deliberately not emptied between the rows, unlike in the font panel test, so that
    // the names of all the calls can be collected once after the loop.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(renderedTokens(ctx, c.call), substituted(c.postscript, c.values));
    }
    const std::set<std::string> listed = {"$Vorel$DPS$Lib$Dict", "currentXgcdrawablecolor",
                                          "colorinfo",           "setXgcdrawablecolor",
                                          "currentXgcdrawable",  "setXgcdrawable"};
    // Read before the space is destroyed, while the context that the log belongs to still exists.
    // The comparison is exact, so a name missing from either side fails.
    EXPECT_EQ(userNamesWritten(ctx), listed);
    DPSDestroySpace(ctx->space);
}

} // namespace
