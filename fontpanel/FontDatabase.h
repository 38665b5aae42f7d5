/* The font model of the font selection box: families, their faces (one per
 * PostScript font), the design axes of multiple-master faces and the named
 * blends made from them. Built from the FontFamily resources, then the
 * server's fonts, then the saved blends; sorted for display.
 *
 * Every family, face, font and axis name in the model is interned
 * (FSBInternName), so that equal names are the same pointer and the model
 * compares names by pointer. The records are allocated with XtMalloc
 * and belong to the database record that holds the family list. */
#ifndef FONTPANEL_FONTDATABASE_H
#define FONTPANEL_FONTDATABASE_H

#include "FontServer.h"

#include <Xm/Xm.h>

#include <string>

enum {
    FSB_MAX_AXES = 4,
    FSB_MAX_MAP_POINTS = 12,        /* per axis */
    FSB_MAX_DESIGNS = 16,
    FSB_MAX_POSITIONS = 64,         /* FSB_MAX_AXES * FSB_MAX_DESIGNS */
    FSB_MAX_AXIS_TEXT = 255
};

/* One named blend of a multiple-master face, in its face's list, kept in
 * byte order of blendName. */
typedef struct _BlendRec {
    String blendName;               /* interned */
    String fontName;                /* interned FontName of the instance */
    XmString label;                 /* blendName (shared) */
    XmString listLabel;             /* three blanks and blendName: its face-list row (shared) */
    float values[FSB_MAX_AXES];     /* normalized coordinates; 0 after numAxes */
    struct _BlendRec *next;
} BlendRec;

/* The design axes of a multiple-master face. */
typedef struct {
    int numAxes;                            /* 1 to FSB_MAX_AXES */
    int numDesigns;                         /* master designs, 1 to FSB_MAX_DESIGNS */
    int minDesign[FSB_MAX_AXES];            /* design value of the normalized 0 */
    int maxDesign[FSB_MAX_AXES];            /* design value of the normalized 1 */
    String axisName[FSB_MAX_AXES];          /* interned, without the leading '/' */
    int numBreakPoints[FSB_MAX_AXES];       /* the other map points, in map order */
    int *breakDesign[FSB_MAX_AXES];
    float *breakNormalized[FSB_MAX_AXES];
    float *designPositions;                 /* numAxes values per master design */
    BlendRec *blends;
} BlendDataRec;

typedef struct _FontFaceRec {
    String fontName;                /* interned; unique over the whole model */
    String faceName;                /* interned; shown in the face list */
    XmString label;                 /* faceName (shared), none when it cannot be made */
    char *fullName;                 /* owned */
    Boolean resident;               /* the server has it without a download */
    struct _FontFaceRec *next;
    int blendCount;
    Boolean inCreator;              /* shown by the font creator: never undefined */
    BlendDataRec *blendData;        /* none for an ordinary font */
} FontFaceRec;

typedef struct _FontFamilyRec {
    String name;                    /* interned */
    char *sortKey;                  /* only while sorting: an owned key or the name itself */
    FontFaceRec *faces;
    int faceCount;
    struct _FontFamilyRec *next;
    int blendCount;                 /* over all faces of the family */
} FontFamilyRec;

/* The box's font database: what the build reads (the box's resources and
 * set-up) and the model it makes. A font selection box holds one of these
 * and points its resources at the first part. */
typedef struct {
    /* Labels are converted, warnings given, on the box; may be null. */
    Widget box;
    DPSContext context;
    const FSBServerFontProcs *serverProcs;  /* null: the server is not asked */
    String defaultResourcePath;
    String resourcePathOverride;
    Boolean getServerFonts;
    Boolean typographicSort;
    Boolean oldServer;                  /* interpreter version below 1007.0 */

    FontFamilyRec *families;            /* in display order after the build */
    int familyCount;
    Boolean blendsChanged;              /* the saved-blend file must be written */
    /* While the model is built: its families, faces and FontNames by name,
     * so that each font and saved blend added finds its place at once. */
    struct FSBBuildIndex *buildIndex;
} FSBFontDatabaseRec, *FSBFontDatabase;

/* The one copy of name that lives for the process: equal names give the
 * same pointer. None for none. (The resource manager's quarks would do the
 * same, but their table slows down as it grows past some ten thousand names
 * that differ in a few digits, as the fonts of a large installation do.) */
String FSBInternName(const char *name);

/* Building and freeing. */
void BuildFontDatabase(FSBFontDatabase db);
void AddFamilyResource(FSBFontDatabase db, String familyName, const char *value);
void AddFontRecord(FSBFontDatabase db, int serverIndex, const char *fontName,
                   const char *familyName, const char *fullName, const char *faceOrWeight,
                   Boolean fromServer);
void FreeFontDatabase(FSBFontDatabase db);
void FreeFaceContents(FontFaceRec *face);

/* The names a server font is shown under: the cleaned full name (owned,
 * XtMalloc), the family and the face (interned). */
void DeriveFaceName(const char *fontName, const char *familyName, const char *fullName,
                    const char *weight, String *familyReturn, char **fullNameReturn,
                    String *faceReturn);

/* The key a family sorts under when sorting typographically; True when it
 * differs from the name. */
Boolean MakeTypographicSortKey(const char *name, std::string *key);

/* Stable ascending sorts: families by sortKey (each family's faces too),
 * then the sort keys are dropped; faces by faceName. */
void SortFamilies(FSBFontDatabase db);
void SortFaces(FontFamilyRec *family);

/* The index in faceNames (interned names) of the face that matches
 * faceName; *approximate is False when it matched by its words, True when
 * a fallback chose it. */
int FindMatchingFace(const String *faceNames, int count, const char *faceName,
                     Boolean *approximate);

/* The compound string of text; equal texts share one, which is never
 * freed. None when the conversion fails or there is no widget. */
XmString _FSBCreateSharedCS(const char *text, Widget w);

/* Lookups by interned name. The face of a FontName is searched over the
 * whole model; familyReturn, when given, receives its family. */
FontFamilyRec *FSBFindFamily(FSBFontDatabase db, String name);
FontFaceRec *FSBFindFace(FontFamilyRec *family, String faceName);
FontFaceRec *FSBFindFontName(FSBFontDatabase db, String fontName, FontFamilyRec **familyReturn);

/* Multiple-master coordinates of axis `axis`: design to normalized and
 * back (design values rounded, halves upward). */
float _FSBNormalize(int design, const BlendDataRec *bd, int axis);
int _FSBUnnormalize(float normalized, const BlendDataRec *bd, int axis);

/* The FontName of a blend instance: the base name, then "_<design>_<axis>"
 * for each axis. Interned. */
String _FSBGenFontName(const char *baseFontName, const int *designValues, const BlendDataRec *bd);

/* A blend name as typed, without what a name may not hold (anything but
 * letters, digits, punctuation and blanks); empty when no letter, digit or
 * punctuation is left. */
std::string _FSBCleanBlendName(const char *typed);

/* Links a new blend into face's list in name order and counts it in face
 * and family; null, adding nothing, when the face has no blend data or
 * already has a blend of that name. Values after numAxes are stored as 0. */
BlendRec *_FSBAddBlend(FSBFontDatabase db, FontFamilyRec *family, FontFaceRec *face,
                       const char *blendName, const char *fontName, const float *values);

/* The saved-blend file (DPSFONTRC, else .dpsfontrc in the home directory).
 * Saving writes it whole when blendsChanged is set and clears the flag on
 * success; loading adds its blends to the model. */
void SaveBlendFile(FSBFontDatabase db);
void LoadBlendFile(FSBFontDatabase db);

#endif
