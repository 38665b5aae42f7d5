#ifndef QENAPP_H
#define QENAPP_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>

#include "Application.h"
#include "InstallHost.h"
#include "PsresPath.h"

class FontPreview;
class OpenOrders;
class OrderWindow;
class OwnerInfo;
class PaymentInfo;
class PhonesWindow;
class PreviousOrderWindow;
class QenWindow;
class SetItem;
class SoftwareSetup;
class SplashScreen;

// How the disc stores its files: lower-case names and PFB fonts, or the
// Macintosh naming with a leading '.' and CR line ends.
enum QenDiscLayout { QEN_PFB_LAYOUT = 0, QEN_MAC_LAYOUT = 1, QEN_NO_DISC = -1 };

// One line of the only-sets file: the item is sold only as part of the
// set, or not on its own at all when the set code is 0.
struct QenOnlySet {
    uint32_t item;
    uint32_t set;
};

// The catalog program's application object: its start-up, the settings the
// rest of the program reads (disc and root directories, read-me texts,
// destination defaults, the installed version), and the services every
// window reaches through it: the main window and the windows and dialogs
// opened from the windows.
class QenApp : public Application {
  public:
    explicit QenApp(const char* name);
    ~QenApp() override;
    const char* typeName() override { return "QenApp"; }

    void initialize(int* argc, char** argv) override;
    // The two halves of initialize: the toolkit, then everything after it.
    // Tests run them apart so they can prepare answers to start-up's
    // questions once the toolkit exists.
    void initializeToolkit(int* argc, char** argv);
    void startUp();

    void InitializeDPS();
    int IsQenInstalled();
    void InstallQen(char installed);
    void InitializeCdRom();
    void InitializeReadOnlyList();
    static QenOnlySet* readOnlySets(const char* path, int* count);
    // The same from an open file, which it closes.
    static QenOnlySet* readOnlySets(FILE* file, int* count);
    static void get_attributes_of_wm(Widget w, short* x, short* y, unsigned short* width,
                                     unsigned short* height);

    // This program's host for installs from the disc and the rebuilding of a
    // fonts directory's files: its rules, and its dialogs made on `dialogParent`.
    InstallHost installHost(Widget dialogParent) const;

    // PSRESOURCEPATH and the /usr/psres question, shared with the installer.
    void construct_psresourcepath();
    void add_paths_to_installpaths(const char* text);
    void add_paths_to_legacypaths(const char* text);
    void CheckMigration();
    void migrateToSharePsres();
    void turnOffPromptToMigrateDialog();

    // Start-up steps that tests also call one by one.
    void setUserPaths();
    void mergePreferences();
    void readApplicationResources();
    // Finds the catalog description and only-sets file in the directory:
    // the layout of the first complete set, or QEN_NO_DISC.
    static QenDiscLayout findDiscFiles(const std::string& mountDir, std::string* description,
                                       std::string* onlySets);

    // A new empty file of a unique name in the temporary directory.
    // Posts an error titled "Quenmark" and waits for its OK.
    void showError(const std::string& text);

    int cdromDescriptor() const { return _cdromDescriptor; }
    SplashScreen* splashScreen() const { return _splashScreen; }
    const char* preferencesPath() const { return _preferencesPath.c_str(); }
    const char* qenDirectory() const { return _qenDirectory.c_str(); }
    const char* mountDirectory() const { return _mountDir.c_str(); }
    const char* rootDirectory() const { return _rootDirectory.c_str(); }
    // The legacyDirectory resource: where PSres.upr is copied after an
    // install. PSRESOURCEPATH keeps the built-in directory.
    const char* legacyDirectory() const { return _legacyDirectoryResource.c_str(); }
    bool hasDisplayPostScript() const { return _dpsPresent; }
    uid_t userId() const { return _uid; }
    const char* homeDirectory() const { return _home.c_str(); }
    const char* dpsDefaults() const { return _dpsDefaults.c_str(); }
    const char* dpsRootDefaults() const { return _dpsRootDefaults.c_str(); }
    const char* siteDefaults() const { return _siteDefaults.c_str(); }
    QenDiscLayout discLayout() const { return _discLayout; }
    const char* installReadme() const { return _installReadme.c_str(); }
    const char* documentReadme() const { return _documentReadme.c_str(); }
    const char* licenseHeader() const { return _licenseHeader.c_str(); }
    float installedVersion() const { return _installedVersion; }
    bool promptToMigrate() const { return _promptToMigrate; }
    const QenOnlySet* onlySets() const { return _onlySets; }
    int onlySetsCount() const { return _onlySetsCount; }
    char** installPaths() const { return _installPaths.paths; }
    char** legacyPaths() const { return _legacyPaths.paths; }

