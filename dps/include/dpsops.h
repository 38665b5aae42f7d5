// Operator wraps: one function per PostScript operator, named DPS and the
// operator. Each sends the operator (with its arguments) to the context as
// one binary object sequence; those with results wait for them and store
// them through the pointers. Reals are passed as doubles and sent as 32-bit
// reals; booleans are ints (non-zero sends true).
//
// The templates are shared by all calls of a wrap, so a wrap must not be
// called again from a text, error or status procedure while a call of it is
// waiting (debug builds report such a call and do not send it). Results a
// wait did not receive (an error report, a dead context) keep their previous
// contents.
#ifndef DPS_DPSOPS_H
#define DPS_DPSOPS_H

#include "dpsclient.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Graphics state: both programs. */
void DPScurrentdash(DPSContext ctx);
void DPScurrenthalftone(DPSContext ctx);
void DPScurrentmatrix(DPSContext ctx);
void DPScurrentscreen(DPSContext ctx);
void DPScurrenttransfer(DPSContext ctx);
void DPSdefaultmatrix(DPSContext ctx);
void DPSgrestore(DPSContext ctx);
void DPSgrestoreall(DPSContext ctx);
void DPSgsave(DPSContext ctx);
void DPSgstate(DPSContext ctx);
void DPSinitgraphics(DPSContext ctx);
void DPSinitmatrix(DPSContext ctx);
void DPSsethalftone(DPSContext ctx);
void DPSsetmatrix(DPSContext ctx);
void DPSsetscreen(DPSContext ctx);
void DPSsettransfer(DPSContext ctx);

void DPSrotate(DPSContext ctx, double angle);
void DPSsetflat(DPSContext ctx, double flatness);
void DPSsetgray(DPSContext ctx, double gray);
void DPSsetlinewidth(DPSContext ctx, double width);
void DPSsetmiterlimit(DPSContext ctx, double limit);

void DPSconcat(DPSContext ctx, const float m[6]);
void DPSsetdash(DPSContext ctx, const float pat[], int size, double offset);
void DPSscale(DPSContext ctx, double x, double y);
void DPStranslate(DPSContext ctx, double x, double y);
void DPSsethalftonephase(DPSContext ctx, double x, double y);
void DPSsethsbcolor(DPSContext ctx, double h, double s, double b);
void DPSsetrgbcolor(DPSContext ctx, double r, double g, double b);
void DPSsetlinecap(DPSContext ctx, int cap);
void DPSsetlinejoin(DPSContext ctx, int join);
void DPSsetstrokeadjust(DPSContext ctx, int adjust);
void DPScurrentgstate(DPSContext ctx, int gst); /* gst: a user-object index */
void DPSsetgstate(DPSContext ctx, int gst);

void DPScurrentflat(DPSContext ctx, float *flatness);
void DPScurrentgray(DPSContext ctx, float *gray);
void DPScurrentlinewidth(DPSContext ctx, float *width);
void DPScurrentmiterlimit(DPSContext ctx, float *limit);
void DPScurrentlinecap(DPSContext ctx, int *cap);
void DPScurrentlinejoin(DPSContext ctx, int *join);
void DPScurrenthalftonephase(DPSContext ctx, float *x, float *y);
void DPScurrentpoint(DPSContext ctx, float *x, float *y);
void DPScurrenthsbcolor(DPSContext ctx, float *h, float *s, float *b);
void DPScurrentrgbcolor(DPSContext ctx, float *r, float *g, float *b);
void DPScurrentstrokeadjust(DPSContext ctx, int *adjust);

/* System and virtual memory: the installer. */
void DPSbind(DPSContext ctx);
void DPScleardictstack(DPSContext ctx);
void DPScurrentdict(DPSContext ctx);
void DPSdeviceinfo(DPSContext ctx);
void DPSerrordict(DPSContext ctx);
void DPSexec(DPSContext ctx);
void DPSquit(DPSContext ctx);
void DPSrand(DPSContext ctx);
void DPSrestore(DPSContext ctx);
void DPSrrand(DPSContext ctx);
void DPSsave(DPSContext ctx);
void DPSsrand(DPSContext ctx);
void DPStype(DPSContext ctx);

void DPScountdictstack(DPSContext ctx, int *count);
void DPScountexecstack(DPSContext ctx, int *count);
void DPScurrentpacking(DPSContext ctx, int *packing);
void DPScurrentshared(DPSContext ctx, int *shared);
void DPSrealtime(DPSContext ctx, int *milliseconds);
void DPSusertime(DPSContext ctx, int *milliseconds);
/* Stores at most bufsize characters of the version text and adds no NUL. */
void DPSversion(DPSContext ctx, int bufsize, char buf[]);
void DPSvmstatus(DPSContext ctx, int *level, int *used, int *maximum);
void DPSvmreclaim(DPSContext ctx, int code);
void DPSsetpacking(DPSContext ctx, int packing);
void DPSsetshared(DPSContext ctx, int shared);
void DPSrun(DPSContext ctx, const char *filename);
void DPSundef(DPSContext ctx, const char *name);
void DPSprompt(DPSContext ctx);
void DPSstart(DPSContext ctx);

#ifdef __cplusplus
}
#endif

#endif
