#include "FontRegistry.h"

#include <algorithm>
#include <fnmatch.h>
#include <set>

namespace dpsagent {

void FontRegistry::setCensus(const std::string& names)
{
    _census.clear();
    size_t start = 0;
    while (start < names.size()) {
        size_t end = names.find('\n', start);
        if (end == std::string::npos)
            end = names.size();
        if (end > start)
            _census.push_back(names.substr(start, end - start));
        start = end + 1;
    }
    _censusTaken = true;
}

void FontRegistry::share(const std::vector<std::string>& names, const std::string& program)
{
    for (const std::string& name : names)
        _shared[name] = program;
}

void FontRegistry::unshare(const std::string& name)
{
    _shared.erase(name);
}

std::string FontRegistry::program(const std::string& name) const
{
    auto it = _shared.find(name);
    return it == _shared.end() ? std::string() : it->second;
}

std::string FontRegistry::names(const std::string& pattern) const
{
    std::set<std::string> all(_census.begin(), _census.end());
    for (const auto& [name, program] : _shared)
        all.insert(name);
    std::string text;
    for (const std::string& name : all)
        if (name.find('\n') == std::string::npos && fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            text += name + "\n";
    return text;
}

}  // namespace dpsagent
