/*
 * Builds two kinds of file in memory, the data of an archive item and a DOS EPS picture. Both are
 * made by appending to one growing buffer through small helpers, so the order of the calls is the
 * layout of the file. ArchiveData squeezes an entry's content first where its kind asks for it,
 * because the size goes out ahead of the bytes.
 */
#include "ArchiveWriter.h"

#include "Squeeze.h"

#include <algorithm>
#include <cstdint>

namespace {

const size_t kBlock = 4096;     // several blocks for all but the smallest files
const size_t kDosPath = 128;
const unsigned char kArchiveHeader[2] = {'V', 1};

void Put32(DiscBytes* out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out->push_back(static_cast<unsigned char>(value >> shift));
}

void PutBlocks(DiscBytes* out, const DiscBytes& content)
{
    // 5000 bytes go out as a block of 4096 (length bytes 00 10) and one of 904 (88 03); empty
    // content gives just the closing zero length.
    for (size_t at = 0; at < content.size(); at += kBlock) {
        size_t n = std::min(kBlock, content.size() - at);
        out->push_back(static_cast<unsigned char>(n & 0xFF));
        out->push_back(static_cast<unsigned char>(n >> 8));
        out->insert(out->end(), content.begin() + static_cast<long>(at),
                    content.begin() + static_cast<long>(at + n));
    }
    out->push_back(0);
    out->push_back(0);
}

std::string FileName(const std::string& dosPath)
{
    // Without a backslash rfind gives npos, and adding 1 wraps to 0, so the whole string is the
    // name.
    return dosPath.substr(dosPath.rfind('\\') + 1);
}

} // namespace

DiscBytes ArchiveData(const std::vector<ArchiveEntry>& entries)
{
    DiscBytes out(kArchiveHeader, kArchiveHeader + 2);
    for (const ArchiveEntry& entry : entries) {
        DiscBytes content = entry.kind == ArchiveEntry::Squeezed
                            ? Squeeze(entry.content, FileName(entry.dosPath))
                            : entry.content;
        // The header's first ten bytes carry the stored size; readers skip them.
        Put32(&out, static_cast<uint32_t>(content.size()));
        out.insert(out.end(), 6, 0);
        // Indexed by entry.kind, so the characters must stay in the order of ArchiveEntry::Kind.
        const char types[] = {'1', '2', '5'};
        out.push_back(static_cast<unsigned char>(types[entry.kind]));

        DiscBytes path(kDosPath, 0);
        // At most 127 bytes are copied, so at least one zero ends the path.
        std::copy_n(entry.dosPath.begin(), std::min(entry.dosPath.size(), kDosPath - 1), path.begin());
        out.insert(out.end(), path.begin(), path.end());
        if (entry.kind != ArchiveEntry::Directory)
            PutBlocks(&out, content);
    }
    return out;
}

DiscBytes DosEpsFile(const std::string& postscript, const DiscBytes& preview)
{
    const uint32_t headerSize = 32;
    DiscBytes out = {0xC5, 0xD0, 0xD3, 0xC6};
    Put32(&out, headerSize);
    Put32(&out, static_cast<uint32_t>(postscript.size()));
    Put32(&out, 0);  // no metafile
    Put32(&out, 0);
    // The preview follows the PostScript: with 100 bytes of it, at offset 132.
    Put32(&out, static_cast<uint32_t>(headerSize + postscript.size()));
    Put32(&out, static_cast<uint32_t>(preview.size()));
    out.push_back(0xFF);  // no checksum
    out.push_back(0xFF);
    out.push_back(0);     // the header's last two bytes
    out.push_back(0);
    out.insert(out.end(), postscript.begin(), postscript.end());
    out.insert(out.end(), preview.begin(), preview.end());
    return out;
}
