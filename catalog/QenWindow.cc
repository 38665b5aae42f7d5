/*
 * Builds the catalog program's main window and keeps its buttons in step with the request list.
 * The constructor only sets empty values; initialize runs the base class's set-up, which must have
 * led to createWorkArea and createMenuPanes before the request list and the New command are used.
 * The left half holds the catalog's products, the right half the requests and their buttons.
 * Static callbacks get the window as client data and pass the event on to its methods. Changes of
 * rows or selection handled here end in setButtonState, which works out the states afresh.
 */
#include "QenWindow.h"

#include <X11/extensions/shape.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CmdList.h"
#include "IconPicture.h"
#include "MenuBar.h"
#include "OpenOrders.h"
#include "OrderFile.h"
#include "OrderWindowParts.h"
#include "OrderWindow.h"
#include "ProductList.h"
#include "QenApp.h"
#include "QenCmds.h"
#include "RequestList.h"
#include "ScrollingList.h"
#include "SeparatorCmd.h"
#include "SoftwareSetup.h"
#include "SplashScreen.h"
#include "XpmPixmap.h"

QenWindow* qenwindow;

namespace {

Widget frame(const char* name, Widget parent, unsigned char shadow)
{
    return XtVaCreateManagedWidget(name, xmFrameWidgetClass, parent, XmNshadowType, shadow,
                                   nullptr);
}

// One of the two halves of the main form, between two positions.
Widget panelFrame(const char* name, Widget form, int left, int right)
{
    Widget box = frame(name, form, XmSHADOW_ETCHED_IN);
    // The positions are hundredths of the form's width, since mainform sets a fraction base of
    // 100. The halves use 1 to 49 and 51 to 99, which leaves a gap in the middle.
    XtVaSetValues(box, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, XmNbottomAttachment,
                  XmATTACH_FORM, XmNbottomOffset, 10, XmNleftAttachment, XmATTACH_POSITION,
                  XmNleftPosition, left, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition,
                  right, nullptr);
    return box;
}

// A heading and, in a frame below it, a hint; returns the hint's frame.
Widget headingAndHint(Widget form, const char* heading, const char* hintFrame, const char* hint)
{
    Widget label = XtVaCreateManagedWidget(heading, xmLabelWidgetClass, form, XmNtopAttachment,
                                           XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                           XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget box = frame(hintFrame, form, XmSHADOW_ETCHED_OUT);
    // Attached below the label, so the hint moves down when a larger font makes the heading
    // taller.
    XtVaSetValues(box, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 10, nullptr);
    XtVaCreateManagedWidget(hint, xmLabelWidgetClass, box, XmNalignment, XmALIGNMENT_BEGINNING,
                            XmNmarginWidth, 6, nullptr);
    return box;
}

} // namespace

// Built during static initialisation, before the toolkit and the dialog
// managers exist: widgets and commands are made in initialize.
QenWindow::QenWindow(const char* name)
    : MenuWindow(name),
      _root(CD_NULL),
      _rootInfo(),
      _catalogList(nullptr),
      _list(nullptr),
      _requests(nullptr),
      _removeItem(nullptr),
      _removeAll(nullptr),
      _placeOrder(nullptr),
      _installOrdered(nullptr),
      _newCmd(nullptr),
      _iconPixmap(0),
      _iconWindow(0)
{
}

QenWindow::~QenWindow()
{
    delete _catalogList;
    // The request list was built on _list, so it goes before it.
    delete _requests;
    delete _list;
    for (CmdList* menu : _menus)
        delete menu;
    // A command may stand in several menus but is held once in _commands, so each is deleted once,
    // after the menus that refer to it.
    for (Cmd* cmd : _commands)
        delete cmd;
}

void QenWindow::initialize()
{
    // Has to come first: _w, _requests and the buttons used below are null until the base class
    // has built the window.
    MenuWindow::initialize();
    // No narrower than its panels need to show the hints and buttons whole.
    FitWindowToLayout(_w);
    XtAddEventHandler(_w, StructureNotifyMask, False, mapCallback, this);
    _root = CatalogNode(0);
    if (_root == CD_NULL)
        printf("QenWindow::initialize: CatalogNode(0) returned CD_NULL\n");
    // A failed call could leave the structure partly filled, so it is reset to empty values.
    if (CatalogNodeInfo(_root, &_rootInfo) != 0)
        _rootInfo = CDInfo();
    // Comes before setButtonState, which counts the request list's rows.
    _requests->opencur();
    setButtonState();
}

Widget QenWindow::createWorkArea(Widget parent)
{
    // Created unmanaged, so the form is not laid out again for each child added while the panels
    // are built.
    Widget form = XtVaCreateWidget("mainform", xmFormWidgetClass, parent, XmNfractionBase, 100,
                                   nullptr);
    createCatalogPanel(form);
    createRequestPanel(form);
    theQenApp->softwareSetup();
    iconSetup();
    return form;
}

Widget QenWindow::createCatalogPanel(Widget form)
{
    Widget box = panelFrame("availProductsFrame", form, 1, 49);
    Widget panel = XtVaCreateManagedWidget("availProducts", xmFormWidgetClass, box, nullptr);
    Widget hint = headingAndHint(panel, "siHeading", "siMsgFrame", "siMessage");

    _catalogList = new ProductList("siProductsList");
    _catalogList->initialize(nullptr, 0, panel, 0);
    XtVaSetValues(_catalogList->widget(), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, hint,
                  XmNtopOffset, 10, XmNleftOffset, 10, XmNrightOffset, 10, nullptr);
    _catalogList->manage();
    return box;
}

// The request list above its buttons, which are laid out from the bottom up.
Widget QenWindow::createRequestPanel(Widget form)
{
    Widget box = panelFrame("ordersFrame", form, 51, 99);
    Widget panel = XtVaCreateManagedWidget("orders", xmFormWidgetClass, box, nullptr);
    Widget hint = headingAndHint(panel, "orHeading", "orMsgFrame", "orMessage");
    Widget orForm = XtVaCreateManagedWidget(
        "orForm", xmFormWidgetClass, panel, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, hint,
        XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
        XmNrightOffset, 10, XmNbottomAttachment, XmATTACH_FORM, nullptr);

    // The buttons are created from the lowest to the highest, because each is attached to one that
    // must already exist. This one starts sensitive, as installing ordered products does not
    // depend on the request list; the others wait for setButtonState.
    _installOrdered = createButton("installOrdered", orForm, installOrderedCallback, True);
    XtVaSetValues(_installOrdered, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                  nullptr);
    _placeOrder = createButton("placeOrder", orForm, placeOrderCallback, False);
    XtVaSetValues(_placeOrder, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                  _installOrdered, nullptr);
    // Takes the left half of the row, up to position 50 of the default 100; removeAll fills the
    // rest to its right.
    _removeItem = createButton("removeItem", orForm, removeItemCallback, False);
    XtVaSetValues(_removeItem, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_POSITION, XmNrightPosition, 50, XmNbottomAttachment, XmATTACH_WIDGET,
                  XmNbottomWidget, _placeOrder, nullptr);
    _removeAll = createButton("removeAll", orForm, removeAllCallback, False);
    XtVaSetValues(_removeAll, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, _removeItem,
                  XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
                  XmNbottomWidget, _placeOrder, nullptr);

    Arg args[3];
    XtSetArg(args[0], XmNvisibleItemCount, 10);
    XtSetArg(args[1], XmNselectionPolicy, XmEXTENDED_SELECT);
    XtSetArg(args[2], XmNwidth, 260);
    _list = new ScrollingList(orForm, "list", args, 3);
    // The attachments go on the list widget's parent, because that is the child orForm lays out.
    // Top and bottom are both attached, so the list takes up the height the buttons leave when the
    // window is resized.
    XtVaSetValues(XtParent(_list->widget()), XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, _removeAll,
                  XmNbottomOffset, 10, nullptr);
    _list->manage();
    // Matches the extended selection policy set above: under that policy Motif reports changes
    // through this callback and not through the one for single selection.
    XtAddCallback(_list->widget(), XmNextendedSelectionCallback, extendedSelectionCallback, this);

    // Works on the list widget's wrapper made above, so it can only be created after it.
    _requests = new RequestList(_list);
    return box;
}

Widget QenWindow::createButton(const char* name, Widget parent, XtCallbackProc callback,
                               Boolean sensitive)
{
    Widget button = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent,
                                            XmNmarginWidth, 16, XmNsensitive, sensitive,
                                            nullptr);
    // The window itself is the client data, which the static callbacks cast back to QenWindow.
    XtAddCallback(button, XmNactivateCallback, callback, this);
    return button;
}

