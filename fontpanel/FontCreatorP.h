/* The FontCreator's class and instance records, and the arithmetic of its
 * sample. Programs use FontCreator.h. */
#ifndef FONTPANEL_FONTCREATORP_H
#define FONTPANEL_FONTCREATORP_H

#include "FontCreator.h"
#include "FontSelectionBoxP.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    XtPointer extension;
} FontCreatorClassPart;

typedef struct _FontCreatorClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    FontCreatorClassPart creator_class;
} FontCreatorClassRec;

extern FontCreatorClassRec fontCreatorClassRec;

/* Xt allocates this zero-filled and runs no constructor: plain values and
 * pointers only. */
typedef struct {
    float *sizes;               /* sizeCount of them */
    int sizeCount;
    XtCallbackList dismissCallback;
    Widget fontSelectionBox;

    /* Private state. */
    Widget pane;
    Widget preview;
    Widget displayText;
    Widget axisLabel[FSB_MAX_AXES];
    Widget axisScale[FSB_MAX_AXES];
    Widget axisMin[FSB_MAX_AXES];
    Widget axisMax[FSB_MAX_AXES];
    Widget axisValue[FSB_MAX_AXES];
    Widget faceList;
    Widget blendLabel;
    Widget blendList;
    Widget sizeTextField;
    Widget sizeOptionMenu;
    Widget generateButton;
    Widget nameText;
    Widget doAllToggle;
    Widget followSizeToggle;
    int gstate;                 /* user object of the preview's graphics state, 0 for none */
    Widget otherSizeButton;
    Widget sizeMenu;
    Widget optionBox;
    FontFamilyRec *family;
    FontFaceRec *face;
    int numAxesShown;
    Boolean exposedOnce;
    String familyName;          /* interned; kept over the box's refresh */
    Boolean writingSizeField;   /* a menu entry writes the size field */
} FontCreatorPart;

typedef struct _FontCreatorRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    FontCreatorPart creator;
} FontCreatorRec;

/* The weight of each master design (numDesigns of them) for the normalized
 * coordinates x, one per axis. */
void _FSBCreatorWeights(const BlendDataRec *bd, const float *x, float *weights);

/* The OpticalSize value for the size text: rounded, within min..max. */
int _FSBOpticalSizeValue(const char *sizeText, int minDesign, int maxDesign);

/* The box's entries (FSBPanelProcs) for the creator: one made in shell
 * for box, the family it shows, a refresh of the box's model around it. */
Widget _FSBCreateCreatorPanel(Widget shell, Widget box);
void _FSBSetCreatorFamily(Widget creator, FontFamilyRec *family);
void _FSBPrepareToRefreshCreator(Widget creator);
void _FSBRefreshCreator(Widget creator);
/* The box leaves context old for another: the preview's graphics state
 * there is freed; the next drawing captures one in the new context. */
void _FSBCreatorLeaveContext(Widget creator, DPSContext old);

#ifdef __cplusplus
}
#endif

#endif
