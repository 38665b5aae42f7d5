/*
 * Turns fonts in segmented PFB or Macintosh resource form into PFA text, and copies text files
 * with their line ends made LF and Control-Z removed. Both converters walk a chain of typed
 * sections: text is copied, and binary goes through hexify, which keeps the column so that a hex
 * line can run on over block and resource limits. The functions that take paths open and close the
 * files, and hand back a strdup'd name of the failing one for the caller to free. The stream and
 * descriptor functions tell by outputFailed which side failed, and leave closing to their caller.
 */
#include "PfaConversion.h"

#include "FileUtils.h"
#include "ReplaceFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";
const int bytesPerHexLine = 39;

// Two hex digits for each byte value, so that a byte costs one copy.
struct HexPairs {
    char pair[256][2];
};

// Built at compile time; byte 0xA7 splits into 10 and 7 and gives "A7".
constexpr HexPairs makeHexPairs()
{
    HexPairs table{};
    for (int b = 0; b < 256; ++b) {
        table.pair[b][0] = hexDigits[b >> 4];
        table.pair[b][1] = hexDigits[b & 15];
    }
    return table;
}

constexpr HexPairs hexPairs = makeHexPairs();

int handBack(char** failingFile, const char* path)
{
    if (failingFile)
        *failingFile = strdup(path);
    return -1;
}

// CR CR and LF LF are no pair, so blank lines survive.
bool isLineEndPair(int first, int second)
{
    return (first == '\r' && second == '\n') || (first == '\n' && second == '\r');
}



// Opens both files, or hands back the one that failed.
bool openPair(const char* inputPath, const char* outputPath, FILE** input, FILE** output,
              char** failingFile)
{
    *input = fopen(inputPath, "rb");
    if (!*input) {
        handBack(failingFile, inputPath);
        return false;
    }
    *output = fopen(outputPath, "wb");
    if (!*output) {
        int saved = errno;
        fclose(*input);
        errno = saved;
        handBack(failingFile, outputPath);
        return false;
    }
    return true;
}

// Closes both; false when the output's last buffered bytes could not be
// written.
bool closePair(FILE* input, FILE* output)
{
    bool written = fclose(output) == 0;
    fclose(input);
    return written;
}

// Writes count bytes of input as hex lines, continuing a line that already
// holds column bytes: 0, PFA_WRITE_ERROR or PFA_INPUT_ENDED.
int hexify(FILE* input, FILE* output, uint32_t count, int* column)
{
    unsigned char in[bytesPerHexLine * 400];
    // Room for two digits a byte, a newline for each full line, and a little over. in holds 15600
    // bytes, so 31200 digits; even when starting at column 38, (38 + 15600) / 39 gives no more
    // than 400 newlines.
    char out[sizeof in * 2 + sizeof in / bytesPerHexLine + 2];
    int col = *column;  // a local: stores through `o` could alias *column
    while (count > 0) {
        size_t want = std::min<size_t>(count, sizeof in);
        size_t got = fread(in, 1, want, input);
        char* o = out;
        for (size_t i = 0; i < got;) {
            // Takes as many bytes as still fit on the line: at column 30 with 100 bytes read, the
            // runs are 9, 39, 39 and 13, and the column ends at 13.
            size_t run = std::min<size_t>(got - i, static_cast<size_t>(bytesPerHexLine - col));
            for (size_t end = i + run; i < end; ++i, o += 2)
                memcpy(o, hexPairs.pair[in[i]], 2);
            col += static_cast<int>(run);
            if (col == bytesPerHexLine) {
                *o++ = '\n';
                col = 0;
            }
        }
        *column = col;
        size_t bytes = static_cast<size_t>(o - out);
        if (fwrite(out, 1, bytes, output) != bytes)
            return PFA_WRITE_ERROR;
        if (got < want)
            return PFA_INPUT_ENDED;
        count -= static_cast<uint32_t>(got);
    }
    return 0;
}

} // namespace

// An end of file before the marker counts as PFA_BAD_MARKER; one right after it gives -1.
int PfbGetChunkType(FILE* input)
{
    int marker = getc(input);
    if (marker != 0x80)
        return PFA_BAD_MARKER;
    int type = getc(input);
    return type == EOF ? -1 : type;
}

int64_t PfbGetChunkLength(FILE* input)
{
    unsigned char bytes[4];
    if (fread(bytes, 1, 4, input) != 4)
        return -1;
    return LittleEndian32(bytes);
}

