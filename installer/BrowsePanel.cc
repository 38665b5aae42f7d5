#include "BrowsePanel.h"

#include "Dialogs.h"

#include <cstring>
#include <string>

// The font information and preview dialog comes with the browse panel;
// until then the chooser's Font Preview... says so rather than doing nothing.
void displayFontInfo(InstallerData* record, Widget, const FontFileEntry* list, const char* name)
{
    const char* slash = strrchr(name, '/');
    const char* fontName = slash ? slash + 1 : name;
    while (list && strcmp(list->fontName, fontName) != 0)
        list = list->next;
    if (!list)
        return;
    std::string text = std::string(fontName) + "\n" + list->path +
                       "\n\nFont Preview is not available yet.";
    infodialog(record->toplevel, text.c_str());
}

// There is no font panel to refresh until the browse panel exists.
void RefreshFontPanel(InstallerData*) {}
