// Finding an agent for a display: the program's own setting, DPSNXHOST, the
// agents that advertise themselves on the display's root window, or the
// resource xdpsnx.agenthost; and a free port for an agent to be started on.
#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DPSCAP.h"
#include "XDPSPrivate.h"

namespace {

// Tries the sources for an agent in a fixed order and stops at the first that yields one: the
// program's own setting, DPSNXHOST, the billboard, then the resource. XDPSNXFindNX returns 0 with
// host, transport and port filled in, 1 when no source has an agent, and 2 when DPSNXHOST cannot
// be parsed. Windows on the billboard can vanish at any time, so they are read under an error
// handler that stores into recordedError, which is cleared before such reads and tested after
// them. Port recommendation stands apart from the search and works by trial binds.
int recordedError = 0;

// Xlib's default handler ends the process on a protocol error. With this one installed, a listed
// window that no longer exists only leaves its error code behind.
int recordError(Display *, XErrorEvent *event)
{
    recordedError = event->error_code;
    return 0;
}

// A property read whole, of the expected type only.
bool readProperty(Display *dpy, Window w, Atom property, Atom type, int format,
                  std::vector<unsigned char> *data, unsigned long *items)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char *value = nullptr;
    // The length counts 32-bit units, so one call fetches the whole property. On a type mismatch
    // Xlib still returns Success but no data, hence the checks on type and format as well.
    int status = XGetWindowProperty(dpy, w, property, 0, 0x1fffffff, False, type, &actualType,
                                    &actualFormat, &count, &after, &value);
    bool ok = status == Success && actualType == type && actualFormat == format && value;
    if (ok) {
        // Xlib hands out format 32 items as C longs, whatever their width: where a long has 8
        // bytes, 3 items fill 24 bytes, not 12.
        size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        data->assign(value, value + count * unit);
        *items = count;
    }
    if (value)
        XFree(value);
    return ok;
}

// The data must come from a format 32 read of the same item count, since nothing here checks its
// length.
std::vector<long> longs(const std::vector<unsigned char> &data, unsigned long items)
{
    std::vector<long> out(items);
    if (items)
        memcpy(out.data(), data.data(), items * sizeof(long));
    return out;
}

struct Candidate {
    Window window;
    long willingness;
};

std::string thisHost()
{
    char name[256];
    N_XGetHostname(name, sizeof name);
    return name;
}

// What an agent window says of the agent.
struct Advertised {
    long willingness = 0;
    // An unreadable agent still keeps its place in the order. If it comes first, the billboard
    // yields no agent rather than the next one.
    bool readable = false;
    int transport = 0;
    int port = 0;
    std::string host;
};

// Its transport, port and host; false when any cannot be read.
bool readAdvertised(Display *dpy, Window w, Atom transportAtom, Atom hostAtom, Advertised *out)
{
    std::vector<unsigned char> info, name;
    unsigned long infoItems = 0, nameItems = 0;
    recordedError = 0;
    // The caller must have recordError installed. Each property read waits for its reply, so an
    // error from either read has arrived by the time recordedError is tested at the end.
    bool ok = transportAtom != None && hostAtom != None &&
              readProperty(dpy, w, transportAtom, XA_INTEGER, 32, &info, &infoItems) &&
              infoItems >= 2 && readProperty(dpy, w, hostAtom, XA_STRING, 8, &name, &nameItems) &&
              recordedError == 0;
    recordedError = 0;
    if (!ok)
        return false;
    std::vector<long> values = longs(info, infoItems);
    out->transport = int(values[0]);
    out->port = int(values[1]);
    out->host.assign(name.begin(), name.end());
    out->host = out->host.c_str(); // up to a NUL, if the property holds one
    return true;
}

// Whether an advertised agent runs on this machine as another user: the
// owner of its TCP listener, or of its socket when it has only that.
bool anotherUsersAgent(const Advertised &a)
{
    // Ownership can only be looked up on this machine, so an agent on another host is never
    // reported as another user's. The same goes for a local one whose owner cannot be determined.
    if (a.host != thisHost())
        return false;
    uid_t owner = 0;
    bool known = false;
    if (a.transport == DPSCAP_TRANS_TCP) {
        known = DPSCAPListenerOwner(a.port, &owner) == 0;
    } else if (a.transport == DPSCAP_TRANS_UNIX) {
        struct stat st;
        std::string path =
            std::string(DPSCAPSocketDirectory()) + "/AGENT_" + std::to_string(a.port);
        // Because lstat does not follow links, a symbolic link under this name fails the socket
        // test and leaves the owner unknown.
        known = lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
        owner = st.st_uid;
    }
    return known && owner != geteuid();
}

