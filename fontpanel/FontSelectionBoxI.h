// What the FontSelectionBox's own source files share: the operations of one
// area (children and layout, selection and callbacks, preview, font
// download, public operations) that another area calls. Nothing outside
// the class's files includes this.
#ifndef FONTPANEL_FONTSELECTIONBOXI_H
#define FONTPANEL_FONTSELECTIONBOXI_H

#include "FontSelectionBoxP.h"

typedef FontSelectionBoxWidget FSBWidget;

inline FSBWidget FSBOf(Widget w)
{
    return reinterpret_cast<FSBWidget>(w);
}

inline FontSelectionBoxClassPart* FSBClassOf(Widget w)
{
    return &reinterpret_cast<FontSelectionBoxClassRec*>(XtClass(w))->fsb_class;
}

inline String FSBIntern(const char* s)
{
    return s ? FSBInternName(s) : nullptr;
}

// ---- Class (FontSelectionBox.cc) ----
// The context set up for the box's use: the display's shared one when none
// is given, registered, with the font panel procedures defined in it, and
// its interpreter's version read.
void FSBSetUpContext(FSBWidget box);
// Undefines every pending font, tells the sampler and the creator that a
// refresh follows, rebuilds the model (reading the resource files again
// when asked) and refills the family list.
void FSBRebuildFontList(FSBWidget box, Boolean rereadFiles);

// ---- Children and layout (FSBChildren.cc) ----
void FSBCreateChildren(FSBWidget box);
void BuildSizeMenu(FSBWidget box, Boolean rebuild);
void ShowFamilyMultiple(FSBWidget box);
void HideFamilyMultiple(FSBWidget box);
void ShowFaceMultiple(FSBWidget box);
void HideFaceMultiple(FSBWidget box);
void ShowMultipleMasterButton(FSBWidget box);
void HideMultipleMasterButton(FSBWidget box);
void ShowSizeMultiple(FSBWidget box);
void HideSizeMultiple(FSBWidget box);
void EnableReset(FSBWidget box);
void DisableReset(FSBWidget box);
void FillFamilyList(FSBWidget box);
void SetFaceListItems(FSBWidget box, FontFamilyRec* family);
// The face list with its single empty row.
void ClearFaceList(FSBWidget box);
void SelectListPosition(Widget list, int position, Boolean notify);
// Scrolls both lists to their selected rows: a list laid out after its row
// was selected (the box's first selection) shows them only then.
void ShowSelectedRows(FSBWidget box);
// Rows (from 1) of the two lists and what they show. The face list shows
// each face of the family and, after it, its blends.
int FamilyRow(FSBWidget box, FontFamilyRec* family);
FontFamilyRec* FamilyAtRow(FSBWidget box, int row);
int FaceRow(FontFamilyRec* family, FontFaceRec* face, BlendRec* blend);
// False when the row lies beyond the family's faces and blends.
bool FaceAtRow(FontFamilyRec* family, int row, FontFaceRec** face, BlendRec** blend);
// The size field's text written by the box, not the user.
void WriteSizeField(FSBWidget box, const char* text);
// Set while the box itself writes the size field, so that the field's
// callbacks can tell the box's writes from the user's.
extern Boolean fsbWritingSizeField;
// The size menu entry named by text ('.' read as '-'), or "other".
void SetSizeMenuHistory(FSBWidget box, const char* text);
// The visual, depth and colormap of the box's shell as arguments, for
// children that get a window of their own (menus, dialogs, panels' shells).
Cardinal ShellLookArgs(FSBWidget box, Arg args[3]);
// An information dialog on the box, gone when dismissed.
void FSBShowMessage(FSBWidget box, const char* name, const char* text);

// ---- Selection and callbacks (FSBSelection.cc) ----
void SetSelectionFromResources(FSBWidget box);
// The face, or the blend of a face, whose FontName is fontName (interned),
// searched in model order: faces first, then their blends.
bool FindFontName(FSBWidget box, String fontName, FontFamilyRec** family, FontFaceRec** face, BlendRec** blend);
void SetFontFromResources(FSBWidget box);
void SetSizeFromResources(FSBWidget box);
void NotifyValueChanged(FSBWidget box);
void PreviewAndNotify(FSBWidget box);
// Path of fontName's resource of kind (FontAFM, FontOutline), retrying the
// base font of a blend instance when retry is set; in the resource
// library's storage.
String FindResourceFile(FSBWidget box, String fontName, const char* kind, Boolean retry);
// The selection's record for a notice of reason; the AFM path when asked.
Boolean FillCallbackRecord(FSBWidget box, FSBCallbackRec* record, String afmFile, Boolean validate);

