// Decompressor for the squeezed entries of the disc's archives: a static
// Huffman code over bytes with a run-length escape (the SQ squeeze format).
// One decompression at a time: the working storage is shared.
#ifndef FONTFILES_UNSQUEEZE_H
#define FONTFILES_UNSQUEEZE_H

#include <cstdio>

// Decodes the squeezed file `input` into `output`: 0 when the data was well
// formed and its checksum matched, -1 otherwise. A bad magic or header fails
// before the output is created; a checksum or coding fault leaves what was
// decoded in the output.
int unsqueeze(const char* input, const char* output);
// The same between streams the caller opened: nothing is written to the
// output when the header is bad.
int UnsqueezeStream(FILE* input, FILE* output);

// The stages below, over the shared storage; unsqueeze resets and uses them.
void init_cr();            // no run pending
void init_huff();          // bit buffer empty
int getcr(FILE* input);    // next output byte, 0xFFFF at the end of the data
int getuhuff(FILE* input); // next symbol; -1 for the end symbol and the end of input
int portgetw(FILE* input); // next little-endian 16-bit number, signed
int wingetc(FILE* input);  // next input byte, -1 at the end of input

#endif
