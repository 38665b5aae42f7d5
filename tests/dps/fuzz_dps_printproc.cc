// Fuzzes the parser of a context's output: the input is cut into pieces of
// varying length and alignment and fed to DPSclientPrintProc with a result
// table of every type installed and the default error procedure reporting.
#include <cstdint>
#include <cstring>
#include <vector>

#include "CaptureClient.h"

static void discardText(DPSContext, const char *buf, unsigned int count)
{
    // Touch every byte so a bad pointer or length shows.
    volatile unsigned char sum = 0;
    for (unsigned int i = 0; i < count; i++)
        sum = sum + (unsigned char)buf[i];
}

static DPSContext makeContext()
{
    DPSInitialize(); // installs the default backstops, replaced here
    DPSSetTextBackstop(discardText);
    DPSContext ctx = capture::createContext(nullptr, discardText, DPSDefaultErrorProc);
    return ctx;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 1 << 16)
        return 0;
    static DPSContext ctx = makeContext();
    if (size < 2)
        return 0;
    static char text[70000];
    static int ints[4];
    static float floats[3];
    static double oneDouble;
    static short shorts[2];
    static long oneLong;
    static int oneBoolean;
    static unsigned char uchars[8];
    DPSResultRecord table[] = {
        {DPSTypeInt, 4, reinterpret_cast<char *>(ints)},
        {DPSTypeChar, -1, text},
        {DPSTypeFloat, 3, reinterpret_cast<char *>(floats)},
        {DPSTypeDouble, -1, reinterpret_cast<char *>(&oneDouble)},
        {DPSTypeShort, 2, reinterpret_cast<char *>(shorts)},
        {DPSTypeLong, -1, reinterpret_cast<char *>(&oneLong)},
        {DPSTypeBoolean, -1, reinterpret_cast<char *>(&oneBoolean)},
        {DPSTypeUChar, 8, reinterpret_cast<char *>(uchars)},
    };
    unsigned int length = data[0] % 9;
    DPSSetResultTable(ctx, length ? table : nullptr, length);
    DPSSuppressBinaryConversion(ctx, data[0] & 0x80);
    size_t stride = 1 + data[1] % 64;
    data += 2;
    size -= 2;

    std::vector<char> buffer(size + 8);
    for (size_t at = 0, piece = 0; at < size; piece++) {
        size_t n = size - at < stride ? size - at : stride;
        char *p = buffer.data() + piece % 4;
        memcpy(p, data + at, n);
        DPSclientPrintProc(ctx, p, unsigned(n));
        DPSCheckRaiseError(ctx);
        at += n;
    }
    DPSclientPrintProc(ctx, nullptr, 0); // end of output drops what is left
    ctx->eofReceived = 0;
    DPSSetResultTable(ctx, nullptr, 0);
    return 0;
}
