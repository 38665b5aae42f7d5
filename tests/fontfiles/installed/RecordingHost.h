// Hosts for the install walk and the installed-font writers whose dialogs
// record what they were asked to show and answer from a script, so the
// tests read it back without a display. The programs' rules are the real
// ones.
#ifndef TESTS_INSTALLED_RECORDINGHOST_H
#define TESTS_INSTALLED_RECORDINGHOST_H

#include "InstallHost.h"

#include <string>
#include <vector>

struct Shown {
    std::string dialog;  // "error", "info", "create", "overwrite", "progress"
    std::string text;
};

// Everything shown or asked since the last ClearShown(), in order.
std::vector<Shown>& ShownMessages();
void ClearShown();
// The texts shown or asked in one dialog, in order.
std::vector<std::string> ShownIn(const std::string& dialog);

// The answers of the recording dialogs.
struct DialogScript {
    int create = 1;              // to "... doesn't exist. Create it?"
    std::vector<int> overwrite;  // to each overwrite question in turn; 3 (skip) after the last
    int cancelAtPoll = 0;        // the progress Cancel is pressed at this poll (from 1); 0 never
    int polls = 0;               // polls so far
};

// Kernwright's rules with recording dialogs answering as the script says
// (the defaults when script is null).
InstallHost RecordingInstallerHost(const std::string& root, const std::string& legacy,
                                   const char* uprMsg = nullptr, DialogScript* script = nullptr);

// Quenmark's rules with recording dialogs.
class RecordingCatalogHost {
public:
    RecordingCatalogHost(const std::string& root, const std::string& legacy,
                         DialogScript* script = nullptr);
    const InstallHost* get() const { return &host_; }

private:
    InstallHost host_;
};

#endif
