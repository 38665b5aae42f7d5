#ifndef DEMOCMDS_H
#define DEMOCMDS_H

#include "AskFirstCmd.h"
#include "Cmd.h"
#include "NoUndoCmd.h"

class DemoWindow;

// A command that runs one member function of the demo window.
class DemoCmd : public NoUndoCmd {
  public:
    typedef void (DemoWindow::*Action)();
    DemoCmd(const char* name, int active, DemoWindow* window, Action action);
    void doit() override;

  private:
    DemoWindow* _window;
    Action _action;
};

// Adds one to the window's counter; undo takes it back.
class BumpCmd : public Cmd {
  public:
    BumpCmd(const char* name, DemoWindow* window);
    void doit() override;
    void undoit() override;

  private:
    DemoWindow* _window;
};

// Clears the message window once the user agrees.
class ClearLogCmd : public AskFirstCmd {
  public:
    ClearLogCmd(const char* name, DemoWindow* window);
    void doit() override;
    void undoit() override {}

  private:
    DemoWindow* _window;
};

#endif
