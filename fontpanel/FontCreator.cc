// The FontCreator class: class record and resources, the Xt methods, and
// the entries through which the box shows a family in it and refreshes it.
#include "FontCreatorI.h"
#include "FontDatabasePrivate.h"

#include "PanelKit.h"
#include "XDPSShare.h"

#include <X11/Shell.h>

namespace {

// Runs the life of a creator widget that is tied to a font selection box. Initialize demands the
// box, clears the state, builds the children and hooks two callbacks onto the box; Destroy undoes
// this, unless boxDestroyed has already cut the tie. The current family and face are pointers
// shared with the box's data, so a refresh takes two calls: _FSBPrepareToRefreshCreator keeps the
// family's name and drops the pointers, and _FSBRefreshCreator looks the name up again.
#define OFFSET(field) XtOffsetOf(FontCreatorRec, creator.field)

// XtRImmediate makes Xt take the default field itself as the value, so the sizes default is the
// array pointer and not the address of one. The box defaults to null, which Initialize turns into
// an error.
XtResource resources[] = {
    {STR(XtNsizes), STR(XtCSizes), STR(XtRFloatList), sizeof(float*), OFFSET(sizes),
     STR(XtRImmediate), _FSBPanelDefaultSizesResource()},
    {STR(XtNsizeCount), STR(XtCSizeCount), STR(XtRInt), sizeof(int), OFFSET(sizeCount),
     STR(XtRImmediate), _FSBPanelDefaultSizeCountResource()},
    {STR(XtNdismissCallback), STR(XtCCallback), STR(XtRCallback), sizeof(XtCallbackList),
     OFFSET(dismissCallback), STR(XtRImmediate), nullptr},
    {STR(XtNfontSelectionBox), STR(XtCReadOnly), STR(XtRWidget), sizeof(Widget),
     OFFSET(fontSelectionBox), STR(XtRImmediate), nullptr},
};

// Xt runs this once, before the first creator's resources are fetched, so the converter is there
// even if no box class was initialised earlier. For a class that is already initialised the call
// does nothing.
void ClassInitialize()
{
    // The box's converter gives the FloatList type.
    XtInitializeWidgetClass(fontSelectionBoxWidgetClass);
}

void boxSizeChangedCallback(Widget, XtPointer data, XtPointer)
{
    _FSBCreatorBoxSizeChanged(_FSBCreatorOf(reinterpret_cast<Widget>(data)));
}

// A creator the application made may outlive its box: it lets go of the
// box's faces and of its graphics state in the box's context, and shows
// nothing.
void boxDestroyed(Widget, XtPointer data, XtPointer)
{
    Widget w = reinterpret_cast<Widget>(data);
    FontCreatorWidget c = _FSBCreatorOf(w);
    FontCreatorPart& p = c->creator;
    // When the creator is being destroyed too, its display is left alone and only the pointers and
    // the graphics state are dealt with.
    if (!w->core.being_destroyed)
        _FSBSetCreatorFamily(w, nullptr);
    // The mark sits in the face's own record, so it must be cleared before the pointer is dropped.
    if (p.face)
        p.face->inCreator = False;
    p.face = nullptr;
    p.family = nullptr;
    p.familyName = nullptr;
    _FSBCreatorLeaveContext(w, _FSBCreatorBox(c)->fsb.db.context);
    // An unrealized preview has no window to clear. Zero width and height reach to the window's
    // edges, and the final False asks for no expose events.
    if (XtIsRealized(p.preview))
        XClearArea(XtDisplay(p.preview), XtWindow(p.preview), 0, 0, 0, 0, False);
    // This comes last because the context above is still reached through the box. From here on the
    // null box tells Destroy that nothing is left to undo.
    p.fontSelectionBox = nullptr;
}

void Initialize(Widget, Widget w, ArgList, Cardinal*)
{
    FontCreatorWidget c = _FSBCreatorOf(w);
    FontCreatorPart& p = c->creator;
    // The default Xt error handler does not return, and the code below relies on that, since it
    // uses the box without another test.
    if (!p.fontSelectionBox)
        XtAppErrorMsg(XtWidgetToApplicationContext(w), STR("noFontSelectionBox"),
                      STR("initializeFontCreator"), STR("FontSelectionBoxError"),
                      STR("No font selection box given to font creator"), nullptr, nullptr);
    _FSBCheckPanelSizeCount(w, "initializeFontCreator", p.sizes, &p.sizeCount);
    p.gstate = 0;
    p.family = nullptr;
    p.face = nullptr;
    p.numAxesShown = 0;
    p.exposedOnce = False;
    p.familyName = nullptr;
    p.writingSizeField = False;
    // The children are built after the fields are cleared and before the callbacks are added, so a
    // size change in the box cannot reach a half-made creator.
    _FSBCreatorCreateChildren(c);
    // The OpticalSize axis follows the box's size.
    XtAddCallback(_FSBCreatorBox(c)->fsb.sizeTextFieldChild, XmNvalueChangedCallback,
                  boxSizeChangedCallback, w);
    XtAddCallback(p.fontSelectionBox, XtNdestroyCallback, boxDestroyed, w);
}

void Destroy(Widget w)
{
    FontCreatorWidget c = _FSBCreatorOf(w);
    FontCreatorPart& p = c->creator;
    FSBWidget box = _FSBCreatorBox(c);
    if (!box)
        return;
    if (p.face)
        p.face->inCreator = False;
    // The graphics state belongs to the box's context, so it can be freed only while that context
    // exists.
    if (p.gstate && box->fsb.db.context)
        XDPSFreeContextGState(box->fsb.db.context, p.gstate);
    // Both callbacks carry this widget as their data. A box that lives on would call them with a
    // freed widget if they stayed; a box that is going away takes its lists along.
    if (!box->core.being_destroyed) {
        XtRemoveCallback(box->fsb.sizeTextFieldChild, XmNvalueChangedCallback,
                         boxSizeChangedCallback, w);
        XtRemoveCallback(p.fontSelectionBox, XtNdestroyCallback, boxDestroyed, w);
    }
}

void Resize(Widget w)
{
    _FSBFitChildToPanel(w, _FSBCreatorOf(w)->creator.pane);
}

void ChangeManaged(Widget w)
{
    _FSBTakeChildSize(w, _FSBCreatorOf(w)->creator.pane);
}

Boolean SetValues(Widget oldW, Widget, Widget newW, ArgList, Cardinal*)
{
    FontCreatorPart& o = _FSBCreatorOf(oldW)->creator;
    FontCreatorPart& p = _FSBCreatorOf(newW)->creator;
    // The box is fixed once made.
    _FSBKeepReadOnlyResources(oldW, newW, XtOffsetOf(FontCreatorRec, creator));
    // The count is passed by address and may be adjusted, so it is checked before the comparison
    // with the old value.
    _FSBCheckPanelSizeCount(newW, "setValuesFontCreator", p.sizes, &p.sizeCount);
    // The array is compared by pointer: changing its numbers in place, with the same count, does
    // not rebuild the menu.
    if (p.sizes != o.sizes || p.sizeCount != o.sizeCount)
        _FSBCreatorBuildSizeMenu(_FSBCreatorOf(newW));
    return False;
}

// The box has to be given at creation, because Initialize stops without it and SetValues does not
// let it change later.
Widget createCreator(Widget shell, Widget box)
{
    Widget creator = XtVaCreateManagedWidget("creator", fontCreatorWidgetClass, shell,
                                             XtNfontSelectionBox, box, nullptr);
    return creator;
}

}  // namespace

