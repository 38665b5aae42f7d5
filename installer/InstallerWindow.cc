/*
 * Builds the installer's Motif main window and routes its buttons and menu entries to the font
 * commands. CreateMainWindow lays out the menu bar and an empty column, CreateCommandButtons fills
 * the column with one row per command, and AttachCommandCallbacks finds those widgets again by
 * name and hooks them up, so the three must run in that order. The commands table ties them
 * together: its index picks a command's row and picture, its names match the File entries. The
 * callbacks get the installer record as their client data.
 */
#include "InstallerWindow.h"

#include "Bitmaps.h"
#include "Commands.h"
#include "Dialogs.h"
#include "InstallerResources.h"
#include "InstallerSplash.h"

#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Xt passes client data as an untyped pointer; this callback and the next four cast it back to the
// record that AttachCommandCallbacks registered and start the command.
void browse_cb(Widget, XtPointer record, XtPointer)
{
    browsefonts(static_cast<InstallerData*>(record));
}

void install_cb(Widget, XtPointer record, XtPointer)
{
    installfonts(static_cast<InstallerData*>(record));
}

void remove_cb(Widget, XtPointer record, XtPointer)
{
    removefonts(static_cast<InstallerData*>(record));
}

void list_cb(Widget, XtPointer record, XtPointer)
{
    listfonts(static_cast<InstallerData*>(record));
}

void download_cb(Widget, XtPointer record, XtPointer)
{
    downloadfonts(static_cast<InstallerData*>(record));
}

// The commands in the order of the main window's rows; their pictures
// stand in the same order.
const struct Command {
    // Names the row's label and must also stand in fileEntries, because AttachCommandCallbacks
    // looks the menu entry up by it and would get a null widget otherwise.
    const char* name;
    XtCallbackProc callback;
} commands[] = {
    {"install", install_cb}, {"browse", browse_cb}, {"remove", remove_cb},
    {"list", list_cb},       {"download", download_cb},
};

// The File menu's entries, in their order; null for the separator.
const char* const fileEntries[] = {"install", "browse", "remove", "list", "download", nullptr,
                                   "exit"};

// Makes an empty pulldown pane and the cascade button that posts it. The pane stays unmanaged,
// since Motif manages it when it is posted; the caller adds the entries to the returned pane.
Widget createMenu(Widget menubar, const char* cascade, const char* pulldown)
{
    Widget menu = XmCreatePulldownMenu(menubar, const_cast<char*>(pulldown), nullptr, 0);
    XtVaCreateManagedWidget(cascade, xmCascadeButtonWidgetClass, menubar, XmNsubMenuId, menu,
                            nullptr);
    return menu;
}

// Looks the column up by its fixed path, so both widget names must stay as CreateMainWindow gives
// them; null before that has run.
Widget mainrcOf(const InstallerData* record)
{
    return XtNameToWidget(record->toplevel, "mainform.mainrc");
}

// Puts a frame across the top of the form, holding the mark at the left and the bar in the
// remaining width. CreateMainWindow finds the frame by its name to hang the column below it.
void createMenuBar(InstallerData* record, Widget form)
{
    Widget frame = XtVaCreateManagedWidget(
        "menubar_frame", xmFrameWidgetClass, form, XmNshadowType, XmSHADOW_OUT,
        XmNshadowThickness, 1, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
        XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget frameform = XtVaCreateManagedWidget("frameform", xmFormWidgetClass, frame, nullptr);

    Widget label = XtVaCreateManagedWidget("menubar_label", xmLabelWidgetClass, frameform,
                                           XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment,
                                           XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                           nullptr);
    Pixmap mark = BitsToPixmap(record, label, kernwright_menubar_picture);
    // Without a pixmap the label stays an ordinary text label, and the window is still usable.
    if (mark != XmUNSPECIFIED_PIXMAP)
        XtVaSetValues(label, XmNlabelType, XmPIXMAP, XmNlabelPixmap, mark, nullptr);

    Widget menubar = XmCreateMenuBar(frameform, const_cast<char*>("menubar"), nullptr, 0);
    XtVaSetValues(menubar, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, label,
                  XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                  XmNbottomAttachment, XmATTACH_FORM, nullptr);

    Widget fileMenu = createMenu(menubar, "file", "fileSubmenu");
    for (const char* entry : fileEntries) {
        if (entry)
            XtCreateManagedWidget(entry, xmPushButtonWidgetClass, fileMenu, nullptr, 0);
        else
            XtCreateManagedWidget("separator", xmSeparatorWidgetClass, fileMenu, nullptr, 0);
    }
    Widget infoMenu = createMenu(menubar, "info", "infoSubmenu");
    XtCreateManagedWidget("about", xmPushButtonWidgetClass, infoMenu, nullptr, 0);
    XtCreateManagedWidget("document", xmPushButtonWidgetClass, infoMenu, nullptr, 0);
    // The help cascade stands at the right end of the bar.
    XtVaSetValues(menubar, XmNmenuHelpWidget, XtNameToWidget(menubar, "info"), nullptr);
    // XmCreateMenuBar returns the bar unmanaged; it is managed last, once its cascades and help
    // widget are set.
    XtManageChild(menubar);
}

} // namespace

