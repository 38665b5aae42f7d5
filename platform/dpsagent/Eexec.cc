/*
 * Gathers the cipher bytes of an eexec section from hex or binary text, then decrypts them in
 * order with a running key.
 */
#include "Eexec.h"

#include "FontData.h"

#include <cstdint>

namespace dpsagent {

EexecSection eexecSection(const std::string& text, size_t at)
{
    while (at < text.size() && isWhiteSpace(static_cast<unsigned char>(text[at])))
        ++at;
    bool hex = at + 4 <= text.size();
    for (size_t i = at; hex && i < at + 4; ++i)
        hex = hexDigit(static_cast<unsigned char>(text[i])) >= 0;
    EexecSection section;
    std::string cipher;
    size_t end = at;
    if (hex) {
        int high = -1;
        for (; end < text.size(); ++end) {
            unsigned char ch = static_cast<unsigned char>(text[end]);
            if (isWhiteSpace(ch))
                continue;
            int d = hexDigit(ch);
            if (d < 0)
                break;
            if (high < 0) {
                // A first digit waits here for its partner, even across white space; a last one
                // left unpaired is dropped.
                high = d;
            } else {
                cipher += char(high << 4 | d);
                high = -1;
            }
        }
    } else {
        cipher = text.substr(at);
        end = text.size();
    }
    section.plain.reserve(cipher.size());
    uint16_t r = 55665;
    for (unsigned char c : cipher) {
        section.plain += char(c ^ (r >> 8));
        // The next key comes from the cipher byte, not the plain one, and wraps at 16 bits. The
        // first byte is XORed with 55665 >> 8 = 217.
        r = uint16_t((c + r) * 52845u + 22719u);
    }
    section.end = end;
    return section;
}

}  // namespace dpsagent
