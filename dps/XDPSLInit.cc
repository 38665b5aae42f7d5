// How a display reaches Display PostScript: the server's extension, with the
// protocol version negotiated, or an agent. Also the extension's close hook
// and the converters of its three events.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "DPSCAP.h"
#include "XDPSWire.h"
#include "XDPSLState.h"
#include "XDPSPrivate.h"

using xwire::get32;
using xwire::put32;

namespace {

const char *const extensionNames[] = {"Vorel-DPS-Extension", "DPSExtension"};

// Longest floating-point format name accepted from a server or agent.
const unsigned long maxFormatName = 256;
// Longest Init reply data read at all.
const unsigned long maxInitData = 4096;

bool forceAgent = false;



// Format names are handed to callers that may keep them: one copy of each
// for the life of the process.
char *keepName(const std::string &name)
{
    static std::set<std::string> names;
    return const_cast<char *>(names.insert(name).first->c_str());
}

int closeExtensionDisplay(Display *dpy, XExtCodes *)
{
    if (XDPSLDisplayState *st = XDPSLFindState(dpy)) {
        st->codes = nullptr;
        st->shunt = nullptr;
    }
    XDPSPrivZapDpy(dpy);
    return 0;
}

// Wire-to-event converter of the extension's output, status and ready events.
Bool convertEvent(Display *dpy, XEvent *re, xEvent *event)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    if (!st || !st->codes)
        return False;
    const unsigned char *w = reinterpret_cast<const unsigned char *>(event);
    int code = w[0] & 0x7f;
    int kind = code - st->codes->first_event;
    unsigned long serial = _XSetLastRequestRead(dpy, reinterpret_cast<xGenericReply *>(event));
    Bool sent = (w[0] & 0x80) != 0;
    XDPSLEventHandler handler = nullptr;
    XDPSLDeferredKind deferKind = XDPSL_DEFER_OUTPUT;
    memset(re, 0, sizeof *re);
    if (kind == 0) {
        XDPSLOutputEvent *oe = reinterpret_cast<XDPSLOutputEvent *>(re);
        oe->type = code;
        oe->serial = serial;
        oe->send_event = sent;
        oe->display = dpy;
        oe->cxid = get32(w + 4);
        oe->length = w[1] > 24 ? 24 : w[1];
        memcpy(oe->data, w + 8, 24);
        handler = XDPSLOutputHandler();
    } else if (kind == 1) {
        XDPSLStatusEvent *se = reinterpret_cast<XDPSLStatusEvent *>(re);
        se->type = code;
        se->serial = serial;
        se->send_event = sent;
        se->display = dpy;
        se->cxid = get32(w + 4);
        se->status = w[1];
        handler = st->statusHandler;
        deferKind = XDPSL_DEFER_STATUS;
    } else if (kind == 2) {
        XDPSLReadyEvent *ye = reinterpret_cast<XDPSLReadyEvent *>(re);
        ye->type = code;
        ye->serial = serial;
        ye->send_event = sent;
        ye->display = dpy;
        ye->cxid = get32(w + 4);
        for (int i = 0; i < 4; i++)
            ye->val[i] = int(get32(w + 8 + 4 * i));
        handler = st->readyHandler;
        deferKind = XDPSL_DEFER_READY;
    } else {
        return False;
    }
    if (handler && !st->passEvents) {
        XDPSLDefer(deferKind, dpy, re, nullptr);
        return False;
    }
    return True;
}

// During negotiation, an error for Init only says that this version is not
// spoken; it must not reach the application's error handler.
XExtCodes *negotiatingCodes = nullptr;

int swallowInitError(Display *, xError *err, XExtCodes *codes, int *retCode)
{
    if (codes == negotiatingCodes && err->majorCode == codes->major_opcode &&
        err->minorCode == X_PSInit) {
        *retCode = 0;
        return 1;
    }
    return 0;
}

struct InitReply {
    int serverVersion = 0;
    int numberFormat = 0;
    std::string name;
};

