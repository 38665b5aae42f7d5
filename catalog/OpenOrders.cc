/*
 * Runs a modal dialog that lists the order files of the pending or the previous folder and opens
 * or deletes the selected one. initialize builds the widgets and must come before initializeLists,
 * which reads both folders into _pendNames and _prevNames and shows the pending ones. The pending
 * toggle is the only record of which list is up, and open, del and the button states ask it.
 * Opening reads the file's products and hands them to an order window after the dialog has gone
 * down. openall bypasses the dialog and gathers the products of both folders into one list.
 */
#include "OpenOrders.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

#include "CatalogHelpers.h"
#include "ErrorDialogManager.h"
#include "FileUtils.h"
#include "OrderFile.h"
#include "OrderWindow.h"
#include "PreviousOrderWindow.h"
#include "ProductList.h"
#include "QenApp.h"
#include "QenWindow.h"
#include "QuestionDialogManager.h"
#include "ReplyWord.h"
#include "ScrollingList.h"

namespace {

// The dialog's file paths are built with this name, while the lists are read through
// OrderDirectory; the two must lead to the same folders.
const char* folderName(bool pending)
{
    return pending ? "pend" : "prev";
}

// The order number of a listed name: the digits after "pend." or "prev.".
unsigned orderNumberOf(const std::string& name)
{
    // "pend.007" gives 7: base 10 is stated so that leading zeros do not make the number octal.
    // The name must have at least five characters, which isOrderFileName ensures for listed names.
    return static_cast<unsigned>(strtoul(name.c_str() + 5, nullptr, 10));
}

// The order-file names of a directory in the order it gives them.
std::vector<std::string> orderFileNames(const std::string& directory)
{
    std::vector<std::string> names;
    // A folder that is missing or cannot be opened counts as one without orders; nothing is
    // reported.
    if (!IsDirectory(directory.c_str()))
        return names;
    DIR* entries = opendir(directory.c_str());
    if (!entries)
        return names;
    // The names are copied into strings at once, because the next readdir may overwrite the entry.
    while (struct dirent* entry = readdir(entries))
        if (entry->d_name[0] != '.' && OpenOrders::isOrderFileName(entry->d_name))
            names.push_back(entry->d_name);
    closedir(entries);
    return names;
}

} // namespace

// The widgets stay null until initialize; processedOrderExists relies on that to tell whether
// there is a toggle to change.
OpenOrders::OpenOrders(const char* name)
    : UIComponent(name),
      _label(nullptr),
      _radiobox(nullptr),
      _pend(nullptr),
      _prev(nullptr),
      _delete(nullptr),
      _list(nullptr)
{
}

OpenOrders::~OpenOrders()
{
    delete _list;
}

// ---- The dialog ---------------------------------------------------------------

void OpenOrders::initialize()
{
    // A list left from a dialog that was destroyed has no widget any more.
    delete _list;
    // Cleared at once, so that the pointer never refers to the deleted list while the new dialog
    // is being built.
    _list = nullptr;

    XtCallbackRec okList[] = {{openCallback, this}, {nullptr, nullptr}};
    XtCallbackRec cancelList[] = {{cancelCallback, this}, {nullptr, nullptr}};
    Arg args[4];
    int n = 0;
    // Without this Motif would take the dialog down on OK by itself; it has to stay up when the
    // order cannot be read, so open and cancel unmanage it themselves.
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    XtSetArg(args[n], XmNokCallback, okList); n++;
    XtSetArg(args[n], XmNcancelCallback, cancelList); n++;
    // A template dialog has no buttons of its own accord: it makes OK and Cancel because their
    // callbacks are given at creation. okButton depends on this.
    _w = XmCreateTemplateDialog(theQenApp->mainWindow()->widget(),
                                const_cast<char*>(_name.c_str()), args, n);
    installDestroyHandler();

    _delete = XtVaCreateManagedWidget("delete", xmPushButtonWidgetClass, _w, nullptr);
    XtAddCallback(_delete, XmNactivateCallback, deleteCallback, this);
    createWorkArea();
}

