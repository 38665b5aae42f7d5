// What the FontSelectionBox's own source files share: the operations of one
// area (children and layout, selection and callbacks, preview, font
// download, public operations) that another area calls. Nothing outside
// the class's files includes this.
#ifndef FONTPANEL_FONTSELECTIONBOXI_H
#define FONTPANEL_FONTSELECTIONBOXI_H

#include "FontSelectionBoxP.h"

typedef FontSelectionBoxWidget FSBWidget;

inline FSBWidget _FSBOf(Widget w)
{
    return reinterpret_cast<FSBWidget>(w);
}

// The box as its children's callbacks get it (their client data), and the
// box as a widget.
inline FSBWidget _FSBBoxOf(XtPointer clientData)
{
    return reinterpret_cast<FSBWidget>(clientData);
}

inline Widget _FSBWidgetOf(FSBWidget box)
{
    return reinterpret_cast<Widget>(box);
}

inline FontSelectionBoxClassPart* _FSBClassOf(Widget w)
{
    return &reinterpret_cast<FontSelectionBoxClassRec*>(XtClass(w))->fsb_class;
}

inline String _FSBIntern(const char* s)
{
    return s ? FSBInternName(s) : nullptr;
}

// ---- Class (FontSelectionBox.cc) ----
// Undefines every pending font, tells the sampler and the creator that a
// refresh follows, rebuilds the model (reading the resource files again
// when asked), refills the family list and refreshes the sampler and the
// creator.
void _FSBRebuildFontList(FSBWidget box, Boolean rereadFiles);

// ---- Children and layout (FSBChildren.cc) ----
void _FSBCreateChildren(FSBWidget box);
void _FSBBuildSizeMenu(FSBWidget box, Boolean rebuild);
void _FSBShowFamilyMultiple(FSBWidget box);
void _FSBHideFamilyMultiple(FSBWidget box);
void _FSBShowFaceMultiple(FSBWidget box);
void _FSBHideFaceMultiple(FSBWidget box);
void _FSBHideMultipleMasterButton(FSBWidget box);
void _FSBShowSizeMultiple(FSBWidget box);
void _FSBHideSizeMultiple(FSBWidget box);
void _FSBEnableReset(FSBWidget box);
void _FSBDisableReset(FSBWidget box);
void _FSBFillFamilyList(FSBWidget box);
void _FSBSetFaceListItems(FSBWidget box, FontFamilyRec* family);
// The face list with its single empty row.
void _FSBClearFaceList(FSBWidget box);
void _FSBSelectListPosition(Widget list, int position, Boolean notify);
// Scrolls both lists to their selected rows: a list laid out after its row
// was selected (the box's first selection) shows them only then.
void _FSBShowSelectedRows(FSBWidget box);
// Rows (from 1) of the two lists and what they show. The face list shows
// each face of the family and, after it, its blends.
int _FSBFamilyRow(FSBWidget box, FontFamilyRec* family);
FontFamilyRec* _FSBFamilyAtRow(FSBWidget box, int row);
int _FSBFaceRow(FontFamilyRec* family, FontFaceRec* face, BlendRec* blend);
// False when the row lies beyond the family's faces and blends.
bool _FSBFaceAtRow(FontFamilyRec* family, int row, FontFaceRec** face, BlendRec** blend);
// The size field's text written by the box, not the user (its
// writingSizeField set meanwhile).
void _FSBWriteSizeField(FSBWidget box, const char* text);
// The size menu entry named by text ('.' read as '-'), or "other".
void _FSBSetSizeMenuHistory(FSBWidget box, const char* text);
// The visual, depth and colormap of the box's shell as arguments, for
// children that get a window of their own (menus, dialogs, panels' shells).
Cardinal _FSBShellLookArgs(FSBWidget box, Arg args[3]);
// An information dialog named name on the box (or on parent, one of its
// panels) with the look of the box's shell, gone when dismissed; its text
// from the resources when none is given.
void _FSBShowMessage(FSBWidget box, const char* name, const char* text, Widget parent = nullptr);

// ---- Selection and callbacks (FSBSelection.cc) ----
void _FSBSetSelectionFromResources(FSBWidget box);
// The face, or the blend of a face, whose FontName is fontName (interned),
// searched in model order: faces first, then their blends.
bool _FSBFindFontName(FSBWidget box, String fontName, FontFamilyRec** family, FontFaceRec** face,
                      BlendRec** blend);
void _FSBSetFontFromResources(FSBWidget box);
void _FSBSetSizeFromResources(FSBWidget box);
void _FSBNotifyValueChanged(FSBWidget box);
void _FSBPreviewAndNotify(FSBWidget box);
// Path of fontName's resource of kind (FontAFM, FontOutline), retrying the
// base font of a blend instance when retry is set; in the resource
// library's storage.
String _FSBFindResourceFile(FSBWidget box, String fontName, const char* kind, Boolean retry);
// The callbacks of the box's buttons, lists and size field (client data
// the box), registered by the children's code.
void _FSBOKCallback(Widget, XtPointer, XtPointer);
void _FSBApplyCallback(Widget, XtPointer, XtPointer);
void _FSBResetCallback(Widget, XtPointer, XtPointer);
void _FSBCancelCallback(Widget, XtPointer, XtPointer);
void _FSBSizeValueChangedCallback(Widget, XtPointer, XtPointer);
void _FSBSizeModifyVerifyCallback(Widget, XtPointer, XtPointer);
void _FSBSizeEntryCallback(Widget, XtPointer, XtPointer);
void _FSBFamilyBrowseCallback(Widget, XtPointer, XtPointer);
void _FSBFaceBrowseCallback(Widget, XtPointer, XtPointer);
void _FSBListDefaultActionCallback(Widget, XtPointer, XtPointer);

