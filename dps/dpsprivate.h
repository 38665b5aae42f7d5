// Record layouts and process-wide state of the client library, shared by its
// own sources and by the X client that completes it. Programs use
// dpsclient.h only.
#ifndef DPS_DPSPRIVATE_H
#define DPS_DPSPRIVATE_H

#include <setjmp.h>

#include "dpsclient.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef long DPSContextID;          /* the server's number for a context */
typedef unsigned long DPSSpaceID;   /* the server's id of a space */

/* The thirteen operations on a context, in this order. */
struct _t_DPSProcsRec {
    void (*BinObjSeqWrite)(DPSContext ctx, const char *buf, unsigned int count);
    void (*WriteTypedObjectArray)(DPSContext ctx, int type, const void *array,
                                  unsigned int count);
    void (*WriteStringChars)(DPSContext ctx, const char *buf, unsigned int count);
    void (*WriteData)(DPSContext ctx, const char *buf, unsigned int count);
    void (*WritePostScript)(DPSContext ctx, const char *buf, unsigned int count);
    void (*FlushContext)(DPSContext ctx);
    void (*ResetContext)(DPSContext ctx);
    void (*UpdateNameMap)(DPSContext ctx);
    void (*AwaitReturnValues)(DPSContext ctx);
    void (*Interrupt)(DPSContext ctx);
    void (*DestroyContext)(DPSContext ctx);
    void (*WaitContext)(DPSContext ctx);
    void (*WriteNumString)(DPSContext ctx, int type, const void *data, unsigned int count,
                           int scale);
};

typedef struct {
    void (*DestroySpace)(DPSSpace space);
} DPSSpaceProcsRec, *DPSSpaceProcs;

struct _t_DPSContextRec {
    char *priv;
    DPSSpace space;
    int programEncoding;
    int nameEncoding;
    DPSProcs procs;
    DPSTextProc textProc;
    DPSErrorProc errorProc;
    DPSResults resultTable;
    unsigned int resultTableLength;
    DPSContext chainParent;
    DPSContext chainChild;
    unsigned int contextFlags;
    DPSContextExtensionRec *extension;
    DPSContext next;           /* next context of the same space */
    int lastNameIndex;         /* last user name this context has defined */
    DPSContextID cid;
    int eofReceived;
    XDPSPrivContext wh;
    void *outBuf;              /* returned to the global free list on destroy */
    char *objBuf;              /* token being collected by the conversion engine */
    char *partialSeq;          /* sequence being collected from the output */
    unsigned int objBufCount;
    unsigned int partialCount;
    int numFormat;             /* 0 IEEE, 1 native */
    int resyncing;             /* set by an error report; raised after the next send */
    int *numStrings;           /* [0] capacity, [1] count, offsets from [2] */
    int creator;               /* this client created the context in the server */
    int lastStatus;
    DPSStatusProc statusProc;
    int zombie;
    DPSReadyProc readyProc;
    /* Capacities of the two collecting buffers. */
    unsigned int objBufSize;
    unsigned int partialSize;
};

struct _t_DPSSpaceRec {
    DPSSpaceProcs procs;
    DPSSpace next;
    int lastNameIndex;  /* last user name known to be defined in this space */
    DPSSpaceID sid;
    XDPSPrivContext wh; /* the first context's, lent to the space */
    DPSContext firstContext;
    int creator;
};

/* A buffer on the global free list: its first word links the list. */
typedef struct _t_DPSFreeBufferRec {
    struct _t_DPSFreeBufferRec *next;
} DPSFreeBufferRec;

typedef struct {
    DPSFreeBufferRec *freeBuffers;
    DPSProcs ctxProcs;        /* X contexts */
    DPSProcs textCtxProcs;
    DPSProcs backstopProcs;   /* all thirteen do nothing */
    DPSSpaceProcs spaceProcs;
    DPSSpace spaces;
    const char **userNames;
    int userNameCapacity;
    PSWDict userNameDict;
    int initialized;
    DPSContext backstopCtx;
    int initResult;        /* 0 = ready */
    int lastNameIndex;     /* last user-name index given, -1 = none */
    DPSSpace textSpace;
} DPSGlobalsRec;

