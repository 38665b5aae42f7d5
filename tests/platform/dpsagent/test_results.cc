// What contexts send back: output text in PSOUTPUT pieces, results of wraps
// as binary object sequences (user names included), error reports, status
// and ready messages, and input read as the context's standard input.
#include "AgentFixture.h"

#include <cstring>

namespace agenttest {
namespace {

class ResultsTest : public AgentTest {};

// One object of a binary object sequence (high byte first).
struct Object {
    int type = -1;
    bool executable = false;
    int tag = 0;
    uint32_t length = 0;
    uint32_t value = 0;
    std::string text;  // a name's or string's characters
};

uint32_t big32(const std::string& s, size_t at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The objects of the sequence at the start of `bytes` (the top-level one
// and, for an array, its elements); `rest` gets what follows the sequence.
std::vector<Object> parseSequence(const std::string& bytes, std::string* rest = nullptr)
{
    std::vector<Object> objects;
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 128)
        return objects;
    size_t header = bytes[1] ? 4 : 8;
    size_t total = bytes[1] ? (size_t(static_cast<unsigned char>(bytes[2])) << 8 |
                               static_cast<unsigned char>(bytes[3]))
                            : big32(bytes, 4);
    if (bytes.size() < total)
        return objects;
    auto read = [&](size_t at) {
        Object o;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + header + at;
        o.type = p[0] & 0x7f;
        o.executable = p[0] & 0x80;
        o.tag = p[1];
        o.length = uint32_t(p[2]) << 8 | p[3];
        o.value = big32(bytes, header + at + 4);
        if ((o.type == 3 || o.type == 5) && o.length != 0xFFFF && o.length != 0)
            o.text = bytes.substr(header + o.value, o.length);
        return o;
    };
    Object top = read(0);
    objects.push_back(top);
    if (top.type == 9)
        for (uint32_t i = 0; i < top.length; ++i)
            objects.push_back(read(top.value + 8 * i));
    if (rest)
        *rest = bytes.substr(total);
    return objects;
}

float realOf(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

TEST_F(ResultsTest, OutputComesInSixteenBytePiecesAndAShortLastOne)
{
    uint32_t cxid = createContext(0);
    struct Case {
        std::string text;
        int whole, short_;
    } cases[] = {{"Hello", 0, 1}, {"0123456789abcdef", 1, 0}, {std::string(37, 'x') , 2, 1}};
    for (const Case& c : cases) {
        auto got = run(cxid, "(" + c.text + ") print flush\n");
        int whole = 0, short_ = 0;
        for (const auto& m : got) {
            whole += m.type == "PSOUTPUT";
            short_ += m.type == "PSOUTPUT_WITH_LEN";
        }
        EXPECT_EQ(whole, c.whole) << c.text;
        EXPECT_EQ(short_, c.short_) << c.text;
        EXPECT_EQ(outputOf(got, cxid), c.text);
    }
    // Many lines keep their order.
    auto got = run(cxid, "1 1 200 { =only ( ) print } for flush\n");
    std::string expected;
    for (int i = 1; i <= 200; ++i)
        expected += std::to_string(i) + " ";
    EXPECT_EQ(outputOf(got, cxid), expected);
}

TEST_F(ResultsTest, ALongBatchRunsWholeBeforeItsSync)
{
    // The context takes its input in pieces: nothing at the end of a long
    // batch may wait for the next one, nor a token cut between two pieces.
    uint32_t cxid = createContext(0);
    for (int items : {10, 400, 3000, 12000}) {
        std::string input, expected;
        for (int i = 0; i < items; ++i) {
            input += "(" + std::to_string(i) + ") print ";
            expected += std::to_string(i);
        }
        EXPECT_EQ(outputOf(run(cxid, input + "flush\n"), cxid), expected) << items << " items";
    }
    for (size_t length : {2040, 2100, 5000, 70000}) {
        std::string input = "(" + std::string(length, 'x') + ") length =only flush\n";
        EXPECT_EQ(outputOf(run(cxid, input), cxid), std::to_string(length)) << length;
    }
    // A restore in the middle of a piece leaves the rest of it alone.
    std::string filler(500, ' ');
    EXPECT_EQ(outputOf(run(cxid, "save" + filler + "(a) print restore" + filler + "(b) print" +
                                     filler + "save restore (c) print flush\n"),
                       cxid),
              "abc");
}

TEST_F(ResultsTest, WrapsWithUserNamesGetTheirResults)
{
    uint32_t cxid = createContext(0);
    // As the library maps names: defined by text, then used by index, also
    // inside a procedure and as a literal.
    client->giveInput(cxid, "0 /currentgray defineusername\n1 /agentTestValue defineusername\n"
                            "2 /exec defineusername\n0.25 setgray\n");
    Sequence wrap;
    wrap.userName(0).integer(0).systemName(119)                     // currentgray 0 printobject
        .userName(1, false).integer(42).systemName(51)              // /agentTestValue 42 def
        .array([](Sequence& p) { p.userName(1); }, true).userName(2)  // { agentTestValue } exec
        .integer(1).systemName(119)                                 // 1 printobject
        .integer(0).integer(2).systemName(119).systemName(70);      // 0 2 printobject flush
    std::string output = outputOf(run(cxid, wrap.bytes()), cxid);

    std::string rest;
    std::vector<Object> gray = parseSequence(output, &rest);
    ASSERT_EQ(gray.size(), 1u) << output;
    EXPECT_EQ(gray[0].type, 2);
    EXPECT_EQ(gray[0].tag, 0);
    EXPECT_FLOAT_EQ(realOf(gray[0].value), 0.25f);
    std::vector<Object> value = parseSequence(rest, &rest);
    ASSERT_EQ(value.size(), 1u);
    EXPECT_EQ(value[0].tag, 1);
    EXPECT_EQ(value[0].value, 42u);
    std::vector<Object> end = parseSequence(rest, &rest);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].tag, 2);
    EXPECT_TRUE(rest.empty());
}

TEST_F(ResultsTest, ContextsOfOneSpaceShareUserNames)
{
    uint32_t sxid = newXid(display);
    uint32_t first = newXid(display), second = newXid(display);
    client->createContext(first, sxid, 0, 0, 0, 0, {});
    client->createContext(second, sxid, 0, 0, 0, 0, {});
    ASSERT_FALSE(client->read().error);
    ASSERT_FALSE(client->read().error);
    // Contexts run side by side: as the library does, the name is used in
    // another context once a wait has seen its definition run.
    run(first, "1 setobjectformat 7 /add defineusername\n");
    client->giveInput(second, "1 setobjectformat\n");
    Sequence sum;
    sum.integer(2).integer(3).userName(7).integer(0).systemName(119).systemName(70);
    std::vector<Object> result = parseSequence(outputOf(run(second, sum.bytes()), second));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].value, 5u);
}