// The most willing agent on the billboard, which is cleaned of windows that
// are listed twice or gone. The server is grabbed meanwhile.
bool readBillboard(Display *dpy, char **host, int *transport, int *port)
{
    // The lookup does not create the atom: None means no client has ever used the name on this
    // server, so there is no billboard to read.
    Atom board = XInternAtom(dpy, "_VOREL_DPS_NX_BILLBOARD", True);
    if (board == None)
        return false;
    Window root = DefaultRootWindow(dpy);
    // The grab keeps other clients from changing the list between the read and the rewrite below.
    // Each return after this point has to ungrab and flush.
    XGrabServer(dpy);
    XSync(dpy, False);
    std::vector<unsigned char> data;
    unsigned long items = 0;
    if (!readProperty(dpy, root, board, XA_WINDOW, 32, &data, &items)) {
        XUngrabServer(dpy);
        XFlush(dpy);
        return false;
    }
    std::vector<long> listed = longs(data, items);
    Atom willingnessAtom = XInternAtom(dpy, "_VOREL_DPS_NX_WILLINGNESS_PROP", True);

    // The handler is global to the process, so the previous one is put back as soon as the windows
    // have been read.
    XErrorHandler previous = XSetErrorHandler(recordError);
    std::vector<Window> kept;
    std::vector<Candidate> sorted;
    bool dropped = false;
    for (long entry : listed) {
        Window w = Window(entry);
        bool seen = false;
        for (Window k : kept)
            seen = seen || k == w;
        recordedError = 0;
        std::vector<unsigned char> value;
        unsigned long count = 0;
        // A repeated window is not read again: for the list A, B, A the second A only sets
        // dropped. If the willingness atom does not exist, no entry counts as readable and the
        // whole billboard property is deleted.
        bool readable = !seen && willingnessAtom != None &&
                        readProperty(dpy, w, willingnessAtom, XA_INTEGER, 32, &value, &count) &&
                        count >= 1 && recordedError == 0;
        recordedError = 0;
        if (!readable) {
            dropped = true;
            continue;
        }
        kept.push_back(w);
        Candidate c = {w, longs(value, count)[0]};
        // Keeps the list in descending willingness. The comparison is strict, so among equals the
        // one listed later goes first: with 5 and 3 in place, a new 5 lands in front of both.
        auto at = sorted.begin();
        while (at != sorted.end() && at->willingness > c.willingness)
            ++at;
        sorted.insert(at, c);
    }
    XSetErrorHandler(previous);
    if (dropped) {
        if (!kept.empty()) {
            // The survivors are written back in their listed order, not by willingness, and as
            // longs because Xlib expects that for format 32.
            std::vector<long> remaining(kept.begin(), kept.end());
            XChangeProperty(dpy, root, board, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(remaining.data()),
                            int(remaining.size()));
        } else {
            XDeleteProperty(dpy, root, board);
        }
    }

    // An agent of another user on this machine serves only that user: it is
    // passed by, as if it were not on the billboard.
    Atom transportAtom = XInternAtom(dpy, "_VOREL_DPS_NX_TRANSPORT_INFO_PROP", True);
    Atom hostAtom = XInternAtom(dpy, "_VOREL_DPS_NX_HOST_NAME_PROP", True);
    std::vector<Advertised> usable;
    previous = XSetErrorHandler(recordError);
    for (const Candidate &c : sorted) {
        Advertised a;
        a.willingness = c.willingness;
        a.readable = readAdvertised(dpy, c.window, transportAtom, hostAtom, &a);
        // Without a readable host and port there is no owner to look up, so an unreadable agent is
        // kept.
        if (!a.readable || !anotherUsersAgent(a))
            usable.push_back(a);
    }
    XSetErrorHandler(previous);

    bool found = false;
    // The order is descending, so a first entry below 1 means that all the others are below 1 too.
    if (!usable.empty() && usable.front().willingness < 1) {
        DPSWarnProc(nullptr,
                    "Found agent(s) for display, but none willing to accept connections.\n");
    } else if (!usable.empty() && usable.front().readable) {
        const Advertised &best = usable.front();
        *transport = best.transport;
        *port = best.port;
        // A local TCP agent is reached through its Unix socket instead, under the same port
        // number.
        if (*transport == DPSCAP_TRANS_TCP && best.host == thisHost())
            *transport = DPSCAP_TRANS_UNIX;
        *host = strdup(best.host.c_str());
        found = true;
    }
    // The flush sends the ungrab at once. Left in the output buffer, it would keep other clients
    // blocked.
    XUngrabServer(dpy);
    XFlush(dpy);
    return found;
}

XrmDatabase fileDatabase(const std::string &path)
{
    return path.empty() ? nullptr : XrmGetFileDatabase(path.c_str());
}