extern DPSGlobalsRec *DPSglobals;
extern DPSContext DPSGlobalContext;
extern DPSProcs XDPSconvProcs; /* X contexts whose input is rewritten first */
extern DPSProcs XDPSrawProcs;  /* X contexts that send binary input as it is */
extern const char *const *DPSSysNames;    /* indices 0-226 */
extern const char *const *DPSSysNamesAux; /* indices 256-478, from 0 */

/*
 * What the core needs from the X client, which carries a context's bytes to
 * a server (through the extension or an agent) and brings its output back
 * to DPSclientPrintProc. The X client registers one record before its first
 * context; until then contexts cannot be created and sends go nowhere.
 */
typedef struct {
    /* Creates the context (and the space when newSpace) in the server, stores
       their ids; returns the number format (0 IEEE, 1 native) or -1. */
    int (*createPrivContext)(XDPSPrivContext wh, DPSContext ctx, DPSContextID *cid,
                             DPSSpaceID *sid, int newSpace, DPSClientPrintProc printProc);
    /* Sends bytes to the context's server, then DPSCheckRaiseError. */
    void (*writeData)(DPSContext ctx, const char *buf, unsigned int count);
    /* 0 when the context can be waited on, else reports why and gives 1. */
    int (*checkWait)(DPSContext ctx);
    void (*interrupt)(DPSContext ctx);
    void (*destroyPrivContext)(DPSContext ctx);
    void (*destroyPrivSpace)(DPSSpace space);
    /* Slots 6, 7 and 9 of the X context procedure table. */
    void (*flushContext)(DPSContext ctx);
    void (*resetContext)(DPSContext ctx);
    void (*awaitReturnValues)(DPSContext ctx);
} DPSXClientProcsRec;

void DPSSetXClientProcs(const DPSXClientProcsRec *procs);
const DPSXClientProcsRec *DPSGetXClientProcs(void);
/* The X client's record, registered by XDPSSetProcs when none is yet. */
extern const DPSXClientProcsRec XDPSClientProcs;

/* A new space record on the global list (last user name -1). */
DPSSpace DPSNewSpaceRecord(int creator);
/* Puts a context at the head of its space's context list. */
void DPSLinkContext(DPSContext ctx, DPSSpace space);

/* Handler frames: DPSRaise returns to the most recent one with setjmp != 0. */
typedef struct _t_DPSHandlerFrame {
    struct _t_DPSHandlerFrame *previous;
    jmp_buf jumpBuffer;
    void *raisedArg;
    int raisedCode;
} DPSHandlerFrame;

extern DPSHandlerFrame *_Exc_Header;

/* Push before setjmp(frame.jumpBuffer); pop on the normal path only. */
static inline void DPSPushHandler(DPSHandlerFrame *frame)
{
    frame->previous = _Exc_Header;
    _Exc_Header = frame;
}

static inline void DPSPopHandler(DPSHandlerFrame *frame)
{
    _Exc_Header = frame->previous;
}

void DPSCheckInitClientGlobals(void);
void DPSInitClient(void);
void XDPSSetProcs(void);
void DPSInitCommonContextProcs(DPSProcs procs);
void DPSInitPrivateContextProcs(DPSProcs procs);
void DPSInitCommonTextContextProcs(DPSProcs procs);
void DPSInitSysNames(void);
void DPSOutOfMemory(void);
DPSContext DPSBackstopContext(void); /* null while there is none */

/* Procedures shared between the X and text context tables. */
void DPSDestroyXContext(DPSContext ctx);
void DPSCatchUpNameMap(DPSContext ctx); /* the UpdateNameMap procedure */
void DPSInitTypedObjectArrayProc(DPSProcs procs);

/* Number strings: element size and representation of a type (false when it
   has none), and the elements first..first+count-1 written high-order first. */
int DPSNumStringFormat(int type, int scale, unsigned int *size,
                       unsigned char *representation);
unsigned int DPSEncodeNumString(int type, const void *data, unsigned int first,
                                unsigned int count, unsigned char *out);

/* The text of system name index (0-225, 256-477), or null. */
const char *DPSSystemNameText(long index);

/* Longest binary object sequence accepted from output or for conversion. */
#define DPS_MAX_SEQUENCE_LENGTH (16UL * 1024 * 1024)

#ifdef __cplusplus
}
#endif

#endif