TEST_F(ResultsTest, ErrorsAreReportedAndTheContextGoesOn)
{
    uint32_t cxid = createContext(0);
    // In binary: tag 250, [/Error /undefined /nosuchoperator false].
    std::string output = outputOf(run(cxid, "nosuchoperator (after) print flush\n"), cxid);
    std::string rest;
    std::vector<Object> report = parseSequence(output, &rest);
    ASSERT_EQ(report.size(), 5u) << output;
    EXPECT_EQ(report[0].type, 9);
    EXPECT_EQ(report[0].tag, 250);
    EXPECT_EQ(report[1].text, "Error");
    EXPECT_EQ(report[2].text, "undefined");
    EXPECT_EQ(report[3].text, "nosuchoperator");
    EXPECT_EQ(report[4].type, 4);
    EXPECT_EQ(report[4].value, 0u) << "no resynchronisation asked";
    EXPECT_EQ(rest, "after");

    // In text, with an operator as the offending command.
    auto got = run(cxid, "0 setobjectformat 1 (a) add\n(again) print flush\n");
    EXPECT_EQ(outputOf(got, cxid), "%%[ Error: typecheck; OffendingCommand: add ]%%\nagain");

    // An error in one context leaves another untouched.
    uint32_t other = createContext(0);
    client->giveInput(cxid, "1 0 div\n");
    EXPECT_EQ(outputOf(run(other, "(fine) print flush\n"), other), "fine");
}

