/*
 * Builds a border-only popup shell holding a picture label above a text label, shows it on request
 * and takes it down again. The constructor does all the set-up and starts the time-out; manage
 * only pops the shell up. The time-out, a button event handler and the ss_down action each pop it
 * down, through button or splashDown. They share _timer, where 0 means that no time-out is left to
 * cancel.
 */
#include "SplashScreen.h"

#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/Label.h>

#include <cstring>

#include "Application.h"
#include "SplashPictures.h"
#include "TopLevelShell.h"
#include "XpmPixmap.h"

SplashScreen::SplashScreen(const char* name) : UIComponent(name), _timer(0)
{
    Widget parent = theApplication->widget();
    Display* display = XtDisplay(parent);
    // Override-redirect keeps the window manager from framing or placing this shell, so its
    // position has to be set here.
    _w = XtVaCreatePopupShell(_name.c_str(), overrideShellWidgetClass, parent, XmNborderWidth, 3,
                              XmNmappedWhenManaged, False, nullptr);

    _actions[0].string = const_cast<char*>("ss_down");
    _actions[0].proc = splashDownActionProc;
    XtAppAddActions(theApplication->appContext(), _actions, 1);

    // A screen of one bit a pixel gets the black and white picture.
    Screen* screen = DefaultScreenOfDisplay(display);
    char** picture = const_cast<char**>(DefaultDepthOfScreen(screen) == 1 ? splashMonoXpm
                                                                           : splashColourXpm);
    Pixmap pixmap = 0;
    Pixmap mask = 0;
    XpmAttributes attributes;
    memset(&attributes, 0, sizeof attributes);
    attributes.valuemask = XpmReturnInfos;  // the catalog program's request
    bool havePicture = XpmDataToPixmap(display, RootWindowOfScreen(screen), picture, &pixmap,
                                       &mask, &attributes) != 0;
    // Xpm fills the attributes only on success, so they are freed only then; on failure the label
    // falls back to its string.
    if (havePicture)
        XpmFreeAttributes(&attributes);

    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, _w, nullptr);
    // An action procedure gets no client data, so the label carries this in XmNuserData for
    // splashDownActionProc to read back.
    Widget label = XtVaCreateManagedWidget(
        "label", xmLabelWidgetClass, form, XmNlabelType, havePicture ? XmPIXMAP : XmSTRING,
        XmNlabelPixmap, havePicture ? pixmap : XmUNSPECIFIED_PIXMAP, XmNmarginHeight, 0,
        XmNmarginWidth, 0, XmNuserData, this, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
        XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    // A typed argument needs the size of its string with the closing null: "white" and "black" are
    // 5 letters each, hence 6.
    XtVaCreateManagedWidget("label2", xmLabelWidgetClass, form, XmNmarginHeight, 10,
                            XmNmarginWidth, 0, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                            label, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                            XmATTACH_FORM, XtVaTypedArg, XmNbackground, XmRString, "white", 6,
                            XtVaTypedArg, XmNforeground, XmRString, "black", 6, nullptr);

    XtOverrideTranslations(
        label, XtParseTranslationTable("#replace \n        <ButtonPress>:               ss_down()"));
    XtAddEventHandler(label, ButtonPressMask, False, buttonHandler, this);

    centerShell(_w, _w);

    installDestroyHandler();
    // The 5000 ms run from construction, not from manage.
    _timer = XtAppAddTimeOut(theApplication->appContext(), 5000, splashDownCallback, this);
}

void SplashScreen::manage()
{
    XtPopup(_w, XtGrabNone);
}

void SplashScreen::button()
{
    XtPopdown(_w);
    // An Xt time-out fires once and its id is then dead, so only a nonzero id may be removed.
    if (_timer) {
        XtRemoveTimeOut(_timer);
        _timer = 0;
    }
}

// A time-out still pending fires later on a window already down.
void SplashScreen::splashDown()
{
    XtPopdown(_w);
    _timer = 0;
}

void SplashScreen::splashDownCallback(XtPointer clientData, XtIntervalId*)
{
    static_cast<SplashScreen*>(clientData)->splashDown();
}

void SplashScreen::buttonHandler(Widget, XtPointer clientData, XEvent*, Boolean*)
{
    static_cast<SplashScreen*>(clientData)->button();
}

void SplashScreen::splashDownActionProc(Widget w, XEvent*, String*, Cardinal* count)
{
    XtPointer self = nullptr;
    XtVaGetValues(w, XmNuserData, &self, nullptr);
    if (self && *count == 0)
        static_cast<SplashScreen*>(self)->splashDown();
}
