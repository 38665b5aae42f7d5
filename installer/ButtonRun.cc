#include "ButtonRun.h"

#include "FontChooser.h"
#include "InstallerResources.h"
#include "ProgressDialog.h"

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
    UpdateButtonEvent(button);
    return record->interrupt ? nullptr : RecordAt(list, position);
}

void EndButtonRun(InstallerData* record, Widget button, bool* running,
                  char* InstallerMessages::*label)
{
    SetLabelText(button, InstallerMessage(record, label, {}));
    *running = false;
    record->interrupt = False;
    XtSetSensitive(button, True);
}
