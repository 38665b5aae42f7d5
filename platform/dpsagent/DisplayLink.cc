/*
 * Holds one Xlib connection with its own small window, and keeps on it GCs that stand in for GCs
 * owned by other clients. Forwarded values are merged into a shadow per client GC by changeGC, and
 * reach the server only when gcFor hands out a GC to draw with. X errors enter through the static
 * handleError, which finds the link by its Display and passes the error to the innermost trap or
 * to the installed handler. Outgoing messages wait in Xlib's buffer until flush or some other Xlib
 * call sends them.
 */
#include "DisplayLink.h"

#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstring>

// Xlib's internals: the GC record's layout, to copy a clip given as
// rectangles from the client's GC, of which the agent knows only the id; and
// the sending half of a flush. Its min and max are macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace dpsagent {

namespace {

// Indexed by MessageType: send() picks _types[type], so a name out of order would label messages
// as another type.
const char* const kTypeNames[DisplayLink::kMessageTypes] = {
    "_VOREL_DPSCAP_TYPE_PSOUTPUT", "_VOREL_DPSCAP_TYPE_PSOUTPUT_WITH_LEN",
    "_VOREL_DPSCAP_TYPE_PSSTATUS", "_VOREL_DPSCAP_TYPE_NOOP", "_VOREL_DPSCAP_TYPE_SYNC",
    "_VOREL_DPSCAP_TYPE_XERROR",   "_VOREL_DPSCAP_TYPE_PSREADY",
    "_VOREL_DPSCAP_TYPE_RESUME"};

// Every open link, so that the process's error handler finds the one an
// error belongs to.
std::vector<DisplayLink*>& links()
{
    // The pointers are not owned. open() adds a link and the destructor takes it out, so an entry
    // never outlives its object.
    static std::vector<DisplayLink*> all;
    return all;
}

// What a client's GC changes of the agent's copy: what PutImage heeds.
const unsigned long kCopiedValues = GCFunction | GCPlaneMask | GCForeground | GCBackground |
                                    GCSubwindowMode | GCClipXOrigin | GCClipYOrigin | GCClipMask;

std::string nodeName()
{
    // If uname fails the name is empty, and advertise() then writes a host property of zero
    // length.
    utsname names;
    return uname(&names) == 0 ? names.nodename : "";
}

}  // namespace

// Returns null with *problem filled in when the display can't be opened; otherwise the caller owns
// the link, and destroying it closes the connection.
std::unique_ptr<DisplayLink> DisplayLink::open(const std::string& name, std::string* problem)
{
    Display* display = XOpenDisplay(name.c_str());
    if (!display) {
        *problem = "cannot open display \"" + name + "\"";
        return nullptr;
    }
    std::unique_ptr<DisplayLink> link(new DisplayLink);
    link->_display = display;
    link->_name = name;
    int screen = DefaultScreen(display);
    link->_window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1, 1, 0,
                                        BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, link->_window, "dpsnx.agent");
    // One call interns the whole table in a single batch. The cast is there because Xlib's
    // signature lacks const; the names aren't written to.
    XInternAtoms(display, const_cast<char**>(kTypeNames), kMessageTypes, False, link->_types);
    links().push_back(link.get());
    XSync(display, False);
    return link;
}

bool DisplayLink::reopen(std::string* problem)
{
    Display* display = XOpenDisplay(_name.c_str());
    if (!display) {
        *problem = "cannot open display \"" + _name + "\"";
        return false;
    }
    // The object keeps its address, so its entry in links() still holds, and handleError matches
    // errors against the new Display from here on. If opening failed above, the old pointer was
    // left in place.
    _display = display;
    int screen = DefaultScreen(display);
    _window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1, 1, 0,
                                  BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, _window, "dpsnx.agent");
    XInternAtoms(display, const_cast<char**>(kTypeNames), kMessageTypes, False, _types);
    // A new connection numbers its requests from the start. With the old count kept, flush() could
    // find the two equal by chance and leave requests unsent.
    _flushedThrough = 0;
    _trap = nullptr;
    // The GC ids belong to the old connection, so they are dropped without XFreeGC. The forwarded
    // values stay, and gcFor builds new GCs from them.
    for (auto& [id, shadow] : _shadows)
        shadow.gcs.clear();
    XSync(display, False);
    return true;
}

