/*
 * Keeps the rows on show as plain strings and turns each selection into places in that array, so a
 * choice is read from the strings and not from the list widget. At the order's own level the rows
 * match the stored items and codes place by place; opening a set records its node at the next
 * stack level and replaces the rows, and "[..]" steps back down. Each change of rows or level ends
 * in a fresh setting of the buttons, which reads both, so the two are updated first. Installing
 * gathers rows from the same strings, hands them on with the two directories and lists each row
 * reported back once.
 */
#include "PreviousOrderWindow.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CatalogHelpers.h"
#include "CatalogReader.h"
#include "ErrorDialogManager.h"
#include "OrderFile.h"
#include "OrderInstallRun.h"
#include "OrderPrinter.h"
#include "OrderWindow.h"
#include "OrderWindowParts.h"
#include "QenApp.h"
#include "ScrollingList.h"
#include "SetItem.h"
#include "SoftwareSetup.h"

namespace {

// The row that goes back up one level.
const char* const UpRow = "[..]";

// The buttons are placed for a window of this width.
const int LayoutWidth = 600;

// Asks the widget for its present width; the value starts at 0 so that it is defined even if the
// widget sets nothing.
Dimension widthOf(Widget w)
{
    Dimension width = 0;
    XtVaGetValues(w, XmNwidth, &width, nullptr);
    return width;
}

// XmTextFieldGetString hands over a copy that the caller must free with XtFree, so the text is
// moved into a string first. A null result counts as an empty field.
std::string fieldText(Widget field)
{
    char* text = XmTextFieldGetString(field);
    std::string value = text ? text : "";
    XtFree(text);
    return value;
}

// The item's own code is used only when it has both a node and a name; otherwise the row keeps the
// number as it was ordered. A missing name becomes DiscontinuedItemName, so a number without a
// product still gets a row. The name is an array that this function owns and frees.
std::string rowText(SetItem& item, unsigned long code)
{
    std::unique_ptr<char[]> name(item.get_name());
    return NumberRowText(item.node() != CD_NULL && name ? item.code() : code,
                         name ? name.get() : DiscontinuedItemName);
}

// A set that cannot be opened is told about without waiting for the OK.
void ignoreReply(void*) {}

void refuseToOpen(const char* text)
{
    theErrorDialogManager->post(text, nullptr, ignoreReply);
    theErrorDialogManager->title("Error");
}

// Packages count as sets here, so they can be opened like the two kinds of set. Any other kind is
// a single item.
bool isSet(const CDInfo& info)
{
    return info.WhatAmI == CD_SET_OF_ITEMS || info.WhatAmI == CD_SET_OF_SETS ||
           info.WhatAmI == CD_PACKAGE;
}

} // namespace

// No widgets are made here. A null _list is how clearList and setButtonState tell that the work
// area does not exist yet, so it must stay null until createWorkArea fills it.
PreviousOrderWindow::PreviousOrderWindow(const char* name)
    : MsgWindow(name),
      _list(nullptr),
      _installedList(nullptr),
      _fontsDestTF(nullptr),
      _softwareDestTF(nullptr),
      _install(nullptr),
      _installAll(nullptr),
      _openSet(nullptr),
      _print(nullptr),
      _close(nullptr),
      _level(0),
      _number(0)
{
    std::fill(_stack, _stack + StackSize, static_cast<uint16_t>(CD_NULL));
}

// The two lists are plain owning pointers and are deleted here; the items and the printer free
// themselves through their unique_ptrs. Deleting a list that was never made is harmless, since the
// pointer is null.
PreviousOrderWindow::~PreviousOrderWindow()
{
    delete _list;
    delete _installedList;
}

// ---- Widgets ------------------------------------------------------------------