// Sends Init for one version; false when no usable reply came.
bool sendInit(Display *dpy, XExtCodes *codes, int version, InitReply *out, bool *malformed)
{
    LockDisplay(dpy);
    unsigned char *req = static_cast<unsigned char *>(_XGetRequest(dpy, codes->major_opcode, 8));
    req[1] = X_PSInit;
    put32(req + 4, uint32_t(version));
    xGenericReply rep;
    memset(&rep, 0, sizeof rep);
    bool ok = _XReply(dpy, reinterpret_cast<xReply *>(&rep), 0, xFalse) != 0;
    if (ok) {
        unsigned long extra = (unsigned long)rep.length * 4;
        unsigned long nameLength = rep.data02;
        if (extra > maxInitData || nameLength > extra || nameLength > maxFormatName) {
            _XEatDataWords(dpy, rep.length);
            *malformed = true;
            ok = false;
        } else {
            std::vector<char> data(extra + 1);
            if (extra)
                _XRead(dpy, data.data(), long(extra));
            out->serverVersion = int(rep.data00);
            out->numberFormat = int(rep.data01);
            out->name.assign(data.data(), nameLength);
        }
    }
    UnlockDisplay(dpy);
    SyncHandle();
    return ok;
}

} // namespace

int XDPSLInit(Display *dpy, int *numberFormat, char **floatingName)
{
    if (const char *over = getenv("DPSNXOVER")) {
        forceAgent = over[0] == 't' || over[0] == 'T';
        if (forceAgent)
            DPSWarnProc(nullptr, "*** USING DPS NX ***");
    }
    XDPSLDisplayState *st = XDPSLMakeState(dpy);
    if (st->codes) {
        if (numberFormat)
            *numberFormat = st->numberFormat;
        if (floatingName)
            *floatingName = st->floatingName;
        return st->codes->first_event;
    }

    XExtCodes *codes = nullptr;
    for (const char *name : extensionNames) {
        if (forceAgent || codes)
            break;
        codes = XInitExtension(dpy, name);
    }
    if (!codes) {
        int format = 0;
        char *name = nullptr;
        int result = CSDPSInit(dpy, &format, &name);
        if (result == 0) {
            st = XDPSLMakeState(dpy);
            st->numberFormat = format;
            st->floatingName = keepName(name ? name : "");
            if (numberFormat)
                *numberFormat = st->numberFormat;
            if (floatingName)
                *floatingName = st->floatingName;
        }
        free(name);
        return result;
    }

    st->codes = codes;
    st->shunt = dpy;
    XESetCloseDisplay(dpy, codes->extension, closeExtensionDisplay);
    for (int i = 0; i < 3; i++)
        XESetWireToEvent(dpy, codes->first_event + i, convertEvent);
    // What the converters find is handled after the next Xlib request.
    XDPSLInstallAfterFunction(dpy, false);
    XSync(dpy, False);

    negotiatingCodes = codes;
    auto previousHook = XESetError(dpy, codes->extension, swallowInitError);
    InitReply reply;
    bool malformed = false;
    bool ok = sendInit(dpy, codes, 9, &reply, &malformed) ||
              (!malformed && sendInit(dpy, codes, 8, &reply, &malformed));
    XESetError(dpy, codes->extension, previousHook);
    negotiatingCodes = nullptr;

    // A server that cannot be spoken to gives this display no Display
    // PostScript; the program goes on.
    const char *failure = nullptr;
    if (!ok)
        failure = malformed ? "Server replied with bogus version" : "Incompatible protocol versions";
    else if (reply.serverVersion < 8 || reply.serverVersion > 9)
        failure = "Server replied with bogus version";
    if (failure) {
        DPSWarnProc(nullptr, failure);
        st->codes = nullptr;
        st->shunt = nullptr;
        return -1;
    }
    st->version = reply.serverVersion;
    st->numberFormat = reply.numberFormat;
    st->floatingName = keepName(reply.name);
    if (numberFormat)
        *numberFormat = st->numberFormat;
    if (floatingName)
        *floatingName = st->floatingName;
    return codes->first_event;
}