void OpenOrders::createWorkArea()
{
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, _w, XmNverticalSpacing, 5,
                                          nullptr);
    _label = XtVaCreateManagedWidget("label", xmLabelWidgetClass, form, XmNtopAttachment,
                                     XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);

    // The toggles are created before the radio box is managed, so the form lays it out once at its
    // full size.
    Arg args[2];
    XtSetArg(args[0], XmNtopAttachment, XmATTACH_FORM);
    XtSetArg(args[1], XmNrightAttachment, XmATTACH_FORM);
    _radiobox = XmCreateRadioBox(form, const_cast<char*>("radiobox"), args, 2);
    _pend = XtVaCreateManagedWidget("pend", xmToggleButtonGadgetClass, _radiobox, XmNset, True,
                                    nullptr);
    _prev = XtVaCreateManagedWidget("prev", xmToggleButtonGadgetClass, _radiobox, nullptr);
    for (Widget toggle : {_pend, _prev})
        XtAddCallback(toggle, XmNvalueChangedCallback, toggleCallback, this);
    XtManageChild(_radiobox);

    // The list keeps its width whatever names it shows, so the dialog keeps
    // its size when it switches between the pending and previous orders.
    Arg listArgs[3];
    XtSetArg(listArgs[0], XmNvisibleItemCount, 10);
    XtSetArg(listArgs[1], XmNselectionPolicy, XmBROWSE_SELECT);
    XtSetArg(listArgs[2], XmNlistSizePolicy, XmCONSTANT);
    _list = new ScrollingList(form, "list", listArgs, 3);
    // The attachments go on the list's parent, not the list, because that is the child the form
    // lays out. The list fills the space below the label and left of the radio box.
    XtVaSetValues(XtParent(_list->widget()), XmNwidth, 120, XmNtopAttachment, XmATTACH_WIDGET,
                  XmNtopWidget, _label, XmNleftAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, _radiobox,
                  nullptr);
    // A double click on a name, or Return in the list, does the same as the OK button.
    XtAddCallback(_list->widget(), XmNdefaultActionCallback, openCallback, this);
    XtAddCallback(_list->widget(), XmNbrowseSelectionCallback, setButtonStateCallback, this);
    _list->manage();
}

Widget OpenOrders::okButton() const
{
    return XmMessageBoxGetChild(_w, XmDIALOG_OK_BUTTON);
}

// Reads both folders afresh, so call it before each showing of the dialog to pick up orders
// written since.
void OpenOrders::initializeLists()
{
    const std::string qenDirectory = theQenApp->qenDirectory();
    _pendNames = getCurrentOrders(OrderDirectory(qenDirectory, OrderFolder::Pending));
    _prevNames = getCurrentOrders(OrderDirectory(qenDirectory, OrderFolder::Processed));
    // Setting the toggle notifies only when its state changes; the
    // pending list is shown either way.
    XmToggleButtonGadgetSetState(_prev, False, False);
    // Set before show, because setButtonState, which show calls, reads this toggle to decide about
    // the delete button.
    XmToggleButtonGadgetSetState(_pend, True, False);
    show(Which::Pending);
    XtSetSensitive(_prev, !_prevNames.empty());
}

// Harmless before initialize has made the toggle.
void OpenOrders::processedOrderExists()
{
    if (_prev)
        XtSetSensitive(_prev, True);
}

bool OpenOrders::pendingShown() const
{
    return XmToggleButtonGadgetGetState(_pend);
}

void OpenOrders::toggle(Widget toggle)
{
    // The radio box also reports the toggle that went off.
    if (!XmToggleButtonGadgetGetState(toggle))
        return;
    show(toggle == _pend ? Which::Pending : Which::Processed);
}

// Fills the list from the names already in memory, without reading the disc, then brings the
// label, the selection and the buttons into line with it.
void OpenOrders::show(Which which)
{
    const std::vector<std::string>& names = which == Which::Pending ? _pendNames : _prevNames;
    std::vector<XmString> strings;
    for (const std::string& name : names)
        strings.push_back(XmStringCreateLocalized(const_cast<char*>(name.c_str())));
    // An empty list keeps its old selection: deselect first.
    XmListDeselectAllItems(_list->widget());
    _list->items(strings.data(), static_cast<int>(strings.size()));
    for (XmString s : strings)
        XmStringFree(s);

    XmString label = XmStringCreateLocalized(const_cast<char*>(
        which == Which::Pending ? "Pending Order List" : "Previous Order List"));
    XtVaSetValues(_label, XmNlabelString, label, nullptr);
    XmStringFree(label);

    XtSetSensitive(_delete, which == Which::Pending);
    // Positions count from 1. The True makes the list run its browse callback, as if the user had
    // clicked the first name.
    if (!names.empty())
        XmListSelectPos(_list->widget(), 1, True);
    // Needed for an empty list, where nothing is selected and so no callback runs: OK and delete
    // then go insensitive.
    setButtonState();
}

// OK needs a selection; delete needs a selection and the pending list. With a previous order
// selected, OK is sensitive and delete is not.
void OpenOrders::setButtonState()
{
    int selected = 0;
    XtVaGetValues(_list->widget(), XmNselectedItemCount, &selected, nullptr);
    XtSetSensitive(okButton(), selected > 0);
    XtSetSensitive(_delete, selected > 0 && pendingShown());
}