Widget PreviousOrderWindow::createWorkArea(Widget parent)
{
    // The form is filled from the bottom up: destination fields, separator, buttons, second
    // separator. Each part is attached to the one below it, which therefore has to exist first.
    // The two lists come last and take the height left between their labels and the upper
    // separator.
    Widget form = XtVaCreateWidget("pow_form", xmFormWidgetClass, parent, XmNwidth, LayoutWidth,
                                   XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                   XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                   XmNrightAttachment, XmATTACH_FORM, nullptr);
    DestinationFields destinations = CreateDestinationFields(form, true);
    _fontsDestTF = destinations.fonts;
    _softwareDestTF = destinations.software;
    Widget buttons = createButtons(form, CreateSeparatorAbove(form, destinations.form));
    Widget upper = CreateSeparatorAbove(form, buttons);

    Widget listLabel = XtVaCreateManagedWidget(
        "listLabel", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
        XmATTACH_FORM, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    Widget installedLabel = XtVaCreateManagedWidget(
        "installedListLabel", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
        XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 51, XmNalignment,
        XmALIGNMENT_BEGINNING, nullptr);
    // Each label heads its half of the window; a font wider than the one
    // the layout was made for widens the window rather than overlap them.
    Dimension widest = std::max(widthOf(listLabel), widthOf(installedLabel));
    // Each list has 49 hundredths of the width, and the label is reckoned at 48 to leave a little
    // room. A label of 288 gives 28800 / 48 = 600 and changes nothing; one of 300 gives 625, so
    // the form is widened to 625.
    if (widest * 100 / 48 > LayoutWidth)
        XtVaSetValues(form, XmNwidth, static_cast<Dimension>(widest * 100 / 48), nullptr);

    _list = createList(form, "list", listLabel, upper, XmEXTENDED_SELECT);
    // Attachments work only on direct children of the form, and the list widget sits inside a
    // scrolled window, so they are set on its parent. Ending at 49 while the other list starts at
    // 51 leaves a gap in the middle.
    XtVaSetValues(XtParent(_list->widget()), XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 49, nullptr);
    // Every change of selection sets the buttons anew, and a double click does the same as Open
    // Set. Extended selection lets several rows be installed at once, which is why openSet has to
    // check that just one is selected.
    XtAddCallback(_list->widget(), XmNextendedSelectionCallback, setButtonStateCallback, this);
    XtAddCallback(_list->widget(), XmNdefaultActionCallback, openSetCallback, this);

    _installedList = createList(form, "installedList", installedLabel, upper, XmBROWSE_SELECT);
    XtVaSetValues(XtParent(_installedList->widget()), XmNleftAttachment, XmATTACH_POSITION,
                  XmNleftPosition, 51, XmNrightAttachment, XmATTACH_FORM, nullptr);
    // The button states depend on the left list alone, so a click in this list only computes them
    // again and does not make its row the one to install.
    XtAddCallback(_installedList->widget(), XmNbrowseSelectionCallback, setButtonStateCallback,
                  this);
    return form;
}

// Makes one of the two lists and fixes its top and bottom; the caller adds the left and right
// attachments. The list is returned as an owning pointer, which the destructor deletes.
ScrollingList* PreviousOrderWindow::createList(Widget form, const char* name, Widget label,
                                               Widget bottom, unsigned char policy)
{
    Arg args[2];
    XtSetArg(args[0], XmNvisibleItemCount, 10);
    XtSetArg(args[1], XmNselectionPolicy, policy);
    auto* list = new ScrollingList(form, name, args, 2);
    XtVaSetValues(XtParent(list->widget()), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                  label, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, bottom,
                  XmNbottomOffset, 10, nullptr);
    list->manage();
    return list;
}

// Install and Install all in the first row, Open Set, Print Order... and
// Close in the second, all of one width and placed for the window's
// fixed width.
Widget PreviousOrderWindow::createButtons(Widget form, Widget bottom)
{
    Widget buttonrc = XtVaCreateManagedWidget(
        "buttonrc", xmFormWidgetClass, form, XmNverticalSpacing, 15, XmNleftAttachment,
        XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
        XmNbottomWidget, bottom, XmNbottomOffset, 15, nullptr);
    _install = CreateOrderButton(buttonrc, "install", installCallback, this);
    _installAll = CreateOrderButton(buttonrc, "install_all", installAllCallback, this);
    _openSet = CreateOrderButton(buttonrc, "open_set", openSetCallback, this);
    _print = CreateOrderButton(buttonrc, "print", printCallback, this);
    _close = CreateOrderButton(buttonrc, "close", closeCallback, this);

    const Widget first[] = {_install, _installAll};
    const Widget second[] = {_openSet, _print, _close};
    for (Widget button : first)
        XtVaSetValues(button, XmNtopAttachment, XmATTACH_FORM, nullptr);
    // The second row hangs below Install and is also tied to the bottom of the form, so together
    // the two rows set the height of the button area.
    for (Widget button : second)
        XtVaSetValues(button, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, _install,
                      XmNbottomAttachment, XmATTACH_FORM, nullptr);

    const Widget all[] = {_install, _installAll, _openSet, _print, _close};
    Dimension width = GiveButtonsOneWidth(all, 5);

    // Left edges are found by centring each button on a point of the 600 wide layout and turning
    // the result into hundredths. With a width of 100, half is 50 and the first row gets (200 -
    // 50) * 100 / 600 = 25 and (400 - 50) * 100 / 600 = 58, then moved one outwards to 24 and 59.
    int half = width / 2;
    for (int k = 0; k < 2; k++) {
        int left = ((k + 1) * 200 - half) * 100 / LayoutWidth;
        XtVaSetValues(first[k], XmNleftPosition, k == 0 ? left - 1 : left + 1, nullptr);
    }
    // Here the centres are 150, 300 and 450. A width of 100 gives 16, 41 and 66, and the outer two
    // are moved ten outwards to 6 and 76.
    for (int c = 0; c < 3; c++) {
        int left = ((c + 1) * 150 - half) * 100 / LayoutWidth;
        XtVaSetValues(second[c], XmNleftPosition, c == 0 ? left - 10 : c == 2 ? left + 10 : left,
                      nullptr);
    }
    // Nothing is selected and no order is loaded yet. setButtonState enables these three later;
    // Install all and Close are not touched by it and stay usable.
    for (Widget button : {_install, _openSet, _print})
        XtSetSensitive(button, False);
    return buttonrc;
}

// ---- Filling the window ----------------------------------------------------------

void PreviousOrderWindow::clearList()
{
    // The strings and the widget's rows are emptied together, as places in one are used as places
    // in the other. Clearing _listed lets the next order list its rows as installed again, even
    // those at the same places. The widget test allows a call before the work area is made.
    _listed.clear();
    _items.clear();
    _codes.clear();
    _shown.clear();
    _level = 0;
    if (_list) {
        XmListDeleteAllItems(_list->widget());
        XmListDeleteAllItems(_installedList->widget());
    }
    setButtonState();
}

// Builds _items and _codes with one entry per number, in the order given, so a number ordered
// twice has two rows. Install and print rely on both arrays matching the rows by index. The list
// widget must already exist, because the rows are shown at once.
void PreviousOrderWindow::initializeList(const unsigned long* codes, int count)
{
    _items.clear();
    _codes.assign(codes, codes + count);
    for (unsigned long code : _codes)
        _items.push_back(std::make_unique<SetItem>(OrderedProductNode(code)));
    reinitializeList();
}

void PreviousOrderWindow::reinitializeList()
{
    std::vector<std::string> rows;
    for (size_t i = 0; i < _items.size(); i++)
        rows.push_back(rowText(*_items[i], _codes[i]));
    // The level must be 0 before the rows are shown, since showRows sets the buttons and Print
    // depends on the level.
    _level = 0;
    showRows(rows);
}

// _shown is replaced before anything else because setButtonState, called at the end, looks the
// selection up in it. The old selection is dropped first, so no place chosen among the old rows is
// applied to the new ones. The XmStrings belong to this function and are freed once the list has
// been filled.
void PreviousOrderWindow::showRows(const std::vector<std::string>& rows)
{
    _shown = rows;
    std::vector<XmString> strings;
    for (const std::string& row : rows)
        strings.push_back(XmStringCreateLocalized(const_cast<char*>(row.c_str())));
    XmListDeselectAllItems(_list->widget());
    _list->items(strings.data(), static_cast<int>(strings.size()));
    for (XmString s : strings)
        XmStringFree(s);
    setButtonState();
}

void PreviousOrderWindow::orderNumber(uint16_t number)
{
    _number = number;
    // The number is stored in this case too, so print passes on AllOrders like any other order
    // number.
    if (number == AllOrders) {
        MsgWindow::title("[All Orders]");
        return;
    }
    char title[64];
    snprintf(title, sizeof title, "Previous Order %d", number);
    MsgWindow::title(title);
}

// Goes back to the order's level and drops the selection but does not refill the list, so
// initializeList must have put the order's rows there beforehand. The destinations are written to
// the fields anew each time, replacing what was typed during an earlier showing.
void PreviousOrderWindow::blockmanage()
{
    _level = 0;
    XmListDeselectAllItems(_list->widget());
    setButtonState();
    // What the fields hold when Install is pressed is where the items go.
    ShowSetupDestinations(_fontsDestTF, _softwareDestTF);
    FitWindowToLayout(_w);
    MsgWindow::manage();
}


// The selected rows' places, from 0, in list order.
std::vector<int> PreviousOrderWindow::selectedIndexes() const
{
    int* positions = nullptr;
    int count = 0;
    std::vector<int> indexes;
    // Motif counts list positions from 1 and allocates the array only when it returns True, so it
    // is freed only then. Without a selection the result is empty.
    if (XmListGetSelectedPos(_list->widget(), &positions, &count)) {
        for (int i = 0; i < count; i++)
            indexes.push_back(positions[i] - 1);
        XtFree(reinterpret_cast<char*>(positions));
    }
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

// ---- Sets -----------------------------------------------------------------------------

void PreviousOrderWindow::showMembers(uint16_t node)
{
    // The caller sets _level first, because the node is recorded at that level and showRows reads
    // the level for Print. Members are numbered from 1 and row 0 is "[..]", so member i stands at
    // row i. If the node cannot be read, the rows and the stack stay as they are.
    CDInfo info;
    if (CatalogNodeInfo(node, &info) != 0)
        return;
    std::vector<std::string> rows = {UpRow};
    for (int i = 1; i <= info.members; i++) {
        SetItem member(CatalogMember(node, i));
        rows.push_back(rowText(member, member.code()));
    }
    _stack[_level] = node;
    showRows(rows);
}

void PreviousOrderWindow::openSet()
{
    std::vector<int> selected = selectedIndexes();
    if (selected.size() != 1) {
        fprintf(stderr, "This shouldn't happen, exactly one item not selected\n");
        return;
    }
    std::string text = _shown[selected[0]];
    if (text == UpRow) {
        // Opening set A and then set B inside it leaves A at entry 1 and B at entry 2. The first
        // "[..]" lowers the level to 1 and shows A again; the second lowers it to 0, where the
        // rows come from the order's items and not from the stack.
        if (--_level <= 0) {
            reinitializeList();
            return;
        }
        showMembers(_stack[_level]);
        return;
    }

    // The product is found again from the number in the row's text, which works alike for the
    // order's rows and for members of a set.
    uint16_t node = OrderedProductNode(get_code(text.c_str()));
    CDInfo info;
    if (node == CD_NULL || CatalogNodeInfo(node, &info) != 0) {
        refuseToOpen("Unable to open this item");
        return;
    }
    if (!isSet(info)) {
        setButtonState();  // a single item has nothing to open
        return;
    }
    // The stack holds the order's level and StackSize - 1 set levels.
    if (_level + 1 >= StackSize) {
        refuseToOpen("Unable to open this item: its sets are nested too deeply to be shown here");
        return;
    }
    _level++;
    showMembers(node);
}

// Install needs at least one selected row and Open Set exactly one that can be opened. With
// several rows selected "[..]" may be among them; that is allowed here because install passes over
// it. Before the widgets exist there is nothing to set.
void PreviousOrderWindow::setButtonState()
{
    if (!_list)
        return;
    std::vector<int> selected = selectedIndexes();
    if (selected.empty()) {
        XtSetSensitive(_openSet, False);
        XtSetSensitive(_install, False);
    } else if (selected.size() > 1) {
        XtSetSensitive(_openSet, False);
        XtSetSensitive(_install, True);
    } else {
        std::string text = _shown[selected[0]];
        if (text == UpRow) {
            XtSetSensitive(_openSet, True);
            XtSetSensitive(_install, False);
        } else {
            uint16_t node = OrderedProductNode(get_code(text.c_str()));
            CDInfo info;
            if (node == CD_NULL || CatalogNodeInfo(node, &info) != 0)
                return;  // a discontinued item: the buttons stay as they were
            XtSetSensitive(_openSet, isSet(info));
            XtSetSensitive(_install, True);
        }
    }
    XtSetSensitive(_print, _level == 0);
}

// ---- Installing ------------------------------------------------------------------------

void PreviousOrderWindow::install(int all)
{
    // Both paths give places in _shown, so the rest does not care whether rows were selected or
    // all were taken. The early return for an empty selection has to call normal() itself to end
    // the busy state.
    busy();
    std::vector<int> indexes;
    if (all) {
        for (int i = 0; i < static_cast<int>(_shown.size()); i++)
            indexes.push_back(i);
    } else {
        indexes = selectedIndexes();
        if (indexes.empty()) {
            setButtonState();
            normal();
            return;
        }
    }

    std::vector<OrderInstallRow> rows;
    for (int index : indexes) {
        unsigned long code = get_code(_shown[index].c_str());
        // A text that yields no product number is passed over. Nothing else in this loop would
        // keep "[..]" out when all rows of an opened set are taken.
        if (code == 0)
            continue;
        // The order's own rows keep their items; a set's rows are found again.
        uint16_t node = _level == 0 ? _items[index]->node() : OrderedProductNode(code);
        rows.push_back({code, node, _shown[index], index});
    }
    std::string fonts, software;
    destinations(&fonts, &software);
    // The row carries its place in _shown, and the callback uses it together with the current
    // level to decide whether to list it. The text added is the row exactly as it was shown.
    InstallOrderedRows(_w, rows, fonts, software, [this](const OrderInstallRow& row) {
        if (takeFirstListing(row.index)) {
            XmString text = XmStringCreateLocalized(const_cast<char*>(row.text.c_str()));
            _installedList->addItem(text);
            XmStringFree(text);
        }
    });
    setButtonState();
    normal();
}

// What the fields hold, or the setup's directories for empty fields.
void PreviousOrderWindow::destinations(std::string* fonts, std::string* software) const
{
    SoftwareSetup* setup = theQenApp->softwareSetup();
    *fonts = fieldText(_fontsDestTF);
    if (fonts->empty())
        *fonts = setup->destination();
    *software = fieldText(_softwareDestTF);
    if (software->empty())
        *software = setup->caDestination();
}

// Whether the row has been listed as installed: each row is listed once,
// however often it is installed.
bool PreviousOrderWindow::takeFirstListing(int index)
{
    // Despite its name this holds a node: the set on show, or CD_NULL for the order's own rows.
    // Installing order row 2 twice gives the pair {CD_NULL, 2} both times; the first insert
    // succeeds and returns true, the second finds it there and returns false. Row 2 of a set has a
    // different pair and is listed separately.
    uint16_t level = _level == 0 ? static_cast<uint16_t>(CD_NULL) : _stack[_level];
    return _listed.insert({level, index}).second;
}

// ---- Closing and printing --------------------------------------------------------------

void PreviousOrderWindow::close()
{
    // The window is only hidden. Its rows, level and installed list stay in memory until clearList
    // or the next filling.
    unmanage();
    OrderWindow::remapqen();
}

// Closing from the window frame takes the same path as the Close button, so remapqen is called
// either way.
void PreviousOrderWindow::delete_window()
{
    close();
}

// The order's own rows: Print is offered only at the order's level.
void PreviousOrderWindow::print()
{
    // Made at the first print, when _w exists, and kept for later ones.
    if (!_printer)
        _printer = std::make_unique<OrderPrinter>(_w, theQenApp);
    _printer->print(_number, [this](std::vector<OrderFormItem>* items) {
        int shown = 0;
        XtVaGetValues(_list->widget(), XmNitemCount, &shown, nullptr);
        // The items are printed only if they are what the list shows. An opened set, or a row
        // count that differs from the number of items, makes the callback return false and add
        // nothing.
        if (_level != 0 || shown != static_cast<int>(_items.size())) {
            fprintf(stderr,
                    "PreviousOrderWindow::print(): Serious problem, count != item_count\n");
            return false;
        }
        for (size_t i = 0; i < _items.size(); i++) {
            std::unique_ptr<char[]> name(_items[i]->get_name());
            // The number printed is the one that was ordered, paired by index with the item's
            // name.
            items->push_back({_codes[i], name ? name.get() : DiscontinuedItemName});
        }
        return true;
    });
}

// ---- Callbacks ----------------------------------------------------------------------

void PreviousOrderWindow::installCallback(Widget, XtPointer clientData, XtPointer)
{
    // Xt calls plain functions, so the window itself is passed as client data when the callback is
    // added and is cast back here. The same holds for the callbacks below.
    static_cast<PreviousOrderWindow*>(clientData)->install(0);
}

void PreviousOrderWindow::installAllCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<PreviousOrderWindow*>(clientData)->install(1);
}

void PreviousOrderWindow::openSetCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<PreviousOrderWindow*>(clientData)->openSet();
}

void PreviousOrderWindow::printCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<PreviousOrderWindow*>(clientData)->print();
}

void PreviousOrderWindow::closeCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<PreviousOrderWindow*>(clientData)->close();
}

void PreviousOrderWindow::setButtonStateCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<PreviousOrderWindow*>(clientData)->setButtonState();
}
