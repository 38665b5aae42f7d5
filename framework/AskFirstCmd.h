#ifndef ASKFIRSTCMD_H
#define ASKFIRSTCMD_H

#include <string>

#include "Cmd.h"

// A command that runs only after the user answers Yes to its question.
class AskFirstCmd : public Cmd {
  public:
    AskFirstCmd(const char* name, int active);
    void execute() override;
    const char* typeName() override { return "AskFirstCmd"; }

    void setQuestion(const char* question);
    const char* question() const { return _question.c_str(); }

  private:
    static void yesCallback(void* clientData);
    static void noCallback(void* clientData);

    std::string _question;
};

#endif
