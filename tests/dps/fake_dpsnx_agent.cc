// A scripted Display PostScript agent for the transport tests: it accepts
// (or refuses) the set-up, answers the requests that have replies, keeps a
// log of every request, holds a paused context's input until its RESUME
// arrives through the X server, and answers through the X server with the
// agent's ClientMessages as the lines of FakeScript.h ask. It draws nothing.
//
//   fake_dpsnx_agent tcp/PORT [--log FILE] [--unix] [--socket-dir DIR]
//                    [--refuse REASON] [--listen-after MS] [--billboard WILLINGNESS]
//                    [--mute] [--ignore-sync]
//
// --mute accepts connections and never answers them, not even the set-up;
// --ignore-sync answers everything but the sync notes (a hung agent).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "FakeScript.h"

// Xlib's internals give a GC's id; its min and max would hide the standard ones.
#include <X11/Xatom.h>
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

FILE *logFile = nullptr;

// Does nothing without a log file. Each line is flushed at once, so a process reading the log sees
// it while the agent runs, and it outlasts _exit or a kill.
void logLine(const char *format, ...)
{
    if (!logFile)
        return;
    va_list ap;
    va_start(ap, format);
    vfprintf(logFile, format, ap);
    va_end(ap);
    fputc('\n', logFile);
    fflush(logFile);
}

