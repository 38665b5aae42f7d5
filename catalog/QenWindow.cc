#include "QenWindow.h"

#include <X11/extensions/shape.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unordered_map>
#include <unistd.h>

#include "CatalogHelpers.h"
#include "CmdList.h"
#include "IconPicture.h"
#include "MenuBar.h"
#include "OpenOrders.h"
#include "OrderFile.h"
#include "OrderWindowParts.h"
#include "OrderWindow.h"
#include "OwnerInfo.h"
#include "PaymentInfo.h"
#include "PhonesWindow.h"
#include "PreviousOrderWindow.h"
#include "ProductList.h"
#include "QenApp.h"
#include "QenCmds.h"
#include "ScrollingList.h"
#include "SeparatorCmd.h"
#include "SetItem.h"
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
      _requestList(nullptr),
      _list(nullptr),
      _removeItem(nullptr),
      _removeAll(nullptr),
      _placeOrder(nullptr),
      _installOrdered(nullptr),
      _newCmd(nullptr),
      _softwareSetup(nullptr),
      _ownerInfo(nullptr),
      _paymentInfo(nullptr),
      _phonesWindow(nullptr),
      _orderWindow(nullptr),
      _openOrders(nullptr),
      _previousOrderWindow(nullptr),
      _iconPixmap(0),
      _iconWindow(0)
{
}

QenWindow::~QenWindow()
{
    delete _catalogList;
    delete _requestList;
    delete _list;
    for (CmdList* menu : _menus)
        delete menu;
    for (Cmd* cmd : _commands)
        delete cmd;
    delete _softwareSetup;
    delete _ownerInfo;
    delete _paymentInfo;
    delete _phonesWindow;
    delete _orderWindow;
    delete _openOrders;
    delete _previousOrderWindow;
}

void QenWindow::initialize()
{
    MenuWindow::initialize();
    // No narrower than its panels need to show the hints and buttons whole.
    FitWindowToLayout(_w);
    XtAddEventHandler(_w, StructureNotifyMask, False, mapCallback, this);
    _root = CatalogNode(0);
    if (_root == CD_NULL)
        printf("QenWindow::initialize: CatalogNode(0) returned CD_NULL\n");
    if (CatalogNodeInfo(_root, &_rootInfo) != 0)
        _rootInfo = CDInfo();
    opencur();
    setButtonState();
}

Widget QenWindow::createWorkArea(Widget parent)
{
    Widget form = XtVaCreateWidget("mainform", xmFormWidgetClass, parent, XmNfractionBase, 100,
                                   nullptr);
    createCatalogPanel(form);
    createRequestPanel(form);
    softwareSetup();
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

    _installOrdered = createButton("installOrdered", orForm, installOrderedCallback, True);
    XtVaSetValues(_installOrdered, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                  nullptr);
    _placeOrder = createButton("placeOrder", orForm, placeOrderCallback, False);
    XtVaSetValues(_placeOrder, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                  _installOrdered, nullptr);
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
    XtVaSetValues(XtParent(_list->widget()), XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, _removeAll,
                  XmNbottomOffset, 10, nullptr);
    _list->manage();
    XtAddCallback(_list->widget(), XmNextendedSelectionCallback, extendedSelectionCallback, this);

    _requestList = new ProductList("orProductsList");
    return box;
}

Widget QenWindow::createButton(const char* name, Widget parent, XtCallbackProc callback,
                               Boolean sensitive)
{
    Widget button = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent,
                                            XmNmarginWidth, 16, XmNsensitive, sensitive,
                                            nullptr);
    XtAddCallback(button, XmNactivateCallback, callback, this);
    return button;
}

// The cascade buttons and pulldowns take the lists' names; Info, the help
// menu, stands at the right end of the menu bar.
void QenWindow::createMenuPanes()
{
    Cmd* separator = new SeparatorCmd("Separator");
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

    for (CmdList* menu :
         {createMenu("File", file), createMenu("Setup", setup), createMenu("Info", info)})
        _menuBar->addCommands(menu);
    XtVaSetValues(_menuBar->widget(), XmNmenuHelpWidget, _menuBar->lastCascadeButton(), nullptr);
}

