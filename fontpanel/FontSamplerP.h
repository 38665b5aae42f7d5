/* The FontSampler's class and instance records, the records of a display
 * and its samples, and the filter table. Programs use FontSampler.h. */
#ifndef FONTPANEL_FONTSAMPLERP_H
#define FONTPANEL_FONTSAMPLERP_H

#include "FontSampler.h"
#include "FontSelectionBoxP.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Class record ------------------------------------------------------- */

typedef void (*FSBCancelProc)(Widget);
#define InheritCancel ((FSBCancelProc)_XtInherit)

typedef struct {
    FSBCancelProc cancel;
    XtPointer extension;
} FontSamplerClassPart;

typedef struct _FontSamplerClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    FontSamplerClassPart sampler_class;
} FontSamplerClassRec;

extern FontSamplerClassRec fontSamplerClassRec;

/* ---- A display and its samples ------------------------------------------ */

/* The text and size the next samples are drawn with; newest first. */
typedef struct _SampleTextRec {
    char *text;                 /* owned, may be none */
    float size;
    struct _SampleTextRec *next;
} SampleTextRec;

/* One drawn sample: its pixel rectangle, its origin in user space, and
 * what it shows. */
typedef struct _SampleItemRec {
    int x1, x2, y1, y2;
    int x, y;
    FontFaceRec *face;
    BlendRec *blend;            /* none for the face itself */
    SampleTextRec *text;
    struct _SampleItemRec *next;
} SampleItemRec;

/* A line sent to the server whose outcome has not been read yet. */
typedef struct {
    int x, y;                   /* its origin */
    int oldX, oldY, oldWidth;   /* the display's position before it */
    FontFaceRec *face;
    BlendRec *blend;
    SampleTextRec *text;
    FontFamilyRec *afterFamily; /* the face after its face, should it fail */
    FontFaceRec *afterFace;
} SamplePendingRec;

enum { FSB_SAMPLER_PENDING = 64, FSB_SAMPLE_VALUES = 6 };

typedef struct {
    Widget sampler;
    Boolean started;            /* the work procedure ran once */
    Boolean anyDrawn;           /* Family and Filter modes */
    int columnWidth;            /* widest sample of the current column, user units */
    int x, y;                   /* current column, last baseline (user space) */
    int top, right;             /* the area's edges in user space */
    int height;                 /* the area's height in pixels */
    int depth;
    FontFamilyRec *family;      /* the next font to draw */
    FontFaceRec *face;
    BlendRec *blend;
    SampleTextRec *samples;
    SampleItemRec *items;
    int pendingCount;           /* lines drawn, outcomes not read */
    SamplePendingRec pending[FSB_SAMPLER_PENDING];
} SamplerDisplayRec;

/* ---- Instance record ---------------------------------------------------- */

/* Xt allocates this zero-filled and runs no constructor: plain values and
 * pointers only. */
typedef struct {
    float *sizes;               /* sizeCount of them */
    int sizeCount;
    Widget fontSelectionBox;
    XtCallbackList dismissCallback;
    Dimension minimumWidth;
    Dimension minimumHeight;
    XmString noRoomMessage;
    XmString noFontMessage;
    XmString noSelectedFontMessage;
    XmString noSelectedFamilyMessage;
    XmString noFamilyFontMessage;
    XmString noMatchMessage;

    Widget panelChild;
    Widget areaChild;
    Widget textChild;
    Widget fontLabelChild;
    Widget scrolledWindowChild;
    Widget displayButtonChild;
    Widget dismissButtonChild;
    Widget stopButtonChild;
    Widget clearButtonChild;
    Widget radioFrameChild;
    Widget radioBoxChild;
    Widget allToggleChild;
    Widget selectedToggleChild;
    Widget selectedFamilyToggleChild;
    Widget filterToggleChild;
    Widget filterTextChild;
    Widget filterBoxChild;
    Widget filterFrameChild;
    Widget sizeOptionMenuChild;
    Widget sizeTextFieldChild;
    Widget sizeLabelChild;

    /* Private state. */
    Widget sizeMenu;
    Widget otherSizeButton;
    Widget *filterWidgets;      /* one per row of the filter table */
    Widget clipWidget;
    Boolean displaying;         /* the backing pixmap holds what was drawn */
    Pixmap pixmap;
    XtWorkProcId workProc;      /* 0 when idle */
    SamplerDisplayRec *current;
    unsigned long modelGeneration; /* of the box's model that current walks */
    SampleItemRec *highlighted;
    int windowGState;           /* 0 until the first display */
    int pixmapGState;
    GC gc;
    char *filterText;           /* owned */
    Boolean *filterFlags;       /* one per row of the filter table */
    Boolean filtersChanged;
    Boolean writingSizeField;   /* a menu entry writes the size field */
    Boolean resettingFilters;   /* Reset Filters empties the filter text */
    float ctm[6];
    float invctm[6];
} FontSamplerPart;

typedef struct _FontSamplerRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    FontSamplerPart sampler;
} FontSamplerRec;

/* ---- The filter table ---------------------------------------------------- */

typedef Boolean (*FSBFilterTest)(const char *text);

enum { FSB_FILTER_WORDS = 9, FSB_FILTER_GROUPS = 3 };

/* A row without words is a separator; the row without a name ends the table. */
typedef struct {
    const char *name;
    const char *words[FSB_FILTER_WORDS];
    FSBFilterTest special;
} FSBFilterRow;

extern const FSBFilterRow _FSBFilters[];
/* Finds the rows the filters name and checks the groups against the
 * separators; a table that does not hold together is a fatal error. */
void _FSBInitializeFilters(void);
const int *_FSBFilterGroupStarts(void);   /* first rows of the groups, then -1 */
int _FSBFilterCount(void);

/* Whether text (a full name, a blank and a blend name for a blend) passes
 * the filters whose flags are set and the filter text. */
Boolean _FSBFontPassesFilters(const char *text, const Boolean *flags, const char *filterText);

/* Where the next sample of size goes below baseline y in a column at x of
 * width columnWidth, in an area whose user-space top and right edges are
 * given: False when there is no room; else x, y and columnWidth are those
 * of the column that takes it and y is its baseline. */
Boolean _FSBPlaceSample(int top, int right, float size, int *x, int *y, int *columnWidth);

/* The box's entries for the sampler: one made in shell for box, and told
 * that the box rebuilt its model. */
Widget _FSBCreateSamplerPanel(Widget shell, Widget box);
void _FSBRefreshSamplerPanel(Widget sampler);

/* Forgets every reference a sampler's display holds to blend (deleted). */
void _FSBSamplerForgetBlend(Widget sampler, BlendRec *blend);

/* The box leaves context old for another: the sampler's display ends and
 * its graphics states there are freed; the next Display captures new ones. */
void _FSBSamplerLeaveContext(Widget sampler, DPSContext old);

#ifdef __cplusplus
}
#endif

#endif
