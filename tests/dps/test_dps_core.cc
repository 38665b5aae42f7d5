// Contexts, spaces, chains, dictionaries and what X contexts put on the wire.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "CaptureClient.h"
#include "SeqBuilder.h"

namespace {

// The hooks and counters in capture are shared by the tests, and several tests leave a hook or a
// refusal set when they end. They count on the reset here to start the next one afresh.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capture::reset();
        capture::install();
    }
};

// Walks the global list of spaces. DPSglobals may still be null, which counts as no spaces.
int spaceCount()
{
    int n = 0;
    for (DPSSpace s = DPSglobals ? DPSglobals->spaces : nullptr; s; s = s->next)
        n++;
    return n;
}

TEST_F(CoreTest, ContextsShareASpaceUntilItIsDestroyed)
{
    // Without an argument createContext makes a new space along with the context; given a space,
    // it joins that one.
    DPSContext first = capture::createContext();
    ASSERT_NE(first, nullptr);
    DPSSpace space = first->space;
    EXPECT_TRUE(DPSKnownSpace(space));
    EXPECT_EQ(space->creator, 1);
    EXPECT_EQ(first->programEncoding, DPS_ENCODING_BINOBJSEQ);
    EXPECT_EQ(first->nameEncoding, DPS_NAMES_BY_INDEX);
    EXPECT_EQ(first->lastNameIndex, -1);

    DPSContext second = capture::createContext(space);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->space, space);
    // New contexts go in at the head of the space's list, so the second precedes the first.
    EXPECT_EQ(space->firstContext, second);
    EXPECT_EQ(second->next, first);
    EXPECT_TRUE(DPSKnownContext(first));
    EXPECT_TRUE(DPSKnownContext(second));
    EXPECT_EQ(DPSGetContextType(first), 0);

    DPSDestroySpace(space);
    // From here on the three pointers serve only as addresses to look up and must not be followed.
    // Destroying the space also ended both contexts, each reported once.
    EXPECT_FALSE(DPSKnownSpace(space));
    EXPECT_FALSE(DPSKnownContext(first));
    EXPECT_FALSE(DPSKnownContext(second));
    EXPECT_EQ(capture::destroyedContexts, 2);
    EXPECT_EQ(capture::destroyedSpaces, 1);
}

TEST_F(CoreTest, FailedCreationLeavesNoRecordBehind)
{
    // Counted rather than taken as 0, because the list is global and may hold spaces from
    // elsewhere.
    int spaces = spaceCount();
    capture::refuseCreation = true;
    EXPECT_EQ(capture::createContext(), nullptr);
    EXPECT_EQ(spaceCount(), spaces);

    capture::refuseCreation = false;
    DPSContext ctx = capture::createContext();
    capture::refuseCreation = true;
    // Here the space existed before the failed call, so it must survive with ctx as its only
    // context, while the refusal above had to take its new space away again.
    EXPECT_EQ(capture::createContext(ctx->space), nullptr);
    EXPECT_EQ(ctx->space->firstContext, ctx);
    EXPECT_EQ(ctx->next, nullptr);
    DPSDestroySpace(ctx->space);
}

TEST_F(CoreTest, ContextOfAForeignSpaceConvertsAndSendsNamesAsStrings)
{
    DPSContext own = capture::createContext();
    own->space->creator = 0; // as if imported from another client
    DPSContext ctx = capture::createContext(own->space);
    // Contrast with a space of the client's own, where names go by index: the creator field alone
    // makes the difference here.
    EXPECT_EQ(ctx->procs, XDPSconvProcs);
    EXPECT_EQ(ctx->nameEncoding, DPS_NAMES_AS_STRINGS);
    DPSDestroySpace(own->space);
}

