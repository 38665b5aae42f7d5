// The agent path on a real X server: a display without the extension uses
// a scripted agent process, which answers through the X server with
// ClientMessages. Set-up and refusal, requests and replies, output, status
// and errors, pause and resume, the sync exchange, GC copies, and an agent
// that dies in the middle of a wait.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AgentProcess.h"
#include "DPSCAP.h"
#include "Harness.h"
#include "Recorders.h"
#include "XDPSPrivate.h"

using agenttest::AgentProcess;
using agenttest::linesStarting;

namespace {

std::vector<XErrorEvent> xErrors;




int recordXError(Display *, XErrorEvent *e)
{
    xErrors.push_back(*e);
    return 0;
}

bool contains(const std::vector<std::string> &lines, const std::string &prefix)
{
    return !linesStarting(lines, prefix).empty();
}

// Index of the first line starting with prefix, or -1.
long indexOf(const std::vector<std::string> &lines, const std::string &prefix)
{
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].rfind(prefix, 0) == 0)
            return long(i);
    return -1;
}

std::string hex(unsigned long v)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%lx", v);
    return buf;
}

class AgentPath : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { xvfb = new harness::PrivateXvfb(); }
    static void TearDownTestSuite()
    {
        delete xvfb;
        xvfb = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(xvfb->started());
        DPSInitialize();
        DPSSetErrorBackstop(recorded::backstop);
        recorded::clear();
        xErrors.clear();
        XSetErrorHandler(recordXError);
    }

    void TearDown() override
    {
        if (dpy && gc)
            XFreeGC(dpy, gc);
        if (dpy)
            XCloseDisplay(dpy);
        XSetErrorHandler(nullptr);
    }

    // An agent of this test's own, and the library pointed at it by host
    // name (so it opens the display by the name the test uses).
    void startAgent(const std::vector<std::string> &extra = {})
    {
        agent.reset(new AgentProcess(harness::freePort(), extra));
        std::string spec = agenttest::hostName() + ":" + std::to_string(agent->port());
        ASSERT_EQ(XDPSNXSetClientArg(XDPSNX_ARG_HOST, const_cast<char *>(spec.c_str())), 0);
    }

    void openDisplay()
    {
        dpy = XOpenDisplay(xvfb->display().c_str());
        ASSERT_NE(dpy, nullptr);
        window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 100, 100, 0, 0, 0);
        gc = XCreateGC(dpy, window, 0, nullptr);
    }

    DPSContext createContext()
    {
        DPSContext ctx = XDPSCreateSimpleContext(dpy, window, gc, 0, 100, recorded::textProc,
                                                 recorded::error, nullptr);
        EXPECT_NE(ctx, nullptr);
        return ctx;
    }

    static harness::PrivateXvfb *xvfb;
    std::unique_ptr<AgentProcess> agent;
    Display *dpy = nullptr;
    Window window = 0;
    GC gc = nullptr;
    harness::Watchdog watchdog{60000, "agent path test"};
};

harness::PrivateXvfb *AgentPath::xvfb = nullptr;

