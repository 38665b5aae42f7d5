// The folder that holds the catalog program's scratch files for one run
// (preview copies, conversions, edited order forms): made at start-up in
// the temporary directory and removed, with all it holds, when the program
// ends. A run that is killed leaves its folder behind; the next start
// removes it. A run holds a lock on its folder while it lives, so that a
// start never takes the folder of a run still going for one left behind.
#ifndef CATALOG_RUNFOLDER_H
#define CATALOG_RUNFOLDER_H

#include <string>
#include <sys/types.h>

class RunFolder {
public:
    RunFolder() = default;
    // Removes the folder, in the process that made it (not in a child
    // that was forked from it and exits).
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // Removes the folders that ended runs left in `parent`, then makes this
    // run's there. False, with *reason, when none can be made. A second
    // call keeps the folder made by the first.
    bool make(const std::string& parent, std::string* reason);
    const std::string& path() const { return _path; }

private:
    std::string _path;
    int _lock = -1;
    pid_t _owner = 0;
};

// Removes the run folders in `parent` whose runs have ended; how many.
int RemoveEndedRunFolders(const std::string& parent);

#endif
