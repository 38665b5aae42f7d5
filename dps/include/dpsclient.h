// The Display PostScript client library: contexts and spaces, sending
// PostScript, results, user names, errors and text contexts. Every operation
// on a context goes through the context's procedure table, so an X context,
// a text context and whatever transport sits behind them look alike here.
#ifndef DPS_DPSCLIENT_H
#define DPS_DPSCLIENT_H

#include "dpsbinobj.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _t_DPSContextRec DPSContextRec, *DPSContext;
typedef struct _t_DPSSpaceRec DPSSpaceRecord, DPSSpaceRec, *DPSSpace;
typedef struct _t_DPSProcsRec DPSProcTable, DPSProcsRec, *DPSProcs;
typedef struct _t_XDPSPrivContextRec *XDPSPrivContext; /* the X client's */
typedef struct _t_PSWDictRec *PSWDict;

/* Program encodings of a context. */
enum { DPS_ENCODING_ASCII = 0, DPS_ENCODING_BINOBJSEQ = 1, DPS_ENCODING_TOKENS = 2 };
/* Name encodings of a context. */
enum { DPS_NAMES_BY_INDEX = 0, DPS_NAMES_AS_STRINGS = 1 };

/* Context flag bits. */
enum {
    DPS_FLAG_WRAP_SYNC = 1,        /* wraps without results wait after sending */
    DPS_FLAG_CONVERT_NUMSTRINGS = 2,
    DPS_FLAG_NO_BINARY_CONVERSION = 4, /* all output is text */
    DPS_FLAG_USE_ABBREVS = 8
};

/* Element types of result records, typed object arrays and number strings. */
typedef enum {
    DPSTypeBoolean = 0,
    DPSTypeChar = 1,
    DPSTypeUChar = 2,
    DPSTypeFloat = 3,
    DPSTypeDouble = 4,
    DPSTypeShort = 5,
    DPSTypeUShort = 6,
    DPSTypeInt = 7,
    DPSTypeUInt = 8,
    DPSTypeLong = 9,
    DPSTypeULong = 10
} DPSDefinedType;

/* Error codes passed to error procedures. */
enum {
    DPS_ERR_POSTSCRIPT = 1000,       /* arg1 the error report sequence, arg2 its length */
    DPS_ERR_NAME_TOO_LONG = 1001,    /* arg1 the name, arg2 its length */
    DPS_ERR_RESULT_TAG = 1002,       /* arg1 the sequence, arg2 its length */
    DPS_ERR_RESULT_TYPE = 1003,      /* arg1 the offending object */
    DPS_ERR_INVALID_CONTEXT = 1004,  /* arg1 the context */
    DPS_ERR_TEXT_RESULTS = 1005,     /* results asked of a text context */
    DPS_ERR_INVALID_ACCESS = 2000,
    DPS_ERR_ENCODING = 2001,         /* arg1 name encoding, arg2 program encoding */
    DPS_ERR_CLOSED_DISPLAY = 2002,   /* arg1 the connection's descriptor */
    DPS_ERR_DEAD_CONTEXT = 2003,     /* arg1 the context */
    DPS_ERR_WARNING = 2004,          /* arg1 the text */
    DPS_ERR_FATAL = 2005,            /* arg1 the text */
    DPS_ERR_RECURSIVE_WAIT = 2006    /* arg1 the display */
};

/* Maximum length of a user name. */
#define DPS_MAX_NAME_LENGTH 128

/* One result of a wrap: where the result with this record's tag is stored. */
typedef struct {
    int type;    /* DPSDefinedType */
    int count;   /* elements still to store, or -1 for one value (or a C string) */
    char *value; /* the caller's storage, advanced as elements are stored */
} DPSResultRecord, *DPSResults;

/* The count of a char entry that stores one string and a NUL into a buffer
   of size bytes (size >= 1): longer strings are cut to size - 1 characters. */
#define DPS_STRING_BUFFER_COUNT(size) (-1 - (int)(size))

typedef void (*DPSTextProc)(DPSContext ctx, const char *buf, unsigned int count);
typedef void (*DPSErrorProc)(DPSContext ctx, int errorCode, unsigned long arg1,
                             unsigned long arg2);
typedef void (*DPSClientPrintProc)(DPSContext ctx, const char *buf, unsigned int count);
typedef void (*DPSStatusProc)(DPSContext ctx, int status);
typedef void (*DPSReadyProc)(DPSContext ctx, int values[4]);

/* Header of a record that another part of the library hangs on a context. */
typedef struct _t_DPSContextExtensionRec {
    unsigned int extensionId;
    struct _t_DPSContextExtensionRec *next;
} DPSContextExtensionRec;

/* Initialisation (0 = ready) and zeroed allocation that never returns null. */
int DPSInitialize(void);
void *DPScalloc(unsigned long count, unsigned long size);

/* Contexts and spaces. */
DPSContext DPSCreateContext(XDPSPrivContext wh, DPSTextProc textProc,
                            DPSErrorProc errorProc, DPSSpace space);
