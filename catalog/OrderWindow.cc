/*
 * Keeps one order in _rows and shows it in a list widget with one line for each row. Changes go to
 * _rows first and showRows() then redraws the whole list, so a position in the widget is always
 * the row index plus one. A new order hides the main window, and closing maps it again. Saving
 * goes through a pending file to a processed one, and _source decides whether the request list is
 * emptied afterwards. Questions and reports wait for their answer before the code goes on.
 */
#include "OrderWindow.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "CatalogHelpers.h"
#include "ErrorDialogManager.h"
#include "FileUtils.h"
#include "InfoDialogManager.h"
#include "OpenOrders.h"
#include "OrderFile.h"
#include "OrderPrinter.h"
#include "OrderWindowParts.h"
#include "PhonesList.h"
#include "ProductList.h"
#include "QenApp.h"
#include "QenWindow.h"
#include "QuestionDialogManager.h"
#include "ReplyWord.h"
#include "ScrollingList.h"
#include "SetItem.h"

namespace {

Dimension widthOf(Widget w)
{
    // Xt stores exactly a Dimension through this pointer, so the variable must have that type.
    Dimension width = 0;
    XtVaGetValues(w, XmNwidth, &width, nullptr);
    return width;
}

} // namespace

// _list stays null until createWorkArea() has run; clearList() and setButtonState() test it and so
// may be called earlier.
OrderWindow::OrderWindow(const char* name)
    : MsgWindow(name),
      _phonesList(nullptr),
      _list(nullptr),
      _ow_form(nullptr),
      _fontsDestTF(nullptr),
      _softwareDestTF(nullptr),
      _saveClose(nullptr),
      _remove(nullptr),
      _print(nullptr),
      _close(nullptr),
      _number(0),
      _source(Source::SavedOrder)
{
}

// Defined here, where SetItem and OrderPrinter are complete types, because the unique_ptr members
// need that to delete them. They free themselves after this body; the two lists are plain pointers
// and need the deletes.
OrderWindow::~OrderWindow()
{
    delete _phonesList;
    delete _list;
}

// ---- Widgets ------------------------------------------------------------------

Widget OrderWindow::createWorkArea(Widget parent)
{
    _ow_form = XtVaCreateWidget("ow_form", xmFormWidgetClass, parent, XmNtopAttachment,
                                XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                XmATTACH_FORM, nullptr);
    // The contacts are placed from the top, the destinations and buttons from the bottom, and the
    // list takes the room between. Each attachment names a sibling, so that sibling has to be
    // created first.
    Widget phones = createContacts(_ow_form);
    // Nothing reads the fields back, so they only show the directories.
    DestinationFields destinations = CreateDestinationFields(_ow_form, false);
    _fontsDestTF = destinations.fonts;
    _softwareDestTF = destinations.software;
    Widget lower = CreateSeparatorAbove(_ow_form, destinations.form);
    Widget buttons = createButtons(_ow_form, lower);
    Widget upper = CreateSeparatorAbove(_ow_form, buttons);

    // Only the window sets the selection: the list takes no pointer or keys.
    Arg args[3];
    XtSetArg(args[0], XmNselectionPolicy, XmBROWSE_SELECT);
    XtSetArg(args[1], XmNvisibleItemCount, 10);
    XtSetArg(args[2], XmNwidth, 260);
    _list = new ScrollingList(_ow_form, "list", args, 3);
    // The form's child is the scrolled window around the list, so the attachments go on the list's
    // parent.
    XtVaSetValues(XtParent(_list->widget()), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                  phones, XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, upper,
                  XmNbottomOffset, 10, nullptr);
    XtUninstallTranslations(_list->widget());
    // Without translations the user cannot cause this callback; it comes from XmListSelectPos()
    // called with True.
    XtAddCallback(_list->widget(), XmNbrowseSelectionCallback, setButtonStateCallback, this);
    _list->manage();

    XtAddCallback(_w, XmNpopupCallback, placeButtonsCallback, this);
    return _ow_form;
}

// The sales contacts at the top; returns the widget the order list goes below.
Widget OrderWindow::createContacts(Widget form)
{
    Widget label = XtVaCreateManagedWidget("phonesLabel", xmLabelWidgetClass, form,
                                           XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                           XmATTACH_FORM, XmNalignment, XmALIGNMENT_BEGINNING,
                                           nullptr);
    _phonesList = new PhonesList("phonesList");
    // The first region whole: its banner, then a contact with phone and fax.
    _phonesList->initialize(form, 6);
    Widget scrolled = XtParent(_phonesList->widget());
    // With no bottom attachment the contacts keep their own height and extra height goes to the
    // order list.
    XtVaSetValues(scrolled, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label,
                  XmNbottomAttachment, XmATTACH_NONE, nullptr);
    _phonesList->manage();
    return scrolled;
}