// ---- The sampler and the creator (FSBPanels.cc) ----
void PopUpSampler(FSBWidget box);
// Pops the sampler's shell down; showSampler becomes False.
void PopDownSampler(FSBWidget box);
void PopUpCreator(FSBWidget box);
// Before the model is freed, and after it is built again.
void FSBPrepareToRefreshPanels(FSBWidget box);
void FSBRefreshPanels(FSBWidget box);
// The panels' graphics states in the context the box leaves are freed.
void FSBPanelsLeaveContext(FSBWidget box, DPSContext old);
// The sampler forgets a blend that is going.
void FSBPanelsForgetBlend(FSBWidget box, BlendRec* blend);
// The creator shows the family again (its blends changed).
void FSBShowCreatorFamily(FSBWidget box, FontFamilyRec* family);
// The box is going: panels of the application's stop telling it.
void FSBForgetPanels(FSBWidget box);

// ---- Preview (FSBPreview.cc) ----
void RenderPreview(FSBWidget box, Boolean redraw);
void PreviewExpose(FSBWidget box);
void PreviewResize(FSBWidget box);
void PreviewButtonActivate(FSBWidget box, XEvent* event);

// ---- Font download (FSBDownload.cc) ----
Boolean SendFontToServer(FSBWidget box, String fontName, DPSContext context, Boolean shared);
void PurgeUnusedFonts(FSBWidget box, Boolean all);
// Keeps the committed font defined after OK or Apply.
void CommitDownload(FSBWidget box);
// Takes a face (and a family left without faces) out of the model; the
// records stay allocated until FreeRemovedFaces, which goes with the model.
void RemoveFace(FSBWidget box, FontFaceRec* face);
void FreeRemovedFaces(FSBWidget box);
// Takes a blend out of its face's list and frees it, after nothing of the
// box or its panels points at it any more.
void FSBRemoveBlend(FSBWidget box, FontFamilyRec* family, FontFaceRec* face, BlendRec* blend);

// ---- The class methods behind the public operations, in slot order ----
void SetFontNameMethod(Widget w, String fontName, Bool multiple);
void SetFontFamilyFaceMethod(Widget w, String family, String face, Bool familyMultiple, Bool faceMultiple);
void SetFontSizeMethod(Widget w, double size, Bool multiple);
void RefreshFontListMethod(Widget w);
void GetFamilyListMethod(Widget w, int* count, String** families);
Boolean GetFaceListMethod(Widget w, String family, int* count, String** faceNames, String** fontNames);
void UndefUnusedFontsMethod(Widget w);                  // FSBDownload.cc
Boolean DownloadFontNameMethod(Widget w, String fontName);  // FSBDownload.cc
Boolean MatchFontFaceMethod(Widget w, String oldFace, String newFamily, String* newFace);
void FontNameToFamilyFaceMethod(Widget w, String fontName, String* family, String* face);
void FontFamilyFaceToNameMethod(Widget w, String family, String face, String* fontName);
String FindAFMMethod(Widget w, String fontName);
String FindFontFileMethod(Widget w, String fontName);
Boolean GetTextDimensionsMethod(Widget w, String text, String font, double size, double x, double y, float* dx,
                                float* dy, float* left, float* right, float* top, float* bottom);
void SetFontFamilyFaceBlendMethod(Widget w, String family, String face, String blend, Bool familyMultiple,
                                  Bool faceMultiple);
void FontNameToFamilyFaceBlendMethod(Widget w, String fontName, String* family, String* face, String* blend);
void FontFamilyFaceBlendToNameMethod(Widget w, String family, String face, String blend, String* fontName);
void GetBlendListMethod(Widget w, String fontName, int* count, String** blendNames, String** fontNames,
                        float** axisValues);
Boolean GetBlendInfoMethod(Widget w, String fontName, int* numAxes, int* numDesigns, String** axisNames,
                           float** designPositions, int** pointCounts, int** designPoints,
                           float** normalizedPoints);
Boolean ChangeBlendsMethod(Widget w, String baseFontName, String blendName, FSBBlendAction action,
                           int* designValues, float* normalizedValues);

#endif
