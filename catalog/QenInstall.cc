// QenApp's first-run set-up: the read-me, the licence of the buyer's
// country, the backup before an upgrade, the per-user directory with its
// preferences, and the per-user copy of the catalog description.
#include "QenApp.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "CatalogReader.h"
#include "DiscFile.h"
#include "FileUtils.h"
#include "InfoDialogManager.h"
#include "PfaConversion.h"
#include "QuestionDialogManager.h"
#include "ReplaceFile.h"
#include "ReplyWord.h"
#include "ScratchFile.h"
#include "ScrolledListDialogManager.h"
#include "ScrolledTextDialogManager.h"
#include "ScrollingList.h"
#include "SettingsFile.h"
#include "SoftwareSetup.h"
#include "ShellQuote.h"
#include "UserContext.h"

namespace {

// The countries as the list shows them, with the agreement that applies.
const struct {
    // The row number is all that links a shown name to its agreement: chooseCountry returns it and
    // showAgreement uses it as an index here. A name and its file therefore have to stay in one
    // row.
    const char* shown;
    // Looked up in the "licenses" directory under _rootDirectory. Rows may share a file, as
    // Danmark and Island do.
    const char* file;
} countries[] = {
    {"U.S.A", "usa.txt"},
    {"Belgium (Francais)", "belgum-f.txt"},
    {"Belgium (Nederlands)", "belgum-d.txt"},
    {"Danmark", "denmark.txt"},
    {"Deutschland", "germany.txt"},
    {"Espaqa", "spain.txt"},
    {"France", "france.txt"},
    {"Ireland", "ireland.txt"},
    {"Island", "denmark.txt"},
    {"Italia", "italy.txt"},
    {"Luxembourg", "lux.txt"},
    {"Nederlands", "netherl.txt"},
    {"Norge", "norway.txt"},
    {"Portugal", "portugal.txt"},
    {"Vsterreich", "austria.txt"},
    {"Schweiz", "swiss-g.txt"},
    {"Suisse", "swiss-g.txt"},
    {"Svizzera", "swiss-it.txt"},
    {"Sverige", "sweden.txt"},
    {"Suomi/Finland", "finland.txt"},
    {"United Kingdom", "uk.txt"},
    {"Other European", "uk.txt"},
    {"All Other Countries", "usa.txt"},
};
// Counted from the table, so the list's length and the range check in chooseCountry follow when a
// row is added.
const int countryCount = sizeof countries / sizeof countries[0];

// Describes errno as it stands at the call, so it has to be asked before another call, such as
// close, can change the value.
std::string systemError()
{
    return strerror(errno);
}

// Reads the whole file; an error text naming the file when that fails.
bool readWholeFile(const std::string& path, off_t size, std::string* text, std::string* error)
{
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        *error = "Error opening license file: " + path + " :" + systemError();
        return false;
    }
    // Emptied first, so that nothing left over from the caller counts in the length check below.
    text->clear();
    bool read = ReadDescriptorContents(fd, static_cast<size_t>(size), text);
    // close may change errno, so the reason for a failed read is kept across it.
    int saved = errno;
    close(fd);
    // A short read is a failure too: with a size of 500 and only 480 bytes read, errno need not
    // describe any error, so EIO is put there for the message.
    if (!read || text->size() != static_cast<size_t>(size)) {
        errno = read ? EIO : saved;
        *error = "Error reading license file: " + path + " :" + systemError();
        return false;
    }
    return true;
}

} // namespace

// The dialogs come first and each waits for its answer, so a Cancel, Exit or Decline reaches
// exitProgram before the per-user directory is created or changed.
void QenApp::InstallQen(char installed)
{
    if (installed)
        askUpgrade();
    showReadme();
    showAgreement(chooseCountry());
    // The backup has to precede the steps below, which write new preferences and replace the
    // description in the directory. On a first installation, or when the directory is gone, there
    // is nothing to save.
    if (installed && IsDirectory(_qenDirectory.c_str()))
        backUpQenDirectory();
    // Comes before copyCatalogDescription, which puts its file into this directory.
    createQenDirectory();
    writeInstallPreferences();
    copyCatalogDescription();
}

void QenApp::askUpgrade()
{
    // The dialogs of this set-up share modalReply. It is cleared before each post so that the 2 of
    // an earlier dialog cannot be taken for the answer to this one.
    modalReply = 0;
    Widget dialog = theQuestionDialogManager->post(
        "Quenmark is already installed. Do you want to upgrade to a newer version?", &modalReply,
        setChoice1, setChoice2);
    theQuestionDialogManager->buttonNames("OK", "Cancel", "");
    theQuestionDialogManager->title("Quenmark");
    // 2 stands for the second button, here Cancel. Keeping the installed version is an ordinary
    // end and gives status 0, while leaving one of the later dialogs gives 1.
    if (waitForReply(dialog, &modalReply) == 2)
        exitProgram(0);
}

