// The remove dialog: made once on the first Remove Fonts, then shown again
// with what its lists held.
#include "RemoveFonts.h"

#include "Commands.h"
#include "FontChooser.h"
#include "WindowPlacement.h"

#include <Xm/FileSB.h>
#include <Xm/PushB.h>

namespace {

// Fills all three widgets of the record's remove part; a later run of the Remove button depends on
// them.
void createRemoveDialog(InstallerData* record)
{
    Widget selected = nullptr, work = nullptr;
    Widget box = CreateFontSelectionBox(record, record->toplevel, "removefonts", &selected, &work,
                                        CHOOSER_PACKAGES, False, True);
    record->remove.dialog = box;
    record->remove.selectedList = selected;
    // Kept so that the end of a removal run can clear this list's selection.
    record->remove.fileList = XmFileSelectionBoxGetChild(box, XmDIALOG_LIST);

    Widget remove = XmCreatePushButton(work, const_cast<char*>("delete"), nullptr, 0);
    XtAddCallback(remove, XmNactivateCallback, remove_cb, record);
    XtManageChild(remove);
}

} // namespace

// The stored dialog tells whether it was made before, so createRemoveDialog must set it.
void removefonts(InstallerData* record)
{
    bool first = MakeDialogOnce(record, record->remove.dialog != nullptr, createRemoveDialog);
    ShowChooser(record, record->remove.dialog, record->remove.selectedList, first);
}