// The cascade buttons and pulldowns take the lists' names; Info, the help
// menu, stands at the right end of the menu bar.
void QenWindow::createMenuPanes()
{
    // One separator object serves both the File and the Setup menu; createMenu takes care that it
    // is recorded only once.
    Cmd* separator = new SeparatorCmd("Separator");
    // Kept in a member as well, since setButtonState switches this command on and off with the
    // request list.
    _newCmd = new QenNewCmd("new", 1, this);
    std::vector<Cmd*> file = {_newCmd, new QenOpenOrdersCmd("openOrders", 1, this),
                              new QenInstallOrderedCmd("installOrderedProducts", 1, this),
                              separator, new QenQuitCmd("exit", 1, this)};
    std::vector<Cmd*> setup = {new QenOwnerInfoCmd("ownerInfo", 1, this),
                               new QenSoftwareSetupCmd("softwareSetup", 1, this),
                               new QenPaymentInfoCmd("paymentInfo", 1, this), separator,
                               new QenContactingVorelCmd("contactingVorel", 1, this)};
    std::vector<Cmd*> info = {new QenAboutVorelPurchaserCmd("aboutVorelPurchaser", 1),
                              new QenDocumentsCmd("documents", 1)};

    // The elements of a braced list are evaluated from left to right, so the menus are made and
    // added in the order File, Setup, Info.
    for (CmdList* menu :
         {createMenu("File", file), createMenu("Setup", setup), createMenu("Info", info)})
        _menuBar->addCommands(menu);
    // Asked for only after Info was added, so that the last cascade button is the one of Info.
    XtVaSetValues(_menuBar->widget(), XmNmenuHelpWidget, _menuBar->lastCascadeButton(), nullptr);
}

