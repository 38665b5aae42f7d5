// A context's output stream: text, results, error reports, malformed input,
// and the texts of the default error procedure.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "CaptureClient.h"
#include "SeqBuilder.h"

namespace {

// Checks how a context turns incoming bytes into text, stored results and error reports. The tests
// build binary object sequences, mix them with plain text and hand them to DPSclientPrintProc,
// often through feed. The callbacks carry no user pointer, so they reach the running test's
// Recorder through the shared pointer rec, which SetUp must set before the context can call them.
// DefaultErrorTest keeps this fixture but installs the library's own error procedure, so its
// messages reach the text backstop and are compared there piece by piece.
struct Recorder {
    std::string text;
    int textCalls = 0;
    struct Error {
        int code;
        unsigned long arg1, arg2;
        std::string bytes; // the sequence (1000, 1002) or the object (1003)
    };
    // What the context's own error procedure received. The two backstop lists below are kept
    // apart, so a test can tell an error given to the context from one that went to the
    // library-wide fallback.
    std::vector<Error> errors;
    // One element per call, so the tests can check where the library splits a message as well as
    // its wording.
    std::vector<std::string> backstopTexts;
    std::vector<int> backstopErrors;
};

// Valid between SetUp and TearDown. The recording callbacks use it without a null check, so they
// must not be installed outside that span.
Recorder *rec = nullptr;

void recordText(DPSContext, const char *buf, unsigned int count)
{
    rec->text.append(buf, count);
    // Joining the text hides how many calls delivered it, so the calls are counted separately.
    rec->textCalls++;
}

// For three codes arg1 is really an address. The bytes behind it are copied during the call, so a
// test can compare them later without relying on the library's buffer still being there. For other
// codes bytes stays empty and the arguments are kept as plain numbers.
void recordError(DPSContext, int code, unsigned long arg1, unsigned long arg2)
{
    std::string bytes;
    if (code == DPS_ERR_POSTSCRIPT || code == DPS_ERR_RESULT_TAG)
        bytes.assign(reinterpret_cast<const char *>(arg1), arg2);
    else if (code == DPS_ERR_RESULT_TYPE)
        bytes.assign(reinterpret_cast<const char *>(arg1), 8);
    rec->errors.push_back({code, arg1, arg2, bytes});
}

void recordBackstopText(DPSContext, const char *buf, unsigned int count)
{
    rec->backstopTexts.emplace_back(buf, count);
}

void recordBackstopError(DPSContext, int code, unsigned long, unsigned long)
{
    rec->backstopErrors.push_back(code);
}

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set first, because the context and the backstop installed below report through it.
        rec = &recorder;
        capture::reset();
        capture::install();
        ctx = capture::createContext(nullptr, recordText, recordError);
        ASSERT_NE(ctx, nullptr);
        DPSSetErrorBackstop(recordBackstopError);
    }
    void TearDown() override
    {
        // The backstops belong to the library, not to the context, so they are put back here to
        // keep one test's recorders from serving the next. rec is cleared last, so a callback made
        // while the space is destroyed still has a target.
        DPSSetTextBackstop(DPSDefaultTextBackstop);
        DPSSetErrorBackstop(DPSDefaultErrorProc);
        DPSDestroySpace(ctx->space);
        rec = nullptr;
    }

    // Feeds a piece from a buffer whose start is `misalign` bytes past a
    // word boundary, the way pieces arrive from the X client.
    void feed(const std::string &piece, size_t misalign = 0)
    {
        if (piece.empty())
            return; // a zero count means end of output
        // The 16 spare bytes cover up to 7 for reaching the boundary plus the misalignment, at
        // most 3 in these tests. The storage is freed on return, so the parser must have copied
        // whatever it keeps of an unfinished sequence.
        std::vector<char> storage(piece.size() + 16);
        uintptr_t base = reinterpret_cast<uintptr_t>(storage.data());
        // With base % 8 equal to 5, for example, 3 bytes are skipped to reach the boundary and
        // misalign is added to that. The outer % 8 makes the skip 0 when the base is already
        // aligned.
        char *p = storage.data() + (8 - base % 8) % 8 + misalign;
        memcpy(p, piece.data(), piece.size());
        DPSclientPrintProc(ctx, p, unsigned(piece.size()));
    }

    Recorder recorder;
    DPSContext ctx = nullptr;
};

