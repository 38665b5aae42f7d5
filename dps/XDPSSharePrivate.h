// The records behind the shared contexts: one per registered context (an
// extension record on it) and one per display.
#ifndef DPS_XDPSSHAREPRIVATE_H
#define DPS_XDPSSHAREPRIVATE_H

#include "XDPSShare.h"
#include "XDPSShareWraps.h"
#include "dpsprivate.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Whether a display can do Display PostScript. */
enum {
    XDPS_SHARE_PRESENT = 0,
    XDPS_SHARE_FAILED = 1, /* remembered: the shared context is never tried again */
    XDPS_SHARE_UNKNOWN = 2
};

/* Component bit: the library dictionary exists in the context's space. */
#define XDPS_COMPONENT_LIB_DICT 1UL

typedef struct _t_DisplayShareInfo {
    Display *display;
    int state;
    DPSContext sharedContext;
    int screenCount;
    int *depthCount;  /* per screen */
    int **depths;     /* per screen, from XListDepths */
    GC **depthGCs;    /* per screen, one slot per depth, null until used */
    struct _t_DisplayShareInfo *next;
} DisplayShareInfoRec, *DisplayShareInfo;

typedef struct {
    DPSContextExtensionRec extension; /* first: the record hangs on the context */
    DPSContext echoContext;           /* made on first use */
    int echoOn;
    unsigned long componentBits;
    DisplayShareInfo info;            /* null once the display's info was freed */
} ContextShareRec, *ContextShare;

ContextShare NewContextShareRec(DPSContext ctx);
ContextShare FindContextShareRec(DPSContext ctx);
ContextShare RemoveContextShareRec(DPSContext ctx);
ContextShare GetContextShareRec(Display *dpy, DPSContext ctx);
DisplayShareInfo NewDisplayShareInfo(Display *dpy, DPSContext sharedContext);
DisplayShareInfo FindDisplayShareInfo(Display *dpy);
DisplayShareInfo GetDisplayShareInfo(Display *dpy);
GC GetDepthGC(DisplayShareInfo info, int screen, int depth);

#ifdef __cplusplus
}
#endif

#endif
