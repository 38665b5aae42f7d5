// Binary object sequences and binary tokens, as they travel between a client
// and a PostScript interpreter. Wraps build their templates from these
// layouts; every multi-byte field is a byte array so that a record has the
// same size and byte order in memory as on the wire.
#ifndef DPS_DPSBINOBJ_H
#define DPS_DPSBINOBJ_H

#ifdef __cplusplus
extern "C" {
#endif

/* Token types that start a binary object sequence. */
enum {
    DPS_SEQ_HI_IEEE = 128,   /* numbers high-order byte first, IEEE reals */
    DPS_SEQ_LO_IEEE = 129,   /* low-order byte first, IEEE reals */
    DPS_SEQ_HI_NATIVE = 130, /* high-order byte first, native reals */
    DPS_SEQ_LO_NATIVE = 131  /* low-order byte first, native reals */
};

/* Object types (low 7 bits of an object's first byte). */
enum {
    DPS_OBJ_NULL = 0,
    DPS_OBJ_INT = 1,
    DPS_OBJ_REAL = 2,
    DPS_OBJ_NAME = 3,
    DPS_OBJ_BOOL = 4,
    DPS_OBJ_STRING = 5,
    DPS_OBJ_IMMEDIATE = 6, /* immediately evaluated name */
    DPS_OBJ_ARRAY = 9,
    DPS_OBJ_MARK = 10
};

#define DPS_OBJ_EXEC 0x80             /* bit of the type byte: executable */
#define DPS_USER_NAME_LENGTH 0        /* name length field: user name by index */
#define DPS_SYSTEM_NAME_LENGTH 0xFFFF /* name length field: system name by index */
#define DPS_ERROR_TAG 250             /* tag of an error report */

/* One eight-byte object. Offsets in value count from the first object. */
typedef struct {
    unsigned char type;     /* object type, DPS_OBJ_EXEC when executable */
    unsigned char tag;
    unsigned char length[2];
    unsigned char value[4];
} DPSBinObjRec;

/* Header of a sequence with 1 to 255 top-level objects and at most 65535 bytes. */
typedef struct {
    unsigned char token;
    unsigned char topCount;  /* never 0: a 0 here marks the extended header */
    unsigned char length[2]; /* whole sequence, header included */
} DPSBinObjSeqHeader;

/* Header of any other sequence. */
typedef struct {
    unsigned char token;
    unsigned char zero;
    unsigned char topCount[2];
    unsigned char length[4];
} DPSExtBinObjSeqHeader;

/* Homogeneous number array token: this byte, a representation, a 16-bit count. */
#define DPS_NUMBER_ARRAY_TOKEN 149

/* High-order-first stores for building templates. */
static inline void DPSPutBE16(unsigned char *p, unsigned int v)
{
    p[0] = (unsigned char)(v >> 8);
    p[1] = (unsigned char)v;
}

static inline void DPSPutBE32(unsigned char *p, unsigned long v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

#ifdef __cplusplus
}
#endif

#endif
