// Setting up a display to use an agent: the agent records, the set-up
// exchange on a new agent connection, the hooks that keep the agent's
// copies of the client's GCs up to date, and taking it all down when the
// display closes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DPSCAP.h"
#include "XDPSWire.h"
#include "XDPSLState.h"
#include "XDPSPrivate.h"

// Nonzero while this library frees a GC itself: DPSCAPFreeGCProc may then sync. At zero it takes
// the call as coming from Xlib's XFreeGC and sends only a note.
int DPSCAPInOwnFreeGC = 0;

using xwire::get32;
using xwire::put16;
using xwire::put32;

namespace {

// The agents on set-up displays, newest first, linked through their next fields, and the default
// agent name.
struct AgentState {
    DPSCAPAgent agents = nullptr;
    char *defaultName = nullptr;
};

// Null until DPSCAPStartUp runs; DPSCAPFindAgent and DPSCAPDestroy can come earlier and test for
// that.
AgentState *agentState = nullptr;
// How much syncing GC changes cost, 0 to 2. One value serves all displays, and each CSDPSInit
// reads it afresh.
int gcMode = 2;

// Longest floating-point format name accepted from an agent.
const uint32_t maxFormatName = 256;

// The order is that of the DPSCAP_ATOM_ indices: the atoms are interned into agent->atoms in this
// order, and a message's kind is its position there.
const char *const atomNames[DPSCAP_ATOM_COUNT] = {
    "_VOREL_DPSCAP_TYPE_PSOUTPUT", "_VOREL_DPSCAP_TYPE_PSOUTPUT_WITH_LEN",
    "_VOREL_DPSCAP_TYPE_PSSTATUS", "_VOREL_DPSCAP_TYPE_NOOP",
    "_VOREL_DPSCAP_TYPE_SYNC",     "_VOREL_DPSCAP_TYPE_XERROR",
    "_VOREL_DPSCAP_TYPE_PSREADY",  "_VOREL_DPSCAP_TYPE_RESUME",
};




// Unset or out of range gives 2, so "7" means 2; text without a leading number becomes 0 through
// atoi, and so selects mode 0.
int readGCMode()
{
    const char *text = getenv("DPSNXGCMODE");
    int mode = text ? atoi(text) : 2;
    return mode >= 0 && mode <= 2 ? mode : 2;
}

void warn(const std::string &text)
{
    DPSWarnProc(nullptr, text.c_str());
}

// Drops an agent record that never got onto a display.
void discardAgent(XExtData *ext)
{
    // DPSCAPDestroy closes the connection and frees the agent but leaves the XExtData itself,
    // which no display owns yet. Not finding the agent in the list does no harm.
    DPSCAPDestroy(ext);
    free(ext);
}

// The set-up exchange; the agent's window, or 0 when refused or broken.
Window setUp(Display *dpy, DPSCAPAgent agent, Window window, const std::string &displayName,
             int *numberFormat, char **floatingName)
{
    DPSCAPConnection conn = agent->agent;
    unsigned char message[28];
    memset(message, 0, sizeof message);
    uint16_t one = 1;
    // The first byte in memory of a 16-bit 1 is 1 on a little-endian machine, giving 'l', and 0 on
    // a big-endian one, giving 'B', the same letters as in an X connection set-up.
    message[0] = *reinterpret_cast<unsigned char *>(&one) ? 'l' : 'B';
    message[1] = DPSCAP_PROTOCOL_VERSION;
    put32(message + 4, DPSCAP_DPS_VERSION);
    put16(message + 12, uint16_t(displayName.size()));
    put32(message + 24, uint32_t(window));
    // The user's authority, for this user's own agent only: one that serves
    // by TCP proves none of its clients' users without it.
    static const int authorityAt[DPSCAP_AUTHORITY_BYTES] = {2,  3,  8,  9,  10, 11, 14, 15,
                                                            16, 17, 18, 19, 20, 21, 22, 23};
    unsigned char secret[DPSCAP_AUTHORITY_BYTES];
    if (DPSCAPOwnAgentPeer(conn->fd) && DPSCAPReadAuthority(secret) == 0) {
        // The 16 bytes are scattered over the places the fixed fields leave free: the fields take
        // 0-1, 4-7, 12-13 and 24-27 of the 28, and the table lists the rest.
        for (int i = 0; i < DPSCAP_AUTHORITY_BYTES; i++)
            message[authorityAt[i]] = secret[i];
        memset(secret, 0, sizeof secret);
    }
    DPSCAPWrite(conn, reinterpret_cast<char *>(message), sizeof message, 0, 2);
    DPSCAPWrite(conn, displayName.data(), unsigned(displayName.size()), 1, 0);
    N_XFlush(conn);

    unsigned char head[4];
    if (N_XRead(conn, reinterpret_cast<char *>(head), 4) < 0)
        return 0;
    // A zero first byte means refusal. Its second byte is then the length of the reason, which
    // follows 8 more bytes that are read only to get past them.
    if (!head[0]) {
        unsigned char skip[8];
        if (N_XRead(conn, reinterpret_cast<char *>(skip), 8) < 0)
            return 0;
        warn(std::string("DPS NX: connection to \"") + conn->displayName + "\" refused by agent.");
        unsigned int length = head[1];
        if (length == 0) {
            warn("DPS NX: (no reason given)\n");
            return 0;
        }
        std::vector<char> reason(length);
        N_XReadPad(conn, reason.data(), long(length));
        // The last byte of the reason is not shown: a length of 10 prints 9 characters.
        // N_XReadPad's result is not looked at, so a failed read is noticed by the connection's
        // error flag.
        if (!(conn->flags & DPSCAP_IO_ERROR))
            warn("DPS NX: " + std::string(reason.data(), length - 1));
        return 0;
    }
    // Five words: server version, agent version, number format, length of the format name, and the
    // agent's window. The name itself comes after them.
    unsigned char rest[20];
    if (N_XRead(conn, reinterpret_cast<char *>(rest), 20) < 0)
        return 0;
    int serverVersion = int(get32(rest));
    int agentVersion = int(get32(rest + 4));
    uint32_t nameLength = get32(rest + 12);
    // The length comes from the other side, so it is checked before it sizes a buffer or a read.
    if (nameLength > maxFormatName) {
        warn(std::string("DPS NX: agent \"") + conn->displayName +
             "\" sent a malformed set-up reply.");
        return 0;
    }
    // The extra byte stays zero and ends the string for strdup, even when the name is empty.
    std::vector<char> name(nameLength + 1);
    if (nameLength)
        N_XReadPad(conn, name.data(), long(nameLength));
    if (conn->flags & DPSCAP_IO_ERROR)
        return 0;
    char text[120];
    // An older version on either side only brings a warning; the set-up goes on with the versions
    // the agent reported.
    if (serverVersion < DPSCAP_DPS_VERSION) {
        snprintf(text, sizeof text,
                 "NX: server version %d older than expected %d, client will downgrade",
                 serverVersion, DPSCAP_DPS_VERSION);
        warn(text);
    }
    if (agentVersion < DPSCAP_PROTOCOL_VERSION) {
        snprintf(text, sizeof text,
                 "NX: agent version %d older than expected %d, client will downgrade", agentVersion,
                 DPSCAP_PROTOCOL_VERSION);
        warn(text);
    }
    agent->agentVersion = agentVersion;
    conn->protocolVersion = serverVersion;
    XDPSLSetVersion(dpy, serverVersion);
    if (numberFormat)
        *numberFormat = int(get32(rest + 8));
    // The copy belongs to the caller, who must free it even when the window below turns out to be
    // 0.
    if (floatingName)
        *floatingName = strdup(name.data());
    Window agentWindow = Window(get32(rest + 16));
    return agentWindow ? agentWindow : None;
}

} // namespace