// Browse selection allows one item at most, so the first is the answer; an empty string means
// nothing is selected. The table fetched belongs to the list widget and must not be freed here.
std::string OpenOrders::selectedName() const
{
    XmStringTable selected = nullptr;
    int count = 0;
    XtVaGetValues(_list->widget(), XmNselectedItems, &selected, XmNselectedItemCount, &count,
                  nullptr);
    return count > 0 ? XmStringToText(selected[0]) : std::string();
}

// ---- Order directories ----------------------------------------------------------

bool OpenOrders::isOrderFileName(const char* name)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The length is tested first, so the indexes after it stay inside the name. Exactly three
    // digits are required: "pend.012" passes, "pend.12" and "pend.0123" do not. Order numbers
    // therefore lie between 0 and 999.
    return strlen(name) == 8 && name[0] == 'p' && (name[1] == 'e' || name[1] == 'r') &&
           (name[2] == 'n' || name[2] == 'e') && (name[3] == 'd' || name[3] == 'v') &&
           name[4] == '.' && digit(name[5]) && digit(name[6]) && digit(name[7]);
}

// Comparing text gives the numeric order within a folder because the digits are padded to three:
// "pend.009" comes before "pend.010".
int OpenOrders::compareOrderNames(const std::string& a, const std::string& b)
{
    return strcmp(a.c_str(), b.c_str());
}

// Compares instead of subtracting: the values are unsigned, so 3 - 5 would wrap to a huge number
// rather than go negative.
int OpenOrders::compareOrderItems(unsigned long a, unsigned long b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

std::vector<std::string> OpenOrders::getCurrentOrders(const std::string& directory)
{
    std::vector<std::string> names = orderFileNames(directory);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return compareOrderNames(a, b) < 0;
    });
    return names;
}

// Gives full paths in the order the directory yields them, unsorted; openall can use that because
// it sorts the products afterwards.
std::vector<std::string> OpenOrders::getOrderedFiles(const std::string& directory)
{
    std::vector<std::string> paths;
    for (const std::string& name : orderFileNames(directory))
        paths.push_back(directory + "/" + name);
    return paths;
}

// ---- Opening ------------------------------------------------------------------------

void OpenOrders::showError(const std::string& text)
{
    // The dialog's callback writes the answer through this address, so the function must not
    // return before the wait is over.
    int reply = 0;
    Widget dialog = theBlockErrorDialogManager->post(text.c_str(), &reply, setChoice1);
    theBlockErrorDialogManager->title("Error");
    waitForReply(dialog, &reply);
}

// On failure the reason has been shown and *products is left as it was; callers only have to give
// up.
bool OpenOrders::readOrder(const std::string& path, std::vector<unsigned long>* products)
{
    OrderFileContents order;
    switch (ReadOrderFile(path, &order)) {
    case OrderReadResult::Read:
        *products = std::move(order.products);
        return true;
    case OrderReadResult::CannotOpen:
        // errno still has to be the one from the failed open, so no other call may come between.
        showError(OrderFileErrorText(path, errno));
        return false;
    case OrderReadResult::NoHeader:
        showError(OrderFileDamagedText);
        return false;
    }
    return false;
}

void OpenOrders::open()
{
    if (pendingShown())
        openpend();
    else
        openprev();
}

// The selected order's number and items; false when nothing is selected
// or the file cannot be read (which has been shown).
bool OpenOrders::readSelected(bool pending, unsigned* number,
                              std::vector<unsigned long>* products)
{
    std::string name = selectedName();
    if (name.empty())
        return false;
    *number = orderNumberOf(name);
    // With pending order 7 this ends in "/pend/pend.007".
    std::string path =
        std::string(theQenApp->qenDirectory()) + "/" + folderName(pending) + "/" + name;
    if (!FileExists(path.c_str()))
        showError(path + " does not exist\n");
    return readOrder(path, products);
}

void OpenOrders::openpend()
{
    busy();
    unsigned number = 0;
    std::vector<unsigned long> products;
    // Nothing has been changed yet, so after a failure the dialog stays up with its selection and
    // the user can choose another order.
    if (!readSelected(true, &number, &products)) {
        normal();
        return;
    }
    OrderWindow* window = theQenApp->orderWindow();
    window->clearList();
    window->initializeList(products.data(), static_cast<int>(products.size()));
    // The narrowing loses nothing, since a listed number has three digits.
    window->orderNumber(static_cast<uint16_t>(number));
    normal();
    // The dialog is application modal and would keep input from the order window, so it goes down
    // first. The main window is then hidden as well, before the order window comes up.
    unmanage();
    unmapqen();
    window->blockmanage();
}

// Same steps as openpend, but the previous order window is used and the main window stays mapped.
void OpenOrders::openprev()
{
    busy();
    unsigned number = 0;
    std::vector<unsigned long> products;
    if (!readSelected(false, &number, &products)) {
        normal();
        return;
    }
    PreviousOrderWindow* window = theQenApp->previousOrderWindow();
    window->clearList();
    window->initializeList(products.data(), static_cast<int>(products.size()));
    window->orderNumber(static_cast<uint16_t>(number));
    normal();
    unmanage();
    window->blockmanage();
}

