// Turns the two other forms of a Type 1 font into PFA text: the segmented
// binary form PFB, and a Macintosh resource fork holding the font as POST
// resources. A third routine copies a text file with its line ends made LF.
//
// Failures return -1 and hand back, through failingFile when it is not
// null, a strdup'ed copy of the path at fault (the caller frees it and
// builds the message). Every other result counts as success.
#ifndef FONTFILES_PFACONVERSION_H
#define FONTFILES_PFACONVERSION_H

#include <cstdint>
#include <cstdio>
#include <sys/types.h>

// Result codes of the two font converters besides -1.
#define PFA_BAD_MARKER 1001   // a segment did not begin with 0x80 (the end of the file included)
#define PFA_BAD_LENGTH 1003   // a segment length below 2
#define PFA_BAD_TYPE 1005     // a segment type other than 1, 2 and 3
#define PFA_END_REACHED 1007  // the end segment or end resource was reached

// Results of the section copies besides 0.
#define PFA_WRITE_ERROR (-1)
#define PFA_INPUT_ENDED (-2)  // the input ended (or failed) inside the section

// -1 or one of the codes above. A write error, or an input that ends inside
// a segment, removes the output: a truncated font is never left looking
// like a good one. The other codes leave what was written.
int ConvertPfbToPfa(const char* inputPath, const char* outputPath, char** failingFile);
// -1 or PFA_END_REACHED; messages on standard error. The output of a
// failed conversion stays. The catalog program passes no failingFile.
int ConvertMacToPfa(const char* inputPath, const char* outputPath, char** failingFile);
// Text copy: Control-Z dropped, CR, LF, CR LF and LF CR each become one LF.
// 0, or -1 (the output removed).
int CopyPureAsciiFile(const char* inputPath, const char* outputPath, char** failingFile);

// The same conversions between files the caller opened (and closes).
// *outputFailed tells a -1 that came from writing from one that came from
// the input (errno ENODATA when the input simply ended inside a segment).
int ConvertPfbStreamToPfa(FILE* input, FILE* output, bool* outputFailed);
// Reads and writes in blocks, no more than `limit` input bytes when it is
// not negative: 0 or -1.
int CopyPureAsciiDescriptors(int input, int output, bool* outputFailed, off_t limit = -1);

// The type byte of the next PFB segment, PFA_BAD_MARKER when the marker is
// not 0x80, or -1 when the input ends after the marker.
int PfbGetChunkType(FILE* input);
// The segment length, four bytes least significant first; -1 when the
// input ends first.
int64_t PfbGetChunkLength(FILE* input);
// Copy exactly count input bytes: 0, PFA_WRITE_ERROR or PFA_INPUT_ENDED.
int PfbCopyASCIISection(FILE* input, FILE* output, uint32_t count);
int PfbHexifyBinarySection(FILE* input, FILE* output, uint32_t count);

#endif