void DPSCAPStartUp(void)
{
    // Later calls change nothing, so any entry point can call this first.
    if (!agentState)
        agentState = new AgentState;
}

int DPSCAPGCMode(void)
{
    return gcMode;
}

char *DPSCAPDefaultAgentName(void)
{
    DPSCAPStartUp();
    return agentState->defaultName;
}

void DPSCAPSetDefaultAgentName(char *name)
{
    DPSCAPStartUp();
    // Only the pointer is kept, so the string must outlive its use here; an earlier name is not
    // freed.
    agentState->defaultName = name;
}

XExtData **CSDPSHeadOfDpyExt(Display *dpy)
{
    XEDataObject object;
    object.display = dpy;
    return XEHeadOfExtensionList(object);
}

DPSCAPAgent DPSCAPFindAgent(Display *dpy)
{
    if (!agentState)
        return nullptr;
    // Displays are matched by pointer, so a Display has an agent here only once CSDPSInit has
    // linked it in.
    for (DPSCAPAgent a = agentState->agents; a; a = a->next)
        if (a->dpy == dpy)
            return a;
    return nullptr;
}

DPSCAPAgent DPSCAPCreate(Display *dpy, DPSCAPConnection conn)
{
    // Zeroed memory leaves the link, the windows and the codes empty until CSDPSInit fills them
    // in. The record takes over conn, which DPSCAPDestroy closes.
    DPSCAPAgent agent = static_cast<DPSCAPAgent>(calloc(1, sizeof(DPSCAPAgentRec)));
    if (!agent)
        return nullptr;
    agent->dpy = dpy;
    agent->agent = conn;
    // False has the server create the atoms that do not exist yet, so each entry gets a value to
    // compare message types with.
    XInternAtoms(dpy, const_cast<char **>(atomNames), DPSCAP_ATOM_COUNT, False, agent->atoms);
    return agent;
}

