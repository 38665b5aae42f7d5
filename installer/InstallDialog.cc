// The install dialog: made once on the first Install Fonts, then shown
// again with what its lists held; and its destination row.
#include "InstallFonts.h"

#include "Commands.h"
#include "DialogWidth.h"
#include "Dialogs.h"
#include "FallbackResources.h"
#include "FileUtils.h"
#include "FontChooser.h"
#include "InstallerResources.h"
#include "ResourcePath.h"
#include "SettingsFile.h"
#include "ShellQuote.h"
#include "WindowPlacement.h"

#include <Xm/FileSB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kFreeFontsDirectory[] = "/cdrom/cdrom0/free/unix_sun/freefnts";
const Dimension kCustomDestinationWidth = 400;
// Where a disc keeps its free fonts, below its top.
const char kDiscFreeFonts[] = "/free/unix_sun/freefnts";

// The free fonts of the disc in the drive: below /cdrom/cdrom0 as the drive
// mounts it, or below the install-from directory when the disc is mounted
// there. Out of the chooser's reach, the first is what is asked for, so that
// the chooser says why it cannot go there.
std::string freeFontsDirectory(const InstallerData* record)
{
    const char* from = record->installFromDirectory ? record->installFromDirectory : "";
    for (const std::string& candidate : {std::string(kFreeFontsDirectory), from + std::string(kDiscFreeFonts)}) {
        if (IsDirectory(candidate.c_str()) && IsInsideDirectory(candidate.c_str(), from))
            return candidate;
    }
    return kFreeFontsDirectory;
}

// The catalog program on the disc finds its catalog beside itself unless it
// is told where the disc is: when the install-from directory holds a
// catalog (either disc layout), that is the disc the program is to open,
// with its scripts and tools below it.
std::string catalogProgramCommand(const InstallerData* record)
{
    std::string command = ShellQuote(record->qen);
    const char* from = record->installFromDirectory;
    static const char* const catalogs[][2] = {{"cdr0m.des", "onlysets.txt"},
                                              {".cdrom.des", ".onlysets"}};
    for (const auto& files : catalogs) {
        if (from && *from && FileExists((std::string(from) + "/" + files[0]).c_str()) &&
            FileExists((std::string(from) + "/" + files[1]).c_str())) {
            command += " -mountDir " + ShellQuote(from) + " -rootDir " + ShellQuote(from);
            break;
        }
    }
    // In the background: the installer goes on while the catalog runs.
    return command + " &";
}

XmString compound(const char* text)
{
    return XmStringCreateLocalized(const_cast<char*>(text ? text : ""));
}

void setLabel(Widget widget, const char* text)
{
    XmString string = compound(text);
    XtVaSetValues(widget, XmNlabelString, string, nullptr);
    XmStringFree(string);
}

Widget destinationButton(Widget pulldown, const char* path)
{
    Widget button = XmCreatePushButton(pulldown, const_cast<char*>(""), nullptr, 0);
    setLabel(button, path);
    XtSetSensitive(button, IsDestinationWritable(path) != 0);
    XtManageChild(button);
    return button;
}

std::string labelOf(Widget widget)
{
    XmString label = nullptr;
    XtVaGetValues(widget, XmNlabelString, &label, nullptr);
    std::string text = XmStringText(label);
    XmStringFree(label);
    return text;
}

// The entry that stands in the menu while there is no install path.
bool isNoPathEntry(const InstallerData* record, Widget button)
{
    const char* noPath = record->messages.noPath ? record->messages.noPath : "";
    return strcmp(XtName(button), "optionButton") == 0 && labelOf(button) == noPath;
}

void createInstallDialog(InstallerData* record)
{
    Widget selected = nullptr, work = nullptr;
    Widget box = CreateFontSelectionBox(record, record->toplevel, "installfonts", &selected, &work,
                                        CHOOSER_ALL_KINDS, True, True);
    record->install.dialog = box;
    record->install.selectedList = selected;

    Widget row = XmCreateRowColumn(work, const_cast<char*>("destRC"), nullptr, 0);
    XtVaSetValues(row, XmNorientation, XmHORIZONTAL, nullptr);
    Widget menu = CreatePathOptionsMenu(record, row);
    XtVaSetValues(menu, XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget other = XmCreatePushButton(row, const_cast<char*>("other"), nullptr, 0);
    XtAddCallback(other, XmNactivateCallback, custom_destination_cb, record);
    XtManageChild(other);
    XtManageChild(row);

    Widget install = XmCreatePushButton(work, const_cast<char*>("install"), nullptr, 0);
    XtAddCallback(install, XmNactivateCallback, install_cb, record);
    XtManageChild(install);
}

} // namespace

void installfonts(InstallerData* record)
{
    bool freeFonts = false;
    if (record->qen && ExecutableFileExists(record->qen)) {
        const char* question = record->messages.qenLaunch ? record->messages.qenLaunch : "";
        int reply = qenquestiondialog(record->toplevel, question);
        if (reply == 1) {
            std::string command = catalogProgramCommand(record);
            if (system(command.c_str()) != 0) {
                std::string text = std::string(record->qen) + ": " + strerror(errno);
                errordialog(record->toplevel, text.c_str());
            }
            return;
        }
        if (reply != 2)
            return;
        freeFonts = true;
    }

    setBusyCursor(record->toplevel);
    bool first = !record->install.dialog;
    if (first)
        createInstallDialog(record);
    Widget box = record->install.dialog;
    ShowChooser(record, box, record->install.selectedList, first);
    // Once the dialog is up, so that a refusal opens over it.
    if (freeFonts) {
        XmString directory = compound(freeFontsDirectory(record).c_str());
        XmString pattern = compound("*");
        XtVaSetValues(box, XmNdirMask, directory, XmNdirectory, directory, XmNpattern, pattern,
                      nullptr);
        XmStringFree(directory);
        XmStringFree(pattern);
    }
    unsetBusyCursor(record->toplevel);
}

