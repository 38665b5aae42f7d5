#ifndef CMD_H
#define CMD_H

#include <string>
#include <vector>

class CmdInterface;
class CmdList;

// A named action with an active state that every interface showing it
// follows, lists of commands to switch on or off after it runs, and
// optional undo through theUndoCmd.
class Cmd {
  public:
    virtual void doit() = 0;
    virtual void undoit() = 0;
    virtual ~Cmd();
    virtual void execute();
    virtual void afterExecute() {}
    virtual const char* typeName() { return "Cmd"; }

    void undo();
    void activate();
    void deactivate();
    void revert();
    void registerInterface(CmdInterface* ci);
    void addToActivationList(Cmd* cmd);
    void addToDeactivationList(Cmd* cmd);

    const char* name() const { return _name.c_str(); }
    int active() const { return _active; }
    int hasUndo() const { return _hasUndo; }

  protected:
    Cmd(const char* name, int active);

    int _hasUndo;
    // The last executed command that can be undone.
    static Cmd* _lastCmd;

  private:
    void setActive(int active);

    std::string _name;
    int _active;
    int _previouslyActive;
    std::vector<CmdInterface*> _interfaces;
    CmdList* _activationList;
    CmdList* _deactivationList;
};

#endif
