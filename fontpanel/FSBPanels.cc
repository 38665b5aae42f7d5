// The seam between the FontSelectionBox and its two panels, the font
// sampler and the font creator: popping them up and down, hearing of their
// dismissal, and keeping them in step when the box's font model is freed
// and built again. An application may supply its own panel of either kind
// through the box's createSamplerCallback and createCreatorCallback.
#include "FontCreatorP.h"
#include "FontDatabasePrivate.h"
#include "FontSamplerP.h"
#include "FontSelectionBoxI.h"

// The panels' entries for the box (FontSampler.cc, FontCreator.cc).
Widget _FSBCreateSamplerPanel(Widget shell, Widget box);
void _FSBRefreshSamplerPanel(Widget sampler);
Widget _FSBCreateCreatorPanel(Widget shell, Widget box);

namespace {

Widget panelShell(FSBWidget box, const char* name)
{
    Arg args[3];
    Cardinal n = _FSBShellLookArgs(box, args);
    return XtCreatePopupShell(name, transientShellWidgetClass, _FSBWidgetOf(box), args, n);
}

void raise(Widget shell)
{
    if (XtIsRealized(shell))
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

void panelDismissed(Widget panel, XtPointer clientData, XtPointer)
{
    FontSelectionBoxPart& f = _FSBBoxOf(clientData)->fsb;
    // A panel placed deeper in its shell than as its child does not pop
    // the shell down itself.
    if (panel == f.sampler) {
        XtPopdown(f.samplerShell);
        f.showSampler = False;
    } else if (panel == f.creator) {
        XtPopdown(f.creatorShell);
    }
}

// A panel going (an application's own, destroyed by the application) is
// forgotten: the box makes one of its own when it is next asked for.
void panelDestroyed(Widget panel, XtPointer clientData, XtPointer)
{
    FontSelectionBoxPart& f = _FSBBoxOf(clientData)->fsb;
    if (panel == f.sampler) {
        f.sampler = f.samplerShell = nullptr;
        f.showSampler = False;
    } else if (panel == f.creator) {
        f.creator = f.creatorShell = nullptr;
    }
}

// The application's own panel, when it gave both the panel and its shell
// and the panel is of the class the box drives; none otherwise, with a
// warning when the panel is of another class (the box then makes its own).
Widget applicationPanel(FSBWidget box, Widget panel, Widget shell, WidgetClass panelClass,
                        const char* type, const char* text)
{
    if (!panel || !shell)
        return nullptr;
    if (XtIsSubclass(panel, panelClass))
        return panel;
    _FSBWarning(&box->fsb.db, "createPanel", type, text, XtName(panel));
    return nullptr;
}

void watch(FSBWidget box, Widget panel)
{
    XtAddCallback(panel, XtNdismissCallback, panelDismissed, box);
    XtAddCallback(panel, XtNdestroyCallback, panelDestroyed, box);
}

void unwatch(FSBWidget box, Widget panel)
{
    if (!panel || panel->core.being_destroyed)
        return;
    XtRemoveCallback(panel, XtNdismissCallback, panelDismissed, box);
    XtRemoveCallback(panel, XtNdestroyCallback, panelDestroyed, box);
}

}  // namespace

void _FSBPopUpSampler(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    if (!f.sampler) {
        FSBCreateSamplerRec rec = {nullptr, nullptr};
        XtCallCallbackList(_FSBWidgetOf(box), f.createSamplerCallback, &rec);
        f.sampler = applicationPanel(box, rec.sampler, rec.sampler_shell, fontSamplerWidgetClass, "notASampler",
                                     "The sampler %s given to the font selection box is no FontSampler");
        if (f.sampler) {
            f.samplerShell = rec.sampler_shell;
        } else {
            f.samplerShell = panelShell(box, "samplerShell");
            f.sampler = _FSBCreateSamplerPanel(f.samplerShell, _FSBWidgetOf(box));
        }
        watch(box, f.sampler);
    }
    XtPopup(f.samplerShell, XtGrabNone);
    raise(f.samplerShell);
    f.showSampler = True;
}

void _FSBPopDownSampler(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    if (f.samplerShell)
        XtPopdown(f.samplerShell);
    f.showSampler = False;
}

void _FSBPopUpCreator(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    if (!f.creator) {
        FSBCreateCreatorRec rec = {nullptr, nullptr};
        XtCallCallbackList(_FSBWidgetOf(box), f.createCreatorCallback, &rec);
        f.creator = applicationPanel(box, rec.creator, rec.creator_shell, fontCreatorWidgetClass, "notACreator",
                                     "The creator %s given to the font selection box is no FontCreator");
        if (f.creator) {
            f.creatorShell = rec.creator_shell;
        } else {
            f.creatorShell = panelShell(box, "creatorShell");
            f.creator = _FSBCreateCreatorPanel(f.creatorShell, _FSBWidgetOf(box));
        }
        watch(box, f.creator);
    }
    XtPopup(f.creatorShell, XtGrabNone);
    raise(f.creatorShell);
    _FSBSetCreatorFamily(f.creator, f.currentFamily);
}

void _FSBPrepareToRefreshPanels(FSBWidget box)
{
    if (Widget creator = box->fsb.creator)
        _FSBPrepareToRefreshCreator(creator);
}

void _FSBRefreshPanels(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    if (f.sampler)
        _FSBRefreshSamplerPanel(f.sampler);
    if (f.creator)
        _FSBRefreshCreator(f.creator);
}

void _FSBPanelsLeaveContext(FSBWidget box, DPSContext old)
{
    FontSelectionBoxPart& f = box->fsb;
    if (f.sampler)
        _FSBSamplerLeaveContext(f.sampler, old);
    if (f.creator)
        _FSBCreatorLeaveContext(f.creator, old);
}

void _FSBPanelsForgetBlend(FSBWidget box, BlendRec* blend)
{
    if (Widget sampler = box->fsb.sampler)
        _FSBSamplerForgetBlend(sampler, blend);
}

void _FSBShowCreatorFamily(FSBWidget box, FontFamilyRec* family)
{
    if (Widget creator = box->fsb.creator)
        _FSBSetCreatorFamily(creator, family);
}

void _FSBForgetPanels(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    unwatch(box, f.sampler);
    unwatch(box, f.creator);
    f.sampler = f.samplerShell = f.creator = f.creatorShell = nullptr;
}
