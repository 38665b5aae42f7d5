// Commands, their activation lists, undo through theUndoCmd, and command
// lists, as one table of scenarios over a small world of commands.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CmdInterface.h"
#include "CmdList.h"
#include "NoUndoCmd.h"
#include "UndoCmd.h"

namespace {
using Log = std::vector<std::string>;

// Each run and each undo adds one line to the shared log, so a scenario can compare a whole
// ordered sequence. The log is held by reference and must outlive the command.
class RecordingCmd : public Cmd {
  public:
    RecordingCmd(const char* name, int active, bool undoable, Log& log)
        : Cmd(name, active), _log(log)
    {
        // Set in the body because an inherited member cannot be named in this constructor's
        // initializer list.
        _hasUndo = undoable;
    }
    void doit() override { _log.push_back(std::string(name()) + ".doit"); }
    void undoit() override { _log.push_back(std::string(name()) + ".undoit"); }

  private:
    Log& _log;
};

// Stands for a button: records what the command tells it.
class RecordingInterface : public CmdInterface {
  public:
    RecordingInterface(Cmd* cmd, Log& log) : CmdInterface(cmd), _log(log) {}
    void activate() override
    {
        // The base class reacts first; the log entry is added on top of its behaviour and does not
        // replace it.
        CmdInterface::activate();
        _log.push_back(std::string(_cmd->name()) + "+");
    }
    void deactivate() override
    {
        CmdInterface::deactivate();
        _log.push_back(std::string(_cmd->name()) + "-");
    }

  private:
    Log& _log;
};

// The member order matters. Destruction runs in reverse, so interfaces go before the commands they
// watch, and the log goes last because both refer to it.
struct World {
    Log log;
    std::vector<std::unique_ptr<Cmd>> cmds;
    std::vector<std::unique_ptr<RecordingInterface>> interfaces;
    Cmd* a;    // undoable
    Cmd* b;    // undoable
    Cmd* c;    // undoable
    Cmd* n;    // no undo
    Cmd* off;  // undoable, inactive
    Cmd* x;    // inactive, only switched by others
    Cmd* y;    // active, only switched by others

    World()
    {
        a = make("a", 1, true);
        b = make("b", 1, true);
        c = make("c", 1, true);
        n = make("n", 1, false);
        off = make("off", 0, true);
        x = make("x", 0, true);
        y = make("y", 1, true);
        // Nothing left to undo from an earlier scenario.
        struct Reset : NoUndoCmd {
            Reset() : NoUndoCmd("reset", 1) {}
            void doit() override {}
        } clean;
        // theUndoCmd is shared by all worlds, so running an active command without undo here takes
        // away whatever the previous scenario left in it.
        clean.execute();
        // Scenarios compare the whole log, so nothing recorded while building the world may
        // remain.
        log.clear();
    }

    // Each command gets exactly one interface, so one change of state gives one log entry. The
    // returned pointer stays valid as the vector grows, because growth moves the unique_ptr and
    // not the command.
    Cmd* make(const char* name, int active, bool undoable)
    {
        cmds.push_back(std::make_unique<RecordingCmd>(name, active, undoable, log));
        interfaces.push_back(std::make_unique<RecordingInterface>(cmds.back().get(), log));
        return cmds.back().get();
    }

    // The world owns the list from here on. It gets no RecordingInterface, so switching the list
    // itself would leave no entry.
    CmdList* list(std::initializer_list<Cmd*> members)
    {
        auto* l = new CmdList("list");
        for (Cmd* m : members)
            l->add(m);
        cmds.emplace_back(l);
        return l;
    }
};

struct Scenario {
    const char* name;
    std::function<void(World&)> run;
    Log log;
    bool undoActive;  // theUndoCmd afterwards
};

const Scenario scenarios[] = {
    {"an inactive command runs nothing and leaves the last command to undo",
     [](World& w) {
         // If the inactive command used its lists, "x+" and "y-" would appear in the log. The undo
         // then reaches a, the last command that really ran.
         w.off->addToActivationList(w.x);
         w.off->addToDeactivationList(w.y);
         w.a->execute();
         w.off->execute();
         theUndoCmd->execute();
     },
     {"a.doit", "a.undoit"}, false},
    {"activation and deactivation lists switch others; undo switches them back",
     [](World& w) {
         // x starts inactive and y active, so both lists cause a real change that the interfaces
         // can record.
         w.a->addToActivationList(w.x);
         w.a->addToDeactivationList(w.y);
         w.a->execute();
         theUndoCmd->execute();
     },
     {"a.doit", "x+", "y-", "a.undoit", "x-", "y+"}, false},
    {"an undoable command makes undo available",
     [](World& w) { w.a->execute(); },
     {"a.doit"}, true},
    {"a command without undo takes undo away",
     [](World& w) {
         // a could be undone until n ran. The last execute adds nothing, so "a.undoit" is missing
         // from the expected log.
         w.a->execute();
         w.n->execute();
         theUndoCmd->execute();
     },
     {"a.doit", "n.doit"}, false},
    {"undo undoes only the last command, once",
     [](World& w) {
         w.a->execute();
         w.b->execute();
         theUndoCmd->execute();
         // Undo has one level: after b is taken back, this call does not go on to a.
         theUndoCmd->execute();
     },
     {"a.doit", "b.doit", "b.undoit"}, false},
    {"a list runs its members first to last and undoes them last to first",
     [](World& w) {
         w.list({w.a, w.b, w.c})->execute();
         theUndoCmd->execute();
     },
     {"a.doit", "b.doit", "c.doit", "c.undoit", "b.undoit", "a.undoit"}, false},
    {"a list skips its inactive members",
     [](World& w) { w.list({w.a, w.off, w.b})->execute(); },
     {"a.doit", "b.doit"}, true},
    {"one member without undo leaves the list without undo",
     [](World& w) {
         CmdList* l = w.list({w.a, w.n, w.b});
         EXPECT_FALSE(l->hasUndo());
         l->execute();
         // Called directly as well as through theUndoCmd, and neither adds an entry, although a
         // and b could each be undone alone.
         l->undoit();
         theUndoCmd->execute();
     },
     {"a.doit", "n.doit", "b.doit"}, false},
};

// A new World for each row keeps commands, lists and log apart. The expectations are not fatal, so
// one failing row does not hide the later ones.
TEST(Commands, Scenarios)
{
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        World world;
        s.run(world);
        EXPECT_EQ(world.log, s.log);
        EXPECT_EQ(theUndoCmd->active(), s.undoActive);
    }
}

TEST(Commands, EveryInterfaceHearsEveryChange)
{
    Log log;
    RecordingCmd cmd("cmd", 0, true, log);
    RecordingInterface first(&cmd, log);
    RecordingInterface second(&cmd, log);
    cmd.activate();
    cmd.deactivate();
    // The last change was from active to inactive, so reverting activates again. Three changes
    // heard by two interfaces give six entries.
    cmd.revert();
    EXPECT_EQ(log, (Log{"cmd+", "cmd+", "cmd-", "cmd-", "cmd+", "cmd+"}));
}
}
