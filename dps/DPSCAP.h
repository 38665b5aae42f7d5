// The connection to a Display PostScript agent, for displays whose server
// has no extension: the set-up exchange, sockets, Xlib-style buffered I/O on
// the agent's socket, the agent's copies of the client's GCs, and finding or
// starting an agent.
#ifndef DPS_DPSCAP_H
#define DPS_DPSCAP_H

#include <stddef.h>
#include <sys/types.h>

#include "XDPSProtocol.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DPSCAP_BUFFER_SIZE 2048
#define DPSCAP_DEFAULT_PORT 6016
#define DPSCAP_PROTOCOL_VERSION 3 /* the agent protocol this client speaks */
#define DPSCAP_DPS_VERSION 9      /* the Display PostScript protocol it asks for */
#define DPSCAP_SOCKET_DIR "/tmp/.DPSNX-unix"
#define DPSCAP_AGENT_EXECUTABLE "dpsnx.agent"
/* The agent's exit status when its port was another's by the time it bound
   it: the launch tries another port. */
#define DPSCAP_AGENT_PORT_TAKEN 75
/* How long an agent may take to answer the set-up, a request or a sync
   before its display is given up (milliseconds). */
#define DPSCAP_REPLY_TIME_LIMIT 10000

/* Transports of host specs and launched agents. */
enum { DPSCAP_TRANS_UNIX = 0, DPSCAP_TRANS_TCP = 1, DPSCAP_TRANS_DECNET = 2 };

/* The agent connection carries the fields of Xlib's display record that the
   request-building code uses, so requests are built alike on either. */
struct _t_DPSCAPConnectionRec {
    int fd;
    char *displayName;               /* the agent's full name, host:port */
    Display *display;                /* the X display it serves; errors go there */
    unsigned long request;           /* number of the last request queued */
    unsigned long last_request_read; /* of the last reply or error read */
    char *last_req;                  /* last request, or the dummy after a flush */
    char *buffer;
    char *bufptr;
    char *bufmax;
    unsigned max_request_size;       /* 0: no limit */
    unsigned long flags;             /* DPSCAP_IO_ERROR stops all further I/O */
    int protocolVersion;
};

#define DPSCAP_IO_ERROR 1UL

/* Message types of the agent, interned in this order. */
enum {
    DPSCAP_ATOM_PSOUTPUT,
    DPSCAP_ATOM_PSOUTPUT_WITH_LEN,
    DPSCAP_ATOM_PSSTATUS,
    DPSCAP_ATOM_NOOP,
    DPSCAP_ATOM_SYNC,
    DPSCAP_ATOM_XERROR,
    DPSCAP_ATOM_PSREADY,
    DPSCAP_ATOM_RESUME,
    DPSCAP_ATOM_COUNT
};

/* One per display that uses an agent; hangs on the display as extension data
   so that closing the display destroys it. */
typedef struct _t_DPSCAPAgentRec {
    struct _t_DPSCAPAgentRec *next;
    Display *dpy;
    DPSCAPConnection agent;
    XExtCodes *codes;
    XExtData *extData;
    Atom atoms[DPSCAP_ATOM_COUNT];
    unsigned long lastSync;
    int agentVersion;
    Window agentWindow;  /* where RESUME messages go */
    Window clientWindow; /* where the agent's messages come */
} DPSCAPAgentRec, *DPSCAPAgent;

/* ---- Set-up and records ---- */

int CSDPSInit(Display *dpy, int *numberFormat, char **floatingName);
XExtData **CSDPSHeadOfDpyExt(Display *dpy);
void DPSCAPStartUp(void);
DPSCAPAgent DPSCAPCreate(Display *dpy, DPSCAPConnection agent);
int DPSCAPDestroy(XExtData *extData);
DPSCAPAgent DPSCAPFindAgent(Display *dpy); /* never calls Xlib */
char *DPSCAPDefaultAgentName(void);
void DPSCAPSetDefaultAgentName(char *name);
int DPSCAPGCMode(void); /* DPSNXGCMODE as read at the last set-up: 0, 1 or 2 */

/* ---- Connection and buffered I/O ---- */

DPSCAPConnection DPSCAPNewConnection(int fd, const char *fullName);
void DPSCAPCloseAgent(DPSCAPConnection agent);
int DPSCAPConnect(const char *hostSpec, char **fullName, int *port);
/* Where agents' Unix-domain sockets are (DPSCAP_SOCKET_DIR unless a test
   points it at a directory of its own). */
void DPSCAPSetSocketDirectory(const char *dir);
const char *DPSCAPSocketDirectory(void);
/* The time limit on the agent's answers (DPSCAP_REPLY_TIME_LIMIT unless a
   test sets another; 0 or below restores it). */
void DPSCAPSetReplyTimeLimit(int ms);
int DPSCAPReplyTimeLimit(void);
/* Gives up on an agent connection: marks it broken with the reason err and
   says so once; every later read, write and wait on it fails at once. */
void DPSCAPFail(DPSCAPConnection agent, int err);
void DPSCAPWrite(DPSCAPConnection agent, const char *buf, unsigned int length, int pad,
                 int newRequest);
/* Room for a request of length bytes at the buffer's end, flushing first when
   needed; the request becomes the last one and is counted. Zeroed. */
