// The whole way on an X server without the extension: the library starts
// the stand-in agent itself, and a context draws into a window and a
// pixmap, returns results, reports errors, stays in step with the client's
// own drawing and dies with the agent.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "AgentProcess.h"
#include "DPSCAP.h"
#include "Harness.h"
#include "XDPSPrivate.h"
#include "ScratchDirectory.h"

namespace {

const unsigned long white = 0xFFFFFF, black = 0x000000, teal = 0x336699;

std::string text;
std::vector<int> errorCodes;
std::string backstopText;

void recordText(DPSContext, const char *buf, unsigned int count)
{
    text.append(buf, count);
}

void recordError(DPSContext ctx, int code, unsigned long arg1, unsigned long arg2)
{
    errorCodes.push_back(code);
    DPSDefaultErrorProc(ctx, code, arg1, arg2);
}

void recordBackstopText(DPSContext, const char *buf, unsigned int count)
{
    backstopText.append(buf, count);
}

struct Box {
    int x0, y0, x1, y1;
    bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Pixels of a colour inside and outside a box.
struct Count {
    long inside = 0, outside = 0;
};

Count count(XImage *image, unsigned long color, const Box &box)
{
    Count c;
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < image->width; x++)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) == color)
                (box.holds(x, y) ? c.inside : c.outside)++;
    return c;
}

// A rectangle 20..80 by 20..50 (up from the bottom), then a word in a URW
// font from x 100 on the baseline 40.
const char drawing[] = "0 setgray 20 20 60 30 rectfill\n"
                       "/NimbusSans-Regular findfont 24 scalefont setfont\n"
                       "100 40 moveto (Hello) show\n";

// What the drawing leaves on a 200 x 100 drawable whose user space starts at
// its bottom-left corner: black only in the rectangle (rows 50..80 from the
// top) and in the glyphs, which stand on row 60 and reach up to 24 rows.
void expectDrawing(Display *dpy, Drawable d, unsigned long background)
{
    XImage *image = XGetImage(dpy, d, 0, 0, 200, 100, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    Count rectangle = count(image, black, {20, 50, 80, 80});
    EXPECT_EQ(rectangle.inside, 60 * 30);
    Count glyphs = count(image, black, {100, 36, 200, 64});
    EXPECT_GT(glyphs.inside, 150);
    EXPECT_EQ(rectangle.outside, glyphs.inside) << "black outside the rectangle and the word";
    Count rest = count(image, background, {0, 0, 0, 0});
    EXPECT_EQ(rest.outside, 200 * 100 - rectangle.inside - glyphs.inside);
    XDestroyImage(image);
}

std::vector<std::string> readLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool anyLine(const std::vector<std::string> &lines, const std::string &part)
{
    for (const std::string &l : lines)
        if (l.find(part) != std::string::npos)
            return true;
    return false;
}

std::string hex(unsigned long v)
{
    char buf[32];
    snprintf(buf, sizeof buf, "0x%lx", v);
    return buf;
}

class EndToEnd : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        xvfb = new harness::PrivateXvfb();
        std::string dir = harness::temporaryPattern("dps-e2e");
        logDir = mkdtemp(&dir[0]) ? dir : "";
        logPath = logDir + "/agent.log";
        // The agent advertises itself on the display the test uses.
        setenv("DISPLAY", xvfb->display().c_str(), 1);
        dpy = XOpenDisplay(xvfb->display().c_str());
    }

    static void TearDownTestSuite()
    {
        if (dpy)
            XCloseDisplay(dpy);
        agenttest::endLoggedAgents(logPath);
        delete xvfb;
        harness::runChild({"rm", "-rf", logDir});
    }

    void SetUp() override
    {
        ASSERT_NE(dpy, nullptr);
        DPSInitialize();
        DPSSetTextBackstop(recordBackstopText);
        text.clear();
        errorCodes.clear();
        backstopText.clear();
        if (started)
            return;
        started = true;
        std::string agent = getenv("DPS_AGENT") ? getenv("DPS_AGENT") : "";
        ASSERT_FALSE(agent.empty());
        XDPSNXSetClientArg(XDPSNX_ARG_EXECUTABLE, &agent[0]);
        static std::string logOption = "-log", log = logPath;
        static char *extra[] = {&logOption[0], &log[0], nullptr};
        XDPSNXSetClientArg(XDPSNX_ARG_EXTRA_ARGS, extra);
        XDPSNXSetClientArg(XDPSNX_ARG_AUTO_LAUNCH, reinterpret_cast<void *>(intptr_t(1)));
        port = harness::freePort();
        XDPSNXSetClientArg(XDPSNX_ARG_LAUNCH_PORT, reinterpret_cast<void *>(intptr_t(port)));
    }

    Window mappedWindow(int x, int y, unsigned long background)
    {
        Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, 200, 100, 0, 0,
                                       background);
        XSelectInput(dpy, w, ExposureMask);
        XMapWindow(dpy, w);
        XEvent ev;
        XWindowEvent(dpy, w, ExposureMask, &ev);
        return w;
    }

    DPSContext contextOn(Drawable d, GC gc)
    {
        DPSContext ctx =
            XDPSCreateSimpleContext(dpy, d, gc, 0, 100, recordText, recordError, nullptr);
        EXPECT_NE(ctx, nullptr);
        return ctx;
    }

    static harness::PrivateXvfb *xvfb;
    static Display *dpy;
    static std::string logDir, logPath;
    static bool started;
    static int port;
    harness::Watchdog watchdog{90000, "end-to-end test"};
};

