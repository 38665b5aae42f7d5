// Which face of another family stands for the current face: faces match
// when their words mean the same (Roman is Regular, Oblique is Italic),
// first strictly, then with Bold taken for Demi and Book or Light for
// Regular; failing that, the family's plainest face.
#include "FontDatabase.h"

#include <X11/Xresource.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// Picks an index into a family's list of face names. FindMatchingFace looks for the identical
// interned name first, then lets byWords split and canonicalise both names and compare them word
// by word in two passes, and last walks fallbackFaces. Nothing is kept between calls, and
// approximate turns True only when that last step is reached.
const int maxTargetWords = 10;

struct WordGroup {
    const char* canonical;
    std::vector<const char*> firstPass;
    std::vector<const char*> secondPass;  // added for the second pass
};

// Each canonical word is also in its own firstPass list, so a word that is already replaced comes
// through canonicalWord unchanged when the second pass runs over the target again.
const WordGroup wordGroups[] = {
    {"Regular", {"Regular", "Roman", "Medium"}, {"Book", "Light"}},
    {"Italic", {"Italic", "Slanted", "Oblique"}, {}},
    {"Demi", {"Demi", "Semibold", "Heavy"}, {"Bold"}},
};

const char* const fallbackFaces[] = {"Regular", "Roman", "Medium",  "Book",
                                     "Light",   "Demi",  "Semibold"};

std::string canonicalWord(const std::string& word, bool secondPass)
{
    for (const WordGroup& g : wordGroups) {
        for (const char* w : g.firstPass)
            if (word == w)
                return g.canonical;
        if (secondPass)
            for (const char* w : g.secondPass)
                if (word == w)
                    return g.canonical;
    }
    return word;
}

// Only the front of the name is skipped: "55 Roman" gives "Roman", and a name of digits alone
// gives an empty string.
const char* skipBlanksAndDigits(const char* s)
{
    while (*s == ' ' || (*s >= '0' && *s <= '9'))
        s++;
    return s;
}

Words splitWords(const char* s)
{
    Words words;
    s = skipBlanksAndDigits(s);
    while (*s) {
        while (*s == ' ')
            s++;
        const char* start = s;
        while (*s && *s != ' ')
            s++;
        if (s > start)
            words.emplace_back(start, s);
    }
    return words;
}

bool matches(const Words& candidate, const Words& target)
{
    std::size_t t = 0;
    // An italic face whose name leaves out the regular weight.
    if (!candidate.empty() && candidate[0] == "Italic" && target.size() >= 2 &&
        target[0] == "Regular" && target[1] == "Italic")
        t = 1;
    // The subtraction cannot wrap, since t is 1 only for a target of two or more words.
    if (target.size() - t != candidate.size())
        return false;
    for (std::size_t c = 0; c < candidate.size(); c++, t++)
        if (candidate[c] != target[t])
            return false;
    return true;
}

int byWords(const String* faceNames, int count, const char* faceName)
{
    Words target = splitWords(faceName);
    if (target.empty() || static_cast<int>(target.size()) > maxTargetWords)
        return -1;
    for (std::string& w : target)
        w = canonicalWord(w, false);
    // "Oblique" is "Italic" by now and becomes "Regular Italic", so it equals "Roman Italic" and,
    // through matches, a bare "Slanted" too.
    if (target[0] == "Italic" && target.size() < maxTargetWords - 1)
        target.insert(target.begin(), "Regular");

    // The strict pass covers all faces before the loose one starts: for "Bold" among "Demi",
    // "Bold" it returns 1, where the loose pass would stop at 0.
    for (int pass = 0; pass < 2; pass++) {
        bool second = pass == 1;
        if (second)
            for (std::string& w : target)
                w = canonicalWord(w, true);
        for (int i = 0; i < count; i++) {
            Words candidate = splitWords(faceNames[i]);
            for (std::string& w : candidate)
                w = canonicalWord(w, second);
            if (matches(candidate, target))
                return i;
        }
    }
    return -1;
}

}  // namespace

int FindMatchingFace(const String* faceNames, int count, const char* faceName, Boolean* approximate)
{
    *approximate = False;
    if (faceName && *faceName) {
        String interned = FSBInternName(faceName);
        // This compares pointers, so it finds only names that are interned as well; an equal
        // string stored elsewhere is left to byWords.
        for (int i = 0; i < count; i++)
            if (faceNames[i] == interned)
                return i;
        int found = byWords(faceNames, count, faceName);
        if (found >= 0)
            return found;
    }
    *approximate = True;
    // The order of fallbackFaces outranks the order of the faces: "Light", "55 Roman" returns 1.
    for (const char* fallback : fallbackFaces)
        for (int i = 0; i < count; i++)
            if (strcmp(skipBlanksAndDigits(faceNames[i]), fallback) == 0)
                return i;
    // With no fallback found the first face stands in, so count must be at least 1 for the index
    // to be usable.
    return 0;
}