// Builds the report a server sends for a PostScript error: one top-level array, marked by
// DPS_ERROR_TAG, whose four elements start at object 1. The closing boolean asks the client to
// resynchronise.
std::string errorReport(bool resynchronise, const char *error = "undefined",
                        const char *command = "foo")
{
    return seq::build({seq::array(1, 4, false, DPS_ERROR_TAG), seq::textName("Error", false),
                       seq::textName(error, false), seq::textName(command, false),
                       seq::boolean(resynchronise)},
                      1);
}

TEST_F(OutputTest, TextBeforeAResultIsDeliveredAloneAndTheTableStaysUntilTheLastTag)
{
    int value = 0;
    DPSResultRecord table[1] = {{DPSTypeInt, -1, reinterpret_cast<char *>(&value)}};
    DPSSetResultTable(ctx, table, 1);
    feed("abc" + seq::build({seq::integer(1234, 0)}, 1));
    EXPECT_EQ(recorder.text, "abc");
    EXPECT_EQ(recorder.textCalls, 1);
    EXPECT_EQ(value, 1234);
    EXPECT_EQ(ctx->resultTable, table);
    // A tag equal to the number of entries ends the wait. In this table of one, tag 0 stored a
    // value and left the table in place, while tag 1 stores nothing and removes it.
    feed(seq::build({seq::integer(0, 1)}, 1));
    EXPECT_EQ(ctx->resultTable, nullptr);
    EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(OutputTest, OneStreamSplitAtEveryBytePosition)
{
    const std::string error = errorReport(false);
    // Tags 0 and 1 both name entries of the two-entry table, so neither sequence ends the wait.
    // The error report does that, and text stands before, between and after the sequences to show
    // that none of it is lost or reordered.
    const std::string stream = "abc" + seq::build({seq::string("xyz", 0)}, 1) + "d" +
                               seq::build({seq::integer(42, 1)}, 1) + "ef" + error + "gh";
    auto check = [&](const std::function<void()> &deliver) {
        // Assigning in place keeps rec valid, since it points at this same object.
        recorder = Recorder();
        char chars[16];
        // A positive count stores characters without a terminator, so the zero fill is what ends
        // the string for the comparison below.
        memset(chars, 0, sizeof chars);
        int number = 0;
        DPSResultRecord table[2] = {{DPSTypeChar, 16, chars},
                                    {DPSTypeInt, -1, reinterpret_cast<char *>(&number)}};
        DPSSetResultTable(ctx, table, 2);
        deliver();
        EXPECT_EQ(recorder.text, "abcdefgh");
        EXPECT_STREQ(chars, "xyz"); // stored once: twice would read xyzxyz
        // The count is the room left: 16 less the 3 characters of xyz.
        EXPECT_EQ(table[0].count, 13);
        EXPECT_EQ(number, 42);
        // A failed assertion here leaves just the lambda, before errors[0] is read, and the
        // remaining splits still run.
        ASSERT_EQ(recorder.errors.size(), 1u);
        EXPECT_EQ(recorder.errors[0].code, DPS_ERR_POSTSCRIPT);
        EXPECT_EQ(recorder.errors[0].bytes, error);
        EXPECT_EQ(ctx->resultTable, nullptr); // an error report ends the wait
        EXPECT_EQ(ctx->partialCount, 0u);
    };
    // Both ends are included: at split 0 the first piece is empty and feed skips it, and at
    // stream.size() the second one is.
    for (size_t split = 0; split <= stream.size(); split++) {
        for (size_t misalign = 0; misalign < 4; misalign++) {
            SCOPED_TRACE(testing::Message() << "split " << split << " misalign " << misalign);
            check([&] {
                feed(stream.substr(0, split), misalign);
                // Gives the second piece the alignment it would have had in one unbroken buffer:
                // misalign 2 and split 5 put it 3 bytes past a word boundary.
                feed(stream.substr(split), (misalign + split) % 4);
            });
        }
    }
    check([&] {
        for (size_t i = 0; i < stream.size(); i++)
            feed(stream.substr(i, 1), i % 4);
    });
}

// The token says the byte order and the real format: 128 and 130 high-order
// byte first, 129 and 131 low-order first; 130 and 131 carry the machine's
// own reals, IEEE here as well. Each in both header forms.
TEST_F(OutputTest, ResultsInEveryByteOrderAndRealFormat)
{
    for (unsigned char token : {128, 129, 130, 131}) {
        for (bool extended : {false, true}) {
            SCOPED_TRACE(testing::Message() << "token " << int(token) << " extended " << extended);
            recorder = Recorder();
            int number = 0;
            float gray = 0;
            char chars[8];
            memset(chars, 0, sizeof chars);
            DPSResultRecord table[3] = {{DPSTypeInt, -1, reinterpret_cast<char *>(&number)},
                                        {DPSTypeFloat, -1, reinterpret_cast<char *>(&gray)},
                                        {DPSTypeChar, 8, chars}};
            DPSSetResultTable(ctx, table, 3);
            // The negated value is FE FD FC FC high-order byte first, so reading it in the wrong
            // order gives a different number.
            feed(seq::build({seq::integer(-0x01020304, 0)}, 1, extended, token));
            // 0.3 has no exact binary form, so the exact comparison below holds only if the same
            // single-precision bits come through.
            feed(seq::build({seq::real(0.3f, 1)}, 1, extended, token));
            feed(seq::build({seq::string("abc", 2)}, 1, extended, token));
            // Tag 3 equals the number of entries and ends the wait; its boolean is not stored.
            feed(seq::build({seq::boolean(true, 3)}, 1, extended, token));
            EXPECT_EQ(number, -0x01020304);
            EXPECT_EQ(gray, 0.3f);
            EXPECT_STREQ(chars, "abc");
            EXPECT_EQ(ctx->resultTable, nullptr);
            EXPECT_TRUE(recorder.errors.empty());
        }
    }
}

// One result of a wrap: the objects of its sequence and what must be stored.
struct ResultCase {
    const char *name;
    int type;
    // Here -1 means one value, or a C string of unstated size; a positive count is the room in an
    // array; DPS_STRING_BUFFER_COUNT gives the size of a buffer that must also hold the
    // terminator.
    int count;
    std::vector<seq::Obj> objects; // the first is the result
    // An empty string means the storage must stay untouched.
    std::string stored;            // bytes expected at the start of the storage
    int countAfter;
    bool mismatch;
};

// Gives the values' bytes as they lie in this machine's memory, so one byte comparison serves for
// each result type.
template <typename T>
std::string raw(std::initializer_list<T> values)
{
    std::string s;
    for (T v : values)
        s.append(reinterpret_cast<const char *>(&v), sizeof v);
    return s;
}

// The array is object 0 and its elements follow from object 1. An empty list gives an array of
// length 0.
std::vector<seq::Obj> arrayOf(std::vector<seq::Obj> elements)
{
    std::vector<seq::Obj> objs = {seq::array(1, uint32_t(elements.size()))};
    objs.insert(objs.end(), elements.begin(), elements.end());
    return objs;
}

TEST_F(OutputTest, ResultTypes)
{
    using namespace seq;
    // The cases fix how results are cut and counted. Seven characters into an array of 5 store
    // abcde and leave count 0, while a C string buffer of 4 gets abc and a terminator. A single
    // value takes an array of one but rejects an array of two. Integer -1 becomes 0xFFFFFFFF in an
    // unsigned long, without sign extension. A type mismatch stores nothing and leaves the count
    // as it was.
    const ResultCase cases[] = {
        {"int into float", DPSTypeFloat, -1, {integer(7)}, raw<float>({7.0f}), -1, false},
        {"real into float", DPSTypeFloat, -1, {real(2.5f)}, raw<float>({2.5f}), -1, false},
        {"int into double", DPSTypeDouble, -1, {integer(-3)}, raw<double>({-3.0}), -1, false},
        {"real into double", DPSTypeDouble, -1, {real(0.25f)}, raw<double>({0.25}), -1, false},
        {"real into int", DPSTypeInt, -1, {real(1.5f)}, "", -1, true},
        {"int into short", DPSTypeShort, -1, {integer(-5)}, raw<short>({-5}), -1, false},
        {"int into unsigned short", DPSTypeUShort, -1, {integer(65535)},
         raw<unsigned short>({65535}), -1, false},
        {"int into long", DPSTypeLong, -1, {integer(-3)}, raw<long>({-3L}), -1, false},
        {"int into unsigned long", DPSTypeULong, -1, {integer(-1)},
         raw<unsigned long>({0xFFFFFFFFul}), -1, false},
        {"boolean", DPSTypeBoolean, -1, {boolean(true)}, raw<int>({1}), -1, false},
        {"int into boolean", DPSTypeBoolean, -1, {integer(1)}, "", -1, true},
        {"string into int", DPSTypeInt, -1, {string("7")}, "", -1, true},
        {"C string", DPSTypeChar, -1, {string("hello")}, std::string("hello\0", 6), 0, false},
        {"string longer than its array", DPSTypeChar, 5, {string("abcdefg")}, "abcde", 0, false},
        {"count below 1 stores nothing", DPSTypeUChar, 0, {string("abc")}, "", 0, false},
        {"C string cut to its buffer", DPSTypeChar, DPS_STRING_BUFFER_COUNT(4), {string("abcdefg")},
         std::string("abc\0", 4), 0, false},
        {"C string within its buffer", DPSTypeChar, DPS_STRING_BUFFER_COUNT(8), {string("ab")},
         std::string("ab\0", 3), 0, false},
        {"C string into a one-byte buffer", DPSTypeUChar, DPS_STRING_BUFFER_COUNT(1),
         {string("ab")}, std::string("\0", 1), 0, false},
        {"a count below -1 is no room for a number", DPSTypeInt, -3, {integer(1)}, "", -3,
         false},
        {"array filling its entry", DPSTypeInt, 3, arrayOf({integer(1), integer(2), integer(3)}),
         raw<int>({1, 2, 3}), 0, false},
        {"array longer than its entry", DPSTypeInt, 2, arrayOf({integer(1), integer(2), integer(3)}),
         raw<int>({1, 2}), 0, false},
        {"array of two into one value", DPSTypeInt, -1, arrayOf({integer(1), integer(2)}), "", -1,
         true},
        {"array of one into one value", DPSTypeInt, -1, arrayOf({integer(9)}), raw<int>({9}), -1,
         false},
        {"mixed numbers into floats", DPSTypeFloat, 2, arrayOf({integer(1), real(2.5f)}),
         raw<float>({1.0f, 2.5f}), 0, false},
        {"strings inside an array", DPSTypeChar, 10, arrayOf({string("ab")}), "", 10, true},
        {"empty array", DPSTypeInt, 4, arrayOf({}), "", 4, false},
        {"unknown entry type", 11, -1, {integer(1)}, "", -1, true},
    };
    for (const ResultCase &c : cases) {
        SCOPED_TRACE(c.name);
        recorder = Recorder();
        unsigned char storage[32];
        // The filler makes a stray write visible: the comparison covers all 32 bytes, so three
        // ints must be followed by filler that is still intact.
        memset(storage, 0xAA, sizeof storage);
        DPSResultRecord table[1] = {{c.type, c.count, reinterpret_cast<char *>(storage)}};
        DPSSetResultTable(ctx, table, 1);
        feed(seq::build(c.objects, 1));
        std::string expected = c.stored + std::string(sizeof storage - c.stored.size(), '\xAA');
        EXPECT_EQ(std::string(reinterpret_cast<char *>(storage), sizeof storage), expected);
        EXPECT_EQ(table[0].count, c.countAfter);
        if (c.mismatch) {
            ASSERT_EQ(recorder.errors.size(), 1u);
            EXPECT_EQ(recorder.errors[0].code, DPS_ERR_RESULT_TYPE);
        } else {
            EXPECT_TRUE(recorder.errors.empty());
        }
    }
}

TEST_F(OutputTest, SuccessiveStringsFillOneCharacterArray)
{
    char chars[8] = {};
    DPSResultRecord table[1] = {{DPSTypeChar, 6, chars}};
    DPSSetResultTable(ctx, table, 1);
    feed(seq::build({seq::string("abcd")}, 1));
    feed(seq::build({seq::string("efgh")}, 1));
    // The first string leaves room for 2 of the 6, so the second adds ef and loses gh. The zero
    // that ends the text comes from the initialiser.
    EXPECT_STREQ(chars, "abcdef");
    EXPECT_EQ(table[0].count, 0);
}

TEST_F(OutputTest, TagsOutsideTheTableAreReportedExceptOnAChainChild)
{
    int value = 0;
    DPSResultRecord table[1] = {{DPSTypeInt, -1, reinterpret_cast<char *>(&value)}};
    // Tag 7 is neither an entry of the one-entry table nor the 1 that would end the wait.
    const std::string stray = seq::build({seq::integer(5, 7)}, 1);

    DPSSetResultTable(ctx, table, 1);
    feed(stray);
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.errors[0].code, DPS_ERR_RESULT_TAG);
    EXPECT_EQ(recorder.errors[0].bytes, stray);
    EXPECT_EQ(ctx->resultTable, table);

    DPSSetResultTable(ctx, nullptr, 0);
    // Without a table even tag 0 is outside it.
    feed(seq::build({seq::integer(5, 0)}, 1));
    EXPECT_EQ(recorder.errors.size(), 2u);

    DPSContext parent = capture::createContext();
    DPSChainContext(parent, ctx);
    feed(stray);
    EXPECT_EQ(recorder.errors.size(), 2u);
    // Unchained before the parent's space is destroyed, because ctx must live on until TearDown
    // destroys its own space.
    DPSUnchainContext(ctx);
    DPSDestroySpace(parent->space);
    EXPECT_EQ(value, 0);
}