    // The main window (made during static initialisation, with the
    // application object).
    QenWindow* mainWindow() const;
    // The windows and dialogs opened from the windows, each made on first
    // use, on the main window's shell, and kept to the end (QenAppWindows.cc).
    // The setup dialog, there for the whole run, is made with the main
    // window's work area.
    SoftwareSetup* softwareSetup();
    // The sales-contact window.
    PhonesWindow* phonesWindow();
    // The order window; Open Orders fills it too.
    OrderWindow* orderWindow();
    // The Open Orders dialog, made again when its widget is gone.
    OpenOrders* openOrders();
    // The window of processed orders and of all orders.
    PreviousOrderWindow* previousOrderWindow();
    // The owner and payment dialogs, centred when made.
    OwnerInfo* ownerInfo();
    PaymentInfo* paymentInfo();
    // Preview of a font item from a product list: the font previewer, made
    // on first use with the asking list's widget as parent.
    void previewFont(Widget reference, SetItem* item);
    FontPreview* fontPreview() const { return _fontPreview; }

    // The reply word of start-up's modal questions.
    static int modalReply;

  private:
    void deleteWindows();
    void makeRunFolder();
    void createSplashScreen();
    void hideApplicationShell();
    void checkRootDirectory();
    void defaultMountDirectory();
    void findDisc();
    void fatal(const std::string& text);

    // First-run set-up, step by step (QenInstall.cc).
    void askUpgrade();
    void showReadme();
    int chooseCountry();
    void showAgreement(int country);
    void backUpQenDirectory();
    void createQenDirectory();
    void writeInstallPreferences();
    void copyCatalogDescription();
    std::string databaseValue(const char* path);

    std::string _argv0;
    int _cdromDescriptor;
    SplashScreen* _splashScreen;
    std::string _preferencesPath;
    std::string _qenDirectory;
    uid_t _uid;
    std::string _home;
    bool _dpsPresent;
    std::string _discDescription;
    std::string _onlySetsFile;
    QenDiscLayout _discLayout;
    QenOnlySet* _onlySets;
    int _onlySetsCount;
    std::string _legacyDirectory;
    PsresPathList _installPaths;
    PsresPathList _legacyPaths;

    // The application resources, as last read.
    std::string _mountDir;
    std::string _dpsDefaults;
    std::string _dpsRootDefaults;
    std::string _siteDefaults;
    std::string _installReadme;
    std::string _documentReadme;
    std::string _licenseHeader;
    std::string _rootDirectory;
    std::string _legacyDirectoryResource;
    float _installedVersion;
    bool _promptToMigrate;

    // The windows opened from the windows, in the order they are deleted.
    SoftwareSetup* _softwareSetup;
    OwnerInfo* _ownerInfo;
    PaymentInfo* _paymentInfo;
    PhonesWindow* _phonesWindow;
    OrderWindow* _orderWindow;
    OpenOrders* _openOrders;
    PreviousOrderWindow* _previousOrderWindow;
    FontPreview* _fontPreview;
};

extern QenApp* theQenApp;

#endif