TEST_F(ResultsTest, GetStatusTellsWhetherAllInputHasRun)
{
    uint32_t cxid = createContext(0);
    auto status = [&] {
        client->getStatus(cxid);
        Unit reply = client->read();
        EXPECT_TRUE(reply.received && !reply.error);
        return int(reply.code);
    };
    run(cxid, "(a) print flush\n");
    EXPECT_EQ(status(), 2);
    // A ready notice counts as input too.
    client->request(125, 14, {cxid, 1, 2, 3, 4});
    sync();
    EXPECT_EQ(status(), 2);
    // Input that has not all run: the context loops on it.
    client->giveInput(cxid, "{ } loop\n");
    EXPECT_EQ(status(), 1);
    EXPECT_EQ(status(), 1);
    client->notifyContext(cxid, 0);
    sync();
    EXPECT_EQ(status(), 3);
}

TEST_F(ResultsTest, StatusAndReadyMessages)
{
    uint32_t cxid = createContext(0);
    // Running and needs-input reported, zombie no longer.
    client->request(125, 12, {cxid, 1 | 2, 4, 0});
    auto got = run(cxid, "(x) print\n");
    std::vector<uint32_t> statuses;
    for (const auto& m : got)
        if (m.type == "PSSTATUS" && m.l[1] == cxid)
            statuses.push_back(m.l[0]);
    EXPECT_EQ(statuses, (std::vector<uint32_t>{1, 2}));

    // Ready: asked by the client, and from PostScript.
    client->request(125, 14, {cxid, 11, 22, 33, 44});
    client->giveInput(cxid, "[5 6] clientXready\n");
    got = sync();
    std::vector<std::vector<uint32_t>> ready;
    for (const auto& m : got)
        if (m.type == "PSREADY" && m.l[0] == cxid)
            ready.push_back({m.l[1], m.l[2], m.l[3], m.l[4]});
    EXPECT_EQ(ready, (std::vector<std::vector<uint32_t>>{{11, 22, 33, 44}, {5, 6, 0, 0}}));

    // quit makes a zombie; with zombie status masked off that is not said.
    client->giveInput(cxid, "quit\n");
    got = sync();
    client->getStatus(cxid);
    Unit status = client->read();
    ASSERT_TRUE(status.received);
    EXPECT_EQ(status.code, 3);
    for (const auto& more : sync())
        got.push_back(more);
    for (const auto& m : got)
        EXPECT_FALSE(m.type == "PSSTATUS" && m.l[0] == 3);

    // By default a context's death is told: killed by the client.
    uint32_t other = createContext(0);
    client->notifyContext(other, 0);
    got = sync();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().type, "PSSTATUS");
    EXPECT_EQ(got.front().l[0], 3u);
    EXPECT_EQ(got.front().l[1], other);
    EXPECT_EQ(outputOf(run(other, "(nothing) print flush\n"), other), "");
}