// ---- The sampler and the creator (FSBPanels.cc) ----
void _FSBPopUpSampler(FSBWidget box);
// Pops the sampler's shell down; showSampler becomes False.
void _FSBPopDownSampler(FSBWidget box);
void _FSBPopUpCreator(FSBWidget box);
// Before the model is freed, and after it is built again.
void _FSBPrepareToRefreshPanels(FSBWidget box);
void _FSBRefreshPanels(FSBWidget box);
// The panels' graphics states in the context the box leaves are freed.
void _FSBPanelsLeaveContext(FSBWidget box, DPSContext old);
// The sampler forgets a blend that is going.
void _FSBPanelsForgetBlend(FSBWidget box, BlendRec* blend);
// The creator shows the family again (its blends changed).
void _FSBShowCreatorFamily(FSBWidget box, FontFamilyRec* family);
// The box is going: panels of the application's stop telling it.
void _FSBForgetPanels(FSBWidget box);

// ---- Preview (FSBPreview.cc) ----
void _FSBRenderPreview(FSBWidget box, Boolean redraw);
void _FSBPreviewExpose(FSBWidget box);
void _FSBPreviewResize(FSBWidget box);
void _FSBPreviewButtonActivate(FSBWidget box, XEvent* event);

// ---- Fonts in the context (FSBContextFonts.cc) ----
// The box joins the record of its context's fonts that the boxes on the
// context share, and leaves it; leaving, it undefines the fonts sent there
// that no other box shows, when asked.
void _FSBJoinContextFonts(FSBWidget box);
void _FSBLeaveContextFonts(FSBWidget box, Boolean undefine);
// Whether a box on the context sent the font there and it is defined still.
Boolean _FSBFontDefined(FSBWidget box, String fontName);
// The font is defined in the context now; one sent into its private memory
// may be undefined again (the newest maxPendingDeletes stay).
void _FSBNoteFontDefined(FSBWidget box, String fontName, Boolean mayUndefine);
// Undefines the fonts that may be undefined beyond the newest
// maxPendingDeletes, or all of them, but those a box on the context shows
// in its preview or its creator.
void _FSBPurgeUnusedFonts(FSBWidget box, Boolean all);

// ---- Font download (FSBDownload.cc) ----
// Keeps the committed font defined after OK or Apply.
void _FSBCommitDownload(FSBWidget box);
// Frees the faces and families taken out of the model; they go with it.
void _FSBFreeRemovedFaces(FSBWidget box);

// ---- Blends (FSBOperations.cc) ----
// Takes a blend out of its face's list and frees it, after nothing of the
// box or its panels points at it any more: the one way a blend goes.
void _FSBRemoveBlend(FSBWidget box, FontFamilyRec* family, FontFaceRec* face, BlendRec* blend);
// The creator (when it shows the face) and the face list (when the family
// is the current one) show the family's blends as they are now.
void _FSBShowChangedBlends(FSBWidget box, FontFamilyRec* family, FontFaceRec* face);

// ---- The class methods behind the public operations, in slot order ----
void _FSBSetFontNameMethod(Widget w, String fontName, Bool multiple);
void _FSBSetFontFamilyFaceMethod(Widget w, String family, String face, Bool familyMultiple,
                                 Bool faceMultiple);
void _FSBSetFontSizeMethod(Widget w, double size, Bool multiple);
void _FSBRefreshFontListMethod(Widget w);
void _FSBGetFamilyListMethod(Widget w, int* count, String** families);
Boolean _FSBGetFaceListMethod(Widget w, String family, int* count, String** faceNames,
                              String** fontNames);
void _FSBUndefUnusedFontsMethod(Widget w);                     // FSBDownload.cc
Boolean _FSBDownloadFontNameMethod(Widget w, String fontName); // FSBDownload.cc
Boolean _FSBMatchFontFaceMethod(Widget w, String oldFace, String newFamily, String* newFace);
void _FSBFontNameToFamilyFaceMethod(Widget w, String fontName, String* family, String* face);
void _FSBFontFamilyFaceToNameMethod(Widget w, String family, String face, String* fontName);
String _FSBFindAFMMethod(Widget w, String fontName);
String _FSBFindFontFileMethod(Widget w, String fontName);
Boolean _FSBGetTextDimensionsMethod(Widget w, String text, String font, double size, double x,
                                    double y, float* dx, float* dy, float* left, float* right,
                                    float* top, float* bottom);
void _FSBSetFontFamilyFaceBlendMethod(Widget w, String family, String face, String blend,
                                      Bool familyMultiple, Bool faceMultiple);
void _FSBFontNameToFamilyFaceBlendMethod(Widget w, String fontName, String* family, String* face,
                                         String* blend);
void _FSBFontFamilyFaceBlendToNameMethod(Widget w, String family, String face, String blend,
                                         String* fontName);
void _FSBGetBlendListMethod(Widget w, String fontName, int* count, String** blendNames,
                            String** fontNames, float** axisValues);
Boolean _FSBGetBlendInfoMethod(Widget w, String fontName, int* numAxes, int* numDesigns,
                               String** axisNames, float** designPositions, int** pointCounts,
                               int** designPoints, float** normalizedPoints);
Boolean _FSBChangeBlendsMethod(Widget w, String baseFontName, String blendName,
                               FSBBlendAction action, int* designValues, float* normalizedValues);

#endif
