/*
 * Puts a question in front of a command: execute only posts the dialog, and the Yes callback later
 * runs the command itself.
 */
#include "AskFirstCmd.h"

#include "QuestionDialogManager.h"

AskFirstCmd::AskFirstCmd(const char* name, int active) : Cmd(name, active)
{
    setQuestion("Do you really want to execute this command?");
}

void AskFirstCmd::setQuestion(const char* question)
{
    _question = question;
}

void AskFirstCmd::execute()
{
    theQuestionDialogManager->post(_question.c_str(), this, yesCallback, noCallback, nullptr);
}

void AskFirstCmd::yesCallback(void* clientData)
{
    // The qualified call bypasses the override, which would post the question again.
    static_cast<AskFirstCmd*>(clientData)->Cmd::execute();
}

void AskFirstCmd::noCallback(void*)
{
}
