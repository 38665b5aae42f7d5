// The data of the sample disc's archive items (software and clip art): a
// 2-byte header, then one record per entry, each an 11-byte header whose
// last byte is the type ('1' directory, '2' stored file, '5' squeezed
// file), the 128-byte DOS path, and for files the content in blocks of a
// 16-bit little-endian length and its bytes, ended by a length of 0.
#ifndef DISC_ARCHIVEWRITER_H
#define DISC_ARCHIVEWRITER_H

#include <string>
#include <vector>

using DiscBytes = std::vector<unsigned char>;

struct ArchiveEntry {
    enum Kind { Directory, Stored, Squeezed } kind = Stored;
    std::string dosPath;  // e.g. "\\CLIPART\\STAR.EPS"
    DiscBytes content;        // as installed; squeezed entries are squeezed here
};

DiscBytes ArchiveData(const std::vector<ArchiveEntry>& entries);

// A DOS EPS file: the 32-byte binary header, the PostScript section, then a
// preview section (stands where a TIFF preview would).
DiscBytes DosEpsFile(const std::string& postscript, const DiscBytes& preview);

#endif
