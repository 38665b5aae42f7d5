#include "RequestList.h"

#include <Xm/List.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <unordered_map>

#include "CatalogHelpers.h"
#include "CatalogReader.h"
#include "OrderFile.h"
#include "ProductList.h"
#include "QenApp.h"
#include "ScrollingList.h"
#include "SetItem.h"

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
struct RequestList::RequestBatch {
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

int RequestList::searchForCode(unsigned long code, unsigned long target)
{
    return nodeHolds(OrderedProductNode(code), target);
}

std::string RequestList::itemIsParentOfListItem(unsigned long code)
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

void RequestList::beginRequestBatch()
{
    if (!_batch)
        _batch = std::make_unique<RequestBatch>(_products);
}

void RequestList::addRequestRow(SetItem* item)
{
    bool ownBatch = !_batch;
    if (ownBatch)
        beginRequestBatch();
    RequestBatch& batch = *_batch;
    batch.add(item, requestRowText(item));
    markRequested(item);
    // Only an item without a node of its own marks nothing below it.
    if (batch.remarkPending && item->node() != batch.coveringNode) {
        _products->remarkRequested();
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
void RequestList::endRequestBatch()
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
    std::sort(kept.begin(), kept.end(), [&batch](RequestBatch::Ref a, RequestBatch::Ref b) {
        return batch->rowBefore(a, b);
    });
    std::vector<XmString> strings;
    for (RequestBatch::Ref ref : kept) {
        const RequestBatch::Added& added = batch->added[ref.index];
        _products->insertInProductList(added.item);
        strings.push_back(XmStringCreateLocalized(const_cast<char*>(added.text.c_str())));
    }
    if (!strings.empty())
        XmListAddItemsUnselected(_view->widget(), strings.data(), static_cast<int>(strings.size()),
                                 0);
    for (XmString s : strings)
        XmStringFree(s);
    _products->sortStrings();
    if (batch->remarkPending)
        _products->remarkRequested();
}

bool RequestList::removeRequestRows(std::vector<int> rows)
{
    if (rows.empty())
        return true;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<SetItem*> items;
    std::vector<int> positions;
    for (int row : rows) {
        items.push_back(_products->item(row));
        positions.push_back(row + 1);
    }
    if (!_products->removeItems(items))
        return false;
    XmListDeletePositions(_view->widget(), positions.data(), static_cast<int>(positions.size()));
    return true;
}

RequestList::RequestList(ScrollingList* view)
    : _products(new ProductList("orProductsList")), _view(view)
{
}

RequestList::~RequestList()
{
    delete _products;
}

int RequestList::count() const
{
    return _products->count();
}

// The selected rows go together; what the remaining requests hold is
// marked again once.
void RequestList::removeSelected()
{
    int* positions = nullptr;
    int selected = 0;
    if (!XmListGetSelectedPos(_view->widget(), &positions, &selected))
        return;
    std::vector<int> rows;
    for (int i = 0; i < selected; i++)
        if (positions[i] >= 1 && positions[i] <= count())
            rows.push_back(positions[i] - 1);
    XtFree(reinterpret_cast<char*>(positions));
    std::vector<SetItem*> items;
    for (int row : rows)
        items.push_back(_products->item(row));
    if (!removeRequestRows(rows))
        return;
    for (SetItem* item : items)
        clearRequested(item);
    _products->remarkRequested();
}

void RequestList::removeAll()
{
    if (count() == 0)
        return;
    std::vector<SetItem*> items;
    for (int row = 0; row < count(); row++)
        items.push_back(_products->item(row));
    for (SetItem* item : items)
        clearRequested(item);
    _products->removeItems(items);
    XmListDeleteAllItems(_view->widget());
}

std::string RequestList::curorderPath() const
{
    return std::string(theQenApp->qenDirectory()) + "/curorder";
}

// Written whole under a temporary name and renamed, so a failure never
// leaves a damaged file.
void RequestList::save()
{
    std::string path = curorderPath();
    if (count() == 0) {
        if (unlink(path.c_str()) != 0 && errno != ENOENT)
            fprintf(stderr, "%s\n", OrderFileErrorText(path, errno).c_str());
        return;
    }
    if (!WriteOrderFile(path, time(nullptr), _products->codesInNumberOrder()))
        fprintf(stderr, "%s\n", OrderFileErrorText(path, errno).c_str());
}

// Line 1, the time of the save, and line 2 are not used, but a file
// without them holds no list.
void RequestList::opencur()
{
    OrderFileContents order;
    if (ReadOrderFile(curorderPath(), &order) != OrderReadResult::Read)
        return;
    if (!order.products.empty())
        initializeList(order.products.data(), static_cast<int>(order.products.size()));
}

// The restored rows stand sorted by their texts.
void RequestList::initializeList(const unsigned long* codes, int count)
{
    std::vector<std::pair<std::string, SetItem*>> rows;
    for (int i = 0; i < count; i++) {
        // Code 0 names no product here either: a damaged line is a
        // discontinued item, never the whole catalog.
        auto* item = new SetItem(OrderedProductNode(codes[i]));
        _products->adoptSetItem(item);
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
        _products->insertInProductList(item);
        strings.push_back(XmStringCreateLocalized(const_cast<char*>(text.c_str())));
    }
    _products->sortStrings();
    _view->items(strings.data(), static_cast<int>(strings.size()));
    for (XmString s : strings)
        XmStringFree(s);
}
