// One press of Remove: after the user agreed, every font of the Selected
// Fonts list loses its package (the list keeps what could not be removed),
// its lines in fonts.dir and fonts.alias, and its entry in PSres.upr, which
// is rebuilt once for each resource directory that lost fonts.
//
// fonts.dir and fonts.alias are rewritten once per run: the lines of every
// font to go leave them before any package goes, so that a run killed
// midway leaves files that name only packages still there. Fonts that then
// stay (a refusal, an interrupt) are listed again at the end, and the X
// server rereads the directories so that removed fonts leave its lists.
#include "RemoveFonts.h"

#include "BrowsePanel.h"
#include "ButtonRun.h"
#include "Dialogs.h"
#include "FileUtils.h"
#include "FontChooser.h"
#include "FontPath.h"
#include "FontsDirFile.h"
#include "InstallerResources.h"
#include "MakepsresRunner.h"
#include "RunEvents.h"
#include "WindowPlacement.h"

#include <Xm/FileSB.h>
#include <Xm/List.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool removeRunning;

std::string parentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

std::string cannotRemove(const InstallerData* record, const std::string& path, int err)
{
    return InstallerMessage(record, &InstallerMessages::cannotRemove, {}) + " " + path + ": " +
           strerror(err);
}

// What a font of the list was, kept apart from its record, which goes as
// soon as the font is removed.
struct RemovedFont {
    explicit RemovedFont(const FontFileEntry* entry)
        : path(entry->path), fontName(entry->fontName), kind(entry->kind)
    {
    }
    std::string path, fontName;
    int kind;
};

class RemoveRun {
  public:
    RemoveRun(InstallerData* record, Widget button)
        : _record(record), _button(button), _dialog(record->remove.dialog),
          _list(record->remove.selectedList)
    {
    }

    void run()
    {
        setBusyCursor(_dialog);
        if (!ListRecords(_list)) {
            errordialog(_dialog, text(&InstallerMessages::noFontsSelected).c_str());
        } else if (removedialog(_dialog, text(&InstallerMessages::undoableAction).c_str()) == 1) {
            XmListDeselectAllItems(_list);
            BeginButtonRun(_record, _button, &removeRunning);
            unlistAll();
            removeEach();
            finish();
        }
        unsetBusyCursor(_dialog);
    }

  private:
    std::string text(char* InstallerMessages::*field) const
    {
        return InstallerMessage(_record, field, {});
    }

    // Every package of the list leaves its directory's fonts.dir and
    // fonts.alias, one rewrite of each file per directory.
    void unlistAll()
    {
        for (const FontFileEntry* entry = ListRecords(_list); entry; entry = entry->next) {
            std::string resource = ResourceDirectoryOf(entry->path);
            if (!resource.empty())
                _unlisted[resource].insert(entry->fontName);
        }
        for (const auto& directory : _unlisted)
            RemoveXLFDEntries(_record->installHost, directory.second, directory.first.c_str());
    }

    void removeEach()
    {
        std::string previousFonts, previousResource;
        for (int position = 1;;) {
            FontFileEntry* entry = NextRunRecord(_record, _button, _list, position);
            if (!entry)
                return;
            RemovedFont font(entry);
            std::string fonts;
            if (IsFontPackage(font.path.c_str())) {
                fonts = parentOf(parentOf(font.path));
                if (!removePackage(font, position))
                    position++;
            } else {
                fonts = parentOf(font.path);
                if (!removeFile(font, position))
                    position++;
            }
            // A directory's PSres.upr is rebuilt once its fonts are behind us.
            if (!previousFonts.empty() && fonts != previousFonts)
                rebuildWhenChanged(previousResource);
            previousFonts = fonts;
            previousResource = ResourceDirectoryOf(font.path);
        }
    }

