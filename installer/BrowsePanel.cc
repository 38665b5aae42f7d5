#include "BrowsePanel.h"

#include "Commands.h"
#include "Dialogs.h"
#include "InstallerData.h"

#include <cstring>
#include <string>

// The browse panel comes with its own dialogs; until then Browse Fonts says
// so, rather than doing nothing.
void browsefonts(InstallerData* record)
{
    infodialog(record->toplevel, "Browse Fonts is not available yet.");
}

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
