/*
 * Puts the contact list inside a message box that has one button left. That button's callback and
 * delete_window() both only unmanage the window, so its widgets and the list live on until
 * destruction.
 */
#include "PhonesWindow.h"

#include <Xm/MessageB.h>

#include "PhonesList.h"

PhonesWindow::PhonesWindow(const char* name) : MsgWindow(name), _phonesList(nullptr)
{
}

PhonesWindow::~PhonesWindow()
{
    // Still null if createWorkArea() never ran, which delete accepts.
    delete _phonesList;
}

// The message box keeps only its Cancel button, which the resources label
// "OK": the window has nothing to confirm.
Widget PhonesWindow::createWorkArea(Widget parent)
{
    // Exactly filled by the five settings below; another one needs a larger array.
    Arg args[5];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNmessageAlignment, XmALIGNMENT_CENTER); n++;
    Widget box = XmCreateMessageBox(parent, const_cast<char*>("pw_mb"), args, n);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    // Cancel is the button left, so its callback is what leads to ok().
    XtAddCallback(box, XmNcancelCallback, okCallback, this);

    _phonesList = new PhonesList("phonesList");
    _phonesList->initialize(box, 16);
    _phonesList->manage();
    return box;
}

void PhonesWindow::delete_window()
{
    unmanage();
}

void PhonesWindow::ok()
{
    unmanage();
}

void PhonesWindow::okCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<PhonesWindow*>(clientData)->ok();
}
