// The FontSampler class: class record and resources, the Xt methods, the
// cancel method behind FSBCancelSampler, and the entries through which the
// box refreshes it.
#include "FontDatabasePrivate.h"
#include "FontSamplerI.h"

#include "PanelKit.h"
#include "XDPSShare.h"

#include <X11/Shell.h>

namespace {

// Offsets count from the start of the whole widget record, as Xt expects for the resource list of
// a widget class, so they reach the sampler part past the parts of its superclasses.
#define OFFSET(field) XtOffsetOf(FontSamplerRec, sampler.field)
// The default is plain text declared as XtRString, so Xt converts it to an XmString when nothing
// else sets the resource. A converted value belongs to the toolkit and must not be freed by the
// sampler, which is why Initialize copies it.
#define MESSAGE(name, field, text)                                                                 \
    {                                                                                              \
        STR(name), STR(XtCMessage), STR(XmRXmString), sizeof(XmString), OFFSET(field),             \
            STR(XtRString), const_cast<char*>(text)                                                \
    }
// A child resource is there for XtGetValues: it starts null, _FSBSamplerCreateChildren fills it,
// and SetValues hands it to _FSBKeepReadOnlyResources.
#define CHILD(name, field)                                                                         \
    {                                                                                              \
        STR(name), STR(XtCReadOnly), STR(XtRWidget), sizeof(Widget), OFFSET(field),                \
            STR(XtRImmediate), nullptr                                                             \
    }

// Immediate defaults are stored as they stand, without a converter: the 100 cast to a pointer
// becomes a minimum width of 100 pixels. The sampler keeps the pointer given for sizes and does
// not copy the floats, so the array must stay valid as long as the size menu can be rebuilt from
// it.
XtResource resources[] = {
    {STR(XtNsizes), STR(XtCSizes), STR(XtRFloatList), sizeof(float*), OFFSET(sizes),
     STR(XtRImmediate), _FSBPanelDefaultSizesResource()},
    {STR(XtNsizeCount), STR(XtCSizeCount), STR(XtRInt), sizeof(int), OFFSET(sizeCount),
     STR(XtRImmediate), _FSBPanelDefaultSizeCountResource()},
    {STR(XtNfontSelectionBox), STR(XtCReadOnly), STR(XtRWidget), sizeof(Widget),
     OFFSET(fontSelectionBox), STR(XtRImmediate), nullptr},
    {STR(XtNdismissCallback), STR(XtCCallback), STR(XtRCallback), sizeof(XtCallbackList),
     OFFSET(dismissCallback), STR(XtRImmediate), nullptr},
    {STR(XtNminimumWidth), STR(XtCMinimumWidth), STR(XtRDimension), sizeof(Dimension),
     OFFSET(minimumWidth), STR(XtRImmediate), reinterpret_cast<XtPointer>(100)},
    {STR(XtNminimumHeight), STR(XtCMinimumHeight), STR(XtRDimension), sizeof(Dimension),
     OFFSET(minimumHeight), STR(XtRImmediate), reinterpret_cast<XtPointer>(100)},
    MESSAGE(XtNnoRoomMessage, noRoomMessage, "Current size is too large or panel is too small"),
    MESSAGE(XtNnoFontMessage, noFontMessage, "There are no fonts!"),
    MESSAGE(XtNnoSelectedFontMessage, noSelectedFontMessage, "No font is currently selected"),
    MESSAGE(XtNnoSelectedFamilyMessage, noSelectedFamilyMessage, "No family is currently selected"),
    MESSAGE(XtNnoFamilyFontMessage, noFamilyFontMessage, "Selected family has no fonts!"),
    MESSAGE(XtNnoMatchMessage, noMatchMessage, "No fonts match filters"),
    CHILD(XtNpanelChild, panelChild),
    CHILD(XtNareaChild, areaChild),
    CHILD(XtNtextChild, textChild),
    CHILD(XtNfontLabelChild, fontLabelChild),
    CHILD(XtNscrolledWindowChild, scrolledWindowChild),
    CHILD(XtNdisplayButtonChild, displayButtonChild),
    CHILD(XtNdismissButtonChild, dismissButtonChild),
    CHILD(XtNstopButtonChild, stopButtonChild),
    CHILD(XtNclearButtonChild, clearButtonChild),
    CHILD(XtNradioFrameChild, radioFrameChild),
    CHILD(XtNradioBoxChild, radioBoxChild),
    CHILD(XtNallToggleChild, allToggleChild),
    CHILD(XtNselectedToggleChild, selectedToggleChild),
    CHILD(XtNselectedFamilyToggleChild, selectedFamilyToggleChild),
    CHILD(XtNfilterToggleChild, filterToggleChild),
    CHILD(XtNfilterTextChild, filterTextChild),
    CHILD(XtNfilterBoxChild, filterBoxChild),
    CHILD(XtNfilterFrameChild, filterFrameChild),
    CHILD(XtNsizeLabelChild, sizeLabelChild),
    CHILD(XtNsizeTextFieldChild, sizeTextFieldChild),
    CHILD(XtNsizeOptionMenuChild, sizeOptionMenuChild),
};

#undef CHILD
#undef MESSAGE

// The six message resources; the sampler owns a copy of each.
enum { messageCount = 6 };
// Initialize, SetValues and Destroy go through the messages by this one list, in this order. A new
// message resource has to be added here and counted in messageCount, or its string is neither
// copied nor freed; a count larger than the list would leave null addresses that the callers
// dereference.
void messageFields(FontSamplerPart& p, XmString* fields[messageCount])
{
    XmString* all[messageCount] = {&p.noRoomMessage,         &p.noFontMessage,
                                   &p.noSelectedFontMessage, &p.noSelectedFamilyMessage,
                                   &p.noFamilyFontMessage,   &p.noMatchMessage};
    for (int i = 0; i < messageCount; i++)
        fields[i] = all[i];
}

// Climbs from the widget the action ran on to the sampler around it, so it can be bound in the
// translations of a descendant. _FSBSamplerClick compares the event's coordinates with boxes kept
// in the drawing area's pixels.
void clickAction(Widget w, XEvent* event, String*, Cardinal*)
{
    while (w && !XtIsSubclass(w, fontSamplerWidgetClass))
        w = XtParent(w);
    // The climb ends at null when no ancestor is a sampler, and the click is then ignored.
    if (w)
        _FSBSamplerClick(_FSBSamplerOf(w), event);
}

// Xt looks for an action in the class of the widget and then in those of its ancestors, so
// children of the sampler find this one without the application registering it.
XtActionsRec actions[] = {{STR("FSBClickAction"), clickAction}};

// A sampler the application made may outlive its box.
void boxDestroyed(Widget, XtPointer data, XtPointer)
{
    // Xt runs destroy callbacks before the box's own destroy method, so the box's record can still
    // be read for the context in which the sampler frees its graphics states. Afterwards the
    // sampler's box pointer is null, which its other operations test for.
    _FSBSamplerLoseBox(_FSBSamplerOf(reinterpret_cast<Widget>(data)));
}

void ClassInitialize()
{
    // The box's converter gives the FloatList type.
    XtInitializeWidgetClass(fontSelectionBoxWidgetClass);
    // Xt runs the class initializer before the first instance is made, so this comes before
    // Initialize asks for the number of filters.
    _FSBInitializeFilters();
}

// Xt calls this for the sampler class and again for each subclass, superclasses first. The cancel
// method of a superclass is therefore already resolved when a subclass inherits it, however long
// the chain is.
void ClassPartInitialize(WidgetClass wc)
{
    // The superclass of FontSampler itself is XmManager, whose class record has no sampler part;
    // reading a cancel method there would run past its end.
    if (wc == fontSamplerWidgetClass)
        return;
    auto* self = reinterpret_cast<FontSamplerClassRec*>(wc);
    auto* super = reinterpret_cast<FontSamplerClassRec*>(wc->core_class.superclass);
    if (self->sampler_class.cancel == InheritCancel)
        self->sampler_class.cancel = super->sampler_class.cancel;
}

void Initialize(Widget, Widget w, ArgList, Cardinal*)
{
    FontSamplerWidget s = _FSBSamplerOf(w);
    FontSamplerPart& p = s->sampler;
    // Xt's error handler is not meant to return, and the rest of Initialize relies on having a
    // box.
    if (!p.fontSelectionBox)
        XtAppErrorMsg(XtWidgetToApplicationContext(w), STR("noFontSelectionBox"),
                      STR("initializeFontSampler"), STR("FontSelectionBoxError"),
                      STR("No font selection box given to font sampler"), nullptr, nullptr);
    // The count is checked before the children are made, because the size menu is built from it.
    _FSBCheckPanelSizeCount(w, "initializeFontSampler", p.sizes, &p.sizeCount);
    // Xt does not clear the private fields of a new record, and later code takes null or zero here
    // to mean not made yet: no work procedure to remove, no pixmap to free, no graphics state
    // captured.
    p.sizeMenu = p.otherSizeButton = p.clipWidget = nullptr;
    p.filterWidgets = nullptr;
    p.displaying = False;
    p.pixmap = None;
    p.workProc = 0;
    p.current = nullptr;
    p.modelGeneration = 0;
    p.highlighted = nullptr;
    p.windowGState = p.pixmapGState = 0;
    p.gc = nullptr;
    p.filterText = nullptr;
    // One flag per filter row, zeroed, so no filter counts as chosen until a display in filter
    // mode reads the toggles.
    p.filterFlags = reinterpret_cast<Boolean*>(
        XtCalloc(static_cast<Cardinal>(_FSBFilterCount()), sizeof(Boolean)));
    p.filtersChanged = True;
    p.writingSizeField = False;
    // Messages from the resources are the toolkit's; the sampler keeps copies.
    XmString* messages[messageCount];
    messageFields(p, messages);
    for (XmString* m : messages)
        *m = *m ? XmStringCopy(*m) : nullptr;
    // The children come after the fields above, since making them already uses the checked sizes,
    // the minimum area size and the box.
    _FSBSamplerCreateChildren(s);
    XtAddCallback(p.fontSelectionBox, XtNdestroyCallback, boxDestroyed, w);
}

// Takes the sampler apart in an order that matters: first what could still call back into it, then
// the display's records, then the server's resources while the box's context can be reached, and
// last the plain memory.
void Destroy(Widget w)
{
    FontSamplerWidget s = _FSBSamplerOf(w);
    FontSamplerPart& p = s->sampler;
    // The work procedure has this widget as its data and would otherwise run on a freed record.
    if (p.workProc)
        XtRemoveWorkProc(p.workProc);
    p.workProc = 0;
    _FSBFreeSampleDisplay(s);
    FontSelectionBoxWidget box = _FSBSamplerBox(s);
    // The callback also carries this widget as data, so a box that lives on must drop it. The box
    // is null here if it went first.
    if (box && !box->core.being_destroyed)
        XtRemoveCallback(p.fontSelectionBox, XtNdestroyCallback, boxDestroyed, w);
    // Graphics states belong to the box's context. When the box went first, _FSBSamplerLoseBox has
    // already given them up and set both to 0.
    DPSContext ctx = box ? box->fsb.db.context : nullptr;
    if (ctx) {
        if (p.windowGState)
            XDPSFreeContextGState(ctx, p.windowGState);
        if (p.pixmapGState)
            XDPSFreeContextGState(ctx, p.pixmapGState);
    }
    // The GC came from XtGetGC, which shares it among widgets, so it is released rather than
    // freed.
    if (p.gc)
        XtReleaseGC(w, p.gc);
    if (p.pixmap)
        XFreePixmap(XtDisplay(w), p.pixmap);
    // XtFree accepts null, as filterText is when no filter display ever ran.
    XtFree(reinterpret_cast<char*>(p.filterWidgets));
    XtFree(reinterpret_cast<char*>(p.filterFlags));
    XtFree(p.filterText);
    XmString* messages[messageCount];
    messageFields(p, messages);
    for (XmString* m : messages)
        if (*m)
            XmStringFree(*m);
}

void Resize(Widget w)
{
    _FSBFitChildToPanel(w, _FSBSamplerOf(w)->sampler.panelChild);
}

// Xt calls this when the panel is managed at the end of _FSBSamplerCreateChildren; panelChild is
// already set then, because the panel is created unmanaged.
void ChangeManaged(Widget w)
{
    _FSBTakeChildSize(w, _FSBSamplerOf(w)->sampler.panelChild);
}

Boolean SetValues(Widget oldW, Widget, Widget newW, ArgList, Cardinal*)
{
    FontSamplerPart& o = _FSBSamplerOf(oldW)->sampler;
    FontSamplerPart& p = _FSBSamplerOf(newW)->sampler;
    // The children and the box are fixed once made.
    _FSBKeepReadOnlyResources(oldW, newW, XtOffsetOf(FontSamplerRec, sampler));
    // A message set anew is the caller's: the sampler copies it and lets
    // its old copy go.
    XmString* oldMessages[messageCount];
    XmString* messages[messageCount];
    messageFields(o, oldMessages);
    messageFields(p, messages);
    for (int i = 0; i < messageCount; i++) {
        // An equal pointer is the sampler's own copy and stays. Setting only noFontMessage changes
        // just the second entry: its old copy is freed and the new value copied, while the other
        // five are passed over.
        if (*messages[i] == *oldMessages[i])
            continue;
        if (*oldMessages[i])
            XmStringFree(*oldMessages[i]);
        *messages[i] = *messages[i] ? XmStringCopy(*messages[i]) : nullptr;
    }
    // The count is checked before it is compared, so the menu is rebuilt from the value that is
    // kept.
    _FSBCheckPanelSizeCount(newW, "setValuesFontSampler", p.sizes, &p.sizeCount);
    // The array is compared by address: new numbers written into the same array with the same
    // count do not rebuild the menu.
    if (p.sizes != o.sizes || p.sizeCount != o.sizeCount)
        _FSBSamplerBuildSizeMenu(_FSBSamplerOf(newW));
    // Nothing is drawn in the sampler's own window, so no redisplay is asked for.
    return False;
}

// The class's cancel method. It leaves the display's records in place and does not touch the Stop
// button, which _FSBStopSampleDisplay makes insensitive after calling it.
void Cancel(Widget w)
{
    FontSamplerPart& p = _FSBSamplerOf(w)->sampler;
    if (p.workProc)
        XtRemoveWorkProc(p.workProc);
    // Zero marks the work procedure as gone, so neither Destroy nor the next display removes the
    // same id again.
    p.workProc = 0;
    // The lines already sent stay, and answer clicks.
    _FSBSettleSampleDisplay(_FSBSamplerOf(w));
}

// ---- The box's entries ----

Widget createSampler(Widget shell, Widget box)
{
    // The box has to be in the creation arguments, because Initialize runs inside this call and
    // treats a missing one as fatal.
    Widget sampler = XtVaCreateManagedWidget("sampler", fontSamplerWidgetClass, shell,
                                             XtNfontSelectionBox, box, nullptr);
    return sampler;
}

}  // namespace

