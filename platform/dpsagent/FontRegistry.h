#ifndef DPSAGENT_FONTREGISTRY_H
#define DPSAGENT_FONTREGISTRY_H

// The fonts defined in shared memory by any context, which every context of
// the agent can draw (with those of the font census): kept as data
// (FontData.h), one copy for each font however many names it has, so that
// another context can define it without running the program that made it.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dpsagent {

class FontRegistry {
  public:
    // All shared fonts together hold at most this much, unless told otherwise.
    static const size_t kMaxBytes = 256u << 20;
    explicit FontRegistry(size_t maxBytes = kMaxBytes) : _maxBytes(maxBytes) {}

    // Shares a font under its names; false when it would go past the bound.
    bool share(const std::vector<std::string>& names, const std::string& data);
    void unshare(const std::string& name);
    // The data of a shared font, or empty.
    std::string data(const std::string& name) const;
    // The shared fonts' names, and `others` (the census's), that match a
    // file name pattern (* ? and \), each once, in order, one a line.
    std::string names(const std::string& pattern, const std::vector<std::string>& others = {}) const;
    // What the shared fonts hold, each counted once.
    size_t bytes() const;

  private:
    size_t _maxBytes;
    std::map<std::string, std::shared_ptr<const std::string>> _shared;
};

}  // namespace dpsagent

#endif
