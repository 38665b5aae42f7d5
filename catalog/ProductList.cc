/*
 * Shows the members of a catalog set, or the rows of the request list, sorted either by number or
 * by name. Each item is entered in one item array and in two arrays of text and code, one per sort
 * order; a row's place picks a pair, the pair's code picks the item. Inserting leaves the pairs
 * unsorted, so sorting and showing must follow before rows are used. Selection and request states
 * are kept as marks on the catalog nodes, which lets the selection survive a change of order and
 * lets adding to the order see what is already requested.
 */
#include "ProductList.h"

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "CatalogHelpers.h"
#include "ClipArt.h"
#include "ProductWindow.h"
#include "QenApp.h"
#include "QenScrollingList.h"
#include "QenWindow.h"
#include "RequestList.h"
#include "SetItem.h"
#include "WarningDialogManager.h"

namespace {

const char* const kInconsistency =
    "deleteFromProductList: found inconsistency in internal data structures. "
    "Restart the application\n";

// Warnings of Add to Order need no answer.
void ignoreReply(void*) {}

void warn(const std::string& text)
{
    theWarningDialogManager->post(text.c_str(), nullptr, ignoreReply);
    theWarningDialogManager->title("Quenmark");
}

// get_name returns an array that the caller has to free, so it is held by a unique_ptr while it is
// copied. An item without a name gets DiscontinuedItemName, so the result can always be used as a
// row text.
std::string nameOf(SetItem* item)
{
    std::unique_ptr<char[]> name(item->get_name());
    return name ? name.get() : DiscontinuedItemName;
}

// "012-34 " at the start of a row text.
bool isNumberRow(const char* text)
{
    // The cast matters for accented letters: isdigit is undefined for negative values, which a
    // plain char may hold.
    auto digit = [](char c) { return isdigit(static_cast<unsigned char>(c)) != 0; };
    // The length is tested first, so the seven places looked at afterwards all exist.
    return strlen(text) >= 7 && digit(text[0]) && digit(text[1]) && digit(text[2]) &&
           text[3] == '-' && digit(text[4]) && digit(text[5]) && text[6] == ' ';
}

// Declared separately because GCC does not take the attribute at this place in a definition. It
// makes the compiler check the arguments against the pattern.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    char* text = nullptr;
    // vasprintf allocates a buffer as long as the text needs, so long product names are not cut
    // off.
    int length = vasprintf(&text, pattern, args);
    va_end(args);
    std::string result = length >= 0 && text ? text : "";
    free(text);
    return result;
}

} // namespace

// An empty index is correct for an empty item array, so it starts as valid. With _sortBy null the
// rows count as number rows, which is what a list without the toggle needs.
ProductList::ProductList(const char* name)
    : UIComponent(name),
      _node(CD_NULL),
      _info(),
      _firstByCodeValid(true),
      _sortBy(nullptr),
      _close(nullptr),
      _open(nullptr),
      _preview(nullptr),
      _addToOrder(nullptr),
      _list(nullptr),
      _owner(nullptr)
{
}

// Only adopted items are deleted. _items may also hold items that belong to someone else, and
// taking an item out of the list does not free it.
ProductList::~ProductList()
{
    delete _list;
    for (SetItem* item : _owned)
        delete item;
}