// Also the free_private hook of the extension data: Xlib calls it when it frees the display's list
// and then frees extData itself. Clearing private_data makes a second call return at once.
int DPSCAPDestroy(XExtData *extData)
{
    DPSCAPAgent agent = reinterpret_cast<DPSCAPAgent>(extData->private_data);
    if (!agent)
        return 0;
    DPSCAPCloseAgent(agent->agent);
    if (agentState) {
        // Walking the addresses of the links lets the head and later entries be unlinked by the
        // same assignment.
        for (DPSCAPAgent *link = &agentState->agents; *link; link = &(*link)->next) {
            if (*link == agent) {
                *link = agent->next;
                break;
            }
        }
    }
    free(agent);
    extData->private_data = nullptr;
    return 0;
}

// Returns 0 when the display has a working agent and -1 otherwise. Each failure undoes what was
// made so far, and nothing is hooked into the display until the set-up exchange has succeeded.
int CSDPSInit(Display *dpy, int *numberFormat, char **floatingName)
{
    DPSCAPStartUp();
    gcMode = readGCMode();
    DPSCAPReapAgents();
    XDPSLDisplayState *st = XDPSLMakeState(dpy);
    // A display already shunted to an agent is left as it is, and numberFormat and floatingName
    // are then not written.
    if (st->codes && st->shunt && st->shunt != dpy &&
        st->codes->major_opcode == DPSCAP_DPS_MAJOR)
        return 0;

    Screen *screen = DefaultScreenOfDisplay(dpy);
    Window window = XCreateSimpleWindow(dpy, RootWindowOfScreen(screen), 0, 0, 1, 1, 0,
                                        BlackPixelOfScreen(screen), WhitePixelOfScreen(screen));
    if (!window)
        return -1;
    // The agent sends to this window as soon as it has set up.
    XSync(dpy, False);

    char displayName[512];
    XExtData *ext = DPSCAPOpenAgent(dpy, displayName, sizeof displayName);
    if (!ext) {
        XDestroyWindow(dpy, window);
        return -1;
    }
    DPSCAPAgent agent = reinterpret_cast<DPSCAPAgent>(ext->private_data);
    agent->agent->display = dpy;
    // XAddExtension only reserves a number inside Xlib, without asking the server, so the opcode
    // and the event and error bases have to be filled in by hand.
    XExtCodes *codes = XAddExtension(dpy);
    if (!codes) {
        discardAgent(ext);
        XDestroyWindow(dpy, window);
        return -1;
    }
    codes->major_opcode = DPSCAP_DPS_MAJOR;
    // Counting from 0 makes the output, status and ready events types 0, 1 and 2, below the types
    // of real X events.
    codes->first_event = 0;
    codes->first_error = 128;
    ext->number = codes->extension;
    // These two fields let Xlib find the record by extension number and destroy it with the
    // display.
    ext->free_private = DPSCAPDestroy;
    agent->codes = codes;
    agent->extData = ext;
    agent->clientWindow = window;

    int format = 0;
    char *name = nullptr;
    Window agentWindow = setUp(dpy, agent, window, displayName, &format, &name);
    if (!agentWindow) {
        // setUp may have copied the name before it found no agent window.
        free(name);
        discardAgent(ext);
        XDestroyWindow(dpy, window);
        return -1;
    }
    if (numberFormat)
        *numberFormat = format;
    if (floatingName)
        *floatingName = name;
    else
        free(name);

    XDPSLSetShunt(dpy, agent->agent);
    XDPSLSetCodes(dpy, codes);
    // A sync mask chosen before the agent was opened is kept.
    if (XDPSLGetSyncMask(dpy) == 0)
        XDPSLSetSyncMask(dpy, 2);
    agent->agentWindow = agentWindow;
    // In this mode DPSCAPFlushGCProc passes on the changes the agent needs; in mode 10 it skips
    // dirty GCs altogether.
    XDPSLSetGCFlushMode(dpy, 9);
    // From here on the display owns ext, so discardAgent must no longer be used on it.
    XAddToExtensionList(CSDPSHeadOfDpyExt(dpy), ext);
    XESetCloseDisplay(dpy, codes->extension, DPSCAPCloseDisplayProc);
    XESetCopyGC(dpy, codes->extension, DPSCAPCopyGCProc);
    XESetFreeGC(dpy, codes->extension, DPSCAPFreeGCProc);
    XESetFlushGC(dpy, codes->extension, DPSCAPFlushGCProc);
    XDPSLSetClientMessageHandler(dpy);
    XDPSLInstallAfterFunction(dpy, false);
    // Only now can DPSCAPFindAgent see the agent, and only then does the message converter treat
    // its messages as its own.
    agent->next = agentState->agents;
    agentState->agents = agent;
    XDPSLUpdateAgentArgs(dpy);
    return 0;
}

