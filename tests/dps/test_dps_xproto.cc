// The extension path below the wire: a display on a scripted X server that
// has the Display PostScript extension. The requests are checked byte for
// byte as the server received them from Xlib's output buffer, and the
// server's replies and events go through the library's converters.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FakeScript.h"
#include "FakeXServer.h"
#include "Harness.h"
#include "Recorders.h"
#include "XDPSPrivate.h"

namespace {

// Reads four bytes in host byte order, which is the order Xlib uses for its requests. memcpy lets
// the offset be unaligned. Nothing checks the bounds, so the caller must know that at + 4 bytes
// are present.
uint32_t get32(const std::string &s, size_t at)
{
    uint32_t v;
    memcpy(&v, s.data() + at, 4);
    return v;
}

// The 16-bit counterpart of get32, with the same precondition. The result is unsigned, so a signed
// coordinate has to be cast back by the caller.
uint16_t get16(const std::string &s, size_t at)
{
    uint16_t v;
    memcpy(&v, s.data() + at, 2);
    return v;
}

// Builds one 32-byte X event: the code in byte 0, the detail in byte 1, the context's XID in bytes
// 4 to 7 and the payload from byte 8. Payload past 24 bytes is cut off and a shorter one is padded
// with zeros, so text needs its length in the detail byte.
std::string event(int code, int detail, uint32_t cxid, const std::string &data = "")
{
    std::string e(32, '\0');
    e[0] = char(code);
    e[1] = char(detail);
    memcpy(&e[4], &cxid, 4);
    memcpy(&e[8], data.data(), data.size() < 24 ? data.size() : 24);
    return e;
}

// The extension's answers: the reply that ends a wait, text in output
// events of up to 24 bytes, a status or a ready event.
std::vector<std::string> answer(int, uint32_t cxid, const std::string &input)
{
    std::vector<std::string> out;
    // Events are appended in the order of the commands in the input. A print or ready followed by
    // a wait is therefore delivered before the reply that ends that wait, and the tests rely on
    // this. Verbs not handled here produce no event.
    for (const fakescript::Command &c : fakescript::commands(input)) {
        if (c.verb == "wait") {
            out.push_back(event(fakex::DPS_FIRST_EVENT, 16, cxid, fakescript::tagZeroReply()));
        } else if (c.verb == "print") {
            // A text of 44 characters becomes two events, with details 24 and 20. An empty
            // argument produces none.
            for (size_t at = 0; at < c.arg.size(); at += 24) {
                std::string piece = c.arg.substr(at, 24);
                out.push_back(event(fakex::DPS_FIRST_EVENT, int(piece.size()), cxid, piece));
            }
        } else if (c.verb == "status") {
            // The status number travels in the detail byte and the payload stays zero.
            out.push_back(event(fakex::DPS_FIRST_EVENT + 1, atoi(c.arg.c_str()), cxid));
        } else if (c.verb == "ready") {
            // The four values are 10, 20, 30 and 40, all different and in rising order, so that a
            // swapped or repeated value shows in the comparison.
            std::string values(16, '\0');
            for (int i = 0; i < 4; i++) {
                int32_t v = 10 * (i + 1);
                memcpy(&values[size_t(4 * i)], &v, 4);
            }
            out.push_back(event(fakex::DPS_FIRST_EVENT + 2, 0, cxid, values));
        }
    }
    return out;
}

// Global because the ready callback is a plain function with no argument for user data. SetUp
// empties it, so a test sees only its own values.
std::vector<int> readyValues;




// Copies the four values, so the test can compare them after the callback has returned.
void recordReady(DPSContext, int values[4])
{
    readyValues.assign(values, values + 4);
}

int xErrors = 0;
// Replaces Xlib's default handler, which would print the error and exit the process. With this one
// a test goes on and can check the count; Xlib ignores the returned value.
int countXError(Display *, XErrorEvent *)
{
    xErrors++;
    return 0;
}

// Common ground for the tests: a known environment, empty recorders and an X error handler that
// counts. Each test creates its own fake server and closes its displays itself, before the server
// goes out of scope.
class ExtensionPath : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A value inherited from the shell would otherwise choose between agent and extension for
        // the tests that expect the extension.
        unsetenv("DPSNXOVER");
        DPSInitialize();
        DPSSetErrorBackstop(recorded::backstop);
        recorded::clear();
        readyValues.clear();
        xErrors = 0;
        XSetErrorHandler(countXError);
    }

    // Passing null puts Xlib's default handler back, so errors after the test are no longer
    // counted here.
    void TearDown() override { XSetErrorHandler(nullptr); }

    // Uses EXPECT because the fatal ASSERT macros need a function that returns void. After a
    // failure the caller still gets the pointer, which may be null. The caller owns the display
    // and must close it.
    Display *open(fakex::Server &server)
    {
        EXPECT_TRUE(server.started());
        Display *dpy = XOpenDisplay(server.display().c_str());
        EXPECT_NE(dpy, nullptr);
        return dpy;
    }

    // A member rather than a local in each test, so it exists from before SetUp until after
    // TearDown.
    harness::Watchdog watchdog{60000, "extension path test"};
};

