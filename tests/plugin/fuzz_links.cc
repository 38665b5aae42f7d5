// The plug-in's handling of link texts, built as the plug-in is: a URL's
// scheme is found only where it is one, dot segments go without a byte
// written past the text, and the image-map suffix never runs past the
// buffer it is given (each buffer exactly as long as the call may use).
#include "miLink.h"
#include "miPI.h"
#include "miUtils.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 4096)
        return 0;
    if (size < 9)
        return 0;
    int32_t x, y;
    memcpy(&x, data, 4);
    memcpy(&y, data + 4, 4);
    uint32_t room = data[8];
    std::string text(reinterpret_cast<const char*>(data) + 9, size - 9);
    text = text.substr(0, text.find('\0'));

    int32_t colon = URIHasScheme(text.c_str());
    if (colon >= 0 && (colon > 29 || static_cast<size_t>(colon) >= text.size() ||
                       text[static_cast<size_t>(colon)] != ':'))
        __builtin_trap();

    std::vector<char> dots(text.begin(), text.end());
    dots.push_back('\0');
    miSubstituteDots(dots.data());
    if (strlen(dots.data()) > text.size() || strstr(dots.data(), "/../") ||
        strstr(dots.data(), "/./"))
        __builtin_trap();

    // A buffer of exactly `room` bytes holding as much of the text as fits.
    std::vector<char> url(room == 0 ? 1 : room);
    if (room > 0) {
        miStrncpy(url.data(), text.c_str(), room);
        if (strlen(url.data()) >= room)
            __builtin_trap();
    }
    NLFormatURI(url.data(), room, (data[8] & 1) != 0, x, y);
    return 0;
}
