#include "FontRegistry.h"

namespace dpsagent {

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

std::vector<std::string> FontRegistry::names() const
{
    std::vector<std::string> names;
    for (const auto& [name, program] : _shared)
        names.push_back(name);
    return names;
}

}  // namespace dpsagent
