#ifndef DEMOLOG_H
#define DEMOLOG_H

#include "MsgWindow.h"

// The demo's message window: a read-only log of what the user did and
// what each dialog answered.
class DemoLog : public MsgWindow {
  public:
    explicit DemoLog(const char* name);
    void initialize(Widget parent) override;

    void append(const char* line);
    void clear();

  protected:
    Widget createWorkArea(Widget parent) override;

  private:
    Widget _text;
};

#endif
