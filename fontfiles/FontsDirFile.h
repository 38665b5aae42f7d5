// The X server's files of an installed-font directory D: D/fonts.dir lists
// each font package's PFA file with its XLFD name, D/fonts.alias maps each
// FontName to that name. Both are rewritten whole after an install and
// edited when a font is removed.
#ifndef FONTFILES_FONTSDIRFILE_H
#define FONTFILES_FONTSDIRFILE_H

#include "FontScan.h"

#include <set>
#include <string>

struct InstallHost;

// Rewrites D/fonts.dir and D/fonts.alias from the font packages found in D
// (and D/fonts). A failure is reported through the host; the files it could
// not write stay as they were.
void MakeFontsDir(const InstallHost* host, const char* directory);

// Drops the lines of the font `entry` from D/fonts.dir and D/fonts.alias; a
// file left without entries is removed.
void RemoveXLFDEntry(const InstallHost* host, const FontFileEntry* entry, const char* directory);
// The same for many fonts at once: each file is read and rewritten once.
void RemoveXLFDEntries(const InstallHost* host, const std::set<std::string>& fontNames,
                       const char* directory);

// The FontName as the first field of a fonts.alias line: the server reads a
// backslash as an escape, a double quote as the start of a quoted run and a
// leading '!' as a comment, so each of them is escaped.
std::string FontsAliasName(const std::string& fontName);
// The fonts.alias line (no line end) that names the X font `xlfd`, which
// holds neither a double quote nor a backslash, by its FontName.
std::string FontsAliasLine(const std::string& fontName, const std::string& xlfd);

// The order of the lines of both files: strcmp of two lines, given as
// pointers to line pointers (a qsort comparator).
int CompareLines(const void* a, const void* b);

#endif
