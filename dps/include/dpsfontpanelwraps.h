// Font panel wraps: how the font selection box, the sampler and the font
// creator list the server's fonts, read their information, draw previews
// and multiple-master instances, and download fonts; and the font download
// procedure kept in the dictionary "$Vorel$DPS$Lib$Dict".
//
// The wraps are re-entrant: each call patches its own copy of the template.
// Flags are ints sent as booleans (non-zero is true). Results a wait did not
// receive (an error report, a dead context) keep their previous contents.
// The library dictionary must exist in the server (made when a context is
// registered for sharing, or by the catalog program's own wrap), and
// _DPSFDefineFontEnumFunctions must have run there before the text
// dimension wraps and the download are used.
#ifndef DPS_DPSFONTPANELWRAPS_H
#define DPS_DPSFONTPANELWRAPS_H

#include "dpsclient.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes of each of the three name buffers of _DPSFGetFontInfo: longer names
   are cut to DPSF_FONT_INFO_SIZE - 1 characters, always NUL-terminated. */
#define DPSF_FONT_INFO_SIZE 256

/* Capacities of the array results of _DPSFGetBlendedFontInfo; values beyond
   them are not stored. */
#define DPSF_AXIS_NAMES_SIZE 256
#define DPSF_DESIGN_POSITIONS_SIZE 64
#define DPSF_MAP_LENGTHS_SIZE 4
#define DPSF_MAP_VALUES_SIZE 48

/* What a client writes around a font program (see DPSDownloadFontFile). */
#define DPSF_END_OF_DATA_LINE \
    "Magic end of data line )))))))))) 99#2 2#99 <xyz> // 7gsad,32h4ghNmndFgj2"
#define DPSF_DOWNLOAD_START "\nexec\n"
#define DPSF_DOWNLOAD_TRAILER \
    "\n$Vorel$DPS$Lib$Dict /downloadSuccess true put\nstop\n" DPSF_END_OF_DATA_LINE "\n"

void _DPSFClearWindow(DPSContext ctx);
void _DPSFPreviewString(DPSContext ctx, const char *font, float size, const char *text, int height,
                        int *bad);
void _DPSFReclip(DPSContext ctx);
void _DPSFUndefineFont(DPSContext ctx, const char *font, int reclaim);
void _DPSFDefineFontEnumFunctions(DPSContext ctx);
void _DPSFEnumFonts(DPSContext ctx, int *count, int *totalLength);
void _DPSFGetAllFontNames(DPSContext ctx, int count, int bufferSize, char *buffer);
void _DPSFGetFontInfo(DPSContext ctx, int fontIndex, int reclaim, char *family, char *fullName,
                      char *weight, int *blended, int *resident, int *failed);
void _DPSFFreeFontInfo(DPSContext ctx);
void _DPSFIsFontResident(DPSContext ctx, const char *font, int *resident);
void _DPSFGetBlendedFontInfo(DPSContext ctx, int fontIndex, int undefine, int reclaim,
                             int *axisCount, int *designCount, char axisNames[DPSF_AXIS_NAMES_SIZE],
                             float designPositions[DPSF_DESIGN_POSITIONS_SIZE],
                             int mapLengths[DPSF_MAP_LENGTHS_SIZE],
                             int mapDesign[DPSF_MAP_VALUES_SIZE],
                             float mapNormal[DPSF_MAP_VALUES_SIZE], int *failed);
void _DPSFShowText(DPSContext ctx, const char *text, const char *font, float size, int x, int y,
                   int *failed);
void _DPSFShowTextAndGetDimensions(DPSContext ctx, const char *text, const char *font, float size,
                                   int x, int y, float *width, float *left, float *right,
                                   float *top, float *bottom);
void _DPSFGetTextDimensions(DPSContext ctx, const char *text, const char *font, float size, float x,
                            float y, float *dx, float *dy, float *left, float *right, float *top,
                            float *bottom, int *failed);
void _DPSFGetCTM(DPSContext ctx, float ctm[6], float inverse[6]);
void _DPSFSetUpMM(DPSContext ctx, const char *font, const char *text, float size, int height,
                  const float coords[], int coordCount, int *failed);
void _DPSFDrawMM(DPSContext ctx, const char *text, int height, float size);
void _DPSFPrepareToDownload(DPSContext ctx, int shared, int *oldShared);
void _DPSFFinishDownload(DPSContext ctx, int oldShared, int *success);
void _DPSFColormapMatch(DPSContext ctx, int colormap, int *match);

/* Downloads the font program (PFA text) in the file at path: prepare (into
   shared VM when shared is non-zero), DPSF_DOWNLOAD_START, the file,
   DPSF_DOWNLOAD_TRAILER, finish. Returns 1 when the font program ran to its
   end, 0 when it failed or the file is not a regular file that can be read
   (then nothing is sent). Nothing else may be sent to the context meanwhile. */
int DPSDownloadFontFile(DPSContext ctx, const char *path, int shared);

/* The same download in two halves, so that the caller can do other work of
   its own (not on this context) while the context runs the font program:
   DPSBeginFontDownload prepares and sends the file and its trailer, waiting
   for nothing (1), or sends nothing when the file cannot be read (0);
   DPSEndFontDownload then
   finishes the download and returns what DPSDownloadFontFile would. Nothing
   else may be sent to the context between the two. */
typedef struct {
    int sent;      /* the file and its trailer went to the context */
    int oldShared; /* unused: the context keeps its setting before the download */
} DPSFontDownloadState;
int DPSBeginFontDownload(DPSContext ctx, const char *path, int shared,
                         DPSFontDownloadState *state);
int DPSEndFontDownload(DPSContext ctx, DPSFontDownloadState *state);

#ifdef __cplusplus
}
#endif

#endif
