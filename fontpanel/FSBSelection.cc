// The FontSelectionBox's selection: one current family, face (or blend) and
// size across the two lists, the size field and the size menu; the
// "multiple" indications; OK, Apply, Reset and Cancel with their callback
// records; the sampler and the creator popped up; and the operations the
// sampler and the creator call.
#include "FontSelectionBoxI.h"
#include "PanelKit.h"

#include "PSResource.h"

#include <Xm/List.h>
#include <Xm/PushB.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives null when getAFM is off or no face is current. The lookup goes by the face's own FontName
// even when a blend is current, and its True argument lets _FSBFindResourceFile try once more with
// a shortened name.
String currentAFM(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    if (!f.getAFM || !f.currentFace)
        return nullptr;
    // Interned: a record's texts stay valid at least until the model is
    // rebuilt, whatever the resource library does with its own copy.
    return _FSBIntern(_FSBFindResourceFile(box, f.currentFace->fontName, PSResFontAFM, True));
}

// A shell counts here when it is the box's direct parent. For a box placed deeper in an
// application's window the result is null, and popDownParent then leaves that window up.
Widget shellParent(FSBWidget box)
{
    Widget parent = XtParent(_FSBWidgetOf(box));
    return parent && XtIsShell(parent) ? parent : nullptr;
}

void clearFontResources(FontSelectionBoxPart& f)
{
    f.fontName = f.fontFamily = f.fontFace = f.fontBlend = nullptr;
}

// Changes the two lists and leaves the current family, face and blend as they are; the callers
// have run clearCurrent before they come here.
void noSelection(FSBWidget box)
{
    XmListDeselectAllItems(box->fsb.familyScrolledListChild);
    _FSBClearFaceList(box);
}

void hideMultiples(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    _FSBHideFamilyMultiple(box);
    _FSBHideFaceMultiple(box);
    f.familyMultiple = f.faceMultiple = False;
}

void clearCurrent(FontSelectionBoxPart& f)
{
    f.currentFace = nullptr;
    f.currentFamily = nullptr;
    f.currentBlend = nullptr;
}

// The face list must hold the family's faces before a row is selected in it, so it is filled
// first. The font resources stay untouched: a caller that wants them to follow sets them itself.
void selectFound(FSBWidget box, FontFamilyRec* family, FontFaceRec* face, BlendRec* blend)
{
    FontSelectionBoxPart& f = box->fsb;
    _FSBSetFaceListItems(box, family);
    _FSBSelectListPosition(f.familyScrolledListChild, _FSBFamilyRow(box, family), False);
    _FSBSelectListPosition(f.faceScrolledListChild, _FSBFaceRow(family, face, blend), False);
    f.currentFamily = family;
    f.currentFace = face;
    f.currentBlend = blend;
}

// The blend that OK or Apply committed, found again by its family, face and
// blend names: replacing it gave it another FontName. When it is gone, its
// face. False when the face is gone too.
bool findCommittedBlend(FSBWidget box, FontFamilyRec** family, FontFaceRec** face, BlendRec** blend)
{
    FontSelectionBoxPart& f = box->fsb;
    // Names are compared as pointers. The test passes while fontName is still the very string that
    // CommitSelection, or an earlier search from SetSelectionFromFontName, stored in
    // committedName; a different name set since then takes the ordinary search by FontName.
    if (!f.fontBlend || !f.fontName || f.fontName != f.committedName || !f.fontFamily ||
        !f.fontFace)
        return false;
    *family = FSBFindFamily(&f.db, f.fontFamily);
    *face = *family ? FSBFindFace(*family, f.fontFace) : nullptr;
    if (!*face)
        return false;
    *blend = nullptr;
    // The loop ends at the first blend of that name. With no match, or a face that has no blends,
    // blend stays null and the result is still true: the caller then falls back to the face.
    if ((*face)->blendData)
        for (BlendRec* b = (*face)->blendData->blends; b && !*blend; b = b->next)
            if (b->blendName == f.fontBlend)
                *blend = b;
    return true;
}