void CreateMainWindow(InstallerData* record)
{
    Widget form = XtCreateManagedWidget("mainform", xmFormWidgetClass, record->toplevel,
                                        nullptr, 0);
    createMenuBar(record, form);
    // The menu bar has to exist by now, because the column's top is attached to its frame.
    XtVaCreateManagedWidget("mainrc", xmRowColumnWidgetClass, form, XmNtopAttachment,
                            XmATTACH_WIDGET, XmNtopWidget, XtNameToWidget(form, "menubar_frame"),
                            XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                            XmNbottomAttachment, XmATTACH_FORM, nullptr);
}

void CreateCommandButtons(InstallerData* record)
{
    Widget mainrc = mainrcOf(record);
    // Parsed once and shared by all the buttons; Return then activates the button that has the
    // focus.
    XtTranslations activateOnReturn =
        XtParseTranslationTable("#override <Key>Return: ArmAndActivate()");
    for (size_t i = 0; i < XtNumber(commands); i++) {
        Widget rc = XtVaCreateManagedWidget("rc", xmRowColumnWidgetClass, mainrc,
                                            XmNorientation, XmHORIZONTAL, nullptr);
        Widget button = XtCreateManagedWidget("button", xmPushButtonWidgetClass, rc, nullptr, 0);
        XtOverrideTranslations(button, activateOnReturn);
        // The picture is found by index alone, so a command added or moved in the table needs the
        // same change in the pictures.
        Pixmap picture = BitsToPixmap(record, button, kernwright_command_pictures[i]);
        if (picture != XmUNSPECIFIED_PIXMAP) {
            XtVaSetValues(button, XmNlabelType, XmPIXMAP, XmNlabelPixmap, picture, nullptr);
        } else {
            XmString name = XmStringCreateLocalized(const_cast<char*>(commands[i].name));
            XtVaSetValues(button, XmNlabelString, name, nullptr);
            // The label keeps its own copy of the string, so this one is freed here.
            XmStringFree(name);
        }
        XtCreateManagedWidget(commands[i].name, xmLabelWidgetClass, rc, nullptr, 0);
    }
}

// Gives each command's callback to two widgets, the button in its row and the File entry of the
// same name, so both start the same command with the same record.
void AttachCommandCallbacks(InstallerData* record)
{
    Widget mainrc = mainrcOf(record);
    WidgetList rows = nullptr;
    Cardinal rowCount = 0;
    // The children come back as a pointer to the column's own array: it must not be freed, nor
    // kept once rows are added.
    XtVaGetValues(mainrc, XmNchildren, &rows, XmNnumChildren, &rowCount, nullptr);
    // The leading asterisk lets the search pass the levels between the toplevel and the pane,
    // among them the menu shell Motif creates.
    Widget fileMenu = XtNameToWidget(record->toplevel, "*fileSubmenu");
    // Row i belongs to command i because the rows were created in table order: rows[2] is the row
    // of "remove". With fewer rows than commands, the File entries of the missing rows get no
    // callback either.
    for (size_t i = 0; i < XtNumber(commands) && i < rowCount; i++) {
        XtAddCallback(XtNameToWidget(rows[i], "button"), XmNactivateCallback,
                      commands[i].callback, record);
        XtAddCallback(XtNameToWidget(fileMenu, commands[i].name), XmNactivateCallback,
                      commands[i].callback, record);
    }
    XtAddCallback(XtNameToWidget(fileMenu, "exit"), XmNactivateCallback, exit_cb, record);
    Widget infoMenu = XtNameToWidget(record->toplevel, "*infoSubmenu");
    XtAddCallback(XtNameToWidget(infoMenu, "about"), XmNactivateCallback, about_cb, record);
    XtAddCallback(XtNameToWidget(infoMenu, "document"), XmNactivateCallback, document_cb,
                  record);
}

