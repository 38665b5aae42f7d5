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

} // namespace recorded

#endif