// Makes fontName decide, with the family, face and blend resources following it. The current
// records are cleared first, so each early return leaves the box with no current font rather than
// with the one chosen before.
void SetSelectionFromFontName(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    clearCurrent(f);
    // Two cases end here with empty lists: several fonts, where both "multiple" indications are
    // shown, and no name at all, where both are hidden. The name resources are cleared in either
    // case.
    if (f.fontNameMultiple || !f.fontName) {
        clearFontResources(f);
        if (f.fontNameMultiple) {
            f.familyMultiple = f.faceMultiple = True;
            _FSBShowFamilyMultiple(box);
            _FSBShowFaceMultiple(box);
            _FSBHideMultipleMasterButton(box);
        } else {
            hideMultiples(box);
        }
        noSelection(box);
        return;
    }
    hideMultiples(box);
    FontFamilyRec* family;
    FontFaceRec* face;
    BlendRec* blend;
    if (findCommittedBlend(box, &family, &face, &blend)) {
        // Both names are renewed together. If a replaced blend went from name A to name B,
        // fontName and committedName both become B, so the pointer test in findCommittedBlend
        // passes again at the next Reset.
        f.fontName = f.committedName = blend ? blend->fontName : face->fontName;
    } else if (!_FSBFindFontName(box, _FSBIntern(f.fontName), &family, &face, &blend)) {
        // A name the model does not hold is dropped from the resources too, so that they do not
        // name a font the lists cannot show.
        clearFontResources(f);
        noSelection(box);
        return;
    }
    f.fontFamily = family->name;
    f.fontFace = face->faceName;
    f.fontBlend = blend ? blend->blendName : nullptr;
    selectFound(box, family, face, blend);
}

// Whether the application rebuilt the model or set the font or the size
// since the marks were taken (from a callback the box called): what the
// box chose before is gone or no longer what it shows.
struct Marks {
    // The selection count rises in _FSBSetFontFromResources and _FSBSetSizeFromResources. A choice
    // the user makes in the lists does not raise it, so it does not count as a change by the
    // application.
    unsigned long model, selection;
};

Marks marks(FSBWidget box)
{
    return {box->fsb.modelGeneration, box->fsb.selectionGeneration};
}

bool changedSince(FSBWidget box, const Marks& before)
{
    return box->fsb.modelGeneration != before.model ||
           box->fsb.selectionGeneration != before.selection;
}

// Selects the face of a newly chosen family that the application names,
// else the one that matches the current face. False when the application
// rebuilt the model or set the font meanwhile: the family may be gone
// then, and the application's font is selected.
bool ChooseFaceForFamily(FSBWidget box, FontFamilyRec* family)
{
    FontSelectionBoxPart& f = box->fsb;
    // Gathered in the order of the family's faces, so that an index into the names also tells how
    // many steps to walk along the faces below.
    std::vector<String> names;
    for (FontFaceRec* face = family->faces; face; face = face->next)
        names.push_back(face->faceName);
    if (names.empty())
        return true;
    FSBFaceSelectRec rec;
    rec.availableFaces = names.data();
    rec.numAvailableFaces = static_cast<int>(names.size());
    // When a family is browsed, currentFace is still the face of the family chosen before. Its
    // name is what the callback sees and what the matching below works from; with no current face
    // the fontFace resource stands in.
    rec.currentFace = f.currentFace ? f.currentFace->faceName : f.fontFace;
    rec.newFace = nullptr;
    Marks before = marks(box);
    XtCallCallbackList(_FSBWidgetOf(box), f.faceSelectCallback, &rec);
    // This test must come before family or the gathered names are used again, since a rebuilt
    // model may have freed both the records and their texts.
    if (changedSince(box, before))
        return false;

    int index = -1;
    String chosen = _FSBIntern(rec.newFace);
    for (std::size_t i = 0; chosen && i < names.size(); i++)
        if (names[i] == chosen)
            index = static_cast<int>(i);
    // The application named no face, or one this family lacks, so the closest match to the current
    // face is taken. Whether the match was exact is not passed on.
    if (index < 0) {
        Boolean approximate;
        index =
            FindMatchingFace(names.data(), rec.numAvailableFaces, rec.currentFace, &approximate);
    }
    // With faces Roman, Italic and Bold and newFace "Bold", index is 2 and two steps reach Bold. A
    // negative index takes no step and gives the first face.
    FontFaceRec* face = family->faces;
    for (int i = 0; face && i < index; i++)
        face = face->next;
    if (!face)
        return true;
    _FSBSelectListPosition(f.faceScrolledListChild, _FSBFaceRow(family, face, nullptr), False);
    f.currentFace = face;
    // A newly chosen family starts at a plain face. A blend kept from the former face would make
    // the record tell a FontName of another font.
    f.currentBlend = nullptr;
    return true;
}

