/*
 * Adapts the catalog program's dialog functions to the table of callbacks an install works
 * through. The entries that need a parent cast it back from the untyped data pointer, which must
 * therefore be a Widget; refreshProgress and pollCancel ignore it.
 */
#include "CatalogInstallDialogs.h"

#include "InstallMessages.h"
#include "OverwriteDialog.h"
#include "ProgressDialog.h"
#include "QuestionDialog.h"

#include <Xm/Xm.h>

namespace {

Widget parentOf(void* data)
{
    return static_cast<Widget>(data);
}

void showError(void* data, const char* text)
{
    ShowFontsDirError(parentOf(data), text);
}

void showInfo(void* data, const char* text)
{
    ShowMakepsresOutput(parentOf(data), text);
}

int askCreate(void* data, const char* question)
{
    return questiondialog(parentOf(data), question, true);
}

int askOverwrite(void* data, const char* question)
{
    return overwritedialog(parentOf(data), question);
}

void showProgress(void* data, const char* text)
{
    PostInstallProgress(parentOf(data), text);
}

void refreshProgress(void*)
{
    redraw_install_progress();
}

void pollCancel(void*)
{
    if (Widget cancel = progress_cancel_button())
        UpdateButtonEvent(cancel);
}

} // namespace

// The initialisers are positional and several share a signature, so a wrong order could still
// compile.
const InstallDialogProcs CatalogInstallDialogs = {
    showError, showInfo, askCreate, askOverwrite, showProgress, refreshProgress, pollCancel,
};
