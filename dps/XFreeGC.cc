// The library's own XFreeGC, linked into every program as an object so that
// it replaces Xlib's for all callers. Xlib's tells the extensions before
// the FreeGC request is queued and with the display locked; here the
// request goes first and the extensions are told after, unlocked, so an
// agent learns of the free only once the X server has it.
#include <X11/Xlibint.h>
#include <X11/Xproto.h>

#include "DPSCAP.h"

int XFreeGC(Display *dpy, GC gc)
{
    xResourceReq *req;
    LockDisplay(dpy);
    GetResReq(FreeGC, gc->gid, req);
    UnlockDisplay(dpy);
    DPSCAPInOwnFreeGC++;
    for (_XExtension *ext = dpy->ext_procs; ext; ext = ext->next)
        if (ext->free_GC)
            (*ext->free_GC)(dpy, gc, &ext->codes);
    DPSCAPInOwnFreeGC--;
    _XFreeExtData(gc->ext_data);
    Xfree(gc);
    SyncHandle();
    return 1;
}