harness::PrivateXvfb *EndToEnd::xvfb = nullptr;
Display *EndToEnd::dpy = nullptr;
std::string EndToEnd::logDir, EndToEnd::logPath;
bool EndToEnd::started = false;
int EndToEnd::port = 0;

TEST_F(EndToEnd, ARectangleAndURWTextAreDrawnIntoAWindowAndAPixmap)
{
    Window window = mappedWindow(10, 10, white);
    GC gc = XCreateGC(dpy, window, 0, nullptr);
    DPSContext ctx = contextOn(window, gc);
    ASSERT_NE(ctx, nullptr);
    EXPECT_TRUE(anyLine(readLines(logPath), "started pid="));
    DPSWritePostScript(ctx, drawing, sizeof drawing - 1);
    DPSWaitContext(ctx);
    EXPECT_TRUE(errorCodes.empty()) << backstopText;
    expectDrawing(dpy, window, white);
    std::string shot = std::string(getenv("QEN_BINARY_DIR")) + "/dps-drawing.png";
    harness::ChildResult saved =
        harness::runChild({"import", "-display", xvfb->display(), "-window", "root", shot});
    EXPECT_TRUE(saved.exited && saved.exitCode == 0) << saved.output;

    Pixmap pixmap = XCreatePixmap(dpy, window, 200, 100, unsigned(DefaultDepth(dpy, 0)));
    GC fill = XCreateGC(dpy, pixmap, 0, nullptr);
    XSetForeground(dpy, fill, teal);
    XFillRectangle(dpy, pixmap, fill, 0, 0, 200, 100);
    DPSContext onPixmap = contextOn(pixmap, fill);
    ASSERT_NE(onPixmap, nullptr);
    DPSWritePostScript(onPixmap, drawing, sizeof drawing - 1);
    DPSWaitContext(onPixmap);
    EXPECT_TRUE(errorCodes.empty()) << backstopText;
    expectDrawing(dpy, pixmap, teal);
    DPSDestroyContext(onPixmap);
    DPSDestroyContext(ctx);
    XFreeGC(dpy, fill);
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, pixmap);
}

TEST_F(EndToEnd, ResultsOutputAndErrorsComeBack)
{
    DPSContext ctx = XDPSCreateSimpleContext(dpy, None, nullptr, 0, 0, recordText, recordError,
                                             nullptr);
    ASSERT_NE(ctx, nullptr);

    // A wrap's way: results tagged 0.., then the tag that ends them.
    float gray = -1;
    int count = -1;
    DPSResultRecord results[] = {{DPSTypeFloat, -1, reinterpret_cast<char *>(&gray)},
                                 {DPSTypeInt, -1, reinterpret_cast<char *>(&count)}};
    DPSSetResultTable(ctx, results, 2);
    DPSPrintf(ctx, "0.25 setgray currentgray 0 printobject [1 2 3] length 1 printobject "
                   "true 2 printobject flush\n");
    DPSAwaitReturnValues(ctx);
    EXPECT_FLOAT_EQ(gray, 0.25f);
    EXPECT_EQ(count, 3);

    // Text arrives in order, however the agent cuts it.
    DPSPrintf(ctx, "(The quick brown fox ) print (jumps over the lazy dog.\\n) print flush\n");
    DPSWaitContext(ctx);
    EXPECT_EQ(text, "The quick brown fox jumps over the lazy dog.\n");

    // An error reaches the error procedure, and the context goes on with its
    // results in step: no later wait finds a stray reply.
    DPSPrintf(ctx, "nosuchoperator\n");
    DPSWaitContext(ctx);
    EXPECT_EQ(errorCodes, (std::vector<int>{DPS_ERR_POSTSCRIPT}));
    EXPECT_EQ(backstopText.substr(0, backstopText.find('\n') + 1),
              "%%[ Error: undefined; OffendingCommand: nosuchoperator ]%%\n");
    DPSWaitContext(ctx);
    EXPECT_EQ(errorCodes, (std::vector<int>{DPS_ERR_POSTSCRIPT}));
    text.clear();
    DPSPrintf(ctx, "(still here) print flush\n");
    DPSWaitContext(ctx);
    EXPECT_EQ(text, "still here");
    gray = -1;
    DPSSetResultTable(ctx, results, 2);
    DPSPrintf(ctx, "0.5 setgray currentgray 0 printobject true 2 printobject flush\n");
    DPSAwaitReturnValues(ctx);
    EXPECT_FLOAT_EQ(gray, 0.5f);
    EXPECT_EQ(errorCodes, (std::vector<int>{DPS_ERR_POSTSCRIPT}));

    // A context that ends while a wrap waits: 2003.
    errorCodes.clear();
    int never = 0;
    DPSResultRecord one[] = {{DPSTypeInt, -1, reinterpret_cast<char *>(&never)}};
    DPSSetResultTable(ctx, one, 1);
    DPSPrintf(ctx, "quit\n");
    DPSAwaitReturnValues(ctx);
    EXPECT_EQ(errorCodes, (std::vector<int>{DPS_ERR_DEAD_CONTEXT}));
    EXPECT_EQ(ctx->lastStatus, DPS_STATUS_ZOMBIE);
    DPSDestroyContext(ctx);
}

