/*
 * Takes the catalog program from its command line to its main windows. startUp works in a fixed
 * order, because each step feeds the next: user paths lead to the preferences, these to the
 * resources, the resources to the mount directory and the disc's files, and an installation, where
 * needed, comes before the catalog description is opened. The results stay in members of the
 * single QenApp object for the rest of the run. Errors that rule out going on end in fatal, which
 * shows a dialog and exits; a missing only-sets list or run folder does not stop the start.
 */
#include "QenApp.h"

#include <X11/Shell.h>
#include <Xm/Xm.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "CatalogInstallDialogs.h"
#include "CatalogReader.h"
#include "DiscFile.h"
#include "ErrorDialogManager.h"
#include "FileUtils.h"
#include "InitOrder.h"
#include "PsresMigration.h"
#include "QenFallbacks.h"
#include "QenWindow.h"
#include "ReplyWord.h"
#include "EndingSignals.h"
#include "RunFolder.h"
#include "ScratchFile.h"
#include "SettingsFile.h"
#include "ShellQuote.h"
#include "SplashScreen.h"
#include "UserContext.h"
#include "WindowFrame.h"
#include "XDPSShare.h"

QenApp* theQenApp;

// The application object first, then the main window that registers with it.
static StaticInit makeQenApp QEN_INIT_ORDER(QEN_INIT_APPLICATION)([] {
    theQenApp = new QenApp("Qen");
});
static StaticInit makeQenWindow QEN_INIT_ORDER(QEN_INIT_MAIN_WINDOW)([] {
    qenwindow = new QenWindow("qenwindow");
});

// One reply word shared by all calls of showError, which sets it to zero before each dialog.
int QenApp::modalReply = 0;

namespace {

// Each option takes the next argument as its value: "-mountDir /cdrom" sets "*mountDir" to
// "/cdrom". The different spellings lead to the same resource.
XrmOptionDescRec options[] = {
    {const_cast<char*>("-mountDir"), const_cast<char*>("*mountDir"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-mountdir"), const_cast<char*>("*mountDir"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-rootDir"), const_cast<char*>("*rootDirectory"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-rootdir"), const_cast<char*>("*rootDirectory"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-rootDirectory"), const_cast<char*>("*rootDirectory"), XrmoptionSepArg,
     nullptr},
    {const_cast<char*>("-rootdirectory"), const_cast<char*>("*rootDirectory"), XrmoptionSepArg,
     nullptr},
};

// The resources the command line can set, which a preferences line must
// still override.
const char* const commandLineResources[][2] = {
    {"mountDir", "MountDir"},
    {"rootDirectory", "RootDirectory"},
};

// Where XtGetSubresources stores the application resources.
struct ResourceValues {
    // The strings read into this struct belong to the toolkit: readApplicationResources copies
    // them and must not free them.
    String mountDir;
    String dpsDefaults;
    String dpsRootDefaults;
    String siteDefaults;
    String installReadme;
    String documentReadme;
    String licenseHeader;
    String rootDirectory;
    String legacyDirectory;
    float installedVersion;
    Boolean promptToMigrate;
};

// For a default of type XtRString the address is the text itself, not a pointer to it, so a
// literal can be passed directly. NULL leaves the field null, which orEmpty turns into an empty
// string later.
#define STRING_RESOURCE(name, cls, field, value)                                               \
    {                                                                                          \
        const_cast<char*>(name), const_cast<char*>(cls), XtRString, sizeof(String),           \
            offsetof(ResourceValues, field), XtRString, (XtPointer)(value)                      \
    }

// The installedVersion default "4.0" differs from the 4.1 that startUp looks for, so preferences
// without that line lead to InstallQen. A resource added here needs a field in ResourceValues and
// a copy in readApplicationResources.
XtResource resources[] = {
    STRING_RESOURCE("mountDir", "MountDir", mountDir, NULL),
    STRING_RESOURCE("dpsDefaults", "DpsDefaults", dpsDefaults, NULL),
    STRING_RESOURCE("dpsRootDefaults", "DpsRootDefaults", dpsRootDefaults, NULL),
    STRING_RESOURCE("siteDefaults", "SiteDefaults", siteDefaults, NULL),
    STRING_RESOURCE("installReadme", "InstallReadme", installReadme, NULL),
    STRING_RESOURCE("documentReadme", "DocumentReadme", documentReadme, NULL),
    STRING_RESOURCE("licenseHeader", "LicenseHeader", licenseHeader, NULL),
    STRING_RESOURCE("rootDirectory", "RootDirectory", rootDirectory, "."),
    // Unset: the user context's legacy directory, "/usr/openwin/lib/X11".
    STRING_RESOURCE("legacyDirectory", "LegacyDirectory", legacyDirectory, NULL),
    {const_cast<char*>("installedVersion"), const_cast<char*>("InstalledVersion"), XtRFloat,
     sizeof(float), offsetof(ResourceValues, installedVersion), XtRString,
     const_cast<char*>("4.0")},
    {const_cast<char*>("promptToMigrateToSharePsres"),
     const_cast<char*>("PromptToMigrateToSharePsres"), XtRBoolean, sizeof(Boolean),
     offsetof(ResourceValues, promptToMigrate), XtRString, const_cast<char*>("True")},
};

// Constructing a std::string from a null pointer is undefined, and resources with a NULL default
// may well be null.
std::string orEmpty(const char* text)
{
    return text ? text : "";
}

} // namespace

