/*
 * Builds a message dialog holding a form with a picture label and a text label, and changes their
 * contents after a post. The setters find their label afresh on each call through currentDialog,
 * so they follow the latest post, kept or temporary. Before the first post there is no dialog and
 * they do nothing.
 */
#include "ImageDialogManager.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>

#include "InitOrder.h"

ImageDialogManager* theImageDialogManager;
static StaticInit makeImageDialogManager QEN_INIT_ORDER(QEN_INIT_IMAGE_DIALOG)([] {
    theImageDialogManager = new ImageDialogManager("ImageDialog");
});

namespace {
// Both labels are named "image"; the message label is made first.
enum { messageLabel = 0, pictureLabel = 1 };
}

ImageDialogManager::ImageDialogManager(const char* name) : DialogManager(name)
{
}

Widget ImageDialogManager::createDialog(Widget parent)
{
    Arg args[1];
    XtSetArg(args[0], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    Widget dialog = XmCreateMessageDialog(parent, const_cast<char*>(name()), args, 1);

    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, dialog, nullptr);
    // Has to be created before the picture, both to be child 0 of the form and to serve as the
    // widget the picture's bottom edge is attached to.
    Widget message = XtVaCreateManagedWidget(
        "image", xmLabelWidgetClass, form, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
        XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtVaCreateManagedWidget("image", xmLabelWidgetClass, form, XmNlabelType, XmPIXMAP,
                            XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                            XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                            XmATTACH_WIDGET, XmNbottomWidget, message, nullptr);
    return dialog;
}

Widget ImageDialogManager::label(int which)
{
    Widget dialog = currentDialog();
    // The form can be found by name, but its two labels share one name and are told apart by their
    // position among the children.
    Widget form = dialog ? XtNameToWidget(dialog, "form") : nullptr;
    if (!form)
        return nullptr;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(form, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    // The unsigned cast lets one comparison reject both ends: -1 turns into the largest Cardinal
    // and fails just as 2 does with two children.
    return static_cast<Cardinal>(which) < count ? children[which] : nullptr;
}

void ImageDialogManager::image(Pixmap pixmap)
{
    Widget picture = label(pictureLabel);
    // A zero pixmap leaves the picture already shown in place.
    if (picture && pixmap)
        XtVaSetValues(picture, XmNlabelPixmap, pixmap, nullptr);
}

void ImageDialogManager::message(const char* text)
{
    Widget messageWidget = label(messageLabel);
    if (!messageWidget || !text)
        return;
    XmString s = XmStringCreateLtoR(const_cast<char*>(text),
                                    const_cast<char*>(XmSTRING_DEFAULT_CHARSET));
    XtVaSetValues(messageWidget, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

void ImageDialogManager::buttonNames(const char* ok)
{
    setButtonLabel(XmNokLabelString, ok);
}