TEST_F(EndToEnd, TheAgentStaysInStepWithTheClientsDrawingAndGCs)
{
    Window window = mappedWindow(220, 10, white);
    GC gc = XCreateGC(dpy, window, 0, nullptr);
    DPSContext ctx = contextOn(window, gc);
    ASSERT_NE(ctx, nullptr);
    DPSWaitContext(ctx);
    std::string cx = hex(ctx->wh->cxid);

    // The client paints the window teal; the context's white box must land
    // on top of it, not under it.
    XSetForeground(dpy, gc, teal);
    XFillRectangle(dpy, window, gc, 0, 0, 200, 100);
    DPSPrintf(ctx, "1 setgray 50 25 100 50 rectfill\n");
    DPSWaitContext(ctx);
    XImage *image = XGetImage(dpy, window, 0, 0, 200, 100, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(count(image, white, {50, 25, 150, 75}).inside, 100 * 50);
    EXPECT_EQ(count(image, teal, {50, 25, 150, 75}).outside, 200 * 100 - 100 * 50);
    XDestroyImage(image);
    std::vector<std::string> log = readLines(logPath);
    EXPECT_TRUE(anyLine(log, "CAPNotify pause cxid=" + cx));
    EXPECT_TRUE(anyLine(log, "RESUME cxid=" + cx));

    // The sync exchange.
    XDPSLSync(dpy);
    log = readLines(logPath);
    EXPECT_TRUE(anyLine(log, "CAPNotify sync"));
    EXPECT_TRUE(anyLine(log, "SYNC data="));

    // A changed clip origin reaches the agent's copy of the GC, and the
    // freed GC is reported after the X server has it.
    std::string gcid = hex(XGContextFromGC(gc));
    XSetClipOrigin(dpy, gc, 3, 4);
    XDrawPoint(dpy, window, gc, 0, 0);
    XDPSLSync(dpy);
    log = readLines(logPath);
    EXPECT_TRUE(anyLine(log, "ChangeGC gc=" + gcid + " mask=0x4e8002"));
    DPSDestroyContext(ctx);
    XFreeGC(dpy, gc);
    XDPSLSync(dpy);
    log = readLines(logPath);
    unsigned long gidValue = strtoul(gcid.c_str(), nullptr, 16);
    EXPECT_TRUE(anyLine(log, "CAPNotify gcfreed cxid=0x0 data=" + std::to_string(gidValue)));
}

TEST_F(EndToEnd, KillingTheAgentInTheMiddleOfAWaitEndsItWithAnError)
{
    DPSContext ctx = XDPSCreateSimpleContext(dpy, None, nullptr, 0, 0, recordText, recordError,
                                             nullptr);
    ASSERT_NE(ctx, nullptr);
    DPSWaitContext(ctx);
    pid_t pid = 0;
    std::string privateDir, lastDir;
    for (const std::string &line : readLines(logPath)) {
        if (line.find("private directory ") != std::string::npos)
            lastDir = line.substr(line.find("private directory ") + 18);
        if (line.find("started pid=") != std::string::npos) {
            pid = atoi(line.substr(line.find("pid=") + 4).c_str());
            privateDir = lastDir;
        }
    }
    ASSERT_GT(pid, 0);
    // The context loops for ever; the agent is killed while the client waits.
    DPSPrintf(ctx, "{ } loop\n");
    std::thread killer([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(pid, SIGKILL);
    });
    auto start = std::chrono::steady_clock::now();
    DPSWaitContext(ctx);
    killer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(errorCodes, (std::vector<int>{DPS_ERR_CLOSED_DISPLAY}));
    // A killed agent cannot take its socket file and private directory away.
    if (!privateDir.empty())
        harness::runChild({"rm", "-rf", privateDir});
    std::string socketFile = std::string(DPSCAP_SOCKET_DIR) + "/AGENT_" + std::to_string(port);
    struct stat st;
    if (lstat(socketFile.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        unlink(socketFile.c_str());
}

// A client in a process of its own that launches the agent on the port it is
// given (-1: one recommended from base) as soon as the pipe `go` is closed,
// then asks a context for 3 4 add; it writes what it got to `out`. Its
// standard error, and its agent's, go to log + ".stderr".
pid_t startLaunchingClient(const std::string &display, int port, int base,
                           const std::string &log, const int go[2], int out)
{
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    harness::endWithParent(parent);
    close(go[1]);
    int err = open((log + ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err < 0 || dup2(err, 2) < 0)
        _exit(1);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("DPSNXHOST");
    Display *dpy = XOpenDisplay(display.c_str());
    std::string agent = getenv("DPS_AGENT") ? getenv("DPS_AGENT") : "";
    std::string logOption = "-log", logPath = log;
    char *extra[] = {&logOption[0], &logPath[0], nullptr};
    XDPSNXSetClientArg(XDPSNX_ARG_EXECUTABLE, &agent[0]);
    XDPSNXSetClientArg(XDPSNX_ARG_EXTRA_ARGS, extra);
    XDPSNXSetClientArg(XDPSNX_ARG_AUTO_LAUNCH, reinterpret_cast<void *>(intptr_t(1)));
    XDPSNXSetClientArg(XDPSNX_ARG_LAUNCH_PORT, reinterpret_cast<void *>(intptr_t(port)));
    DPSCAPSetPortBase(base);
    char c;
    while (read(go[0], &c, 1) > 0) {
    }
    std::string result = "no context";
    DPSContext ctx = dpy ? XDPSCreateSimpleContext(dpy, None, nullptr, 0, 0, nullptr, nullptr,
                                                   nullptr)
                         : nullptr;
    if (ctx) {
        int sum = 0;
        DPSResultRecord results[] = {{DPSTypeInt, -1, reinterpret_cast<char *>(&sum)}};
        DPSSetResultTable(ctx, results, 1);
        DPSPrintf(ctx, "3 4 add 0 printobject true 1 printobject flush\n");
        DPSAwaitReturnValues(ctx);
        result = "sum " + std::to_string(sum);
    }
    ssize_t written = write(out, result.data(), result.size());
    _exit(written == ssize_t(result.size()) ? 0 : 1);
}

// Sets the library up as the tests' programs have it: the build's agent,
// logging to `log` with the `extra` arguments, launched when none is found
// on `port` (-1: a port recommended from `base`), its socket looked for in
// `sockets` (the machine's directory when empty).
void useAgent(const std::string &log, int port, int base = 0, const std::string &sockets = "",
              const std::vector<std::string> &extra = {})
{
    std::string agent = getenv("DPS_AGENT") ? getenv("DPS_AGENT") : "";
    std::vector<std::string> strings = {"-log", log};
    if (!sockets.empty())
        strings.insert(strings.end(), {"-sockets", sockets});
    strings.insert(strings.end(), extra.begin(), extra.end());
    std::vector<char *> arguments;
    for (std::string &a : strings)
        arguments.push_back(&a[0]);
    arguments.push_back(nullptr);
    unsetenv("DPSNXHOST");
    XDPSNXSetClientArg(XDPSNX_ARG_EXECUTABLE, &agent[0]);
    XDPSNXSetClientArg(XDPSNX_ARG_EXTRA_ARGS, arguments.data());
    XDPSNXSetClientArg(XDPSNX_ARG_AUTO_LAUNCH, reinterpret_cast<void *>(intptr_t(1)));
    XDPSNXSetClientArg(XDPSNX_ARG_LAUNCH_PORT, reinterpret_cast<void *>(intptr_t(port)));
    DPSCAPSetPortBase(base);
    DPSCAPSetSocketDirectory(sockets.empty() ? nullptr : sockets.c_str());
}

// What a program gets from Display PostScript on the display: "sum 7" when
// a context adds 3 and 4 through the agent, else "no context".
std::string addThroughAgent(const std::string &display)
{
    Display *dpy = XOpenDisplay(display.c_str());
    DPSContext ctx =
        dpy ? XDPSCreateSimpleContext(dpy, None, nullptr, 0, 0, nullptr, nullptr, nullptr)
            : nullptr;
    if (!ctx)
        return "no context";
    int sum = 0;
    DPSResultRecord results[] = {{DPSTypeInt, -1, reinterpret_cast<char *>(&sum)}};
    DPSSetResultTable(ctx, results, 1);
    DPSPrintf(ctx, "3 4 add 0 printobject true 1 printobject flush\n");
    DPSAwaitReturnValues(ctx);
    return "sum " + std::to_string(sum);
}

std::string fileText(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Programs start together on a display no agent serves yet, all told to
// launch theirs on the same port, or all on the port recommended from the
// same base: one agent takes a port, the other clients find that agent or
// launch their own on another port. No agent is sent to a port another
// took, so no agent complains on standard error.
TEST(Launch, ClientsStartingTogetherAllGetContextsAndNoAgentClashes)
{
    harness::Watchdog watchdog(120000, "launching clients");
    harness::PrivateXvfb xvfb;
    ASSERT_TRUE(xvfb.started());
    for (bool recommended : {false, true}) {
        SCOPED_TRACE(recommended ? "recommended port" : "the same given port");
        std::string dir = harness::temporaryPattern("dps-launch");
        ASSERT_NE(mkdtemp(&dir[0]), nullptr);
        const int port = recommended ? -1 : harness::freePort(), base = harness::freePort();
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        struct Client {
            pid_t pid = -1;
            int out = -1;
            std::string log, result;
        } clients[3];
        for (size_t i = 0; i < std::size(clients); i++) {
            int out[2];
            ASSERT_EQ(pipe(out), 0);
            clients[i].log = std::string(dir) + "/agent" + std::to_string(i) + ".log";
            clients[i].pid = startLaunchingClient(xvfb.display(), port, base, clients[i].log, go,
                                                  out[1]);
            close(out[1]);
            clients[i].out = out[0];
        }
        close(go[0]);
        close(go[1]);
        for (Client &c : clients) {
            pollfd p = {c.out, POLLIN, 0};
            char buffer[64];
            ssize_t n = poll(&p, 1, 30000) > 0 ? read(c.out, buffer, sizeof buffer) : 0;
            c.result.assign(buffer, size_t(n > 0 ? n : 0));
            close(c.out);
            kill(c.pid, SIGKILL);
            waitpid(c.pid, nullptr, 0);
        }
        for (Client &c : clients)
            agenttest::endLoggedAgents(c.log);
        for (Client &c : clients) {
            EXPECT_EQ(c.result, "sum 7");
            // The library's warnings go to a backstop these clients leave
            // unset: anything here came from an agent.
            EXPECT_EQ(fileText(c.log + ".stderr"), "");
        }
        harness::runChild({"rm", "-rf", dir});
    }
}

// An agent serves one display, the one it was started for: a program on a
// display other than the one its DISPLAY names starts an agent for its own.
TEST(Launch, AProgramOnAnotherDisplayThanItsDISPLAYGetsAnAgentForItsOwn)
{
    harness::Watchdog watchdog(120000, "launching for another display");
    harness::PrivateXvfb own, named;
    ASSERT_TRUE(own.started() && named.started());
    harness::ScratchDirectory scratch("dps-launch-display");
    const std::string log = scratch / "agent.log";
    const int port = harness::freePort();
    harness::ChildResult program = harness::runForked([&] {
        setenv("DISPLAY", named.display().c_str(), 1);
        useAgent(log, port);
        return addThroughAgent(own.display());
    });
    agenttest::endLoggedAgents(log);
    EXPECT_EQ(program.output, "sum 7");
    EXPECT_TRUE(anyLine(readLines(log), "advertised on " + own.display() + " ")) << fileText(log);
}

// ---- What another user does meanwhile ----

// Another user puts a link where the user's agent's socket is to be, to the
// X server's socket, before the agent starts. The agent listens on TCP only;
// the user's next program, which finds it on the billboard, does not go
// through the link but to the agent by TCP.
TEST(OtherUsers, APlantedLinkForTheAgentsSocketIsPassedByForTCP)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a program as another user";
    harness::Watchdog watchdog(120000, "a planted link");
    harness::PrivateXvfb xvfb;
    ASSERT_TRUE(xvfb.started());
    const std::string xSocket = "/tmp/.X11-unix/X" + xvfb.display().substr(1);
    struct stat info;
    if (lstat(xSocket.c_str(), &info) != 0)
        GTEST_SKIP() << "the X server has no socket file " << xSocket;
    // A socket directory as the machine's: root's, sticky, open to all.
    harness::ScratchDirectory scratch("dps-planted", harness::Reach::Everyone);
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    const std::string sockets = scratch / "sockets", log = scratch / "agent.log";
    ASSERT_EQ(mkdir(sockets.c_str(), 0), 0);
    ASSERT_EQ(chmod(sockets.c_str(), 01777), 0);
    const int port = harness::freePort();
    const std::string planted = sockets + "/AGENT_" + std::to_string(port);
    harness::ChildResult plant = harness::runForkedAs("nobody", [&] {
        return std::string(symlink(xSocket.c_str(), planted.c_str()) == 0 ? "planted"
                                                                          : "not planted");
    });
    ASSERT_EQ(plant.output, "planted");
    // The first program launches the agent, which stays for the next.
    for (const char *which : {"the program that launches the agent", "the next program"}) {
        SCOPED_TRACE(which);
        harness::ChildResult program = harness::runForked([&] {
            setenv("DISPLAY", xvfb.display().c_str(), 1);
            useAgent(log, port, 0, sockets, {"-idle", "60"});
            return addThroughAgent(xvfb.display());
        });
        EXPECT_EQ(program.output, "sum 7") << fileText(log);
    }
    agenttest::endLoggedAgents(log);
    std::string text = fileText(log);
    EXPECT_NE(text.find("no Unix-domain socket: " + planted + " is not a socket of this user's"),
              std::string::npos)
        << text;
    // Both programs' set-ups came by TCP; the link is as it was.
    size_t setups = 0;
    for (const std::string &line : readLines(log))
        setups += line.find("setup accepted") != std::string::npos;
    EXPECT_EQ(setups, 2u) << text;
    ASSERT_EQ(lstat(planted.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// Sixteen TCP ports from a base that the system handed out just now, all
// free; -1 when no such run was found.
int freeRunOfSixteen()
{
    for (int attempt = 0; attempt < 50; attempt++) {
        int base = harness::freePort();
        if (base < 0 || base + 16 > 65535)
            continue;
        bool free = true;
        for (int port = base; port < base + 16 && free; port++) {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr;
            memset(&addr, 0, sizeof addr);
            addr.sin_family = AF_INET;
            addr.sin_port = htons(uint16_t(port));
            free = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
            close(fd);
        }
        if (free)
            return base;
    }
    return -1;
}

// The port an agent's log says it listens on, or 0.
int listeningPort(const std::string &log)
{
    int port = 0;
    for (const std::string &line : readLines(log))
        if (line.rfind("listening tcp/", 0) == 0)
            port = atoi(line.c_str() + 14);
    return port;
}

// Another user listens on every one of the sixteen ports a launch looks at
// first: the program's launch goes on to a port the system hands out.
TEST(OtherUsers, PortsAnotherUserHoldsDoNotKeepTheUsersAgentFromStarting)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a program as another user";
    harness::Watchdog watchdog(120000, "held ports");
    harness::PrivateXvfb xvfb;
    ASSERT_TRUE(xvfb.started());
    const int base = freeRunOfSixteen();
    ASSERT_GT(base, 0);
    std::vector<agenttest::NobodysSockets::Port> ports;
    for (int port = base; port < base + 16; port++)
        ports.push_back({port, true});
    agenttest::NobodysSockets held(ports);
    ASSERT_TRUE(held.ready());
    harness::ScratchDirectory scratch("dps-held-ports");
    const std::string log = scratch / "agent.log";
    harness::ChildResult program = harness::runForked([&] {
        setenv("DISPLAY", xvfb.display().c_str(), 1);
        useAgent(log, -1, base);
        return addThroughAgent(xvfb.display());
    });
    agenttest::endLoggedAgents(log);
    EXPECT_EQ(program.output, "sum 7");
    const int port = listeningPort(log);
    EXPECT_TRUE(port > 0 && (port < base || port >= base + 16)) << fileText(log);
}

// A port free when the launch looks at it is another user's by the time
// the agent binds it (that user's program chose it at the same moment, and
// its agent has bound it but not yet listens): the agent says so, and the
// launch tries another port.
TEST(OtherUsers, APortTakenBeforeTheAgentBindsItIsTriedNoFurther)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a program as another user";
    harness::Watchdog watchdog(120000, "a port taken meanwhile");
    harness::PrivateXvfb xvfb;
    ASSERT_TRUE(xvfb.started());
    const int taken = harness::freePort(), base = freeRunOfSixteen();
    ASSERT_GT(base, 0);
    agenttest::NobodysSockets bound({{taken, false}});
    ASSERT_TRUE(bound.ready());
    harness::ScratchDirectory scratch("dps-port-race");
    const std::string log = scratch / "agent.log";
    harness::ChildResult program = harness::runForked([&] {
        setenv("DISPLAY", xvfb.display().c_str(), 1);
        useAgent(log, taken, base);
        return addThroughAgent(xvfb.display());
    });
    agenttest::endLoggedAgents(log);
    EXPECT_EQ(program.output, "sum 7") << fileText(log);
    std::string text = fileText(log);
    EXPECT_NE(text.find("its port is taken"), std::string::npos) << text;
    const int port = listeningPort(log);
    EXPECT_TRUE(port >= base && port < base + 16) << text;
}

// ---- Two users' programs on one display ----

// What a two-user client is told, through its environment.
std::string twoUsersSetting(const char *name)
{
    const char *value = getenv(name);
    return value ? value : "";
}

// One user's program: it finds this user's agent or launches one (told to
// put its socket in the given directory), draws a preview in a window of
// its own, writes what it drew to its result file, and ends once the end
// file appears. The test runs it, as each user, through this filter.
TEST(TwoUsers, DISABLED_Client)
{
    const std::string out = twoUsersSetting("TWO_USERS_OUT"),
                      end = twoUsersSetting("TWO_USERS_END");
    ASSERT_FALSE(out.empty());
    Display *dpy = XOpenDisplay(twoUsersSetting("TWO_USERS_DISPLAY").c_str());
    ASSERT_NE(dpy, nullptr);
    static std::string agent = twoUsersSetting("TWO_USERS_AGENT");
    static std::string logOption = "-log", log = twoUsersSetting("TWO_USERS_LOG");
    static std::string socketsOption = "-sockets", sockets = twoUsersSetting("TWO_USERS_SOCKETS");
    static char *extra[] = {&logOption[0], &log[0], &socketsOption[0], &sockets[0], nullptr};
    DPSInitialize();
    DPSSetErrorBackstop(recordError);
    DPSSetTextBackstop(recordBackstopText);
    XDPSNXSetClientArg(XDPSNX_ARG_EXECUTABLE, &agent[0]);
    XDPSNXSetClientArg(XDPSNX_ARG_EXTRA_ARGS, extra);
    XDPSNXSetClientArg(XDPSNX_ARG_AUTO_LAUNCH, reinterpret_cast<void *>(intptr_t(1)));
    DPSCAPSetSocketDirectory(sockets.c_str());
    DPSCAPSetPortBase(atoi(twoUsersSetting("TWO_USERS_PORTBASE").c_str()));
    // Started with the other user's program, both wait for the word to go.
    const std::string go = twoUsersSetting("TWO_USERS_GO");
    for (int i = 0; i < 1200 && !go.empty() && access(go.c_str(), F_OK) != 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const int width = 300, height = 80;
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, width, height, 0, 0, white);
    XSelectInput(dpy, w, ExposureMask);
    XMapWindow(dpy, w);
    XEvent ev;
    XWindowEvent(dpy, w, ExposureMask, &ev);
    DPSContext ctx = XDPSCreateSimpleContext(dpy, w, DefaultGC(dpy, DefaultScreen(dpy)), 0, height,
                                             recordText, recordError, nullptr);
    long drawn = 0;
    if (ctx) {
        DPSPrintf(ctx, "/NimbusSans-Bold 40 selectfont 10 20 moveto (Preview) show\n");
        DPSWaitContext(ctx);
        XSync(dpy, False);
        if (XImage *image = XGetImage(dpy, w, 0, 0, width, height, AllPlanes, ZPixmap)) {
            for (int y = 0; y < height; y++)
                for (int x = 0; x < width; x++)
                    drawn += (XGetPixel(image, x, y) & 0xFFFFFF) == black;
            XDestroyImage(image);
        }
    }
    std::ofstream(out) << (ctx ? "drew " + std::to_string(drawn) : std::string("no context"))
                       << "\n" << backstopText;
    for (int i = 0; i < 1200 && access(end.c_str(), F_OK) != 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (ctx)
        DPSDestroySpace(ctx->space);
    XCloseDisplay(dpy);
}

// Two users' programs on one display, each after the other has started and
// while it still runs, and both at the same moment looking at the same
// ports: each gets Display PostScript through an agent of its own user,
// whoever came first and made the socket directory, every time.
TEST(TwoUsers, BothUsersProgramsOnOneDisplayDrawPreviews)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a program as another user";
    harness::Watchdog watchdog(240000, "two users");
    harness::PrivateXvfb xvfb;
    ASSERT_TRUE(xvfb.started());
    char dir[] = "/tmp/dps-two-users-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string scratch = dir;
    // What the test makes goes however it ends: the folder, and the other
    // user's launch lock when the library made it here.
    struct Cleanup {
        std::string scratch, lock;
        bool lockWasThere;
        ~Cleanup()
        {
            harness::runChild({"rm", "-rf", scratch});
            if (!lockWasThere)
                unlink(lock.c_str());
        }
    } cleanup{scratch, "/tmp/.DPSNX-launch-65534", access("/tmp/.DPSNX-launch-65534", F_OK) == 0};
    // The other user runs copies of this program and of the agent kept in a
    // folder of its own (the build's may be closed to it); both users write
    // their logs and results into a folder open to all, as /tmp.
    const std::string theirs = scratch + "/nobody", shared = scratch + "/shared";
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    const std::string program(self, size_t(length));
    const std::string agent = getenv("DPS_AGENT") ? getenv("DPS_AGENT") : "";
    ASSERT_FALSE(agent.empty());
    ASSERT_EQ(chmod(dir, 0755), 0);
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(shared.c_str(), 0), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_TRUE(harness::runChild({"cp", program, theirs + "/client"}).exitCode == 0);
    ASSERT_TRUE(harness::runChild({"cp", agent, theirs + "/dpsnx.agent"}).exitCode == 0);
    ASSERT_EQ(mkdir((theirs + "/home").c_str(), 0700), 0);
    ASSERT_TRUE(harness::runChild({"chown", "-R", "nobody:nogroup", theirs}).exitCode == 0);

    struct User {
        std::string name, program, agent;
    };
    const User root = {"root", program, agent};
    const User nobody = {"nobody", theirs + "/client", theirs + "/dpsnx.agent"};
    struct Round {
        std::string name;
        std::vector<User> order;
        bool together;
    } rounds[] = {
        {"root first", {root, nobody}, false},
        {"nobody first", {nobody, root}, false},
        {"together 1", {root, nobody}, true},
        {"together 2", {nobody, root}, true},
        {"together 3", {root, nobody}, true},
    };
    int n = 0;
    for (const Round &r : rounds) {
        const std::vector<User> &order = r.order;
        const std::string round = shared + "/round" + std::to_string(n++);
        SCOPED_TRACE(r.name);
        ASSERT_EQ(mkdir(round.c_str(), 0), 0);
        ASSERT_EQ(chmod(round.c_str(), 01777), 0);
        const std::string sockets = round + "/sockets", end = round + "/end", go = round + "/go";
        // Together, they look at the same ports first.
        const int sharedBase = r.together ? freeRunOfSixteen() : 0;
        std::vector<pid_t> clients;
        std::vector<std::string> outs, logs;
        for (const User &user : order) {
            const std::string out = round + "/" + user.name + ".out";
            const std::string log = round + "/" + user.name + ".log";
            // Each user's home, where its agents keep the authority its
            // programs prove themselves with.
            const std::string home = user.name == "root" ? twoUsersSetting("HOME")
                                                         : theirs + "/home";
            std::vector<std::string> argv;
            if (user.name != "root")
                argv = {"runuser", "-u", user.name, "--"};
            argv.push_back("env");
            argv.push_back("-i");
            for (const std::string &v : harness::childEnvironment(
                     {"HOME=" + home, "TWO_USERS_OUT=" + out, "TWO_USERS_END=" + end,
                      "TWO_USERS_LOG=" + log,
                      "TWO_USERS_DISPLAY=" + xvfb.display(), "DISPLAY=" + xvfb.display(),
                      "TWO_USERS_AGENT=" + user.agent, "TWO_USERS_SOCKETS=" + sockets,
                      "TWO_USERS_PORTBASE=" +
                          std::to_string(r.together ? sharedBase : harness::freePort()),
                      r.together ? "TWO_USERS_GO=" + go : "TWO_USERS_GO", "DPSNXHOST"}))
                argv.push_back(v);
            argv.push_back(user.program);
            argv.push_back("--gtest_also_run_disabled_tests");
            argv.push_back("--gtest_filter=TwoUsers.DISABLED_Client");
            clients.push_back(harness::startChild(argv, round + "/" + user.name + ".stdout"));
            outs.push_back(out);
            logs.push_back(log);
            // The first is under way, its agent running, when the second starts.
            for (int i = 0; i < 1200 && !r.together && fileText(out).empty() &&
                            waitpid(clients.back(), nullptr, WNOHANG) == 0;
                 i++)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (r.together) {
            std::ofstream(go) << "go\n";
            for (size_t i = 0; i < outs.size(); i++)
                for (int wait = 0; wait < 1200 && fileText(outs[i]).empty() &&
                                   waitpid(clients[i], nullptr, WNOHANG) == 0;
                     wait++)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::ofstream(end) << "end\n";
        for (pid_t pid : clients)
            waitpid(pid, nullptr, 0);
        for (const std::string &log : logs)
            agenttest::endLoggedAgents(log);
        for (size_t i = 0; i < order.size(); i++) {
            SCOPED_TRACE(order[i].name);
            std::string result = fileText(outs[i]);
            EXPECT_EQ(result.compare(0, 5, "drew "), 0)
                << result << fileText(round + "/" + order[i].name + ".stdout");
            EXPECT_GT(atol(result.c_str() + 5), 100);
        }
        // Whoever came first made the directory, sticky and open to all.
        struct stat info;
        ASSERT_EQ(lstat(sockets.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 01777u);
        if (!r.together) {
            EXPECT_EQ(info.st_uid, order[0].name == "root" ? 0u : 65534u);
        }
    }
}

} // namespace