// Works down from family to face to blend, each looked up within the one before. A name that is
// not found is cleared from the resources, and the search stops at the family or falls back: an
// unknown blend to its face, an unknown face to ChooseFaceForFamily.
void SetSelectionFromFamilyFace(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    clearCurrent(f);
    if (f.fontFamilyMultiple) {
        f.familyMultiple = True;
        _FSBShowFamilyMultiple(box);
        f.fontFamily = nullptr;
        _FSBHideMultipleMasterButton(box);
    } else {
        f.familyMultiple = False;
        _FSBHideFamilyMultiple(box);
    }
    if (f.fontFaceMultiple) {
        f.faceMultiple = True;
        _FSBShowFaceMultiple(box);
        f.fontFace = nullptr;
    } else {
        f.faceMultiple = False;
        _FSBHideFaceMultiple(box);
    }
    // One FontName can be told when both family and face are single, so either indication makes
    // the name multiple as well.
    f.fontNameMultiple = f.familyMultiple || f.faceMultiple;

    FontFamilyRec* family = nullptr;
    if (f.fontFamily) {
        family = FSBFindFamily(&f.db, _FSBIntern(f.fontFamily));
        if (family) {
            _FSBSelectListPosition(f.familyScrolledListChild, _FSBFamilyRow(box, family), False);
            f.currentFamily = family;
            _FSBSetFaceListItems(box, family);
        } else {
            f.fontFamily = nullptr;
        }
    }
    // Also reached when several families are indicated, as fontFamily was set to null above.
    // Without a family no face can be looked up, so the face, blend and name go too.
    if (!family) {
        f.fontName = f.fontBlend = f.fontFace = nullptr;
        noSelection(box);
        return;
    }

    FontFaceRec* face = nullptr;
    if (f.fontFace) {
        face = FSBFindFace(family, _FSBIntern(f.fontFace));
        if (face) {
            f.currentFace = face;
            BlendRec* blend = nullptr;
            if (f.fontBlend && face->blendData) {
                String blendName = _FSBIntern(f.fontBlend);
                // Blend names are compared as pointers, which is why the resource's text is
                // interned first. The loop leaves blend null when the name is not among the face's
                // blends.
                for (blend = face->blendData->blends; blend && blend->blendName != blendName;)
                    blend = blend->next;
            }
            if (!blend)
                f.fontBlend = nullptr;
            f.currentBlend = blend;
            _FSBSelectListPosition(f.faceScrolledListChild, _FSBFaceRow(family, face, blend),
                                   False);
        } else {
            f.fontFace = nullptr;
        }
    } else {
        XmListDeselectAllItems(f.faceScrolledListChild);
    }
    // The name follows the face (or blend) the resources name, so that a
    // record built from the resources tells one font.
    f.fontName = !face || f.fontNameMultiple ? nullptr
                 : f.currentBlend            ? f.currentBlend->fontName
                                             : face->fontName;
    // Several faces must stay several, so a face is chosen here just when none is named or the
    // named one is missing. This sets the current face alone; the fontFace and fontName resources
    // stay null until a commit.
    if (!face && !f.faceMultiple)
        ChooseFaceForFamily(box, family);
}