DisplayLink::~DisplayLink()
{
    auto& all = links();
    // Unlisted first, so that errors arriving during the teardown requests below are not routed to
    // an object being destroyed.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    if (!_display)
        return;
    if (_advertised)
        withdraw();
    for (auto& [id, shadow] : _shadows)
        for (auto& [key, copy] : shadow.gcs)
            XFreeGC(_display, copy.gc);
    XDestroyWindow(_display, _window);
    XCloseDisplay(_display);
}

int DisplayLink::fd() const
{
    return ConnectionNumber(_display);
}

void DisplayLink::flush()
{
    // The serial of the latest request issued. For example, if NextRequest is 42 and
    // _flushedThrough is 41, nothing has been added since the last flush.
    unsigned long last = NextRequest(_display) - 1;
    if (last == _flushedThrough)
        return;
    // Only the sending half of XFlush: its reading half would cost a read
    // of the socket at every flush, and what comes is read when the process
    // waits.
    LockDisplay(_display);
    // With no data of its own to add, _XSend just writes out the buffered requests. It expects the
    // display lock to be held.
    _XSend(_display, nullptr, 0);
    UnlockDisplay(_display);
    _flushedThrough = last;
}

void DisplayLink::send(Window to, MessageType type, const uint32_t words[5])
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.display = _display;
    event.xclient.window = to;
    event.xclient.message_type = _types[type];
    event.xclient.format = 32;
    // Xlib takes format 32 data as longs, even where a long has 64 bits, so each word is widened
    // rather than copied as memory.
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = long(words[i]);
    // With an event mask of 0 the server delivers the event to the client that created the window,
    // whatever that client has selected.
    XSendEvent(_display, to, False, 0, &event);
}

// Twenty bytes go out as a PSOutput with 16 and a PSOutputWithLen with 4, whose last byte is 4.
// Thirty-two bytes make two whole pieces with no length piece after them, and a size of 0 sends
// nothing.
void DisplayLink::sendOutput(Window to, bool clientBigEndian, uint32_t cxid, const char* bytes,
                             size_t size)
{
    while (size > 0) {
        // A whole piece carries 16 bytes; a short last one up to 15 and its length.
        size_t take = size >= 16 ? 16 : size;
        unsigned char data[16] = {};
        std::memcpy(data, bytes, take);
        if (take < 16)
            data[15] = static_cast<unsigned char>(take);
        uint32_t words[5] = {cxid, 0, 0, 0, 0};
        for (int w = 0; w < 4; ++w) {
            const unsigned char* b = data + 4 * w;
            // The bytes "ABCD" become 0x41424344 for a big-endian client and 0x44434241 for a
            // little-endian one, so both find A first in memory.
            words[w + 1] = clientBigEndian
                               ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                               : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
        }
        send(to, take == 16 ? PSOutput : PSOutputWithLen, words);
        bytes += take;
        size -= take;
    }
}

void DisplayLink::drain(const std::function<void(uint32_t, uint32_t)>& resumed)
{
    // XPending also flushes the output buffer and reads what has arrived without blocking, so the
    // loop ends once the queue is empty. Events other than RESUME messages to this window are
    // discarded.
    while (XPending(_display) > 0) {
        XEvent event;
        XNextEvent(_display, &event);
        if (event.type == ClientMessage && event.xclient.window == _window &&
            event.xclient.message_type == _types[Resume] && event.xclient.format == 32)
            resumed(uint32_t(event.xclient.data.l[0]), uint32_t(event.xclient.data.l[1]));
    }
}

void DisplayLink::onError(std::function<void(const XErrorRecord&)> handler)
{
    _errorHandler = std::move(handler);
}

void DisplayLink::routeError(const XErrorRecord& e)
{
    // Errors arrive late, so the serial decides whose they are: with a trap that starts at 120, an
    // error for request 118 goes to the handler instead. With no handler set it is dropped.
    if (_trap && e.serial >= _trap->start()) {
        _trap->record(e);
        return;
    }
    if (_errorHandler)
        _errorHandler(e);
}