// Lengths and offsets that point outside what arrived are reported as a
// warning, and the text after them still comes through.
TEST_F(OutputTest, MalformedSequencesAreReportedAndParsingGoesOn)
{
    using namespace seq;
    std::string outsideArray = build({array(1, 3)}, 1); // no elements follow
    std::string outsideString = build({string("abc", 1)}, 1);
    // A four-byte header and an eight-byte object fill bytes 0 to 11, and the object's last four
    // bytes are the offset. The length of 3 stays as built.
    outsideString[11] = char(0x40); // offset 0x40 in a 12-byte sequence
    const struct {
        const char *name;
        std::string bytes;
        int warnings;
    } cases[] = {
        {"total below its header", hex("80 01 00 02"), 1},
        {"total above the cap", hex("80 00 00 01 7F FF FF FF"), 1},
        {"header alone", hex("80 01 00 04"), 1},
        {"array elements outside", outsideArray, 1},
        {"string outside", outsideString, 1},
        {"two top-level objects", build({integer(3), integer(4)}, 2), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool byteByByte : {false, true}) {
            recorder = Recorder();
            int numbers[3] = {0, 0, 0};
            char chars[8] = {};
            // Entry 0 has room for the three integers the array claims and entry 1 takes the
            // string with tag 1, so the table itself gives no cause for a complaint.
            DPSResultRecord table[2] = {{DPSTypeInt, 3, reinterpret_cast<char *>(numbers)},
                                        {DPSTypeChar, -1, chars}};
            DPSSetResultTable(ctx, table, 2);
            std::string stream = c.bytes + "ok";
            // Byte by byte, the parser has to judge the header from collected bytes, and it must
            // reach the same verdict without swallowing the text that follows.
            if (byteByByte) {
                for (char b : stream)
                    feed(std::string(1, b));
            } else {
                feed(stream);
            }
            EXPECT_EQ(recorder.text, "ok");
            EXPECT_EQ(int(recorder.backstopErrors.size()), c.warnings);
            for (int code : recorder.backstopErrors)
                EXPECT_EQ(code, DPS_ERR_WARNING);
            EXPECT_EQ(ctx->partialCount, 0u);
        }
    }
}

