#include "ButtonRun.h"

#include "FontChooser.h"
#include "InstallerResources.h"
#include "RunEvents.h"

#include <Xm/FileSB.h>

bool InterruptRun(InstallerData* record, bool running)
{
    if (running)
        record->interrupt = True;
    return running;
}

void BeginButtonRun(InstallerData* record, Widget button, bool* running)
{
    SetLabelText(button, InstallerMessage(record, &InstallerMessages::interrupt, {}));
    *running = true;
}

FontFileEntry* NextRunRecord(InstallerData* record, Widget button, Widget list, int position)
{
    // A font takes long enough that a look at the server per font costs
    // little, and a press is then seen before the next font starts.
    HandleRunEvents(button, true);
    return record->interrupt ? nullptr : RecordAt(list, position);
}

void EndButtonRun(InstallerData* record, Widget button, bool* running,
                  char* InstallerMessages::*label)
{
    SetLabelText(button, InstallerMessage(record, label, {}));
    *running = false;
    record->interrupt = False;
    XtSetSensitive(button, True);
    // The run selected and took out fonts without telling the lists' callbacks.
    Widget box = button;
    while (box && !XmIsFileSelectionBox(box))
        box = XtParent(box);
    if (box)
        UpdateInfoButton(box);
}
