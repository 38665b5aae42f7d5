// Rewriting a file whole: the new text goes to a temporary name in the same
// folder, every write, the sync and the close are checked, and only then is
// it renamed over the old file. A failure leaves the old file as it was.
#ifndef FONTFILES_REPLACEFILE_H
#define FONTFILES_REPLACEFILE_H

#include <string>
#include <sys/types.h>

enum class ReplaceMode {
    KeepExisting,  // `mode` only for a new file; an existing file keeps its own
    Set            // always `mode` (files whose contents must stay private)
};

// 1 on success; on failure 0 with errno saying why.
int ReplaceFileContents(const std::string& path, const std::string& contents, mode_t mode,
                        ReplaceMode how = ReplaceMode::KeepExisting);

#endif
