// The preview copies of a disc's fonts: a Type 1 font cut down to a few of
// its glyphs, as a PFB file for the PFB layout and as a Macintosh
// resource-fork font (made by t1mac) for the Macintosh layout.
#ifndef PLATFORM_DISC_PREVIEWFONT_H
#define PLATFORM_DISC_PREVIEWFONT_H

#include <string>
#include <vector>

// The PFB font `pfb` with only .notdef and the named glyphs in its
// CharStrings (its subroutines whole) and without its UniqueID, so that no
// interpreter takes cached glyphs of the whole font for it. False with a
// message when the font cannot be read or lacks one of the glyphs.
bool MakePreviewFont(const std::string& pfb, const std::vector<std::string>& glyphs,
                     std::string* preview, std::string* error);

// Writes the PFB file at pfbPath as a raw Macintosh resource fork at
// macPath, with t1mac (t1utils).
bool WriteMacintoshFont(const std::string& pfbPath, const std::string& macPath,
                        std::string* error);

#endif
