// The record lists behind the chooser's lists: copies of scan records, and
// removal by FontName.
#include "FontChooser.h"

#include <Xm/List.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

FontFileEntry* CopyFontEntry(FontFileEntry* list, const FontFileEntry* entry)
{
    return AddFontListEntry(entry->path, entry->fontName, list, entry->kind);
}

FontFileEntry* RemoveFontEntries(FontFileEntry* list, char** names, int count)
{
    for (int i = 0; i < count; i++) {
        FontFileEntry** link = &list;
        while (*link && strcmp((*link)->fontName, names[i]) != 0)
            link = &(*link)->next;
        if (!*link)
            continue;
        FontFileEntry* gone = *link;
        *link = gone->next;
        gone->next = nullptr;
        FreeFontFileList(gone);
    }
    return list;
}

void MergeIntoSelectedList(Widget selectedList, const FontFileEntry* found)
{
    std::vector<const FontFileEntry*> entries;
    for (const FontFileEntry* entry = found; entry; entry = entry->next)
        entries.push_back(entry);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FontFileEntry* a, const FontFileEntry* b) {
                         return strcmp(a->fontName, b->fontName) < 0;
                     });
    FontFileEntry* records = ListRecords(selectedList);
    for (const FontFileEntry* entry : entries) {
        const FontFileEntry* held = records;
        while (held && strcmp(held->fontName, entry->fontName) != 0)
            held = held->next;
        if (held)
            continue;
        XmString item = XmStringCreateLocalized(entry->fontName);
        XmListAddItemUnselected(selectedList, item, 0);
        XmStringFree(item);
        records = CopyFontEntry(records, entry);
    }
    SetListRecords(selectedList, records);
}
