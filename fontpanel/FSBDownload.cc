// Fonts sent to the server for the FontSelectionBox: when a face is sent,
// the two ways of sending its outline file (chosen by the interpreter's
// version), keeping the chosen font defined after OK and Apply, and the
// removal from the model of a font the server rejects. Which fonts the
// context holds, and which go again, the boxes on it share
// (FSBContextFonts.cc).
#include "FontSelectionBoxI.h"

#include "PSResource.h"
#include "dpsfontpanelwraps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Xm/List.h>

namespace {

// Opens path for reading when it is a regular file: a FontOutline entry
// naming a pipe or a device must not hang or feed the server.
FILE* openRegularFile(const char* path)
{
    int fd = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "r");
    if (!file)
        close(fd);
    return file;
}

// Interpreters before 1007.0 have no download procedure: the font program
// goes in as plain PostScript, which cannot tell whether it worked.
Boolean sendAsPostScript(DPSContext ctx, const char* path, Boolean shared)
{
    FILE* file = openRegularFile(path);
    if (!file)
        return False;
    DPSPrintf(ctx, "\ncurrentshared %s setshared\n", shared ? "true" : "false");
    char piece[256];
    while (fgets(piece, sizeof piece, file))
        DPSWritePostScript(ctx, piece, static_cast<unsigned>(strlen(piece)));
    fclose(file);
    static const char restore[] = "\nsetshared\n";
    DPSWritePostScript(ctx, restore, sizeof restore - 1);
    return True;
}

FontFamilyRec* familyHolding(FSBWidget box, FontFaceRec* face)
{
    for (FontFamilyRec* family = box->fsb.db.families; family; family = family->next)
        for (FontFaceRec* f = family->faces; f; f = f->next)
            if (f == face)
                return family;
    return nullptr;
}

Boolean SendFontToServer(FSBWidget box, String fontName, DPSContext context, Boolean shared)
{
    FontSelectionBoxPart& f = box->fsb;
    if (!context)
        return False;
    char** names = nullptr;
    char** files = nullptr;
    int n = ListPSResourceFiles(f.db.resourcePathOverride, f.db.defaultResourcePath,
                                PSResFontOutline, fontName, &names, &files);
    if (n <= 0)
        return False;
    Boolean result;
    if (f.db.oldServer)
        result = sendAsPostScript(context, files[0], shared);
    else
        result = DPSDownloadFontFile(context, files[0], shared) != 0;
    PSResFree(names);
    PSResFree(files);
    return result;
}

// Takes a face (and a family left without faces) out of the model; the
// records stay allocated until _FSBFreeRemovedFaces, which goes with the model.
void RemoveFace(FSBWidget box, FontFaceRec* face)
{
    FontSelectionBoxPart& f = box->fsb;
    FontFamilyRec* family = familyHolding(box, face);
    if (!family)
        return;
    for (FontFaceRec** link = &family->faces; *link; link = &(*link)->next)
        if (*link == face) {
            *link = face->next;
            break;
        }
    face->next = f.removedFaces;
    f.removedFaces = face;
    family->faceCount--;
    family->blendCount -= face->blendCount;
    if (f.currentFace == face) {
        f.currentFace = nullptr;
        f.currentBlend = nullptr;
    }
    bool previewed = face == f.previewFace;
    if (previewed) {
        f.previewFace = nullptr;
        f.previewBlend = nullptr;
    }
    if (family->faces) {
        // The face list shows the current family: its rows must lose the face.
        if (family == f.currentFamily) {
            _FSBSetFaceListItems(box, family);
            if (f.currentFace)
                _FSBSelectListPosition(f.faceScrolledListChild,
                                       _FSBFaceRow(family, f.currentFace, f.currentBlend), False);
        }
    } else {
        for (FontFamilyRec** link = &f.db.families; *link; link = &(*link)->next)
            if (*link == family) {
                *link = family->next;
                break;
            }
        family->next = f.removedFamilies;
        f.removedFamilies = family;
        f.db.familyCount--;
        if (f.currentFamily == family) {
            f.currentFamily = nullptr;
            _FSBClearFaceList(box);
            _FSBHideMultipleMasterButton(box);
        }
        _FSBFillFamilyList(box);
        if (f.currentFamily)
            _FSBSelectListPosition(f.familyScrolledListChild, _FSBFamilyRow(box, f.currentFamily),
                                   False);
        else
            XmListDeselectAllItems(f.familyScrolledListChild);
    }
    // Last: the application may rebuild the model from its callback.
    if (previewed)
        _FSBPreviewAndNotify(box);
}

}  // namespace