// The selection's record for a notice (reason set by the caller), with the
// AFM path when asked; the validate callbacks called when asked. Returns doit.
Boolean FillCallbackRecord(FSBWidget box, FSBCallbackRec* rec, String afmFile, Boolean validate)
{
    FontSelectionBoxPart& f = box->fsb;
    // CommitSelection and _FSBNotifyValueChanged pass a record in which reason alone is set, so
    // each path through here has to write the other fields before a callback reads them.
    rec->family = rec->face = rec->name = nullptr;
    rec->familyStatus = rec->faceStatus = rec->nameStatus = rec->sizeStatus = FSBNone;
    if (f.familyMultiple)
        rec->familyStatus = FSBMultiple;
    else if (f.currentFamily) {
        rec->family = f.currentFamily->name;
        rec->familyStatus = FSBOne;
    }
    if (f.faceMultiple)
        rec->faceStatus = FSBMultiple;
    else if (f.currentFace) {
        rec->face = f.currentFace->faceName;
        rec->faceStatus = FSBOne;
    }
    if (rec->familyStatus == FSBMultiple || rec->faceStatus == FSBMultiple)
        rec->nameStatus = FSBMultiple;
    else if (f.currentFace) {
        rec->name = f.currentBlend ? f.currentBlend->fontName : f.currentFace->fontName;
        rec->nameStatus = FSBOne;
    }
    rec->size = 0.0f;
    if (f.sizeMultiple)
        rec->sizeStatus = FSBMultiple;
    else {
        // The size comes from the field's text, not from currentSize. An empty field gives size 0
        // with status FSBNone, which tells it apart from a size that was typed.
        std::string text = _FSBPanelFieldText(f.sizeTextFieldChild);
        if (!text.empty()) {
            rec->size = static_cast<float>(_FSBPanelFieldSize(text));
            rec->sizeStatus = FSBOne;
        }
    }
    rec->afmFile = afmFile;
    rec->afmPresent = afmFile != nullptr;
    rec->doit = True;
    // For a blend, name above is the blend's own FontName while baseName is that of the face it is
    // made from. The copy takes the size of the record's array, so the blend's values must be at
    // least as long.
    if (f.currentBlend && f.currentFace) {
        rec->blend = f.currentBlend->blendName;
        rec->baseName = f.currentFace->fontName;
        memcpy(rec->axisValues, f.currentBlend->values, sizeof rec->axisValues);
    } else {
        rec->blend = rec->baseName = nullptr;
        memset(rec->axisValues, 0, sizeof rec->axisValues);
    }
    if (validate)
        XtCallCallbackList(_FSBWidgetOf(box), f.validateCallback, rec);
    return rec->doit;
}

// Draws, validates, copies the current selection to the resources, saves, then tells the
// application. A validate callback that clears doit stops it before the resources change, and the
// result is False; what the list's callbacks do to doit is not looked at.
Boolean CommitSelection(FSBWidget box, int reason, XtCallbackList list)
{
    FontSelectionBoxPart& f = box->fsb;
    // The preview first: a font it finds bad leaves the model, and its
    // notice takes a record of its own.
    _FSBRenderPreview(box, False);
    // Taken after the preview, which may have removed the current face, and before the marks, so
    // that the marks compare the state just around the validate callback.
    String afm = currentAFM(box);
    FSBCallbackRec rec;
    rec.reason = reason;
    Marks before = marks(box);
    if (!FillCallbackRecord(box, &rec, afm, True))
        return False;
    // The application set the font or the size in its validate callback:
    // the box commits, and tells, what it shows now.
    if (changedSince(box, before))
        FillCallbackRecord(box, &rec, currentAFM(box), False);

    f.fontFamilyMultiple = f.familyMultiple;
    f.fontFamily = f.familyMultiple || !f.currentFamily ? nullptr : f.currentFamily->name;
    f.fontFaceMultiple = f.faceMultiple;
    f.fontFace = f.faceMultiple || !f.currentFace ? nullptr : f.currentFace->faceName;
    f.fontNameMultiple = f.familyMultiple || f.faceMultiple;
    // The blend instance's name, so that a later Reset finds the blend again.
    f.fontName = f.fontNameMultiple || !f.currentFace
                     ? nullptr
                     : (f.currentBlend ? f.currentBlend->fontName : f.currentFace->fontName);
    f.fontSizeMultiple = f.sizeMultiple;
    // With several sizes there is no one size to store, so fontSize keeps its former value.
    if (!f.sizeMultiple)
        f.fontSize = rec.size;
    f.fontBlend = f.currentBlend ? f.currentBlend->blendName : nullptr;
    f.committedName = f.fontName;

    _FSBCommitDownload(box);
    // The blends first: an application may end the program from its
    // callback. What the callbacks change is saved after them.
    SaveBlendFile(&f.db);
    XtCallCallbackList(_FSBWidgetOf(box), list, &rec);
    return True;
}

