/*
 * Hands the shared /usr/psres logic everything it needs from this program in one host record: two
 * texts, the preferences line that stops the question, and a table of three functions. The two
 * dialog functions post first, then set labels and title, then wait, so the shared logic gets
 * control back only once a reply is in.
 */
#include "PsresMigration.h"

#include "InfoDialogManager.h"
#include "QuestionDialogManager.h"
#include "ReplyWord.h"
#include "SettingsFile.h"

const char* const QenMigrateQuestionText =
    "It appears that you have fonts installed in /usr/psres.\n"
    "It is strongly recommended that these fonts be moved to\n"
    "/usr/share/psres which is the location that your system\n"
    "manufacturer recommends for installing Vorel Type 1 fonts. Quenmark\n"
    "will move the fonts to /usr/share/psres and create\n"
    "a symbolic link named /usr/psres that points to\n"
    "/usr/share/psres.\n"
    "\n"
    "Do you want Quenmark to make the change?";

const char* const QenMigrateMovedText =
    "The fonts that were installed in /usr/psres\n"
    "have been moved to /usr/share/psres.\n"
    "\n"
    "/usr/psres is now a symbolic link which\n"
    "points to /usr/share/psres.\n";

namespace {

int ask(PsresMigrationHost*, const char* question)
{
    // The callbacks write through this address, so the variable must live until waitForReply
    // returns.
    int reply = 0;
    Widget dialog = theQuestionDialogManager->post(question, &reply, setChoice1, setChoice2,
                                                   setChoice3);
    // The labels stand in the order of the three callbacks passed to post; reorder one list
    // without the other and answers change their meaning.
    theQuestionDialogManager->buttonNames("Yes", "No. (This time)", "No. (Never)");
    theQuestionDialogManager->title("Quenmark");
    return waitForReply(dialog, &reply);
}

void inform(PsresMigrationHost*, const char* text)
{
    int reply = 0;
    Widget dialog = theInfoDialogManager->post(text, &reply, setChoice1);
    theInfoDialogManager->buttonNames("Continue");
    theInfoDialogManager->title("Quenmark");
    waitForReply(dialog, &reply);
}

} // namespace

const PsresMigrationProcs QenPsresMigrationDialogs = {ask, inform, WritePromptOffLine};

PsresMigrationHost QenPsresMigrationHost(const char* preferencesFile)
{
    // The line names the resource that QenApp reads as promptToMigrate, so once it is in the
    // preferences file the next start merges it and finds False.
    return {&QenPsresMigrationDialogs, QenMigrateQuestionText, QenMigrateMovedText,
            preferencesFile, "*promptToMigrateToSharePsres:false", nullptr};
}