void QenApp::showReadme()
{
    modalReply = 0;
    Widget dialog = theScrolledTextDialogManager->post(_installReadme.c_str(), &modalReply,
                                                       setChoice1, setChoice2);
    // The licence is shown later through this same manager with other buttons, so labels and title
    // are set again at each use.
    theScrolledTextDialogManager->buttonNames("Continue", "Exit");
    theScrolledTextDialogManager->title("Quenmark Installation - Read Me");
    if (waitForReply(dialog, &modalReply) == 2)
        exitProgram(1);
}

// The row of the chosen country; the first when none is selected.
int QenApp::chooseCountry()
{
    modalReply = 0;
    Widget dialog = theScrolledListDialogManager->post(_licenseHeader.c_str(), &modalReply,
                                                       setChoice1, setChoice2);
    // Holds only pointers into the static table. The vector itself lives until the function
    // returns, which is after the dialog was answered.
    std::vector<char*> names;
    for (const auto& country : countries)
        names.push_back(const_cast<char*>(country.shown));
    theScrolledListDialogManager->list()->items(names.data(), countryCount);
    theScrolledListDialogManager->buttonNames("Continue", "Exit");
    theScrolledListDialogManager->title("Quenmark Installation - Country");
    if (waitForReply(dialog, &modalReply) == 2)
        exitProgram(1);
    int row = theScrolledListDialogManager->getSelectedPosition();
    // showAgreement uses the result as an index without a check of its own, so it must lie in the
    // table: with 23 rows, 22 is kept, while -1 or 23 becomes 0.
    return row >= 0 && row < countryCount ? row : 0;
}

// Shown as LF text whatever line ends the disc's file has. A problem with
// the file is reported and the set-up goes on without the agreement.
void QenApp::showAgreement(int country)
{
    // Row 3, Danmark, gives "/licenses/denmark.txt" below the root directory.
    std::string licence = _rootDirectory + "/licenses/" + countries[country].file;
    // A text of the disc: only a regular file inside the disc is shown.
    off_t size;
    std::string reason;
    // Separates two failures: a refused file is reported with its reason and ends here, while any
    // other failure to open falls through to the shared message further down.
    bool refused = false;
    int from = OpenDiscFile(_rootDirectory, licence, &size, &reason, &refused);
    if (from < 0 && refused) {
        showError("Error displaying license file: " + licence + " " + reason);
        return;
    }
    ScratchFile converted("qenlic");
    // When no scratch file could be made, -1 leads to the same error path as a failed open.
    int to = converted.made() ? open(converted.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) : -1;
    // Decides which path the message names. If the disc's file opened but the scratch file did
    // not, the copy is never called and the flag stays true, naming the scratch file. If the
    // disc's file did not open, it is false and the licence is named.
    bool outputFailed = from >= 0;
    if (from < 0 || to < 0 || CopyPureAsciiDescriptors(from, to, &outputFailed, size) != 0) {
        showError("Error displaying license file: " + (outputFailed ? converted.path() : licence));
        // Either descriptor may be the one that failed, so each is closed only if it was opened.
        if (from >= 0)
            close(from);
        if (to >= 0)
            close(to);
        return;
    }
    close(from);
    close(to);

    struct stat status;
    std::string text, error;
    // The size is taken from the converted file, because changing line ends can make it differ
    // from the size on the disc.
    if (stat(converted.path().c_str(), &status) != 0) {
        showError("Problem displaying License File");
    } else if (!readWholeFile(converted.path(), status.st_size, &text, &error)) {
        showError(error);
    } else {
        modalReply = 0;
        Widget dialog = theScrolledTextDialogManager->post(text.c_str(), &modalReply, setChoice1,
                                                           setChoice2);
        theScrolledTextDialogManager->buttonNames("Accept", "Decline");
        theScrolledTextDialogManager->title("Quenmark Installation - License Agreement");
        if (waitForReply(dialog, &modalReply) == 2) {
            // Ending a process with exit does not run the destructors of local objects, so the
            // scratch file is removed explicitly first.
            converted.remove();
            exitProgram(1);
        }
    }
}

void QenApp::backUpQenDirectory()
{
    std::string backup = getBackupString(_qenDirectory.c_str());
    // An earlier backup is left alone, and then neither copy nor dialog follows. If the name were
    // already a directory, cp -r would put the new copy inside it instead of making it the backup.
    if (FileExists(backup.c_str()) || IsSymLink(backup.c_str()))
        return;
    // A failed copy is not reported: the upgrade does not depend on it.
    std::string command =
        "/bin/cp -r " + ShellQuote(_qenDirectory) + " " + ShellQuote(backup);
    // Non-zero covers both a command that could not be started and one that cp ended with an
    // error.
    if (system(command.c_str()) != 0)
        fprintf(stderr, "%s: could not copy %s\n", command.c_str(), _qenDirectory.c_str());

    std::string text =
        "Your existing preferences and previous\nand pending orders have been saved in:\n\n" +
        backup;
    modalReply = 0;
    Widget dialog = theInfoDialogManager->post(text.c_str(), &modalReply, setChoice1);
    theInfoDialogManager->buttonNames("Continue");
    theInfoDialogManager->title("Quenmark");
    waitForReply(dialog, &modalReply);
}