TEST_F(OutputTest, EndOfOutputDropsAPartialSequence)
{
    feed(seq::build({seq::integer(1)}, 1).substr(0, 5));
    // The four header bytes and one byte of the object are held until more arrives.
    EXPECT_EQ(ctx->partialCount, 5u);
    DPSclientPrintProc(ctx, nullptr, 0);
    EXPECT_EQ(ctx->eofReceived, 1);
    EXPECT_EQ(ctx->partialCount, 0u);
    EXPECT_TRUE(recorder.backstopErrors.empty());
    // A zero count with a buffer that is not null, here after the end of output, gives one
    // warning.
    DPSclientPrintProc(ctx, "x", 0);
    EXPECT_EQ(recorder.backstopErrors, std::vector<int>{DPS_ERR_WARNING});
}

// With a handler frame pushed this does not return: DPSRaise jumps to the frame, past
// DPSclientPrintProc, which must have put its state in order before calling.
void raisingErrorProc(DPSContext ctx, int code, unsigned long, unsigned long)
{
    DPSRaise(code, ctx);
}

TEST_F(OutputTest, ARaiseFromTheErrorProcedureUnwindsAndLeavesTheContextClean)
{
    ctx->errorProc = raisingErrorProc;
    // Plain buffers: nothing with a destructor may stand between the raise
    // and the frame that catches it.
    const std::string report = errorReport(true) + "lost";
    std::vector<char> bytes(report.begin(), report.end());
    DPSHandlerFrame frame;
    DPSPushHandler(&frame);
    volatile int raised = 0;
    if (setjmp(frame.jumpBuffer) == 0) {
        // The first 7 bytes are the header and part of the array object, so the report has to be
        // joined in the parser's own storage. Calling feed would put its vector between the raise
        // and the frame.
        DPSclientPrintProc(ctx, bytes.data(), 7); // collected across pieces: the parser owns it
        DPSclientPrintProc(ctx, bytes.data() + 7, unsigned(bytes.size() - 7));
        DPSPopHandler(&frame);
    } else {
        // No pop on this path, since the raise has already removed the frame.
        raised = frame.raisedCode;
    }
    EXPECT_EQ(raised, DPS_ERR_POSTSCRIPT);
    EXPECT_EQ(recorder.text, ""); // the rest of that piece is dropped
    EXPECT_EQ(ctx->partialCount, 0u);

    // With an error procedure that returns, the same context must read on as if nothing had been
    // pending.
    ctx->errorProc = recordError;
    feed("next");
    EXPECT_EQ(recorder.text, "next");
}

