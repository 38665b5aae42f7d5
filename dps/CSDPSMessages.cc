// Agent messages: the agent answers through the X server with ClientMessage
// events, which become the output, status and ready events of the protocol
// layer, or X errors. The converter runs inside Xlib's event reading and
// only queues what it finds; events the application asked to see stay in
// its queue and are decoded again when it dispatches them.
#include <cstdint>
#include <cstring>
#include <map>

#include "DPSCAP.h"
#include "XDPSWire.h"
#include "XDPSLState.h"
#include "XDPSPrivate.h"

using xwire::get32;

namespace {

// Xlib's type for a wire converter: True puts the event in the application's queue, False drops
// it.
typedef Bool (*WireToEvent)(Display *, XEvent *, xEvent *);

// What Xlib had for ClientMessage; kept past the display's close, since Xlib
// may still read events while taking the display down.
std::map<Display *, WireToEvent> previousConverters;


int kindOfAtom(const DPSCAPAgentRec *agent, Atom type)
{
    // Gives the DPSCAP_ATOM_ index, or -1 for a ClientMessage that is not the agent's.
    for (int i = 0; i < DPSCAP_ATOM_COUNT; i++)
        if (agent->atoms[i] == type)
            return i;
    return -1;
}

// Valid bytes of an output message: 16, or the count in its last data byte,
// which can name no more than the 15 bytes before it.
int outputLength(int atomKind, unsigned char lastByte)
{
    if (atomKind == DPSCAP_ATOM_PSOUTPUT)
        return 16;
    // A last byte of 9 gives 9 bytes, and one of 200 is cut to 15.
    return lastByte > 15 ? 15 : lastByte;
}

void fillOutput(XEvent *re, Display *dpy, const XDPSLDisplayState *st, unsigned long serial,
                Bool sent, XID cxid, const unsigned char *bytes, int length)
{
    // The whole XEvent is cleared, since the record is smaller and the data may be shorter than
    // its array. The length must not exceed 16, which outputLength ensures.
    memset(re, 0, sizeof *re);
    XDPSLOutputEvent *oe = reinterpret_cast<XDPSLOutputEvent *>(re);
    oe->type = st->codes->first_event;
    oe->serial = serial;
    oe->send_event = sent;
    oe->display = dpy;
    oe->cxid = cxid;
    oe->length = length;
    memcpy(oe->data, bytes, size_t(length));
}

void fillStatus(XEvent *re, Display *dpy, const XDPSLDisplayState *st, unsigned long serial,
                Bool sent, XID cxid, int status)
{
    memset(re, 0, sizeof *re);
    XDPSLStatusEvent *se = reinterpret_cast<XDPSLStatusEvent *>(re);
    // The three kinds are numbered from first_event: output +0, status +1, ready +2. st->codes
    // must therefore be set, as the callers check.
    se->type = st->codes->first_event + 1;
    se->serial = serial;
    se->send_event = sent;
    se->display = dpy;
    se->cxid = cxid;
    se->status = status;
}

void fillReady(XEvent *re, Display *dpy, const XDPSLDisplayState *st, unsigned long serial,
               Bool sent, XID cxid, const int val[4])
{
    memset(re, 0, sizeof *re);
    XDPSLReadyEvent *ye = reinterpret_cast<XDPSLReadyEvent *>(re);
    ye->type = st->codes->first_event + 2;
    ye->serial = serial;
    ye->send_event = sent;
    ye->display = dpy;
    ye->cxid = cxid;
    for (int i = 0; i < 4; i++)
        ye->val[i] = val[i];
}

Bool passOn(Display *dpy, XEvent *re, xEvent *event)
{
    auto it = previousConverters.find(dpy);
    // Without an earlier converter the event is dropped.
    if (it != previousConverters.end() && it->second)
        return it->second(dpy, re, event);
    return False;
}

// Sorts a ClientMessage by its type atom and either queues a converted event for later or passes
// the message on. Converted messages return False, so the application never sees them in its
// queue. No handler may run here, as Xlib is in the middle of reading; XDPSLDefer holds the work.
Bool convertAgentMessage(Display *dpy, XEvent *re, xEvent *event)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    DPSCAPAgent agent = DPSCAPFindAgent(dpy);
    if (!st || !st->codes || !agent)
        return passOn(dpy, re, event);
    // On the wire the event type is at byte 0, the message type at 8 and the 20 data bytes from
    // 12.
    const unsigned char *w = reinterpret_cast<const unsigned char *>(event);
    int kind = kindOfAtom(agent, get32(w + 8));
    // With passEvents set the application gets agent messages as plain ClientMessages and
    // dispatches them itself; X errors are still converted here, because the dispatch functions do
    // not handle them.
    if (st->passEvents && kind != DPSCAP_ATOM_XERROR)
        return passOn(dpy, re, event);

