/* The FontSelectionBox's class and instance records, for subclasses and for
 * the widgets that work with the box (the font sampler, the font creator),
 * with the operations the box offers them. Programs use FontSelectionBox.h. */
#ifndef FONTPANEL_FONTSELECTIONBOXP_H
#define FONTPANEL_FONTSELECTIONBOXP_H

#include "FontDatabase.h"
#include "FontSelectionBox.h"

#include <Xm/ManagerP.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Class record ------------------------------------------------------- */

/* The twenty class methods, in the order of the public operations. */
typedef void (*FSBSetFontNameProc)(Widget, String, Bool);
typedef void (*FSBSetFontFamilyFaceProc)(Widget, String, String, Bool, Bool);
typedef void (*FSBSetFontSizeProc)(Widget, double, Bool);
typedef void (*FSBRefreshFontListProc)(Widget);
typedef void (*FSBGetFamilyListProc)(Widget, int *, String **);
typedef Boolean (*FSBGetFaceListProc)(Widget, String, int *, String **, String **);
typedef void (*FSBUndefUnusedFontsProc)(Widget);
typedef Boolean (*FSBDownloadFontNameProc)(Widget, String);
typedef Boolean (*FSBMatchFontFaceProc)(Widget, String, String, String *);
typedef void (*FSBFontNameToFamilyFaceProc)(Widget, String, String *, String *);
typedef void (*FSBFontFamilyFaceToNameProc)(Widget, String, String, String *);
typedef String (*FSBFindAFMProc)(Widget, String);
typedef String (*FSBFindFontFileProc)(Widget, String);
typedef Boolean (*FSBGetTextDimensionsProc)(Widget, String, String, double, double, double, float *,
                                            float *, float *, float *, float *, float *);
typedef void (*FSBSetFontFamilyFaceBlendProc)(Widget, String, String, String, Bool, Bool);
typedef void (*FSBFontNameToFamilyFaceBlendProc)(Widget, String, String *, String *, String *);
typedef void (*FSBFontFamilyFaceBlendToNameProc)(Widget, String, String, String, String *);
typedef void (*FSBGetBlendListProc)(Widget, String, int *, String **, String **, float **);
typedef Boolean (*FSBGetBlendInfoProc)(Widget, String, int *, int *, String **, float **, int **,
                                       int **, float **);
typedef Boolean (*FSBChangeBlendsProc)(Widget, String, String, FSBBlendAction, int *, float *);

/* A subclass puts these in the slots it does not replace. */
#define InheritSetFontName ((FSBSetFontNameProc)_XtInherit)
#define InheritSetFontFamilyFace ((FSBSetFontFamilyFaceProc)_XtInherit)
#define InheritSetFontSize ((FSBSetFontSizeProc)_XtInherit)
#define InheritRefreshFontList ((FSBRefreshFontListProc)_XtInherit)
#define InheritGetFamilyList ((FSBGetFamilyListProc)_XtInherit)
#define InheritGetFaceList ((FSBGetFaceListProc)_XtInherit)
#define InheritUndefUnusedFonts ((FSBUndefUnusedFontsProc)_XtInherit)
#define InheritDownloadFontName ((FSBDownloadFontNameProc)_XtInherit)
#define InheritMatchFontFace ((FSBMatchFontFaceProc)_XtInherit)
#define InheritFontNameToFamilyFace ((FSBFontNameToFamilyFaceProc)_XtInherit)
#define InheritFontFamilyFaceToName ((FSBFontFamilyFaceToNameProc)_XtInherit)
#define InheritFindAFM ((FSBFindAFMProc)_XtInherit)
#define InheritFindFontFile ((FSBFindFontFileProc)_XtInherit)
#define InheritGetTextDimensions ((FSBGetTextDimensionsProc)_XtInherit)
#define InheritSetFontFamilyFaceBlend ((FSBSetFontFamilyFaceBlendProc)_XtInherit)
#define InheritFontNameToFamilyFaceBlend ((FSBFontNameToFamilyFaceBlendProc)_XtInherit)
#define InheritFontFamilyFaceBlendToName ((FSBFontFamilyFaceBlendToNameProc)_XtInherit)
#define InheritGetBlendList ((FSBGetBlendListProc)_XtInherit)
#define InheritGetBlendInfo ((FSBGetBlendInfoProc)_XtInherit)
#define InheritChangeBlends ((FSBChangeBlendsProc)_XtInherit)

typedef struct {
    FSBSetFontNameProc set_font_name;
    FSBSetFontFamilyFaceProc set_font_family_face;
    FSBSetFontSizeProc set_font_size;
    FSBRefreshFontListProc refresh_font_list;
    FSBGetFamilyListProc get_family_list;
    FSBGetFaceListProc get_face_list;
    FSBUndefUnusedFontsProc undef_unused_fonts;
    FSBDownloadFontNameProc download_font_name;
    FSBMatchFontFaceProc match_font_face;
    FSBFontNameToFamilyFaceProc font_name_to_family_face;
    FSBFontFamilyFaceToNameProc font_family_face_to_name;
    FSBFindAFMProc find_afm;
    FSBFindFontFileProc find_font_file;
    FSBGetTextDimensionsProc get_text_dimensions;
    FSBSetFontFamilyFaceBlendProc set_font_family_face_blend;
    FSBFontNameToFamilyFaceBlendProc font_name_to_family_face_blend;
    FSBFontFamilyFaceBlendToNameProc font_family_face_blend_to_name;
    FSBGetBlendListProc get_blend_list;
    FSBGetBlendInfoProc get_blend_info;
    FSBChangeBlendsProc change_blends;
    XtPointer extension;
} FontSelectionBoxClassPart;

