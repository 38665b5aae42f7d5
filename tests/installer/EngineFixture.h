// The installer started in the test process as its main starts it, on an X
// server of the test binary's own (its font path is changed by installs),
// with a home, system directories, font sources and the makepsres stand-in
// in a temporary tree; and what the tests of its chooser and install run
// share: the install dialog driven by name, the dialogs answered from a
// timer while the run waits, and the URW fonts in the forms a user has them.
#ifndef TESTS_INSTALLER_ENGINEFIXTURE_H
#define TESTS_INSTALLER_ENGINEFIXTURE_H

#include "InstallerData.h"

#include <X11/Intrinsic.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace engine_test {

// Starts the X server and the installer, then runs the tests.
int RunTests(int argc, char** argv);

InstallerData* Record();
XtAppContext App();
Display* TheDisplay();
// The temporary tree: Work()/home, Work()/src (the install-from directory).
const std::string& Work();
std::string SourceRoot();

// A fresh directory below the tree, removed with the object.
class Scratch {
  public:
    explicit Scratch(const std::string& tag);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::string& path() const { return _path; }
    std::string operator/(const std::string& name) const { return _path + "/" + name; }

  private:
    std::string _path;
};

// The URW fonts as a user has them, picked by name.
std::string UrwPfbPath(const std::string& name);
std::string UrwAfmPath(const std::string& name);
void CopyFile(const std::string& from, const std::string& to);
void PutPfb(const std::string& name, const std::string& directory, const char* afmSuffix);
void PutPfa(const std::string& name, const std::string& directory);  // t1ascii
// A Macintosh resource-fork font (t1mac -r) in DIR/.HSResource, its
// metrics in DIR/AFM Files/NAME.AFM.
void PutMacFont(const std::string& name, const std::string& directory);

// Answers the dialogs named in `buttons` ("okdialog" -> "OK", ...) whenever
// one is shown, and notes each (name and message) in order.
class Answers {
  public:
    explicit Answers(std::map<std::string, std::string> buttons);
    ~Answers();
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    void setButton(const std::string& dialog, const std::string& button);
    // Runs `fn` right after a dialog of that name was answered.
    void after(const std::string& dialog, std::function<void()> fn);
    const std::vector<std::pair<std::string, std::string>>& seen() const { return _seen; }
    std::vector<std::string> textsOf(const std::string& dialog) const;
    // Lets the loop run until no answered dialog is up any more.
    void settle();

  private:
    static void tick(XtPointer self, XtIntervalId*);
    void look();

    std::map<std::string, std::string> _buttons;
    std::map<std::string, std::function<void()>> _after;
    std::vector<std::pair<std::string, std::string>> _seen;
    XtIntervalId _timer;
};

// A command's chooser (&Record()->install.dialog of installfonts,
// &Record()->remove.dialog of removefonts, ...), shown by the command when it
// is not on screen.
Widget ChooserOf(Widget* dialog, void (*command)(InstallerData*));
// The install dialog, made and shown as Install Fonts does.
Widget InstallDialog();
Widget FileList();
Widget SelectedList();
Widget InstallButton();
std::vector<std::string> ItemTexts(Widget list);
// Searches the directory as the Filter button would.
void ShowDirectory(const std::string& directory);
// Adds the fonts of the shown directory with these FontNames, one by one.
void AddFonts(const std::vector<std::string>& fontNames);
// Empties the Selected Fonts list.
void ClearSelected();
// The same in another command's chooser (remove, download).
void ShowDirectory(Widget chooser, const std::string& directory);
void AddFonts(Widget chooser, const std::vector<std::string>& fontNames);
void ClearSelected(Widget chooser);
Widget SelectedListOf(Widget chooser);
// The destination menu's current button shows `path` (added when new).
void SetDestination(const std::string& path);
// Presses Install; returns once the run is over and its dialogs are down.
void Install(Answers& answers);

// The installer's root directory is another one while this exists.
class RootDirectory {
  public:
    explicit RootDirectory(const std::string& root) : _kept(Record()->rootDirectory), _root(root)
    {
        Record()->rootDirectory = &_root[0];
    }
    ~RootDirectory() { Record()->rootDirectory = _kept; }
    RootDirectory(const RootDirectory&) = delete;
    RootDirectory& operator=(const RootDirectory&) = delete;

  private:
    char* _kept;
    std::string _root;
};

std::string ReadText(const std::string& path);
bool Exists(const std::string& path);
std::vector<std::string> Entries(const std::string& directory);  // sorted names

} // namespace engine_test

#endif
