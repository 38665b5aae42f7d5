// Display order of the model: families by a typographic key that files a
// foundry's family under its own name, faces by name.
#include "FontDatabase.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Foundry words a family name may begin with, in byte order.
const char* const sortPrefixes[] = {"Bauer ", "Berthold ", "ITC ", "Linotype ",
                                    "New ", "Simoncini ", "Stempel ", "Vorel "};

int wordCount(const std::string& s)
{
    return static_cast<int>(std::count(s.begin(), s.end(), ' ')) + 1;
}

// The name with its foundry word moved to the end, or false when it begins
// with none.
bool rotateFoundry(const std::string& name, std::string* key)
{
    for (const char* prefix : sortPrefixes) {
        std::size_t n = strlen(prefix);
        int order = name.compare(0, n, prefix);
        if (order < 0)
            return false;
        if (order == 0) {
            if (name == "Stempel Schneidler")
                return false;
            *key = name.substr(n) + " " + std::string(prefix, n - 1);
            return true;
        }
    }
    return false;
}

}  // namespace

Boolean MakeTypographicSortKey(const char* name, std::string* key)
{
    std::string text = name;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "Pi") == 0) {
        *key = "Pi " + text;
        return True;
    }
    // Each turn moves the first word to the end, so after as many turns as
    // the name has words less one every word has led once: a name made
    // only of foundry words ("Bauer ITC") stops there instead of circling.
    *key = text;
    std::string next;
    for (int turns = wordCount(text) - 1; turns > 0 && rotateFoundry(*key, &next); turns--)
        *key = next;
    return *key != text;
}

namespace {

// A stable ascending sort of a list built by pushing on its head: equal
// keys keep the order in which they were made, the oldest first.
template <class Rec, class Key>
Rec* sortList(Rec* head, Key key)
{
    std::vector<Rec*> items;
    for (Rec* r = head; r; r = r->next)
        items.push_back(r);
    std::reverse(items.begin(), items.end());
    std::stable_sort(items.begin(), items.end(),
                     [&](const Rec* a, const Rec* b) { return strcmp(key(a), key(b)) < 0; });
    Rec* sorted = nullptr;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        (*it)->next = sorted;
        sorted = *it;
    }
    return sorted;
}

}  // namespace

void SortFaces(FontFamilyRec* family)
{
    family->faces = sortList(family->faces, [](const FontFaceRec* f) { return f->faceName; });
}

void SortFamilies(FSBFontDatabase db)
{
    db->families = sortList(db->families, [](const FontFamilyRec* f) {
        return static_cast<const char*>(f->sortKey ? f->sortKey : f->name);
    });
    for (FontFamilyRec* f = db->families; f; f = f->next) {
        SortFaces(f);
        if (f->sortKey != f->name)
            XtFree(f->sortKey);
        f->sortKey = nullptr;
    }
}