// Goes through the class record, so a subclass can replace the cancel method; one that sets it to
// null makes this do nothing. The widget must be a sampler or a subclass of one, as the cast is
// not checked.
extern "C" void FSBCancelSampler(Widget w)
{
    auto* cls = reinterpret_cast<FontSamplerClassRec*>(XtClass(w));
    if (cls->sampler_class.cancel)
        cls->sampler_class.cancel(w);
}

// The blend's record must still be readable during this call: a display that stands at the blend
// follows its next link to go on.
extern "C" void _FSBSamplerForgetBlend(Widget sampler, BlendRec* blend)
{
    _FSBSamplerForgetBlendIn(_FSBSamplerOf(sampler), blend);
}

// The graphics states are freed in the context passed here, not in the box's present one. With a
// null context they are only forgotten.
extern "C" void _FSBSamplerLeaveContext(Widget sampler, DPSContext old)
{
    _FSBLeaveSamplerContext(_FSBSamplerOf(sampler), old);
}

// The box's panel entries for the sampler; the creator's are in FontCreator.cc.
Widget _FSBCreateSamplerPanel(Widget shell, Widget box)
{
    return createSampler(shell, box);
}
// Ends the display and frees its records, which point at faces and blends of the box's model and
// must not be used once that model is rebuilt.
void _FSBRefreshSamplerPanel(Widget sampler)
{
    _FSBRefreshSampler(_FSBSamplerOf(sampler));
}