    bool removePackage(const RemovedFont& font, int position)
    {
        std::string package = parentOf(font.path);
        if (!RemoveAllFilesInDir(_record, package.c_str()))
            return false;
        std::string resource = ResourceDirectoryOf(font.path);
        takeOut(position);
        if (!resource.empty()) {
            _unlisted[resource].erase(font.fontName);
            if (std::find(_changed.begin(), _changed.end(), resource) == _changed.end())
                _changed.push_back(resource);
        }
        int gone = rmdir(package.c_str());
        if (gone != 0 && (errno == EEXIST || errno == ENOTEMPTY)) {
            // Something came in meanwhile: empty it once more.
            RemoveAllFilesInDir(_record, package.c_str());
            gone = rmdir(package.c_str());
        }
        if (gone != 0)
            okdialog(_dialog, cannotRemove(_record, package, errno).c_str());
        return true;
    }

    bool removeFile(const RemovedFont& font, int position)
    {
        if (unlink(font.path.c_str()) != 0) {
            okdialog(_dialog, cannotRemove(_record, font.path, errno).c_str());
            return false;
        }
        takeOut(position);
        return true;
    }

    // The font at the position leaves the list, and its record with it.
    void takeOut(int position)
    {
        XmListDeselectAllItems(_list);
        XmListSelectPos(_list, position, False);
        remove_font_from_list(_list);
        _removed++;
    }

    void rebuildWhenChanged(std::string resource)
    {
        auto changed = std::find(_changed.begin(), _changed.end(), resource);
        if (changed == _changed.end())
            return;
        _changed.erase(changed);
        do_makepsres(_record->installHost, resource.c_str());
    }

    // Directories whose unlisted fonts did not all go are listed anew, and
    // the server forgets the fonts of the directories it reads.
    void relist()
    {
        Display* display = XtDisplay(_dialog);
        for (const auto& directory : _unlisted) {
            const char* path = directory.first.c_str();
            if (!directory.second.empty())
                MakeFontsDir(_record->installHost, path);
            std::string reason;
            if (FontPathHolds(display, path))
                ResetFontPath(display, nullptr, path, &reason);
        }
    }

    void finish()
    {
        XtSetSensitive(_button, False);
        HandleRunEvents(_button, true);
        relist();
        if (_removed > 0) {
            while (!_changed.empty())
                rebuildWhenChanged(_changed.front());
            // The removed fonts leave the file list.
            XmFileSelectionDoSearch(_dialog, nullptr);
            RefreshFontPanel(_record);
        }
        XmListDeselectAllItems(_record->remove.fileList);
        EndButtonRun(_record, _button, &removeRunning, &InstallerMessages::remove);
    }

    InstallerData* _record;
    Widget _button, _dialog, _list;
    int _removed = 0;
    // Resource directories that lost fonts since their PSres.upr was made.
    std::vector<std::string> _changed;
    // Each resource directory of the run, with the fonts taken out of its
    // fonts.dir that are still installed.
    std::map<std::string, std::set<std::string>> _unlisted;
};

// The user is asked about the first entry that would not go.
int cannotEmpty(InstallerData* record, const std::string& path, int err)
{
    Widget parent = record->remove.dialog ? record->remove.dialog : record->toplevel;
    if (removedialog(parent, cannotRemove(record, path, err).c_str()) != 1)
        record->interrupt = True;
    return 0;
}

} // namespace

void remove_cb(Widget button, XtPointer data, XtPointer)
{
    auto* record = static_cast<InstallerData*>(data);
    if (!InterruptRun(record, removeRunning))
        RemoveRun(record, button).run();
}

int RemoveAllFilesInDir(InstallerData* record, const char* directory)
{
    // A package that is a link is not emptied: its files are someone else's.
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return cannotEmpty(record, directory, errno);
    DIR* dir = fdopendir(fd);
    if (!dir) {
        int err = errno;
        close(fd);
        return cannotEmpty(record, directory, err);
    }
    int emptied = 1;
    while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        if (unlinkat(dirfd(dir), entry->d_name, 0) != 0) {
            int err = errno;
            emptied = cannotEmpty(record, std::string(directory) + "/" + entry->d_name, err);
            break;
        }
    }
    closedir(dir);
    return emptied;
}

std::string ResourceDirectoryOf(const std::string& fontPath)
{
    std::string package = parentOf(fontPath);
    if (!IsFontPackage(fontPath.c_str()))
        return "";
    std::string fonts = parentOf(package);
    if (fonts == package || nameOf(fonts) != "fonts")
        return "";
    return parentOf(fonts);
}
