// Conversion of complete binary tokens and sequences into the encoding a
// context asked for: ASCII PostScript, encoded tokens, or sequences with
// user names written as strings. Pure: it calls out to nothing, so the
// caller decides what to do with the result and with any problem found.
#ifndef DPS_DPSCONVERT_H
#define DPS_DPSCONVERT_H

#include <cstddef>
#include <string>

namespace dps {

struct ConvertSettings {
    int programEncoding = 0;
    int nameEncoding = 1;
    int numFormat = 0;
    unsigned flags = 0;
    const int *numStrings = nullptr; // offsets of number strings in the sequence
    size_t numStringCount = 0;
};

enum class ConvertProblem {
    None,
    Malformed, // a length, offset or nesting that cannot be followed
    Internal   // an object the library never writes (bad type or name index)
};

// Bytes needed before the length of the token starting at p is known (never
// more than available + 1 is asked for in one step).
size_t tokenPrefixNeeded(const unsigned char *p, size_t available);

// Total length of the token at p once its prefix is present; 0 when the
// prefix gives a length that cannot be believed.
size_t tokenLength(const unsigned char *p);

// Converts one complete token or sequence of the given length.
std::string convertToken(const ConvertSettings &settings, const unsigned char *p,
                         size_t length, ConvertProblem *problem);

} // namespace dps

#endif
