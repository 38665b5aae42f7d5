#include "QenCmds.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Application.h"
#include "InfoDialogManager.h"
#include "OwnerInfo.h"
#include "PaymentInfo.h"
#include "PhonesWindow.h"
#include "QenApp.h"
#include "QenWindow.h"
#include "ReplyWord.h"
#include "RequestList.h"
#include "SoftwareSetup.h"
#include "SplashScreen.h"

namespace {

const size_t documentTextLimit = 8 * 1024 - 1;

// The documents lie at the top of the disc, the mount directory: named as a
// full path, since the user reads them from wherever they are.
std::string discDirectory()
{
    char real[PATH_MAX];
    const char* mount = theQenApp->mountDirectory();
    return realpath(mount, real) ? real : mount;
}

} // namespace

QenNewCmd::QenNewCmd(const char* name, int active, QenWindow* window)
    : QenWindowCmd(name, active, window)
{
    // Nothing to empty until the request list has a row.
    deactivate();
}

void QenNewCmd::doit()
{
    _window->removeAll();
}

void QenOpenOrdersCmd::doit()
{
    _window->showOpenOrders();
}

void QenInstallOrderedCmd::doit()
{
    _window->openAllOrders();
}

// The status stays 0 even when "curorder" could not be written: save has
// said why on standard error.
void QenQuitCmd::doit()
{
    _window->requests()->save();
    Application::exitProgram(0);
}

void QenOwnerInfoCmd::doit()
{
    theQenApp->ownerInfo()->manage();
}

void QenSoftwareSetupCmd::doit()
{
    theQenApp->softwareSetup()->manage();
}

void QenPaymentInfoCmd::doit()
{
    theQenApp->paymentInfo()->manage();
}

void QenContactingVorelCmd::doit()
{
    theQenApp->phonesWindow()->manage();
}

void QenAboutVorelPurchaserCmd::doit()
{
    if (SplashScreen* splash = theQenApp->splashScreen())
        splash->manage();
}

void QenDocumentsCmd::doit()
{
    std::string text = documentText(theQenApp->documentReadme(), discDirectory());
    _reply = 0;
    theInfoDialogManager->post(text.c_str(), &_reply, setChoice1);
    theInfoDialogManager->title("Info");
}

// The text comes from the resources, so it never becomes a printf format.
std::string QenDocumentsCmd::documentText(const char* format, const std::string& discDirectory)
{
    std::string text;
    int replaced = 0;
    for (const char* p = format; *p; p++) {
        if (replaced < 2 && p[0] == '%' && p[1] == 's') {
            text += discDirectory;
            replaced++;
            p++;
        } else {
            text += *p;
        }
    }
    if (text.size() > documentTextLimit)
        text.resize(documentTextLimit);
    return text;
}
