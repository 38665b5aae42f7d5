/*
 * Unpacks a squeezed file: a header with a checksum and a decoding tree, then a bit stream. Bytes
 * pass from wingetc to getuhuff, which walks the tree to a symbol, to getcr, which expands runs,
 * and to Decode, which sums and writes them. All stages share the one state s, so only one stream
 * can be decoded at a time, and ResetState must come before ReadHeader.
 */
#include "Unsqueeze.h"

#include <cstdint>
#include <cstring>

namespace {

const int kMagic = -138;        // bytes 76 FF
const int kMaxNodes = 256;
const int kEndSymbol = 256;
const int kRunEscape = 0x90;
const int kEndOfData = 0xFFFF;
const int kBufferSize = 512;
const int kBitsEmpty = 8;       // bit position meaning "fetch a new byte"

struct SqueezeState {
    unsigned char inBuffer[kBufferSize];
    int inFill, inPos;
    unsigned char outBuffer[kBufferSize];
    int outFill;
    int16_t children[kMaxNodes][2];
    int nodeCount;
    int bitPos;
    int currentByte;
    int repeat;        // pending repeats of `previous`
    int previous;
    bool ended;        // the end symbol was decoded: nothing follows
    bool formatError;  // damaged data: fails whatever the checksum says
};

SqueezeState s;

void ResetState()
{
    s.inFill = s.inPos = 0;
    s.outFill = 0;
    s.nodeCount = 0;
    s.previous = 0;
    s.formatError = false;
    init_cr();
    init_huff();
}

bool Flush(FILE* output)
{
    bool ok = s.outFill == 0 ||
              fwrite(s.outBuffer, 1, static_cast<size_t>(s.outFill), output) ==
                  static_cast<size_t>(s.outFill);
    s.outFill = 0;
    return ok;
}

// A header field that runs into the end of the file is no header.
bool ReadWord(FILE* input, int* value)
{
    // The low byte comes first and the result is signed: 76 then FF gives 0xFF76, which is -138.
    int low = wingetc(input);
    int high = wingetc(input);
    if (low < 0 || high < 0)
        return false;
    *value = static_cast<int16_t>(static_cast<uint16_t>(low | high << 8));
    return true;
}

bool ReadHeader(FILE* input, unsigned* checksum)
{
    int magic, sum, count;
    if (!ReadWord(input, &magic) || magic != kMagic || !ReadWord(input, &sum))
        return false;
    *checksum = static_cast<uint16_t>(sum);
    int c;
    // Passes over bytes up to and including the first zero. The end of the file before that zero
    // refuses the header.
    do {
        c = wingetc(input);
    } while (c > 0);
    // The count is checked before the loop fills children, which has room for 256 nodes.
    if (c < 0 || !ReadWord(input, &count) || count < 0 || count > kMaxNodes)
        return false;
    s.nodeCount = count;
    // With a count of 0 the first bit of data, whichever it is, reaches the end symbol: -257
    // decodes to 256. Otherwise the loop overwrites this node.
    s.children[0][0] = s.children[0][1] = -(kEndSymbol + 1);
    for (int i = 0; i < count; ++i) {
        int bit0, bit1;
        if (!ReadWord(input, &bit0) || !ReadWord(input, &bit1))
            return false;
        s.children[i][0] = static_cast<int16_t>(bit0);
        s.children[i][1] = static_cast<int16_t>(bit1);
    }
    return true;
}

} // namespace

void init_cr()
{
    s.repeat = 0;
    s.ended = false;
}

void init_huff()
{
    s.bitPos = kBitsEmpty;
}

int wingetc(FILE* input)
{
    if (s.inPos >= s.inFill) {
        s.inFill = static_cast<int>(fread(s.inBuffer, 1, kBufferSize, input));
        s.inPos = 0;
        if (s.inFill <= 0)
            return -1;
    }
    return s.inBuffer[s.inPos++];
}

int portgetw(FILE* input)
{
    // Stays 0 when the word cannot be read, so the caller cannot tell that from a stored 0.
    int value = 0;
    ReadWord(input, &value);
    return value;
}

int getuhuff(FILE* input)
{
    int node = 0;
    for (;;) {
        if (s.bitPos >= kBitsEmpty) {
            s.currentByte = wingetc(input);
            if (s.currentByte < 0)
                return -1;
            s.bitPos = 0;
        }
        // Bits are taken from the lowest up. Every step uses one, so even a tree that loops back
        // on itself ends with the input.
        int child = s.children[node][(s.currentByte >> s.bitPos++) & 1];
        if (child < 0) {
            // A negative child is a leaf: -1 stands for byte 0 and -66 for byte 65.
            int symbol = -(child + 1);
            if (symbol > kEndSymbol)
                s.formatError = true;
            return symbol >= kEndSymbol ? -1 : symbol;
        }
        if (child >= s.nodeCount) {
            s.formatError = true;
            return -1;
        }
        node = child;
    }
}

int getcr(FILE* input)
{
    if (s.repeat > 0) {
        --s.repeat;
        return s.previous;
    }
    if (s.ended)
        return kEndOfData;
    int symbol = getuhuff(input);
    if (symbol < 0) {
        s.ended = true;
        return kEndOfData;
    }
    if (symbol != kRunEscape) {
        s.previous = symbol;
        return symbol;
    }
    int count = getuhuff(input);
    if (count < 0) {
        s.formatError = true;  // an escape with nothing to repeat
        s.ended = true;
        return kEndOfData;
    }
    // An escape followed by 0 is the byte 0x90 itself; previous keeps its value.
    if (count == 0)
        return kRunEscape;
    // The count covers the byte already returned and the one returned now: A, 0x90, 5 leaves 3
    // pending and gives five A's in all.
    s.repeat = count - 2;
    return s.previous;
}

namespace {

// The data after the header, into output: 0 or -1.
int Decode(FILE* input, FILE* output, unsigned checksum)
{
    unsigned sum = 0;
    bool written = true;
    for (int c; (c = getcr(input)) != kEndOfData;) {
        sum = (sum + static_cast<unsigned>(c)) & 0xFFFF;
        s.outBuffer[s.outFill++] = static_cast<unsigned char>(c);
        // Flush is called first so that it runs even after a failed write: it empties the buffer,
        // which would otherwise overflow.
        if (s.outFill == kBufferSize)
            written = Flush(output) && written;
    }
    written = Flush(output) && written;
    return written && !s.formatError && sum == checksum ? 0 : -1;
}

} // namespace

int unsqueeze(const char* inputPath, const char* outputPath)
{
    ResetState();
    FILE* input = fopen(inputPath, "rb");
    if (!input)
        return -1;
    unsigned checksum = 0;
    if (!ReadHeader(input, &checksum)) {
        fclose(input);
        return -1;
    }
    // Opened only after the header is accepted, so a file already at outputPath survives an input
    // with a bad header.
    FILE* output = fopen(outputPath, "wb");
    if (!output) {
        fclose(input);
        return -1;
    }
    int result = Decode(input, output, checksum);
    fclose(input);
    // fclose writes out what stdio still holds, so a late write error shows only here.
    if (fclose(output) != 0)
        result = -1;
    return result;
}

// Leaves both streams open. Input is read in blocks of up to 512 bytes, so its position afterwards
// may lie beyond the squeezed data.
int UnsqueezeStream(FILE* input, FILE* output)
{
    ResetState();
    unsigned checksum = 0;
    if (!ReadHeader(input, &checksum))
        return -1;
    return Decode(input, output, checksum);
}