// Save & Close alone in the first row, above Close; Remove Item, Print
// Order... and Close in the second. The rows keep the same room above,
// between and below them. The buttons are spread over their row at the
// first pop-up, once the form's width is known.
Widget OrderWindow::createButtons(Widget form, Widget bottom)
{
    Widget buttonrc = XtVaCreateManagedWidget(
        "buttonrc", xmFormWidgetClass, form, XmNverticalSpacing, 15, XmNleftAttachment,
        XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
        XmNbottomWidget, bottom, nullptr);
    _saveClose = CreateOrderButton(buttonrc, "save_close", saveAndCloseCallback, this);
    _remove = CreateOrderButton(buttonrc, "remove", removeCallback, this);
    _print = CreateOrderButton(buttonrc, "print", printCallback, this);
    _close = CreateOrderButton(buttonrc, "close", closeCallback, this);

    XtVaSetValues(_saveClose, XmNtopAttachment, XmATTACH_FORM, nullptr);
    for (Widget button : {_remove, _print, _close})
        XtVaSetValues(button, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, _saveClose,
                      XmNbottomAttachment, XmATTACH_FORM, nullptr);
    const Widget buttons[] = {_saveClose, _remove, _print, _close};
    // The second row is the longer one, so room is kept for three buttons although four share the
    // width.
    ReserveRowWidth(buttonrc, GiveButtonsOneWidth(buttons, 4), 3);
    // Stays off until setButtonState() finds a selected row.
    XtSetSensitive(_remove, False);
    return buttonrc;
}

void OrderWindow::placeButtons()
{
    // Once is enough: the positions are fractions of the form's width, so the buttons move along
    // when it is resized. Xt removes a callback only when both the procedure and the client data
    // match those it was added with.
    XtRemoveCallback(_w, XmNpopupCallback, placeButtonsCallback, this);
    const Widget second[] = {_remove, _print, _close};
    SpreadButtons(second, 3, widthOf(_ow_form));
    int closeColumn = 0;
    // Read back after SpreadButtons() has set it, so that Save & Close starts at the same left
    // edge as Close below it.
    XtVaGetValues(_close, XmNleftPosition, &closeColumn, nullptr);
    XtVaSetValues(_saveClose, XmNleftPosition, closeColumn, nullptr);
}

// ---- Filling the window ----------------------------------------------------------

void OrderWindow::clearList()
{
    _rows.clear();
    // Until the next fill says otherwise, a save must not empty the request list.
    _source = Source::SavedOrder;
    if (_list)
        XmListDeleteAllItems(_list->widget());
    // With the list empty nothing is selected, so this turns Remove Item off.
    setButtonState();
}

// Takes ownership of the item. The widget does not change until showRows() is called, so a fill
// appends all its rows first.
void OrderWindow::appendRow(SetItem* item, unsigned long code)
{
    _rows.push_back(Row{std::unique_ptr<SetItem>(item), code});
}

std::string OrderWindow::itemName(int i) const
{
    // get_name() hands over an array, freed here with delete[]; null means there is no name to
    // show. The index must be from 0 to itemCount() - 1.
    std::unique_ptr<char[]> name(_rows[i].item->get_name());
    return name ? name.get() : DiscontinuedItemName;
}

// All rows at once; a filled order starts with its first row selected, so
// Remove Item works at once.
void OrderWindow::showRows()
{
    std::vector<XmString> strings;
    for (int i = 0; i < itemCount(); i++) {
        std::string text = NumberRowText(_rows[i].code, itemName(i).c_str());
        strings.push_back(XmStringCreateLocalized(const_cast<char*>(text.c_str())));
    }
    _list->items(strings.data(), static_cast<int>(strings.size()));
    for (XmString s : strings)
        XmStringFree(s);
    // List positions count from 1. True also runs the selection callback, which updates Remove
    // Item.
    if (!strings.empty())
        XmListSelectPos(_list->widget(), 1, True);
    // Needed for an empty list, where no selection callback comes.
    setButtonState();
}

void OrderWindow::initializeList(ProductList* requestList)
{
    // The request list keeps its items in product-code order.
    for (int k = 0; k < requestList->count(); k++) {
        // A null item ends the copy, and the rows taken up to there stay in the order.
        SetItem* requested = requestList->findSetItemInProductList(k);
        if (!requested)
            break;
        // The order gets its own SetItem on the same node, so it stays whole when save() empties
        // the request list.
        appendRow(new SetItem(requested->node()), requested->code());
    }
    _source = Source::RequestList;
    showRows();

    QenWindow* mainWindow = theQenApp->mainWindow();
    mainWindow->catalogList()->unmap();
    Widget shell = mainWindow->widget();
    // An unrealized shell has no X window to unmap. Unmapping in X alone leaves the widgets as
    // they are, so remapqen() only has to map the window again.
    if (XtIsRealized(shell))
        XUnmapWindow(XtDisplay(shell), XtWindow(shell));
}