// CR, LF, CR LF and LF CR each become one LF. count is in input bytes, so both halves of a pair
// are taken off it: "A", CR, LF, "B" uses 4 and writes 3. The unlocked calls require that no other
// thread uses the streams meanwhile.
int PfbCopyASCIISection(FILE* input, FILE* output, uint32_t count)
{
    while (count > 0) {
        int c = getc_unlocked(input);
        if (c == EOF)
            return PFA_INPUT_ENDED;
        --count;
        if (c != '\r' && c != '\n') {
            if (putc_unlocked(c, output) == EOF)
                return PFA_WRITE_ERROR;
            continue;
        }
        // A pair is folded only within the section: its last byte stands alone.
        if (count > 0) {
            int next = getc_unlocked(input);
            if (next == EOF)
                return PFA_INPUT_ENDED;
            if (isLineEndPair(c, next))
                --count;
            else
                ungetc(next, input);
        }
        if (putc_unlocked('\n', output) == EOF)
            return PFA_WRITE_ERROR;
    }
    return 0;
}

// Starts at column 0 and ends an unfinished line: 40 bytes give a full line and one of 2 digits
// with a newline added here, while 39 end with hexify's own newline.
int PfbHexifyBinarySection(FILE* input, FILE* output, uint32_t count)
{
    int column = 0;
    int result = hexify(input, output, count, &column);
    if (result == 0 && column > 0 && putc('\n', output) == EOF)
        return PFA_WRITE_ERROR;
    return result;
}

// A section of type 3 ends the font before a length is read. Malformed sections come back as their
// own PFA_ codes; -1 means that reading or writing failed, with the reason in errno.
int ConvertPfbStreamToPfa(FILE* input, FILE* output, bool* outputFailed)
{
    *outputFailed = false;
    for (;;) {
        int type = PfbGetChunkType(input);
        if (type == PFA_BAD_MARKER)
            return PFA_BAD_MARKER;
        if (type == 3)
            return PFA_END_REACHED;
        int64_t length = type < 0 ? -1 : PfbGetChunkLength(input);
        if (length < 0) {
            // A file that merely ends sets no errno, so ENODATA stands for it.
            errno = ferror(input) ? errno : ENODATA;
            return -1;
        }
        // Compared as signed, so a length of 0x80000000 or more is refused along with 0 and 1.
        if (static_cast<int32_t>(static_cast<uint32_t>(length)) < 2)
            return PFA_BAD_LENGTH;
        if (type != 1 && type != 2)
            return PFA_BAD_TYPE;
        uint32_t count = static_cast<uint32_t>(length);
        int copied = type == 1 ? PfbCopyASCIISection(input, output, count)
                               : PfbHexifyBinarySection(input, output, count);
        if (copied == PFA_WRITE_ERROR) {
            *outputFailed = true;
            return -1;
        }
        if (copied == PFA_INPUT_ENDED) {
            errno = ferror(input) ? errno : ENODATA;
            return -1;
        }
    }
}

int ConvertPfbToPfa(const char* inputPath, const char* outputPath, char** failingFile)
{
    FILE *input, *output;
    if (!openPair(inputPath, outputPath, &input, &output, failingFile))
        return -1;

    bool outputFailed;
    int status = ConvertPfbStreamToPfa(input, output, &outputFailed);
    // Only -1 removes the output here; with the other codes, what was converted stays in place and
    // the code is returned once the files are closed.
    if (status == -1) {
        int saved = errno;
        closePair(input, output);
        unlink(outputPath);
        errno = saved;
        return handBack(failingFile, outputFailed ? outputPath : inputPath);
    }
    if (!closePair(input, output)) {
        int saved = errno;
        unlink(outputPath);
        errno = saved;
        return handBack(failingFile, outputPath);
    }
    return status;
}