// ---- GCs ---------------------------------------------------------------------

static const unsigned long interestingGCBits =
    GCPlaneMask | GCSubwindowMode | GCClipXOrigin | GCClipYOrigin | GCClipMask;

void DPSCAPChangeGC(DPSCAPConnection conn, GC gc, unsigned long mask, XGCValues *v)
{
    // The clip mask and the arc-mode position are sent every time; 0x7FFFFF keeps the 23 GC
    // components that exist, bits 0 to 22.
    mask = (mask | GCClipMask | GCArcMode) & 0x7FFFFF;
    unsigned long values[23];
    int count = 0;
    unsigned long all[23] = {
        (unsigned long)v->function,     v->plane_mask,
        v->foreground,                  v->background,
        (unsigned long)v->line_width,   (unsigned long)v->line_style,
        (unsigned long)v->cap_style,    (unsigned long)v->join_style,
        (unsigned long)v->fill_style,   (unsigned long)v->fill_rule,
        v->tile,                        v->stipple,
        (unsigned long)v->ts_x_origin,  (unsigned long)v->ts_y_origin,
        v->font,                        (unsigned long)v->subwindow_mode,
        (unsigned long)v->graphics_exposures, (unsigned long)v->clip_x_origin,
        (unsigned long)v->clip_y_origin, v->clip_mask,
        (unsigned long)v->dash_offset,  (unsigned long)(long)(signed char)v->dashes,
        // The arc-mode position carries whether the clip is a list of rectangles.
        (unsigned long)gc->rects,
    };
    // A ChangeGC request carries its values in the order of their mask bits, so the table above
    // must stay in that order.
    for (int bit = 0; bit < 23; bit++)
        if (mask & (1UL << bit))
            values[count++] = all[bit];
    // Three units of four bytes hold the opcode and length, the GC id and the mask. The bits in
    // interestingGCBits are 5, and arc mode makes 6 values, so such a request is 9 units or 36
    // bytes.
    unsigned int units = 3 + unsigned(count);
    unsigned char *p = reinterpret_cast<unsigned char *>(DPSCAPStartRequest(conn, units * 4));
    p[0] = X_ChangeGC;
    put16(p + 2, uint16_t(units));
    put32(p + 4, uint32_t(XGContextFromGC(gc)));
    put32(p + 8, uint32_t(mask));
    for (int i = 0; i < count; i++)
        put32(p + 12 + 4 * i, uint32_t(values[i]));
}