// Works in two steps: the picture becomes a bitmap one bit deep, then that is copied into a pixmap
// of the widget's depth in the widget's colours. The colours are read at the time of the call, so
// a later colour change does not reach the pixmap. The caller owns the result.
Pixmap BitsToPixmap(InstallerData* record, Widget widget, const char* const* picture)
{
    Cardinal depth = 0;
    XtVaGetValues(widget, XmNdepth, &depth, nullptr);
    Display* display = XtDisplay(widget);
    // The root window only tells the server which screen is meant, so the widget need not be
    // realized yet.
    Window root = RootWindowOfScreen(XtScreen(widget));
    BitmapBits bits;
    Pixmap bitmap = 0;
    if (BitsOfPicture(picture, &bits))
        bitmap = XCreateBitmapFromData(display, root,
                                       reinterpret_cast<char*>(bits.bits.data()), bits.width,
                                       bits.height);
    if (!bitmap) {
        // The menu bar's mark is made before the message texts are read.
        const char* text = record->messages.bitmapError;
        fprintf(stderr, "%s\n", text ? text : "Bitmap Error");
        return XmUNSPECIFIED_PIXMAP;
    }
    Pixmap pixmap = XCreatePixmap(display, root, bits.width, bits.height, depth);
    XGCValues values;
    XtVaGetValues(widget, XmNforeground, &values.foreground, XmNbackground, &values.background,
                  nullptr);
    // XtGetGC hands out a shared, read-only GC; it must not be modified and goes back through
    // XtReleaseGC.
    GC gc = XtGetGC(widget, GCForeground | GCBackground, &values);
    // Plane 1 is the bitmap's only plane: a bit of 1 is drawn in the foreground, a bit of 0 in the
    // background.
    XCopyPlane(display, bitmap, pixmap, gc, 0, 0, bits.width, bits.height, 0, 0, 1);
    XtReleaseGC(widget, gc);
    XFreePixmap(display, bitmap);
    return pixmap;
}

// When the picture cannot be read, the shell's icon resources are left as they were.
void icon_setup(InstallerData* record)
{
    BitmapBits icon, shape;
    if (!BitsOfPicture(kernwright_icon_picture, &icon, &shape))
        return;
    Display* display = XtDisplay(record->toplevel);
    Window root = RootWindowOfScreen(XtScreen(record->toplevel));
    Pixmap pixmap = XCreateBitmapFromData(display, root, reinterpret_cast<char*>(icon.bits.data()),
                                          icon.width, icon.height);
    Pixmap mask = XCreateBitmapFromData(display, root, reinterpret_cast<char*>(shape.bits.data()),
                                        shape.width, shape.height);
    // Both pixmaps stay allocated, because the shell and the window manager go on using them.
    XtVaSetValues(record->toplevel, XmNiconPixmap, pixmap, XmNiconMask, mask, nullptr);
}

// A null rootDirectory counts as ".", so with PWD=/opt/fonts both give "/opt/fonts", while
// "/usr/kit" comes back unchanged. Without PWD the result is ".".
std::string InstallerRootDirectory(const InstallerData* record)
{
    std::string root = record->rootDirectory ? record->rootDirectory : ".";
    if (root == ".") {
        const char* pwd = getenv("PWD");
        root = pwd ? pwd : ".";
    }
    return root;
}

std::string DocumentText(const InstallerData* record)
{
    return InstallerMessage(record, &InstallerMessages::documentInfo,
                            {InstallerRootDirectory(record)});
}

// Ends the process from inside the event loop, so nothing after the loop runs; the record is not
// used.
void exit_cb(Widget, XtPointer, XtPointer)
{
    exit(0);
}

// The splash again, until it is clicked: no timeout this time.
void about_cb(Widget, XtPointer data, XtPointer)
{
    auto* record = static_cast<InstallerData*>(data);
    // The shell is stored in the record because ss_down takes down the splash it finds there.
    record->splashShell = splash_screen(record);
}

void document_cb(Widget, XtPointer data, XtPointer)
{
    auto* record = static_cast<InstallerData*>(data);
    // The text is a temporary that lives only until this call returns.
    infodialog(record->toplevel, DocumentText(record).c_str());
}
