// Hosts for the installed-font writers whose dialogs only record what they
// were asked to show, so the tests can read it back.
#ifndef TESTS_INSTALLED_RECORDINGHOST_H
#define TESTS_INSTALLED_RECORDINGHOST_H

#include "InstallHost.h"

#include <string>
#include <vector>

struct Shown {
    std::string dialog;  // "info", "error", "output", "fileError", "legacy"
    std::string text;
};

// Everything shown since the last ClearShown(), in order.
std::vector<Shown>& ShownMessages();
void ClearShown();

// Kernwright's variant with its real procedures and recording dialogs.
InstallHost RecordingInstallerHost(const std::string& root, const std::string& legacy,
                                   const char* uprMsg = nullptr);

// Quenmark's variant with its real procedures; only the display of its
// messages is recorded (its dialogs need a display: tested apart).
class RecordingCatalogHost {
public:
    RecordingCatalogHost(const std::string& root, const std::string& legacy);
    const InstallHost* get() const { return &host_; }

private:
    InstallHostProcs procs_;
    InstallHost host_;
};

#endif