TEST_F(AgentPath, SetUpGivesTheDisplayTheAgentsCodesAndItsContexts)
{
    startAgent();
    openDisplay();
    int format = 0;
    char *name = nullptr;
    ASSERT_EQ(XDPSLInit(dpy, &format, &name), 0);
    EXPECT_EQ(format, 128);
    EXPECT_STREQ(name, "IEEE");
    ASSERT_NE(XDPSLGetCodes(dpy), nullptr);
    EXPECT_EQ(XDPSLGetCodes(dpy)->major_opcode, 125);
    EXPECT_EQ(XDPSLGetCodes(dpy)->first_event, 0);
    EXPECT_EQ(XDPSLGetCodes(dpy)->first_error, 128);
    EXPECT_EQ(XDPSLGetVersion(dpy), 9);
    EXPECT_EQ(XDPSLGetSyncMask(dpy), 2);
    EXPECT_EQ(XDPSLGetGCFlushMode(dpy), 9);
    // The agent opens the client's display by the name the client used.
    std::vector<std::string> log = agent->log();
    EXPECT_TRUE(contains(log, "Setup order=l proto=3 dps=9 window=set display=" +
                                  std::string(DisplayString(dpy))))
        << log[1];

    DPSContext ctx = createContext();
    ASSERT_NE(ctx, nullptr);
    DPSWaitContext(ctx);
    EXPECT_TRUE(recorded::errorCodes.empty());
    log = agent->log();
    std::vector<std::string> created = linesStarting(log, "CreateContext");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_NE(created[0].find("drawable=" + hex(window)), std::string::npos) << created[0];
    EXPECT_NE(created[0].find("gc=" + hex(XGContextFromGC(gc))), std::string::npos) << created[0];
    EXPECT_NE(created[0].find("y=100"), std::string::npos) << created[0];
    // The GC's clip and planes follow at once, then the number format.
    EXPECT_TRUE(contains(log, "ChangeGC gid=" + hex(XGContextFromGC(gc)) + " mask=4e8002"));
    // (The agent connection is flushed after each piece of input.)
    EXPECT_TRUE(contains(log, "Run cxid=" + hex(ctx->wh->cxid) + " 1"));
    EXPECT_TRUE(contains(log, "Run cxid=" + hex(ctx->wh->cxid) + "  setobjectformat."));
    EXPECT_EQ(XDPSContextFromXID(dpy, ctx->wh->cxid), ctx);
    EXPECT_EQ(XDPSFindContext(dpy, ctx->cid), ctx);
    EXPECT_EQ(XDPSGetContextStatus(ctx), DPS_STATUS_NEEDS_INPUT);
    XID cxid = ctx->wh->cxid;
    DPSDestroyContext(ctx);
    XDPSLSync(dpy);
    EXPECT_TRUE(contains(agent->log(), "Notify cxid=" + hex(cxid) + " type=0"));
}

TEST_F(AgentPath, ARefusalIsReportedAndALaterInitTriesAgain)
{
    startAgent({"--refuse", "too busy\n"});
    openDisplay();
    EXPECT_EQ(XDPSLInit(dpy, nullptr, nullptr), -1);
    std::string full = agenttest::hostName() + ":" + std::to_string(agent->port());
    ASSERT_EQ(recorded::warnings.size(), 2u);
    EXPECT_EQ(recorded::warnings[0], "DPS NX: connection to \"" + full + "\" refused by agent.");
    EXPECT_EQ(recorded::warnings[1], "DPS NX: too busy");
    EXPECT_EQ(XDPSLGetCodes(dpy), nullptr);
    EXPECT_EQ(XDPSLInit(dpy, nullptr, nullptr), -1);
    EXPECT_EQ(linesStarting(agent->log(), "Setup").size(), 2u);
}

