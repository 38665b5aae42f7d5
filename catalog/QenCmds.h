// The commands of the main window's File, Setup and Info menus. The name of
// each is the widget name of its menu entry, so its label comes from the
// resources.
#ifndef QENCMDS_H
#define QENCMDS_H

#include <string>

#include "NoUndoCmd.h"

class QenWindow;

// A menu command that acts on the main window.
class QenWindowCmd : public NoUndoCmd {
  public:
    QenWindowCmd(const char* name, int active, QenWindow* window)
        : NoUndoCmd(name, active), _window(window)
    {
    }

  protected:
    QenWindow* _window;
};

// File > New: empties the request list; active while the list has rows.
class QenNewCmd : public QenWindowCmd {
  public:
    QenNewCmd(const char* name, int active, QenWindow* window);
    void doit() override;
};

class QenOpenOrdersCmd : public QenWindowCmd {
  public:
    using QenWindowCmd::QenWindowCmd;
    void doit() override;
};

class QenInstallOrderedCmd : public QenWindowCmd {
  public:
    using QenWindowCmd::QenWindowCmd;
    void doit() override;
};

// File > Exit: saves the request list and ends the program with status 0.
class QenQuitCmd : public QenWindowCmd {
  public:
    using QenWindowCmd::QenWindowCmd;
    void doit() override;
};

class QenOwnerInfoCmd : public QenWindowCmd {
  public:
    using QenWindowCmd::QenWindowCmd;
    void doit() override;
};

class QenSoftwareSetupCmd : public QenWindowCmd {
  public:
    using QenWindowCmd::QenWindowCmd;
    void doit() override;
};

class QenPaymentInfoCmd : public QenWindowCmd {
  public:
    using QenWindowCmd::QenWindowCmd;
    void doit() override;
};

class QenContactingVorelCmd : public QenWindowCmd {
  public:
    using QenWindowCmd::QenWindowCmd;
    void doit() override;
};

// Info > About: the splash screen again, until it is clicked.
class QenAboutVorelPurchaserCmd : public NoUndoCmd {
  public:
    using NoUndoCmd::NoUndoCmd;
    void doit() override;
};

// Info > Document...: where the documentation lies on the disc.
class QenDocumentsCmd : public NoUndoCmd {
  public:
    QenDocumentsCmd(const char* name, int active) : NoUndoCmd(name, active), _reply(0) {}
    void doit() override;

    // The documentReadme text with its first two "%s" replaced by the
    // disc's directory; every other '%' stays as it is. At most 8191 bytes.
    static std::string documentText(const char* format, const std::string& discDirectory);

  private:
    int _reply;
};

#endif