// Runs before the toolkit is initialized, so it only sets plain values. The _uid of 0 does not
// mean root until setUserPaths has filled it in.
QenApp::QenApp(const char* name)
    : Application(name),
      _cdromDescriptor(-1),
      _splashScreen(nullptr),
      _uid(0),
      _dpsPresent(false),
      _discLayout(QEN_NO_DISC),
      _onlySets(nullptr),
      _onlySetsCount(0),
      _legacyDirectory("/usr/openwin/lib/X11"),
      _installPaths{nullptr, 0},
      _legacyPaths{nullptr, 0},
      _installedVersion(4.0f),
      _promptToMigrate(true),
      _softwareSetup(nullptr),
      _ownerInfo(nullptr),
      _paymentInfo(nullptr),
      _phonesWindow(nullptr),
      _orderWindow(nullptr),
      _openOrders(nullptr),
      _previousOrderWindow(nullptr),
      _fontPreview(nullptr)
{
}

QenApp::~QenApp()
{
    delete[] _onlySets;
    deleteWindows();
    delete qenwindow;
    qenwindow = nullptr;
    PsresPathListClear(&_installPaths);
    PsresPathListClear(&_legacyPaths);
    // The global is cleared only if it still points to this object, so that deleting another one
    // would leave it alone.
    if (theQenApp == this)
        theQenApp = nullptr;
}

void QenApp::initialize(int* argc, char** argv)
{
    initializeToolkit(argc, argv);
    startUp();
}

void QenApp::initializeToolkit(int* argc, char** argv)
{
    XtAppContext context;
    // The toolkit only reads the fallback lines.
    String* fallbacks = const_cast<String*>(qenFallbackResources);
    // The toolkit takes the options it knows out of argc and argv. The class "appdfts.qen" names
    // the application defaults file and is the class that mergePreferences gets back for its
    // lookup.
    Widget shell = XtVaAppInitialize(&context, const_cast<char*>("appdfts.qen"), options,
                                     XtNumber(options), argc, argv, fallbacks, nullptr);
    setToolkit(shell, context);
    // Kept for setName and for defaultMountDirectory, which derives the disc's place from it.
    _argv0 = argv[0];
}

