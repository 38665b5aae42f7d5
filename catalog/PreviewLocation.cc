/*
 * Composes the paths of an item's file and its preview under a mount directory, without checking
 * that either exists.
 */
#include "PreviewLocation.h"

#include <cstdio>

#include "FontPreviewTables.h"

std::string PreviewShortName(const std::string& file)
{
    return file.substr(0, 5);
}

bool FindPreviewPaths(bool macLayout, const std::string& mountDir, const PreviewItemNames& item,
                      const char* macName, PreviewPaths* paths)
{
    if (item.file.empty())
        return false;
    if (macLayout) {
        uint32_t code = item.code;
        if (code > 95000)
            code = get_remapped_code(code);
        if (code == 0 || !macName || !*macName)
            return false;
        char bitmaps[32];
        // Code 51234 gives directory 512 and code 512 gives 005; the largest 32-bit code just
        // fills the 32 bytes.
        snprintf(bitmaps, sizeof bitmaps, "/Bitmaps/%03u/.HSResource/.", code / 100);
        paths->item = mountDir + item.macDir + "/" + item.macFile;
        paths->preview = mountDir + bitmaps + macName;
        return true;
    }
    std::string pfb = item.file;
    // Only the last letter changes, as from abc.pfm to abc.pfb; the empty-name check above keeps
    // back() and [0] valid.
    pfb.back() = 'b';
    // The catalog's directories begin with '/'.
    paths->item = mountDir + item.dir + "/" + item.file;
    paths->preview = mountDir + "/free/pc/browser/fonts/" + item.file[0] + "/" + pfb;
    return true;
}
