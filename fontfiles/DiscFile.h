// Files read from the product disc. A disc is outside input: each file the
// programs read from it must be a regular file that lies inside the disc's
// root, however it is reached (links that stay inside the disc are fine). A
// link that leaves the disc, a device or a pipe is refused before anything
// is read from it, and a read never runs past the size the file had when
// it was opened.
#ifndef FONTFILES_DISCFILE_H
#define FONTFILES_DISCFILE_H

#include <string>
#include <sys/types.h>

// Opens `path` for reading when it resolves to a regular file below (or at)
// the directory `discRoot`. The descriptor, with *size set to the file's
// size; or -1 with *reason saying why in words for the user ("No such file
// or directory", "is not a regular file", "leads outside the disc") and
// errno set. *refused (when given) tells a file that is there but may not
// be read (the last two) from one that cannot be read.
int OpenDiscFile(const std::string& discRoot, const std::string& path, off_t* size,
                 std::string* reason, bool* refused = nullptr);

// True when the path names something (a link counts, even a dangling one),
// so that a refused candidate is reported rather than taken for missing.
bool DiscNameExists(const std::string& path);

#endif
