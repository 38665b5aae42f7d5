// A temporary file made for this program alone: mkstemp in the temporary
// directory, mode 0600, so nobody can slip a file of their own in under the
// name. Removed with the object, or earlier by remove().
#ifndef FONTFILES_SCRATCHFILE_H
#define FONTFILES_SCRATCHFILE_H

#include <string>

class ScratchFile {
public:
    // The name starts with prefix; path() is empty when none could be made.
    explicit ScratchFile(const char* prefix);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool made() const { return _error == 0; }
    int error() const { return _error; } // errno of the failed mkstemp
    const std::string& path() const { return _path; }

    // Removes the file now (before an exit that runs no destructors).
    void remove();

    // Where the process's scratch files are made from now on; an empty
    // name goes back to the temporary directory (TMPDIR, else /tmp).
    static void useDirectory(const std::string& directory);

private:
    std::string _path;
    int _error = 0;
};

#endif
