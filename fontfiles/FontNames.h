// Reads the PostScript FontName out of PFA, PFB and Macintosh font files.
//
// Results live in a static buffer of the reader, valid until its next call
// (the PFA and PFB readers share one, the Macintosh reader has its own);
// callers copy the name. NULL when there is no FontName. A FontName is also
// refused (NULL) when it could not serve as a file name: when it holds '/'
// or a control byte, begins with '.', or is longer than 127 bytes. Only
// regular files are read: a pipe or a device is refused unopened.
#ifndef FONTFILES_FONTNAMES_H
#define FONTFILES_FONTNAMES_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

#define FONTNAME_MAX 127

// The file must begin with "%!"; the whole file is searched.
const char* FindFontNameInPfa(const char* path);
// Takes a font's bytes from the file's start, block by block, as a PFA reader
// reads them; false when it needs no more.
using FontTextSink = std::function<bool(const char* bytes, size_t count)>;
// FindFontNameInPfa that also hands `sink` the file's bytes for as long as it
// asks for them, so that other values of the font are read in the same pass:
// the file is opened and read once. `missing`, when given, is set when the
// file is not there to be read (no such file, or a path through a file).
const char* FindFontNameInPfaFeeding(const char* path, const FontTextSink& sink,
                                     bool* missing = nullptr);
// The file must begin with a PFB segment header; its first segment is searched.
const char* FindFontNameInPfb(const char* path);
// The first resource after the 256-byte header must be a text resource; the
// text of it and the text resources that follow it is searched.
const char* FindFontNameInMac(const char* path);

// The /FontName matcher over at most count bytes of the stream.
const char* ReadFontNameFromText(FILE* stream, long count);
// From a stream just after a text resource's type byte, with that
// resource's remaining length: gathers the run of text resources and
// searches it.
const char* ReadMacPostResources(FILE* stream, uint32_t remaining);
// The /FontName matcher over a buffer.
const char* FindFontNameInBuffer(const char* buffer, size_t length);

#endif