// Unlike the overload for a new order, this one leaves the main window shown.
void OrderWindow::initializeList(const unsigned long* codes, int count)
{
    for (int i = 0; i < count; i++)
        appendRow(new SetItem(OrderedProductNode(codes[i])), codes[i]);
    _source = Source::SavedOrder;
    showRows();
}

void OrderWindow::orderNumber(uint16_t number)
{
    _number = number;
    char title[64];
    // The largest number gives "Pending Order 65535", 19 characters, well within the buffer.
    snprintf(title, sizeof title, "Pending Order %d", number);
    MsgWindow::title(title);
}

void OrderWindow::blockmanage()
{
    // Read again at every showing, since the window is reused and the setup's directories may have
    // changed in between.
    ShowSetupDestinations(_fontsDestTF, _softwareDestTF);
    XtSetSensitive(_close, True);
    // Sized before it is managed, so that it does not come up too narrow and then jump.
    FitWindowToLayout(_w);
    MsgWindow::manage();
}

// ---- Buttons --------------------------------------------------------------------------

void OrderWindow::setButtonState()
{
    if (!_list)
        return;
    int selected = 0;
    XtVaGetValues(_list->widget(), XmNselectedItemCount, &selected, nullptr);
    // Browse selection allows one row at most. In the impossible case the button keeps its state.
    if (selected > 1) {
        fprintf(stderr, "This can't happen, multiple items selected\n");
        return;
    }
    XtSetSensitive(_remove, selected == 1);
}

// Does not save. The rows and the number stay in place until the next clearList(). Mapping a main
// window that is already shown has no effect, so saved orders can take this path too.
void OrderWindow::close()
{
    unmanage();
    remapqen();
}

void OrderWindow::delete_window()
{
    // Takes the way of the Close button, because hiding this window alone would leave the main
    // window unmapped after a new order.
    close();
}

void OrderWindow::saveAndClose()
{
    // save() waits for OK on the dialogs it shows, so the window goes down only after its result
    // has been read.
    save();
    close();
}

// Undoes the hiding done by initializeList() for a new order, in the opposite sequence.
void OrderWindow::remapqen()
{
    QenWindow* mainWindow = theQenApp->mainWindow();
    Widget shell = mainWindow->widget();
    if (XtIsRealized(shell))
        XMapWindow(XtDisplay(shell), XtWindow(shell));
    mainWindow->catalogList()->map();
}

void OrderWindow::print()
{
    if (!_printer)
        _printer = std::make_unique<OrderPrinter>(_w, theQenApp);
    // The items are asked for during this call, after the printer, owner and payment dialogs, so
    // the function may use this object directly.
    _printer->print(_number, [this](std::vector<OrderFormItem>* items) {
        int shown = 0;
        XtVaGetValues(_list->widget(), XmNitemCount, &shown, nullptr);
        // The form must agree with what the window shows; false stops the print when the widget
        // and _rows differ in length.
        if (shown != itemCount()) {
            fprintf(stderr, "OrderWindow::print(): Serious problem, count != item_count\n");
            return false;
        }
        for (int i = 0; i < itemCount(); i++)
            items->push_back({itemCode(i), itemName(i)});
        return true;
    });
}

void OrderWindow::fileerror(const char* path)
{
    // errno is used before any dialog call can change it. Callers must likewise let nothing come
    // between the failed call and this one.
    std::string text = OrderFileErrorText(path, errno);
    int reply = 0;
    Widget dialog = theBlockErrorDialogManager->post(text.c_str(), &reply, setChoice1);
    theBlockErrorDialogManager->title("File Error");
    waitForReply(dialog, &reply);
}

// ---- Saving -------------------------------------------------------------------------

void OrderWindow::unlinkOrderFile(const std::string& path)
{
    // A missing file is no error, as an order emptied before its first save never had one.
    if (FileExists(path.c_str()) && unlink(path.c_str()) != 0)
        fileerror(path.c_str());
}