typedef struct _FontSelectionBoxClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    FontSelectionBoxClassPart fsb_class;
} FontSelectionBoxClassRec;

extern FontSelectionBoxClassRec fontSelectionBoxClassRec;

/* ---- Instance record ---------------------------------------------------- */

/* Xt allocates this zero-filled and runs no constructor: plain values and
 * pointers only. The resources context, defaultResourcePath,
 * resourcePathOverride, getServerFonts and typographicSort live in the
 * font database record, which the box hands to the model's code. */
typedef struct {
    FSBFontDatabaseRec db;

    /* Resources. */
    String previewString;           /* owned copy */
    float *sizes;                   /* sizeCount of them */
    int sizeCount;
    String fontName;
    String fontFamily;
    String fontFace;
    float fontSize;
    Boolean useFontName;
    Boolean fontNameMultiple;
    Boolean fontFamilyMultiple;
    Boolean fontFaceMultiple;
    Boolean fontSizeMultiple;
    Boolean getAFM;
    Boolean autoPreview;
    Boolean previewOnChange;
    Boolean undefUnusedFonts;
    Boolean makeFontsShared;
    Boolean showSampler;
    Boolean showSamplerButton;
    Cardinal maxPendingDeletes;
    XtCallbackList okCallback;
    XtCallbackList applyCallback;
    XtCallbackList resetCallback;
    XtCallbackList cancelCallback;
    XtCallbackList validateCallback;
    XtCallbackList faceSelectCallback;
    XtCallbackList createSamplerCallback;

    /* The children. */
    Widget paneChild;
    Widget previewChild;
    Widget panelChild;
    Widget familyLabelChild;
    Widget familyMultipleLabelChild;
    Widget familyScrolledListChild;
    Widget faceLabelChild;
    Widget faceMultipleLabelChild;
    Widget faceScrolledListChild;
    Widget sizeLabelChild;
    Widget sizeTextFieldChild;
    Widget sizeOptionMenuChild;
    Widget sizeMultipleLabelChild;
    Widget samplerButtonChild;
    Widget previewButtonChild;
    Widget separatorChild;
    Widget okButtonChild;
    Widget applyButtonChild;
    Widget resetButtonChild;
    Widget cancelButtonChild;

    /* Private state. */
    int previewGState;              /* user object of the preview's graphics state, 0 for none */
    Widget otherSizeButton;
    Widget sizeMenu;
    Widget samplerShell;
    Boolean previewGravitySet;
    Boolean familyMultiple;
    Boolean faceMultiple;
    Boolean sizeMultiple;
    /* What the boxes on the context know of the fonts sent to it. */
    struct FSBContextFonts *contextFonts;
    FontFaceRec *previewFace;
    FontFaceRec *currentFace;
    FontFamilyRec *currentFamily;
    float previewSize;
    float currentSize;              /* last read from the size field, 0 for none */
    Widget savedDefaultButton;
    Boolean writingSizeField;       /* the box itself writes the size field */

    /* The resources, children and state of blends and the creator. */
    String fontBlend;
    XtCallbackList createCreatorCallback;
    XtCallbackList valueChangedCallback;
    Widget multipleMasterButtonChild;
    Widget creator;
    Widget creatorShell;
    BlendRec *previewBlend;
    BlendRec *currentBlend;

    /* Faces and families taken out of the model, freed with it. */
    FontFaceRec *removedFaces;
    FontFamilyRec *removedFamilies;
    /* The sampler itself, wherever it lies in samplerShell. */
    Widget sampler;
    /* Counts the builds of the model: a caller that notified the
       application looks again at nothing it found before when the
       application rebuilt the model meanwhile. */
    unsigned long modelGeneration;
    /* Counts the settings of the selection and the size from the
       resources: a caller that called the application looks again at
       what it chose when the application set the font meanwhile. */
    unsigned long selectionGeneration;
    /* fontName as OK or Apply stored it: a blend's FontName changes when
       the blend is replaced, and Reset then finds the blend by its names. */
    String committedName;
} FontSelectionBoxPart;

typedef struct _FontSelectionBoxRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    FontSelectionBoxPart fsb;
} FontSelectionBoxRec;

/* ---- For the sampler and the creator ------------------------------------ */

/* Selects fontName as the sampler's click does: lists, preview, notice. */
void _FSBSetCurrentFont(Widget box, String fontName);
/* Refills the face list after the current family's blends changed. */
void _FSBSetUpFaceList(Widget box, Bool notify);
/* Makes sure the server holds the face's font; False when sending failed
 * (the face is then dropped from the model). */
Boolean _FSBDownloadFontIfNecessary(FontFaceRec *face, Widget box);
void _FSBFlushFont(Widget box, FontFaceRec *face);
void _FSBBogusFont(Widget box, FontFaceRec *face);
/* Drops a blend the server cannot draw (the user is told when it was the
 * previewed font); its face and family stay. */
void _FSBFlushBlend(Widget box, FontFaceRec *face, BlendRec *blend);

#ifdef __cplusplus
}
#endif

#endif
