#include "InstallDialogs.h"

#include "Dialogs.h"
#include "OverwriteDialog.h"

namespace {

Widget parentOf(void* data)
{
    return static_cast<Widget>(data);
}

void showError(void* data, const char* text)
{
    errordialog(parentOf(data), text);
}

void showInfo(void* data, const char* text)
{
    infodialog(parentOf(data), text);
}

int askCreate(void* data, const char* question)
{
    return questiondialog(parentOf(data), question);
}

int askOverwrite(void* data, const char* question)
{
    return overwritedialog(parentOf(data), question);
}

// The installer installs no items from a disc: its own install shows its
// progress in the main window, so these have nothing to show.
void showProgress(void*, const char*) {}
void refreshProgress(void*) {}
void pollCancel(void*) {}

} // namespace

const InstallDialogProcs InstallerInstallDialogs = {
    showError, showInfo, askCreate, askOverwrite, showProgress, refreshProgress, pollCancel,
};