TEST_F(ExtensionPath, NegotiatesTheVersionAndRefusesWhatTheServerCannotDo)
{
    // One kind of server and what the negotiation must come to. The warning is null where the
    // negotiation succeeds, and is read only in the branch for failure.
    struct Case {
        const char *name;
        fakex::Options options;
        int expectedVersion; // 0: no Display PostScript
        size_t initRequests;
        const char *warning;
    };
    // v9 keeps the default options. The others each take something away: version 9 alone, both
    // versions, both versions with another error code, or a well-formed reply.
    fakex::Options v9, v8, none, badRequest, malformed;
    v8.acceptVersion9 = false;
    none.acceptVersion9 = none.acceptVersion8 = false;
    badRequest.acceptVersion9 = badRequest.acceptVersion8 = false;
    badRequest.initError = 1;
    malformed.malformedInit = true;
    const Case cases[] = {
        {"version 9", v9, 9, 1, nullptr},
        {"BadMatch for 9, version 8", v8, 8, 2, nullptr},
        {"neither", none, 0, 2, "Incompatible protocol versions"},
        {"BadRequest for both", badRequest, 0, 2, "Incompatible protocol versions"},
        {"name longer than the reply", malformed, 0, 1, "Server replied with bogus version"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, not once per case, so the warnings and the error
        // count are reset here.
        recorded::warnings.clear();
        xErrors = 0;
        // A new server and display for each case, because a display keeps the result of its
        // negotiation and would not ask again.
        fakex::Server server(c.options);
        Display *dpy = open(server);
        int format = -1;
        char *name = nullptr;
        int first = XDPSLInit(dpy, &format, &name);
        std::vector<fakex::Request> inits = server.dpsRequests();
        ASSERT_EQ(inits.size(), c.initRequests);
        // Major opcode 0x82, minor 1, a length of 2 units (8 bytes), then the version wanted, 9.
        // The explicit length keeps the zero bytes in the string. The first request asks for 9 in
        // every case, and only a refusal leads to a second one asking for 8.
        EXPECT_EQ(inits[0].bytes, std::string("\x82\x01\x02\x00\x09\x00\x00\x00", 8));
        if (c.initRequests == 2) {
            EXPECT_EQ(get32(inits[1].bytes, 4), 8u);
        }
        // Errors of the negotiation never reach the application.
        EXPECT_EQ(xErrors, 0);
        if (c.expectedVersion) {
            EXPECT_EQ(first, fakex::DPS_FIRST_EVENT);
            EXPECT_EQ(XDPSLGetVersion(dpy), c.expectedVersion);
            EXPECT_EQ(format, 128);
            EXPECT_STREQ(name, "IEEE");
            // The answer is the offset from the first error plus one, and 0 means the code is not
            // one of the extension's. Offset 2 gives 3 under version 9 but 0 under version 8,
            // which has fewer errors.
            EXPECT_EQ(XDPSLTestErrorCode(dpy, fakex::DPS_FIRST_ERROR + 1), 2);
            EXPECT_EQ(XDPSLTestErrorCode(dpy, fakex::DPS_FIRST_ERROR + 2),
                      c.expectedVersion == 9 ? 3 : 0);
            // Asked again, the display answers from what it keeps.
            server.clearRequests();
            EXPECT_EQ(XDPSLInit(dpy, &format, &name), fakex::DPS_FIRST_EVENT);
            EXPECT_TRUE(server.dpsRequests().empty());
        } else {
            EXPECT_EQ(first, -1);
            // Exactly one warning, even where two versions were tried: the first refusal is
            // silent.
            ASSERT_EQ(recorded::warnings.size(), 1u);
            EXPECT_EQ(recorded::warnings[0], c.warning);
            EXPECT_EQ(XDPSLTestErrorCode(dpy, fakex::DPS_FIRST_ERROR), 0);
            // No context either, and no display record left behind.
            EXPECT_EQ(XDPSCreateSimpleContext(dpy, 0, nullptr, 0, 0, nullptr, nullptr, nullptr),
                      nullptr);
            EXPECT_EQ(XDPSNumFormat(dpy), -1);
        }
        XCloseDisplay(dpy);
    }
}

TEST_F(ExtensionPath, VersionEightRefusesNotifyWhenReadyAndSecureContexts)
{
    fakex::Options v8;
    v8.acceptVersion9 = false;
    fakex::Server server(v8);
    Display *dpy = open(server);
    ASSERT_EQ(XDPSLInit(dpy, nullptr, nullptr), fakex::DPS_FIRST_EVENT);
    server.clearRequests();
    int values[4] = {1, 2, 3, 4};
    XDPSLNotifyWhenReady(dpy, 0x200010, values);
    XStandardColormap cube = {};
    long cpsid = 0;
    XID sxid = 0;
    // The last argument is 1 here and 0 in the other tests: it asks for a secure context. The
    // refusal shows only in the returned 0, since the single warning checked below belongs to
    // XDPSLNotifyWhenReady.
    EXPECT_EQ(XDPSLCreateContextAndSpace(dpy, 0x100, nullptr, 0, 0, 0, nullptr, &cube, 0, &cpsid,
                                         &sxid, 1),
              0u);
    // A round trip: whatever was left in Xlib's output buffer has reached the server by now, so an
    // empty list proves that nothing was sent rather than that it was still buffered.
    XSync(dpy, False);
    EXPECT_TRUE(server.dpsRequests().empty());
    ASSERT_EQ(recorded::warnings.size(), 1u);
    EXPECT_EQ(recorded::warnings[0], "Attempted use of XDPSLNotifyWhenReady with incompatible server ignored");
    XCloseDisplay(dpy);
}

TEST_F(ExtensionPath, CreateContextCarriesTheColormapArguments)
{
    fakex::Server server;
    Display *dpy = open(server);
    ASSERT_EQ(XDPSLInit(dpy, nullptr, nullptr), fakex::DPS_FIRST_EVENT);

    // Fields are the colormap, then maximum and multiplier for red, green and blue, then the base
    // pixel. The cube's pixels run from 7 to 7 + 3*16 + 3*4 + 3*1 = 70 and the ramp's from 71 to
    // 71 + 8 = 79, so the two don't overlap.
    XStandardColormap cube = {0x501, 3, 16, 3, 4, 3, 1, 7, 0, 0};
    XStandardColormap ramp = {0x502, 8, 1, 0, 0, 0, 0, 71, 0, 0};
    // newSpace selects which of the two creating calls is used; both must send the same request
    // layout. When a ramp is given its colormap is the one expected, and the cube's is used only
    // without a ramp. A missing map is sent as zeros.
    struct Case {
        const char *name;
        bool newSpace;
        XStandardColormap *ramp;
        XStandardColormap *cube;
        uint32_t colormap;
        uint32_t cubeFields[7];
        uint32_t rampFields[3];
    };
    // The default gray ramp of the server's one TrueColor screen: the cube's
    // diagonal, on the default colormap.
    const Case cases[] = {
        {"cube and ramp", true, &ramp, &cube, 0x502, {3, 16, 3, 4, 3, 1, 7}, {8, 1, 71}},
        {"cube, no ramp", false, nullptr, &cube, 0x501, {3, 16, 3, 4, 3, 1, 7}, {0, 0, 0}},
        {"ramp, no cube", false, &ramp, nullptr, 0x502, {0, 0, 0, 0, 0, 0, 0}, {8, 1, 71}},
        {"default ramp", false, XDPS_DEFAULT_COLORMAP, &cube, 0x101,
         {3, 16, 3, 4, 3, 1, 7}, {255, 65793, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        long cpsid = 0;
        XID sxid = 0;
        // With a new space the library chooses the space's XID and returns it in sxid; otherwise
        // the caller's 0x2000AA must appear in the request unchanged.
        XID cxid = c.newSpace ? XDPSLCreateContextAndSpace(dpy, 0x1234, nullptr, -3, 5, 0xFF,
                                                           c.ramp, c.cube, 7, &cpsid, &sxid, 0)
                              : XDPSLCreateContext(dpy, 0x2000AA, 0x1234, nullptr, -3, 5, 0xFF,
                                                   c.ramp, c.cube, 7, &cpsid, 0);
        ASSERT_NE(cxid, 0u);
        std::vector<fakex::Request> sent = server.dpsRequests();
        ASSERT_EQ(sent.size(), 1u);
        const std::string &b = sent[0].bytes;
        // Fatal, because the reads below go up to byte 75 without checking. 76 bytes are the 19
        // units that the length field must state.
        ASSERT_EQ(b.size(), 76u);
        EXPECT_EQ(b[1], 2);
        EXPECT_EQ(get16(b, 2), 19);
        EXPECT_EQ(get32(b, 4), cxid);
        EXPECT_EQ(get32(b, 8), c.newSpace ? sxid : 0x2000AAu);
        EXPECT_EQ(get32(b, 12), 0x1234u);
        EXPECT_EQ(get32(b, 16), 0u);             // no GC
        // get16 returns 65533 for the two bytes of -3; the cast makes it negative again.
        EXPECT_EQ(int16_t(get16(b, 20)), -3);
        EXPECT_EQ(get16(b, 22), 5);
        EXPECT_EQ(get32(b, 24), 0u);             // the event mask is never sent
        EXPECT_EQ(get32(b, 28), c.colormap);
        // The cube takes the seven words at offsets 32 to 56 and the ramp the three at 60 to 68.
        // The ramp sends only its red maximum, red multiplier and base pixel.
        for (int i = 0; i < 7; i++)
            EXPECT_EQ(get32(b, size_t(32 + 4 * i)), c.cubeFields[i]) << "cube field " << i;
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(get32(b, size_t(60 + 4 * i)), c.rampFields[i]) << "ramp field " << i;
        EXPECT_EQ(get32(b, 72), 7u);
        EXPECT_EQ(cpsid, long(cxid & 0xFFFF));
    }
    // Without either colormap no context is asked for.
    server.clearRequests();
    long cpsid = 0;
    XID sxid = 0;
    EXPECT_EQ(XDPSLCreateContextAndSpace(dpy, 0x1234, nullptr, 0, 0, 0, nullptr, nullptr, 0,
                                         &cpsid, &sxid, 0),
              0u);
    XSync(dpy, False);
    EXPECT_TRUE(server.dpsRequests().empty());
    XCloseDisplay(dpy);
}

TEST_F(ExtensionPath, GiveInputMergesUntilAFlushAndSplitsAtTheRequestLimit)
{
    fakex::Options small;
    small.maxRequestUnits = 256; // chunks of 256 - 16 = 240 bytes
    fakex::Server server(small);
    Display *dpy = open(server);
    ASSERT_EQ(XDPSLInit(dpy, nullptr, nullptr), fakex::DPS_FIRST_EVENT);
    // Empties the output buffer before the list is cleared, so that no earlier request is counted
    // with the input below.
    XSync(dpy, False);
    server.clearRequests();

    XDPSLGiveInput(dpy, 0x200011, "abc", 3);
    XDPSLGiveInput(dpy, 0x200011, "defgh", 5);
    XDPSLGiveInput(dpy, 0x200022, "x", 1); // another context: a request of its own
    XFlush(dpy);
    XDPSLGiveInput(dpy, 0x200022, "yz", 2); // after a flush: a new request
    XSync(dpy, False);
    std::vector<fakex::Request> sent = server.dpsRequests();
    ASSERT_EQ(sent.size(), 3u);
    // "abc" and "defgh" share one request: a count of 8 and a length of 5 units, 12 bytes of
    // header plus 8 of text. The count is the unpadded length, so "x" below has count 1 and three
    // zero bytes of padding.
    EXPECT_EQ(sent[0].bytes, std::string("\x82\x04\x05\x00\x08\x00\x00\x00\x11\x00\x20\x00"
                                         "abcdefgh",
                                         20));
    EXPECT_EQ(sent[1].bytes, std::string("\x82\x04\x04\x00\x01\x00\x00\x00\x22\x00\x20\x00"
                                         "x\0\0\0",
                                         16));
    EXPECT_EQ(sent[2].bytes, std::string("\x82\x04\x04\x00\x02\x00\x00\x00\x22\x00\x20\x00"
                                         "yz\0\0",
                                         16));

    server.clearRequests();
    std::string big;
    for (int i = 0; i < 1000; i++)
        big += char('a' + i % 26);
    // 1000 bytes are four chunks of 240 and one of 40. The chunks stay separate requests, although
    // two of them would fit together under the limit of 1024 bytes.
    XDPSLGiveInput(dpy, 0x200033, big.data(), int(big.size()));
    XSync(dpy, False);
    sent = server.dpsRequests();
    ASSERT_EQ(sent.size(), 5u);
    std::string joined;
    const uint32_t counts[] = {240, 240, 240, 240, 40};
    for (size_t i = 0; i < sent.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(get32(sent[i].bytes, 4), counts[i]);
        // Three units of header plus the data rounded up to whole units: 63 for 240 bytes, 13 for
        // 40.
        EXPECT_EQ(get16(sent[i].bytes, 2), 3 + (counts[i] + 3) / 4);
        EXPECT_EQ(get32(sent[i].bytes, 8), 0x200033u);
        joined += sent[i].bytes.substr(12, counts[i]);
    }
    EXPECT_EQ(joined, big);
    XCloseDisplay(dpy);
}

// Merged input grows its request by the padded length: at a limit of 256
// units a request holds at most 1,012 bytes of input (12 bytes of header).
TEST_F(ExtensionPath, MergedInputStopsAtTheRequestLimitWithItsPadding)
{
    fakex::Options small;
    small.maxRequestUnits = 256;
    fakex::Server server(small);
    Display *dpy = open(server);
    ASSERT_EQ(XDPSLInit(dpy, nullptr, nullptr), fakex::DPS_FIRST_EVENT);
    const std::string piece(200, 'p');
    // The totals lie on both sides of the limit. 1009 bytes are padded to 1012, which with the
    // header is exactly 256 units; 1013 are padded to 1016, which would need 257, so a second
    // request must begin.
    for (int total : {1009, 1012, 1013, 1014, 1015, 1016}) {
        SCOPED_TRACE(total);
        XSync(dpy, False);
        server.clearRequests();
        std::string sent;
        for (int i = 0; i < 5; i++) {
            XDPSLGiveInput(dpy, 0x200044, piece.data(), int(piece.size()));
            sent += piece;
        }
        // Five pieces make 1000 bytes, and this last one of 9 to 16 bytes is the one that meets
        // the limit. Its different letter makes lost or reordered input visible.
        std::string last(size_t(total - 1000), 'q');
        XDPSLGiveInput(dpy, 0x200044, last.data(), int(last.size()));
        sent += last;
        XSync(dpy, False);
        std::vector<fakex::Request> requests = server.dpsRequests();
        ASSERT_EQ(requests.size(), total <= 1012 ? 1u : 2u);
        std::string received;
        for (const fakex::Request &r : requests) {
            uint32_t count = get32(r.bytes, 4);
            // The same length as 3 + (count + 3) / 4, written as one division. It must follow from
            // the merged count, not from a sum kept per piece.
            EXPECT_EQ(get16(r.bytes, 2), (count + 15) / 4);
            EXPECT_LE(get16(r.bytes, 2), 256);
            EXPECT_EQ(r.bytes.size(), size_t(get16(r.bytes, 2)) * 4);
            received += r.bytes.substr(12, count);
        }
        EXPECT_EQ(received, sent);
    }
    EXPECT_EQ(xErrors, 0);
    XCloseDisplay(dpy);
}

TEST_F(ExtensionPath, ContextsGetTheirOutputStatusAndReadyEvents)
{
    fakex::Server server;
    server.onInput = answer;
    Display *dpy = open(server);
    DPSContext ctx = XDPSCreateSimpleContext(dpy, 0x100, nullptr, 0, 0, recorded::textProc,
                                             recorded::error, nullptr);
    ASSERT_NE(ctx, nullptr);
    // The number format is still in the output buffer after creation, and must be sent before the
    // requests are read.
    XSync(dpy, False);
    // The first thing a new context hears is the client's number format.
    std::vector<fakex::Request> sent = server.dpsRequests();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[1].minor, 2);
    EXPECT_EQ(sent.back().bytes.substr(4, 4), std::string("\x12\0\0\0", 4));
    EXPECT_EQ(sent.back().bytes.substr(12, 18), "1 setobjectformat\n");

    // Output in order, then the wait's own reply ends the wait.
    const std::string line = "%fake print The quick brown fox jumps over the lazy dog.\n";
    // The text arrives as two events, 24 and 20 characters, and the text procedure is called for
    // each; the recorder must hold them joined in order.
    DPSWritePostScript(ctx, line.data(), unsigned(line.size()));
    DPSWaitContext(ctx);
    EXPECT_EQ(recorded::text, "The quick brown fox jumps over the lazy dog.");
    EXPECT_TRUE(recorded::errorCodes.empty());

    XDPSRegisterReadyProc(ctx, recordReady);
    // DPSPrintf takes a format, so the percent sign is doubled here; DPSWritePostScript above
    // sends its bytes as they are.
    DPSPrintf(ctx, "%%fake ready\n");
    DPSWaitContext(ctx);
    EXPECT_EQ(readyValues, (std::vector<int>{10, 20, 30, 40}));

    // Events the application asked to see stay in its queue until it
    // dispatches them.
    EXPECT_EQ(XDPSSetEventDelivery(dpy, DPS_EVENTS_PASS), DPS_EVENTS_DISPATCH);
    EXPECT_EQ(XDPSSetEventDelivery(dpy, DPS_EVENTS_QUERY), DPS_EVENTS_PASS);
    recorded::text.clear();
    DPSPrintf(ctx, "%%fake print queued\n");
    // Sends the input without waiting for the context, so that the output event is left for
    // XNextEvent to fetch.
    DPSFlushContext(ctx);
    XEvent ev;
    XNextEvent(dpy, &ev);
    EXPECT_EQ(ev.type, fakex::DPS_FIRST_EVENT);
    EXPECT_TRUE(XDPSIsDPSEvent(&ev));
    EXPECT_TRUE(XDPSIsOutputEvent(&ev));
    EXPECT_EQ(recorded::text, "");
    EXPECT_TRUE(XDPSDispatchEvent(&ev));
    EXPECT_EQ(recorded::text, "queued");
    XDPSSetEventDelivery(dpy, DPS_EVENTS_DISPATCH);

    // A dead context ends the wait of a wrap with 2003; later waits at once.
    int result = 0;
    // The table points at a local variable. No value for it ever arrives, so the wait has to end
    // through the status event alone.
    DPSResultRecord table[] = {{DPSTypeInt, -1, reinterpret_cast<char *>(&result)}};
    DPSPrintf(ctx, "%%fake status 3\n");
    DPSSetResultTable(ctx, table, 1);
    DPSAwaitReturnValues(ctx);
    // The context must let go of the table, which lives on this test's stack, even when the wait
    // ends with an error.
    EXPECT_EQ(ctx->resultTable, nullptr);
    EXPECT_EQ(recorded::errorCodes, (std::vector<int>{DPS_ERR_DEAD_CONTEXT}));
    DPSWaitContext(ctx);
    EXPECT_EQ(recorded::errorCodes, (std::vector<int>{DPS_ERR_DEAD_CONTEXT, DPS_ERR_DEAD_CONTEXT}));
    DPSDestroyContext(ctx);
    XCloseDisplay(dpy);
}

TEST_F(ExtensionPath, ContextsOfOtherClientsAreImportedButNotWaitedOn)
{
    fakex::Server server;
    server.onInput = answer;
    Display *dpy = open(server);
    DPSContext own = XDPSCreateSimpleContext(dpy, 0x100, nullptr, 0, 0, recorded::textProc,
                                             recorded::error, nullptr);
    ASSERT_NE(own, nullptr);
    XSync(dpy, False);
    // Creating the client's own context sends requests too; they are dropped so that the import
    // can be checked alone.
    server.clearRequests();
    DPSContext other = XDPSContextFromSharedID(dpy, 5, recorded::textProc, recorded::error);
    ASSERT_NE(other, nullptr);
    // No XSync is needed before this: the import waits for the server's reply, so its request has
    // already arrived.
    std::vector<fakex::Request> sent = server.dpsRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].minor, 10); // XIDFromContext
    EXPECT_EQ(get32(sent[0].bytes, 4), 5u);
    EXPECT_EQ(other->wh->cxid, 0x00200105u);
    EXPECT_EQ(other->creator, 0);
    EXPECT_EQ(other->nameEncoding, DPS_NAMES_AS_STRINGS);
    EXPECT_EQ(other->procs, XDPSconvProcs);
    EXPECT_FALSE(other->space->creator);
    // The import also made a record for the space, and looking the space up by its XID must find
    // that same record.
    EXPECT_EQ(XDPSSpaceFromSharedID(dpy, 0x00200200), other->space);
    // Asked again, the same record.
    EXPECT_EQ(XDPSContextFromSharedID(dpy, 5, recorded::textProc, recorded::error), other);

    // Names by index would be names of a space this client did not make.
    DPSChangeEncoding(other, DPS_ENCODING_BINOBJSEQ, DPS_NAMES_BY_INDEX);
    EXPECT_EQ(recorded::errorCodes, (std::vector<int>{DPS_ERR_ENCODING}));
    DPSChangeEncoding(other, DPS_ENCODING_ASCII, DPS_NAMES_AS_STRINGS);
    EXPECT_EQ(other->programEncoding, DPS_ENCODING_ASCII);
    // The recorder appends, so the encoding error has to go before the next comparison.
    recorded::errorCodes.clear();
    DPSWaitContext(other);
    EXPECT_EQ(recorded::errorCodes, (std::vector<int>{DPS_ERR_INVALID_ACCESS}));

    // Destroying an imported context only stops its status events.
    server.clearRequests();
    // The single request shows that neither the context nor its space is destroyed on the server,
    // where another client may still be using them.
    DPSDestroyContext(other);
    XSync(dpy, False);
    sent = server.dpsRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].minor, 12);
    EXPECT_EQ(get32(sent[0].bytes, 12), 15u);
    DPSDestroyContext(own);
    XCloseDisplay(dpy);
}