TEST_F(AgentPath, OutputStatusReadyAndErrorsComeBackThroughTheXServer)
{
    startAgent();
    openDisplay();
    DPSContext ctx = createContext();
    ASSERT_NE(ctx, nullptr);

    DPSPrintf(ctx, "%%fake print The quick brown fox jumps over the lazy dog.\n");
    DPSWaitContext(ctx);
    EXPECT_EQ(recorded::text, "The quick brown fox jumps over the lazy dog.");

    // The count in the last byte names at most the 15 bytes before it.
    const struct {
        const char *count;
        const char *expected;
    } lengths[] = {{"5", "01234"}, {"0", ""}, {"15", "0123456789abcde"}, {"200", "0123456789abcde"}};
    for (const auto &l : lengths) {
        SCOPED_TRACE(l.count);
        recorded::text.clear();
        DPSPrintf(ctx, "%%fake withlen %s\n", l.count);
        DPSWaitContext(ctx);
        EXPECT_EQ(recorded::text, l.expected);
    }

    std::vector<int> ready;
    static std::vector<int> *readyOut;
    readyOut = &ready;
    XDPSRegisterReadyProc(ctx, [](DPSContext, int v[4]) { readyOut->assign(v, v + 4); });
    DPSPrintf(ctx, "%%fake ready\n");
    DPSWaitContext(ctx);
    EXPECT_EQ(ready, (std::vector<int>{10, 20, 30, 40}));

    unsigned long before = NextRequest(dpy);
    DPSPrintf(ctx, "%%fake xerror 9\n");
    DPSWaitContext(ctx);
    ASSERT_EQ(xErrors.size(), 1u);
    EXPECT_EQ(xErrors[0].error_code, 9);
    EXPECT_EQ(xErrors[0].request_code, 125);
    EXPECT_EQ(xErrors[0].minor_code, 4);
    EXPECT_EQ(xErrors[0].resourceid, 0x1234u);
    EXPECT_GE(xErrors[0].serial, before - 1);
    EXPECT_LT(xErrors[0].serial, NextRequest(dpy));

    // A wrap waiting for a result learns that its context died.
    int result = 0;
    DPSResultRecord table[] = {{DPSTypeInt, -1, reinterpret_cast<char *>(&result)}};
    DPSPrintf(ctx, "%%fake status 3\n");
    DPSSetResultTable(ctx, table, 1);
    DPSAwaitReturnValues(ctx);
    EXPECT_EQ(recorded::errorCodes, (std::vector<int>{DPS_ERR_DEAD_CONTEXT}));
    EXPECT_EQ(ctx->lastStatus, DPS_STATUS_ZOMBIE);
}

TEST_F(AgentPath, EventsTheApplicationAsksForStayInItsQueue)
{
    startAgent();
    openDisplay();
    DPSContext ctx = createContext();
    ASSERT_NE(ctx, nullptr);
    DPSWaitContext(ctx);
    XDPSSetEventDelivery(dpy, DPS_EVENTS_PASS);
    DPSPrintf(ctx, "%%fake withlen 5\n%%fake status 2\n");
    DPSFlushContext(ctx);
    XEvent ev;
    XNextEvent(dpy, &ev);
    ASSERT_EQ(ev.type, ClientMessage);
    EXPECT_EQ(XDPSLGetCSDPSFakeEventType(dpy, &ev), CSDPS_EVENT_OUTPUT_WITH_LEN);
    EXPECT_TRUE(XDPSIsOutputEvent(&ev));
    EXPECT_EQ(recorded::text, "");
    EXPECT_TRUE(XDPSDispatchEvent(&ev));
    EXPECT_EQ(recorded::text, "01234");
    XNextEvent(dpy, &ev);
    DPSContext which = nullptr;
    int status = 0;
    EXPECT_EQ(XDPSLGetCSDPSFakeEventType(dpy, &ev), CSDPS_EVENT_STATUS);
    EXPECT_TRUE(XDPSIsStatusEvent(&ev, &which, &status));
    EXPECT_EQ(which, ctx);
    EXPECT_EQ(status, DPS_STATUS_NEEDS_INPUT);
    // A wrap's wait takes Display PostScript events from the queue itself.
    DPSWaitContext(ctx);
    EXPECT_TRUE(recorded::errorCodes.empty());
    XDPSSetEventDelivery(dpy, DPS_EVENTS_DISPATCH);
}

