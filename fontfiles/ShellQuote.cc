/*
 * Builds one shell word: it's becomes 'it'\''s', and an empty value becomes ''.
 */
#include "ShellQuote.h"

std::string ShellQuote(const std::string& value)
{
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}
