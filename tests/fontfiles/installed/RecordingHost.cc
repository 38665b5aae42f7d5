/*
 * Dialog callbacks append each text to one process-wide list and take their answers from the
 * DialogScript passed as their data pointer. The two host builders at the end hand the same
 * callback table to the installer and catalog rules. Tests run an install through such a host,
 * then read the list back; clearing it between runs also restarts the overwrite answers.
 */
#include "RecordingHost.h"

#include "InstallProgress.h"

namespace {

// Shared by every host built without a script. Its cancelAtPoll of 0 never matches, since polls is
// incremented before the comparison.
DialogScript gDefaults;

DialogScript* ScriptOf(void* data)
{
    return data ? static_cast<DialogScript*>(data) : &gDefaults;
}

void Record(const char* dialog, const std::string& text)
{
    ShownMessages().push_back({dialog, text});
}

void ShowError(void*, const char* text) { Record("error", text); }
void ShowInfo(void*, const char* text) { Record("info", text); }

int AskCreate(void* data, const char* question)
{
    Record("create", question);
    return ScriptOf(data)->create;
}

// The question is recorded first, so asked counts from 1 and asked - 1 is a valid index. With
// answers {1, 2}, the first question gets 1, the second 2 and the third 3.
int AskOverwrite(void* data, const char* question)
{
    Record("overwrite", question);
    DialogScript* script = ScriptOf(data);
    size_t asked = ShownIn("overwrite").size();
    return asked <= script->overwrite.size() ? script->overwrite[asked - 1] : 3;
}

void ShowProgress(void*, const char* text) { Record("progress", text); }
void RefreshProgress(void*) {}

void PollCancel(void* data)
{
    DialogScript* script = ScriptOf(data);
    // Equality raises the flag at one poll only: with cancelAtPoll 3, polls 1 and 2 pass and the
    // third cancels.
    if (++script->polls == script->cancelAtPoll)
        set_cancel_flag(1);
}

const InstallDialogProcs kRecordingDialogs = {
    ShowError, ShowInfo, AskCreate, AskOverwrite, ShowProgress, RefreshProgress, PollCancel,
};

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

std::vector<std::string> ShownIn(const std::string& dialog)
{
    std::vector<std::string> texts;
    for (const Shown& s : ShownMessages())
        if (s.dialog == dialog)
            texts.push_back(s.text);
    return texts;
}

InstallHost RecordingInstallerHost(const std::string& root, const std::string& legacy,
                                   const char* uprMsg, DialogScript* script)
{
    InstallerTexts texts = {"Error processing", "Cannot find bin directory.", uprMsg,
                            "Out of memory"};
    // The callbacks read and update the script through this pointer, so it must outlive the host's
    // use.
    return InstallerInstallHost(root.c_str(), legacy.c_str(), texts, &kRecordingDialogs, script);
}

RecordingCatalogHost::RecordingCatalogHost(const std::string& root, const std::string& legacy,
                                           DialogScript* script)
    : host_(CatalogInstallHost(root.c_str(), legacy.c_str(), &kRecordingDialogs, script))
{
}
