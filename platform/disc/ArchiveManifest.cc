/*
 * Turns the archive part of a disc manifest into archive files. ReadArchiveItem sets up a node,
 * ReadArchiveEntry then appends checked entries to it, and WriteArchiveItem loads their contents
 * and writes the result under the disc directory. Sources are opened only at that last step, so an
 * unreadable one passes the reading and fails the writing.
 */
#include "ArchiveManifest.h"

#include "ArchiveWriter.h"
#include "DiscWriter.h"

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool ReadBytes(const std::string& path, DiscBytes* data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// DiscBytes that hold runs, escapes of the squeeze format and every byte value.
DiscBytes Pattern(size_t size)
{
    DiscBytes bytes(size);
    // Each 97 bytes start with a run of 20 'A'; the rest vary, so i = 20 gives 740 & 0xFF = 228.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i % 97 < 20 ? 'A' : (i * 37 + i / 256) & 0xFF);
    return bytes;
}

// A picture's PostScript with the CR LF line ends of the DOS files it
// stands for.
std::string DosLines(const DiscBytes& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c == '\n')
            out += '\r';
        out += static_cast<char>(c);
    }
    return out;
}

bool Content(const ArchiveEntrySpec& spec, const DiscSources& sources, DiscBytes* content,
             std::string* error)
{
    const std::string& source = spec.source;
    // Split at the first colon only, so a value may hold more of them: "file:a:b" gives "file" and
    // "a:b".
    std::string kind = source.substr(0, source.find(':'));
    std::string value = source.substr(source.find(':') + 1);
    bool ok = true;
    if (kind == "file") {
        ok = ReadBytes(value, content);
    } else if (kind == "afm") {
        ok = ReadBytes(sources.afmDir + "/" + value + ".afm", content);
    } else if (kind == "eps") {
        DiscBytes postscript;
        ok = ReadBytes(value, &postscript);
        *content = DosEpsFile(DosLines(postscript), Pattern(64));
    } else {
        *content = Pattern(std::stoul(value));
    }
    if (!ok)
        *error = "cannot read " + source;
    return ok;
}

} // namespace

bool IsArchiveType(int type)
{
    return type == 51 || type == 54 || type == 55;
}

bool ReadArchiveItem(std::istringstream& in, DiscNode* node, std::string* why)
{
    in >> node->type >> node->stem;
    // Text that is no number is read as type 0 and refused here too.
    if (!IsArchiveType(node->type)) {
        *why = "an archive is of type 51, 54 or 55";
        return false;
    }
    node->dir = "/DATA/SOFT";
    // A stem "fonts" gives "FONTS.AR_", which WriteArchiveItem lowers again to "fonts.ar_" on
    // disk.
    node->file = Upper(node->stem) + ".AR_";
    return true;
}

bool ReadArchiveEntry(std::istringstream& in, const std::string& manifestPath, DiscNode* node,
                      std::string* why)
{
    ArchiveEntrySpec spec;
    in >> spec.kind >> spec.dosPath >> spec.source;
    bool needsSource = spec.kind == "stored" || spec.kind == "squeezed";
    if (!needsSource && spec.kind != "dir") {
        *why = "entry kind is dir, stored or squeezed";
        return false;
    }
    // The last comparison refuses both a file without a source and a directory with one. A path of
    // 127 characters still passes.
    if (spec.dosPath.empty() || spec.dosPath.size() > 127 || needsSource == spec.source.empty()) {
        *why = "entry needs a DOS path and, for a file, its source";
        return false;
    }
    std::string kind = spec.source.substr(0, spec.source.find(':'));
    if (needsSource && kind != "file" && kind != "afm" && kind != "eps" && kind != "pattern") {
        *why = "unknown entry source \"" + spec.source + "\"";
        return false;
    }
    // A relative path counts from the manifest's directory, not the working one: "file:a.ps" in
    // "m/list" becomes "file:m/a.ps". An absolute path stays as it is.
    if (kind == "file" || kind == "eps") {
        fs::path beside = fs::path(manifestPath).parent_path() / spec.source.substr(kind.size() + 1);
        spec.source = kind + ":" + beside.string();
    }
    // Added only after every check, so a refused entry leaves the node unchanged.
    node->entries.push_back(spec);
    return true;
}

bool WriteArchiveItem(const DiscNode& node, const DiscSources& sources, const fs::path& disc,
                      std::string* error)
{
    std::vector<ArchiveEntry> entries;
    for (const ArchiveEntrySpec& spec : node.entries) {
        ArchiveEntry entry;
        entry.dosPath = spec.dosPath;
        entry.kind = spec.kind == "dir"      ? ArchiveEntry::Directory
                     : spec.kind == "stored" ? ArchiveEntry::Stored
                                             : ArchiveEntry::Squeezed;
        // A directory has no source to load. Any failure returns before the output file is opened,
        // so an earlier archive is not truncated.
        if (entry.kind != ArchiveEntry::Directory && !Content(spec, sources, &entry.content, error))
            return false;
        entries.push_back(entry);
    }
    DiscBytes data = ArchiveData(entries);
    // The leading slash must go, since joining an absolute path would discard disc: "/DATA/SOFT"
    // becomes "data/soft" below it.
    fs::path where = disc / Lower(node.dir.substr(1));
    std::error_code ec;
    fs::create_directories(where, ec);
    std::ofstream out(where / Lower(node.file), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    // Tested after the close, which flushes, so this one test covers a failed open, write or
    // flush, and a directory that could not be created.
    if (out.fail()) {
        *error = "cannot write into " + where.string();
        return false;
    }
    return true;
}
