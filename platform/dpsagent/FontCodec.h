#ifndef DPSAGENT_FONTCODEC_H
#define DPSAGENT_FONTCODEC_H

// Fonts as data (FontData.h): the font dictionary the reader made, written as
// a tree of tagged numbers, names, strings, arrays and dictionaries without
// the font's procedures; read back (FontCodec.cc) as PostScript literals.

#include "FontObjects.h"

#include <cstddef>
#include <string>

namespace dpsagent {

// Writes fonts as data, within a number of bytes for all of them: a part the
// program refers to many times is written each time, so that what fonts make
// is bounded by what their data may hold, not by the reader's memory.
class FontEncoder {
  public:
    explicit FontEncoder(size_t limit) : _left(limit) {}

    // A Type 1 font dictionary as data; false when it is no such font, or
    // its data would pass the bound (over() says which).
    bool font(const DictData& font, std::string* out);
    bool over() const { return _over; }

  private:
    bool value(const Object& o, int depth, std::string& out);
    bool data(const Object& o, int depth);
    bool room(size_t bytes);
    bool put(std::string& out, uint8_t v);
    bool put32(std::string& out, uint32_t v);
    bool putText(std::string& out, const std::string& text);
    bool undo(std::string& out, size_t at);

    size_t _left;
    bool _over = false;
};

}  // namespace dpsagent

#endif
