// Fuzzes the conversion engine of text contexts: the input is cut into
// pieces sent through the converting writes and number strings, under every
// program encoding, name encoding and flag.
#include <cstdint>
#include <cstring>

#include "CaptureClient.h"

static void discardText(DPSContext, const char *buf, unsigned int count)
{
    volatile unsigned char sum = 0;
    for (unsigned int i = 0; i < count; i++)
        sum = sum + (unsigned char)buf[i];
}

// Internal errors report here and return, so the engine must go on safely.
static void quietError(DPSContext, int, unsigned long, unsigned long) {}

static bool setUp()
{
    DPSInitialize();
    DPSSetErrorBackstop(quietError);
    DPSSetTextBackstop(discardText);
    static const char *const names[] = {"alpha", "b", "gamma", "$Vorel$DPS$Lib$Dict"};
    static int indices[4];
    static int *const pointers[] = {&indices[0], &indices[1], &indices[2], &indices[3]};
    DPSContext ctx = DPSCreateTextContext(discardText, quietError);
    DPSMapNames(ctx, 4, names, pointers);
    DPSDestroyContext(ctx);
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 1 << 16)
        return 0;
    static bool ready = setUp();
    (void)ready;
    if (size < 3)
        return 0;
    DPSContext ctx = DPSCreateTextContext(discardText, quietError);
    ctx->programEncoding = data[0] % 3;
    ctx->nameEncoding = (data[0] >> 2) & 1;
    ctx->contextFlags = (data[0] >> 3) & 0xF;
    ctx->numFormat = data[0] >> 7;
    size_t stride = 1 + data[1] % 48;
    unsigned char operations = data[2];
    data += 3;
    size -= 3;

    for (size_t at = 0, piece = 0; at < size; piece++) {
        size_t n = size - at < stride ? size - at : stride;
        const char *p = reinterpret_cast<const char *>(data + at);
        switch ((operations >> (2 * (piece % 4))) & 3) {
        case 0:
            DPSWritePostScript(ctx, p, unsigned(n));
            break;
        case 1:
            DPSBinObjSeqWrite(ctx, p, unsigned(n));
            break;
        case 2:
            DPSWriteStringChars(ctx, p, unsigned(n));
            break;
        case 3: {
            static const int types[] = {DPSTypeFloat, DPSTypeShort, DPSTypeInt, DPSTypeLong};
            int type = types[piece % 4];
            size_t element = type == DPSTypeShort ? sizeof(short) : type == DPSTypeLong ? sizeof(long) : 4;
            alignas(8) unsigned char numbers[64];
            size_t count = n < sizeof numbers ? n : sizeof numbers;
            memcpy(numbers, p, count);
            DPSWriteNumString(ctx, type, numbers, unsigned(count / element), int(p[0] & 31));
            break;
        }
        }
        at += n;
    }
    DPSDestroyContext(ctx);
    return 0;
}
