/*
 * Builds the demo's commands, menus and buttons, and posts a dialog of the kind each command asks
 * for. The commands must be made first, because the menus and the buttons are both built from the
 * same command objects. The dialogs report back in two ways: some posts hand over a static Answer,
 * from which a callback later logs the button pressed, while the question, prompt and scrolled
 * list wait for a local reply and then log it themselves. Either way the result ends up as a line
 * in the message window.
 */
#include "DemoWindow.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <string>

#include "Application.h"
#include "ButtonInterface.h"
#include "CmdList.h"
#include "DemoCmds.h"
#include "DemoLog.h"
#include "SeparatorCmd.h"
#include "ErrorDialogManager.h"
#include "ImageDialogManager.h"
#include "MenuBar.h"
#include "InfoDialogManager.h"
#include "PromptDialogManager.h"
#include "QuestionDialogManager.h"
#include "QuitCmd.h"
#include "ReplyWord.h"
#include "ScrolledListDialogManager.h"
#include "ScrolledTextDialogManager.h"
#include "ScrollingList.h"
#include "UndoCmd.h"
#include "WarningDialogManager.h"

namespace {
// Labels and titles, in the order a reader meets them on screen.
const char* windowResources[] = {
    ".title: Framework demo",
    ".x: 40",
    ".y: 40",
    "*file.labelString: File",
    "*edit.labelString: Edit",
    "*dialogs.labelString: Dialogs",
    "*clearLog.labelString: Clear messages...",
    "*quit.labelString: Exit...",
    "*Undo.labelString: Undo",
    "*bump.labelString: Add one",
    "*lock.labelString: Lock dialogs",
    "*unlock.labelString: Unlock dialogs",
    "*intro.labelString: Each button posts one kind of dialog;\\n"
    "the replies appear in the message window.",
    "*info.labelString: Information...",
    "*error.labelString: Error...",
    "*blockError.labelString: Blocking error...",
    "*question.labelString: Question...",
    "*prompt.labelString: Prompt...",
    "*warning.labelString: Warning...",
    "*scrolledText.labelString: Scrolled text...",
    "*scrolledList.labelString: Scrolled list...",
    "*image.labelString: Image...",
    nullptr,
};

struct DialogTitle {
    // A function instead of the pointer itself, so that the manager is looked up when initialize
    // runs and not when this table is set up.
    DialogManager* (*manager)();
    const char* line;
};

const DialogTitle dialogTitles[] = {
    {[]() -> DialogManager* { return theInfoDialogManager; },
     "_popup.title: Information"},
    {[]() -> DialogManager* { return theErrorDialogManager; },
     "_popup.title: Error"},
    {[]() -> DialogManager* { return theBlockErrorDialogManager; },
     "_popup.title: Error"},
    {[]() -> DialogManager* { return theQuestionDialogManager; },
     "_popup.title: Question"},
    {[]() -> DialogManager* { return thePromptDialogManager; },
     "_popup.title: Prompt"},
    {[]() -> DialogManager* { return theWarningDialogManager; },
     "_popup.title: Warning"},
    {[]() -> DialogManager* { return theScrolledTextDialogManager; },
     "_popup.title: Read me"},
    {[]() -> DialogManager* { return theScrolledListDialogManager; },
     "_popup.title: Choose"},
    {[]() -> DialogManager* { return theImageDialogManager; },
     "_popup.title: Picture"},
};

struct DialogCommand {
    const char* name;
    DemoCmd::Action action;
};

// The order here is the order of both the menu entries and the buttons, since createCommands fills
// _dialogs and _dialogCmds from it in one pass. A new row needs a label in windowResources too.
const DialogCommand dialogCommands[] = {
    {"info", &DemoWindow::postInformation},
    {"error", &DemoWindow::postError},
    {"blockError", &DemoWindow::postBlockingError},
    {"question", &DemoWindow::postQuestion},
    {"prompt", &DemoWindow::postPrompt},
    {"warning", &DemoWindow::postWarning},
    {"scrolledText", &DemoWindow::postScrolledText},
    {"scrolledList", &DemoWindow::postScrolledList},
    {"image", &DemoWindow::postImage},
};

const char* readMe =
    "This window is a scrolled-text dialog. It shows a long text read-only, "
    "wrapped at 56 columns, in a view of 20 rows.\n\n"
    "Every dialog of the demo is posted through one of the framework's dialog "
    "managers. A manager keeps one dialog and reuses it; when it is asked to "
    "post while that dialog is still on the screen, it makes a temporary one "
    "that goes away after OK or Cancel.\n\n"
    "The menus are built from command lists: a nested list becomes a "
    "cascading menu, a separator command a line, and every other command a "
    "push button that follows the command's active state, wherever it is "
    "shown. Try Lock dialogs in the Edit menu: the dialog entries of the File "
    "menu and the buttons of the main window turn grey together.";

const char* families[] = {"Roman text faces", "Sans serif faces", "Monospaced faces",
                          "Script faces", "Symbol and pi fonts", "Clip art"};

// The client data of a post whose answer is only logged.
struct Answer {
    // Goes before the reply in the log: "Warning" and "OK" give "Warning: OK".
    const char* kind;
    // Null in the static initialisers, so each post must set it before handing the Answer over;
    // logAnswer uses it without a check.
    DemoLog* log;
};

// The client data must be an Answer that is still alive when the button is pressed, which may be
// long after the posting function has returned.
void logAnswer(void* clientData, const char* reply)
{
    auto* answer = static_cast<Answer*>(clientData);
    answer->log->append((std::string(answer->kind) + ": " + reply).c_str());
}

void logOk(void* answer)
{
    logAnswer(answer, "OK");
}

void logCancel(void* answer)
{
    logAnswer(answer, "Cancel");
}

void logHelp(void* answer)
{
    logAnswer(answer, "Help");
}
}

