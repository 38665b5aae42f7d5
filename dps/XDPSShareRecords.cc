// The sharing records: one per registered context, hung on it as an
// extension record, and one per display with the display's state, its
// shared context and a GC per screen and depth.
#include <cstdlib>

#include "XDPSSharePrivate.h"

namespace {

// Keeps per-display sharing state in one process-wide linked list and ties it to contexts through
// extension records found by a common id. GetContextShareRec is the joining point: it finds or
// creates the context's record, then fills an empty info pointer from the display list, creating
// that entry too if needed. GCs are made on demand and belong to the display's entry.
// XDPSFreeDisplayInfo unlinks the entry, clears the context records that point at it, and only
// then releases it.
DisplayShareInfo displays = nullptr;

// Adding, finding and removing must all use the same id, so it is generated once, on first use; 0
// means not generated yet.
unsigned int shareExtensionId()
{
    static unsigned int id = 0;
    if (id == 0)
        id = DPSGenerateExtensionRecID();
    return id;
}

// Also takes a half-built info: calloc left the unfilled pointers null, and depthCount is read
// only for a screen that has a GC table. XFreeGC talks to the display, so the connection must
// still be open.
void freeDisplayShareInfo(DisplayShareInfo info)
{
    for (int s = 0; s < info->screenCount; s++) {
        if (info->depthGCs && info->depthGCs[s]) {
            for (int d = 0; d < info->depthCount[s]; d++)
                if (info->depthGCs[s][d])
                    XFreeGC(info->display, info->depthGCs[s][d]);
            free(info->depthGCs[s]);
        }
        if (info->depths && info->depths[s])
            XFree(info->depths[s]);
    }
    free(info->depthCount);
    free(info->depths);
    free(info->depthGCs);
    free(info);
}

// Records of contexts still registered must not keep pointing at a freed info.
void forgetDisplayShareInfo(DisplayShareInfo info)
{
    if (!DPSglobals)
        return;
    for (DPSSpace space = DPSglobals->spaces; space; space = space->next)
        for (DPSContext ctx = space->firstContext; ctx; ctx = ctx->next)
            if (ContextShare rec = FindContextShareRec(ctx))
                if (rec->info == info)
                    rec->info = nullptr;
}

} // namespace

ContextShare NewContextShareRec(DPSContext ctx)
{
    ContextShare rec = static_cast<ContextShare>(DPScalloc(1, sizeof(ContextShareRec)));
    rec->extension.extensionId = shareExtensionId();
    DPSAddContextExtensionRec(ctx, &rec->extension);
    return rec;
}

ContextShare FindContextShareRec(DPSContext ctx)
{
    // The cast takes the address of the extension member for that of the whole record, so
    // extension must stay first in ContextShareRec.
    return reinterpret_cast<ContextShare>(DPSGetContextExtensionRec(ctx, shareExtensionId()));
}

ContextShare RemoveContextShareRec(DPSContext ctx)
{
    return reinterpret_cast<ContextShare>(DPSRemoveContextExtensionRec(ctx, shareExtensionId()));
}

ContextShare GetContextShareRec(Display *dpy, DPSContext ctx)
{
    ContextShare rec = FindContextShareRec(ctx);
    if (!rec)
        rec = NewContextShareRec(ctx);
    // An info already set is kept, whatever dpy is. One that was cleared when its display's entry
    // was freed is looked up again here. It can remain null if memory runs out.
    if (!rec->info)
        rec->info = GetDisplayShareInfo(dpy);
    return rec;
}

// Doesn't look for an existing entry; a second one for the same display would hide the first,
// since new entries go to the head of the list. Returns null, with nothing linked, when an
// allocation fails.
DisplayShareInfo NewDisplayShareInfo(Display *dpy, DPSContext sharedContext)
{
    DisplayShareInfo info = static_cast<DisplayShareInfo>(calloc(1, sizeof(DisplayShareInfoRec)));
    if (!info)
        return nullptr;
    info->display = dpy;
    info->state = sharedContext ? XDPS_SHARE_PRESENT : XDPS_SHARE_UNKNOWN;
    info->sharedContext = sharedContext;
    int screens = ScreenCount(dpy);
    info->screenCount = screens;
    info->depthCount = static_cast<int *>(calloc(size_t(screens), sizeof(int)));
    info->depths = static_cast<int **>(calloc(size_t(screens), sizeof(int *)));
    info->depthGCs = static_cast<GC **>(calloc(size_t(screens), sizeof(GC *)));
    bool complete = info->depthCount && info->depths && info->depthGCs;
    for (int s = 0; complete && s < screens; s++) {
        info->depths[s] = XListDepths(dpy, s, &info->depthCount[s]);
        // A failed depth query is not fatal: with a count of 0, GetDepthGC finds no slot on this
        // screen and returns null.
        if (!info->depths[s])
            info->depthCount[s] = 0;
        // One slot even for a screen without depths, so that null means no memory.
        info->depthGCs[s] = static_cast<GC *>(
            calloc(size_t(info->depthCount[s] > 0 ? info->depthCount[s] : 1), sizeof(GC)));
        complete = info->depthGCs[s] != nullptr;
    }
    if (!complete) {
        freeDisplayShareInfo(info);
        return nullptr;
    }
    info->next = displays;
    displays = info;
    return info;
}

DisplayShareInfo FindDisplayShareInfo(Display *dpy)
{
    for (DisplayShareInfo info = displays; info; info = info->next)
        if (info->display == dpy)
            return info;
    return nullptr;
}

DisplayShareInfo GetDisplayShareInfo(Display *dpy)
{
    DisplayShareInfo info = FindDisplayShareInfo(dpy);
    return info ? info : NewDisplayShareInfo(dpy, nullptr);
}

GC GetDepthGC(DisplayShareInfo info, int screen, int depth)
{
    if (!info || screen < 0 || screen >= info->screenCount)
        return nullptr;
    int slot = 0;
    // The slot found in depths also indexes depthGCs. With depths 24, 1, 8, asking for depth 1
    // stops at slot 1; asking for 16 runs to slot 3, the count, and gives null.
    while (slot < info->depthCount[screen] && info->depths[screen][slot] != depth)
        slot++;
    if (slot == info->depthCount[screen])
        return nullptr;
    // A reference, so that the GC created below is stored in the table and later calls return the
    // same one.
    GC &gc = info->depthGCs[screen][slot];
    if (!gc) {
        Display *dpy = info->display;
        Window root = RootWindow(dpy, screen);
        if (depth == DefaultDepth(dpy, screen)) {
            gc = XCreateGC(dpy, root, 0, nullptr);
        } else {
            // A GC serves drawables of its own depth only: make it on one.
            Pixmap pixmap = XCreatePixmap(dpy, root, 1, 1, unsigned(depth));
            gc = XCreateGC(dpy, pixmap, 0, nullptr);
            // The pixmap only supplied the screen and depth; the GC stays usable without it.
            XFreePixmap(dpy, pixmap);
        }
    }
    return gc;
}

void XDPSFreeDisplayInfo(Display *dpy)
{
    // Walking the links rather than the entries lets the head and a middle entry be removed the
    // same way.
    for (DisplayShareInfo *link = &displays; *link; link = &(*link)->next) {
        if ((*link)->display == dpy) {
            DisplayShareInfo info = *link;
            *link = info->next;
            forgetDisplayShareInfo(info);
            freeDisplayShareInfo(info);
            return;
        }
    }
}