void DPSSetContext(DPSContext ctx);
DPSContext DPSGetCurrentContext(void);
DPSContext DPSPrivCurrentContext(void);
XDPSPrivContext DPSSetWh(DPSContext ctx, XDPSPrivContext wh);
int DPSGetContextType(DPSContext ctx); /* 1 for a text context */
int DPSKnownContext(DPSContext ctx);
int DPSKnownSpace(DPSSpace space);
void DPSDestroySpace(DPSSpace space);

/* Dispatchers: each calls the same slot of the context's procedure table. */
void DPSBinObjSeqWrite(DPSContext ctx, const char *buf, unsigned int count);
void DPSWriteTypedObjectArray(DPSContext ctx, int type, const void *array,
                              unsigned int count);
void DPSWriteStringChars(DPSContext ctx, const char *buf, unsigned int count);
void DPSWriteData(DPSContext ctx, const char *buf, unsigned int count);
void DPSWritePostScript(DPSContext ctx, const char *buf, unsigned int count);
void DPSFlushContext(DPSContext ctx);
void DPSResetContext(DPSContext ctx);
void DPSUpdateNameMap(DPSContext ctx);
void DPSAwaitReturnValues(DPSContext ctx);
void DPSInterruptContext(DPSContext ctx);
void DPSDestroyContext(DPSContext ctx);
void DPSWaitContext(DPSContext ctx);
void DPSWriteNumString(DPSContext ctx, int type, const void *data, unsigned int count,
                       int scale);
void DPSSetResultTable(DPSContext ctx, DPSResults table, unsigned int length);

/* Flags. */
void DPSSetWrapSynchronization(DPSContext ctx, int on);
int DPSGetWrapSynchronization(DPSContext ctx);
void DPSSetNumStringConversion(DPSContext ctx, int on);
void DPSSuppressBinaryConversion(DPSContext ctx, int on);
void DPSSetAbbrevMode(DPSContext ctx, int on);

/* Formats like printf and writes the text with DPSWritePostScript. */
void DPSPrintf(DPSContext ctx, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

/* Chains: every write, flush and interrupt of a context is repeated on its child. */
int DPSChainContext(DPSContext parent, DPSContext child);
void DPSUnchainContext(DPSContext ctx);

/* Backstops: where output and errors of no particular context go. */
void DPSSetTextBackstop(DPSTextProc textProc);
DPSTextProc DPSGetCurrentTextBackstop(void);
void DPSSetErrorBackstop(DPSErrorProc errorProc);
DPSErrorProc DPSGetCurrentErrorBackstop(void);

/* Extension records. */
unsigned int DPSGenerateExtensionRecID(void);
void DPSAddContextExtensionRec(DPSContext ctx, DPSContextExtensionRec *rec);
DPSContextExtensionRec *DPSGetContextExtensionRec(DPSContext ctx, unsigned int id);
DPSContextExtensionRec *DPSRemoveContextExtensionRec(DPSContext ctx, unsigned int id);

/* Hashed string dictionaries (keys are not copied) and atoms. */
PSWDict DPSCreatePSWDict(int nBuckets);
void DPSDestroyPSWDict(PSWDict dict);
int DPSWDictLookup(PSWDict dict, const char *key);
int DPSWDictEnter(PSWDict dict, const char *key, int value);
int DPSWDictRemove(PSWDict dict, const char *key);
const char *DPSMakeAtom(const char *name);

/* Output of a context, results, user names and errors. */
void DPSclientPrintProc(DPSContext ctx, const char *buf, unsigned int count);
void DPSMapNames(DPSContext ctx, unsigned int count, const char *const *names,
                 int *const *indices);
const char *DPSNameFromIndex(long index);
void DPSSafeSetLastNameIndex(DPSContext ctx);
void DPSDefaultErrorProc(DPSContext ctx, int errorCode, unsigned long arg1,
                         unsigned long arg2);
void DPSDefaultPrivateHandler(DPSContext ctx, int errorCode, unsigned long arg1,
                              unsigned long arg2, const char *prefix, const char *suffix);
void DPSHandleBogusError(DPSContext ctx, const char *prefix, const char *suffix);
void DPSDefaultTextBackstop(DPSContext ctx, const char *buf, unsigned int count);
void DPSWarnProc(DPSContext ctx, const char *message);
void DPSFatalProc(DPSContext ctx, const char *message);
void DPSCantHappen(void);
void DPSRaise(int code, void *arg);
void DPSCheckRaiseError(DPSContext ctx);

/* Text contexts, system names and operator abbreviations. */
DPSContext DPSCreateTextContext(DPSTextProc textProc, DPSErrorProc errorProc);
typedef struct {
    unsigned short systemNameIndex;
    const char *operatorName;
    const char *abbrev;
} DPSAbbrevRec;
void DPSFetchAbbrevList(const DPSAbbrevRec **list, int *count);
const char *DPSGetSysnameAbbrev(int index);
const char *DPSGetOperatorAbbrev(const char *operatorName);

#ifdef __cplusplus
}
#endif

#endif