// The dialog is not shown for this: the main window asks for it, so its
// cursor shows the wait.
void OpenOrders::openall()
{
    QenWindow* mainWindow = theQenApp->mainWindow();
    mainWindow->busy();
    const std::string qenDirectory = theQenApp->qenDirectory();
    std::vector<std::string> paths =
        getOrderedFiles(OrderDirectory(qenDirectory, OrderFolder::Pending));
    for (const std::string& path :
         getOrderedFiles(OrderDirectory(qenDirectory, OrderFolder::Processed)))
        paths.push_back(path);

    std::vector<unsigned long> items;
    // One unreadable file ends the whole request: its error is shown, the cursor is restored and
    // no partial list appears.
    for (const std::string& path : paths) {
        std::vector<unsigned long> products;
        if (!readOrder(path, &products)) {
            mainWindow->normal();
            return;
        }
        items.insert(items.end(), products.begin(), products.end());
    }
    // A product ordered twice stays twice: each row stands for one order.
    std::stable_sort(items.begin(), items.end(), [](unsigned long a, unsigned long b) {
        return compareOrderItems(a, b) < 0;
    });

    PreviousOrderWindow* window = theQenApp->previousOrderWindow();
    window->clearList();
    window->initializeList(items.data(), static_cast<int>(items.size()));
    // The list belongs to no single order, so this constant stands in place of a number.
    window->orderNumber(PreviousOrderWindow::AllOrders);
    mainWindow->normal();
    window->blockmanage();
}

// ---- Deleting and the other buttons ----------------------------------------------

void OpenOrders::del()
{
    busy();
    std::string name = selectedName();
    if (name.empty()) {
        normal();
        return;
    }
    // The fixed text takes 46 characters with its newline, and an unsigned of 32 bits adds at most
    // 10, so 96 is ample.
    char text[96];
    snprintf(text, sizeof text, "Are you sure you want to delete order number %u\n",
             orderNumberOf(name));
    int reply = 0;
    Widget question = theQuestionDialogManager->post(text, &reply, setChoice1, setChoice2);
    theQuestionDialogManager->buttonNames("Yes", "No", "");
    theQuestionDialogManager->title("Quenmark");
    // 1 is the first button, "Yes"; with other answers the file is kept.
    if (waitForReply(question, &reply) != 1) {
        normal();
        return;
    }

    bool pending = pendingShown();
    std::string path = std::string(theQenApp->qenDirectory()) + "/" + folderName(pending) + "/" + name;
    if (FileExists(path.c_str())) {
        if (unlink(path.c_str()) != 0) {
            showError(OrderFileErrorText(path, errno));
        } else {
            // Read again, so that no later view of the dialog shows the
            // deleted order.
            const std::string qenDirectory = theQenApp->qenDirectory();
            _pendNames = getCurrentOrders(OrderDirectory(qenDirectory, OrderFolder::Pending));
            _prevNames = getCurrentOrders(OrderDirectory(qenDirectory, OrderFolder::Processed));
            // show must follow the new reading, for the list widget still holds the deleted name.
            // It selects the first remaining order, or turns OK and delete off when none is left.
            show(pending ? Which::Pending : Which::Processed);
        }
    }
    normal();
}

void OpenOrders::cancel()
{
    unmanage();
}

// Hides the main window without destroying it; its catalog list is unmapped separately, before the
// shell.
void OpenOrders::unmapqen()
{
    QenWindow* mainWindow = theQenApp->mainWindow();
    mainWindow->catalogList()->unmap();
    Widget shell = mainWindow->widget();
    // Before it is realized a widget has no X window that could be unmapped.
    if (XtIsRealized(shell))
        XUnmapWindow(XtDisplay(shell), XtWindow(shell));
}

// ---- Callbacks ----------------------------------------------------------------------

void OpenOrders::openCallback(Widget, XtPointer clientData, XtPointer)
{
    // Xt calls plain functions, so these static callbacks get the object back from the client
    // data, which was this at registration.
    static_cast<OpenOrders*>(clientData)->open();
}

void OpenOrders::cancelCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<OpenOrders*>(clientData)->cancel();
}

void OpenOrders::deleteCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<OpenOrders*>(clientData)->del();
}

void OpenOrders::toggleCallback(Widget w, XtPointer clientData, XtPointer)
{
    // Both toggles share this callback; the widget passed on tells which one changed.
    static_cast<OpenOrders*>(clientData)->toggle(w);
}

void OpenOrders::setButtonStateCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<OpenOrders*>(clientData)->setButtonState();
}
