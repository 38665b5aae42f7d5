#include "UprWriter.h"

#include <algorithm>

namespace {

// The blanks at the end of a field, which the reader would take for the
// blanks it drops at the end of a line, unless they are escaped.
size_t TrailingBlanksFrom(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return end;
}

// The reader takes '\' as "next character literal" and '%' as a comment,
// and splits entries at the first '='.
std::string Escape(const std::string& text)
{
    std::string out;
    const size_t blanks = TrailingBlanksFrom(text);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' || c == '%' || c == '=' || i >= blanks)
            out += '\\';
        out += c;
    }
    return out;
}

// A family value is a comma-separated list whose reader takes "\," as a
// comma and "\\" as a backslash inside a name; the file's own escaping
// comes on top, and in family values it keeps a '\' that stands before ','.
std::string EscapeFamilyPart(const std::string& text)
{
    std::string out;
    const size_t blanks = TrailingBlanksFrom(text);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (i >= blanks)
            out += '\\';
        if (c == ',')
            out += "\\,";
        else if (c == '\\')
            out += "\\\\\\\\";
        else if (c == '%' || c == '=')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

void AppendSection(std::string* out, const char* type, std::vector<ResourceEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ResourceEntry& a, const ResourceEntry& b) { return a.name < b.name; });
    *out += type;
    *out += '\n';
    for (const ResourceEntry& e : entries)
        // The scan leaves out what no entry can carry; nothing else ever
        // writes a line of its own.
        if (UprCanCarry(e.name) && UprCanCarry(e.file))
            *out += Escape(e.name) + "=" + Escape(e.file) + "\n";
    *out += ".\n";
}

} // namespace

std::string FormatUpr(const ResourceSet& resources, const std::string& directory)
{
    std::vector<ResourceEntry> families;
    for (const auto& [family, faces] : resources.families) {
        if (!UprCanCarry(family))
            continue;
        std::string value;
        for (const FamilyFace& f : faces) {
            if (!UprCanCarry(f.face) || !UprCanCarry(f.fontName))
                continue;
            if (!value.empty())
                value += ',';
            value += EscapeFamilyPart(f.face) + "," + EscapeFamilyPart(f.fontName);
        }
        if (!value.empty())
            families.push_back({family, value});
    }

    // A multiple-master font's three values, by FontName.
    std::vector<ResourceEntry> axes, maps, positions;
    for (const BlendValues& blend : resources.blends) {
        axes.push_back({blend.fontName, blend.axes});
        maps.push_back({blend.fontName, blend.map});
        positions.push_back({blend.fontName, blend.positions});
    }
    const bool blends = !resources.blends.empty();

    std::string out = "PS-Resources-1.0\n";
    if (!resources.afms.empty())
        out += "FontAFM\n";
    if (blends)
        out += "FontAxes\nFontBlendMap\nFontBlendPositions\n";
    if (!families.empty())
        out += "FontFamily\n";
    if (!resources.outlines.empty())
        out += "FontOutline\n";
    out += ".\n";
    out += "/" + Escape(directory) + "\n";

    if (!resources.afms.empty())
        AppendSection(&out, "FontAFM", resources.afms);
    if (blends) {
        AppendSection(&out, "FontAxes", axes);
        AppendSection(&out, "FontBlendMap", maps);
        AppendSection(&out, "FontBlendPositions", positions);
    }
    if (!families.empty()) {
        out += "FontFamily\n";
        for (const ResourceEntry& e : families)
            out += Escape(e.name) + "=" + e.file + "\n";
        out += ".\n";
    }
    if (!resources.outlines.empty())
        AppendSection(&out, "FontOutline", resources.outlines);
    return out;
}