void QenApp::startUp()
{
    makeRunFolder();
    InitializeDPS();
    createSplashScreen();
    hideApplicationShell();
    setName(_argv0.c_str());
    // Realized only after hideApplicationShell has given the shell a size and turned mapping off:
    // a shell of zero size cannot be realized, and a mapped one would appear.
    XtRealizeWidget(_w);

    setUserPaths();
    mergePreferences();
    readApplicationResources();
    findDisc();
    construct_psresourcepath();

    int installed = IsQenInstalled();
    // Both sides hold 4.1 in single precision, so they can be equal; a double constant 4.1 would
    // never match the float's 4.0999999. With version 4.0 and a copied description InstallQen gets
    // 1, with no description it gets 0.
    if (!installed || _installedVersion != 4.1f) {
        InstallQen(static_cast<char>(installed));
        // The installation may have changed the preferences file; without a second reading the run
        // would go on with the old values.
        mergePreferences();
        readApplicationResources();
    }
    // Needs the copy of the description in the user's directory, hence its place after the
    // installation.
    InitializeCdRom();
    InitializeReadOnlyList();
    CheckMigration();
    initializeWindows();
}

// Every scratch file of the run goes into a folder of its own, which goes
// when the process ends however it ends (the windows, the previewer and
// their files are never destroyed), or at the next start after a kill.
void QenApp::makeRunFolder()
{
    // Static, because the folder must outlast this function: scratch files are made in it until
    // the process ends.
    static RunFolder folder;
    std::error_code error;
    // The overload with an error code does not throw; if the system names no usable temporary
    // directory, /tmp serves instead.
    std::filesystem::path parent = std::filesystem::temp_directory_path(error);
    if (error)
        parent = "/tmp";
    std::string reason;
    if (folder.make(parent.string(), &reason))
        ScratchFile::useDirectory(folder.path());
    else
        fprintf(stderr, "Scratch files go straight into the temporary directory: %s\n",
                reason.c_str());
    // Ended by a signal, the run takes its folder with it as File > Exit
    // does; the status tells the signal, as a shell tells it.
    if (!CatchEndingSignals(_appContext, [](int signal) { Application::exitProgram(128 + signal); }))
        fprintf(stderr, "A signal that ends the program leaves its scratch folder: %s\n", strerror(errno));
}

void QenApp::InitializeDPS()
{
    _dpsPresent = XDPSAvailableToProgram(_display) != False;
}

// Up at once, so that it shows while start-up examines the disc.
void QenApp::createSplashScreen()
{
    _splashScreen = new SplashScreen("splashScreen");
    _splashScreen->manage();
    // The event loop is not running yet, so the pending expose events are handled here; otherwise
    // the splash screen would stay blank during the start.
    XmUpdateDisplay(_splashScreen->widget());
}

// The application shell parents every window and dialog but is never seen.
void QenApp::hideApplicationShell()
{
    Screen* screen = ScreenOfDisplay(_display, 0);
    // Dialogs that Motif centres over their parent come up in the middle of the screen, because
    // this one-pixel shell lies there.
    XtVaSetValues(_w, XmNmappedWhenManaged, False, XmNx, WidthOfScreen(screen) / 2, XmNy,
                  HeightOfScreen(screen) / 2, XmNwidth, 1, XmNheight, 1, nullptr);
}

void QenApp::setUserPaths()
{
    const UserContext& user = GetUserContext();
    _uid = user.euid;
    _home = user.home;
    _legacyDirectory = user.legacyX11;
    // An ordinary user with home /home/u gets /home/u/.QEN; root gets .QEN below the per-user base
    // instead of its home.
    _qenDirectory = (_uid != 0 ? _home : user.rootPerUserBase) + "/.QEN";
    _preferencesPath = _qenDirectory + "/preferences";
    if (_uid == 0)
        checkRootDirectory();
}