// --- The default error procedure ----------------------------------------------

class DefaultErrorTest : public OutputTest {
protected:
    void SetUp() override
    {
        // The base goes first: it creates ctx and installs a recording error backstop, which the
        // lines below replace. Its TearDown restores both backstops.
        OutputTest::SetUp();
        ctx->errorProc = DPSDefaultErrorProc;
        DPSSetTextBackstop(recordBackstopText);
        DPSSetErrorBackstop(DPSDefaultErrorProc);
    }
};

TEST_F(DefaultErrorTest, AnErrorReportIsPrintedAndMayAskToResynchronise)
{
    feed(errorReport(false, "typecheck", "moveto"));
    EXPECT_EQ(recorder.backstopTexts,
              (std::vector<std::string>{"%%[ Error: ", "typecheck", "; OffendingCommand: ",
                                        "moveto", " ]%%\n"}));
    EXPECT_EQ(ctx->resyncing, 0);

    feed(errorReport(true));
    // The request is just noted in the context. Nothing is raised while the output is being read,
    // so feed returns normally without a frame.
    EXPECT_EQ(ctx->resyncing, 1);
}

TEST_F(DefaultErrorTest, ResynchronisingRaisesToAFrameOrReportsWithoutOne)
{
    feed(errorReport(true));
    // The report itself has printed its pieces by now; clearing them leaves what
    // DPSCheckRaiseError writes.
    recorder.backstopTexts.clear();
    DPSHandlerFrame frame;
    DPSPushHandler(&frame);
    volatile int code = 0;
    // The pointer itself is volatile, not what it points to, so its value stays defined across
    // setjmp and longjmp.
    void *volatile arg = nullptr;
    if (setjmp(frame.jumpBuffer) == 0) {
        DPSCheckRaiseError(ctx);
        DPSPopHandler(&frame);
    } else {
        code = frame.raisedCode;
        arg = frame.raisedArg;
    }
    EXPECT_EQ(code, DPS_ERR_POSTSCRIPT);
    EXPECT_EQ(arg, ctx);
    EXPECT_EQ(ctx->resyncing, 0);
    EXPECT_EQ(_Exc_Header, nullptr);

    // No frame: the raise is reported as a warning and the caller goes on.
    feed(errorReport(true));
    recorder.backstopTexts.clear();
    DPSCheckRaiseError(ctx);
    EXPECT_EQ(ctx->resyncing, 0);
    ASSERT_EQ(recorder.backstopTexts.size(), 4u);
    EXPECT_EQ(recorder.backstopTexts[0], "%% DPS Client Library Warning:\n   ");
    EXPECT_EQ(recorder.backstopTexts[1], "error 1000 raised with no handler to catch it");
}