// Goes back to the resources as last set or committed, then tells of it. The value-changed
// callbacks run first, from _FSBSetSelectionFromResources, and the reset or cancel callbacks after
// them.
void ResetSelection(FSBWidget box, int reason)
{
    FontSelectionBoxPart& f = box->fsb;
    // _FSBSetSizeFromResources prefers a nonzero currentSize: with 18 chosen and fontSize 12 it
    // would write 18 again. The preview's face and size are cleared so that a later exposure draws
    // what the lists select, not the font being given up.
    f.currentSize = f.previewSize = 0.0f;
    f.previewFace = nullptr;
    _FSBSetSelectionFromResources(box);
    if (f.undefUnusedFonts)
        _FSBPurgeUnusedFonts(box, True);

    FSBCallbackRec rec;
    // This record is built from the resources rather than by FillCallbackRecord, which reads the
    // current selection and the size field. The zero fill leaves the texts not set below null.
    memset(&rec, 0, sizeof rec);
    rec.reason = reason;
    if (f.fontFamilyMultiple)
        rec.familyStatus = FSBMultiple;
    else if (f.fontFamily) {
        rec.family = f.fontFamily;
        rec.familyStatus = FSBOne;
    }
    if (f.fontFaceMultiple)
        rec.faceStatus = FSBMultiple;
    else if (f.fontFace) {
        rec.face = f.fontFace;
        rec.faceStatus = FSBOne;
    }
    if (f.fontFamilyMultiple || f.fontFaceMultiple)
        rec.nameStatus = FSBMultiple;
    else if (f.fontFace) {
        rec.name = f.fontName;
        rec.nameStatus = FSBOne;
    }
    if (f.fontSizeMultiple)
        rec.sizeStatus = FSBMultiple;
    else {
        rec.size = f.fontSize;
        rec.sizeStatus = FSBOne;
    }
    rec.doit = True;
    rec.blend = f.fontBlend;
    // The resource may name a blend that is not current, so the base name and axis values are
    // filled in when there is a current blend to take them from.
    if (f.fontBlend && f.currentBlend && f.currentFace) {
        rec.baseName = f.currentFace->fontName;
        memcpy(rec.axisValues, f.currentBlend->values, sizeof rec.axisValues);
    }
    XtCallCallbackList(_FSBWidgetOf(box), reason == FSBReset ? f.resetCallback : f.cancelCallback,
                       &rec);
}

void popDownParent(FSBWidget box)
{
    if (Widget shell = shellParent(box))
        XtPopdown(shell);
}

// A refused commit leaves the window and the sampler up for another choice. The second save
// catches blends changed by the OK callbacks, which run after the save in CommitSelection.
void OKButtonActivate(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    if (!CommitSelection(box, FSBOK, f.okCallback))
        return;
    popDownParent(box);
    SaveBlendFile(&f.db);
    _FSBDisableReset(box);
    if (f.showSampler)
        _FSBPopDownSampler(box);
}

void ApplyButtonActivate(FSBWidget box)
{
    CommitSelection(box, FSBApply, box->fsb.applyCallback);
    SaveBlendFile(&box->fsb.db);
    _FSBDisableReset(box);
}

void ResetButtonActivate(FSBWidget box)
{
    ResetSelection(box, FSBReset);
    // Disabled last, because a callback run during the reset may reach code that enables the
    // button, such as _FSBSetCurrentFont.
    _FSBDisableReset(box);
}

// The cancel callbacks run while the parent shell is still up, with the old selection already
// restored.
void CancelButtonActivate(FSBWidget box)
{
    ResetSelection(box, FSBCancel);
    popDownParent(box);
    _FSBDisableReset(box);
    if (box->fsb.showSampler)
        _FSBPopDownSampler(box);
}