    // Widens the 16-bit sequence number of the wire to a full serial. It is done only after the
    // last early passOn.
    unsigned long serial = _XSetLastRequestRead(dpy, reinterpret_cast<xGenericReply *>(event));
    // The top bit of the type byte marks an event made by SendEvent.
    Bool sent = (w[0] & 0x80) != 0;
    const unsigned char *l = w + 12; // the five data words
    switch (kind) {
    case DPSCAP_ATOM_PSOUTPUT:
    case DPSCAP_ATOM_PSOUTPUT_WITH_LEN:
        // Word 0 is the context, and the 16 bytes after it are data, the last of which, l[19], may
        // be the count.
        fillOutput(re, dpy, st, serial, sent, get32(l), l + 4, outputLength(kind, l[19]));
        if (XDPSLOutputHandler())
            XDPSLDefer(XDPSL_DEFER_OUTPUT, dpy, re, nullptr);
        return False;
    case DPSCAP_ATOM_PSSTATUS:
        // Here the status comes first and the context second, the reverse of output and ready
        // messages.
        fillStatus(re, dpy, st, serial, sent, get32(l + 4), int(get32(l)));
        if (st->statusHandler)
            XDPSLDefer(XDPSL_DEFER_STATUS, dpy, re, nullptr);
        return False;
    case DPSCAP_ATOM_PSREADY: {
        int val[4];
        for (int i = 0; i < 4; i++)
            val[i] = int(get32(l + 4 + 4 * i));
        fillReady(re, dpy, st, serial, sent, get32(l), val);
        if (st->readyHandler)
            XDPSLDefer(XDPSL_DEFER_READY, dpy, re, nullptr);
        return False;
    }
    case DPSCAP_ATOM_XERROR: {
        memset(re, 0, sizeof *re);
        // The words are error code, request code, minor code and resource id; the first three are
        // cut to the single byte their XErrorEvent fields hold.
        re->xerror.type = 0;
        re->xerror.display = dpy;
        re->xerror.serial = serial;
        re->xerror.error_code = static_cast<unsigned char>(get32(l));
        re->xerror.request_code = static_cast<unsigned char>(get32(l + 4));
        re->xerror.minor_code = static_cast<unsigned char>(get32(l + 8));
        re->xerror.resourceid = get32(l + 12);
        XDPSLDefer(XDPSL_DEFER_ERROR, dpy, re, nullptr);
        return False;
    }
    // Takes foreign messages, with kind -1, and also the agent's no-op, sync and resume messages.
    default:
        return passOn(dpy, re, event);
    }
}

// The data words of a queued ClientMessage as the 20 bytes of the wire.
void wireBytes(const XEvent *event, unsigned char out[20])
{
    // Xlib keeps each 32-bit word in a long, which may be 64 bits wide; narrowing it first packs
    // the five words back into 20 bytes, so the offsets match those in convertAgentMessage.
    for (int i = 0; i < 5; i++) {
        uint32_t v = uint32_t(event->xclient.data.l[i]);
        memcpy(out + 4 * i, &v, 4);
    }
}

} // namespace