int DisplayLink::handleError(Display* display, XErrorEvent* event)
{
    XErrorRecord e;
    e.code = event->error_code;
    e.major = event->request_code;
    e.minor = event->minor_code;
    e.resource = event->resourceid;
    e.serial = event->serial;
    for (DisplayLink* link : links())
        if (link->_display == display) {
            link->routeError(e);
            break;
        }
    // Xlib ignores the value. Returning at all matters, since its default handler would end the
    // process.
    return 0;
}

// Traps nest: each remembers the one it displaced and its destructor puts that back, so they must
// end in reverse order of creation, as scoped objects do.
DisplayLink::Trap::Trap(DisplayLink& link)
    : _link(link), _outer(link._trap), _start(NextRequest(link._display))
{
    _link._trap = this;
}

DisplayLink::Trap::~Trap()
{
    // Nothing waits for the server here. An error still on its way is no longer caught by this
    // trap, so failed() has to be called before the scope ends.
    _link._trap = _outer;
}

bool DisplayLink::Trap::failed()
{
    // The round trip makes the server answer everything sent so far; errors reach record() through
    // handleError before XSync returns.
    XSync(_link._display, False);
    return _failed;
}

void DisplayLink::Trap::record(const XErrorRecord& e)
{
    // Keeps the first error, as later ones are often just its consequences.
    if (!_failed)
        _error = e;
    _failed = true;
}

namespace {

// The core protocol's GC value bits of each forwarded value.
const unsigned long kShadowBits[GCShadow::kValues] = {
    GCFunction, GCPlaneMask, GCForeground, GCBackground, GCSubwindowMode, GCClipXOrigin,
    GCClipYOrigin, GCClipMask};

XGCValues valuesOf(const GCShadow& shadow, unsigned long* mask)
{
    XGCValues v{};
    const uint32_t* f = shadow.values;
    v.function = int(f[GCShadow::Function]);
    v.plane_mask = f[GCShadow::PlaneMask];
    v.foreground = f[GCShadow::Foreground];
    v.background = f[GCShadow::Background];
    v.subwindow_mode = int(f[GCShadow::SubwindowMode]);
    // Origins are signed but travel as unsigned words: 0xFFFFFFF6 has to come out as -10.
    v.clip_x_origin = int(int32_t(f[GCShadow::ClipX]));
    v.clip_y_origin = int(int32_t(f[GCShadow::ClipY]));
    v.clip_mask = f[GCShadow::ClipMask];
    *mask = 0;
    // Only values a client has forwarded get their bit. Xlib ignores the other fields, so a new GC
    // keeps the server's defaults for them.
    for (int i = 0; i < GCShadow::kValues; ++i)
        if (shadow.mask & kShadowBits[i])
            *mask |= kShadowBits[i];
    return v;
}

}  // namespace

void DisplayLink::changeGC(const GCShadow& changed)
{
    // Creates the shadow on first mention of the GC, so values may come before anything is drawn
    // with it.
    Shadow& shadow = _shadows[changed.gc];
    GCShadow& kept = shadow.forwarded;
    kept.gc = changed.gc;
    for (int i = 0; i < GCShadow::kValues; ++i)
        if (changed.mask & kShadowBits[i])
            kept.values[i] = changed.values[i];
    kept.mask |= changed.mask & kCopiedValues;
    kept.rects = changed.rects;
    unsigned long mask = 0;
    shadow.values = valuesOf(kept, &mask);
    unsigned long now = changed.mask & kCopiedValues;
    for (auto& [key, copy] : shadow.gcs) {
        // Bits pile up until gcFor applies them. A foreground set to 1 and then to 5 between two
        // drawings costs one XChangeGC, with 5.
        copy.pending |= now;
        copy.clipFromClient = kept.rects;
    }
}

void DisplayLink::freeGC(uint32_t clientGC)
{
    auto it = _shadows.find(clientGC);
    if (it == _shadows.end())
        return;
    for (auto& [key, copy] : it->second.gcs)
        XFreeGC(_display, copy.gc);
    _shadows.erase(it);
}

std::vector<GCShadow> DisplayLink::shadows() const
{
    std::vector<GCShadow> all;
    for (const auto& [id, shadow] : _shadows)
        all.push_back(shadow.forwarded);
    return all;
}