void FamilyListBrowse(FSBWidget box, int row)
{
    FontSelectionBoxPart& f = box->fsb;
    FontFamilyRec* family = _FSBFamilyAtRow(box, row);
    if (!family)
        return;
    if (f.familyMultiple) {
        _FSBHideFamilyMultiple(box);
        f.familyMultiple = False;
    }
    f.currentFamily = family;
    _FSBEnableReset(box);
    _FSBSetFaceListItems(box, family);
    // While several faces are indicated none is chosen, and the notice tells a family with
    // multiple faces. A False result ends the work here, since family may no longer exist.
    if (!f.faceMultiple && !ChooseFaceForFamily(box, family))
        return;
    _FSBPreviewAndNotify(box);
}

void FaceListBrowse(FSBWidget box, int row)
{
    FontSelectionBoxPart& f = box->fsb;
    if (!f.currentFamily)
        return;
    if (f.faceMultiple) {
        _FSBHideFaceMultiple(box);
        f.faceMultiple = False;
    }
    FontFaceRec* face;
    BlendRec* blend;
    if (!_FSBFaceAtRow(f.currentFamily, row, &face, &blend))
        return;
    f.currentFace = face;
    f.currentBlend = blend;
    _FSBEnableReset(box);
    _FSBPreviewAndNotify(box);
}

// Runs for the user's typing and for the box's own writes, which writingSizeField tells apart. A
// non-empty bounded text replaces what the field holds, and the menu and currentSize then follow
// the replaced text.
void SizeValueChanged(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    std::string text = _FSBPanelFieldText(f.sizeTextFieldChild);
    std::string largest = _FSBPanelBoundedSizeText(text);
    if (!largest.empty()) {
        text = largest;
        _FSBWriteSizeField(box, text.c_str());
    }
    // The indication is hidden while sizeMultiple still tells that it is up; the flag is cleared
    // at the end.
    if (!text.empty() && f.sizeMultiple)
        _FSBHideSizeMultiple(box);
    _FSBSetSizeMenuHistory(box, text.c_str());
    f.currentSize = static_cast<float>(_FSBPanelFieldSize(text));
    if (!f.writingSizeField)
        _FSBEnableReset(box);
    f.sizeMultiple = False;
}

void SizeModifyVerify(FSBWidget box, XmTextVerifyCallbackStruct* cbs)
{
    FontSelectionBoxPart& f = box->fsb;
    // The box's own writes and plain deletions, which insert no text, pass unchecked.
    if (f.writingSizeField || !cbs->text || cbs->text->length <= 0 || !cbs->text->ptr)
        return;
    const char* inserted = cbs->text->ptr;
    int length = cbs->text->length;
    // The box's own key: p draws the preview.
    if (length == 1 && (inserted[0] == 'p' || inserted[0] == 'P')) {
        // The letter is refused as text and the preview button's activate callbacks are called
        // instead. This holds for a single p; a pasted "12p" goes to the ordinary check below. The
        // zeroed record carries a null event, which those callbacks must accept.
        cbs->doit = False;
        XmPushButtonCallbackStruct press;
        memset(&press, 0, sizeof press);
        press.reason = XmCR_ACTIVATE;
        XtCallCallbacks(f.previewButtonChild, XmNactivateCallback, &press);
        return;
    }
    // The check gets the present text together with the range to be replaced, so it can judge the
    // whole result and not just the inserted characters.
    std::string present = _FSBPanelFieldText(f.sizeTextFieldChild);
    if (!_FSBPanelSizeInsertionAccepted(present.c_str(), cbs->startPos, cbs->endPos, inserted,
                                        length))
        cbs->doit = False;
}

void SizeEntryActivate(FSBWidget box, Widget entry)
{
    FontSelectionBoxPart& f = box->fsb;
    if (f.sizeMultiple) {
        _FSBHideSizeMultiple(box);
        f.sizeMultiple = False;
    }
    _FSBWriteSizeField(box, _FSBPanelSizeEntryText(entry).c_str());
    // Needed here because SizeValueChanged does not enable Reset while writingSizeField is set.
    _FSBEnableReset(box);
    _FSBPreviewAndNotify(box);
}