TEST_F(CoreTest, FlagsSetAndClearTheirBits)
{
    DPSContext ctx = capture::createContext();
    // Each setter owns one bit. Comparing the whole word, not just that bit, shows that the others
    // stay untouched.
    const struct {
        void (*set)(DPSContext, int);
        unsigned bit;
    } flags[] = {{DPSSetWrapSynchronization, 1},
                 {DPSSetNumStringConversion, 2},
                 {DPSSuppressBinaryConversion, 4},
                 {DPSSetAbbrevMode, 8}};
    for (const auto &f : flags) {
        // Any nonzero argument means on. 5 is binary 101, so a setter that stored its argument
        // instead of its own bit would be caught.
        f.set(ctx, 5);
        EXPECT_EQ(ctx->contextFlags, f.bit);
        EXPECT_EQ(DPSGetWrapSynchronization(ctx), f.bit == 1 ? 1 : 0);
        f.set(ctx, 0);
        EXPECT_EQ(ctx->contextFlags, 0u);
    }
    DPSDestroySpace(ctx->space);
}

// Each case writes to a fresh context; the writes the wire sees are compared
// one by one.
struct WireCase {
    const char *name;
    std::function<void(DPSContext)> write;
    // Compared as a list, so the split into writes counts as well as the bytes; an empty list
    // means that nothing may be written.
    std::vector<std::string> expected;
};

TEST_F(CoreTest, ByteImagesOnTheWire)
{
    // The arrays are static so that the lambdas below can use them without capturing anything.
    static const float floats[] = {1.0f, -2.5f};
    static const short shorts[] = {-1, 300};
    // -23 becomes FFFFFFE9 and 70000 becomes 00011170, which needs more than 16 bits, so a value
    // cut to a short would show.
    static const int ints[] = {-23, 70000};
    // A long goes out as 32 bits whatever its size in memory, so both values are chosen to fit.
    static const long longs[] = {-1L, 0x12345678L};
    static const int booleans[] = {1, 0};
    // Both values are exact in single precision, so the conversion to float involves no rounding.
    static const double doubles[] = {0.5, -2.0};
    static const unsigned short ushorts[] = {65535};
    // Above the largest signed int; its bits must pass unchanged as EE6B2800.
    static const unsigned int uints[] = {4000000000u};
    static const unsigned long ulongs[] = {7};

    // Multi-byte values are expected high byte first: 300 is 012C. A number string takes two
    // writes, a header ending in the count and then the data, whereas an object array this short
    // goes out in one.
    const WireCase cases[] = {
        {"float number string", [](DPSContext c) { DPSWriteNumString(c, DPSTypeFloat, floats, 2, 0); },
         {seq::hex("95 30 00 02"), seq::hex("3F800000 C0200000")}},
        {"short number string, scale 3",
         [](DPSContext c) { DPSWriteNumString(c, DPSTypeShort, shorts, 2, 3); },
         {seq::hex("95 23 00 02"), seq::hex("FFFF 012C")}},
        {"int number string", [](DPSContext c) { DPSWriteNumString(c, DPSTypeInt, ints, 2, 0); },
         {seq::hex("95 00 00 02"), seq::hex("FFFFFFE9 00011170")}},
        {"long number string, scale 8",
         [](DPSContext c) { DPSWriteNumString(c, DPSTypeLong, longs, 2, 8); },
         {seq::hex("95 08 00 02"), seq::hex("FFFFFFFF 12345678")}},
        {"booleans", [](DPSContext c) { DPSWriteTypedObjectArray(c, DPSTypeBoolean, booleans, 2); },
         {seq::hex("04000000 00000001 04000000 00000000")}},
        {"floats", [](DPSContext c) { DPSWriteTypedObjectArray(c, DPSTypeFloat, floats, 2); },
         {seq::hex("02000000 3F800000 02000000 C0200000")}},
        {"doubles become reals", [](DPSContext c) { DPSWriteTypedObjectArray(c, DPSTypeDouble, doubles, 2); },
         {seq::hex("02000000 3F000000 02000000 C0000000")}},
        {"shorts are sign-extended", [](DPSContext c) { DPSWriteTypedObjectArray(c, DPSTypeShort, shorts, 2); },
         {seq::hex("01000000 FFFFFFFF 01000000 0000012C")}},
        {"unsigned shorts are not", [](DPSContext c) { DPSWriteTypedObjectArray(c, DPSTypeUShort, ushorts, 1); },
         {seq::hex("01000000 0000FFFF")}},
        {"ints", [](DPSContext c) { DPSWriteTypedObjectArray(c, DPSTypeInt, ints, 2); },
         {seq::hex("01000000 FFFFFFE9 01000000 00011170")}},
        {"unsigned ints", [](DPSContext c) { DPSWriteTypedObjectArray(c, DPSTypeUInt, uints, 1); },
         {seq::hex("01000000 EE6B2800")}},
        {"longs", [](DPSContext c) { DPSWriteTypedObjectArray(c, DPSTypeLong, longs, 2); },
         {seq::hex("01000000 FFFFFFFF 01000000 12345678")}},
        {"unsigned longs", [](DPSContext c) { DPSWriteTypedObjectArray(c, DPSTypeULong, ulongs, 1); },
         {seq::hex("01000000 00000007")}},
        {"type 11 writes nothing", [](DPSContext c) { DPSWriteTypedObjectArray(c, 11, ints, 2); }, {}},
        {"the wait sequence", [](DPSContext c) { DPSWaitContext(c); },
         {seq::hex("80040024 01000000FFFFFFE9 0100000000000000 8300FFFF00000077 8300FFFF00000046")}},
    };
    for (const WireCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new context in a new space for each case, so its log holds that case's writes alone.
        // The log is read before the space is destroyed.
        DPSContext ctx = capture::createContext();
        c.write(ctx);
        EXPECT_EQ(capture::log(ctx).writes, c.expected);
        DPSDestroySpace(ctx->space);
    }
}