// The resource xdpsnx.agenthost from the files read in this order, later
// ones overriding earlier ones.
bool resourceHost(Display *dpy, DPSCAPHostSpec *spec)
{
    XrmInitialize();
    std::string home = DPSHomeDirectory();
    XrmDatabase db = fileDatabase("/usr/lib/X11/app-defaults/XDPSNX");
    XrmDatabase server = nullptr;
    // The user's defaults file is a substitute for the server's resource string: it is read only
    // when the server has none.
    if (const char *text = XResourceManagerString(dpy))
        server = XrmGetStringDatabase(text);
    else if (!home.empty())
        server = fileDatabase(home + "/.Xdefaults");
    // Merging lets the source override what db already holds and consumes the source, so db alone
    // is destroyed at the end.
    if (server)
        XrmMergeDatabases(server, &db);
    std::string environment;
    if (const char *path = getenv("XENVIRONMENT"))
        environment = path;
    else if (!home.empty())
        environment = home + "/.Xdefaults-" + thisHost();
    if (XrmDatabase env = fileDatabase(environment))
        XrmMergeDatabases(env, &db);
    bool found = false;
    if (db) {
        char *type = nullptr;
        XrmValue value;
        if (XrmGetResource(db, "xdpsnx.agenthost", "XDPSNX", &type, &value) && value.addr) {
            std::string text(value.addr, value.size ? value.size : strlen(value.addr));
            // The size of a string resource normally counts its terminating NUL, which is cut off
            // here. The text is a copy, as the value itself lives in the database.
            text = text.c_str();
            found = DPSCAPParseHostSpec(text.c_str(), spec) == 0;
        }
        XrmDestroyDatabase(db);
    }
    return found;
}

// A test's own base for free ports, away from the range the machine's
// agents use; 0 for none.
int testPortBase = 0;

int servicePort()
{
    servent *service = getservbyname("dpsnx", "tcp");
    return service ? ntohs(static_cast<uint16_t>(service->s_port)) : 0;
}

} // namespace

// The host is null or an allocated string that the caller frees, and is null on entry to every
// source. Transport and port mean something only when 0 is returned.
int XDPSNXFindNX(Display *dpy, char **host, int *transport, int *port)
{
    DPSCAPClientArgs *args = DPSCAPGetClientArgs();
    *host = nullptr;
    if (args->hostSet) {
        *host = args->host.host ? strdup(args->host.host) : nullptr;
        *transport = args->host.transport;
        *port = args->host.port;
        return 0;
    }
    if (const char *env = getenv("DPSNXHOST")) {
        DPSCAPHostSpec spec;
        if (DPSCAPParseHostSpec(env, &spec) != 0) {
            DPSWarnProc(nullptr, "Illegal syntax for DPSNXHOST");
            // Unlike 1, this result stops DPSCAPOpenAgent from launching an agent, so a mistyped
            // setting is not silently passed over.
            return 2;
        }
        *host = spec.host;
        *transport = spec.transport;
        *port = spec.port;
        return 0;
    }
    if (readBillboard(dpy, host, transport, port))
        return 0;
    DPSCAPHostSpec spec;
    if (resourceHost(dpy, &spec)) {
        *host = spec.host;
        *transport = spec.transport;
        *port = spec.port;
        return 0;
    }
    return 1;
}

void DPSCAPSetPortBase(int port)
{
    testPortBase = port > 0 ? port : 0;
}

int XDPSNXRecommendPort(int transport)
{
    // A TCP port is probed for the Unix transport too, since an agent launched for it is also
    // given a tcp port argument.
    if (transport != DPSCAP_TRANS_UNIX && transport != DPSCAP_TRANS_TCP)
        return -1;
    int base = testPortBase ? testPortBase : servicePort();
    if (base == 0)
        base = DPSCAP_DEFAULT_PORT;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        DPSWarnProc(nullptr, "Creating TCP socket while recommending port\n");
        return -1;
    }
    int one = 1;
    // Lets the bind succeed on a port that only has old connections winding down, while one with a
    // listener still counts as taken.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    linger noLinger = {0, 0};
    if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger) < 0)
        DPSWarnProc(nullptr, "Couldn't set TCP SO_DONTLINGER while recommending port.");
    int result = -1;
    bool allTaken = true;
    // Tries base to base + 15, cut off at the highest port: a base of 65530 gives six tries. A
    // failed bind leaves the socket unbound, so the same one serves for the next port.
    for (int port = base; port < base + 16 && port <= 65535; port++) {
        sockaddr_in addr;
        memset(&addr, 0, sizeof addr);
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
            result = port;
            break;
        }
        // Any other failure, such as lacking permission for a low port, ends the search and also
        // rules out the fallback below.
        if (errno != EADDRINUSE) {
            DPSWarnProc(nullptr, "Binding TCP socket while recommending port.\n");
            allTaken = false;
            break;
        }
    }
    // Other users may hold every one of the sixteen: a port the system
    // hands out then, which no fixed range of theirs can hold.
    if (result < 0 && allTaken) {
        // The port stays zero from the memset, which asks the system to choose one; getsockname
        // then tells which.
        sockaddr_in addr;
        memset(&addr, 0, sizeof addr);
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t length = sizeof addr;
        int any = socket(AF_INET, SOCK_STREAM, 0);
        if (any >= 0 && bind(any, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
            getsockname(any, reinterpret_cast<sockaddr *>(&addr), &length) == 0)
            result = ntohs(addr.sin_port);
        if (any >= 0)
            close(any);
    }
    // Closing releases the port so that the agent can bind it. Nothing reserves it in between, and
    // callers must expect it to be taken by then.
    close(fd);
    return result;
}
