// One press of Install: the destination is checked, every font of the
// Selected Fonts list becomes a font package (the list keeps what was not
// installed), and then the directory is made known: PSRESOURCEPATH,
// fonts.dir and fonts.alias, the X font path, PSres.upr and the readme.
#include "InstallFonts.h"

#include "BrowsePanel.h"
#include "ButtonRun.h"
#include "Dialogs.h"
#include "FileUtils.h"
#include "FontChooser.h"
#include "FontPackage.h"
#include "FontPath.h"
#include "FontsDirFile.h"
#include "InstallerResources.h"
#include "MakepsresRunner.h"
#include "MessageTemplate.h"
#include "OverwriteDialog.h"
#include "Readme.h"
#include "ResourcePathEnv.h"
#include "RunEvents.h"
#include "WindowPlacement.h"

#include <Xm/List.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Kept outside InstallRun because each press makes a new object: the second press must see that
// the first one's run is still going.
bool installRunning;

// A message that is not set comes back as an empty string, since a std::string cannot be built
// from a null pointer.
std::string message(const InstallerData* record, char* InstallerMessages::*field)
{
    const char* text = record->messages.*field;
    return text ? text : "";
}

// A notice that its user may word with or without the directory's %s.
std::string noticeFor(const InstallerData* record, char* InstallerMessages::*field,
                      const std::string& directory)
{
    std::string out;
    const char* text = record->messages.*field;
    // The wording with the directory is tried first, then the wording without arguments; when
    // neither can be filled in, or no text is set, InstallerMessage supplies the notice.
    if (text && (FillTemplate(text, {directory}, &out) || FillTemplate(text, {}, &out)))
        return out;
    return InstallerMessage(record, field, {});
}

// One press of Install, living only as long as run(). destinationReady() fills in _destination and
// _fonts, which the later steps rely on, so it has to succeed before installAll() starts.
class InstallRun {
  public:
    InstallRun(InstallerData* record, Widget button)
        : _record(record), _button(button), _dialog(record->install.dialog),
          _list(record->install.selectedList)
    {
        // The table carries this object's address to the two static callbacks, so the object must
        // not be copied or moved while a run uses it.
        _questions = {this, askOverwrite, linkFailed};
    }

    void run()
    {
        setBusyCursor(_dialog);
        if (destinationReady())
            installAll();
        unsetBusyCursor(_dialog);
    }

  private:
    // Steps that end the run before anything changed say why.
    bool destinationReady()
    {
        if (!ListRecords(_list)) {
            errordialog(_dialog, message(_record, &InstallerMessages::noFontsSelected).c_str());
            return false;
        }
        // Empty when the menu has no current button or shows the entry that stands in for a
        // missing path.
        _destination = CurrentDestination(_record);
        if (_destination.empty()) {
            errordialog(_dialog, message(_record, &InstallerMessages::noPath).c_str());
            return false;
        }
        // The packages go into the fonts directory below the destination, while makeKnown() works
        // on the destination itself.
        _fonts = _destination + "/fonts";
        const char* fonts = _fonts.c_str();
        struct stat st;
        // lstat does not follow a symbolic link, so a link whose target is missing counts as
        // present and nothing is created in its place.
        if (lstat(fonts, &st) != 0) {
            std::string root = GetRootPath(fonts);
            // Checked before the question, so that the user is not asked to create a directory
            // that could not be made.
            if (!WritableDirectory(root.c_str())) {
                say(message(_record, &InstallerMessages::cantCreatePath) + ": " + _fonts);
                return false;
            }
            std::string question = _fonts + ": " + message(_record, &InstallerMessages::createPath);
            if (!questiondialog(_dialog, question.c_str()))
                return false;
            MakeIntermediateDirectories(root.c_str(), fonts);
            // The result of the call above is not looked at; the directory itself is tested
            // instead, and made here if it is still missing, so that errno can explain a failure.
            if (!IsDirectory(fonts) && mkdir(fonts, 0755) != 0) {
                say(_fonts + ": " + strerror(errno));
                return false;
            }
        }
        // From here on the checks cover a directory that was already there as well as one just
        // made.
        if (!IsDirectory(fonts)) {
            say(_fonts + ": " + message(_record, &InstallerMessages::notADirectory));
            return false;
        }
        if (!WritableDirectory(fonts)) {
            say(message(_record, &InstallerMessages::noInstallPermission) + ": " + _fonts);
            return false;
        }
        return true;
    }

    void installAll()
    {
        BeginButtonRun(_record, _button, &installRunning);
        int count = 0;
        XtVaGetValues(_list, XmNitemCount, &count, nullptr);
        // The limit itself gives no notice: were it 50, 50 fonts would start at once and 51 would
        // bring up the message first.
        if (count > _record->installLargeNumber)
            infodialog(_dialog,
                       InstallerMessage(_record, &InstallerMessages::largeInstall, {count}).c_str());
        // A failure here skips both the installing and makeKnown(), but still reaches EndButtonRun
        // below, which pairs with BeginButtonRun.
        if (!create_reserve_file(_destination.c_str(), count)) {
            okdialog(_dialog,
                     ("Unable to reserve space for upr file in " + _destination).c_str());
        } else {
            installEach();
            // The fonts are done, so the button can no longer be pressed to interrupt while the
            // directory's files are written.
            XtSetSensitive(_button, False);
            // Drawn so while the directory is made known, which takes a while.
            HandleRunEvents(_button, true);
            // Also reached when installEach() stopped early: the fonts installed before a failure
            // still have to be made known.
            if (_installed > 0)
                makeKnown();
        }
        EndButtonRun(_record, _button, &installRunning, &InstallerMessages::install);
    }