Widget CreatePathOptionsMenu(InstallerData* record, Widget parent)
{
    Widget pulldown = XmCreatePulldownMenu(parent, const_cast<char*>("pulldown"), nullptr, 0);
    Arg args[1];
    XtSetArg(args[0], XmNsubMenuId, pulldown);
    Widget menu = XmCreateOptionMenu(parent, const_cast<char*>("option_menu"), args, 1);
    for (int i = 0; i < record->installPaths.count; i++)
        destinationButton(pulldown, record->installPaths.paths[i]);
    if (record->installPaths.count == 0) {
        Widget none = XmCreatePushButton(pulldown, const_cast<char*>("optionButton"), nullptr, 0);
        setLabel(none, record->messages.noPath);
        XtManageChild(none);
    }
    XtManageChild(menu);
    record->install.optionMenu = menu;
    record->install.pulldown = pulldown;
    return menu;
}

std::string CurrentDestination(const InstallerData* record)
{
    Widget current = nullptr;
    XtVaGetValues(record->install.optionMenu, XmNmenuHistory, &current, nullptr);
    if (!current || isNoPathEntry(record, current))
        return "";
    return labelOf(current);
}

void custom_destination_cb(Widget, XtPointer data, XtPointer)
{
    auto* record = static_cast<InstallerData*>(data);
    Widget prompt = record->install.customDestinationPrompt;
    if (!prompt) {
        // It stays up after OK until the destination is taken: a refused
        // one leaves it for another try.
        Arg args[1];
        XtSetArg(args[0], XmNautoUnmanage, False);
        prompt = XmCreatePromptDialog(record->install.pulldown, const_cast<char*>("otherDialog"),
                                      args, 1);
        XtUnmanageChild(XmSelectionBoxGetChild(prompt, XmDIALOG_HELP_BUTTON));
        XtOverrideTranslations(XmSelectionBoxGetChild(prompt, XmDIALOG_TEXT),
                               XtParseTranslationTable(kernwright_keypad_translations));
        XtAddCallback(prompt, XmNcancelCallback, cancel_cb, prompt);
        XtAddCallback(prompt, XmNokCallback, custom_destination_ok_cb, record);
        record->install.customDestinationPrompt = prompt;
        // Room for a path of some length and the whole title.
        FitDialogWidth(prompt, kCustomDestinationWidth);
        ShowBeside(prompt, record->install.dialog, true);
        return;
    }
    XtManageChild(prompt);
}

void custom_destination_ok_cb(Widget prompt, XtPointer data, XtPointer callData)
{
    auto* record = static_cast<InstallerData*>(data);
    auto* call = static_cast<XmSelectionBoxCallbackStruct*>(callData);
    std::string typed = XmStringText(call->value);
    if (typed.empty())
        return;
    // What the user typed is expanded as a shell's echo would, but never run.
    char* expanded = GetPath(typed.c_str());
    std::string destination = expanded ? expanded : "";
    free(expanded);
    if (destination.empty() || destination.find(':') != std::string::npos) {
        std::string text = typed + ": " +
                           (destination.empty() ? "cannot be expanded to a directory"
                                                : "a destination directory cannot hold ':'");
        errordialog(prompt, text.c_str());
        return;
    }
    std::vector<char> path(destination.begin(), destination.end());
    path.push_back('\0');
    remove_double_slash(path.data());
    destination = path.data();

    WidgetList buttons = nullptr;
    Cardinal count = 0;
    XtVaGetValues(record->install.pulldown, XmNchildren, &buttons, XmNnumChildren, &count, nullptr);
    Widget current = nullptr;
    if (count == 1 && isNoPathEntry(record, buttons[0])) {
        current = buttons[0];
        setLabel(current, destination.c_str());
        add_paths_to_installpaths(destination.c_str(), record);
    } else {
        int before = record->installPaths.count;
        add_paths_to_installpaths(destination.c_str(), record);
        if (record->installPaths.count == before) {
            const char* already = record->messages.alreadyExists;
            std::string text = destination + ": " + (already ? already : "");
            infodialog(prompt, text.c_str());
            return;
        }
        current = destinationButton(record->install.pulldown, destination.c_str());
        XtSetSensitive(current, True);
    }
    XtVaSetValues(record->install.optionMenu, XmNmenuHistory, current, nullptr);

    std::string line = record->euid == 0 ? "Kernwright.dpsRootDefaults: "
                                         : "Kernwright.dpsDefaults: ";
    std::string paths;
    for (int i = 0; i < record->installPaths.count; i++)
        paths += (i ? ":" : "") + std::string(record->installPaths.paths[i]);
    AppendResourceValue(line, paths.c_str(), paths.size());
    if (!PutSettingsLines(record->settingsFile, {line})) {
        const char* message = record->messages.errorWriting;
        std::string text = std::string(message ? message : "Error writing ") + " " +
                           (record->settingsFile ? record->settingsFile : "~/.kwrrc") + ": " +
                           strerror(errno);
        errordialog(prompt, text.c_str());
    }
    XtUnmanageChild(prompt);
}
