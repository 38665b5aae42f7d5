/*
 * Builds the installer record and brings the program to the point where its event loop can run.
 * The record is passed from step to step, each filling fields that later ones read, so the order
 * of the calls matters: settings are merged before the main window and resources are made, and the
 * path lists exist before the install host is. Callbacks registered here receive the same record
 * as their client data, so it must live as long as the widgets.
 */
#include "Startup.h"

#include "Actions.h"
#include "Colors.h"
#include "FallbackResources.h"
#include "FileUtils.h"
#include "InstallDialogs.h"
#include "InstallHost.h"
#include "InstallerResources.h"
#include "InstallerSplash.h"
#include "InstallerWindow.h"
#include "ResourcePath.h"
#include "SavedCommandLine.h"
#include "SettingsFile.h"
#include "UserContext.h"
#include "XErrors.h"

#include <Xm/Protocols.h>
#include <Xm/Xm.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// ~/.kwrrc over the display's database: a line of the file replaces a line
// of the same specification; the options, bound to the program's name,
// still win over its class-bound lines. A pipe or a device in its place is
// refused unread, and said.
void mergeSettings(InstallerData* record, const UserContext& user)
{
    std::string path = user.home + "/.kwrrc";
    // Stored before the read can fail, because the migration code takes this name from the record
    // even when the file does not exist yet.
    record->settingsFile = XtNewString(path.c_str());
    XrmDatabase settings = ReadSettingsDatabase(path.c_str());
    if (!settings) {
        // errno still comes from the read, so no other call may be put in between. A missing file
        // is normal and passes silently.
        if (errno != ENOENT)
            std::fprintf(stderr, "kernwright: %s is not read: %s\n", path.c_str(),
                         SettingsFileProblem(errno).c_str());
        return;
    }
    XrmDatabase database = XtDatabase(XtDisplay(record->toplevel));
    // The merge destroys the source database, so settings must not be used or freed afterwards.
    // True lets its entries override existing ones.
    XrmCombineDatabase(settings, &database, True);
}

InstallHost* makeInstallHost(InstallerData* record)
{
    const InstallerMessages& messages = record->messages;
    InstallerTexts texts = {messages.errorProcessing, messages.cantFindBin, messages.uprMsg,
                            messages.outOfMemory};
    // Takes the first legacy directory, or null when the list is empty; the list has to be built
    // before this runs.
    const char* legacy = record->legacyPaths.count > 0 ? record->legacyPaths.paths[0] : nullptr;
    return new InstallHost(InstallerInstallHost(record->rootDirectory, legacy, texts,
                                                &InstallerInstallDialogs, record->toplevel));
}

void addSaveYourself(InstallerData* record)
{
    Atom saveYourself = XmInternAtom(XtDisplay(record->toplevel),
                                     const_cast<char*>("WM_SAVE_YOURSELF"), False);
    XmAddWMProtocols(record->toplevel, &saveYourself, 1);
    XmAddWMProtocolCallback(record->toplevel, saveYourself, save_yourself_cb, record);
}

} // namespace

InstallerData* InstallerStartUp(int* argc, char** argv)
{
    // Zeroed memory without constructors: pointers such as splashShell start out null, which
    // splash_timeout_cb tests, and the structure must stay free of members that need constructing.
    auto* record = reinterpret_cast<InstallerData*>(XtCalloc(1, sizeof(InstallerData)));
    record->browse.dpsState = 0;
    const UserContext& user = GetUserContext();
    record->legacyDirectory = XtNewString(user.legacyX11.c_str());

    // Comes before the toolkit starts, since XtVaAppInitialize takes the options it recognises out
    // of argv.
    SaveCommandLine(*argc, argv);
    XtAppContext app;
    record->toplevel = XtVaAppInitialize(&app, const_cast<char*>("Kernwright"),
                                         kernwright_options, kernwright_option_count, argc,
                                         argv, KernwrightFallbackResources(), nullptr);
    RegisterInstallerActions(app);
    record->euid = user.euid;
    // Widgets read their resources when they are created, so the file's lines must be in the
    // database before the main window is.
    mergeSettings(record, user);
    RegisterInstallTypeConverter(app);
    set_background_color(record->toplevel);
    CreateMainWindow(record);
    ReadInstallerResources(record);
    SetSavedCommandName(record->commandName);
    construct_psresourcepath(record);
    record->installHost = makeInstallHost(record);
    CreateCommandButtons(record);
    AttachCommandCallbacks(record);
    // Selected before the window is realized, so that its first MapNotify is seen too.
    XtAddEventHandler(record->toplevel, StructureNotifyMask, False, track_iconic_state, record);
    addSaveYourself(record);
    icon_setup(record);

    if (record->splashTime != 0) {
        record->splashShell = splash_screen(record);
        // The resource is in seconds and Xt wants milliseconds: 5 becomes 5000. The callback runs
        // when events are being processed, not during the calls below.
        record->splashTimer = XtAppAddTimeOut(
            app, static_cast<unsigned long>(record->splashTime) * 1000, splash_timeout_cb,
            record);
    }
    XtRealizeWidget(record->toplevel);
    XmUpdateDisplay(record->toplevel);
    // The main window has just been mapped and could cover the splash, so the splash is raised
    // again.
    if (record->splashTime != 0)
        XRaiseWindow(XtDisplay(record->splashShell), XtWindow(record->splashShell));
    // Asked once the main window is up, since the question dialog takes it as parent.
    CheckMigration(record);
    XSetErrorHandler(myhandler);
    return record;
}

void splash_timeout_cb(XtPointer data, XtIntervalId*)
{
    auto* record = static_cast<InstallerData*>(data);
    if (record->splashShell)
        XtPopdown(record->splashShell);
    // An Xt timeout fires once, so its id is dead from here on; zero marks that no timer is
    // pending.
    record->splashTimer = 0;
}