CmdList* QenWindow::createMenu(const char* name, const std::vector<Cmd*>& commands)
{
    auto* menu = new CmdList(name);
    for (Cmd* cmd : commands) {
        menu->add(cmd);
        // Without this test the shared separator would be entered twice and deleted twice by the
        // destructor.
        if (std::find(_commands.begin(), _commands.end(), cmd) == _commands.end())
            _commands.push_back(cmd);
    }
    _menus.push_back(menu);
    return menu;
}

// The icon window shows the picture and, where the server can shape
// windows, only the picture; without a picture the window manager's own
// icon stays.
void QenWindow::iconSetup()
{
    Display* display = XtDisplay(_w);
    Window root = RootWindowOfScreen(XtScreen(_w));
    // Stays 0 when no mask is delivered for the picture, and the icon window then keeps its
    // rectangular shape.
    Pixmap mask = 0;
    XpmAttributes attributes;
    // Cleared so that no field holds a stray value; valuemask then says which fields count.
    memset(&attributes, 0, sizeof attributes);
    attributes.valuemask = XpmReturnInfos;  // the catalog program's request
    if (!XpmDataToPixmap(display, root, const_cast<char**>(qenIconXpm), &_iconPixmap, &mask,
                         &attributes))
        return;
    // Made as large as the picture, whose width and height come back in the attributes.
    _iconWindow = XCreateSimpleWindow(display, root, 0, 0, attributes.width, attributes.height,
                                      0, 0, 0);
    XpmFreeAttributes(&attributes);
    XtVaSetValues(_w, XmNiconWindow, _iconWindow, nullptr);
    XSetWindowBackgroundPixmap(display, _iconWindow, _iconPixmap);
    int event, error;
    if (mask && XShapeQueryExtension(display, &event, &error))
        XShapeCombineMask(display, _iconWindow, ShapeBounding, 0, 0, mask, ShapeSet);
    // The server keeps the shape itself once it is combined, so the mask is no longer needed,
    // whether or not it was used.
    if (mask)
        XFreePixmap(display, mask);
    // Setting a background pixmap does not repaint a window; clearing it draws the new background.
    XClearWindow(display, _iconWindow);
}