void DPSCAPPushGC(Display *dpy, GC gc, int afterFlush)
{
    DPSCAPConnection conn = XDPSLGetAgent(dpy);
    if (!conn || (conn->flags & DPSCAP_IO_ERROR))
        return;
    XGCValues values;
    memset(&values, 0, sizeof values);
    // This reads Xlib's own copy of the GC, without a round trip.
    if (!XGetGCValues(dpy, gc, GCPlaneMask | GCSubwindowMode | GCClipXOrigin | GCClipYOrigin,
                      &values))
        DPSWarnProc(nullptr, afterFlush ? "NX: XGetGCValues returned False\n"
                                        : "DPS NX: XGetGCValues returned False\n");
    // XGetGCValues cannot return the clip mask, so it is taken from the GC structure.
    values.clip_mask = gc->values.clip_mask;
    // Neither a sync nor a flush after Xlib's own flush: the agent gives its
    // GCs what it is sent only when it next draws, for input that comes after
    // this change on the same connection and that waits at a pause until the
    // X server has done the X requests before it. Motif changes the clips of
    // its GCs many times a redraw: each would otherwise cost a write on both
    // connections and wake the agent and every context.
    DPSCAPChangeGC(conn, gc, interestingGCBits, &values);
    // A push outside Xlib's flush always syncs; one after a flush does so only in mode 1.
    if (!afterFlush || gcMode == 1)
        XDPSLSync(dpy);
}

int DPSCAPCopyGCProc(Display *dpy, GC gc, XExtCodes *)
{
    // Xlib calls this with the display locked: the push waits for the
    // after-function that follows the copy.
    XDPSLDefer(XDPSL_DEFER_COPY_GC, dpy, nullptr, gc);
    return 1;
}

int DPSCAPFlushGCProc(Display *dpy, GC gc, XExtCodes *)
{
    // A change of foreground alone, for example, queues nothing, while a new clip origin does. A
    // GC with no dirty bits is queued in either mode.
    if (gc->dirty && (XDPSLGetGCFlushMode(dpy) == 10 || !(gc->dirty & interestingGCBits)))
        return 1;
    XDPSLDefer(XDPSL_DEFER_FLUSH_GC, dpy, nullptr, gc);
    return 1;
}

int DPSCAPFreeGCProc(Display *dpy, GC gc, XExtCodes *)
{
    // Comes before the connection test, so the GC is forgotten even when there is no usable agent.
    XDPSLForgetGC(gc);
    DPSCAPConnection conn = XDPSLGetAgent(dpy);
    if (!conn || (conn->flags & DPSCAP_IO_ERROR))
        return 1;
    uint32_t gid = uint32_t(XGContextFromGC(gc));
    if (!DPSCAPInOwnFreeGC) {
        // Xlib's own XFreeGC holds the display locked: only the note, on the
        // agent's connection alone.
        unsigned char *p = reinterpret_cast<unsigned char *>(DPSCAPStartRequest(conn, 20));
        p[0] = DPSCAP_AGENT_MAJOR;
        p[1] = X_CAPNotify;
        // The length in units of four bytes: 5 for the 20 bytes started above.
        put16(p + 2, 5);
        put32(p + 8, DPSCAP_NOTE_GC_FREED);
        put32(p + 12, gid);
        N_XFlush(conn);
        return 1;
    }
    // Mode 2 syncs both before and after the note, mode 1 only after it, and mode 0 just flushes
    // the agent's connection.
    if (gcMode == 2)
        XDPSLSync(dpy);
    XDPSLCAPNotify(dpy, 0, DPSCAP_NOTE_GC_FREED, gid, 0);
    XSync(dpy, False);
    if (gcMode != 0)
        XDPSLSync(dpy);
    else
        N_XFlush(conn);
    return 1;
}

int DPSCAPCloseDisplayProc(Display *dpy, XExtCodes *)
{
    fprintf(stderr, "NX: Closing agent \"%s\"\n", DisplayString(dpy));
    if (XDPSLDisplayState *st = XDPSLFindState(dpy)) {
        // Clearing these first makes the display look agentless: convertAgentMessage, which may
        // still run during the close, then hands messages to the previous converter. The agent
        // record is freed later, through free_private.
        st->shunt = nullptr;
        st->codes = nullptr;
        st->syncMask = 0;
    }
    XDPSLCleanAll(dpy);
    XDPSPrivZapDpy(dpy);
    XDPSLForgetDisplay(dpy);
    return 0;
}
