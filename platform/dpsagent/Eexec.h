#ifndef DPSAGENT_EEXEC_H
#define DPSAGENT_EEXEC_H

// The encrypted part of a Type 1 font program, as the eexec operator reads
// it from the file: in hexadecimal when its first four characters are hex
// digits, else in binary to the end of the text, decrypted with eexec's key.

#include <cstddef>
#include <string>

namespace dpsagent {

// PostScript's white-space characters, which end a token and come before
// an encrypted part.
inline bool isWhiteSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}

struct EexecSection {
    std::string plain;  // decrypted, the four random bytes that begin it included
    size_t end = 0;     // where its text ends
};

// The section that begins at `at` (white space before it skipped).
EexecSection eexecSection(const std::string& text, size_t at);

}  // namespace dpsagent

#endif
