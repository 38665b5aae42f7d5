// Ordering between the client's X requests and its PostScript: pause and
// resume, the sync exchange, and GC copies reaching the agent.
#include "AgentFixture.h"

#include <X11/Xproto.h>

#include <chrono>
#include <thread>

namespace agenttest {
namespace {

const unsigned long kWhite = 0xffffff;
const unsigned long kBlack = 0x000000;
const unsigned long kRed = 0xff0000;

class OrderingTest : public AgentTest {
  protected:
    bool anyMessageWithin(int ms)
    {
        MessageWindow::Message m;
        return messages->next(&m, ms);
    }
    // Whether the agent has answered a sync with `number` within ms.
    bool synced(uint32_t number, int ms)
    {
        auto got = messages->until(
            [number](const MessageWindow::Message& m) { return m.type == "SYNC" && m.l[0] == number; },
            ms);
        return !got.empty() && got.back().type == "SYNC";
    }
};

TEST_F(OrderingTest, PausedInputWaitsForTheResumeAfterTheClientsDrawing)
{
    Window window = makeWindow(display, 10, 10, 100, 100, kWhite);
    uint32_t cxid = createContext(window, 0, 0, 100);
    sync();
    // The client has X requests in flight: it pauses the context, sends its
    // PostScript, then draws with Xlib and resumes through the X server.
    client->capNotify(cxid, 4, 1);
    client->giveInput(cxid, "0 setgray 0 0 50 100 rectfill (painted) print flush\n");
    client->capNotify(0, 3, 500);
    EXPECT_FALSE(anyMessageWithin(300)) << "held input ran, or the sync overtook it";
    EXPECT_EQ(capture(display, window, 100, 100).at(10, 10), kWhite);

    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, kRed);
    XFillRectangle(display, window, gc, 0, 0, 100, 100);
    messages->resume(agentWindow, cxid, 1);
    EXPECT_EQ(messages->outputUntil(cxid, "painted", 10000), "painted");
    EXPECT_TRUE(synced(500, 10000));
    // PostScript ran after the red fill: its half is black, the rest red.
    Pixels p = capture(display, window, 100, 100);
    EXPECT_EQ(p.at(10, 50), kBlack);
    EXPECT_EQ(p.at(90, 50), kRed);
    EXPECT_NE(log().find("hold conn="), std::string::npos);
    EXPECT_NE(log().find("CAPNotify pause cxid="), std::string::npos);
    EXPECT_NE(log().find("message RESUME cxid="), std::string::npos);
    XFreeGC(display, gc);
}

TEST_F(OrderingTest, AResumeMayOvertakeItsPauseNoteButNotAnother)
{
    uint32_t cxid = createContext(0);
    sync();
    // The RESUME comes through the X server before the note arrives.
    messages->resume(agentWindow, cxid, 1);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    client->capNotify(cxid, 4, 1);
    client->giveInput(cxid, "(first) print flush\n");
    EXPECT_EQ(messages->outputUntil(cxid, "first", 5000), "first");
    // An old number does not free a newer pause.
    client->capNotify(cxid, 4, 2);
    client->giveInput(cxid, "(second) print flush\n");
    messages->resume(agentWindow, cxid, 1);
    EXPECT_FALSE(anyMessageWithin(300));
    messages->resume(agentWindow, cxid, 2);
    EXPECT_EQ(messages->outputUntil(cxid, "second", 5000), "second");
}

TEST_F(OrderingTest, OutputAndReadyComeAfterTheDrawing)
{
    Window window = makeWindow(display, 120, 10, 100, 100, kWhite);
    uint32_t cxid = createContext(window, 0, 0, 100);
    // No sync: the output message alone says the painting is done.
    client->giveInput(cxid, "0 setgray 0 0 100 100 rectfill (done) print flush\n");
    EXPECT_EQ(messages->outputUntil(cxid, "done", 10000), "done");
    EXPECT_EQ(capture(display, window, 100, 100).at(50, 50), kBlack);

    client->giveInput(cxid, "1 0 0 setrgbcolor 0 0 100 100 rectfill\n");
    client->request(125, 14, {cxid, 1, 2, 3, 4});
    auto got = messages->until([](const MessageWindow::Message& m) { return m.type == "PSREADY"; },
                               10000);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().type, "PSREADY");
    EXPECT_EQ(capture(display, window, 100, 100).at(50, 50), kRed);
}

TEST_F(OrderingTest, TheSyncExchangeAnswersWithItsNumber)
{
    for (uint32_t number : {0u, 1u, 0x7fffffffu, 0xfffffffeu}) {
        client->capNotify(0, 3, number);
        auto got = messages->until([](const MessageWindow::Message& m) { return m.type == "SYNC"; },
                                   5000);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().l[0], number);
    }
}

