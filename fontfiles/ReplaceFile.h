// Files read and rewritten whole. A rewrite goes to a temporary name in the
// same folder, every write, the sync and the close are checked, and only then
// is it renamed over the old file: a failure leaves the old file as it was.
#ifndef FONTFILES_REPLACEFILE_H
#define FONTFILES_REPLACEFILE_H

#include <string>
#include <sys/types.h>

// Appends the file's bytes to *contents. 1 on success; on failure 0 with
// errno saying why (what was read before a read error stays appended).
int ReadFileContents(const std::string& path, std::string* contents);

enum class ReplaceMode {
    KeepExisting,  // `mode` only for a new file; an existing file keeps its own
    Set            // always `mode` (files whose contents must stay private)
};

// 1 on success; on failure 0 with errno saying why.
int ReplaceFileContents(const std::string& path, const std::string& contents, mode_t mode,
                        ReplaceMode how = ReplaceMode::KeepExisting);

#endif
