// Fonts to share from a download: the reader (FontReader.h) finds the fonts
// the program defined, the codec (FontCodec.h) writes them as data.
#include "FontData.h"

#include "FontCodec.h"
#include "FontReader.h"

#include <map>
#include <set>

namespace dpsagent {

int hexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

FontsToShare fontsToShare(const std::string& program,
                          const std::vector<std::pair<std::string, std::string>>& defined)
{
    FontReader reader(program);
    std::vector<FontReader::Defined> fonts = reader.read();
    // The interpreter's fonts, as it saw them: a name the reader saw defined
    // last with a font of the same FontName is that font.
    std::map<std::string, const DictData*> byKey;
    for (const FontReader::Defined& font : fonts)
        byKey[font.key] = font.font;
    std::map<const DictData*, size_t> slot;
    FontsToShare shared;
    std::set<std::string> taken;
    FontEncoder encoder(fontDataBound(program.size()));
    for (const auto& [key, fontName] : defined) {
        auto found = byKey.find(key);
        if (found == byKey.end() || !taken.insert(key).second)
            continue;
        const DictData* font = found->second;
        auto named = font->entries.find("FontName");
        if (named == font->entries.end() || named->second.kind != Kind::Name ||
            *named->second.text != fontName)
            continue;
        auto known = slot.find(font);
        if (known == slot.end()) {
            SharedFontData data;
            if (!encoder.font(*font, &data.data)) {
                if (!encoder.over())
                    continue;
                shared.fonts.clear();
                shared.refused = "its fonts as data pass " +
                                 std::to_string(fontDataBound(program.size())) + " bytes";
                return shared;
            }
            known = slot.emplace(font, shared.fonts.size()).first;
            shared.fonts.push_back(std::move(data));
        }
        shared.fonts[known->second].names.push_back(key);
    }
    return shared;
}

}  // namespace dpsagent