// Reads resources from offset 256 until one of type 5 ends the font. Types 3 and 4 fail, and types
// not handled here are skipped. A resource's length covers its type byte and, for types 1 and 2, a
// reserved byte: length 10 leaves 8 bytes of data.
int ConvertMacToPfa(const char* inputPath, const char* outputPath, char** failingFile)
{
    FILE *input, *output;
    if (!openPair(inputPath, outputPath, &input, &output, failingFile))
        return -1;
    auto fail = [&](const char* message, const char* path) {
        if (message)
            fprintf(stderr, message, outputPath);
        closePair(input, output);
        return handBack(failingFile, path);
    };
    if (fseek(input, 256, SEEK_SET) != 0)
        return fail("Premature EOF\n", inputPath);

    int previousType = -1;
    int column = 0;
    for (;;) {
        unsigned char lengthBytes[4];
        if (fread(lengthBytes, 1, 4, input) != 4)
            return fail(nullptr, inputPath);
        uint32_t length = BigEndian32(lengthBytes);
        if (length == 0) {
            fprintf(stderr, "Resource type = NONE,\t len = 0\n");
            continue;
        }
        int type = getc(input);
        if (type == EOF)
            return fail(nullptr, inputPath);
        --length;

        if (type == 5)
            return closePair(input, output) ? PFA_END_REACHED : handBack(failingFile, outputPath);
        if (type == 3)
            return fail("End-of-file resource encountered.  Can't handle it.\n", inputPath);
        if (type == 4)
            return fail("Remaining portion of font is in data fork. Not supported\n", inputPath);
        if (type != 1 && type != 2) {
            if (fseek(input, static_cast<long>(length), SEEK_CUR) != 0)
                return fail(nullptr, inputPath);
            previousType = type;
            continue;
        }
        // Text and binary resources carry a reserved byte before their data.
        if (length < 1)
            return fail("Bad resource length\n", inputPath);
        --length;
        if (type == 1) {
            if (getc(input) == EOF)
                return fail("Premature EOF in ASCII seg\n", inputPath);
            // hexify may leave its last line open, so text after binary starts on a new one.
            if (previousType == 2 && putc('\n', output) == EOF)
                return fail("Problem writing %s\n", outputPath);
            char block[1024];
            while (length > 0) {
                size_t want = std::min<size_t>(length, sizeof block);
                size_t got = fread(block, 1, want, input);
                // Each CR becomes an LF on its own, with no folding of pairs.
                std::replace(block, block + got, '\r', '\n');
                if (fwrite(block, 1, got, output) != got)
                    return fail("Problem writing %s\n", outputPath);
                if (got < want)
                    return fail("Premature EOF in ASCII seg\n", inputPath);
                length -= static_cast<uint32_t>(got);
            }
        } else {
            // Binary resources in a row share their hex lines: after a first one of 50 bytes the
            // column is 11, and the next adds 28 bytes before the newline.
            if (previousType != 2)
                column = 0;
            if (getc(input) == EOF)
                return fail("Premature EOF, can't skip null byte\n", inputPath);
            int result = hexify(input, output, length, &column);
            if (result == PFA_WRITE_ERROR)
                return fail("Problem writing AsciiOutputFile\n", outputPath);
            if (result == PFA_INPUT_ENDED)
                return fail("Premature EOF in binary seg\n", inputPath);
        }
        previousType = type;
    }
}

int CopyPureAsciiDescriptors(int input, int output, bool* outputFailed, off_t limit)
{
    const unsigned char controlZ = 26;
    *outputFailed = false;
    unsigned char in[65536];
    unsigned char out[sizeof in];
    // Kept outside the read loop, so a pair split between two reads is still folded.
    int lineEnd = 0;  // the CR or LF just written, whose partner is folded into it
    for (;;) {
        size_t want = sizeof in;
        // A negative limit means none; otherwise it counts input bytes, dropped ones included, and
        // 0 ends the copy.
        if (limit >= 0 && static_cast<off_t>(want) > limit)
            want = static_cast<size_t>(limit);
        if (want == 0)
            return 0;
        ssize_t got = read(input, in, want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            return 0;
        if (limit >= 0)
            limit -= got;
        size_t n = 0;
        for (ssize_t i = 0; i < got; ++i) {
            unsigned char c = in[i];
            if (lineEnd) {
                bool pair = isLineEndPair(lineEnd, c);
                // Cleared whether or not the pair matched, so CR LF CR gives two line ends, not
                // one.
                lineEnd = 0;
                if (pair)
                    continue;
            }
            // Dropped after the pair test, so CR, Control-Z, LF gives two line ends.
            if (c == controlZ)
                continue;
            if (c == '\r' || c == '\n') {
                lineEnd = c;
                c = '\n';
            }
            out[n++] = c;
        }
        if (!WriteAll(output, out, n)) {
            *outputFailed = true;
            return -1;
        }
    }
}

int CopyPureAsciiFile(const char* inputPath, const char* outputPath, char** failingFile)
{
    int input = open(inputPath, O_RDONLY | O_CLOEXEC);
    if (input < 0)
        return handBack(failingFile, inputPath);
    int output = open(outputPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (output < 0) {
        int saved = errno;
        close(input);
        errno = saved;
        return handBack(failingFile, outputPath);
    }
    bool outputFailed;
    bool ok = CopyPureAsciiDescriptors(input, output, &outputFailed) == 0;
    // The closes below may change errno; a failed close of the output replaces the saved value
    // only when the copy itself had worked.
    int saved = errno;
    close(input);
    if (close(output) != 0 && ok) {
        ok = false;
        outputFailed = true;
        saved = errno;
    }
    if (!ok) {
        unlink(outputPath);
        errno = saved;
        return handBack(failingFile, outputFailed ? outputPath : inputPath);
    }
    return 0;
}