TEST_F(CoreTest, TypedObjectArraysGoOutTenObjectsAWrite)
{
    DPSContext ctx = capture::createContext();
    // 23 objects split into 10, 10 and 3, which covers full batches and a partial last one. At 8
    // bytes an object that makes 80, 80 and 24.
    int values[23];
    for (int i = 0; i < 23; i++)
        values[i] = i;
    DPSWriteTypedObjectArray(ctx, DPSTypeInt, values, 23);
    const auto &writes = capture::log(ctx).writes;
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].size(), 80u);
    EXPECT_EQ(writes[1].size(), 80u);
    EXPECT_EQ(writes[2].size(), 24u);
    // Each value equals its index, so the last object, after two others of 8 bytes, must hold 22,
    // or 16 in hex. A batch that started at the wrong element would show here.
    EXPECT_EQ(writes[2].substr(16), seq::hex("01000000 00000016"));
    DPSDestroySpace(ctx->space);
}

TEST_F(CoreTest, WaitReturnsOnceTheServerAnswersTagZero)
{
    DPSContext ctx = capture::createContext();
    int answers = 0;
    // The hook holds a reference to a local variable, so it must not be called once this test has
    // returned.
    capture::server = [&](DPSContext c) {
        answers++;
        // Answers with the -23 that the wait sequence itself carries, seen as FFFFFFE9 in the byte
        // images above.
        capture::reply(c, seq::build({seq::integer(-23, 0)}, 1));
    };
    DPSWaitContext(ctx);
    EXPECT_EQ(answers, 1);
    // The wait must not leave a result table of its own on the context.
    EXPECT_EQ(ctx->resultTable, nullptr);
    EXPECT_EQ(capture::log(ctx).flushes, 1);

    // A context the X client calls unusable is not waited on at all.
    capture::log(ctx).writes.clear();
    // A nonzero result ends the wait before anything is written. The count of answers staying at 1
    // shows that the server was not asked again.
    capture::checkWait = [](DPSContext) { return 1; };
    DPSWaitContext(ctx);
    EXPECT_TRUE(capture::log(ctx).writes.empty());
    EXPECT_EQ(answers, 1);
    DPSDestroySpace(ctx->space);
}