// The order is written as the pending file, then renamed to the processed
// file: every saved order is processed at once. The pending file is written
// whole under a temporary name first, so a failed write leaves no partial
// order; a failed rename leaves the complete pending file.
bool OrderWindow::save()
{
    const std::string qenDirectory = theQenApp->qenDirectory();
    const std::string pending = OrderFilePath(qenDirectory, OrderFolder::Pending, _number);
    const std::string processed = OrderFilePath(qenDirectory, OrderFolder::Processed, _number);

    if (_rows.empty()) {
        unlinkOrderFile(pending);
        unlinkOrderFile(processed);
        // The answer comes from the disk, so files that were never there count as success.
        return !FileExists(pending.c_str()) && !FileExists(processed.c_str());
    }

    // Busy until the files are written and the request list is emptied.
    busy();
    std::vector<unsigned long> products;
    for (const Row& row : _rows)
        products.push_back(row.code);

    // Both directories are prepared before anything is written, since the rename needs the
    // processed one to exist.
    for (OrderFolder folder : {OrderFolder::Pending, OrderFolder::Processed}) {
        std::string directory = OrderDirectory(qenDirectory, folder);
        MakeIntermediateDirectories(GetRootPath(directory.c_str()), directory.c_str());
    }
    // The report needs the errno of the call that failed.
    auto failed = [this](const std::string& path) {
        // normal() may change errno, so the value is carried across it. The busy state ends first,
        // because fileerror() waits for the user.
        int error = errno;
        normal();
        errno = error;
        fileerror(path.c_str());
        return false;
    };
    if (!WriteOrderFile(pending, time(nullptr), products))
        return failed(pending);
    // A processed file with this number is replaced, which is how a re-opened order is saved over
    // its earlier self.
    if (rename(pending.c_str(), processed.c_str()) != 0)
        return failed(processed);

    processedOrderSaved();
    // Reached only when the processed file is in place, so a failed save leaves the request list
    // as it was.
    if (_source == Source::RequestList)
        theQenApp->mainWindow()->removeAll();
    normal();

    char text[64];
    snprintf(text, sizeof text, "Saving processed order %d\n", _number);
    int reply = 0;
    Widget dialog = theInfoDialogManager->post(text, &reply, setChoice1);
    theInfoDialogManager->title("Quenmark");
    waitForReply(dialog, &reply);
    return true;
}

// A processed order now exists, so the Open Orders dialog can show them.
void OrderWindow::processedOrderSaved()
{
    theQenApp->openOrders()->processedOrderExists();
}

// ---- Removing a row ----------------------------------------------------------------

void OrderWindow::remove()
{
    int reply = 0;
    Widget question = theQuestionDialogManager->post(
        "Do you wish to permanently remove this from\nyour order?", &reply, setChoice1,
        setChoice2);
    theQuestionDialogManager->buttonNames("Yes", "No", "");
    theQuestionDialogManager->title("Quenmark");
    // Any answer but Yes keeps the row.
    if (waitForReply(question, &reply) != 1)
        return;

    Widget list = _list->widget();
    // Counted before the removal, because the test below compares a position in the old list.
    int rowCount = itemCount();
    int* positions = nullptr;
    int positionCount = 0;
    // On False nothing was selected and no array was allocated; otherwise the array is the
    // caller's to free.
    if (!XmListGetSelectedPos(list, &positions, &positionCount))
        return;
    std::vector<int> doomed(positions, positions + positionCount);
    XtFree(reinterpret_cast<char*>(positions));
    // Highest position first, so that an erase does not shift the rows still to go: for 2 and 4,
    // row 4 goes and row 2 is still at index 1.
    std::sort(doomed.rbegin(), doomed.rend());
    // The rows are the list's: the widget shows them again without these.
    for (int position : doomed)
        _rows.erase(_rows.begin() + (position - 1));
    int first = doomed.back();
    showRows();

    // With three rows, removing position 3 saves the other two and closes. Removing position 2
    // goes on below and selects the former third row, now at 2. In an order of one row nothing is
    // left, so save() removes its files.
    if (first == rowCount) {
        save();
        close();
        return;
    }
    XmListSelectPos(list, first, True);
}

// ---- Callbacks ----------------------------------------------------------------------

void OrderWindow::saveAndCloseCallback(Widget, XtPointer clientData, XtPointer)
{
    // Xt calls plain functions, so the window comes back as the client data given when the
    // callback was added.
    static_cast<OrderWindow*>(clientData)->saveAndClose();
}

void OrderWindow::removeCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<OrderWindow*>(clientData)->remove();
}

void OrderWindow::printCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<OrderWindow*>(clientData)->print();
}

void OrderWindow::closeCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<OrderWindow*>(clientData)->close();
}

void OrderWindow::setButtonStateCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<OrderWindow*>(clientData)->setButtonState();
}

void OrderWindow::placeButtonsCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<OrderWindow*>(clientData)->placeButtons();
}