TEST_F(DefaultErrorTest, TextsOfEachCode)
{
    // Codes that carry an address take it as an unsigned long, so these objects must outlive the
    // loop. The tags in the expected texts, 7 and 9, are read from the bytes themselves.
    std::string stray = seq::build({seq::integer(5, 7)}, 1);
    std::string element = seq::hex("01 09 00 00 00 00 00 00");
    const char name[] = "averylongname";
    const struct {
        int code;
        unsigned long arg1, arg2;
        std::vector<std::string> texts;
    } cases[] = {
        {DPS_ERR_NAME_TOO_LONG, (unsigned long)name, 5,
         {"%%[ Error: ", "User name too long; Name: ", "avery", " ]%%\n"}},
        {DPS_ERR_RESULT_TAG, (unsigned long)stray.data(), stray.size(),
         {"%%[ Error: Unexpected wrap result tag: 7 ]%%\n"}},
        {DPS_ERR_RESULT_TYPE, (unsigned long)element.data(), 0,
         {"%%[ Error: Unexpected wrap result type; tag: 9 ]%%\n"}},
        {DPS_ERR_INVALID_CONTEXT, 12, 0, {"%%[ Error: Invalid context: 12 ]%%\n"}},
        {DPS_ERR_TEXT_RESULTS, 0, 0, {}},
        {DPS_ERR_INVALID_ACCESS, 0, 0, {"%%[ Error: Invalid context access. ]%%\n"}},
        {DPS_ERR_ENCODING, 0, 2, {"%%[ Error: Invalid name/program encoding: 0/2. ]%%\n"}},
        {DPS_ERR_CLOSED_DISPLAY, 5, 0, {"%%[ Error: Broken display connection 5. ]%%\n"}},
        {DPS_ERR_DEAD_CONTEXT, 0xbeef, 0, {"%%[ Error: Dead context 0x0beef. ]%%\n"}},
        {DPS_ERR_RECURSIVE_WAIT, 0xab, 0,
         {"%%[ Error: Recursive wait for return values, display 0xab. ]%%\n"}},
        {DPS_ERR_WARNING, (unsigned long)"x", 0,
         {"%% DPS Client Library Warning:\n   ", "x", "\n", ""}},
        {3000, 0, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        recorder.backstopTexts.clear();
        DPSDefaultErrorProc(ctx, c.code, c.arg1, c.arg2);
        EXPECT_EQ(recorder.backstopTexts, c.texts);
    }
}

TEST_F(DefaultErrorTest, AReportThatIsNotAFourElementArrayIsBogus)
{
    // The error tag is right but the array has two elements, so the procedure must reject it
    // before reading four.
    feed(seq::build({seq::array(1, 2, false, DPS_ERROR_TAG), seq::integer(1), seq::integer(2)}, 1));
    ASSERT_EQ(recorder.backstopTexts.size(), 4u);
    EXPECT_EQ(recorder.backstopTexts[1], "bogus error output from context");
    EXPECT_EQ(ctx->resyncing, 0);
}

TEST_F(DefaultErrorTest, WithoutATextBackstopNothingIsWrittenAndNothingAborts)
{
    DPSSetTextBackstop(nullptr);
    feed(errorReport(true));
    EXPECT_EQ(ctx->resyncing, 1); // still asks to resynchronise
    // Cleared by hand, since DPSCheckRaiseError is not called here to do it.
    ctx->resyncing = 0;
    // Returning from this call is part of the test: with a text backstop, a fatal error ends the
    // process.
    DPSFatalProc(ctx, "not fatal without a backstop");
    EXPECT_TRUE(recorder.backstopTexts.empty());
}

// With the library's own backstop, a warning is written to standard error,
// while a context's error report, output of the context, stays on standard
// output: a program that prints a page to standard output gets only the page.
TEST_F(DefaultErrorTest, ThroughTheDefaultBackstopWarningsGoToStandardError)
{
    DPSSetTextBackstop(DPSDefaultTextBackstop);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    DPSWarnProc(nullptr, "Auto-launching DPS NX agent.");
    // The prefix and suffix passed here do not appear in the warning expected below.
    DPSHandleBogusError(ctx, "%%[ Error: ", " ]%%\n");
    feed(errorReport(false, "typecheck", "moveto"));
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "%% DPS Client Library Warning:\n   Auto-launching DPS NX agent.\n"
                   "%% DPS Client Library Warning:\n   bogus error output from context\n");
    EXPECT_EQ(out, "%%[ Error: typecheck; OffendingCommand: moveto ]%%\n");
}

// A death test matches the standard error of a child process. Text recorded in memory would be
// lost with that child, so this backstop writes it out.
void textToStderr(DPSContext, const char *buf, unsigned int count)
{
    fwrite(buf, 1, count, stderr);
}

TEST_F(DefaultErrorTest, AFatalErrorAborts)
{
    DPSSetTextBackstop(textToStderr);
    EXPECT_DEATH(DPSCantHappen(),
                 "Fatal Internal Error:\n   assertion failure or DPSCantHappen.\nAborting");
}

} // namespace