// Status messages go while their bits are set and stop when the client
// clears them; a bit of the next mask asks for one message, the next of its
// kind, and is spent by it. Each step sets the mask, then the context runs
// its input or is killed; the statuses told meanwhile follow.
TEST_F(ResultsTest, StatusMessagesFollowTheMaskAsTheClientChangesIt)
{
    struct Step {
        uint32_t enable, disable, next;
        const char* input;  // nullptr: the client kills the context
        std::vector<uint32_t> told;
    };
    const char* kBatch = "1 pop\n";
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"running and needs-input asked for, then no longer",
         {{1 | 2, 0, 0, kBatch, {1, 2}}, {0, 1 | 2, 0, kBatch, {}}, {0, 0, 0, kBatch, {}}}},
        {"one of them no longer",
         {{1 | 2, 0, 0, kBatch, {1, 2}}, {0, 1, 0, kBatch, {2}}, {0, 2, 0, kBatch, {}}}},
        {"needs-input asked for once",
         {{0, 0, 2, kBatch, {2}}, {0, 0, 0, kBatch, {}}, {0, 0, 2, kBatch, {2}}}},
        {"running once on top of needs-input always",
         {{2, 0, 1, kBatch, {1, 2}}, {0, 0, 0, kBatch, {2}}, {0, 2, 0, kBatch, {}}}},
        // Once, by the context itself: the agent hears that it quit.
        {"its death told, when it quits", {{0, 0, 0, "quit\n", {3}}}},
        {"its death no longer told, when it quits", {{0, 4, 0, "quit\n", {}}}},
        {"its death no longer told, when it is killed", {{0, 4, 0, nullptr, {}}}},
        {"its death told once more, when it is killed", {{0, 4, 4, nullptr, {3}}}},
        {"its death told once more, when it quits", {{0, 4, 0, kBatch, {}}, {0, 0, 4, "quit\n", {3}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t cxid = createContext(0);
        int number = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE("step " + std::to_string(++number));
            client->request(125, 12, {cxid, step.enable, step.disable, step.next});
            std::vector<MessageWindow::Message> got;
            if (step.input) {
                got = run(cxid, step.input);
            } else {
                client->notifyContext(cxid, 0);
                got = sync();
            }
            std::vector<uint32_t> told;
            for (const auto& m : got)
                if (m.type == "PSSTATUS" && m.l[1] == cxid)
                    told.push_back(m.l[0]);
            EXPECT_EQ(told, step.told);
        }
    }
}

// The font download of the library's font panel: the procedure reads the
// font program as the context's standard input, inside stopped, then skips
// lines up to the end-of-data line.
TEST_F(ResultsTest, FontsDownloadThroughStandardInput)
{
    std::string font = pfa("NimbusSans-Bold");
    size_t name = font.find("/FontName /NimbusSans-Bold");
    ASSERT_NE(name, std::string::npos);
    font.replace(name, 26, "/FontName /AgentTestSans");


    uint32_t cxid = createContext(0);
    client->giveInput(cxid, "0 setobjectformat\n" + kDefineDownload);
    client->giveInput(cxid, kStartDownload);
    // The font program in pieces of any size, as files are read.
    for (size_t at = 0; at < font.size(); at += 777)
        client->giveInput(cxid, font.substr(at, 777));
    client->giveInput(cxid, kTrailer);
    auto got = run(cxid, kFinishDownload + "/AgentTestSans findfont /FontName get =only flush\n");
    EXPECT_EQ(outputOf(got, cxid), "true 3 0 AgentTestSans");

    // A font program that fails part-way: what is left is skipped up to the
    // end-of-data line, the dictionaries it began are ended, and the context
    // reads on after it. (The operands it left are the wrap's business: the
    // depth it records counts two of its own.)
    client->giveInput(cxid, kStartDownload);
    client->giveInput(cxid, "1 2 3 mark 10 dict begin 5 dict begin nosuchthing\n"
                            "(unbalanced ( <41 this is skipped\n" + kTrailer);
    got = run(cxid, kFinishDownload + "clear (done) print flush\n");
    std::string text = outputOf(got, cxid);
    EXPECT_EQ(text.substr(0, 8), "false 3 ") << text;
    EXPECT_EQ(text.substr(text.size() - 4), "done") << text;
}

