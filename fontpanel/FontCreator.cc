// The FontCreator class: class record and resources, the Xt methods, and
// the entries through which the box shows a family in it and refreshes it.
#include "FontCreatorI.h"
#include "FontDatabasePrivate.h"

#include "PanelKit.h"
#include "XDPSShare.h"

#include <X11/Shell.h>

namespace {

#define OFFSET(field) XtOffsetOf(FontCreatorRec, creator.field)
#define STR(s) const_cast<String>(s)

XtResource resources[] = {
    {STR(XtNsizes), STR(XtCSizes), STR(XtRFloatList), sizeof(float*), OFFSET(sizes), STR(XtRImmediate),
     PanelDefaultSizesResource()},
    {STR(XtNsizeCount), STR(XtCSizeCount), STR(XtRInt), sizeof(int), OFFSET(sizeCount), STR(XtRImmediate),
     PanelDefaultSizeCountResource()},
    {STR(XtNdismissCallback), STR(XtCCallback), STR(XtRCallback), sizeof(XtCallbackList), OFFSET(dismissCallback),
     STR(XtRImmediate), nullptr},
    {STR(XtNfontSelectionBox), STR(XtCReadOnly), STR(XtRWidget), sizeof(Widget), OFFSET(fontSelectionBox),
     STR(XtRImmediate), nullptr},
};

void ClassInitialize()
{
    // The box's converter gives the FloatList type.
    XtInitializeWidgetClass(fontSelectionBoxWidgetClass);
}

void boxSizeChangedCallback(Widget, XtPointer data, XtPointer)
{
    CreatorBoxSizeChanged(CreatorOf(reinterpret_cast<Widget>(data)));
}

void Initialize(Widget, Widget w, ArgList, Cardinal*)
{
    FontCreatorWidget c = CreatorOf(w);
    FontCreatorPart& p = c->creator;
    if (!p.fontSelectionBox)
        XtAppErrorMsg(XtWidgetToApplicationContext(w), STR("noFontSelectionBox"), STR("initializeFontCreator"),
                      STR("FontSelectionBoxError"), STR("No font selection box given to font creator"), nullptr,
                      nullptr);
    CheckPanelSizeCount(w, "initializeFontCreator", p.sizes, &p.sizeCount);
    p.gstate = 0;
    p.family = nullptr;
    p.face = nullptr;
    p.numAxesShown = 0;
    p.exposedOnce = False;
    p.familyName = nullptr;
    p.writingSizeField = False;
    CreatorCreateChildren(c);
    // The OpticalSize axis follows the box's size.
    XtAddCallback(CreatorBox(c)->fsb.sizeTextFieldChild, XmNvalueChangedCallback, boxSizeChangedCallback, w);
}

void Destroy(Widget w)
{
    FontCreatorWidget c = CreatorOf(w);
    FontCreatorPart& p = c->creator;
    FSBWidget box = CreatorBox(c);
    if (p.face)
        p.face->inCreator = False;
    if (p.gstate && box->fsb.db.context)
        XDPSFreeContextGState(box->fsb.db.context, p.gstate);
    if (!box->core.being_destroyed)
        XtRemoveCallback(box->fsb.sizeTextFieldChild, XmNvalueChangedCallback, boxSizeChangedCallback, w);
}

void Resize(Widget w)
{
    FitChildToPanel(w, CreatorOf(w)->creator.pane);
}

void ChangeManaged(Widget w)
{
    TakeChildSize(w, CreatorOf(w)->creator.pane);
}

Boolean SetValues(Widget oldW, Widget, Widget newW, ArgList, Cardinal*)
{
    FontCreatorPart& o = CreatorOf(oldW)->creator;
    FontCreatorPart& p = CreatorOf(newW)->creator;
    p.fontSelectionBox = o.fontSelectionBox;
    CheckPanelSizeCount(newW, "setValuesFontCreator", p.sizes, &p.sizeCount);
    if (p.sizes != o.sizes || p.sizeCount != o.sizeCount)
        CreatorBuildSizeMenu(CreatorOf(newW));
    return False;
}

Widget createCreator(Widget shell, Widget box)
{
    Widget creator =
        XtVaCreateManagedWidget("creator", fontCreatorWidgetClass, shell, XtNfontSelectionBox, box, nullptr);
    PlacePanelBesideBox(shell, box);
    return creator;
}

}  // namespace

void _FSBPrepareToRefreshCreator(Widget w)
{
    FontCreatorPart& p = CreatorOf(w)->creator;
    p.familyName = p.family ? p.family->name : nullptr;
    p.family = nullptr;
    p.face = nullptr;
}

void _FSBRefreshCreator(Widget w)
{
    FontCreatorWidget c = CreatorOf(w);
    String name = c->creator.familyName;
    c->creator.familyName = nullptr;
    _FSBSetCreatorFamily(w, name ? FSBFindFamily(&CreatorBox(c)->fsb.db, name) : nullptr);
}

void _FSBCreatorLeaveContext(Widget w, DPSContext old)
{
    FontCreatorPart& p = CreatorOf(w)->creator;
    if (p.gstate && old)
        XDPSFreeContextGState(old, p.gstate);
    p.gstate = 0;
}

// The box's panel entries for the creator.
Widget FSBCreateCreatorPanel(Widget shell, Widget box)
{
    return createCreator(shell, box);
}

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
        /* geometry_manager */ GrantChildGeometry,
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
