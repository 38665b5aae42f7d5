#include "FontRegistry.h"

#include <algorithm>
#include <fnmatch.h>
#include <set>

namespace dpsagent {

bool FontRegistry::share(const std::vector<std::string>& names, const std::string& data)
{
    if (names.empty())
        return true;
    // The same font shared again (by another context, say) is kept once.
    std::shared_ptr<const std::string> kept;
    for (const auto& [name, existing] : _shared)
        if (*existing == data) {
            kept = existing;
            break;
        }
    if (!kept) {
        std::set<std::string> replaced(names.begin(), names.end());
        // What the names held goes unless other names keep it.
        size_t after = data.size();
        std::set<const std::string*> counted;
        for (const auto& [name, existing] : _shared)
            if (!replaced.count(name) && counted.insert(existing.get()).second)
                after += existing->size();
        if (after > _maxBytes)
            return false;
        kept = std::make_shared<const std::string>(data);
    }
    for (const std::string& name : names)
        _shared[name] = kept;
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
    std::set<const std::string*> counted;
    size_t total = 0;
    for (const auto& [name, data] : _shared)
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
    for (const std::string& name : all)
        if (name.find('\n') == std::string::npos && fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            text += name + "\n";
    return text;
}

}  // namespace dpsagent