GC DisplayLink::gcFor(uint32_t clientGC, Drawable drawable, Window root, int depth)
{
    Shadow& shadow = _shadows[clientGC];
    // X allows a GC only with drawables of the root and depth it was created for, hence one copy
    // for each such pair.
    auto key = std::make_pair(root, depth);
    auto it = shadow.gcs.find(key);
    if (it != shadow.gcs.end()) {
        Copy& copy = it->second;
        // This must come before the clip is copied below: a pending clip mask applied afterwards
        // would replace the rectangles.
        if (copy.pending)
            XChangeGC(_display, copy.gc, copy.pending, &shadow.values);
        if (copy.pending && copy.clipFromClient && clientGC) {
            // The rectangles live only in the server, in the client's GC.
            _XGC source{};
            // The request needs only the id. The zeroed record marks no cached values as dirty, so
            // Xlib has nothing to write into a GC that another client owns.
            source.gid = clientGC;
            XCopyGC(_display, &source, GCClipMask, copy.gc);
        }
        copy.pending = 0;
        return copy.gc;
    }
    unsigned long mask = 0;
    XGCValues values = valuesOf(shadow.forwarded, &mask);
    // Off, so that copies drawn with this GC don't bring GraphicsExpose or NoExpose events onto
    // the connection.
    values.graphics_exposures = False;
    GC gc = XCreateGC(_display, drawable, mask | GCGraphicsExposures, &values);
    if (shadow.forwarded.rects && clientGC) {
        _XGC source{};
        source.gid = clientGC;
        XCopyGC(_display, &source, GCClipMask, gc);
    }
    // Nothing is pending, since the GC was created with all values forwarded so far.
    shadow.gcs[key] = Copy{gc, 0, false};
    return gc;
}

void DisplayLink::advertise(int transport, int port, int willingness)
{
    Atom billboard = XInternAtom(_display, "_VOREL_DPS_NX_BILLBOARD", False);
    Atom willingnessProp = XInternAtom(_display, "_VOREL_DPS_NX_WILLINGNESS_PROP", False);
    Atom transportProp = XInternAtom(_display, "_VOREL_DPS_NX_TRANSPORT_INFO_PROP", False);
    Atom hostProp = XInternAtom(_display, "_VOREL_DPS_NX_HOST_NAME_PROP", False);
    long willing = willingness;
    long info[2] = {transport, port};
    std::string host = nodeName();
    XChangeProperty(_display, _window, willingnessProp, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&willing), 1);
    XChangeProperty(_display, _window, transportProp, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(info), 2);
    XChangeProperty(_display, _window, hostProp, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(host.data()), int(host.size()));
    // Appended after the properties are set, so a client that finds the window here can already
    // read them. Append mode keeps the entries of others.
    long window = long(_window);
    XChangeProperty(_display, DefaultRootWindow(_display), billboard, XA_WINDOW, 32,
                    PropModeAppend, reinterpret_cast<unsigned char*>(&window), 1);
    XSync(_display, False);
    _advertised = true;
}

void DisplayLink::withdraw()
{
    _advertised = false;
    // Asks only for an existing atom: if no one has interned the name, there can be no billboard
    // to clean.
    Atom billboard = XInternAtom(_display, "_VOREL_DPS_NX_BILLBOARD", True);
    if (billboard == None)
        return;
    Window root = DefaultRootWindow(_display);
    // Read and rewrite under a grab, as clients prune it under one.
    XGrabServer(_display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(_display, root, billboard, 0, 0x1fffffff, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32) {
        const long* windows = reinterpret_cast<const long*>(data);
        std::vector<long> kept;
        for (unsigned long i = 0; i < count; ++i)
            if (Window(windows[i]) != _window)
                kept.push_back(windows[i]);
        // With entries 10, 20 and 30 and this window 20, the list is rewritten as 10 and 30. If
        // nothing else was listed the property goes away, and if this window wasn't in it the list
        // is left alone.
        if (kept.empty())
            XDeleteProperty(_display, root, billboard);
        else if (kept.size() != count)
            XChangeProperty(_display, root, billboard, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(kept.data()), int(kept.size()));
    }
    if (data)
        XFree(data);
    XUngrabServer(_display);
    // Sends the ungrab at once; left in the buffer, it would keep the server closed to other
    // clients.
    XSync(_display, False);
}

}  // namespace dpsagent