// Root's directory lies in a place every user can write to: anyone could
// have put a link or a directory of their own there first.
void QenApp::checkRootDirectory()
{
    struct stat status;
    // lstat looks at the link itself, so a symbolic link fails the directory test even if it leads
    // to a good directory. Mode 0755 passes when the owner is right, 0775 does not, because the
    // group may write. An error other than ENOENT also falls through to fatal.
    if (lstat(_qenDirectory.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return;
    } else if (S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
               (status.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
        return;
    }
    fatal(_qenDirectory + " is not a directory that only root can change.\n"
                          "Remove it, then start Quenmark again.");
}

void QenApp::mergePreferences()
{
    // A pipe or a device in its place is refused unread.
    XrmDatabase preferences = ReadSettingsDatabase(_preferencesPath.c_str());
    if (!preferences)
        return;

    // The command line's values are bound to the program's name and so
    // would outrank a "*mountDir" line; the preferences are to win.
    String appName, appClass;
    XtGetApplicationNameAndClass(_display, &appName, &appClass);
    // The values are copied as strings because the pointers from the lookup lead into the
    // preferences database, which the merge below destroys.
    std::vector<std::pair<std::string, std::string>> overrides;
    for (const auto& resource : commandLineResources) {
        // The two quark lists run in parallel, level by level: program, application object,
        // resource. These are the levels at which readApplicationResources looks, so a line counts
        // here exactly when it would count there.
        XrmQuark names[] = {XrmStringToQuark(appName), XrmStringToQuark(_name.c_str()),
                            XrmStringToQuark(resource[0]), NULLQUARK};
        XrmQuark classes[] = {XrmStringToQuark(appClass), XrmStringToQuark(typeName()),
                              XrmStringToQuark(resource[1]), NULLQUARK};
        XrmRepresentation type;
        XrmValue value;
        if (XrmQGetResource(preferences, names, classes, &type, &value) && value.addr)
            overrides.emplace_back(std::string(appName) + "*" + resource[0],
                                   std::string(value.addr));
    }

    XrmDatabase database = XrmGetDatabase(_display);
    // True lets the preferences win over entries with the same binding. The call uses up the
    // preferences database, so it must be neither read nor destroyed afterwards.
    XrmCombineDatabase(preferences, &database, True);
    // The command line stored its value under the program's name plus "*mountDir"; putting the
    // preference under that same key replaces it. Resources not found in the preferences keep the
    // command line's value.
    for (const auto& entry : overrides)
        XrmPutStringResource(&database, entry.first.c_str(), entry.second.c_str());
    // If the display had no database, the merge has created one in the local variable, and only
    // this call makes the display use it.
    XrmSetDatabase(_display, database);
}

void QenApp::readApplicationResources()
{
    ResourceValues values{};
    // Reads the resources as if they belonged to a child of the shell with this object's name and
    // class, so both "*mountDir" and a fully qualified line apply.
    XtGetSubresources(_w, &values, _name.c_str(), typeName(), resources, XtNumber(resources),
                      nullptr, 0);
    _mountDir = orEmpty(values.mountDir);
    _dpsDefaults = orEmpty(values.dpsDefaults);
    _dpsRootDefaults = orEmpty(values.dpsRootDefaults);
    _siteDefaults = orEmpty(values.siteDefaults);
    _installReadme = orEmpty(values.installReadme);
    _documentReadme = orEmpty(values.documentReadme);
    _licenseHeader = orEmpty(values.licenseHeader);
    _rootDirectory = orEmpty(values.rootDirectory);
    _legacyDirectoryResource =
        values.legacyDirectory ? values.legacyDirectory : GetUserContext().legacyX11;
    _installedVersion = values.installedVersion;
    _promptToMigrate = values.promptToMigrate;
    // Also after a second reading: the rest of the run needs a mount directory.
    if (_mountDir.empty())
        defaultMountDirectory();
}

// The disc's catalog files lie beside the program.
void QenApp::defaultMountDirectory()
{
    std::string program = _argv0;
    if (program.empty() || program[0] != '/') {
        // A relative name is put behind the current directory: "bin/qen" started in /cdrom gives
        // /cdrom/bin/qen. Should getcwd fail, the name is taken from the root directory.
        char cwd[1024];
        program = std::string(getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + program;
    }
    // The result is C-allocated, so it is released with free after copying; a null one gives an
    // empty mount directory.
    char* parent = GetParentDirectory(program.c_str());
    _mountDir = orEmpty(parent);
    free(parent);
}

QenDiscLayout QenApp::findDiscFiles(const std::string& mountDir, std::string* description,
                                    std::string* onlySets)
{
    static const struct {
        QenDiscLayout layout;
        const char* description;
        const char* onlySets;
    } layouts[] = {
        {QEN_PFB_LAYOUT, "cdr0m.des", "onlysets.txt"},
        {QEN_MAC_LAYOUT, ".cdrom.des", ".onlysets"},
    };
    // A layout counts only if both of its files exist, and the first match wins. Without a match
    // the two output strings keep their former contents, so callers must look at the returned
    // layout first.
    for (const auto& layout : layouts) {
        std::string catalog = mountDir + "/" + layout.description;
        std::string sets = mountDir + "/" + layout.onlySets;
        if (FileExists(catalog.c_str()) && FileExists(sets.c_str())) {
            *description = catalog;
            *onlySets = sets;
            return layout.layout;
        }
    }
    return QEN_NO_DISC;
}

void QenApp::findDisc()
{
    _discLayout = findDiscFiles(_mountDir, &_discDescription, &_onlySetsFile);
    if (_discLayout == QEN_NO_DISC)
        fatal("CD-ROM is not installed. Try again.");
}

int QenApp::IsQenInstalled()
{
    // Tests only that the copy exists; whether it can be opened shows in InitializeCdRom.
    return FileExists((_qenDirectory + "/cdrom.des").c_str());
}

// A copy that does not open is the disc's description made useless: it is
// removed, so that the next start makes it again from a disc whose
// description opens cleanly.
void QenApp::InitializeCdRom()
{
    std::string copy = _qenDirectory + "/cdrom.des";
    _cdromDescriptor = open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    // The error text is fetched at once, since CatalogOpen may change errno. It is empty when the
    // file opened, and then the catalog's own reason is used below.
    std::string reason = _cdromDescriptor < 0 ? strerror(errno) : "";
    if (CatalogOpen(_cdromDescriptor, 0) == CD_NULL) {
        printf("QenApp::InitializeCdRom: CatalogOpen returned CD_NULL\n");
        fflush(stdout);
        if (reason.empty())
            reason = CatalogOpenFailure();
        // Must come before fatal, which does not come back. With the copy gone, IsQenInstalled
        // gives 0 at the next start and InstallQen runs again.
        unlink(copy.c_str());
        fatal("The catalog description " + copy + " cannot be used: " + reason +
              ".\n\nIt has been removed: start Quenmark again with the product disc "
              "to make it anew.");
    }
}

QenOnlySet* QenApp::readOnlySets(const char* path, int* count)
{
    *count = 0;
    FILE* file = fopen(path, "r");
    if (!file)
        return nullptr;
    // The other overload closes the file, so there is no fclose here.
    return readOnlySets(file, count);
}

QenOnlySet* QenApp::readOnlySets(FILE* file, int* count)
{
    *count = 0;
    std::vector<QenOnlySet> entries;
    char line[256];
    while (fgets(line, sizeof line, file)) {
        // A valid line has its colon as the sixth character: "12345:678" gives item 12345 and set
        // 678. Others are skipped. The length test also keeps line + 6 inside the string; for
        // "12345:" it is the terminator and the set becomes 0.
        if (strlen(line) < 6 || line[5] != ':')
            continue;
        QenOnlySet entry;
        entry.item = static_cast<uint32_t>(strtoul(line, nullptr, 10));
        entry.set = static_cast<uint32_t>(strtoul(line + 6, nullptr, 10));
        entries.push_back(entry);
    }
    fclose(file);
    // With no entries this is an empty array but not a null pointer, so callers go by the count.
    // The caller owns it and releases it with delete[].
    QenOnlySet* array = new QenOnlySet[entries.size()];
    std::copy(entries.begin(), entries.end(), array);
    *count = static_cast<int>(entries.size());
    return array;
}

void QenApp::InitializeReadOnlyList()
{
    // Emptied first, so that the method can run again and every early return leaves a valid empty
    // list.
    delete[] _onlySets;
    _onlySets = nullptr;
    _onlySetsCount = 0;
    // A file of the disc: refused, with a word to the user, when it is not
    // a regular file inside the disc. Missing or unreadable, it is empty.
    off_t size;
    std::string reason;
    bool refused = false;
    int fd = OpenDiscFile(_mountDir, _onlySetsFile, &size, &reason, &refused);
    if (fd < 0) {
        if (refused)
            showError("The list of items sold only as sets, " + _onlySetsFile +
                      ", is not used: it " + reason + ".");
        return;
    }
    if (_discLayout != QEN_MAC_LAYOUT) {
        // On success the stream owns the descriptor and readOnlySets closes both; only when fdopen
        // fails is the descriptor still ours to close.
        if (FILE* file = fdopen(fd, "r")) {
            _onlySets = readOnlySets(file, &_onlySetsCount);
            return;
        }
        close(fd);
        return;
    }
    // The Macintosh layout ends its lines with CR. tr reads the file that
    // was checked, not whatever its name may lead to by then.
    ScratchFile converted("qenonly");
    if (converted.made()) {
        // The doubled backslashes leave \r and \n for tr to interpret itself. With descriptor 7
        // the shell opens /dev/fd/7 as input, and the quoted scratch path takes the output.
        std::string command = "/usr/bin/tr '\\r' '\\n' < /dev/fd/" + std::to_string(fd) +
                              " > " + ShellQuote(converted.path());
        int flags = fcntl(fd, F_GETFD);
        // With close-on-exec still set, the descriptor would be gone in the shell that system
        // starts, and /dev/fd would not lead to the file.
        fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
        // The converted file is read only if the command reports success; otherwise the list stays
        // empty.
        if (system(command.c_str()) == 0)
            _onlySets = readOnlySets(converted.path().c_str(), &_onlySetsCount);
    }
    close(fd);
}

// The leading :: in the body selects the free function; without it the method would call itself
// forever.
void QenApp::get_attributes_of_wm(Widget w, short* x, short* y, unsigned short* width,
                                  unsigned short* height)
{
    ::get_attributes_of_wm(w, x, y, width, height);
}

void QenApp::construct_psresourcepath()
{
    // The pointers lead into member strings, which must not change during the call. The three
    // defaults come from the resources, so readApplicationResources has to run first.
    PsresPathSources sources = {_dpsDefaults.c_str(), _dpsRootDefaults.c_str(),
                                _siteDefaults.c_str(), _legacyDirectory.c_str(),
                                _uid,                 "Out of memory"};
    PsresConstructPath(&sources, &_installPaths, &_legacyPaths);
}

void QenApp::add_paths_to_installpaths(const char* text)
{
    PsresPathListAdd(&_installPaths, text);
}

void QenApp::add_paths_to_legacypaths(const char* text)
{
    PsresPathListAdd(&_legacyPaths, text);
}

void QenApp::CheckMigration()
{
    // The preferences are merged by now, so a prompt turned off in an earlier run arrives here as
    // a false _promptToMigrate.
    PsresMigrationHost host = QenPsresMigrationHost(_preferencesPath.c_str());
    PsresCheckMigration(&host, _uid == 0, _promptToMigrate);
}

void QenApp::migrateToSharePsres()
{
    // Unlike CheckMigration, passes on neither the user's rights nor the prompt setting.
    PsresMigrationHost host = QenPsresMigrationHost(_preferencesPath.c_str());
    PsresMigrateToShare(&host);
}

void QenApp::turnOffPromptToMigrateDialog()
{
    PsresMigrationHost host = QenPsresMigrationHost(_preferencesPath.c_str());
    PsresTurnOffPrompt(&host);
}

InstallHost QenApp::installHost(Widget dialogParent) const
{
    return CatalogInstallHost(rootDirectory(), legacyDirectory(), &CatalogInstallDialogs,
                              dialogParent);
}

void QenApp::showError(const std::string& text)
{
    // Zeroed first, so that the answer to an earlier dialog cannot be taken for the answer to this
    // one.
    modalReply = 0;
    Widget dialog = theErrorDialogManager->post(text.c_str(), &modalReply, setChoice1);
    theErrorDialogManager->title("Quenmark");
    waitForReply(dialog, &modalReply);
}

void QenApp::fatal(const std::string& text)
{
    // Waits for the user's reply before exiting with status 1. Callers such as findDisc and
    // InitializeCdRom have no error path after this call, so it must never return.
    showError(text);
    exitProgram(1);
}
