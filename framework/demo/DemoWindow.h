#ifndef DEMOWINDOW_H
#define DEMOWINDOW_H

#include <vector>

#include "MenuWindow.h"

class Cmd;
class CmdList;
class DemoLog;
class QuitCmd;

// The framework demo: menus built from command lists (a nested list of
// dialog commands, separators, a command that asks first, quit), a button
// for each dialog kind, and a message window that logs the replies.
class DemoWindow : public MenuWindow {
  public:
    explicit DemoWindow(const char* name);
    void initialize() override;

    DemoLog* log() const { return _log; }
    int counter() const { return _counter; }
    void addToCounter(int amount);

    void postInformation();
    void postError();
    void postBlockingError();
    void postQuestion();
    void postPrompt();
    void postWarning();
    void postScrolledText();
    void postScrolledList();
    void postImage();
    void lockDialogs();
    void unlockDialogs();

  protected:
    Widget createWorkArea(Widget parent) override;
    void createMenuPanes() override;
    void closeRequested() override;

  private:
    void createCommands();
    Pixmap picture();

    DemoLog* _log;
    int _counter;
    Pixmap _picture;
    std::vector<Cmd*> _dialogCmds;
    CmdList* _dialogs;
    CmdList* _fileMenu;
    CmdList* _editMenu;
    Cmd* _bump;
    QuitCmd* _quit;
};

#endif
