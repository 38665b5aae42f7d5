// The chooser's search procedures: which directories it lists (and, when
// confined, which it may enter), with the scroll and selection of the
// directory list remembered for the last ten directories left; and the
// FontNames its file list shows.
#include "FontChooser.h"

#include "Dialogs.h"
#include "FileUtils.h"
#include "InstallHost.h"
#include "InstallerResources.h"
#include "WindowPlacement.h"

#include <Xm/FileSB.h>
#include <Xm/List.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

// Where the user stood in the directory list of a directory left, most
// recent first.
struct HistorySlot {
    std::string path;  // the first item of the list then: the directory left, with "/."
    int top;
    int selected;      // -1 for none
};
const int kHistorySlots = 10;
// One history serves every chooser of the process. A slot with an empty path is unused.
HistorySlot history[kHistorySlots];

// Motif hands a search procedure only the box, so the installer record has to be in the box's
// XmNuserData before the first search runs.
InstallerData* recordOf(Widget box)
{
    XtPointer record = nullptr;
    XtVaGetValues(box, XmNuserData, &record, nullptr);
    return static_cast<InstallerData*>(record);
}

std::string searchDirectory(XtPointer searchData)
{
    auto* search = static_cast<XmFileSelectionBoxCallbackStruct*>(searchData);
    return XmStringText(search->dir);
}

// A single byte above 127 rules a path out, so a directory with an accented letter in its name, or
// below such a directory, is not listed.
bool isTextPath(const std::string& path)
{
    return std::none_of(path.begin(), path.end(),
                        [](char c) { return static_cast<unsigned char>(c) > 127; });
}

// Font packages, and folders that only hold them, are shown as fonts of
// the directory above them, never entered.
bool listedDirectory(const std::string& path)
{
    return isTextPath(path) && !PathHasExtension(path.c_str(), ".font") &&
           !IsFontsDirectoryContainingFontPackages(path.c_str()) && IsDirectory(path.c_str());
}

// The caller owns the table and its strings and gives them back through freeItems with the same
// count. Room for at least one entry is asked for, so an empty list still gets a real block.
XmStringTable makeItems(const std::vector<std::string>& texts)
{
    auto table = reinterpret_cast<XmStringTable>(XtMalloc(
        static_cast<Cardinal>(std::max<size_t>(texts.size(), 1) * sizeof(XmString))));
    for (size_t i = 0; i < texts.size(); i++)
        table[i] = XmStringCreateLocalized(const_cast<char*>(texts[i].c_str()));
    return table;
}

void freeItems(XmStringTable table, size_t count)
{
    for (size_t i = 0; i < count; i++)
        XmStringFree(table[i]);
    XtFree(reinterpret_cast<char*>(table));
}

// Has to run while the list still holds the items of the directory being left, so before the new
// ones are set.
void rememberDirectoryLeft(Widget dirList)
{
    history[kHistorySlots - 1] = HistorySlot();
    // The last slot, just cleared, moves to the front and the others go down one, which drops the
    // oldest.
    std::rotate(history, history + kHistorySlots - 1, history + kHistorySlots);
    XmStringTable items = nullptr;
    int count = 0, top = 1;
    XtVaGetValues(dirList, XmNitems, &items, XmNitemCount, &count, XmNtopItemPosition, &top,
                  nullptr);
    // The front slot then stays empty, and the lookup passes over it.
    if (count == 0)
        return;
    int* positions = nullptr;
    int selected = 0;
    int position = -1;
    // Positions count from 1, and Motif allocates the array only when it returns True. The first
    // selected position is enough for this list.
    if (XmListGetSelectedPos(dirList, &positions, &selected)) {
        position = positions[0];
        XtFree(reinterpret_cast<char*>(positions));
    }
    history[0] = {XmStringText(items[0]), top, position};
}

// The first match is the latest visit, as the slots run from the newest. Searching the same
// directory again finds the slot written a moment before, so the list keeps its scroll and
// selection.
void restoreFromHistory(Widget dirList, const std::string& firstItem)
{
    for (const HistorySlot& slot : history) {
        if (slot.path.empty() || slot.path != firstItem)
            continue;
        XmListDeselectAllItems(dirList);
        // False keeps the list's selection callbacks from running: this puts a selection back and
        // is not a choice by the user.
        if (slot.selected != -1)
            XmListSelectPos(dirList, slot.selected, False);
        XmListSetPos(dirList, slot.top);
        return;
    }
}

// The lexical form of an absolute path: no empty, "." or ".." components.
std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // "/usr/./lib/../share//" gives "usr" and "share": "." and the empty parts are dropped, and
    // ".." takes "lib" away. A ".." with nothing before it is ignored, so "/../etc" gives "etc".
    // The last part ends at the end of the text, and start then passes the size and stops the
    // loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

std::vector<std::string> canonicalComponents(const char* path)
{
    char resolved[PATH_MAX];
    // Symbolic links are followed where the path exists. When realpath fails, for instance on a
    // missing directory, the path is only tidied as text.
    if (realpath(path, resolved))
        return components(resolved);
    return components(path);
}

