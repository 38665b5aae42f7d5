/* FontSelectionBox: a Motif manager widget through which a user chooses a
 * font family, a face (or a named blend of a multiple-master face) and a
 * size while seeing the choice drawn through Display PostScript. An
 * application talks to it through the resources below, its callbacks and
 * the twenty operations at the end; each operation goes through the class
 * record, so a subclass may replace any of them.
 *
 * The application merges the box's resource file (FontSelectionBoxResources.h)
 * into its own resources: labels, fonts and layout come from there. */
#ifndef FONTPANEL_FONTSELECTIONBOX_H
#define FONTPANEL_FONTSELECTIONBOX_H

#include <Xm/Xm.h>

#include "dpsclient.h"

#ifdef __cplusplus
extern "C" {
#endif

extern WidgetClass fontSelectionBoxWidgetClass;
typedef struct _FontSelectionBoxClassRec *FontSelectionBoxWidgetClass;
typedef struct _FontSelectionBoxRec *FontSelectionBoxWidget;

/* Resource names; each class is the name with its first letter in upper case. */
#define XtNcontext "context"
#define XtCContext "Context"
#define XtNpreviewString "previewString"
#define XtCPreviewString "PreviewString"
#define XtNsizes "sizes"
#define XtCSizes "Sizes"
#define XtNsizeCount "sizeCount"
#define XtCSizeCount "SizeCount"
#define XtNdefaultResourcePath "defaultResourcePath"
#define XtCDefaultResourcePath "DefaultResourcePath"
#define XtNresourcePathOverride "resourcePathOverride"
#define XtCResourcePathOverride "ResourcePathOverride"
#define XtNuseFontName "useFontName"
#define XtCUseFontName "UseFontName"
#define XtNfontName "fontName"
#define XtCFontName "FontName"
#define XtNfontFamily "fontFamily"
#define XtCFontFamily "FontFamily"
#define XtNfontFace "fontFace"
#define XtCFontFace "FontFace"
#define XtNfontBlend "fontBlend"
#define XtCFontBlend "FontBlend"
#define XtNfontSize "fontSize"
#define XtCFontSize "FontSize"
#define XtNfontNameMultiple "fontNameMultiple"
#define XtCFontNameMultiple "FontNameMultiple"
#define XtNfontFamilyMultiple "fontFamilyMultiple"
#define XtCFontFamilyMultiple "FontFamilyMultiple"
#define XtNfontFaceMultiple "fontFaceMultiple"
#define XtCFontFaceMultiple "FontFaceMultiple"
#define XtNfontSizeMultiple "fontSizeMultiple"
#define XtCFontSizeMultiple "FontSizeMultiple"
#define XtNgetServerFonts "getServerFonts"
#define XtCGetServerFonts "GetServerFonts"
#define XtNgetAFM "getAFM"
#define XtCGetAFM "GetAFM"
#define XtNautoPreview "autoPreview"
#define XtCAutoPreview "AutoPreview"
#define XtNpreviewOnChange "previewOnChange"
#define XtCPreviewOnChange "PreviewOnChange"
#define XtNundefUnusedFonts "undefUnusedFonts"
#define XtCUndefUnusedFonts "UndefUnusedFonts"
#define XtNmaxPendingDeletes "maxPendingDeletes"
#define XtCMaxPendingDeletes "MaxPendingDeletes"
#define XtNmakeFontsShared "makeFontsShared"
#define XtCMakeFontsShared "MakeFontsShared"
#define XtNshowSampler "showSampler"
#define XtCShowSampler "ShowSampler"
#define XtNshowSamplerButton "showSamplerButton"
#define XtCShowSamplerButton "ShowSamplerButton"
#define XtNtypographicSort "typographicSort"
#define XtCTypographicSort "TypographicSort"

#define XtNokCallback "okCallback"
#define XtNapplyCallback "applyCallback"
#define XtNresetCallback "resetCallback"
#ifndef XtNcancelCallback
#define XtNcancelCallback "cancelCallback"
#endif
#define XtNvalidateCallback "validateCallback"
#define XtNfaceSelectCallback "faceSelectCallback"
#define XtNcreateSamplerCallback "createSamplerCallback"
#define XtNcreateCreatorCallback "createCreatorCallback"
#define XtNvalueChangedCallback "valueChangedCallback"

/* Read-only: the children, by the name of the widget each gives. */
#ifndef XtCReadOnly
#define XtCReadOnly "ReadOnly"
#endif
#define XtNpaneChild "paneChild"
#define XtNpreviewChild "previewChild"
#define XtNpanelChild "panelChild"
#define XtNfamilyLabelChild "familyLabelChild"
#define XtNfamilyMultipleLabelChild "familyMultipleLabelChild"
#define XtNfamilyScrolledListChild "familyScrolledListChild"
#define XtNfaceLabelChild "faceLabelChild"
#define XtNfaceMultipleLabelChild "faceMultipleLabelChild"
#define XtNfaceScrolledListChild "faceScrolledListChild"
#define XtNsizeLabelChild "sizeLabelChild"
#define XtNsizeTextFieldChild "sizeTextFieldChild"
#define XtNsizeOptionMenuChild "sizeOptionMenuChild"
#define XtNsizeMultipleLabelChild "sizeMultipleLabelChild"
#define XtNpreviewButtonChild "previewButtonChild"
#define XtNsamplerButtonChild "samplerButtonChild"
#define XtNseparatorChild "separatorChild"
#define XtNokButtonChild "okButtonChild"
#define XtNapplyButtonChild "applyButtonChild"
#define XtNresetButtonChild "resetButtonChild"
#define XtNcancelButtonChild "cancelButtonChild"
#define XtNmultipleMasterButtonChild "multipleMasterButtonChild"

/* Representation types of the resources that Xt does not know. */
#define XtRFloatList "FloatList"
#define XtRDPSContext "DPSContext"

/* Why a callback is called (FSBCallbackRec.reason). */
typedef enum {
    FSBOK = 0,
    FSBApply = 1,
    FSBReset = 2,
    FSBCancel = 3,
    FSBValueChanged = 4
} FSBCallbackReason;

/* How much of the selection a field of FSBCallbackRec gives. */
typedef enum {
    FSBNone = 0,
    FSBOne = 1,
    FSBMultiple = 2
} FSBSelectionType;

/* What OK, Apply, Reset, Cancel, validate and value-changed callbacks get.
 * The strings belong to the box and stay valid until its font list is
 * rebuilt. */
typedef struct {
    int reason;                 /* FSBCallbackReason */
    String family;              /* none when multiple or none */
    String face;
    float size;                 /* 0 when multiple or none */
    String name;                /* FontName: of the blend instance when a blend is chosen */
    String afmFile;             /* none unless getAFM asks for it */
    int familyStatus;           /* FSBSelectionType */
    int faceStatus;
    int sizeStatus;
    int nameStatus;
    Boolean afmPresent;
    Boolean doit;               /* a validate callback clears it to refuse OK or Apply */
    String blend;               /* the blend's name, none without a blend */
    String baseName;            /* FontName of the face whose blend is chosen */
    float axisValues[4];        /* the blend's normalized coordinates */
} FSBCallbackRec;

/* faceSelectCallback: a new family was chosen; the application may name
 * the face to take (one of availableFaces, as given) in newFace. */
typedef struct {
    String *availableFaces;
    int numAvailableFaces;
    String currentFace;
    String newFace;
} FSBFaceSelectRec;

/* createSamplerCallback and createCreatorCallback: an application that
 * fills both fields supplies its own sampler (a FontSampler) or creator (a
 * FontCreator) and the shell that holds it, directly or deeper down. */
typedef struct {
    Widget sampler;
    Widget sampler_shell;
} FSBCreateSamplerRec;

typedef struct {
    Widget creator;
    Widget creator_shell;
} FSBCreateCreatorRec;

/* The same records under the longer names some applications use. */
typedef FSBFaceSelectRec FSBFaceSelectCallbackRec;
typedef FSBCreateSamplerRec FSBCreateSamplerCallbackRec;
typedef FSBCreateCreatorRec FSBCreateCreatorCallbackRec;

/* FSBChangeBlends modes. */
typedef enum {
    FSBAddBlend = 0,
    FSBReplaceBlend = 1,
    FSBDeleteBlend = 2
} FSBBlendAction;

/* The public operations. Arrays returned through out arguments are
 * XtMalloc'ed and belong to the caller (XtFree); the strings in them
 * belong to the box. Names passed in need not be interned. */
void FSBSetFontName(Widget w, String fontName, Bool fontNameMultiple);
void FSBSetFontFamilyFace(Widget w, String fontFamily, String fontFace, Bool fontFamilyMultiple,
                          Bool fontFaceMultiple);
void FSBSetFontSize(Widget w, double fontSize, Bool fontSizeMultiple);
void FSBRefreshFontList(Widget w);
void FSBGetFamilyList(Widget w, int *count, String **families);
Boolean FSBGetFaceList(Widget w, String fontFamily, int *count, String **faceNames,
                       String **fontNames);
void FSBUndefineUnusedFonts(Widget w);
Boolean FSBDownloadFontName(Widget w, String fontName);
Boolean FSBMatchFontFace(Widget w, String oldFace, String newFamily, String *newFace);
void FSBFontNameToFamilyFace(Widget w, String fontName, String *fontFamily, String *fontFace);
void FSBFontFamilyFaceToName(Widget w, String fontFamily, String fontFace, String *fontName);
String FSBFindAFM(Widget w, String fontName);
String FSBFindFontFile(Widget w, String fontName);
/* The six measures are always set: all 0 and False when the box has no
 * context or the font cannot measure the text. */
Boolean FSBGetTextDimensions(Widget w, String text, String font, double size, double x, double y,
                             float *dx, float *dy, float *left, float *right, float *top,
                             float *bottom);
void FSBSetFontFamilyFaceBlend(Widget w, String fontFamily, String fontFace, String fontBlend,
                               Bool fontFamilyMultiple, Bool fontFaceMultiple);
void FSBFontNameToFamilyFaceBlend(Widget w, String fontName, String *fontFamily, String *fontFace,
                                  String *fontBlend);
void FSBFontFamilyFaceBlendToName(Widget w, String fontFamily, String fontFace, String fontBlend,
                                  String *fontName);
void FSBGetBlendList(Widget w, String fontName, int *count, String **blendNames, String **fontNames,
                     float **axisValues);
Boolean FSBGetBlendInfo(Widget w, String fontName, int *numAxes, int *numDesigns,
                        String **axisNames, float **designPositions, int **pointCounts,
                        int **designPoints, float **normalizedPoints);
Boolean FSBChangeBlends(Widget w, String baseFontName, String blendName, FSBBlendAction action,
                        int *designValues, float *normalizedValues);

#ifdef __cplusplus
}
#endif

#endif