CmdList* QenWindow::createMenu(const char* name, const std::vector<Cmd*>& commands)
{
    auto* menu = new CmdList(name);
    for (Cmd* cmd : commands) {
        menu->add(cmd);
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
    Pixmap mask = 0;
    XpmAttributes attributes;
    memset(&attributes, 0, sizeof attributes);
    attributes.valuemask = XpmReturnInfos;  // the catalog program's request
    if (!XpmDataToPixmap(display, root, const_cast<char**>(qenIconXpm), &_iconPixmap, &mask,
                         &attributes))
        return;
    _iconWindow = XCreateSimpleWindow(display, root, 0, 0, attributes.width, attributes.height,
                                      0, 0, 0);
    XpmFreeAttributes(&attributes);
    XtVaSetValues(_w, XmNiconWindow, _iconWindow, nullptr);
    XSetWindowBackgroundPixmap(display, _iconWindow, _iconPixmap);
    int event, error;
    if (mask && XShapeQueryExtension(display, &event, &error))
        XShapeCombineMask(display, _iconWindow, ShapeBounding, 0, 0, mask, ShapeSet);
    if (mask)
        XFreePixmap(display, mask);
    XClearWindow(display, _iconWindow);
}

namespace {

std::string requestRowText(SetItem* item)
{
    std::unique_ptr<char[]> name(item->get_name());
    return NumberRowText(item->code(), name ? name.get() : DiscontinuedItemName);
}

int nodeHolds(uint16_t node, unsigned long target)
{
    CDInfo info;
    if (node >= CD_NULL || CatalogNodeInfo(node, &info) != 0)
        return 0;
    if (info.code == target)
        return 1;
    for (int i = 1; i <= info.members; i++)
        if (nodeHolds(CatalogMember(node, i), target))
            return 1;
    return 0;
}

// A request's own marks: the product and everything below it.
void markRequested(SetItem* item)
{
    MARK_MarkAll(item->node(), MARK_SUBSET);
    CatalogMark(item->node(), MARK_REQUESTED);
}

void clearRequested(SetItem* item)
{
    MARK_ClearAll(item->node(), MARK_SUBSET);
    CatalogClearMark(item->node(), MARK_REQUESTED);
}

} // namespace

// One Add to Order under way. The rows there before stay in the request
// list until it ends, only flagged when taken out; the batch's own items
// wait beside them. Requested items are found by product code, so the test
// whether a product holds requested items walks the product's tree once
// instead of searching it for every requested item.
struct QenWindow::RequestBatch {
    struct Added {
        SetItem* item;
        std::string text;
        bool kept;  // false once a later item of the batch took it out
    };
    // A requested item: a row there before (its index), or one of `added`.
    struct Ref {
        bool added;
        size_t index;
    };

    explicit RequestBatch(ProductList* list)
        : list(list), rowsBefore(static_cast<size_t>(list->count())), takenOut(rowsBefore),
          live(rowsBefore)
    {
    }

    SetItem* itemOf(Ref ref) const
    {
        return ref.added ? added[ref.index].item : list->item(static_cast<int>(ref.index));
    }
    bool isLive(Ref ref) const { return ref.added ? added[ref.index].kept : !takenOut[ref.index]; }
    void takeOut(Ref ref)
    {
        if (ref.added)
            added[ref.index].kept = false;
        else
            takenOut[ref.index] = true;
        live--;
    }

    // The order of the rows: those there before in list order, then the
    // batch's in text order, a later one before an earlier one of the same
    // text.
    bool rowBefore(Ref a, Ref b) const
    {
        if (a.added != b.added)
            return b.added;
        if (!a.added)
            return a.index < b.index;
        const std::string& ta = added[a.index].text;
        const std::string& tb = added[b.index].text;
        return ta < tb || (ta == tb && a.index > b.index);
    }

    void add(SetItem* item, std::string text)
    {
        added.push_back({item, std::move(text), true});
        live++;
        if (indexed)
            byCode.emplace(item->code(), Ref{true, added.size() - 1});
    }

    // The live requested items whose product codes occur in the tree of
    // `top`, each once.
    std::vector<Ref> requestedBelow(uint16_t top)
    {
        std::vector<Ref> found;
        if (live == 0 || top >= CD_NULL)
            return found;
        if (!indexed) {
            for (size_t i = 0; i < rowsBefore; i++)
                if (!takenOut[i])
                    byCode.emplace(list->item(static_cast<int>(i))->code(), Ref{false, i});
            for (size_t i = 0; i < added.size(); i++)
                if (added[i].kept)
                    byCode.emplace(added[i].item->code(), Ref{true, i});
            visited.assign(CD_NULL, 0);
            indexed = true;
        }
        // A node listed by several sets is looked at once.
        pass++;
        std::vector<uint16_t> pending = {top};
        while (!pending.empty()) {
            uint16_t node = pending.back();
            pending.pop_back();
            CDInfo info;
            if (node >= CD_NULL || visited[node] == pass || CatalogNodeInfo(node, &info) != 0)
                continue;
            visited[node] = pass;
            auto [first, last] = byCode.equal_range(info.code);
            for (auto entry = first; entry != last; ++entry)
                if (isLive(entry->second))
                    found.push_back(entry->second);
            for (int i = info.members; i >= 1; i--)
                pending.push_back(CatalogMember(node, i));
        }
        return found;
    }

    ProductList* list;
    size_t rowsBefore;
    std::vector<bool> takenOut;  // per row there before
    std::vector<Added> added;
    size_t live;
    bool indexed = false;
    std::unordered_multimap<unsigned long, Ref> byCode;
    std::vector<uint32_t> visited;  // per node id: the last pass that saw it
    uint32_t pass = 0;
    // Taking items out cleared MARK_SUBSET below them; the product that
    // took them out holds them all and gives it back when it is marked.
    bool remarkPending = false;
    uint16_t coveringNode = CD_NULL;
};

int QenWindow::searchForCode(unsigned long code, unsigned long target)
{
    return nodeHolds(OrderedProductNode(code), target);
}

std::string QenWindow::itemIsParentOfListItem(unsigned long code)
{
    bool ownBatch = !_batch;
    if (ownBatch)
        beginRequestBatch();
    RequestBatch& batch = *_batch;
    uint16_t top = OrderedProductNode(code);
    std::vector<RequestBatch::Ref> contained = batch.requestedBelow(top);
    // Numbered from the last row up.
    std::sort(contained.begin(), contained.end(),
              [&batch](RequestBatch::Ref a, RequestBatch::Ref b) { return batch.rowBefore(b, a); });
    std::string removed;
    int n = 1;
    for (RequestBatch::Ref ref : contained) {
        SetItem* item = batch.itemOf(ref);
        std::unique_ptr<char[]> name(item->get_name());
        char number[16];
        snprintf(number, sizeof number, "%3d. ", n++);
        removed += number + std::string(name ? name.get() : DiscontinuedItemName) + "\n";
        batch.takeOut(ref);
        clearRequested(item);
    }
    if (!contained.empty()) {
        batch.remarkPending = true;
        batch.coveringNode = top;
    }
    if (ownBatch)
        endRequestBatch();
    return removed;
}

void QenWindow::beginRequestBatch()
{
    if (!_batch)
        _batch = std::make_unique<RequestBatch>(_requestList);
}

void QenWindow::addRequestRow(SetItem* item)
{
    bool ownBatch = !_batch;
    if (ownBatch)
        beginRequestBatch();
    RequestBatch& batch = *_batch;
    batch.add(item, requestRowText(item));
    markRequested(item);
    // Only an item without a node of its own marks nothing below it.
    if (batch.remarkPending && item->node() != batch.coveringNode) {
        _requestList->remarkRequested();
        for (const RequestBatch::Added& other : batch.added)
            if (other.kept && (other.item->get_mark() & MARK_REQUESTED))
                MARK_MarkAll(other.item->node(), MARK_SUBSET);
    }
    batch.remarkPending = false;
    if (ownBatch)
        endRequestBatch();
}

// The rows taken out leave the list and the widget, and the batch's own
// rows follow the rows there before, all in one change of each.
void QenWindow::endRequestBatch()
{
    if (!_batch)
        return;
    std::unique_ptr<RequestBatch> batch = std::move(_batch);
    std::vector<int> gone;
    for (size_t i = 0; i < batch->rowsBefore; i++)
        if (batch->takenOut[i])
            gone.push_back(static_cast<int>(i));
    removeRequestRows(gone);

    std::vector<RequestBatch::Ref> kept;
    for (size_t i = 0; i < batch->added.size(); i++)
        if (batch->added[i].kept)
            kept.push_back({true, i});
    std::sort(kept.begin(), kept.end(),
              [&batch](RequestBatch::Ref a, RequestBatch::Ref b) { return batch->rowBefore(a, b); });
    std::vector<XmString> strings;
    for (RequestBatch::Ref ref : kept) {
        const RequestBatch::Added& added = batch->added[ref.index];
        _requestList->insertInProductList(added.item);
        strings.push_back(XmStringCreateLocalized(const_cast<char*>(added.text.c_str())));
    }
    if (!strings.empty())
        XmListAddItemsUnselected(_list->widget(), strings.data(), static_cast<int>(strings.size()),
                                 0);
    for (XmString s : strings)
        XmStringFree(s);
    _requestList->sortStrings();
    if (batch->remarkPending)
        _requestList->remarkRequested();
}

bool QenWindow::removeRequestRows(std::vector<int> rows)
{
    if (rows.empty())
        return true;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<SetItem*> items;
    std::vector<int> positions;
    for (int row : rows) {
        items.push_back(_requestList->item(row));
        positions.push_back(row + 1);
    }
    if (!_requestList->removeItems(items))
        return false;
    XmListDeletePositions(_list->widget(), positions.data(), static_cast<int>(positions.size()));
    return true;
}

void QenWindow::setButtonState()
{
    int selected = 0;
    XtVaGetValues(_list->widget(), XmNselectedItemCount, &selected, nullptr);
    XtSetSensitive(_removeItem, selected > 0);
    bool rows = requestRowCount() > 0;
    XtSetSensitive(_removeAll, rows);
    XtSetSensitive(_placeOrder, rows);
    if (rows)
        _newCmd->activate();
    else
        _newCmd->deactivate();
}

int QenWindow::requestRowCount() const
{
    return _requestList ? _requestList->count() : 0;
}

// The selected rows go together; what the remaining requests hold is
// marked again once.
void QenWindow::removeItem()
{
    int* positions = nullptr;
    int count = 0;
    if (!XmListGetSelectedPos(_list->widget(), &positions, &count))
        return;
    std::vector<int> rows;
    for (int i = 0; i < count; i++)
        if (positions[i] >= 1 && positions[i] <= requestRowCount())
            rows.push_back(positions[i] - 1);
    XtFree(reinterpret_cast<char*>(positions));
    std::vector<SetItem*> items;
    for (int row : rows)
        items.push_back(_requestList->item(row));
    if (!removeRequestRows(rows))
        return;
    for (SetItem* item : items)
        clearRequested(item);
    _requestList->remarkRequested();
    setButtonState();
}

void QenWindow::removeAll()
{
    if (requestRowCount() == 0)
        return;
    std::vector<SetItem*> items;
    for (int row = 0; row < requestRowCount(); row++)
        items.push_back(_requestList->item(row));
    for (SetItem* item : items)
        clearRequested(item);
    _requestList->removeItems(items);
    XmListDeleteAllItems(_list->widget());
    setButtonState();
}

void QenWindow::placeOrder(Widget, XtPointer, XtPointer)
{
    uint16_t number = getNewOrderNumber();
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
    OrderWindow* window = orderWindow();
    window->clearList();
    window->initializeList(_requestList);
    window->orderNumber(number);
    window->blockmanage();
    XmUpdateDisplay(window->widget());
}

void QenWindow::showOpenOrders()
{
    OpenOrders* dialog = openOrders();
    dialog->initializeLists();
    dialog->manage();
}

void QenWindow::openAllOrders()
{
    openOrders()->openall();
}

void QenWindow::showOwnerInfo()
{
    ownerInfo()->manage();
}

void QenWindow::showPaymentInfo()
{
    paymentInfo()->manage();
}

OwnerInfo* QenWindow::ownerInfo()
{
    if (!_ownerInfo) {
        _ownerInfo = new OwnerInfo("ownerInfo", _w);
        _ownerInfo->center();
    }
    return _ownerInfo;
}

PaymentInfo* QenWindow::paymentInfo()
{
    if (!_paymentInfo) {
        _paymentInfo = new PaymentInfo("paymentInfo", _w);
        _paymentInfo->center();
    }
    return _paymentInfo;
}

SoftwareSetup* QenWindow::softwareSetup()
{
    if (!_softwareSetup) {
        _softwareSetup = new SoftwareSetup("softwareSetup", _w);
        _softwareSetup->center();
    }
    return _softwareSetup;
}

PhonesWindow* QenWindow::phonesWindow()
{
    if (!_phonesWindow) {
        _phonesWindow = new PhonesWindow("phonesWindow");
        _phonesWindow->initialize(_w);
        _phonesWindow->center();
    }
    return _phonesWindow;
}

OrderWindow* QenWindow::orderWindow()
{
    if (!_orderWindow) {
        _orderWindow = new OrderWindow("orderWindow");
        _orderWindow->initialize(_w);
        _orderWindow->center();
    }
    return _orderWindow;
}

OpenOrders* QenWindow::openOrders()
{
    if (!_openOrders)
        _openOrders = new OpenOrders("openOrders");
    if (!_openOrders->widget())
        _openOrders->initialize();
    return _openOrders;
}

PreviousOrderWindow* QenWindow::previousOrderWindow()
{
    if (!_previousOrderWindow) {
        _previousOrderWindow = new PreviousOrderWindow("previousOrderWindow");
        _previousOrderWindow->initialize(_w);
        _previousOrderWindow->center();
    }
    return _previousOrderWindow;
}

// ---- Order numbers ------------------------------------------------------------

// "pend.007" gives 7; a name without a dot and three digits at its end, 0.
int QenWindow::GetNumericExtension(const char* name)
{
    size_t length = strlen(name);
    if (length < 4 || name[length - 4] != '.')
        return 0;
    int value = 0;
    for (const char* p = name + length - 3; *p; p++) {
        if (*p < '0' || *p > '9')
            return 0;
        value = value * 10 + (*p - '0');
    }
    return value;
}

int QenWindow::getBiggestOrderNumber(const char* dir)
{
    struct stat status;
    if (stat(dir, &status) != 0 || !S_ISDIR(status.st_mode))
        return 0;
    DIR* entries = opendir(dir);
    if (!entries)
        return 0;
    int biggest = 0;
    while (struct dirent* entry = readdir(entries))
        if (entry->d_name[0] != '.')
            biggest = std::max(biggest, GetNumericExtension(entry->d_name));
    closedir(entries);
    return biggest;
}

// Order files have three-digit numbers, and 1000 stands for all orders
// together: past 999 there is no number to give.
uint16_t QenWindow::getNewOrderNumber()
{
    std::string dir = theQenApp->qenDirectory();
    int biggest = std::max(getBiggestOrderNumber((dir + "/prev").c_str()),
                           getBiggestOrderNumber((dir + "/pend").c_str()));
    if (biggest >= 999)
        return 0;
    return static_cast<uint16_t>(biggest + 1);
}

// ---- The request list's file ------------------------------------------------------

std::string QenWindow::curorderPath() const
{
    return std::string(theQenApp->qenDirectory()) + "/curorder";
}

// Written whole under a temporary name and renamed, so a failure never
// leaves a damaged file.
void QenWindow::save()
{
    std::string path = curorderPath();
    if (requestRowCount() == 0) {
        if (unlink(path.c_str()) != 0 && errno != ENOENT)
            fprintf(stderr, "%s\n", OrderFileErrorText(path, errno).c_str());
        return;
    }
    if (!WriteOrderFile(path, time(nullptr), _requestList->codesInNumberOrder()))
        fprintf(stderr, "%s\n", OrderFileErrorText(path, errno).c_str());
}

// Line 1, the time of the save, and line 2 are not used, but a file
// without them holds no list.
void QenWindow::opencur()
{
    OrderFileContents order;
    if (ReadOrderFile(curorderPath(), &order) != OrderReadResult::Read)
        return;
    if (!order.products.empty())
        initializeList(order.products.data(), static_cast<int>(order.products.size()));
}

void QenWindow::extendedSelection()
{
    setButtonState();
}

// The restored rows stand sorted by their texts.
void QenWindow::initializeList(const unsigned long* codes, int count)
{
    std::vector<std::pair<std::string, SetItem*>> rows;
    for (int i = 0; i < count; i++) {
        // Code 0 names no product here either: a damaged line is a
        // discontinued item, never the whole catalog.
        auto* item = new SetItem(OrderedProductNode(codes[i]));
        _requestList->adoptSetItem(item);
        rows.emplace_back(requestRowText(item), item);
        if (item->node() != CD_NULL) {
            MARK_MarkAll(item->node(), MARK_SUBSET);
            CatalogMark(item->node(), MARK_REQUESTED);
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<XmString> strings;
    for (const auto& [text, item] : rows) {
        _requestList->insertInProductList(item);
        strings.push_back(XmStringCreateLocalized(const_cast<char*>(text.c_str())));
    }
    _requestList->sortStrings();
    _list->items(strings.data(), static_cast<int>(strings.size()));
    for (XmString s : strings)
        XmStringFree(s);
}

void QenWindow::previewFont(Widget, SetItem*)
{
    theQenApp->showNotAvailable("Font preview");
}

void QenWindow::map(XEvent* event)
{
    if (event->type == UnmapNotify && theQenApp->splashScreen())
        theQenApp->splashScreen()->splashDown();
}

void QenWindow::mapCallback(Widget, XtPointer clientData, XEvent* event, Boolean*)
{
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