void fileSearch(Widget box, XtPointer searchData, int mask)
{
    searchForFonts(box, searchData, mask);
}

} // namespace

// Null and relative paths are inside nothing. The root itself counts as inside, and a root of "/"
// has no components and so holds every absolute path.
bool IsInsideDirectory(const char* candidate, const char* root)
{
    if (!candidate || !root || candidate[0] != '/' || root[0] != '/')
        return false;
    std::vector<std::string> inner = canonicalComponents(candidate);
    std::vector<std::string> outer = canonicalComponents(root);
    // Whole components are compared, so "/opt/fonts2" is not inside "/opt/fonts" although the text
    // begins alike. The size test comes first because std::equal would otherwise read past the end
    // of a shorter inner path.
    return inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

void dirSearchProc_constrain(Widget box, XtPointer searchData)
{
    InstallerData* record = recordOf(box);
    std::string directory = searchDirectory(searchData);
    const char* root = record->installFromDirectory ? record->installFromDirectory : "/";
    if (directory != "/" && !IsInsideDirectory(directory.c_str(), root)) {
        // Motif reads these two resources after a directory search. An invalid directory makes it
        // skip the file search, so both lists keep showing the directory the user was in.
        XtVaSetValues(box, XmNlistUpdated, False, XmNdirectoryValid, False, nullptr);
        XBell(XtDisplay(box), 100);
        const char* message = record->messages.invalidDirectory;
        std::string text = std::string(message ? message : "") + ": " + root;
        errordialog(box, text.c_str());
        return;
    }
    ListFontDirectories(box, searchData);
}

void dirSearchProc_regular(Widget box, XtPointer searchData)
{
    ListFontDirectories(box, searchData);
}

void ListFontDirectories(Widget box, XtPointer searchData)
{
    Widget dirList = XmFileSelectionBoxGetChild(box, XmDIALOG_DIR_LIST);
    rememberDirectoryLeft(dirList);

    std::string directory = searchDirectory(searchData);
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    // A directory that cannot be opened rings the bell and leaves the list's items as they were.
    DIR* dir = opendir(directory.c_str());
    if (!dir) {
        XBell(XtDisplay(box), 100);
        return;
    }
    std::vector<std::string> paths;
    while (struct dirent* entry = readdir(dir)) {
        std::string path = directory + entry->d_name;
        if (listedDirectory(path))
            paths.push_back(path);
    }
    closedir(dir);
    // readdir gives no fixed order. Sorting makes the first item the same on each visit, and the
    // history is looked up by that item.
    std::sort(paths.begin(), paths.end());

    XmStringTable items = makeItems(paths);
    XtVaSetValues(box, XmNdirListItems, items, XmNdirListItemCount, static_cast<int>(paths.size()),
                  XmNlistUpdated, True, XmNdirectoryValid, True, nullptr);
    // The list has made its own copies of the items by now, so the table can go.
    freeItems(items, paths.size());
    EvenChooserColumns(box);
    // front() below needs at least one path.
    if (paths.empty()) {
        XBell(XtDisplay(box), 100);
        return;
    }
    restoreFromHistory(dirList, paths.front());
}

// A Motif search procedure has no argument for the caller's own data, so each choice of font kinds
// needs a procedure of its own.
void searchForAllFonts(Widget box, XtPointer searchData)
{
    fileSearch(box, searchData, CHOOSER_ALL_KINDS);
}

void searchForInstalledFonts(Widget box, XtPointer searchData)
{
    fileSearch(box, searchData, CHOOSER_PACKAGES);
}

void searchForFonts(Widget box, XtPointer searchData, int mask)
{
    InstallerData* record = recordOf(box);
    // No path leaves this function before unsetBusyCursor at its end; an early return would leave
    // the busy cursor up.
    setBusyCursor(box);
    std::string directory = searchDirectory(searchData);
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    Widget fileList = XmFileSelectionBoxGetChild(box, XmDIALOG_LIST);
    // The host's scan rules are bits that join the mask of font kinds; without a host none are
    // added.
    int rules = record->installHost ? record->installHost->scanRules : 0;
    FontFileEntry* records =
        GetFontNamesFromFiles(directory.c_str(), ListRecords(fileList), mask | rules);

    std::vector<std::string> texts;
    // An item is the directory followed by the FontName, not the file's name: a font Courier found
    // in "/opt/fonts/" reads "/opt/fonts/Courier" whatever its file is called.
    for (const FontFileEntry* entry = records; entry; entry = entry->next)
        texts.push_back(directory + entry->fontName);
    std::sort(texts.begin(), texts.end());
    XmStringTable items = makeItems(texts);
    XtVaSetValues(box, XmNfileListItems, items, XmNfileListItemCount,
                  static_cast<int>(texts.size()), XmNlistUpdated, True, nullptr);
    freeItems(items, texts.size());
    SetListRecords(fileList, records);
    EvenChooserColumns(box);

    // The box searches once while it is made, before its work area exists.
    UpdateInfoButton(box);
    unsetBusyCursor(box);
}