void XDPSLSetClientMessageHandler(Display *dpy)
{
    WireToEvent previous = XESetWireToEvent(dpy, ClientMessage, convertAgentMessage);
    // On a second call for the same display Xlib returns this converter itself; storing it would
    // make passOn call it without end.
    if (previous != convertAgentMessage)
        previousConverters[dpy] = previous;
}

// Tells an application's event loop whether a queued ClientMessage came from the agent. The result
// is the kind to give to XDPSLDispatchCSDPSFakeEvent; error, sync and resume messages count as
// none.
int XDPSLGetCSDPSFakeEventType(Display *dpy, XEvent *event)
{
    if (event->type != ClientMessage)
        return CSDPS_EVENT_NONE;
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    DPSCAPAgent agent = DPSCAPFindAgent(dpy);
    if (!st || !st->codes || !agent)
        return CSDPS_EVENT_NONE;
    switch (kindOfAtom(agent, event->xclient.message_type)) {
    case DPSCAP_ATOM_PSOUTPUT:
        return CSDPS_EVENT_OUTPUT;
    case DPSCAP_ATOM_PSOUTPUT_WITH_LEN:
        return CSDPS_EVENT_OUTPUT_WITH_LEN;
    case DPSCAP_ATOM_PSSTATUS:
        return CSDPS_EVENT_STATUS;
    case DPSCAP_ATOM_NOOP:
        return CSDPS_EVENT_NOOP;
    case DPSCAP_ATOM_PSREADY:
        return CSDPS_EVENT_READY;
    default:
        return CSDPS_EVENT_NONE;
    }
}

// Decodes a queued message as the converter would, but calls the handler at once, since Xlib is no
// longer reading. The kind must be the one found for this same event. False means that nothing was
// called, as for a no-op.
Bool XDPSLDispatchCSDPSFakeEvent(Display *dpy, XEvent *event, int kind)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    if (!st || !st->codes)
        return False;
    unsigned char w[20];
    wireBytes(event, w);
    // Lives only for the call, so a handler that wants to keep the event must copy it.
    XEvent converted;
    switch (kind) {
    case CSDPS_EVENT_OUTPUT:
    case CSDPS_EVENT_OUTPUT_WITH_LEN:
        fillOutput(&converted, dpy, st, event->xany.serial, event->xany.send_event, get32(w),
                   w + 4,
                   outputLength(kind == CSDPS_EVENT_OUTPUT ? DPSCAP_ATOM_PSOUTPUT
                                                           : DPSCAP_ATOM_PSOUTPUT_WITH_LEN,
                                w[19]));
        XDPSLCallOutputEventHandler(dpy, &converted);
        return True;
    case CSDPS_EVENT_STATUS:
        fillStatus(&converted, dpy, st, event->xany.serial, event->xany.send_event, get32(w + 4),
                   int(get32(w)));
        XDPSLCallStatusEventHandler(dpy, &converted);
        return True;
    case CSDPS_EVENT_READY: {
        int val[4];
        for (int i = 0; i < 4; i++)
            val[i] = int(get32(w + 4 + 4 * i));
        fillReady(&converted, dpy, st, event->xany.serial, event->xany.send_event, get32(w),
                  val);
        XDPSLCallReadyEventHandler(dpy, &converted);
        return True;
    }
    default:
        return False;
    }
}

// Reads a status message without calling its handler. The kind is not checked, so the caller must
// know it already; either result pointer may be null.
void XDPSLGetCSDPSStatus(Display *dpy, XEvent *event, void **ctx, int *status)
{
    unsigned char w[20];
    wireBytes(event, w);
    if (ctx)
        *ctx = XDPSContextFromXID(dpy, get32(w + 4));
    if (status)
        *status = int(get32(w));
}

void XDPSLGetCSDPSReady(Display *dpy, XEvent *event, void **ctx, int val[4])
{
    unsigned char w[20];
    wireBytes(event, w);
    if (ctx)
        *ctx = XDPSContextFromXID(dpy, get32(w));
    // A null val skips the loop; otherwise words 1 to 4 become the four values, word 0 being the
    // context.
    for (int i = 0; val && i < 4; i++)
        val[i] = int(get32(w + 4 + 4 * i));
}