// Motif counts list positions from 1, so the rows handed to _FSBFamilyAtRow and _FSBFaceAtRow
// start at 1 as well.
int listRow(XtPointer callData)
{
    return reinterpret_cast<XmListCallbackStruct*>(callData)->item_position;
}

}  // namespace

// Searches the model in order and stops at the first match. Names are compared as pointers, so
// fontName must be interned, as the callers here see to. For a face's own name blendReturn is
// null; when nothing matches, the three results are left unset.
bool _FSBFindFontName(FSBWidget box, String fontName, FontFamilyRec** familyReturn,
                      FontFaceRec** faceReturn, BlendRec** blendReturn)
{
    for (FontFamilyRec* family = box->fsb.db.families; family; family = family->next)
        for (FontFaceRec* face = family->faces; face; face = face->next) {
            BlendRec* blend = nullptr;
            if (face->fontName != fontName) {
                if (!face->blendData)
                    continue;
                for (blend = face->blendData->blends; blend && blend->fontName != fontName;)
                    blend = blend->next;
                if (!blend)
                    continue;
            }
            *familyReturn = family;
            *faceReturn = face;
            *blendReturn = blend;
            return true;
        }
    return false;
}

// ---- Static callbacks registered by the children's code ----

void _FSBOKCallback(Widget, XtPointer clientData, XtPointer)
{
    OKButtonActivate(_FSBBoxOf(clientData));
}

void _FSBApplyCallback(Widget, XtPointer clientData, XtPointer)
{
    ApplyButtonActivate(_FSBBoxOf(clientData));
}

void _FSBResetCallback(Widget, XtPointer clientData, XtPointer)
{
    ResetButtonActivate(_FSBBoxOf(clientData));
}

void _FSBCancelCallback(Widget, XtPointer clientData, XtPointer)
{
    CancelButtonActivate(_FSBBoxOf(clientData));
}

void _FSBSizeValueChangedCallback(Widget, XtPointer clientData, XtPointer)
{
    SizeValueChanged(_FSBBoxOf(clientData));
}

void _FSBSizeModifyVerifyCallback(Widget, XtPointer clientData, XtPointer callData)
{
    SizeModifyVerify(_FSBBoxOf(clientData),
                     reinterpret_cast<XmTextVerifyCallbackStruct*>(callData));
}

void _FSBSizeEntryCallback(Widget w, XtPointer clientData, XtPointer)
{
    SizeEntryActivate(_FSBBoxOf(clientData), w);
}

void _FSBFamilyBrowseCallback(Widget, XtPointer clientData, XtPointer callData)
{
    FamilyListBrowse(_FSBBoxOf(clientData), listRow(callData));
}

void _FSBFaceBrowseCallback(Widget, XtPointer clientData, XtPointer callData)
{
    FaceListBrowse(_FSBBoxOf(clientData), listRow(callData));
}

void _FSBListDefaultActionCallback(Widget, XtPointer clientData, XtPointer)
{
    // A double click draws the preview even when autoPreview is off, and sends no value-changed
    // notice.
    _FSBRenderPreview(_FSBBoxOf(clientData), False);
}

// ---- Operations of the other areas ----

void _FSBSetFontFromResources(FSBWidget box)
{
    // Raised before the selection is made, so that the marks ChooseFaceForFamily takes further
    // down already include it. Just a further setting, made from within the face callback, then
    // counts as a change.
    box->fsb.selectionGeneration++;
    if (box->fsb.useFontName)
        SetSelectionFromFontName(box);
    else
        SetSelectionFromFamilyFace(box);
}

void _FSBSetSizeFromResources(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    f.selectionGeneration++;
    if (f.fontSizeMultiple) {
        // The field is emptied before the flag is set: the write can reach SizeValueChanged, which
        // clears sizeMultiple.
        _FSBWriteSizeField(box, "");
        _FSBShowSizeMultiple(box);
        f.sizeMultiple = True;
        return;
    }
    _FSBHideSizeMultiple(box);
    char text[32];
    // %g drops needless zeros: 12 is written as "12" and 10.5 as "10.5". A size already current
    // wins over the resource, which is why ResetSelection zeroes it first.
    snprintf(text, sizeof text, "%g",
             static_cast<double>(f.currentSize != 0.0f ? f.currentSize : f.fontSize));
    _FSBWriteSizeField(box, text);
}