// A font program may end anywhere: inside a procedure, a string, a binary
// token. The download still ends at its end-of-data line, reports failure,
// and the context reads on after it with its stacks as they were.
TEST_F(ResultsTest, ADownloadEndsAtItsEndLineWhateverTheFontLeftOpen)
{
    struct Case {
        const char* what;
        std::string program;
    } cases[] = {
        {"a procedure", "/x {"},
        {"procedures within procedures", "/x { 1 { 2 { 3 [ "},
        {"a string", "/x (abc ( def"},
        {"a hexadecimal string", "/x <4142"},
        {"an ASCII base-85 string", "/x <~9jqo^"},
        {"a procedure and a dictionary", "10 dict begin /x { mark"},
        {"a binary token's data", std::string("/x \x95\x20\xff\xff", 7)},
        {"a binary object sequence", std::string("\x80\x00\x00\x00\x00\x01\x00\x00", 8)},
    };
    auto downloading = [&] {
        uint32_t cxid = createContext(0);
        client->giveInput(cxid, "0 setobjectformat\n" + kDefineDownload);
        client->giveInput(cxid, kStartDownload);
        return cxid;
    };
    for (const Case& c : cases) {
        uint32_t cxid = downloading();
        client->giveInput(cxid, "%!PS-AdobeFont-1.0: Broken 001\n" + c.program + kTrailer);
        std::string text = outputOf(run(cxid, kFinishDownload + "clear (done) print flush\n"), cxid);
        EXPECT_EQ(text.substr(0, 8), "false 3 ") << c.what << ": " << text;
        EXPECT_EQ(text.size() >= 4 ? text.substr(text.size() - 4) : text, "done") << c.what << ": " << text;
    }
    // Split anywhere between batches, the end line still ends it.
    uint32_t cxid = downloading();
    std::string rest = "/x {\n" + kTrailer;
    for (size_t at = 0; at < rest.size(); at += 7)
        client->giveInput(cxid, rest.substr(at, 7));
    std::string text = outputOf(run(cxid, kFinishDownload + "clear (done) print flush\n"), cxid);
    EXPECT_EQ(text.substr(0, 8), "false 3 ") << text;
    EXPECT_EQ(text.size() >= 4 ? text.substr(text.size() - 4) : text, "done") << text;
}

TEST_F(ResultsTest, AnInterruptIsAnErrorAtTheNextTokenBoundary)
{
    uint32_t cxid = createContext(0);
    client->giveInput(cxid, "0 setobjectformat 1 2 ad");
    // In the middle of a token it waits for the token's end.
    client->notifyContext(cxid, 1);
    EXPECT_EQ(outputOf(sync(), cxid), "");
    auto got = run(cxid, "d (sum) print == flush\n");
    EXPECT_EQ(outputOf(got, cxid), "sum3\n");
    // Its report, like every error's, goes with the next flush.
    got = run(cxid, "flush\n");
    EXPECT_EQ(outputOf(got, cxid), "%%[ Error: interrupt; OffendingCommand: interrupt ]%%\n");
    client->notifyContext(cxid, 1);
    got = run(cxid, "(on) print flush\n");
    EXPECT_EQ(outputOf(got, cxid), "%%[ Error: interrupt; OffendingCommand: interrupt ]%%\non");
}

TEST_F(ResultsTest, AResetDropsTheInputThatHasNotRunYet)
{
    uint32_t cxid = createContext(0);
    // While a batch runs, more input comes, then a reset: what the reset
    // finds not run yet goes; the batch runs to its end.
    client->giveInput(cxid, "0 setobjectformat (started) print flush "
                            "0 1 1 4000000 { pop } for (first) print flush\n");
    ASSERT_EQ(messages->outputUntil(cxid, "started", 20000), "started");
    client->giveInput(cxid, "(dropped) print flush\n");
    client->request(125, 7, {cxid});
    EXPECT_EQ(outputOf(run(cxid, "(after) print flush\n"), cxid), "firstafter");
    // What went counts as run: the context waits for input.
    client->getStatus(cxid);
    Unit status = client->read();
    ASSERT_TRUE(status.received && !status.error);
    EXPECT_EQ(status.code, 2);
}

TEST_F(ResultsTest, AContextKilledWhileReadingItsInputGoesAtOnce)
{
    // Waiting in a loop for a line that never comes: neither a kill nor the
    // client's going may wait for it.
    uint32_t reading = createContext(0);
    uint32_t other = createContext(0);
    client->giveInput(reading, "{ currentfile 256 string readline pop (end) eq { exit } if } loop\n");
    client->notifyContext(reading, 0);
    EXPECT_EQ(outputOf(run(other, "(alive) print flush\n"), other), "alive");
    client->giveInput(other, "{ currentfile 256 string readline pop (end) eq { exit } if } loop\n");
    sync();
    client.reset();
    EXPECT_EQ(agent->waitExit(10000), 0);
}

}  // namespace
}  // namespace agenttest