// memcpy because the field may lie at any address. The bytes are taken in this machine's own
// order; the order byte of the set-up is logged but swaps nothing.
uint16_t get16(const unsigned char *p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

uint32_t get32(const unsigned char *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

void put32(unsigned char *p, uint32_t v)
{
    memcpy(p, &v, 4);
}

// Blocks until all n bytes are in, since one read on a stream may return fewer. End of stream or
// an error gives false, even after part of the data.
bool readAll(int fd, void *buf, size_t n)
{
    char *p = static_cast<char *>(buf);
    while (n > 0) {
        ssize_t r = read(fd, p, n);
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// MSG_NOSIGNAL turns a write to a client that has gone into an error instead of a SIGPIPE that
// would end the agent. The caller isn't told; the rest is dropped.
void writeAll(int fd, const void *buf, size_t n)
{
    const char *p = static_cast<const char *>(buf);
    while (n > 0) {
        ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
        if (r <= 0)
            return;
        p += r;
        n -= size_t(r);
    }
}

const char *const atomNames[] = {
    "_VOREL_DPSCAP_TYPE_PSOUTPUT", "_VOREL_DPSCAP_TYPE_PSOUTPUT_WITH_LEN",
    "_VOREL_DPSCAP_TYPE_PSSTATUS", "_VOREL_DPSCAP_TYPE_NOOP",
    "_VOREL_DPSCAP_TYPE_SYNC",     "_VOREL_DPSCAP_TYPE_XERROR",
    "_VOREL_DPSCAP_TYPE_PSREADY",  "_VOREL_DPSCAP_TYPE_RESUME",
};
// Indices into atomNames and Client::atoms, so both lists must keep the same order.
enum { PSOUTPUT, WITH_LEN, PSSTATUS, NOOP, SYNC, XERROR, PSREADY, RESUME };

struct Context {
    // The last pause note and the last resume; a resume may come through the
    // X server before its note comes on the connection.
    uint32_t pausedAt = 0;
    uint32_t resumedAt = 0;
    // With resume 4 seen, note 5 makes the numbers differ and input is held until resume 5. If
    // resume 5 comes first, they differ until note 5 arrives and makes them equal, so input behind
    // the note runs at once.
    bool paused() const { return pausedAt != resumedAt; }
    // Input that came while paused, joined in order of arrival and run as one piece on the resume.
    std::string held;
    // Once set by the script it stays set for this context.
    bool silent = false;
};

// One accepted connection, with the agent's own X connection to the display that client named. An
// fd of -1 marks it for removal at the end of main's round.
struct Client {
    int fd = -1;
    // The set-up counts as 1 and each request adds one; replies carry the low 16 bits.
    unsigned sequence = 0;
    Display *dpy = nullptr;
    Window clientWindow = 0;
    Window agentWindow = 0;
    Atom atoms[8] = {};
    std::map<uint32_t, Context> contexts;
    uint32_t nextContextId = 1;
};

// Owns its clients: main adds them after a successful setUp and deletes them in its sweep.
std::vector<Client *> clients;
// Cleared by serverHasGC before its probe and set by recordXError if the server rejects the id.
int badGC = 0;
bool ignoreSync = false;

// Stands in for Xlib's default handler, which would end the process on the first error. Only BadGC
// leaves a trace.
int recordXError(Display *, XErrorEvent *e)
{
    if (e->error_code == BadGC)
        badGC = 1;
    return 0;
}

// With an event mask of 0 the X server delivers the event to the client that created the window.
// The flush matters because main may block in poll next, with the event still in Xlib's buffer.
void message(Client &c, int type, const long data[5])
{
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = c.clientWindow;
    ev.xclient.message_type = c.atoms[type];
    ev.xclient.format = 32;
    for (int i = 0; i < 5; i++)
        ev.xclient.data.l[i] = data[i];
    XSendEvent(c.dpy, c.clientWindow, False, 0, &ev);
    XFlush(c.dpy);
}

// Output bytes in the order the data words carry them on the wire.
void output(Client &c, uint32_t cxid, const std::string &bytes, bool withLength, int lengthByte)
{
    // Twenty bytes make five 32-bit words: the context's id in bytes 0 to 3 and up to 16 bytes of
    // text after it. With a length, byte 19 holds the count instead, so only 15 bytes of text
    // remain. For "withlen 5" the final f of the text gives way to the 5.
    unsigned char data[20] = {};
    put32(data, cxid);
    memcpy(data + 4, bytes.data(), bytes.size() < 16 ? bytes.size() : 16);
    if (withLength)
        data[19] = static_cast<unsigned char>(lengthByte);
    // Xlib takes format 32 data as longs, which may be 8 bytes wide, so each 32-bit word is
    // widened by itself rather than copied as a block.
    long words[5];
    for (int i = 0; i < 5; i++)
        words[i] = long(get32(data + 4 * i));
    message(c, withLength ? WITH_LEN : PSOUTPUT, words);
}

// Carries out the script commands found in the input, in their order. Called straight from a
// GiveInput, or from handleXEvents for input that was held.
void run(Client &c, uint32_t cxid, const std::string &input)
{
    Context &ctx = c.contexts[cxid];
    // Only the first 40 bytes, with unprintable ones as dots, so that a newline in the input can't
    // split the log line.
    std::string shown;
    for (char ch : input.substr(0, 40))
        shown += ch >= 32 && ch < 127 ? ch : '.';
    logLine("Run cxid=%x %s", cxid, shown.c_str());
    for (const fakescript::Command &cmd : fakescript::commands(input)) {
        if (cmd.verb == "wait") {
            if (!ctx.silent)
                output(c, cxid, fakescript::tagZeroReply(), false, 0);
        } else if (cmd.verb == "print") {
            // Full pieces of 16 go without a length and the rest, at most 15 bytes, with one. 44
            // bytes make two full messages and one of 12; 32 bytes make two and no third.
            size_t at = 0;
            for (; at + 16 <= cmd.arg.size(); at += 16)
                output(c, cxid, cmd.arg.substr(at, 16), false, 0);
            if (at < cmd.arg.size())
                output(c, cxid, cmd.arg.substr(at), true, int(cmd.arg.size() - at));
        } else if (cmd.verb == "withlen") {
            // The count is the script's, not the real length, so a test can send one above 15,
            // such as 200.
            output(c, cxid, "0123456789abcdef", true, atoi(cmd.arg.c_str()));
        } else if (cmd.verb == "status") {
            // Here the context's id is the second word; in the ready message below it is the
            // first.
            long words[5] = {atol(cmd.arg.c_str()), long(cxid), 0, 0, 0};
            message(c, PSSTATUS, words);
        } else if (cmd.verb == "ready") {
            long words[5] = {long(cxid), 10, 20, 30, 40};
            message(c, PSREADY, words);
        } else if (cmd.verb == "xerror") {
            long words[5] = {atol(cmd.arg.c_str()), 125, 4, 0x1234, 0};
            message(c, XERROR, words);
        } else if (cmd.verb == "silent") {
            ctx.silent = true;
        } else if (cmd.verb == "exit") {
            logLine("Exit");
            // Ends the process on the spot, without exit handlers or stdio flushing; the line
            // above is already in the log.
            _exit(0);
        }
    }
}

// Builds a 32-byte reply in which data[k] lands at byte k + 1, so data + 7 becomes byte 8. The
// sequence number then overwrites bytes 2 and 3, so data[1] and data[2] are lost. n may be at most
// 31.
void reply(Client &c, const unsigned char *data, size_t n)
{
    unsigned char unit[32] = {};
    unit[0] = 1;
    memcpy(unit + 1, data, n);
    uint16_t seq = uint16_t(c.sequence);
    memcpy(unit + 2, &seq, 2);
    writeAll(c.fd, unit, 32);
}

// Whether the server still knows a GC: a change to it is an error if not.
bool serverHasGC(Display *dpy, uint32_t gid)
{
    // The probe is a GC of the agent's own whose id is swapped for the one in question, so that
    // Xlib sends a change under that id.
    GC probe = XCreateGC(dpy, DefaultRootWindow(dpy), 0, nullptr);
    GContext own = probe->gid;
    // Brings in errors from earlier requests before the flag is cleared, so they aren't taken for
    // the probe's.
    XSync(dpy, False);
    badGC = 0;
    probe->gid = gid;
    // Xlib only records a value that differs from its cached one. A new GC has foreground 0, so
    // setting 1 leaves a change for XFlushGC to send.
    XSetForeground(dpy, probe, 1);
    XFlushGC(dpy, probe);
    // The round trip makes sure an error for the probe has reached recordXError before badGC is
    // read.
    XSync(dpy, False);
    // Without its own id back, XFreeGC would free the client's GC and leave the probe's behind.
    probe->gid = own;
    XFreeGC(dpy, probe);
    return !badGC;
}

// A ChangeGC carries one 32-bit value per set mask bit, lowest bit first, from byte 12 on. Mask
// 4e8002 has bits 1, 15, 17, 18, 19 and 22, so the value of bit 17 is the third, at byte 20.
void gcRequest(const unsigned char *req, size_t length)
{
    uint32_t gid = get32(req + 4), mask = get32(req + 8);
    std::string values;
    int index = 0;
    for (int bit = 0; bit < 23; bit++) {
        if (!(mask & (1u << bit)))
            continue;
        // Stops at the end of the request when the mask promises more values than were sent.
        if (12 + 4 * size_t(index) + 4 > length)
            break;
        // The index moves on for every set bit, also for those not logged, or later values would
        // be read from the wrong place.
        uint32_t v = get32(req + 12 + 4 * index++);
        if (bit == 17 || bit == 18 || bit == 19 || bit == 1)
            values += " bit" + std::to_string(bit) + "=" + std::to_string(int32_t(v));
    }
    logLine("ChangeGC gid=%x mask=%x%s", gid, mask, values.c_str());
}

// Reads one whole request, logs it and answers if its kind calls for that. False means the stream
// ended or the lengths don't fit, and main then closes the connection.
bool handleRequest(Client &c)
{
    unsigned char head[4];
    if (!readAll(c.fd, head, 4))
        return false;
    // The length field counts units of 4 bytes and includes these first 4, so a length of 0 can't
    // be valid.
    size_t length = size_t(get16(head + 2)) * 4;
    if (length < 4)
        return false;
    std::vector<unsigned char> req(length);
    memcpy(req.data(), head, 4);
    if (length > 4 && !readAll(c.fd, req.data() + 4, length - 4))
        return false;
    // Requests without a reply count too, since the client matches replies by this number.
    c.sequence++;
    const unsigned char *r = req.data();
    unsigned char data[31] = {};
    if (r[0] == 125) {
        uint32_t id = get32(r + 4);
        switch (r[1]) {
        case 2:
        case 13:
            logLine("CreateContext cxid=%x sxid=%x drawable=%x gc=%x x=%d y=%d cmap=%x", id,
                    get32(r + 8), get32(r + 12), get32(r + 16), int16_t(get16(r + 20)),
                    int16_t(get16(r + 22)), get32(r + 28));
            // Makes the context's entry, not paused and not silent, if there is none yet.
            c.contexts[id];
            put32(data + 7, c.nextContextId++);
            reply(c, data, sizeof data);
            break;
        case 3:
            logLine("CreateSpace sxid=%x", id);
            break;
        case 4: {
            uint32_t count = get32(r + 4), cxid = get32(r + 8);
            // The count is of bytes and the request is padded to whole units, so the request may
            // be longer than 12 + count but not shorter.
            if (12 + size_t(count) > length)
                return false;
            std::string input(reinterpret_cast<const char *>(r + 12), count);
            Context &ctx = c.contexts[cxid];
            logLine("GiveInput cxid=%x count=%u%s", cxid, count, ctx.paused() ? " held" : "");
            if (ctx.paused())
                ctx.held += input;
            else
                run(c, cxid, input);
            break;
        }
        case 5:
            logLine("GetStatus cxid=%x", id);
            // Ends up in byte 1 of the reply; the same status 2 that a Reset is answered with.
            data[0] = 2;
            reply(c, data, sizeof data);
            break;
        case 6:
            logLine("DestroySpace sxid=%x", id);
            break;
        case 7: {
            logLine("Reset cxid=%x", id);
            // A Reset has no reply on the connection; its answer is a status message through the X
            // server.
            long words[5] = {2, long(id), 0, 0, 0};
            message(c, PSSTATUS, words);
            break;
        }
        case 8:
            logLine("Notify cxid=%x type=%d", id, r[8]);
            break;
        case 12:
            logLine("SetStatusMask cxid=%x enable=%u disable=%u next=%u", id, get32(r + 8),
                    get32(r + 12), get32(r + 16));
            break;
        case 14:
            logLine("NotifyWhenReady cxid=%x", id);
            break;
        default:
            logLine("DPS minor=%d", r[1]);
            break;
        }
    } else if (r[0] == 126 && r[1] == 2) {
        uint32_t cxid = get32(r + 4), note = get32(r + 8), value = get32(r + 12);
        if (note == 3) {
            logLine("Sync n=%u%s", value, ignoreSync ? " ignored" : "");
            long words[5] = {long(value), 0, 0, 0, 0};
            // The answer repeats the number of the note. When sync is ignored the note is still
            // logged, so a test can see that it arrived.
            if (!ignoreSync)
                message(c, SYNC, words);
        } else if (note == 4) {
            logLine("Pause cxid=%x n=%u", cxid, value);
            c.contexts[cxid].pausedAt = value;
        } else if (note == 2) {
            // Asked while the note is being handled, so the log shows whether the client's FreeGC
            // reached the X server before the agent heard of it.
            bool freed = !serverHasGC(c.dpy, value);
            logLine("GCFreed gid=%x server-freed=%d", value, freed ? 1 : 0);
        } else {
            logLine("CAPNotify note=%u", note);
        }
    } else if (r[0] == 126 && r[1] == 3) {
        logLine("SetArg arg=%u value=%u", get32(r + 4), get32(r + 8));
    } else if (r[0] == X_ChangeGC) {
        gcRequest(r, length);
    } else if (r[0] == X_FreeGC) {
        logLine("FreeGC gid=%x", get32(r + 4));
    } else {
        logLine("Request major=%d minor=%d", r[0], r[1]);
    }
    return true;
}

// Takes every event waiting on the agent's X connection and acts on resumes only. A client without
// a display is passed over.
void handleXEvents(Client &c)
{
    while (c.dpy && XPending(c.dpy)) {
        XEvent ev;
        XNextEvent(c.dpy, &ev);
        if (ev.type != ClientMessage || ev.xclient.message_type != c.atoms[RESUME])
            continue;
        uint32_t cxid = uint32_t(ev.xclient.data.l[0]);
        uint32_t n = uint32_t(ev.xclient.data.l[1]);
        logLine("Resume cxid=%x n=%u", cxid, n);
        Context &ctx = c.contexts[cxid];
        ctx.resumedAt = n;
        // A resume with an older number leaves the context paused: with note 6 in, resume 5
        // releases nothing.
        if (!ctx.paused()) {
            std::string held;
            // Emptied before it runs, so the same input can't run again at the next resume.
            held.swap(ctx.held);
            if (!held.empty())
                run(c, cxid, held);
        }
    }
}

// The set-up: accepted with this agent's window, or refused with a reason.
bool setUp(Client &c, const char *refusal)
{
    unsigned char head[28];
    if (!readAll(c.fd, head, sizeof head))
        return false;
    size_t nameLength = get16(head + 12);
    // The name is sent padded to a multiple of 4, so 5 characters take 8 bytes. The padding must
    // be read too, or it would be taken for the first request; it is cut off below.
    std::string name((nameLength + 3) & ~size_t(3), '\0');
    if (!readAll(c.fd, &name[0], name.size()))
        return false;
    name.resize(nameLength);
    c.sequence = 1;
    c.clientWindow = get32(head + 24);
    logLine("Setup order=%c proto=%d dps=%u window=%s display=%s", head[0], head[1],
            get32(head + 4), c.clientWindow ? "set" : "none", name.c_str());
    if (refusal) {
        std::string reason = refusal;
        // A first byte of 0 means refused. The second holds the reason's real length, while the
        // text after it is padded: 9 bytes are sent as 12.
        unsigned char answer[12] = {0, static_cast<unsigned char>(reason.size())};
        writeAll(c.fd, answer, sizeof answer);
        reason.resize((reason.size() + 3) & ~size_t(3), '\0');
        writeAll(c.fd, reason.data(), reason.size());
        return false;
    }
    c.dpy = XOpenDisplay(name.c_str());
    if (!c.dpy) {
        logLine("Cannot open %s", name.c_str());
        return false;
    }
    XInternAtoms(c.dpy, const_cast<char **>(atomNames), 8, False, c.atoms);
    c.agentWindow = XCreateSimpleWindow(c.dpy, DefaultRootWindow(c.dpy), 0, 0, 1, 1, 0, 0, 0);
    // The window must exist at the X server before the client is told its id, as the client may
    // send to it over a different connection.
    XSync(c.dpy, False);
    unsigned char answer[28] = {1};
    put32(answer + 4, 9);
    put32(answer + 8, 3);
    put32(answer + 12, 128);
    put32(answer + 16, 4);
    put32(answer + 20, uint32_t(c.agentWindow));
    memcpy(answer + 24, "IEEE", 4);
    writeAll(c.fd, answer, sizeof answer);
    return true;
}

int listenTcp(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    // Lets a new agent take a port on which connections of an earlier one still linger.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    // Listens on all interfaces, as clients come by host name as well as by 127.0.0.1.
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(uint16_t(port));
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        logLine("Cannot listen on port %d", port);
        exit(2);
    }
    return fd;
}

int listenUnix(int port, const std::string &dir)
{
    // Made as the real agent makes it, open to every user's agent: a test
    // run first on a fresh machine must not close it to the others.
    if (mkdir(dir.c_str(), 01777) == 0)
        chmod(dir.c_str(), 01777);
    std::string path = dir + "/AGENT_" + std::to_string(port);
    // A socket file left by an earlier agent on this port would make bind fail.
    unlink(path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        logLine("Cannot listen on %s", path.c_str());
        exit(2);
    }
    return fd;
}

void advertise(int willingness, int port)
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return;
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    // Xlib reads format 32 property data as longs, whatever their size, hence the types of will,
    // transport and entry.
    long will = willingness;
    long transport[2] = {1, port};
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    XChangeProperty(dpy, w, XInternAtom(dpy, "_VOREL_DPS_NX_WILLINGNESS_PROP", False),
                    XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char *>(&will), 1);
    XChangeProperty(dpy, w, XInternAtom(dpy, "_VOREL_DPS_NX_TRANSPORT_INFO_PROP", False),
                    XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char *>(transport),
                    2);
    XChangeProperty(dpy, w, XInternAtom(dpy, "_VOREL_DPS_NX_HOST_NAME_PROP", False), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<unsigned char *>(host), int(strlen(host)));
    long entry = long(w);
    // Done after the window's own properties are set, so whoever finds the window here finds it
    // complete. Appending keeps the entries of other agents.
    XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_VOREL_DPS_NX_BILLBOARD", False),
                    XA_WINDOW, 32, PropModeAppend, reinterpret_cast<unsigned char *>(&entry), 1);
    XSync(dpy, False);
    // The connection stays open: the window lives as long as the agent.
}

} // namespace

