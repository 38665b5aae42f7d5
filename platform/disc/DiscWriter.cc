/*
 * Lays out a whole disc directory from a manifest. WriteDisc goes through the nodes and writes the
 * data files of fonts and archive items, then the free fonts, the catalog and only-sets files, and
 * last the licences. It stops at the first step that fails, with a message in error, and leaves in
 * place what was written before. The text builders return strings that already have the line ends
 * of the layout, and the file helpers work in binary mode so that those bytes reach the disc
 * unchanged.
 */
#include "DiscWriter.h"

#include "ArchiveManifest.h"
#include "CatalogWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s)
{
    // Changes ASCII letters only, so the result does not depend on the locale.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool readFile(const std::string& path, std::string* data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // An empty file counts as read, with empty data.
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeFile(const fs::path& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing first flushes the buffer, so that a full disk still shows in fail(). A failed open
    // ends in false too, since writing to such a stream sets its error state.
    out.close();
    return !out.fail();
}

// The 11 bytes before the PFB in a font item's data (CatalogFormat.txt).
std::string fontLeadIn(uint32_t code)
{
    // 5 letters, a 1 byte, 4 code bytes and a zero make the 11. Code 1000 (0x3E8) goes out as E8
    // 03 00 00.
    std::string leadIn = "VOREL";
    leadIn += '\1';
    for (int shift = 0; shift < 32; shift += 8)
        leadIn += static_cast<char>((code >> shift) & 0xFF);
    // Added as a char, which appends a real zero byte; a string literal "\0" would append nothing.
    leadIn += '\0';
    return leadIn;
}

// The Macintosh layout names the same files with a leading '.' below
// ".data"; they are links to the files the installation reads.
bool linkMacintoshName(const fs::path& disc, const std::string& dir, const std::string& file,
                       std::string* error)
{
    // With dir "data/fonts" and file "nr_rg___.pf_" the link is .data/fonts/.nr_rg___.pf_.
    fs::path macDir = disc / ("." + dir);
    fs::path link = macDir / ("." + file);
    std::error_code ec;
    fs::create_directories(macDir, ec);
    // An existing link would make create_symlink fail, so it is removed first. Each call sets ec
    // anew, so the test below sees the result of the link alone.
    fs::remove(link, ec);
    // The target is relative to the link's own directory: two levels up from .data/fonts is the
    // disc root. So dir must have exactly two parts, and the links still hold when the whole disc
    // directory is moved.
    fs::create_symlink(fs::path("../..") / dir / file, link, ec);
    if (ec) {
        *error = link.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool writeFontItem(const DiscNode& node, DiscLayout layout, const DiscSources& sources,
                   const fs::path& disc, std::string* error)
{
    std::string pfb, afm;
    std::string pfbPath = sources.fontDir + "/" + node.font + ".pfb";
    std::string afmPath = sources.afmDir + "/" + node.font + ".afm";
    if (!readFile(pfbPath, &pfb) || !readFile(afmPath, &afm)) {
        *error = "cannot read " + pfbPath + " or " + afmPath;
        return false;
    }
    // The leading slash must go: joined to disc, an absolute path would replace it and the files
    // would land outside the disc.
    std::string dir = lower(node.dir.substr(1));  // "data/fonts"
    std::string dataName = lower(node.file);
    // Swaps the last three characters: "nr_rg___.pf_" gives "nr_rg___.afm".
    std::string afmName = dataName.substr(0, dataName.size() - 3) + "afm";
    fs::path where = disc / dir;
    std::error_code ec;
    // ec is not looked at; if the directory cannot be made, writeFile below fails and that is
    // reported.
    fs::create_directories(where, ec);
    if (!writeFile(where / dataName, fontLeadIn(node.code) + pfb) ||
        !writeFile(where / afmName, afm)) {
        *error = "cannot write into " + where.string();
        return false;
    }
    if (layout == DiscLayout::Macintosh)
        return linkMacintoshName(disc, dir, dataName, error) &&
               linkMacintoshName(disc, dir, afmName, error);
    return true;
}

// The free fonts as a user copies them: PFB and AFM side by side, plain.
bool writeFreeFonts(const Manifest& manifest, const DiscSources& sources, const fs::path& disc,
                    std::string* error)
{
    if (manifest.freeFonts.empty())
        return true;
    fs::path where = disc / "free" / "unix_sun" / "freefnts";
    std::error_code ec;
    fs::create_directories(where, ec);
    for (const std::string& font : manifest.freeFonts) {
        // The .pfb comes from fontDir and the .afm from afmDir; both keep the source name with its
        // case.
        for (const auto& [dir, suffix] : {std::pair{sources.fontDir, ".pfb"},
                                          std::pair{sources.afmDir, ".afm"}}) {
            std::string data, from = dir + "/" + font + suffix;
            if (!readFile(from, &data)) {
                *error = "cannot read " + from;
                return false;
            }
            if (!writeFile(where / (font + suffix), data)) {
                *error = "cannot write into " + where.string();
                return false;
            }
        }
    }
    return true;
}

std::string onlySetsText(const Manifest& manifest, const char* lineEnd)
{
    std::string text;
    for (auto& entry : manifest.onlySets) {
        // Codes are padded to five digits: item 123 in set 45 gives "00123:00045". Two ten-digit
        // codes would still fit the 32 bytes.
        char line[32];
        snprintf(line, sizeof line, "%05u:%05u", entry.first, entry.second);
        text += line;
        text += lineEnd;
    }
    return text;
}

// A licence agreement written for the sample disc; no real terms.
std::string licenseText(const DiscLicense& license, const std::string& lineEnd)
{
    const char* const lines[] = {
        "VOREL TYPE LIBRARY",
        "LICENCE AGREEMENT FOR FONT SOFTWARE",
        "",
        "Country or region of purchase:",
        "@",
        "",
        "This is the sample licence agreement of the",
        "Vorel Vezavuzez sample disc. It stands where the",
        "disc of a real product holds the agreement that",
        "applies in the buyer's country.",
        "",
        "1. Grant of licence. Vorel grants you the right",
        "   to use the font software you ordered and paid",
        "   for on the computers of one site, and to print",
        "   with it on the printers connected to them.",
        "",
        "2. Copies. You may keep one copy of the font",
        "   software for archival purposes. Every copy",
        "   keeps the copyright notice of the original.",
        "",
        "3. Transfer. You may transfer the licence with",
        "   every copy of the font software to another",
        "   party who accepts these terms; your right of",
        "   use then ends.",
        "",
        "4. Products not ordered. The disc holds more",
        "   products than you may have ordered. Products",
        "   you have not ordered and paid for must not be",
        "   installed or used.",
        "",
        "5. Warranty. The disc is warranted to be free",
        "   from defects for ninety days from the date of",
        "   purchase. The law of the country of purchase",
        "   applies to this agreement.",
        "",
        "By accepting, you agree to these terms.",
    };
    std::string text;
    for (const char* line : lines) {
        std::string filled = line;
        size_t at = filled.find('@');
        // Just the "@" line changes; for the others find gives npos and they go out as they stand.
        if (at != std::string::npos)
            filled.replace(at, 1, license.country);
        text += filled + lineEnd;
    }
    return text;
}

bool writeLicenses(const Manifest& manifest, DiscLayout layout, const fs::path& disc,
                   std::string* error)
{
    if (manifest.licenses.empty())
        return true;
    fs::path where = disc / "licenses";
    std::error_code ec;
    fs::create_directories(where, ec);
    for (const DiscLicense& license : manifest.licenses) {
        std::string lineEnd = layout == DiscLayout::Macintosh ? "\r" : license.lineEnd;
        if (!writeFile(where / license.file, licenseText(license, lineEnd))) {
            *error = "cannot write " + (where / license.file).string();
            return false;
        }
    }
    return true;
}

} // namespace

bool WriteDisc(const Manifest& manifest, DiscLayout layout, const DiscSources& sources,
               const std::string& outDir, std::string* error)
{
    fs::path disc = outDir;
    std::error_code ec;
    fs::create_directories(disc, ec);
    if (ec) {
        *error = outDir + ": " + ec.message();
        return false;
    }
    for (const DiscNode& node : manifest.nodes) {
        if (node.type == 50 && !writeFontItem(node, layout, sources, disc, error))
            return false;
        if (IsArchiveType(node.type) && !WriteArchiveItem(node, sources, disc, error))
            return false;
    }

    if (!writeFreeFonts(manifest, sources, disc, error))
        return false;

    bool pfbLayout = layout == DiscLayout::Pfb;
    const char* lineEnd = pfbLayout ? "\n" : "\r";
    // Both files are written even when the manifest has no onlyset statements; the second is then
    // empty.
    if (!writeFile(disc / (pfbLayout ? "cdr0m.des" : ".cdrom.des"),
                   CatalogDescriptionText(manifest.nodes, lineEnd)) ||
        !writeFile(disc / (pfbLayout ? "onlysets.txt" : ".onlysets"),
                   onlySetsText(manifest, lineEnd))) {
        *error = "cannot write the catalog files into " + outDir;
        return false;
    }
    return writeLicenses(manifest, layout, disc, error);
}
