// Feeds arbitrary descriptions to the catalog parser; whatever opens must be
// walkable without a fault.
#include "CatalogDescription.h"
#include "CatalogReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Kahn's order over the member lists: it takes every node only when no
// cycle is left, which the parser promised.
bool acyclic(const CatalogDescription& catalog)
{
    const size_t count = catalog.nodes.size();
    std::vector<uint32_t> listedBy(count, 0);
    for (uint16_t id : catalog.members)
        if (id < count)
            ++listedBy[id];
    std::vector<uint16_t> ready;
    for (size_t i = 0; i < count; ++i)
        if (listedBy[i] == 0)
            ready.push_back(static_cast<uint16_t>(i));
    size_t taken = 0;
    while (!ready.empty()) {
        const CatalogNodeRecord& node = catalog.nodes[ready.back()];
        ready.pop_back();
        ++taken;
        for (uint32_t i = 0; i < node.memberCount; ++i) {
            uint16_t id = catalog.members[node.firstMember + i];
            if (id < count && --listedBy[id] == 0)
                ready.push_back(id);
        }
    }
    return taken == count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 1 << 16)
        return 0;
    CatalogDescription catalog;
    if (!ParseCatalogDescription(std::vector<char>(data, data + size), &catalog))
        return 0;
    // Every member id is either a node or one of the ids past the last node.
    size_t limit = catalog.nodes.size() + catalog.members.size();
    for (const CatalogNodeRecord& node : catalog.nodes) {
        for (uint32_t i = 0; i < node.memberCount; ++i)
            if (catalog.members.at(node.firstMember + i) >= limit)
                __builtin_trap();
        if (node.parent != CD_NULL && node.parent >= catalog.nodes.size())
            __builtin_trap();
    }
    if (!acyclic(catalog))
        __builtin_trap();
    return 0;
}
