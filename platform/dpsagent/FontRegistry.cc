/*
 * Keeps a map from font names to shared, unchanging font data, where several names may point at
 * one copy. Sharing builds a changed copy of the map and swaps it in only when all names and the
 * total size pass; lookups, listings and sizes read the current map.
 */
#include "FontRegistry.h"

#include <algorithm>
#include <fnmatch.h>
#include <set>

namespace dpsagent {

bool FontRegistry::acceptsName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxNameBytes &&
           name.find_first_of("\n\r") == std::string::npos;
}

bool FontRegistry::share(const std::vector<SharedFontData>& fonts)
{
    // Work is done on a copy, so each return of false leaves the registry as it was. Copying the
    // map copies pointers, not font data.
    Shared next = _shared;
    for (const SharedFontData& font : fonts) {
        if (!std::all_of(font.names.begin(), font.names.end(), acceptsName))
            return false;
        if (font.names.empty())
            continue;
        // The same font shared again (by another context, say) is kept once;
        // what a name held goes unless other names keep it.
        std::shared_ptr<const std::string> kept;
        for (const auto& [name, existing] : next)
            if (*existing == font.data) {
                kept = existing;
                break;
            }
        if (!kept)
            kept = std::make_shared<const std::string>(font.data);
        for (const std::string& name : font.names)
            next[name] = kept;
    }
    // Measured after names have moved, so data that lost its last name no longer counts.
    if (bytesOf(next) > _maxBytes)
        return false;
    _shared.swap(next);
    return true;
}

void FontRegistry::unshare(const std::string& name)
{
    _shared.erase(name);
}

std::string FontRegistry::data(const std::string& name) const
{
    auto it = _shared.find(name);
    return it == _shared.end() ? std::string() : *it->second;
}

size_t FontRegistry::bytes() const
{
    return bytesOf(_shared);
}

size_t FontRegistry::bytesOf(const Shared& shared)
{
    // Counts by address: a 5000-byte font under two names adds 5000, not 10000.
    std::set<const std::string*> counted;
    size_t total = 0;
    for (const auto& [name, data] : shared)
        if (counted.insert(data.get()).second)
            total += data->size();
    return total;
}

std::string FontRegistry::names(const std::string& pattern, const std::vector<std::string>& others) const
{
    std::set<std::string> all(others.begin(), others.end());
    for (const auto& [name, data] : _shared)
        all.insert(name);
    std::string text;
    // Names from others pass the same test, as a line break in one would split it in two. With no
    // flags, * also matches a slash or a leading dot.
    for (const std::string& name : all)
        if (acceptsName(name) && fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            text += name + "\n";
    return text;
}

}  // namespace dpsagent
