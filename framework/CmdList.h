#ifndef CMDLIST_H
#define CMDLIST_H

#include <vector>

#include "Cmd.h"

// An ordered group of commands, shown as one menu. It does not own them,
// and can be undone only while every member can.
class CmdList : public Cmd {
  public:
    CmdList();
    explicit CmdList(const char* name);
    void doit() override;
    void undoit() override;
    const char* typeName() override { return "CmdList"; }

    void add(Cmd* cmd);
    Cmd* operator[](int index) { return _contents[index]; }
    int size() const { return static_cast<int>(_contents.size()); }

  private:
    std::vector<Cmd*> _contents;
};

#endif