Boolean _FSBDownloadFontIfNecessary(FontFaceRec* face, Widget w)
{
    FSBWidget box = _FSBOf(w);
    FontSelectionBoxPart& f = box->fsb;
    if (face->resident || _FSBFontDefined(box, face->fontName))
        return True;
    Boolean shared = f.makeFontsShared && !f.undefUnusedFonts;
    if (!f.db.getServerFonts && f.db.context) {
        int resident = 0;
        _DPSFIsFontResident(f.db.context, face->fontName, &resident);
        if (resident) {
            face->resident = True;
            return True;
        }
    }
    if (!SendFontToServer(box, face->fontName, f.db.context, shared)) {
        _FSBFlushFont(w, face);
        return False;
    }
    if (shared)
        face->resident = True;
    _FSBNoteFontDefined(box, face->fontName, !shared && f.undefUnusedFonts);
    if (f.undefUnusedFonts)
        _FSBPurgeUnusedFonts(box, False);
    return True;
}

void _FSBCommitDownload(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    if (!f.undefUnusedFonts)
        return;
    FontFaceRec* preview = f.previewFace;
    if (f.makeFontsShared)
        f.previewFace = nullptr;
    _FSBPurgeUnusedFonts(box, True);
    f.previewFace = preview;

    FontFaceRec* face = f.currentFace;
    if (!face || face->resident)
        return;
    // Resident only once the font is really in the server: sent to shared
    // memory now, or still defined in private memory from the preview.
    if (f.makeFontsShared) {
        if (SendFontToServer(box, face->fontName, f.db.context, True))
            face->resident = True;
        if (f.db.context)
            DPSWaitContext(f.db.context);
    } else if (_FSBFontDefined(box, face->fontName)) {
        face->resident = True;
    }
    if (face->resident)
        _FSBNoteFontDefined(box, face->fontName, False);
}

void _FSBFreeRemovedFaces(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    while (FontFaceRec* face = f.removedFaces) {
        f.removedFaces = face->next;
        FreeFaceContents(face);
        XtFree(reinterpret_cast<char*>(face));
    }
    while (FontFamilyRec* family = f.removedFamilies) {
        f.removedFamilies = family->next;
        XtFree(reinterpret_cast<char*>(family));
    }
}

void _FSBUndefUnusedFontsMethod(Widget w)
{
    _FSBPurgeUnusedFonts(_FSBOf(w), True);
}

Boolean _FSBDownloadFontNameMethod(Widget w, String fontName)
{
    FSBWidget box = _FSBOf(w);
    FontSelectionBoxPart& f = box->fsb;
    FontFaceRec* face = FSBFindFontName(&f.db, _FSBIntern(fontName), nullptr);
    if (!face)
        return SendFontToServer(box, fontName, f.db.context, f.makeFontsShared);
    if (!f.db.getServerFonts && f.db.context) {
        int resident = 0;
        _DPSFIsFontResident(f.db.context, face->fontName, &resident);
        if (resident)
            face->resident = True;
    }
    if (face->resident)
        return True;
    Boolean sent = SendFontToServer(box, fontName, f.db.context, f.makeFontsShared);
    if (sent && f.makeFontsShared)
        face->resident = True;
    // Asked for by the application: the box never undefines it.
    if (sent)
        _FSBNoteFontDefined(box, face->fontName, False);
    return sent;
}

void _FSBFlushFont(Widget w, FontFaceRec* face)
{
    FSBWidget box = _FSBOf(w);
    if (face == box->fsb.previewFace)
        _FSBBogusFont(w, face);
    else
        RemoveFace(box, face);
}

void _FSBFlushBlend(Widget w, FontFaceRec* face, BlendRec* blend)
{
    FSBWidget box = _FSBOf(w);
    FontSelectionBoxPart& f = box->fsb;
    FontFamilyRec* family = familyHolding(box, face);
    if (!family)
        return;
    bool previewed = blend == f.previewBlend;
    _FSBRemoveBlend(box, family, face, blend);
    _FSBShowChangedBlends(box, family, face);
    if (previewed) {
        _FSBShowMessage(box, "invalidFontMessage", nullptr);
        _FSBPreviewAndNotify(box);
    }
}

void _FSBBogusFont(Widget w, FontFaceRec* face)
{
    FSBWidget box = _FSBOf(w);
    // Title and text come from the box's resource file.
    _FSBShowMessage(box, "invalidFontMessage", nullptr);
    RemoveFace(box, face);
}