// The expose method is null because the drawing area's expose callback repaints from the pixmap.
// Geometry requests of children go to _FSBGrantChildGeometry, and translations are inherited from
// XmManager.
FontSamplerClassRec fontSamplerClassRec = {
    {
        /* superclass */ reinterpret_cast<WidgetClass>(&xmManagerClassRec),
        /* class_name */ STR("FontSampler"),
        /* widget_size */ sizeof(FontSamplerRec),
        /* class_initialize */ ClassInitialize,
        /* class_part_initialize */ ClassPartInitialize,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ actions,
        /* num_actions */ XtNumber(actions),
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressMultiple,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ Destroy,
        /* resize */ Resize,
        /* expose */ nullptr,
        /* set_values */ SetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ XtInheritTranslations,
        /* query_geometry */ XtInheritQueryGeometry,
        /* display_accelerator */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* geometry_manager */ _FSBGrantChildGeometry,
        /* change_managed */ ChangeManaged,
        /* insert_child */ XtInheritInsertChild,
        /* delete_child */ XtInheritDeleteChild,
        /* extension */ nullptr,
    },
    {
        /* resources */ nullptr,
        /* num_resources */ 0,
        /* constraint_size */ 0,
        /* initialize */ nullptr,
        /* destroy */ nullptr,
        /* set_values */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* translations */ XtInheritTranslations,
        /* syn_resources */ nullptr,
        /* num_syn_resources */ 0,
        /* syn_constraint_resources */ nullptr,
        /* num_syn_constraint_resources */ 0,
        /* parent_process */ XmInheritParentProcess,
        /* extension */ nullptr,
    },
    {
        /* cancel */ Cancel,
        /* extension */ nullptr,
    },
};

WidgetClass fontSamplerWidgetClass = reinterpret_cast<WidgetClass>(&fontSamplerClassRec);