// Only the message window is made here. The command and menu pointers stay null until initialize
// calls createCommands.
DemoWindow::DemoWindow(const char* name)
    : MenuWindow(name), _log(new DemoLog("demoLog")), _counter(0), _picture(0),
      _dialogs(nullptr), _fileMenu(nullptr), _editMenu(nullptr), _bump(nullptr), _quit(nullptr)
{
}

void DemoWindow::createCommands()
{
    _dialogs = new CmdList("dialogs");
    for (const DialogCommand& c : dialogCommands) {
        Cmd* cmd = new DemoCmd(c.name, 1, this, c.action);
        // Kept beside the menu list because the lock lists below and the buttons in createWorkArea
        // need to walk the commands one by one.
        _dialogCmds.push_back(cmd);
        _dialogs->add(cmd);
    }

    // One separator object serves both the File and the Edit menu.
    Cmd* separator = new SeparatorCmd("separator");
    _quit = new QuitCmd("quit", 1);
    _fileMenu = new CmdList("file");
    _fileMenu->add(_dialogs);
    _fileMenu->add(separator);
    _fileMenu->add(new ClearLogCmd("clearLog", this));
    _fileMenu->add(_quit);

    // Lock switches the dialog commands off and Unlock on; each also swaps
    // which of the two can be chosen.
    Cmd* lock = new DemoCmd("lock", 1, this, &DemoWindow::lockDialogs);
    Cmd* unlock = new DemoCmd("unlock", 0, this, &DemoWindow::unlockDialogs);
    // Both lists hold the same nine commands, so unlocking restores exactly what locking turned
    // off, and a command added to the table joins both without more code.
    for (Cmd* cmd : _dialogCmds) {
        lock->addToDeactivationList(cmd);
        unlock->addToActivationList(cmd);
    }
    lock->addToDeactivationList(lock);
    lock->addToActivationList(unlock);
    unlock->addToDeactivationList(unlock);
    unlock->addToActivationList(lock);

    // Kept in a member because the command is shown twice, in the Edit menu and as a button in the
    // work area.
    _bump = new BumpCmd("bump", this);
    _editMenu = new CmdList("edit");
    _editMenu->add(theUndoCmd);
    _editMenu->add(_bump);
    _editMenu->add(separator);
    _editMenu->add(lock);
    _editMenu->add(unlock);
}

// The commands wait until here: the window is built during static
// initialisation, before theUndoCmd exists.
void DemoWindow::initialize()
{
    // Must come before MenuWindow::initialize: createWorkArea reads _dialogCmds and _bump, and
    // createMenuPanes reads the two menu lists.
    createCommands();
    Widget top = theApplication->widget();
    // Widgets look up their resources when they are created, so the defaults have to be in place
    // before the window is built.
    setDefaultResources(top, windowResources);
    for (const DialogTitle& t : dialogTitles) {
        // The list needs a null at its end, even for a single line.
        const char* lines[] = {t.line, nullptr};
        t.manager()->setDefaultResources(top, lines);
    }
    MenuWindow::initialize();
}