// A program that syncs to see whether its drawing failed finds the X error
// in before the sync returns, not later, where it would be blamed on other
// code: here the context goes on to loop after the sync, so that an error
// it had not sent by then would never come.
TEST_F(OrderingTest, AnErrorOfTheContextsDrawingIsInBeforeTheSyncAfterIt)
{
    Window window = makeWindow(display, 480, 10, 50, 50, kWhite);
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSync(display, False);
    uint32_t gcid = uint32_t(XGContextFromGC(gc));
    uint32_t cxid = createContext(window, gcid, 0, 50);
    run(cxid, "0 setgray 0 0 5 5 rectfill\n");  // the agent's copy of the GC exists now
    const uint32_t bogus = 0x7fffff0;
    client->changeGC(gcid, 0x4E8002, {0xffffffff, 0, 0, 0, bogus, 0});
    // The drawing, the sync and what loops after it reach the context
    // together: it counts a while after drawing.
    client->giveInput(cxid, "0 0 5 5 rectfill flush 0 1 3000000 { pop } for\n");
    uint32_t number = nextSync++;
    client->capNotify(0, 3, number);
    client->giveInput(cxid, "{ } loop\n");
    auto got = messages->until(
        [number](const MessageWindow::Message& m) { return m.type == "SYNC" && m.l[0] == number; },
        20000);
    ASSERT_FALSE(got.empty());
    ASSERT_EQ(got.back().type, "SYNC");
    size_t errors = 0;
    for (const auto& m : got)
        if (m.type == "XERROR") {
            ++errors;
            EXPECT_EQ(m.l[0], uint32_t(BadPixmap));
            EXPECT_EQ(m.l[1], uint32_t(X_ChangeGC)) << "major opcode";
        }
    EXPECT_EQ(errors, 1u) << "the error came after the sync, or not at all";
    client->notifyContext(cxid, 0);
    sync();
    XFreeGC(display, gc);
}

TEST_F(OrderingTest, GCChangesAndFreesReachTheAgent)
{
    Window window = makeWindow(display, 240, 10, 100, 100, kWhite);
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSync(display, False);
    uint32_t gcid = uint32_t(XGContextFromGC(gc));
    uint32_t cxid = createContext(window, gcid, 0, 100);
    // A clip origin moved to the right and a clip of rectangles: only
    // x 50..100 may change.
    XRectangle left = {0, 0, 50, 100};
    XSetClipRectangles(display, gc, 50, 0, &left, 1, Unsorted);
    XSync(display, False);
    client->changeGC(gcid, 0x4E8002, {0xffffffff, 0, 50, 0, 0, 1});
    run(cxid, "0 setgray 0 0 100 100 rectfill\n");
    Pixels p = capture(display, window, 100, 100);
    EXPECT_EQ(p.at(25, 50), kWhite);
    EXPECT_EQ(p.at(75, 50), kBlack);

    // Freed: the agent drops its copy, and paints without the clip.
    client->request(60, 0, {gcid});
    client->capNotify(0, 2, gcid);
    run(cxid, "1 0 0 setrgbcolor 0 0 100 100 rectfill\n");
    p = capture(display, window, 100, 100);
    EXPECT_EQ(p.at(25, 50), kRed);
    char id[32];
    std::snprintf(id, sizeof id, "0x%x", gcid);
    std::string text = log();
    EXPECT_NE(text.find(std::string("FreeGC gc=") + id), std::string::npos);
    EXPECT_NE(text.find(std::string("CAPNotify gcfreed cxid=0x0 data=") + std::to_string(gcid)),
              std::string::npos);
    XFreeGC(display, gc);
}

// A client sends its GC change without waiting for the X server: the clip
// of rectangles is taken from its GC in the server when the agent next
// draws, for input that comes after the client's own requests.
TEST_F(OrderingTest, AClipOfRectanglesIsTakenWhenTheAgentDraws)
{
    Window window = makeWindow(display, 360, 10, 100, 100, kWhite);
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSync(display, False);
    uint32_t gcid = uint32_t(XGContextFromGC(gc));
    uint32_t cxid = createContext(window, gcid, 0, 100);
    run(cxid, "1 0 0 setrgbcolor 0 0 100 100 rectfill\n");
    EXPECT_EQ(capture(display, window, 100, 100).at(25, 50), kRed) << "no clip yet";

    // The change reaches the context before the rectangles reach the server.
    client->changeGC(gcid, 0x4E8002, {0xffffffff, 0, 50, 0, 0, 1});
    run(cxid, "0 0 moveto\n");
    XRectangle left = {0, 0, 50, 100};
    XSetClipRectangles(display, gc, 50, 0, &left, 1, Unsorted);
    XSync(display, False);
    run(cxid, "0 setgray 0 0 100 100 rectfill\n");
    Pixels p = capture(display, window, 100, 100);
    EXPECT_EQ(p.at(25, 50), kRed) << "outside the clip";
    EXPECT_EQ(p.at(75, 50), kBlack);

    // Moved: the next drawing takes the new rectangles.
    XRectangle right = {0, 0, 25, 100};
    XSetClipRectangles(display, gc, 0, 0, &right, 1, Unsorted);
    XSync(display, False);
    client->changeGC(gcid, 0x4E8002, {0xffffffff, 0, 0, 0, 0, 1});
    run(cxid, "1 setgray 0 0 100 100 rectfill\n");
    p = capture(display, window, 100, 100);
    EXPECT_EQ(p.at(10, 50), kWhite);
    EXPECT_EQ(p.at(40, 50), kRed);
    EXPECT_EQ(p.at(75, 50), kBlack);
    XFreeGC(display, gc);
}

}  // namespace
}  // namespace agenttest