TEST_F(ExtensionPath, DisplaysOnHighDescriptorsKeepTheirOwnState)
{
    // Two displays whose connections are past the first 20 descriptors.
    std::vector<int> filler;
    // dup returns the lowest free descriptor, so repeating it fills the low numbers, and the
    // connections opened afterwards must get higher ones.
    while (filler.empty() || filler.back() < 40)
        filler.push_back(dup(0));
    fakex::Server first, second;
    second.onInput = answer;
    Display *a = open(first);
    Display *b = open(second);
    ASSERT_GE(ConnectionNumber(a), 40);
    ASSERT_GE(ConnectionNumber(b), 40);
    ASSERT_EQ(XDPSLInit(a, nullptr, nullptr), fakex::DPS_FIRST_EVENT);
    // The two displays are put in different modes. Traffic on b must neither follow a's mode nor
    // change it, which is why a is asked again at the end.
    XDPSSetEventDelivery(a, DPS_EVENTS_PASS);
    DPSContext ctx = XDPSCreateSimpleContext(b, 0x100, nullptr, 0, 0, recorded::textProc,
                                             recorded::error, nullptr);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(XDPSSetEventDelivery(b, DPS_EVENTS_QUERY), DPS_EVENTS_DISPATCH);
    DPSPrintf(ctx, "%%fake print apart\n");
    DPSWaitContext(ctx);
    EXPECT_EQ(recorded::text, "apart");
    EXPECT_EQ(XDPSSetEventDelivery(a, DPS_EVENTS_QUERY), DPS_EVENTS_PASS);
    DPSDestroyContext(ctx);
    XCloseDisplay(b);
    XCloseDisplay(a);
    for (int fd : filler)
        close(fd);
}