// Stacks three parts in a form, each attached to the one above: the introduction, the dialog
// buttons, then the edit buttons. The form is returned unmanaged.
Widget DemoWindow::createWorkArea(Widget parent)
{
    Widget form = XtVaCreateWidget("workArea", xmFormWidgetClass, parent, XmNmarginWidth, 12,
                                   XmNmarginHeight, 12, nullptr);
    Widget intro = XtVaCreateManagedWidget(
        "intro", xmLabelWidgetClass, form, XmNalignment, XmALIGNMENT_BEGINNING, XmNtopAttachment,
        XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    // With horizontal orientation, XmNnumColumns counts rows, so the nine commands make three rows
    // of three.
    Widget buttons = XtVaCreateWidget(
        "dialogButtons", xmRowColumnWidgetClass, form, XmNpacking, XmPACK_COLUMN, XmNnumColumns, 3,
        XmNorientation, XmHORIZONTAL, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, intro,
        XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
        nullptr);
    for (Cmd* cmd : _dialogCmds)
        (new ButtonInterface(buttons, cmd))->manage();
    // Managed only after its buttons exist, so that the layout is worked out once and not again
    // for each button.
    XtManageChild(buttons);

    Widget editButtons = XtVaCreateWidget(
        "editButtons", xmRowColumnWidgetClass, form, XmNorientation, XmHORIZONTAL,
        XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, buttons, XmNtopOffset, 10,
        XmNleftAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    (new ButtonInterface(editButtons, theUndoCmd))->manage();
    (new ButtonInterface(editButtons, _bump))->manage();
    XtManageChild(editButtons);
    return form;
}

void DemoWindow::createMenuPanes()
{
    _menuBar->addCommands(_fileMenu);
    _menuBar->addCommands(_editMenu);
}

// Runs the same command object as the Exit entry of the File menu, so both ways of leaving take
// the same path.
void DemoWindow::closeRequested()
{
    _quit->execute();
}

// A negative amount counts down. With the counter at 2, an amount of 1 logs "Counter: 3".
void DemoWindow::addToCounter(int amount)
{
    _counter += amount;
    _log->append(("Counter: " + std::to_string(_counter)).c_str());
}

void DemoWindow::postInformation()
{
    // Static because the callback gets its address and may run after this function has returned.
    // Several dialogs of this kind can share it, as its contents are the same for each.
    static Answer answer = {"Information", nullptr};
    answer.log = _log;
    theInfoDialogManager->post("This is an information message.\nIt has two lines.", &answer, logOk);
}

void DemoWindow::postError()
{
    static Answer answer = {"Error", nullptr};
    answer.log = _log;
    theErrorDialogManager->post("Something went wrong (not really).\n"
                                "Other windows stay usable meanwhile.",
                                &answer, logOk);
}

void DemoWindow::postBlockingError()
{
    static Answer answer = {"Blocking error", nullptr};
    answer.log = _log;
    // No wait is needed here to get the answer: it is logged by the callbacks, as for the other
    // posts that use an Answer.
    theBlockErrorDialogManager->post("This error blocks the rest of the program\n"
                                     "until you answer it.",
                                     &answer, logOk, logCancel);
}

void DemoWindow::postQuestion()
{
    // A local is enough as client data here, unlike the static Answers, because the function stays
    // in waitForReply until the dialog is answered.
    int reply = 0;
    Widget dialog = theQuestionDialogManager->post("Do you like this framework?", &reply,
                                                   setChoice1, setChoice2, setChoice3);
    theQuestionDialogManager->buttonNames("Yes", "No", "Not sure");
    // Indexed by the reply: 1 is Yes, 2 No and 3 Not sure. Slot 0 matches the initial value of
    // reply and keeps the numbers aligned.
    static const char* answers[] = {"", "Question: Yes", "Question: No", "Question: Not sure"};
    _log->append(answers[waitForReply(dialog, &reply)]);
}

void DemoWindow::postPrompt()
{
    int reply = 0;
    // Done before posting, so that a name typed in an earlier prompt doesn't show up again.
    thePromptDialogManager->clear_selection();
    Widget dialog = thePromptDialogManager->post("Your name:", &reply, setChoice1, setChoice2);
    // Only choice 1, the OK callback, goes on; every other result counts as cancelled.
    if (waitForReply(dialog, &reply) != 1) {
        _log->append("Prompt: cancelled");
        return;
    }
    // The string belongs to this function, which copies it into the log line before freeing it.
    char* name = thePromptDialogManager->selection();
    _log->append(("Prompt: " + std::string(name)).c_str());
    free(name);
}

void DemoWindow::postWarning()
{
    static Answer answer = {"Warning", nullptr};
    answer.log = _log;
    theWarningDialogManager->post("This warning can be accepted or cancelled.", &answer, logOk,
                                  logCancel);
}

void DemoWindow::postScrolledText()
{
    static Answer answer = {"Scrolled text", nullptr};
    answer.log = _log;
    theScrolledTextDialogManager->post(readMe, &answer, logOk, logCancel);
    theScrolledTextDialogManager->buttonNames("Continue", "Close");
}

void DemoWindow::postScrolledList()
{
    int reply = 0;
    Widget dialog = theScrolledListDialogManager->post("Choose a product family:", &reply,
                                                       setChoice1, setChoice2, nullptr);
    // The list is filled after the post and before the wait, so the families are there while the
    // user chooses.
    theScrolledListDialogManager->list()->items(const_cast<char**>(families),
                                                static_cast<int>(std::size(families)));
    if (waitForReply(dialog, &reply) != 1) {
        _log->append("Scrolled list: cancelled");
        return;
    }
    // Counts from 0 and is negative when nothing is selected, so it must be tested before it
    // indexes families. Position 2 logs "Scrolled list: Monospaced faces".
    int position = theScrolledListDialogManager->getSelectedPosition();
    _log->append(position < 0 ? "Scrolled list: nothing chosen"
                               : ("Scrolled list: " + std::string(families[position])).c_str());
}

void DemoWindow::postImage()
{
    static Answer answer = {"Image", nullptr};
    answer.log = _log;
    // OK and Help are logged; no callback is given for Cancel.
    theImageDialogManager->post("", &answer, logOk, nullptr, logHelp);
    theImageDialogManager->image(picture());
    theImageDialogManager->message("A picture drawn by the demo program.");
}

// Only reports the change. The commands themselves are switched through the activation lists set
// up in createCommands.
void DemoWindow::lockDialogs()
{
    _log->append("Dialogs locked");
}

void DemoWindow::unlockDialogs()
{
    _log->append("Dialogs unlocked");
}

// A small drawing of type on a page, made once.
Pixmap DemoWindow::picture()
{
    // Zero means not drawn yet. Later calls return the same pixmap, so it must not be freed while
    // the window may post the picture again.
    if (_picture)
        return _picture;
    Display* display = XtDisplay(_w);
    // The root window only tells the server which screen the pixmap is for; nothing is drawn on
    // it.
    Window root = RootWindowOfScreen(XtScreen(_w));
    int depth = DefaultDepthOfScreen(XtScreen(_w));
    const int width = 160, height = 100;
    _picture = XCreatePixmap(display, root, width, height, depth);
    GC gc = XCreateGC(display, _picture, 0, nullptr);
    XSetForeground(display, gc, WhitePixelOfScreen(XtScreen(_w)));
    // A new pixmap has undefined contents, so the whole area is painted before anything else.
    XFillRectangle(display, _picture, gc, 0, 0, width, height);
    XSetForeground(display, gc, BlackPixelOfScreen(XtScreen(_w)));
    // X draws a rectangle one pixel wider and higher than the size given: from 4, a width of 151
    // ends at 155, which leaves 4 pixels free on each side of the 160.
    XDrawRectangle(display, _picture, gc, 4, 4, width - 9, height - 9);
    XSetLineAttributes(display, gc, 6, LineSolid, CapRound, JoinRound);
    // X measures angles in 64ths of a degree, so 360 * 64 is a closed oval.
    XDrawArc(display, _picture, gc, 20, 18, 56, 64, 0, 360 * 64);
    XDrawLine(display, _picture, gc, 58, 66, 80, 88);
    XSetLineAttributes(display, gc, 2, LineSolid, CapButt, JoinMiter);
    // Eight lines, from y = 24 to y = 80.
    for (int y = 24; y <= 80; y += 8)
        XDrawLine(display, _picture, gc, 96, y, 144, y);
    XFreeGC(display, gc);
    return _picture;
}
