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

#define FONTNAME_MAX 127

// The file must begin with "%!"; the whole file is searched.
const char* FindFontNameInPfa(const char* path);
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