// Call this while the family record is still valid, since the name is read from it. Only the
// pointer to the name is kept, so the string must last until _FSBRefreshCreator.
void _FSBPrepareToRefreshCreator(Widget w)
{
    FontCreatorPart& p = _FSBCreatorOf(w)->creator;
    p.familyName = p.family ? p.family->name : nullptr;
    p.family = nullptr;
    p.face = nullptr;
}

// Without the preparing call familyName is null and the creator ends up with no family. The name
// is cleared before use, so each preparation serves one refresh.
void _FSBRefreshCreator(Widget w)
{
    FontCreatorWidget c = _FSBCreatorOf(w);
    String name = c->creator.familyName;
    c->creator.familyName = nullptr;
    _FSBSetCreatorFamily(w, name ? FSBFindFamily(&_FSBCreatorBox(c)->fsb.db, name) : nullptr);
}

// The id means something only in the old context, so it is zeroed even when there is no context to
// free it in.
void _FSBCreatorLeaveContext(Widget w, DPSContext old)
{
    FontCreatorPart& p = _FSBCreatorOf(w)->creator;
    if (p.gstate && old)
        XDPSFreeContextGState(old, p.gstate);
    p.gstate = 0;
}

// The box's panel entries for the creator.
Widget _FSBCreateCreatorPanel(Widget shell, Widget box)
{
    return createCreator(shell, box);
}

// Xt fills the XtInherit entries from the Manager superclass when the class is initialised. There
// is no expose method, so the class itself draws nothing.
FontCreatorClassRec fontCreatorClassRec = {
    {
        /* superclass */ reinterpret_cast<WidgetClass>(&xmManagerClassRec),
        /* class_name */ STR("FontCreator"),
        /* widget_size */ sizeof(FontCreatorRec),
        /* class_initialize */ ClassInitialize,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ nullptr,
        /* num_actions */ 0,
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
        /* extension */ nullptr,
    },
};

WidgetClass fontCreatorWidgetClass = reinterpret_cast<WidgetClass>(&fontCreatorClassRec);