    void installEach()
    {
        PackageRun package;
        package.fontsDirectory = _fonts;
        package.installType = _record->installType;
        package.questions = &_questions;
        // The position counts from 1, as Motif lists do, and moves on only past a skipped font.
        // With A, B and C, installing A brings B to position 1; skipping B moves on to position 2,
        // where C stands.
        for (int position = 1;;) {
            FontFileEntry* entry = NextRunRecord(_record, _button, _list, position);
            if (!entry)
                return;
            // The font being worked on is the only one selected, and is scrolled into view.
            XmListDeselectAllItems(_list);
            XmListSelectPos(_list, position, False);
            XmListSetBottomPos(_list, position);

            std::string failing, reason;
            switch (InstallFontPackage(&package, entry, &failing, &reason)) {
            case PackageResult::Installed:
                _installed++;
                // This frees the record, so entry must not be used afterwards.
                removeRecordAt(position);
                break;
            case PackageResult::Skipped:
                position++;
                break;
            case PackageResult::Failed:
                okdialog(_dialog, (message(_record, &InstallerMessages::errorProcessing) + " " +
                                   failing + ": " + reason)
                                      .c_str());
                // A failure ends the whole run; this font and those after it stay in the list.
                return;
            }
        }
    }

    void removeRecordAt(int position)
    {
        FontFileEntry* records = ListRecords(_list);
        // Points at the link that leads to the record, so the head needs no special case. For
        // position 3 the loop steps twice and stops at the second record's next; for position 1 it
        // stays on the head itself.
        FontFileEntry** link = &records;
        for (int i = 1; *link && i < position; i++)
            link = &(*link)->next;
        if (FontFileEntry* gone = *link) {
            *link = gone->next;
            // Cut off from the rest first, or freeing it as a list would take the records after it
            // too.
            gone->next = nullptr;
            FreeFontFileList(gone);
        }
        // The head may have changed, so it is stored again; the visible item goes with it, keeping
        // records and items in step.
        SetListRecords(_list, records);
        XmListDeletePos(_list, position);
    }

    // The new fonts reach PostScript programs, X clients and the font panel.
    void makeKnown()
    {
        const char* directory = _destination.c_str();
        // Remembered from before the path is extended, because the notice further down depends on
        // it.
        bool onResourcePath = PsResourcePathHas(GetPsResourcePath(), directory);
        if (!onResourcePath)
            AppendToPsResourcePath(_record, directory);
        bool xFonts = _record->installType != INSTALL_NEXT;
        bool onFontPath = false;
        Display* display = XtDisplay(_dialog);
        if (xFonts) {
            MakeFontsDir(_record->installHost, directory);
            onFontPath = FontPathHolds(display, directory);
            std::string reason;
            FontPathChange change = FontPathChange::Set;
            // An X server reads fonts.dir when its font path is set, so a directory already on the
            // path is set anew, after the file is written, for the new fonts to appear.
            if (onFontPath)
                change = ResetFontPath(display, nullptr, directory, &reason);
            if (change != FontPathChange::Set)
                fontPathRefused(reason, change);
        }
        do_makepsres(_record->installHost, directory);
        RefreshFontPanel(_record);
        WriteReadme(_record, directory);
        if (!onResourcePath)
            infodialog(_dialog, noticeFor(_record, &InstallerMessages::addPsResPath, directory).c_str());
        // Excludes the reset above, so one run changes the font path at most once. The notice
        // appears only if the server accepted the directory.
        if (xFonts && !onFontPath && IsFontPathDirectory(directory)) {
            std::string reason;
            FontPathChange change = ResetFontPath(display, directory, nullptr, &reason);
            if (change == FontPathChange::Set)
                infodialog(_dialog,
                           noticeFor(_record, &InstallerMessages::addFontPath, directory).c_str());
            else
                fontPathRefused(reason, change);
        }
    }

    void fontPathRefused(const std::string& reason, FontPathChange change)
    {
        // Only Dropped means that the directory was lost from the path; any other refusal is
        // reported as leaving the path unchanged.
        std::string outcome =
            change == FontPathChange::Dropped
                ? _destination + " is no longer on its font path: X clients cannot open the "
                                 "fonts installed there until it is added again."
                : "Its font path stays as it was.";
        say("The X server refused the font path with " + _destination + ": " + reason + "\n" +
            outcome);
    }

    void say(const std::string& text) { errordialog(_dialog, text.c_str()); }

    // Static so that it fits the table's plain function pointer; data is the run, and the dialog's
    // reply goes back unchanged.
    static int askOverwrite(void* data, const char* fontName, const char* fontsDirectory)
    {
        auto* run = static_cast<InstallRun*>(data);
        std::string question = InstallerMessage(
            run->_record, &InstallerMessages::fontAlreadyExists, {fontName, fontsDirectory});
        return overwritedialog(run->_dialog, question.c_str());
    }

    // The error number arrives as an argument, so the text does not depend on errno still holding
    // it.
    static void linkFailed(void* data, const char* link, const char* target, int err)
    {
        auto* run = static_cast<InstallRun*>(data);
        std::string text = message(run->_record, &InstallerMessages::cannotLink) + " " + link +
                           " -> " + target + ": " + strerror(err);
        okdialog(run->_dialog, text.c_str());
    }

    InstallerData* _record;
    Widget _button, _dialog, _list;
    PackageQuestions _questions;
    std::string _destination, _fonts;
    int _installed = 0;
};

} // namespace

void install_cb(Widget button, XtPointer data, XtPointer)
{
    auto* record = static_cast<InstallerData*>(data);
    // A press that InterruptRun takes as an interruption starts nothing new. Otherwise the
    // temporary object lasts until run() returns, which keeps the pointer in its question table
    // valid throughout.
    if (!InterruptRun(record, installRunning))
        InstallRun(record, button).run();
}
