// What the library hands to a test's procedures: warnings through the error
// backstop, error codes through a context's error procedure, and text.
#ifndef TESTS_DPS_RECORDERS_H
#define TESTS_DPS_RECORDERS_H

#include <string>
#include <vector>

#include "dpsclient.h"

namespace recorded {

inline std::vector<std::string> warnings;
inline std::vector<int> errorCodes;
inline std::string text;

inline void clear()
{
    warnings.clear();
    errorCodes.clear();
    text.clear();
}

// An error backstop that keeps the texts of warnings.
inline void backstop(DPSContext, int code, unsigned long arg1, unsigned long)
{
    if (code == DPS_ERR_WARNING)
        warnings.push_back(reinterpret_cast<const char *>(arg1));
}

inline void error(DPSContext, int code, unsigned long, unsigned long)
{
    errorCodes.push_back(code);
}

inline void textProc(DPSContext, const char *buf, unsigned int count)
{
    text.append(buf, count);
}

// Text a context's input was echoed as, without the lines that define user
// names (sent ahead of a wrap's first call).
inline std::string withoutNameDefinitions(const std::string &echoed)
{
    std::string kept;
    for (size_t start = 0; start < echoed.size();) {
        size_t end = echoed.find('\n', start);
        end = end == std::string::npos ? echoed.size() : end + 1;
        std::string line = echoed.substr(start, end - start);
        if (line.find("defineusername") == std::string::npos)
            kept += line;
        start = end;
    }
    return kept;
}

} // namespace recorded

#endif