TEST_F(CoreTest, PrintfSendsLongOutputWholeInPieces)
{
    DPSContext ctx = capture::createContext();
    DPSPrintf(ctx, "%d /%s defineusername\n", 3, "abc");
    ASSERT_EQ(capture::log(ctx).writes.size(), 1u);
    EXPECT_EQ(capture::log(ctx).writes[0], "3 /abc defineusername\n");

    capture::log(ctx).writes.clear();
    // With the opening parenthesis and the tail the output has 1 + 25000 + 7 = 25008 bytes, at
    // least three pieces of up to 9999.
    std::string text(25000, 'x');
    // Behind the parenthesis this letter is at offset 9999, the first byte after a full first
    // piece, and the Z ends the text. A byte lost at the seam would thus be noticed.
    text[9998] = 'A';
    text[24999] = 'Z';
    DPSPrintf(ctx, "(%s) print", text.c_str());
    const auto &writes = capture::log(ctx).writes;
    EXPECT_GT(writes.size(), 1u);
    for (const std::string &w : writes)
        EXPECT_LE(w.size(), 9999u);
    // The joined pieces must equal the output exactly, so no byte is dropped or repeated and no
    // terminator slips in between.
    EXPECT_EQ(capture::log(ctx).bytes(), "(" + text + ") print");
    DPSDestroySpace(ctx->space);
}

TEST_F(CoreTest, ChainsRepeatWritesDownTheLine)
{
    DPSContext parent = capture::createContext();
    DPSContext c1 = capture::createContext();
    DPSContext c2 = capture::createContext();
    DPSContext c3 = capture::createContext();

    // The steps give parent, c1 and, apart from it, c2, c3. Chaining c2 under parent then yields
    // parent, c2, c3, c1, with the old child moved to the end of the line brought along.
    ASSERT_EQ(DPSChainContext(parent, c1), 0);
    ASSERT_EQ(DPSChainContext(c2, c3), 0);
    // c2 brings its own line along, ahead of the parent's old child.
    ASSERT_EQ(DPSChainContext(parent, c2), 0);
    EXPECT_EQ(parent->chainChild, c2);
    EXPECT_EQ(c2->chainChild, c3);
    EXPECT_EQ(c3->chainChild, c1);
    EXPECT_EQ(c1->chainParent, c3);
    EXPECT_EQ(c1->chainChild, nullptr);

    // c3 already has a parent, so the call is refused and the links stay as they were.
    EXPECT_EQ(DPSChainContext(c1, c3), -1);
    EXPECT_EQ(c3->chainParent, c2);

    // The length 6 leaves out the terminating zero. A single call on the head must reach each
    // context of the line exactly once.
    DPSWritePostScript(parent, "1 pop\n", 6);
    DPSFlushContext(parent);
    DPSInterruptContext(parent);
    for (DPSContext c : {parent, c2, c3, c1}) {
        EXPECT_EQ(capture::log(c).bytes(), "1 pop\n");
        EXPECT_EQ(capture::log(c).flushes, 1);
        EXPECT_EQ(capture::log(c).interrupts, 1);
    }

    // The neighbours are joined up around c3, which ends with no links at all.
    DPSUnchainContext(c3);
    EXPECT_EQ(c2->chainChild, c1);
    EXPECT_EQ(c1->chainParent, c2);
    EXPECT_EQ(c3->chainParent, nullptr);
    EXPECT_EQ(c3->chainChild, nullptr);

    // Destroying a context takes it out of its chain.
    DPSDestroyContext(c2);
    EXPECT_EQ(parent->chainChild, c1);
    EXPECT_EQ(c1->chainParent, parent);
    for (DPSContext c : {parent, c3, c1})
        DPSDestroySpace(c->space);
}