TEST_F(ExtensionPath, DPSNXOVERChoosesTheAgentOverTheExtension)
{
    fakex::Server server;
    // Has to be set before XDPSLInit, which makes the choice.
    setenv("DPSNXOVER", "true", 1);
    Display *dpy = open(server);
    // No agent is to be found or started: no Display PostScript at all.
    EXPECT_EQ(XDPSLInit(dpy, nullptr, nullptr), -1);
    // Xlib asks about extensions of its own, so the requests are searched by name rather than
    // expected to be absent. The name's length is at offset 4 and the name at offset 8.
    for (const fakex::Request &r : server.requests()) {
        if (r.major == 98) { // QueryExtension
            std::string name = r.bytes.substr(8, get16(r.bytes, 4));
            EXPECT_TRUE(name != "Vorel-DPS-Extension" && name != "DPSExtension") << name;
        }
    }
    ASSERT_FALSE(recorded::warnings.empty());
    EXPECT_EQ(recorded::warnings[0], "*** USING DPS NX ***");
    XCloseDisplay(dpy);

    // The same process and server with a new display: the variable is looked at again, so the
    // earlier choice does not stick.
    setenv("DPSNXOVER", "false", 1);
    dpy = open(server);
    EXPECT_EQ(XDPSLInit(dpy, nullptr, nullptr), fakex::DPS_FIRST_EVENT);
    XCloseDisplay(dpy);
    // SetUp does this only for tests of this fixture; others in the same process would otherwise
    // inherit the value.
    unsetenv("DPSNXOVER");
}

} // namespace