int main(int argc, char **argv)
{
    int port = -1;
    const char *refusal = nullptr;
    bool unixSocket = false;
    int listenAfter = 0;
    // Below 0 means no advertisement; 0 is still advertised.
    int willingness = -1;
    bool mute = false;
    std::vector<int> unanswered;
    std::string socketDir = "/tmp/.DPSNX-unix";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a.rfind("tcp/", 0) == 0)
            port = atoi(a.c_str() + 4);
        else if (a == "--log" && i + 1 < argc)
            logFile = fopen(argv[++i], "a");
        else if (a == "--refuse" && i + 1 < argc)
            refusal = argv[++i];
        else if (a == "--unix")
            unixSocket = true;
        else if (a == "--listen-after" && i + 1 < argc)
            listenAfter = atoi(argv[++i]);
        else if (a == "--socket-dir" && i + 1 < argc)
            socketDir = argv[++i];
        else if (a == "--billboard" && i + 1 < argc)
            willingness = atoi(argv[++i]);
        else if (a == "--mute")
            mute = true;
        else if (a == "--ignore-sync")
            ignoreSync = true;
    }
    if (port <= 0)
        return 2;
    // Must come before the first XOpenDisplay use, so that no X error meets the default handler.
    XSetErrorHandler(recordXError);
    if (listenAfter > 0)
        usleep(useconds_t(listenAfter) * 1000);
    // Until this point a connection to the port is refused, which is what --listen-after gives a
    // test.
    std::vector<int> listeners = {listenTcp(port)};
    if (unixSocket)
        listeners.push_back(listenUnix(port, socketDir));
    if (willingness >= 0)
        advertise(willingness, port);
    // When, on the machine's monotonic clock (milliseconds), so that a test
    // can tell the time to listen from the time after it.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Written once the sockets listen, so a reader that sees this line can connect. 12 s and
    // 345678901 ns give at=12345.
    logLine("Listening port=%d pid=%d at=%lld", port, int(getpid()),
            static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);

    for (;;) {
        // Rebuilt each round: the listeners first, then for each client its socket and, if it has
        // a display, its X connection. The walk after poll relies on this order.
        std::vector<pollfd> fds;
        for (int l : listeners)
            fds.push_back({l, POLLIN, 0});
        for (Client *c : clients) {
            fds.push_back({c->fd, POLLIN, 0});
            if (c->dpy)
                fds.push_back({ConnectionNumber(c->dpy), POLLIN, 0});
        }
        // Xlib may have read events into its queue during an earlier round trip. poll wouldn't
        // report those, so they are handled before it blocks.
        for (Client *c : clients)
            handleXEvents(*c);
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        size_t at = listeners.size();
        size_t existing = clients.size(); // those that have entries in fds
        for (size_t li = 0; li < listeners.size(); li++) {
            int l = listeners[li];
            if ((fds[li].revents & POLLIN) && mute) {
                // Held open and never read: the client waits on an answer.
                int fd = accept(l, nullptr, nullptr);
                if (fd >= 0) {
                    unanswered.push_back(fd);
                    logLine("Accepted, answering nothing");
                }
            } else if (fds[li].revents & POLLIN) {
                Client *c = new Client;
                c->fd = accept(l, nullptr, nullptr);
                // setUp reads the whole set-up here, so other clients wait until it is done.
                if (c->fd >= 0 && setUp(*c, refusal)) {
                    clients.push_back(c);
                } else {
                    if (c->fd >= 0)
                        close(c->fd);
                    delete c;
                }
            }
        }
        for (size_t i = 0; i < existing; i++) {
            Client *c = clients[i];
            short socketEvents = fds[at++].revents;
            // Steps over the X connection's entry; its events are picked up by handleXEvents below
            // whatever poll said.
            if (c->dpy)
                at++;
            if (socketEvents & (POLLIN | POLLHUP)) {
                // One request per round. More input stays in the socket, and poll reports it again
                // at once.
                if (!handleRequest(*c)) {
                    logLine("Closed");
                    close(c->fd);
                    c->fd = -1;
                }
            }
            handleXEvents(*c);
        }
        // Removal waits until the walk is over, so that clients and fds stay in step. Closing the
        // display also destroys the agent's window.
        for (auto it = clients.begin(); it != clients.end();) {
            if ((*it)->fd < 0) {
                if ((*it)->dpy)
                    XCloseDisplay((*it)->dpy);
                delete *it;
                it = clients.erase(it);
            } else {
                ++it;
            }
        }
    }
}
