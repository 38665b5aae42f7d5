#include "RecordingHost.h"

#include <cstring>

namespace {

void Record(const char* dialog, const std::string& text)
{
    ShownMessages().push_back({dialog, text});
}

void RecordError(Widget, const char* text) { Record("error", text); }
void RecordInfo(Widget, const char* text) { Record("info", text); }

void RecordFileError(const InstallHost*, const char* path, int err)
{
    Record("fileError", std::string(path) + ":" + strerror(err));
}

void RecordOutput(const InstallHost*, const char* text) { Record("output", text); }
void RecordLegacy(const InstallHost*, const char* file) { Record("legacy", file); }

} // namespace

std::vector<Shown>& ShownMessages()
{
    static std::vector<Shown> shown;
    return shown;
}

void ClearShown()
{
    ShownMessages().clear();
}

InstallHost RecordingInstallerHost(const std::string& root, const std::string& legacy,
                                   const char* uprMsg)
{
    InstallerMessages messages = {"Error processing", "Cannot find bin directory.", uprMsg,
                                  "Out of memory"};
    return InstallerInstallHost(nullptr, root.c_str(), legacy.c_str(), messages, RecordError,
                                RecordInfo);
}

RecordingCatalogHost::RecordingCatalogHost(const std::string& root, const std::string& legacy)
    : host_(CatalogInstallHost(nullptr, root.c_str(), legacy.c_str()))
{
    procs_ = *host_.procs;
    procs_.fileError = RecordFileError;
    procs_.showOutput = RecordOutput;
    procs_.legacyCopyFailed = RecordLegacy;
    host_.procs = &procs_;
}
