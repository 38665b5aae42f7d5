#include "QenWindow.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "CatalogHelpers.h"
#include "ProductList.h"
#include "QenApp.h"
#include "ScrollingList.h"
#include "SetItem.h"
#include "SplashScreen.h"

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

// Built during static initialisation, before the toolkit exists: widgets
// and commands are made in initialize.
QenWindow::QenWindow(const char* name)
    : MenuWindow(name),
      _root(CD_NULL),
      _rootInfo(),
      _catalogList(nullptr),
      _requestList(nullptr),
      _list(nullptr)
{
}

QenWindow::~QenWindow()
{
    delete _catalogList;
    delete _requestList;
    delete _list;
}

void QenWindow::initialize()
{
    MenuWindow::initialize();
    XtAddEventHandler(_w, StructureNotifyMask, False, mapCallback, this);
    _root = CatalogNode(0);
    if (_root == CD_NULL)
        printf("QenWindow::initialize: CatalogNode(0) returned CD_NULL\n");
    if (CatalogNodeInfo(_root, &_rootInfo) != 0)
        _rootInfo = CDInfo();
    // Restoring the request list from "curorder" comes with the main
    // window's own work (initializeList is ready for it).
    setButtonState();
}

Widget QenWindow::createWorkArea(Widget parent)
{
    Widget form = XtVaCreateWidget("mainform", xmFormWidgetClass, parent, XmNfractionBase, 100,
                                   nullptr);
    createCatalogPanel(form);
    createRequestPanel(form);
    return form;
}

Widget QenWindow::createCatalogPanel(Widget form)
{
    Widget box = panelFrame("availProductsFrame", form, 1, 45);
    Widget panel = XtVaCreateManagedWidget("availProducts", xmFormWidgetClass, box, nullptr);
    Widget hint = headingAndHint(panel, "siHeading", "siMsgFrame", "siMessage");

    _catalogList = new ProductList("siProductsList");
    _catalogList->initialize(nullptr, 0, panel, 0);
    XtVaSetValues(_catalogList->widget(), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, hint,
                  XmNtopOffset, 10, XmNleftOffset, 10, XmNrightOffset, 10, nullptr);
    _catalogList->manage();
    return box;
}

// The buttons below the request list come with the main window's own work.
Widget QenWindow::createRequestPanel(Widget form)
{
    Widget box = panelFrame("ordersFrame", form, 55, 99);
    Widget panel = XtVaCreateManagedWidget("orders", xmFormWidgetClass, box, nullptr);
    Widget hint = headingAndHint(panel, "orHeading", "orMsgFrame", "orMessage");
    Widget orForm = XtVaCreateManagedWidget(
        "orForm", xmFormWidgetClass, panel, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, hint,
        XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
        XmNrightOffset, 10, XmNbottomAttachment, XmATTACH_FORM, nullptr);

    Arg args[3];
    XtSetArg(args[0], XmNvisibleItemCount, 10);
    XtSetArg(args[1], XmNselectionPolicy, XmEXTENDED_SELECT);
    XtSetArg(args[2], XmNwidth, 260);
    _list = new ScrollingList(orForm, "list", args, 3);
    XtVaSetValues(XtParent(_list->widget()), XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                  XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    _list->manage();
    XtAddCallback(_list->widget(), XmNextendedSelectionCallback, extendedSelectionCallback, this);

    _requestList = new ProductList("orProductsList");
    return box;
}

void QenWindow::appendRequestRows(const std::vector<std::string>& rows)
{
    std::vector<XmString> strings;
    for (const std::string& row : rows)
        strings.push_back(XmStringCreateLocalized(const_cast<char*>(row.c_str())));
    _list->addItems(strings.data(), static_cast<int>(strings.size()));
    for (XmString s : strings)
        XmStringFree(s);
}

namespace {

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

} // namespace

int QenWindow::searchForCode(unsigned long code, unsigned long target)
{
    return nodeHolds(CatalogNode(static_cast<uint32_t>(code)), target);
}

std::string QenWindow::itemIsParentOfListItem(unsigned long code)
{
    std::string removed;
    std::vector<std::string> rows;
    int n = 1;
    for (int i = _requestList->count() - 1; i >= 0; i--) {
        SetItem* item = _requestList->item(i);
        if (!searchForCode(code, item->code()))
            continue;
        std::unique_ptr<char[]> name(item->get_name());
        const char* shown = name ? name.get() : DiscontinuedItemName;
        char number[16];
        snprintf(number, sizeof number, "%3d. ", n++);
        removed += number + std::string(shown) + "\n";
        rows.push_back(NumberRowText(item->code(), shown));
        _requestList->deleteFromProductList(item->code());
    }
    const size_t batch = 256;
    for (size_t start = 0; start < rows.size(); start += batch) {
        std::vector<XmString> strings;
        for (size_t i = start; i < std::min(rows.size(), start + batch); i++)
            strings.push_back(XmStringCreateLocalized(const_cast<char*>(rows[i].c_str())));
        XmListDeleteItems(_list->widget(), strings.data(), static_cast<int>(strings.size()));
        for (XmString s : strings)
            XmStringFree(s);
    }
    return removed;
}

// The buttons that follow the request list come with the main window's own
// work.
void QenWindow::setButtonState()
{
}

void QenWindow::extendedSelection()
{
    setButtonState();
}

void QenWindow::initializeList(const unsigned long* codes, int count)
{
    std::vector<std::string> rows;
    for (int i = 0; i < count; i++) {
        auto* item = new SetItem(CatalogNode(static_cast<uint32_t>(codes[i])));
        _requestList->adoptSetItem(item);
        _requestList->insertInProductList(item);
        std::unique_ptr<char[]> name(item->get_name());
        rows.push_back(NumberRowText(item->code(), name ? name.get() : DiscontinuedItemName));
        if (item->node() != CD_NULL) {
            MARK_MarkAll(item->node(), MARK_SUBSET);
            CatalogMark(item->node(), MARK_REQUESTED);
        }
    }
    _requestList->sortStrings();
    std::vector<XmString> strings;
    for (const std::string& row : rows)
        strings.push_back(XmStringCreateLocalized(const_cast<char*>(row.c_str())));
    qsort(strings.data(), strings.size(), sizeof(XmString), numsort);
    _list->items(strings.data(), static_cast<int>(strings.size()));
    for (XmString s : strings)
        XmStringFree(s);
}

void QenWindow::previewFont(Widget, SetItem*)
{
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