void QenApp::createQenDirectory()
{
    // If a plain file has this name, IsDirectory is false and mkdir fails, which leads to fatal.
    // mkdir makes one level only, so the parent directory must exist.
    if (!IsDirectory(_qenDirectory.c_str()) && mkdir(_qenDirectory.c_str(), 0755) != 0) {
        fatal("Cannot create " + _qenDirectory + ": " + systemError());
        return;
    }
    if (_uid == 0)
        checkRootDirectory();
}

// A value the resource database already holds for a "*a*b.c" path, or "".
std::string QenApp::databaseValue(const char* path)
{
    // Both strings belong to the toolkit and are not freed here. They form the first level of the
    // two lists, as a full resource name starts with the application.
    String appName, appClass;
    XtGetApplicationNameAndClass(_display, &appName, &appClass);
    std::vector<XrmQuark> names{XrmStringToQuark(appName)};
    std::vector<XrmQuark> classes{XrmStringToQuark(appClass)};
    std::string rest = path;
    // Both separators only split the path: "*ownerInfo*name.value" adds ownerInfo, name and value
    // to the names, and OwnerInfo, Name and Value to the classes.
    size_t start = rest.find_first_not_of("*.");
    while (start != std::string::npos) {
        size_t end = rest.find_first_of("*.", start);
        std::string part = rest.substr(start, end == std::string::npos ? end : end - start);
        names.push_back(XrmStringToQuark(part.c_str()));
        // The class is the name with a capital first letter, so the name's quark has to be made
        // before this change. The part is never empty, because start stands on a character that is
        // no separator.
        part[0] = static_cast<char>(toupper(static_cast<unsigned char>(part[0])));
        classes.push_back(XrmStringToQuark(part.c_str()));
        start = end == std::string::npos ? end : rest.find_first_not_of("*.", end);
    }
    // The lookup finds the end of each list by NULLQUARK, and the two lists must have the same
    // number of levels.
    names.push_back(NULLQUARK);
    classes.push_back(NULLQUARK);
    XrmRepresentation type;
    XrmValue value;
    // The value's memory belongs to the database, so the caller gets a copy of it.
    if (XrmQGetResource(XrmGetDatabase(_display), names.data(), classes.data(), &type, &value) &&
        value.addr)
        return std::string(value.addr);
    return "";
}

// Root always installs fonts into the system's directory; the others keep
// what they chose before.
void QenApp::writeInstallPreferences()
{
    std::string fonts = databaseValue("*softwareSetup*destDir.value");
    std::string software = databaseValue("*softwareSetup*caDestDir.value");
    // For root this replaces even a value found in the database. For another user with home
    // "/home/u" and no earlier choice, the result is "/home/u/psres".
    if (_uid == 0)
        fonts = GetUserContext().sharePsres;
    else if (fonts.empty())
        fonts = _home + "/psres";
    if (software.empty())
        software = SoftwareSetup::defaultCaDestination();

    // The owner's name is written back as it was found, and is empty if the database has none.
    const std::vector<std::string> lines = {
        SettingsLine("*ownerInfo*name.value", databaseValue("*ownerInfo*name.value")),
        SettingsLine("*softwareSetup*destDir.value", fonts),
        SettingsLine("*softwareSetup*caDestDir.value", software),
        "*installedVersion:4.1",
    };
    PutSettingsLines(_preferencesPath.c_str(), lines);
}

// The catalog is opened from the per-user copy, which only a description
// that opens cleanly replaces, whole: a damaged disc leaves the copy as it
// was and says what is wrong with the disc's file.
void QenApp::copyCatalogDescription()
{
    std::string copy = _qenDirectory + "/cdrom.des";
    off_t size;
    std::string reason;
    int from = OpenDiscFile(_mountDir, _discDescription, &size, &reason);
    if (from < 0) {
        fatal("Unable to open " + _discDescription + ": " + reason);
        return;
    }
    std::string text;
    // The whole description is held in memory, so it can be checked before the per-user copy is
    // touched.
    bool read = ReadDescriptorContents(from, static_cast<size_t>(size), &text);
    std::string error;
    // The error text is made before the close below, which could change errno.
    if (!read)
        error = systemError();
    else if (text.size() != static_cast<size_t>(size))
        error = "the file got shorter while it was read";
    close(from);
    if (!error.empty()) {
        fatal("Unable to open " + _discDescription + ": " + error);
        return;
    }
    if (!CatalogDescriptionOpens(text, &reason)) {
        fatal("The catalog description " + _discDescription + " cannot be used: " + reason +
              ".");
        return;
    }
    if (!ReplaceFileContents(copy, text, 0644, ReplaceMode::Set))
        fatal("Cannot create " + copy + ": " + systemError());
}
