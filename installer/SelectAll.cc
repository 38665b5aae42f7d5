// Select All: every font below the chooser's directory joins the Selected
// Fonts list. The walk shows where it is in the progress label and stops at
// the next file or directory once Interrupt (the relabelled button) is
// pressed; a directory reached twice, through a link, is walked once. The
// label shows the latest place a few times a second, when the walk also
// lets the chooser be drawn and Interrupt be pressed.
#include "FontChooser.h"

#include "Dialogs.h"
#include "FileUtils.h"
#include "InstallHost.h"
#include "InstallerResources.h"
#include "RunEvents.h"
#include "WindowPlacement.h"

#include <Xm/FileSB.h>

#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace {

bool selectAllRunning;

void setLabel(Widget widget, const char* text)
{
    if (!widget)
        return;
    XmString string = XmStringCreateLocalized(const_cast<char*>(text ? text : ""));
    XtVaSetValues(widget, XmNlabelString, string, nullptr);
    XmStringFree(string);
}

class SelectAllWalk {
  public:
    explicit SelectAllWalk(InstallerData* record) : _record(record)
    {
        _progress = {this, showProgress, interrupted};
    }

    FontFileEntry* walk(const std::string& directory, FontFileEntry* list, int mask)
    {
        std::string here = directory;
        if (here.empty() || here.back() != '/')
            here += '/';
        struct stat st;
        if (stat(here.c_str(), &st) != 0 || !_visited.insert({st.st_dev, st.st_ino}).second)
            return list;
        // A directory that cannot be read adds nothing and keeps what was found.
        if (FontFileEntry* more = GetFontNamesFromFilesAppend(&_progress, here.c_str(), list, mask))
            list = more;
        if (_record->interrupt)
            return list;
        DIR* dir = opendir(here.c_str());
        if (!dir)
            return list;
        while (struct dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
                continue;
            std::string path = here + entry->d_name;
            if (PathHasExtension(path.c_str(), ".font") || stat(path.c_str(), &st) != 0 ||
                !S_ISDIR(st.st_mode))
                continue;
            show(("Searching " + path).c_str());
            list = walk(path, list, mask);
            if (interrupted(this))
                break;
        }
        closedir(dir);
        return list;
    }

  private:
    void show(const char* text)
    {
        _place = text;
        look();
    }

    void look()
    {
        if (!RunEventsDue())
            return;
        setLabel(_record->chooser.selectAllLabel, _place.c_str());
        HandleRunEvents(_record->chooser.selectAllButton, true);
    }

    static void showProgress(void* client, const char* text)
    {
        static_cast<SelectAllWalk*>(client)->_place = text;
    }

    static int interrupted(void* client)
    {
        auto* walk = static_cast<SelectAllWalk*>(client);
        walk->look();
        return walk->_record->interrupt;
    }

    InstallerData* _record;
    SelectAllProgress _progress;
    std::string _place;
    std::set<std::pair<dev_t, ino_t>> _visited;
};

Widget chooserOf(Widget widget)
{
    while (widget && !XmIsFileSelectionBox(widget))
        widget = XtParent(widget);
    return widget;
}

} // namespace

FontFileEntry* recurseDirectory(InstallerData* record, const char* directory,
                                FontFileEntry* list, int mask)
{
    return SelectAllWalk(record).walk(directory, list, mask);
}

FontFileEntry* selectAllFonts(InstallerData* record, Widget box, const char* directory,
                              FontFileEntry* list, int mask)
{
    if (box)
        setBusyCursor(box);
    list = recurseDirectory(record, directory, list, mask);
    setLabel(record->chooser.selectAllLabel, "");
    if (box)
        unsetBusyCursor(box);
    return list;
}

void select_all_cb(Widget button, XtPointer data, XtPointer)
{
    auto* record = static_cast<InstallerData*>(data);
    if (selectAllRunning) {
        record->interrupt = True;
        return;
    }
    Widget box = chooserOf(button);
    XmString current = nullptr;
    XtPointer maskData = nullptr;
    XtVaGetValues(box, XmNdirectory, &current, nullptr);
    XtVaGetValues(button, XmNuserData, &maskData, nullptr);
    std::string directory = XmStringText(current);
    XmStringFree(current);
    std::string question =
        InstallerMessage(record, &InstallerMessages::selectAllMessage, {directory});
    if (!selectalldialog(box, question.c_str()))
        return;

    selectAllRunning = true;
    record->chooser.selectAllButton = button;
    record->chooser.selectAllLabel = XtNameToWidget(box, "*selectAllLabel");
    setLabel(button, record->messages.interrupt);
    int rules = record->installHost ? record->installHost->scanRules : 0;
    int mask = static_cast<int>(reinterpret_cast<intptr_t>(maskData)) | rules;
    // The chooser drawn again where the question was, before the walk.
    HandleRunEvents(button, true);
    FontFileEntry* found = selectAllFonts(record, box, directory.c_str(), nullptr, mask);
    MergeIntoSelectedList(XtNameToWidget(box, "*selectedFontsList"), found);
    // A walk that ran its course and added nothing would otherwise look
    // like a button that does nothing.
    bool nothing = !found && !record->interrupt;
    FreeFontFileList(found);
    selectAllRunning = false;
    record->interrupt = False;
    setLabel(button, record->messages.selectAll);
    if (nothing)
        errordialog(box,
                    InstallerMessage(record, &InstallerMessages::noFontsFound, {directory}).c_str());
}