TEST_F(CoreTest, DictionariesReplaceChainAndRemove)
{
    PSWDict dict = DPSCreatePSWDict(7);
    EXPECT_EQ(DPSWDictLookup(dict, "moveto"), -1);
    // Entering returns 0 for a new name and -1 when it replaced an old value, so -1 is no failure
    // here. In a lookup -1 means absent, so a stored -1 could not be told from a missing name.
    EXPECT_EQ(DPSWDictEnter(dict, "moveto", 4), 0);
    EXPECT_EQ(DPSWDictEnter(dict, "moveto", 9), -1);
    EXPECT_EQ(DPSWDictLookup(dict, "moveto"), 9);
    // Equal byte sums land in one bucket and must still be told apart.
    EXPECT_EQ(DPSWDictEnter(dict, "ab", 1), 0);
    EXPECT_EQ(DPSWDictEnter(dict, "ba", 2), 0);
    // Where char is signed this byte is -23, and a plain remainder of it would give a negative
    // bucket.
    EXPECT_EQ(DPSWDictEnter(dict, "\xE9", 3), 0); // a negative byte hashes too
    EXPECT_EQ(DPSWDictLookup(dict, "ab"), 1);
    EXPECT_EQ(DPSWDictLookup(dict, "ba"), 2);
    EXPECT_EQ(DPSWDictLookup(dict, "\xE9"), 3);
    // Removal returns the value that was stored, or -1 if the name is absent. The other name in
    // the same bucket has to survive it.
    EXPECT_EQ(DPSWDictRemove(dict, "ab"), 1);
    EXPECT_EQ(DPSWDictRemove(dict, "ab"), -1);
    EXPECT_EQ(DPSWDictLookup(dict, "ba"), 2);
    DPSDestroyPSWDict(dict);

    // Two arrays guarantee equal text at different addresses, which two literals would not. The
    // atom must match neither, so it is a copy that does not depend on the caller's buffer.
    char a[] = "Helvetica", b[] = "Helvetica";
    const char *atom = DPSMakeAtom(a);
    EXPECT_EQ(DPSMakeAtom(b), atom);
    EXPECT_NE(atom, a);
    EXPECT_NE(atom, b);
    EXPECT_STREQ(atom, "Helvetica");
    EXPECT_NE(DPSMakeAtom("Times-Roman"), atom);
}

TEST_F(CoreTest, ExtensionRecordsNewestFirst)
{
    DPSContext ctx = capture::createContext();
    unsigned id1 = DPSGenerateExtensionRecID();
    unsigned id2 = DPSGenerateExtensionRecID();
    EXPECT_EQ(id2, id1 + 1);
    // The lookups return these very records, not copies, so a record must stay alive for as long
    // as it is in a context's list.
    DPSContextExtensionRec older = {id1, nullptr}, newer = {id1, nullptr}, other = {id2, nullptr};
    DPSAddContextExtensionRec(ctx, &older);
    DPSAddContextExtensionRec(ctx, &other);
    DPSAddContextExtensionRec(ctx, &newer);
    // Two records share id1 and the later one hides the earlier. Once it is removed, the search
    // has to pass over the record with id2 to reach the older one.
    EXPECT_EQ(DPSGetContextExtensionRec(ctx, id1), &newer);
    EXPECT_EQ(DPSRemoveContextExtensionRec(ctx, id1), &newer);
    EXPECT_EQ(DPSGetContextExtensionRec(ctx, id1), &older);
    EXPECT_EQ(DPSGetContextExtensionRec(ctx, id2), &other);
    // This id has not been handed out, so nothing matches and the list stays as it is.
    EXPECT_EQ(DPSRemoveContextExtensionRec(ctx, id2 + 1), nullptr);
    DPSDestroySpace(ctx->space);
}

TEST_F(CoreTest, InitialisationInstallsTheDefaultBackstops)
{
    EXPECT_EQ(DPSInitialize(), 0);
    // Initialising sets both defaults, so a program with handlers of its own has to install them
    // afterwards.
    EXPECT_EQ(DPSGetCurrentTextBackstop(), DPSDefaultTextBackstop);
    EXPECT_EQ(DPSGetCurrentErrorBackstop(), DPSDefaultErrorProc);
    DPSContext ctx = capture::createContext();
    DPSSetContext(ctx);
    EXPECT_EQ(DPSGetCurrentContext(), ctx);
    EXPECT_EQ(DPSPrivCurrentContext(), ctx);
    // Cleared before the space goes, so that the current context does not point at a destroyed
    // one.
    DPSSetContext(nullptr);
    DPSDestroySpace(ctx->space);
}

} // namespace
