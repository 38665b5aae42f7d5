/* How the font model asks the Display PostScript server for its fonts.
 * The entries have the shape of the font panel wraps of the same names
 * (_DPSFEnumFonts, _DPSFGetAllFontNames, _DPSFGetFontInfo,
 * _DPSFGetBlendedFontInfo, _DPSFFreeFontInfo); a program hands the model
 * the record whose entries are those wraps, a test one that answers from
 * a script. */
#ifndef FONTPANEL_FONTSERVER_H
#define FONTPANEL_FONTSERVER_H

#include "dpsclient.h"

enum {
    FSB_SERVER_NAME_SIZE = 256,     /* each of family, full name and weight, terminator included */
    FSB_SERVER_AXIS_TEXT = 256,
    FSB_SERVER_POSITIONS = 64,
    FSB_SERVER_MAP_AXES = 4,
    FSB_SERVER_MAP_POINTS = 48
};

typedef struct {
    /* Number of fonts and the total length of their names, each counted
     * with the blank that follows it. */
    void (*enumFonts)(DPSContext ctx, int *count, int *totalLength);
    /* At most bufferSize characters, unterminated: every name followed by
     * one blank. */
    void (*getAllFontNames)(DPSContext ctx, int count, int bufferSize, char *buffer);
    /* Family, full name and weight (FSB_SERVER_NAME_SIZE bytes each) of
     * font number fontIndex; blended for a multiple-master font. */
    void (*getFontInfo)(DPSContext ctx, int fontIndex, int reclaim, char *family, char *fullName,
                        char *weight, int *blended, int *resident, int *failed);
    /* The multiple-master data of font number fontIndex: axis names each
     * followed by a blank, numAxes positions per design, per axis the
     * number of map points, then every axis's points one after another. */
    void (*getBlendedFontInfo)(DPSContext ctx, int fontIndex, int undefine, int reclaim,
                               int *axisCount, int *designCount,
                               char axisNames[FSB_SERVER_AXIS_TEXT],
                               float designPositions[FSB_SERVER_POSITIONS],
                               int mapLengths[FSB_SERVER_MAP_AXES],
                               int mapDesign[FSB_SERVER_MAP_POINTS],
                               float mapNormal[FSB_SERVER_MAP_POINTS], int *failed);
    /* Drops what enumFonts left in the server. */
    void (*freeFontInfo)(DPSContext ctx);
} FSBServerFontProcs;

#ifdef __cplusplus
extern "C" {
#endif
/* The record whose entries are the font panel wraps themselves. */
extern const FSBServerFontProcs FSBWrapServerFontProcs;
#ifdef __cplusplus
}
#endif

#endif