char *DPSCAPStartRequest(DPSCAPConnection agent, unsigned int length);
void DPSCAPChangeGC(DPSCAPConnection agent, GC gc, unsigned long mask, XGCValues *values);
/* Reads what the agent has sent on its own connection (errors) without
   blocking for more than a unit; -1 when the connection is gone. */
int DPSCAPPollInput(DPSCAPConnection agent);

void N_XFlush(DPSCAPConnection agent);
void N_XSend(DPSCAPConnection agent, const char *buf, long length);
void NXProcData(DPSCAPConnection agent, const char *buf, long length);
int N_XRead(DPSCAPConnection agent, char *buf, long length);
void N_XReadPad(DPSCAPConnection agent, char *buf, long length);
Status N_XReply(DPSCAPConnection agent, xReply *rep, int extra, Bool discard);
int N_XWaitForWritable(DPSCAPConnection agent);
int N_XWaitForReadable(DPSCAPConnection agent);
int N_XDisconnectDisplay(int fd);
int N_XGetHostname(char *buf, int size);
int N_XUnknownWireEvent(DPSCAPConnection agent, XEvent *event, xEvent *wire);
int N_XUnknownNativeEvent(DPSCAPConnection agent, XEvent *event, xEvent *wire);

/* ---- The user's authority ---- */

/* The file in the home directory that holds the secret the user's agents
   and programs share, and the secret's size. The set-up message carries it
   in its otherwise unused fields: offsets 2-3, 8-11 and 14-23, in order. */
#define DPSCAP_AUTHORITY_FILE ".DPSNXauthority"
#define DPSCAP_AUTHORITY_BYTES 16
/* The secret from the file, when it is this user's only: 0 read, -1 none. */
int DPSCAPReadAuthority(unsigned char secret[DPSCAP_AUTHORITY_BYTES]);
/* Whether the peer of an agent connection is proven to be this user's own
   agent on this machine (its socket's credentials, or for TCP the kernel's
   table): only such a peer is given the secret. */
int DPSCAPOwnAgentPeer(int fd);

/* ---- This machine's TCP sockets, from the kernel's tables ---- */

struct sockaddr_in;
/* The owner of the local socket at peer that is connected to ours: 0 found,
   -1 not found. */
int DPSCAPTcpPeerOwner(const struct sockaddr_in *peer, const struct sockaddr_in *ours, uid_t *uid);
/* The owner of the socket listening on a TCP port: 0 found, -1 none. */
int DPSCAPListenerOwner(int port, uid_t *uid);
/* Who listens on a TCP port: nobody, the process pid, or another one. */
enum { DPSCAP_PORT_FREE, DPSCAP_PORT_OURS, DPSCAP_PORT_TAKEN };
int DPSCAPPortListener(int port, pid_t pid);

/* ---- GC hooks of an agent display ---- */

int DPSCAPCloseDisplayProc(Display *dpy, XExtCodes *codes);
int DPSCAPCopyGCProc(Display *dpy, GC gc, XExtCodes *codes);
int DPSCAPFreeGCProc(Display *dpy, GC gc, XExtCodes *codes);
int DPSCAPFlushGCProc(Display *dpy, GC gc, XExtCodes *codes);
/* What the copy and flush hooks leave for later: fetch the GC's plane mask,
   subwindow mode and clip, send them to the agent, and sync as the mode says. */
void DPSCAPPushGC(Display *dpy, GC gc, int afterFlush);
/* True while the library's own XFreeGC runs (its hooks run unlocked). */
extern int DPSCAPInOwnFreeGC;

/* ---- Discovery and launch ---- */

/* A parsed host spec. */
typedef struct {
    char *host; /* null: none */
    int transport;
    int port;
} DPSCAPHostSpec;

/* 0 parsed (spec->host is new storage or null), -1 malformed. */
int DPSCAPParseHostSpec(const char *text, DPSCAPHostSpec *spec);

/* The client arguments of the process (XDPSNXSetClientArg). */
typedef struct {
    int hostSet;
    DPSCAPHostSpec host;  /* argument 0 */
    char *executable;     /* argument 1 */
    char **extraArgs;     /* argument 2, null-ended, or null */
    int autoLaunch;       /* argument 3 */
    int launchTransport;  /* argument 4 */
    int launchPort;       /* argument 5 */
    int sendBufferSize;   /* argument 11 */
} DPSCAPClientArgs;

DPSCAPClientArgs *DPSCAPGetClientArgs(void);
/* The home directory: $HOME, else the password entry of $USER, else that of
   the real user; empty when none. */
const char *DPSHomeDirectory(void);
int XDPSNXFindNX(Display *dpy, char **host, int *transport, int *port);
int XDPSNXRecommendPort(int transport);
/* Where XDPSNXRecommendPort starts looking (the "dpsnx" service's port, else
   DPSCAP_DEFAULT_PORT, unless a test sets a base of its own; 0 restores). */
void DPSCAPSetPortBase(int port);
/* Starts the agent with args before the extra agent arguments; waits until
   it listens on port (when above 0), ends, or a second has passed. 0 when
   it runs, 1 when it could not be started or ended. */
int StartXDPSNX(char **args, int port);
XExtData *DPSCAPOpenAgent(Display *dpy, char *displayName, size_t size);
int DPSCAPSendBufferSize(void); /* client argument 11, 0 for the default */
/* Reaps launched agents that have ended. */
void DPSCAPReapAgents(void);

#ifdef __cplusplus
}
#endif

#endif