// Works from the current selection and row count, not from what just changed, so it can be called
// after any change. With two rows and none selected, removeItem is off while removeAll, placeOrder
// and New are on; with no rows all four are off.
void QenWindow::setButtonState()
{
    int selected = 0;
    XtVaGetValues(_list->widget(), XmNselectedItemCount, &selected, nullptr);
    XtSetSensitive(_removeItem, selected > 0);
    bool rows = _requests->count() > 0;
    XtSetSensitive(_removeAll, rows);
    XtSetSensitive(_placeOrder, rows);
    if (rows)
        _newCmd->activate();
    else
        _newCmd->deactivate();
}

// The selected rows go together.
void QenWindow::removeItem()
{
    _requests->removeSelected();
    // Removing rows also changes the selection, so the buttons are worked out again.
    setButtonState();
}

void QenWindow::removeAll()
{
    _requests->removeAll();
    setButtonState();
}

void QenWindow::placeOrder(Widget, XtPointer, XtPointer)
{
    uint16_t number = getNewOrderNumber(theQenApp->qenDirectory());
    // 0 is the sign that no number is left. The return comes before busy, so no busy state is left
    // without its normal.
    if (number == 0) {
        theQenApp->showError("Order number 999 is already in use, and order numbers end "
                             "there.\nNo new order can be placed.");
        return;
    }
    busy();
    showOrderWindow(number);
    normal();
}

void QenWindow::installOrdered(Widget, XtPointer, XtPointer)
{
    openAllOrders();
}

void QenWindow::showOrderWindow(uint16_t number)
{
    OrderWindow* window = theQenApp->orderWindow();
    // The order window is fetched from the application and may still list an earlier order's
    // products, so it is emptied before the current requests are put in.
    window->clearList();
    window->initializeList(_requests->products());
    window->orderNumber(number);
    window->blockmanage();
    // Handles the pending exposures at once, so the window is drawn before control goes back to
    // the event loop.
    XmUpdateDisplay(window->widget());
}

void QenWindow::showOpenOrders()
{
    OpenOrders* dialog = theQenApp->openOrders();
    // Filled before the dialog is managed, so it appears with its current contents.
    dialog->initializeLists();
    dialog->manage();
}

void QenWindow::openAllOrders()
{
    theQenApp->openOrders()->openall();
}

void QenWindow::extendedSelection()
{
    // Only the selection has changed here, which affects removeItem; the other states come out as
    // before.
    setButtonState();
}

void QenWindow::map(XEvent* event)
{
    // The handler receives other structure events too, such as resizes; only UnmapNotify is acted
    // on, and only while the application has a splash screen.
    if (event->type == UnmapNotify && theQenApp->splashScreen())
        theQenApp->splashScreen()->splashDown();
}

void QenWindow::mapCallback(Widget, XtPointer clientData, XEvent* event, Boolean*)
{
    // The cast is valid because initialize registered the handler with this same QenWindow pointer
    // as client data. The callbacks below rely on the same rule.
    static_cast<QenWindow*>(clientData)->map(event);
}

void QenWindow::extendedSelectionCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<QenWindow*>(clientData)->extendedSelection();
}

void QenWindow::removeItemCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<QenWindow*>(clientData)->removeItem();
}

void QenWindow::removeAllCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<QenWindow*>(clientData)->removeAll();
}

void QenWindow::placeOrderCallback(Widget w, XtPointer clientData, XtPointer callData)
{
    static_cast<QenWindow*>(clientData)->placeOrder(w, clientData, callData);
}

void QenWindow::installOrderedCallback(Widget w, XtPointer clientData, XtPointer callData)
{
    static_cast<QenWindow*>(clientData)->installOrdered(w, clientData, callData);
}