void _FSBSetSelectionFromResources(FSBWidget box)
{
    _FSBSetFontFromResources(box);
    _FSBSetSizeFromResources(box);
    if (box->fsb.previewOnChange)
        _FSBRenderPreview(box, False);
    _FSBNotifyValueChanged(box);
}

// Tells the selection as it stands, without the validate callbacks; a doit cleared by the
// application has no effect here.
void _FSBNotifyValueChanged(FSBWidget box)
{
    FSBCallbackRec rec;
    rec.reason = FSBValueChanged;
    FillCallbackRecord(box, &rec, currentAFM(box), False);
    XtCallCallbackList(_FSBWidgetOf(box), box->fsb.valueChangedCallback, &rec);
}

void _FSBPreviewAndNotify(FSBWidget box)
{
    if (box->fsb.autoPreview)
        _FSBRenderPreview(box, False);
    _FSBNotifyValueChanged(box);
}

// Gives the first file the resource library lists for the font. With retry set, a name without a
// file is tried again up to its first underscore; null means neither was found.
String _FSBFindResourceFile(FSBWidget box, String fontName, const char* kind, Boolean retry)
{
    if (!fontName)
        return nullptr;
    FontSelectionBoxPart& f = box->fsb;
    char** names = nullptr;
    char** files = nullptr;
    int n = ListPSResourceFiles(f.db.resourcePathOverride, f.db.defaultResourcePath,
                                const_cast<char*>(kind), fontName, &names, &files);
    if (n > 0) {
        String path = files[0];
        PSResFree(names);
        PSResFree(files);
        return path;
    }
    if (!retry)
        return nullptr;
    const char* underscore = strchr(fontName, '_');
    if (!underscore)
        return nullptr;
    // "Foo_300_500_" is looked up again as "Foo", so a blend instance can find the file of its
    // base font. Passing False ends it after this one further try.
    std::string base(fontName, static_cast<std::size_t>(underscore - fontName));
    return _FSBFindResourceFile(box, const_cast<char*>(base.c_str()), kind, False);
}

// ---- For the sampler and the creator ----

void _FSBSetCurrentFont(Widget w, String fontName)
{
    FSBWidget box = _FSBOf(w);
    FontSelectionBoxPart& f = box->fsb;
    // The indications are taken down even for a null or unknown name. In that case the current
    // selection stays and no notice is sent.
    f.familyMultiple = f.faceMultiple = False;
    _FSBHideFamilyMultiple(box);
    _FSBHideFaceMultiple(box);
    FontFamilyRec* family;
    FontFaceRec* face;
    BlendRec* blend;
    if (!fontName || !_FSBFindFontName(box, _FSBIntern(fontName), &family, &face, &blend))
        return;
    // This changes the current selection and not the resources, so until OK or Apply commits it,
    // Reset can still return to the font before it.
    selectFound(box, family, face, blend);
    _FSBEnableReset(box);
    _FSBRenderPreview(box, False);
    _FSBNotifyValueChanged(box);
}

// Refills the face list from the current family and selects the current face or blend again, for a
// caller that has changed the family's blends. The current records must be valid before the call,
// since the rows are worked out from them.
void _FSBSetUpFaceList(Widget w, Bool notify)
{
    FSBWidget box = _FSBOf(w);
    FontSelectionBoxPart& f = box->fsb;
    if (f.currentFamily) {
        _FSBSetFaceListItems(box, f.currentFamily);
        if (f.currentFace)
            _FSBSelectListPosition(f.faceScrolledListChild,
                                   _FSBFaceRow(f.currentFamily, f.currentFace, f.currentBlend),
                                   False);
    }
    if (notify)
        _FSBPreviewAndNotify(box);
    // Set on each call, whether or not a family is current or a notice was asked for.
    f.db.blendsChanged = True;
}