// The members are read before the buttons are made, because they decide whether the second button
// is Open or Preview. The list comes last: it is attached to the toggle, which in turn stands on
// the buttons. The toggle must also exist before the rows are shown, since its state chooses the
// order.
void ProductList::initialize(ProductWindow* owner, unsigned long code, Widget parent,
                             char withClose)
{
    _owner = owner;
    _w = XtVaCreateWidget(_name.c_str(), xmFormWidgetClass, parent, XmNtopAttachment,
                          XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                          XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomOffset, 0,
                          nullptr);

    _node = CatalogNode(static_cast<uint32_t>(code));
    if (_node == CD_NULL)
        printf("ProductList::initialize: CatalogNode(%lu) returned CD_NULL\n", code);
    // A node that cannot be read leaves an empty description with no members, so the window still
    // comes up, with an empty list.
    if (CatalogNodeInfo(_node, &_info) != 0)
        _info = CDInfo();
    bool setsAmongMembers = false;
    // Members are numbered from 1 and are entered from the last to the first. That order decides
    // between equals later on: rows with the same text keep it, and of several members with one
    // code the one entered first, the highest position, is found.
    for (int position = _info.members; position >= 1; position--) {
        auto* item = new SetItem(CatalogMember(_node, position));
        adoptSetItem(item);
        setsAmongMembers = setsAmongMembers || item->get_members() > 0;
        insertInProductList(item);
    }

    // A set of leaf items previews its members instead of opening them.
    if (withClose) {
        _close = createButton("close", nullptr, closeCallback);
        // Escape anywhere in the set window presses Close, as in a dialog.
        XtVaSetValues(_w, XmNcancelButton, _close, nullptr);
    }
    if (setsAmongMembers)
        _open = createButton("open", _close, openCallback);
    else
        _preview = createButton("preview", _close, previewCallback);
    // Each button is attached to the right of the one before it, so the order of creation matters.
    // Without a Close button the next one gets a null left widget and starts at the form's edge.
    _addToOrder = createButton("addToOrder", _open ? _open : _preview, addToOrderCallback);
    XtVaSetValues(_addToOrder, XmNrightAttachment, XmATTACH_FORM, nullptr);

    _sortBy = XtVaCreateManagedWidget("sortBy", xmToggleButtonWidgetClass, _w,
                                      XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                                      _addToOrder, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtAddCallback(_sortBy, XmNvalueChangedCallback, sortByCallback, this);

    Arg args[2];
    XtSetArg(args[0], XmNvisibleItemCount, 10);
    XtSetArg(args[1], XmNselectionPolicy, XmEXTENDED_SELECT);
    _list = new QenScrollingList(_w, "list", args, 2, this);
    XtVaSetValues(XtParent(_list->widget()), XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 0,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 0, XmNrightAttachment,
                  XmATTACH_FORM, XmNrightOffset, 0, XmNbottomAttachment, XmATTACH_WIDGET,
                  XmNbottomWidget, _sortBy, nullptr);
    _list->manage();
    XtAddCallback(_list->widget(), XmNextendedSelectionCallback, extendedSelectionCallback, this);

    if (_info.members > 0) {
        sortStrings();
        showStrings();
    }
    installDestroyHandler();
}

// Close can be pressed from the start; the other buttons wait for a selection, when
// extendedSelection enables them. A null left widget attaches the button to the form's left edge.
Widget ProductList::createButton(const char* name, Widget leftWidget, XtCallbackProc callback)
{
    Widget button = XtVaCreateManagedWidget(
        name, xmPushButtonWidgetClass, _w, XmNmarginWidth, 16, XmNbottomAttachment,
        XmATTACH_FORM, XmNbottomOffset, 10, XmNleftAttachment,
        leftWidget ? XmATTACH_WIDGET : XmATTACH_FORM, XmNleftWidget, leftWidget, XmNsensitive,
        callback == closeCallback, nullptr);
    XtAddCallback(button, XmNactivateCallback, callback, this);
    return button;
}

// Gives the item to this list to delete. Ownership is separate from display, so an item can be
// inserted without being adopted.
void ProductList::adoptSetItem(SetItem* item)
{
    _owned.push_back(item);
}

// Adds the item to every array but leaves the pairs unsorted and the widget as it was; sortStrings
// and showStrings have to follow. emplace keeps an entry that is already there, so the first item
// with a code stays the one found. An index out of date is left alone, as firstWithCode builds it
// anew.
void ProductList::insertInProductList(SetItem* item)
{
    std::string name = nameOf(item);
    _items.push_back(item);
    if (_firstByCodeValid)
        _firstByCode.emplace(item->code(), item);
    _namePairs.push_back({name, item->code()});
    _numberPairs.push_back({NumberRowText(item->code(), name.c_str()), item->code()});
}

void ProductList::sortStrings()
{
    // Texts are compared byte by byte, so capital letters come before small ones. The stable sort
    // leaves pairs with equal texts in the order in which they were inserted.
    auto byText = [](const Pair& a, const Pair& b) { return a.text < b.text; };
    std::stable_sort(_namePairs.begin(), _namePairs.end(), byText);
    std::stable_sort(_numberPairs.begin(), _numberPairs.end(), byText);
}

std::vector<unsigned long> ProductList::codesInNumberOrder() const
{
    std::vector<unsigned long> codes;
    for (const Pair& pair : _numberPairs)
        codes.push_back(pair.code);
    return codes;
}

// Without a toggle (the request list) the rows are number strings.
bool ProductList::numbersShown() const
{
    return !_sortBy || XmToggleButtonGetState(_sortBy);
}

const std::vector<ProductList::Pair>& ProductList::shownPairs() const
{
    return numbersShown() ? _numberPairs : _namePairs;
}

// The widget gets one row per shown pair in the same order, and so a list position less 1 is an
// index into the pairs. Filling the list again does not restore a selection; sortBy does that
// itself.
void ProductList::showStrings()
{
    std::vector<XmString> strings;
    for (const Pair& pair : shownPairs())
        strings.push_back(XmStringCreateLocalized(const_cast<char*>(pair.text.c_str())));
    _list->items(strings.data(), static_cast<int>(strings.size()));
    for (XmString s : strings)
        XmStringFree(s);
}

// Builds the text just as insertInProductList does for the order on show, so that it can be
// matched against the rows.
std::string ProductList::rowText(SetItem* item)
{
    std::string name = nameOf(item);
    return numbersShown() ? NumberRowText(item->code(), name.c_str()) : name;
}

// Compares names without numbers and returns the first match in insertion order. Items that share
// a name cannot be told apart this way.
SetItem* ProductList::findSetItemInProductList(const char* name)
{
    for (SetItem* item : _items)
        if (nameOf(item) == name)
            return item;
    return nullptr;
}

// The index is rebuilt only when it is asked for after a removal, so several removals in a row
// cost one rebuild. Both ways of filling it use emplace, so the earliest item in _items wins for a
// repeated code. A code not in the list gives null.
SetItem* ProductList::firstWithCode(unsigned long code)
{
    if (!_firstByCodeValid) {
        _firstByCode.clear();
        for (SetItem* item : _items)
            _firstByCode.emplace(item->code(), item);
        _firstByCodeValid = true;
    }
    auto found = _firstByCode.find(code);
    return found == _firstByCode.end() ? nullptr : found->second;
}

// Rows count from 0, while Motif positions count from 1. The row leads to a code and not straight
// to an item, so two rows with the same code give the same item.
SetItem* ProductList::findSetItemInProductList(int row)
{
    const std::vector<Pair>& pairs = shownPairs();
    if (row < 0 || row >= static_cast<int>(pairs.size()))
        return nullptr;
    return firstWithCode(pairs[row].code);
}

void ProductList::deleteFromProductList(int row)
{
    SetItem* item = findSetItemInProductList(row);
    if (!item) {
        fputs(kInconsistency, stderr);
        return;
    }
    // The row is turned into a code first, because removal has to find the item's pair in both
    // sort orders, where it stands at different rows.
    deleteFromProductList(item->code());
}

void ProductList::deleteFromProductList(unsigned long code)
{
    SetItem* item = firstWithCode(code);
    if (!item) {
        fputs(kInconsistency, stderr);
        return;
    }
    // Nothing is unmarked unless the arrays could be changed, so marks and rows stay in step after
    // a refusal.
    if (!removeItems({item}))
        return;
    // Clearing works on everything below the item and may take too much. If sets A and B both
    // contain font F and A is removed, F loses its subset mark although B is still requested;
    // remarkRequested then puts it back. The order of these steps therefore matters.
    MARK_ClearAll(item->node(), MARK_SUBSET);
    CatalogClearMark(item->node(), MARK_REQUESTED);
    remarkRequested();
}

// Each pair array loses, per item, the first pair with its code: pairs of
// one code show one product, so which of them goes does not show.
bool ProductList::removeItems(const std::vector<SetItem*>& items)
{
    // The set drops repeated pointers, so an item passed twice is counted once. perCode then says
    // how many pairs each code must lose.
    std::unordered_set<SetItem*> doomed(items.begin(), items.end());
    std::unordered_map<unsigned long, size_t> perCode;
    for (SetItem* item : doomed)
        perCode[item->code()]++;
    auto enoughPairs = [&perCode](const std::vector<Pair>& pairs) {
        std::unordered_map<unsigned long, size_t> found;
        for (const Pair& pair : pairs)
            if (perCode.count(pair.code))
                found[pair.code]++;
        for (const auto& [code, wanted] : perCode)
            if (found[code] < wanted)
                return false;
        return true;
    };
    size_t present = std::count_if(_items.begin(), _items.end(),
                                   [&doomed](SetItem* item) { return doomed.count(item) > 0; });
    // All three arrays are checked before any is changed, so a failed removal leaves the list as
    // it was.
    if (present != doomed.size() || !enoughPairs(_namePairs) || !enoughPairs(_numberPairs)) {
        fputs(kInconsistency, stderr);
        return false;
    }

    _items.erase(std::remove_if(_items.begin(), _items.end(),
                                [&doomed](SetItem* item) { return doomed.count(item) > 0; }),
                 _items.end());
    for (std::vector<Pair>* pairs : {&_namePairs, &_numberPairs}) {
        // Each pair array needs its own copy of the counts, because goes counts them down. With a
        // count of 2 for code 10101 and three such pairs, the first two go and the third stays.
        // The counts are captured by reference, so copies of the predicate made inside remove_if
        // still share them.
        std::unordered_map<unsigned long, size_t> left = perCode;
        auto goes = [&left](const Pair& pair) {
            auto entry = left.find(pair.code);
            if (entry == left.end() || entry->second == 0)
                return false;
            entry->second--;
            return true;
        };
        pairs->erase(std::remove_if(pairs->begin(), pairs->end(), goes), pairs->end());
    }
    // The index may still point to removed items, so it has to be rebuilt before its next use.
    _firstByCodeValid = false;
    return true;
}

// A member of another requested set stays part of that set.
void ProductList::remarkRequested()
{
    for (SetItem* item : _items)
        if (item->get_mark() & MARK_REQUESTED)
            MARK_MarkAll(item->node(), MARK_SUBSET);
}

// Returns a pointer into the text it was given, so that text must outlive the result. With a
// toggle its state tells whether a number stands in front; without one the text itself is
// examined. "012-34 Name" gives "Name", as the number and its blank take seven characters.
const char* ProductList::getItemName(const char* rowText)
{
    bool numbers = _sortBy ? XmToggleButtonGetState(_sortBy) : isNumberRow(rowText);
    return numbers && strlen(rowText) >= 7 ? rowText + 7 : rowText;
}

// The first table entry for the code decides. A set of 0 there means that the item is not sold as
// a unit, which is left to itemNotSoldAsUnit. *set is written only when the result is 1.
int ProductList::itemSoldOnlyAsSet(unsigned long code, unsigned long* set)
{
    for (int i = 0; i < theQenApp->onlySetsCount(); i++) {
        const QenOnlySet& entry = theQenApp->onlySets()[i];
        if (entry.item != code)
            continue;
        if (entry.set == 0)
            return 0;
        *set = entry.set;
        return 1;
    }
    return 0;
}

// Looks at the same first entry as itemSoldOnlyAsSet, so at most one of the two answers 1 for a
// code. An item absent from the table has no such restriction.
int ProductList::itemNotSoldAsUnit(unsigned long code)
{
    for (int i = 0; i < theQenApp->onlySetsCount(); i++) {
        const QenOnlySet& entry = theQenApp->onlySets()[i];
        if (entry.item == code)
            return entry.set == 0;
    }
    return 0;
}

// Windows opened from the members are closed before this one, each through its own list. A list
// without an owner closes only those.
void ProductList::close()
{
    for (SetItem* item : _items)
        if (item->window())
            item->window()->list()->close();
    if (_owner)
        _owner->unmanage();
}

// Hides the windows opened from the members and, through their lists, those opened further down.
// This list's own window is left to the caller; map() shows them again in the same order.
void ProductList::unmap()
{
    for (SetItem* item : _items) {
        if (!item->window())
            continue;
        item->window()->unmap();
        item->window()->list()->unmap();
    }
}

void ProductList::map()
{
    for (SetItem* item : _items) {
        if (!item->window())
            continue;
        item->window()->map();
        item->window()->list()->map();
    }
}

void ProductList::open(Widget, XtPointer, XtPointer)
{
    _list->openSelected();
}

void ProductList::extendedSelection(Widget, XtPointer, XtPointer)
{
    busy();
    int selected = 0;
    XtVaGetValues(_list->widget(), XmNselectedItemCount, &selected, nullptr);
    // initialize makes only one of these two buttons, hence the test for null. Both act on a
    // single item, while adding to the order takes any number.
    for (Widget button : {_open, _preview})
        if (button)
            XtSetSensitive(button, selected == 1);
    XtSetSensitive(_addToOrder, selected > 0);

    // All marks are cleared before any is set. Marks belong to the node, so doing both in one pass
    // could let a second item with the same node wipe out a mark just set.
    for (SetItem* item : _items)
        CatalogClearMark(item->node(), MARK_SELECTED);
    int* positions = nullptr;
    int count = 0;
    if (XmListGetSelectedPos(_list->widget(), &positions, &count)) {
        for (int i = 0; i < count; i++)
            if (SetItem* item = findSetItemInProductList(positions[i] - 1))
                CatalogMark(item->node(), MARK_SELECTED);
        XtFree(reinterpret_cast<char*>(positions));
    }
    normal();
}

// The other view gets the same items selected.
void ProductList::sortBy(Widget, XtPointer, XtPointer)
{
    busy();
    // The toggle has already changed when this is called, so the rows shown are those of the new
    // order. The selection is then rebuilt from the marks that extendedSelection left on the
    // nodes.
    showStrings();
    // The rows now shown are the shown pairs' texts, in their order.
    std::unordered_map<std::string, std::vector<int>> positionsOf;
    const std::vector<Pair>& pairs = shownPairs();
    for (size_t i = 0; i < pairs.size(); i++)
        positionsOf[pairs[i].text].push_back(static_cast<int>(i) + 1);
    // In extended selection each selection by the program would replace the
    // one before; in multiple selection they add up.
    XtVaSetValues(_list->widget(), XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
    for (SetItem* item : _items) {
        if (!(item->get_mark() & MARK_SELECTED))
            continue;
        std::string text = rowText(item);
        auto found = positionsOf.find(text);
        size_t count = found == positionsOf.end() ? 0 : found->second.size();
        // Only a text that stands on exactly one row is selected; for two equal rows the choice
        // would be open, so none is taken and a message is printed. False keeps Motif from calling
        // the selection callback, which would clear the marks while this loop is still reading
        // them.
        if (count == 1)
            XmListSelectPos(_list->widget(), found->second[0], False);
        else if (count == 0)
            fprintf(stderr, "no match in other list\n");
        else
            fprintf(stderr, "more than one match in list %s\n", text.c_str());
    }
    XtVaSetValues(_list->widget(), XmNselectionPolicy, XmEXTENDED_SELECT, nullptr);
    normal();
}

void ProductList::addToOrder(Widget, XtPointer, XtPointer)
{
    QenWindow* mainWindow = theQenApp->mainWindow();
    busy();
    mainWindow->busy();
    int* positions = nullptr;
    int count = 0;
    // Every begun batch is ended: a row without an item only leaves the loop, and the code after
    // it still runs. The main window's buttons are set once, after the whole batch.
    mainWindow->requests()->beginRequestBatch();
    if (XmListGetSelectedPos(_list->widget(), &positions, &count)) {
        for (int i = 0; i < count; i++) {
            SetItem* item = findSetItemInProductList(positions[i] - 1);
            if (!item)
                break;
            addOne(item);
        }
        XtFree(reinterpret_cast<char*>(positions));
    }
    mainWindow->requests()->endRequestBatch();
    mainWindow->setButtonState();
    normal();
    mainWindow->normal();
}

// The sales checks of one selected item; when none refuses it, the item
// joins the request list and replaces what it contains.
void ProductList::addOne(SetItem* item)
{
    std::string name = nameOf(item);
    unsigned long code = item->code();
    unsigned long set = 0;
    unsigned long mark = item->get_mark();
    // The table's restrictions come before the request marks, and the first case that fits gives
    // the only warning. Codes are split for display by 100, so 10101 is shown as 101-01.
    if (itemSoldOnlyAsSet(code, &set)) {
        warn(format("%s %s %03lu-%02lu\n %s", name.c_str(), "is part of product", set / 100,
                    set % 100, "which is only sold as a complete set."));
    } else if (itemNotSoldAsUnit(code)) {
        warn(format("%s %s\n%s", name.c_str(), "is not sold as a unit.",
                    "Open this item to select products that are for\nsale."));
    } else if (mark & MARK_REQUESTED) {
        warn(format("%s %03lu-%02lu %s\n%s\n", "Selected item", code / 100, code % 100,
                    name.c_str(), "is already included in the request list"));
    } else if (mark & MARK_SUBSET) {
        warn(format("%s %03lu-%02lu %s\n%s\n", "Selected item", code / 100, code % 100,
                    name.c_str(), "is already included as a subset in the request list"));
    } else {
        RequestList* requests = theQenApp->mainWindow()->requests();
        // The request list is asked before the item joins it, so the answer concerns only earlier
        // requests. An empty text means that none of them is part of the item, and no notice is
        // given.
        std::string removed = requests->itemIsParentOfListItem(code);
        if (!removed.empty())
            warn(format("%s\n\n%s%s%s\n%s", "ATTENTION: previously selected item[s]:",
                        removed.c_str(), "included in item:", name.c_str(),
                        "Item[s] removed from request list."));
        requests->addRequestRow(item);
    }
}

void ProductList::preview()
{
    busy();
    theQenApp->mainWindow()->busy();
    XmStringTable selected = nullptr;
    int count = 0;
    XtVaGetValues(_list->widget(), XmNselectedItemCount, &count, XmNselectedItems, &selected,
                  nullptr);
    if (count == 1) {
        // name points into this string, which must therefore live until the preview call is done.
        // The selected items are the list widget's own table and are not freed here.
        std::string text = XmStringToText(selected[0]);
        const char* name = getItemName(text.c_str());
        // The item is looked up by name, so of several with the same name the first one inserted
        // is previewed. Fonts go to the font preview with their item; everything else is shown as
        // clip art by its name.
        if (SetItem* item = findSetItemInProductList(name)) {
            if (item->get_type() == CD_TYPE_FONT)
                theQenApp->previewFont(_list->widget(), item);
            else
                ShowClipArt(name);
        }
    }
    normal();
    theQenApp->mainWindow()->normal();
}

// The list object travels as client data, set where each callback is added, and must outlive the
// widgets that hold the pointer.
void ProductList::closeCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<ProductList*>(clientData)->close();
}

void ProductList::openCallback(Widget w, XtPointer clientData, XtPointer callData)
{
    static_cast<ProductList*>(clientData)->open(w, clientData, callData);
}

void ProductList::extendedSelectionCallback(Widget w, XtPointer clientData, XtPointer callData)
{
    static_cast<ProductList*>(clientData)->extendedSelection(w, clientData, callData);
}

void ProductList::sortByCallback(Widget w, XtPointer clientData, XtPointer callData)
{
    static_cast<ProductList*>(clientData)->sortBy(w, clientData, callData);
}

void ProductList::addToOrderCallback(Widget w, XtPointer clientData, XtPointer callData)
{
    static_cast<ProductList*>(clientData)->addToOrder(w, clientData, callData);
}

void ProductList::previewCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<ProductList*>(clientData)->preview();
}
