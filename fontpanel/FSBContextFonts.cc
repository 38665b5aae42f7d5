// What the boxes drawing through one Display PostScript context know of the
// fonts they sent to it: which are defined there, and which of those, sent
// into the context's private memory, may be undefined again (newest first).
// Boxes without a context of their own share the display's: what one box
// sends or undefines there, the others know of, and none undefines a font
// that another shows.
#include "FontSelectionBoxI.h"

#include "dpsfontpanelwraps.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

struct FSBContextFonts {
    DPSContext context;
    std::vector<FSBWidget> boxes;
    std::unordered_set<String> defined;
    std::vector<String> pending;  // oldest first
};

namespace {

// The record hangs on its context, as the library's own records do, so that
// every box on the context finds it.
struct Hook {
    DPSContextExtensionRec extension;  // first
    FSBContextFonts* fonts;
};

unsigned int hookId()
{
    static const unsigned int id = DPSGenerateExtensionRecID();
    return id;
}

Hook* hookOf(DPSContext ctx)
{
    return reinterpret_cast<Hook*>(DPSGetContextExtensionRec(ctx, hookId()));
}

// A font a box shows in its preview, or its creator shows, stays.
bool inUse(const FSBContextFonts& fonts, String fontName)
{
    for (FSBWidget box : fonts.boxes) {
        FontSelectionBoxPart& f = box->fsb;
        if (f.previewFace && f.previewFace->fontName == fontName)
            return true;
        FontFaceRec* face = FSBFindFontName(&f.db, fontName, nullptr);
        if (face && face->inCreator)
            return true;
    }
    return false;
}

void erasePending(FSBContextFonts& fonts, String fontName)
{
    fonts.pending.erase(std::remove(fonts.pending.begin(), fonts.pending.end(), fontName),
                        fonts.pending.end());
}

}  // namespace

void _FSBJoinContextFonts(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    f.contextFonts = nullptr;
    if (!f.db.context)
        return;
    Hook* hook = hookOf(f.db.context);
    if (!hook) {
        hook = new Hook;
        hook->extension.extensionId = hookId();
        hook->fonts = new FSBContextFonts;
        hook->fonts->context = f.db.context;
        DPSAddContextExtensionRec(f.db.context, &hook->extension);
    }
    hook->fonts->boxes.push_back(box);
    f.contextFonts = hook->fonts;
}

void _FSBLeaveContextFonts(FSBWidget box, Boolean undefine)
{
    FontSelectionBoxPart& f = box->fsb;
    FSBContextFonts* fonts = f.contextFonts;
    if (!fonts)
        return;
    if (undefine) {
        // Drawn in the context the box leaves: it may go too.
        FontFaceRec* preview = f.previewFace;
        f.previewFace = nullptr;
        _FSBPurgeUnusedFonts(box, True);
        f.previewFace = preview;
    }
    fonts->boxes.erase(std::remove(fonts->boxes.begin(), fonts->boxes.end(), box),
                       fonts->boxes.end());
    f.contextFonts = nullptr;
    if (!fonts->boxes.empty())
        return;
    delete reinterpret_cast<Hook*>(DPSRemoveContextExtensionRec(fonts->context, hookId()));
    delete fonts;
}

Boolean _FSBFontDefined(FSBWidget box, String fontName)
{
    FSBContextFonts* fonts = box->fsb.contextFonts;
    return fonts && fonts->defined.count(fontName);
}

void _FSBNoteFontDefined(FSBWidget box, String fontName, Boolean mayUndefine)
{
    FSBContextFonts* fonts = box->fsb.contextFonts;
    if (!fonts)
        return;
    fonts->defined.insert(fontName);
    erasePending(*fonts, fontName);
    if (mayUndefine)
        fonts->pending.push_back(fontName);
}

void _FSBPurgeUnusedFonts(FSBWidget box, Boolean all)
{
    FontSelectionBoxPart& f = box->fsb;
    FSBContextFonts* fonts = f.contextFonts;
    if (!fonts)
        return;
    // The newest maxPendingDeletes stay defined, whoever sent them.
    std::size_t keep = all ? 0 : f.maxPendingDeletes;
    if (fonts->pending.size() <= keep)
        return;
    std::vector<String> older(fonts->pending.begin(),
                              fonts->pending.end() - static_cast<long>(keep));
    for (String fontName : older) {
        if (inUse(*fonts, fontName))
            continue;
        _DPSFUndefineFont(fonts->context, fontName, f.db.oldServer);
        fonts->defined.erase(fontName);
        erasePending(*fonts, fontName);
    }
}
