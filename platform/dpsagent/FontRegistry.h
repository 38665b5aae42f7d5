#ifndef DPSAGENT_FONTREGISTRY_H
#define DPSAGENT_FONTREGISTRY_H

// The fonts defined in shared memory by any context, which every context of
// the agent can draw (with those of the font census): kept as data
// (FontData.h), one copy for each font however many names it has, so that
// another context can define it without running the program that made it.

#include "FontData.h"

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

    // A name a shared font may have: one that every context lists (the
    // %font% device's names go one a line, read into 256-byte strings) and
    // looks up: 1 to 127 bytes, PostScript's own limit for a name, and no
    // line break.
    static const size_t kMaxNameBytes = 127;
    static bool acceptsName(const std::string& name);

    // Shares fonts, each under its names, all of them or none: false, and
    // nothing shared, when a name is not one it accepts or the fonts would
    // go past the bound.
    bool share(const std::vector<SharedFontData>& fonts);
    bool share(const std::vector<std::string>& names, const std::string& data)
    {
        return share(std::vector<SharedFontData>{{names, data}});
    }
    void unshare(const std::string& name);
    // The data of a shared font, or empty.
    std::string data(const std::string& name) const;
    // The shared fonts' names, and those of `others` (the census's) it
    // accepts, that match a file name pattern (* ? and \), each once, in
    // order, one a line.
    std::string names(const std::string& pattern, const std::vector<std::string>& others = {}) const;
    // What the shared fonts hold, each counted once.
    size_t bytes() const;

  private:
    using Shared = std::map<std::string, std::shared_ptr<const std::string>>;
    static size_t bytesOf(const Shared& shared);

    size_t _maxBytes;
    Shared _shared;
};

}  // namespace dpsagent

#endif