TEST_F(AgentPath, InputAfterXRequestsWaitsForThemThroughPauseAndResume)
{
    startAgent();
    openDisplay();
    DPSContext ctx = createContext();
    ASSERT_NE(ctx, nullptr);
    DPSWaitContext(ctx);
    std::string cx = hex(ctx->wh->cxid);

    agent->mark();
    XDrawLine(dpy, window, gc, 0, 0, 10, 10);
    DPSPrintf(ctx, "%%fake print after drawing\n");
    DPSWaitContext(ctx);
    EXPECT_EQ(recorded::text, "after drawing");
    std::vector<std::string> log = agent->logSinceMark();
    long pause = indexOf(log, "Pause cxid=" + cx + " n=1");
    long held = indexOf(log, "GiveInput cxid=" + cx);
    long resume = indexOf(log, "Resume cxid=" + cx + " n=1");
    long run = indexOf(log, "Run cxid=" + cx + " %fake print after");
    ASSERT_GE(pause, 0);
    ASSERT_GE(held, 0);
    ASSERT_GE(resume, 0);
    ASSERT_GE(run, 0);
    // The input runs only after the pause note and the resume, which came
    // through the X server behind the drawing (it may overtake the note);
    // input that came between the two was held.
    EXPECT_LT(pause, held);
    EXPECT_LT(pause, run);
    EXPECT_LT(resume, run);
    EXPECT_EQ(log[size_t(held)].find(" held") != std::string::npos, held < resume)
        << log[size_t(held)];

    // Input after input, with no X request between: no pause.
    XDPSLSync(dpy);
    agent->mark();
    DPSPrintf(ctx, "%%fake print one\n");
    DPSPrintf(ctx, "%%fake print two\n");
    XDPSLSync(dpy);
    log = agent->logSinceMark();
    EXPECT_FALSE(contains(log, "Pause"));
    EXPECT_EQ(linesStarting(log, "Run").size(), 2u);

    // Sync mask 4: nothing keeps the connections in step.
    XDPSNXSetClientArg(XDPSNX_ARG_SYNC_NONE, dpy);
    EXPECT_EQ(XDPSLGetSyncMask(dpy), 4);
    agent->mark();
    XDrawLine(dpy, window, gc, 0, 0, 20, 20);
    DPSPrintf(ctx, "%%fake print unsynchronised\n");
    DPSFlushContext(ctx);
    XDPSLSync(dpy);
    log = agent->logSinceMark();
    EXPECT_FALSE(contains(log, "Pause"));
    EXPECT_FALSE(contains(log, "Resume"));
    EXPECT_TRUE(contains(log, "Run cxid=" + cx + " %fake print unsynchronised"));
}

TEST_F(AgentPath, SyncWaitsForTheAgentToAnswer)
{
    startAgent();
    openDisplay();
    ASSERT_EQ(XDPSLInit(dpy, nullptr, nullptr), 0);
    agent->mark();
    XDPSLSync(dpy);
    std::vector<std::string> log = agent->logSinceMark();
    ASSERT_EQ(linesStarting(log, "Sync n=").size(), 1u);
    DPSCAPAgent record = DPSCAPFindAgent(dpy);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(log.back(), "Sync n=" + std::to_string(record->lastSync));
}

