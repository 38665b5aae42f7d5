// What the scripted peers in these tests (the fake X server's extension and
// the fake agent) answer: the library's wait sequence gets the reply with
// tag 0 that ends a wait, and lines "%fake VERB ARG" in a context's input
// ask for output, a status, a ready event, an X error or silence.
#ifndef TESTS_DPS_FAKESCRIPT_H
#define TESTS_DPS_FAKESCRIPT_H

#include <string>
#include <vector>

namespace fakescript {

// -23 0 printobject flush, as the library sends it to wait for a context.
inline const std::string &waitSequence()
{
    static const unsigned char bytes[36] = {
        0x80, 0x04, 0x00, 0x24, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xE9,
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x83, 0x00, 0xFF, 0xFF,
        0x00, 0x00, 0x00, 0x77, 0x83, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x46,
    };
    static const std::string s(reinterpret_cast<const char *>(bytes), sizeof bytes);
    return s;
}

// What printobject prints for -23 with tag 0.
inline std::string tagZeroReply()
{
    static const unsigned char bytes[16] = {0x80, 0x01, 0x00, 0x10, 0x01, 0x00, 0x00, 0x00,
                                            0xFF, 0xFF, 0xFF, 0xE9};
    return std::string(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

struct Command {
    std::string verb;
    std::string arg;
};

// The "%fake" lines of a piece of input, in order; a wait sequence counts
// as the verb "wait".
inline std::vector<Command> commands(const std::string &input)
{
    std::vector<Command> out;
    size_t at = 0;
    while (at < input.size()) {
        size_t wait = input.find(waitSequence(), at);
        size_t fake = input.find("%fake ", at);
        if (wait == std::string::npos && fake == std::string::npos)
            break;
        if (wait < fake) {
            out.push_back({"wait", ""});
            at = wait + waitSequence().size();
            continue;
        }
        size_t end = input.find('\n', fake);
        std::string line = input.substr(fake + 6, end == std::string::npos ? std::string::npos
                                                                          : end - fake - 6);
        size_t space = line.find(' ');
        out.push_back({line.substr(0, space),
                       space == std::string::npos ? "" : line.substr(space + 1)});
        at = end == std::string::npos ? input.size() : end + 1;
    }
    return out;
}

} // namespace fakescript

#endif
