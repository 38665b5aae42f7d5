// The record lists behind the chooser's lists: copies of scan records, and
// removal by FontName.
#include "FontChooser.h"

#include <Xm/List.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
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
    // Thousands of fonts at once (Select All): names held are looked up,
    // not searched for, and the list takes its new items in one call.
    FontFileEntry* records = ListRecords(selectedList);
    FontFileEntry** end = &records;
    std::unordered_set<std::string> held;
    for (; *end; end = &(*end)->next)
        held.insert((*end)->fontName);
    std::vector<XmString> items;
    for (const FontFileEntry* entry : entries) {
        if (!held.insert(entry->fontName).second)
            continue;
        items.push_back(XmStringCreateLocalized(entry->fontName));
        *end = AddFontListEntry(entry->path, entry->fontName, nullptr, entry->kind);
        end = &(*end)->next;
    }
    if (!items.empty())
        XmListAddItemsUnselected(selectedList, items.data(), static_cast<int>(items.size()), 0);
    for (XmString item : items)
        XmStringFree(item);
    SetListRecords(selectedList, records);
}