TEST_F(AgentPath, GCChangesAndFreesReachTheAgent)
{
    startAgent();
    openDisplay();
    DPSContext ctx = createContext();
    ASSERT_NE(ctx, nullptr);
    DPSWaitContext(ctx);
    std::string gid = hex(XGContextFromGC(gc));

    // Changes Xlib flushes for drawing reach the agent's copy (mode 9),
    // without a round trip to the X server: the agent takes them when it
    // next draws, for input that waits for these requests at a pause.
    agent->mark();
    unsigned long before = NextRequest(dpy);
    XSetClipOrigin(dpy, gc, 5, 7);
    XDrawLine(dpy, window, gc, 0, 0, 10, 10);
    EXPECT_EQ(NextRequest(dpy) - before, 2u) << "the GC change and the line, nothing more";
    // Nothing is written for it yet: the change waits in the agent
    // connection's buffer for the next request, the line in Xlib's.
    DPSCAPConnection conn = XDPSLGetAgent(dpy);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->bufptr - conn->buffer, 12 + 4 * 6) << "one ChangeGC of six values";
    EXPECT_NE(dpy->bufptr, dpy->buffer);
    XDPSLSync(dpy);
    std::vector<std::string> changes = linesStarting(agent->logSinceMark(), "ChangeGC gid=" + gid);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NE(changes[0].find("mask=4e8002"), std::string::npos) << changes[0];
    EXPECT_NE(changes[0].find("bit17=5 bit18=7 bit19=0"), std::string::npos) << changes[0];

    // The clip origin pushed on request, though Xlib has nothing pending.
    agent->mark();
    XDPSSyncGCClip(dpy, gc);
    XDPSLSync(dpy);
    changes = linesStarting(agent->logSinceMark(), "ChangeGC gid=" + gid);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NE(changes[0].find("bit17=5 bit18=7"), std::string::npos) << changes[0];

    // A change of colour only is not the agent's business.
    agent->mark();
    XSetForeground(dpy, gc, 3);
    XDrawLine(dpy, window, gc, 0, 0, 10, 10);
    XDPSLSync(dpy);
    EXPECT_TRUE(linesStarting(agent->logSinceMark(), "ChangeGC").empty());

    // Copies into the GC, and mode 10 pushes before Xlib's flush.
    agent->mark();
    GC other = XCreateGC(dpy, window, 0, nullptr);
    XSetClipOrigin(dpy, other, 11, 13);
    XCopyGC(dpy, other, GCClipXOrigin | GCClipYOrigin, gc);
    XDPSLSync(dpy);
    changes = linesStarting(agent->logSinceMark(), "ChangeGC gid=" + gid);
    ASSERT_FALSE(changes.empty());
    EXPECT_NE(changes.back().find("bit17=11 bit18=13"), std::string::npos) << changes.back();

    XDPSNXSetClientArg(XDPSNX_ARG_GC_EAGER, dpy);
    EXPECT_EQ(XDPSLGetGCFlushMode(dpy), 10);
    XDPSLSetGCFlushMode(dpy, 11);
    EXPECT_EQ(XDPSLGetGCFlushMode(dpy), 10);
    EXPECT_EQ(recorded::warnings.back(), "DPS NX: Bogus GC flush mode.\n");
    agent->mark();
    XSetClipOrigin(dpy, gc, 21, 23);
    XDPSFlushGC(dpy, gc);
    XDPSLSync(dpy);
    changes = linesStarting(agent->logSinceMark(), "ChangeGC gid=" + gid);
    ASSERT_FALSE(changes.empty());
    EXPECT_NE(changes[0].find("bit17=21 bit18=23"), std::string::npos) << changes[0];

    // Freed: the X server has the FreeGC before the agent hears of it.
    agent->mark();
    XFreeGC(dpy, gc);
    gc = nullptr;
    XFreeGC(dpy, other);
    std::vector<std::string> freed = linesStarting(agent->logSinceMark(), "GCFreed gid=" + gid);
    ASSERT_EQ(freed.size(), 1u);
    EXPECT_EQ(freed[0], "GCFreed gid=" + gid + " server-freed=1");
}

