// A value for a shell command line: inside single quotes, each ' written
// as '\''.
#ifndef QENSHELLQUOTE_H
#define QENSHELLQUOTE_H

#include <string>

inline std::string QenShellQuote(const std::string& value)
{
    std::string quoted = "'";
    for (char c : value)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

#endif