TEST_F(AgentPath, FreeingAGCSynchronisesAsDPSNXGCMODESays)
{
    struct Case {
        const char *mode;
        int effective;
        size_t syncsBefore, syncsAfter;
    };
    const Case cases[] = {{"0", 0, 0, 0}, {"1", 1, 0, 1}, {"2", 2, 1, 1}, {"7", 2, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        setenv("DPSNXGCMODE", c.mode, 1);
        startAgent();
        openDisplay();
        ASSERT_EQ(XDPSLInit(dpy, nullptr, nullptr), 0);
        EXPECT_EQ(DPSCAPGCMode(), c.effective);
        XSync(dpy, False);
        agent->mark();
        XFreeGC(dpy, gc);
        gc = nullptr;
        XDPSLSync(dpy); // a last sync of the test's own, after everything
        std::vector<std::string> log = agent->logSinceMark();
        long freed = indexOf(log, "GCFreed");
        ASSERT_GE(freed, 0);
        size_t before = linesStarting(std::vector<std::string>(log.begin(), log.begin() + freed),
                                      "Sync").size();
        size_t after = linesStarting(std::vector<std::string>(log.begin() + freed, log.end()),
                                     "Sync").size() - 1;
        EXPECT_EQ(before, c.syncsBefore);
        EXPECT_EQ(after, c.syncsAfter);
        XCloseDisplay(dpy);
        dpy = nullptr;
    }
    unsetenv("DPSNXGCMODE");
}

TEST_F(AgentPath, ControlRequestsReachTheAgent)
{
    startAgent();
    openDisplay();
    DPSContext ctx = createContext();
    ASSERT_NE(ctx, nullptr);
    DPSWaitContext(ctx);
    std::string cx = hex(ctx->wh->cxid);
    agent->mark();
    DPSInterruptContext(ctx);
    XDPSSetStatusMask(ctx, 1, 2, 4);
    XDPSNotifyWhenReady(ctx, 1, 2, 3, 4);
    EXPECT_EQ(XDPSNXSetAgentArg(dpy, -1, 7), 0);
    EXPECT_EQ(XDPSNXSetAgentArg(dpy, -3, 7), 1);
    // A reset ends when the context says it needs input again.
    auto start = std::chrono::steady_clock::now();
    DPSResetContext(ctx);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    XDPSLSync(dpy);
    std::vector<std::string> log = agent->logSinceMark();
    EXPECT_TRUE(contains(log, "Notify cxid=" + cx + " type=1"));
    EXPECT_TRUE(contains(log, "SetStatusMask cxid=" + cx + " enable=1 disable=2 next=4"));
    EXPECT_TRUE(contains(log, "NotifyWhenReady cxid=" + cx));
    EXPECT_TRUE(contains(log, "SetArg arg=1 value=7"));
    EXPECT_TRUE(contains(log, "Reset cxid=" + cx));
    EXPECT_EQ(ctx->lastStatus, DPS_STATUS_NEEDS_INPUT);
}

TEST_F(AgentPath, AnAgentElsewhereIsToldTheDisplayByThisMachinesName)
{
    agent.reset(new AgentProcess(harness::freePort()));
    std::string spec = "127.0.0.1:" + std::to_string(agent->port());
    ASSERT_EQ(XDPSNXSetClientArg(XDPSNX_ARG_HOST, const_cast<char *>(spec.c_str())), 0);
    openDisplay();
    // The agent cannot reach the display by that name here (no TCP), so the
    // set-up fails; what matters is the name it was given.
    XDPSLInit(dpy, nullptr, nullptr);
    std::string name = DisplayString(dpy);
    std::vector<std::string> setups = linesStarting(agent->log(), "Setup");
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_NE(setups[0].find("display=" + agenttest::hostName() + name.substr(name.find(':'))),
              std::string::npos)
        << setups[0];
}

TEST_F(AgentPath, AContextWhoseDisplayClosedOnlyReportsTheEnd)
{
    startAgent();
    openDisplay();
    DPSContext ctx = createContext();
    ASSERT_NE(ctx, nullptr);
    DPSWaitContext(ctx);
    XFreeGC(dpy, gc);
    gc = nullptr;
    XCloseDisplay(dpy);
    dpy = nullptr;
    DPSPrintf(ctx, "%%fake print nobody hears this\n");
    DPSWaitContext(ctx);
    EXPECT_EQ(recorded::errorCodes, (std::vector<int>{DPS_ERR_CLOSED_DISPLAY}));
    EXPECT_TRUE(ctx->eofReceived);
    DPSDestroyContext(ctx);
}

TEST_F(AgentPath, LargeInputGoesOutWhole)
{
    startAgent();
    openDisplay();
    DPSContext ctx = createContext();
    ASSERT_NE(ctx, nullptr);
    DPSWaitContext(ctx);
    std::string big = "%fake print " + std::string(5000, 'x') + "\n";
    agent->mark();
    DPSWritePostScript(ctx, big.data(), unsigned(big.size()));
    DPSWaitContext(ctx);
    EXPECT_TRUE(contains(agent->logSinceMark(), "GiveInput cxid=" + hex(ctx->wh->cxid) +
                                                    " count=" + std::to_string(big.size())));
    EXPECT_EQ(recorded::text, std::string(5000, 'x'));
}

TEST_F(AgentPath, AnAgentThatDiesEndsTheWaitWithAnError)
{
    startAgent();
    openDisplay();
    DPSContext ctx = createContext();
    ASSERT_NE(ctx, nullptr);
    DPSWaitContext(ctx);
    // The agent goes quiet, then dies while the client waits.
    DPSPrintf(ctx, "%%fake silent\n");
    pid_t pid = agent->pid();
    std::thread killer([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(pid, SIGKILL);
    });
    auto start = std::chrono::steady_clock::now();
    DPSWaitContext(ctx);
    killer.join();
    agent->kill();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(recorded::errorCodes, (std::vector<int>{DPS_ERR_CLOSED_DISPLAY}));
    // Later writes and waits fail at once; no SIGPIPE ends the test.
    std::string big(10000, ' ');
    DPSWritePostScript(ctx, big.data(), unsigned(big.size()));
    DPSWritePostScript(ctx, big.data(), unsigned(big.size()));
    DPSWaitContext(ctx);
    EXPECT_EQ(recorded::errorCodes.size(), 2u);
}

// A wait for results that the agent leaves unanswered gives the display up
// after the time limit, as a reply or a sync does, however the events come:
// the program goes on without it.
TEST_F(AgentPath, AWaitTheAgentLeavesUnansweredEndsAfterTheTimeLimit)
{
    DPSCAPSetReplyTimeLimit(500);
    for (bool passEvents : {false, true}) {
        recorded::clear();
        startAgent();
        openDisplay();
        DPSContext ctx = createContext();
        ASSERT_NE(ctx, nullptr);
        if (passEvents)
            XDPSSetEventDelivery(dpy, DPS_EVENTS_PASS);
        DPSWaitContext(ctx);
        ASSERT_TRUE(recorded::errorCodes.empty());
        DPSPrintf(ctx, "%%fake silent\n");
        auto start = std::chrono::steady_clock::now();
        DPSWaitContext(ctx);
        double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(waited, 0.45) << (passEvents ? "events passed" : "events dispatched");
        EXPECT_LT(waited, 5.0) << (passEvents ? "events passed" : "events dispatched");
        EXPECT_EQ(recorded::errorCodes, (std::vector<int>{DPS_ERR_CLOSED_DISPLAY}));
        ASSERT_FALSE(recorded::warnings.empty());
        EXPECT_NE(recorded::warnings.back().find("did not answer within 500 ms"), std::string::npos)
            << recorded::warnings.back();
        // Later waits end at once.
        start = std::chrono::steady_clock::now();
        DPSWaitContext(ctx);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
        XFreeGC(dpy, gc);
        gc = nullptr;
        XCloseDisplay(dpy);
        dpy = nullptr;
        agent->kill();
    }
    DPSCAPSetReplyTimeLimit(0);
}

TEST_F(AgentPath, WritingToAnAgentThatIsGoneRaisesNoSignal)
{
    startAgent();
    openDisplay();
    DPSContext ctx = createContext();
    ASSERT_NE(ctx, nullptr);
    DPSWaitContext(ctx);
    agent->kill();
    // The first write may still be taken; the ones after it fail.
    std::string big(100000, ' ');
    for (int i = 0; i < 5; i++)
        DPSWritePostScript(ctx, big.data(), unsigned(big.size()));
    ASSERT_FALSE(recorded::warnings.empty());
    EXPECT_EQ(recorded::warnings.back().rfind("DPS NX: lost the connection to agent", 0), 0u)
        << recorded::warnings.back();
}

} // namespace
