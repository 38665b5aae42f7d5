// The FontSelectionBox class: its class record and resources, and the Xt
// methods (initialize, destroy, resize, set_values, geometry_manager,
// change_managed). The size list and its converter are the panels' own
// (PanelKit).
#include "FontDatabasePrivate.h"
#include "FontSelectionBoxI.h"
#include "PanelKit.h"

#include "PSResource.h"
#include "XDPSShare.h"
#include "dpsfontpanelwraps.h"
#include "dpsops.h"

#include <Xm/PanedW.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Component bit of a context that has the font panel procedures defined.
const unsigned long fontPanelComponent = 4;

const float defaultFontSize = 12.0f;

#define OFFSET(field) XtOffsetOf(FontSelectionBoxRec, fsb.field)
#define BOOLEAN(name, cls, field, value)                                                           \
    {                                                                                              \
        STR(name), STR(cls), STR(XtRBoolean), sizeof(Boolean), OFFSET(field), STR(XtRImmediate),   \
            reinterpret_cast<XtPointer>(value)                                                     \
    }
#define CALLBACK(name, field)                                                                      \
    {                                                                                              \
        STR(name), STR(XtCCallback), STR(XtRCallback), sizeof(XtCallbackList), OFFSET(field),      \
            STR(XtRImmediate), nullptr                                                             \
    }
#define CHILD(name, field)                                                                         \
    {                                                                                              \
        STR(name), STR(XtCReadOnly), STR(XtRWidget), sizeof(Widget), OFFSET(field),                \
            STR(XtRImmediate), nullptr                                                             \
    }

XtResource resources[] = {
    {STR(XtNcontext), STR(XtCContext), STR(XtRDPSContext), sizeof(DPSContext), OFFSET(db.context),
     STR(XtRImmediate), nullptr},
    {STR(XtNpreviewString), STR(XtCPreviewString), STR(XtRString), sizeof(String),
     OFFSET(previewString), STR(XtRImmediate), nullptr},
    {STR(XtNsizes), STR(XtCSizes), STR(XtRFloatList), sizeof(float*), OFFSET(sizes),
     STR(XtRImmediate), _FSBPanelDefaultSizesResource()},
    {STR(XtNsizeCount), STR(XtCSizeCount), STR(XtRInt), sizeof(int), OFFSET(sizeCount),
     STR(XtRImmediate), _FSBPanelDefaultSizeCountResource()},
    {STR(XtNdefaultResourcePath), STR(XtCDefaultResourcePath), STR(XtRString), sizeof(String),
     OFFSET(db.defaultResourcePath), STR(XtRImmediate), const_cast<char*>("NULL")},
    {STR(XtNresourcePathOverride), STR(XtCResourcePathOverride), STR(XtRString), sizeof(String),
     OFFSET(db.resourcePathOverride), STR(XtRImmediate), nullptr},
    BOOLEAN(XtNuseFontName, XtCUseFontName, useFontName, True),
    {STR(XtNfontName), STR(XtCFontName), STR(XtRString), sizeof(String), OFFSET(fontName),
     STR(XtRImmediate), nullptr},
    {STR(XtNfontFamily), STR(XtCFontFamily), STR(XtRString), sizeof(String), OFFSET(fontFamily),
     STR(XtRImmediate), nullptr},
    {STR(XtNfontFace), STR(XtCFontFace), STR(XtRString), sizeof(String), OFFSET(fontFace),
     STR(XtRImmediate), nullptr},
    {STR(XtNfontBlend), STR(XtCFontBlend), STR(XtRString), sizeof(String), OFFSET(fontBlend),
     STR(XtRImmediate), nullptr},
    {STR(XtNfontSize), STR(XtCFontSize), STR(XtRFloat), sizeof(float), OFFSET(fontSize),
     STR(XtRFloat), const_cast<float*>(&defaultFontSize)},
    BOOLEAN(XtNfontNameMultiple, XtCFontNameMultiple, fontNameMultiple, False),
    BOOLEAN(XtNfontFamilyMultiple, XtCFontFamilyMultiple, fontFamilyMultiple, False),
    BOOLEAN(XtNfontFaceMultiple, XtCFontFaceMultiple, fontFaceMultiple, False),
    BOOLEAN(XtNfontSizeMultiple, XtCFontSizeMultiple, fontSizeMultiple, False),
    BOOLEAN(XtNgetServerFonts, XtCGetServerFonts, db.getServerFonts, True),
    BOOLEAN(XtNgetAFM, XtCGetAFM, getAFM, False),
    BOOLEAN(XtNautoPreview, XtCAutoPreview, autoPreview, True),
    BOOLEAN(XtNpreviewOnChange, XtCPreviewOnChange, previewOnChange, True),
    BOOLEAN(XtNundefUnusedFonts, XtCUndefUnusedFonts, undefUnusedFonts, True),
    {STR(XtNmaxPendingDeletes), STR(XtCMaxPendingDeletes), STR(XtRCardinal), sizeof(Cardinal),
     OFFSET(maxPendingDeletes), STR(XtRImmediate), reinterpret_cast<XtPointer>(10)},
    BOOLEAN(XtNmakeFontsShared, XtCMakeFontsShared, makeFontsShared, True),
    BOOLEAN(XtNshowSampler, XtCShowSampler, showSampler, False),
    BOOLEAN(XtNshowSamplerButton, XtCShowSamplerButton, showSamplerButton, True),
    BOOLEAN(XtNtypographicSort, XtCTypographicSort, db.typographicSort, True),

    CALLBACK(XtNokCallback, okCallback),
    CALLBACK(XtNapplyCallback, applyCallback),
    CALLBACK(XtNresetCallback, resetCallback),
    CALLBACK(XtNcancelCallback, cancelCallback),
    CALLBACK(XtNvalidateCallback, validateCallback),
    CALLBACK(XtNfaceSelectCallback, faceSelectCallback),
    CALLBACK(XtNcreateSamplerCallback, createSamplerCallback),
    CALLBACK(XtNcreateCreatorCallback, createCreatorCallback),
    CALLBACK(XtNvalueChangedCallback, valueChangedCallback),

    CHILD(XtNpaneChild, paneChild),
    CHILD(XtNpreviewChild, previewChild),
    CHILD(XtNpanelChild, panelChild),
    CHILD(XtNfamilyLabelChild, familyLabelChild),
    CHILD(XtNfamilyMultipleLabelChild, familyMultipleLabelChild),
    CHILD(XtNfamilyScrolledListChild, familyScrolledListChild),
    CHILD(XtNfaceLabelChild, faceLabelChild),
    CHILD(XtNfaceMultipleLabelChild, faceMultipleLabelChild),
    CHILD(XtNfaceScrolledListChild, faceScrolledListChild),
    CHILD(XtNsizeLabelChild, sizeLabelChild),
    CHILD(XtNsizeTextFieldChild, sizeTextFieldChild),
    CHILD(XtNsizeOptionMenuChild, sizeOptionMenuChild),
    CHILD(XtNsizeMultipleLabelChild, sizeMultipleLabelChild),
    CHILD(XtNpreviewButtonChild, previewButtonChild),
    CHILD(XtNsamplerButtonChild, samplerButtonChild),
    CHILD(XtNseparatorChild, separatorChild),
    CHILD(XtNokButtonChild, okButtonChild),
    CHILD(XtNapplyButtonChild, applyButtonChild),
    CHILD(XtNresetButtonChild, resetButtonChild),
    CHILD(XtNcancelButtonChild, cancelButtonChild),
    CHILD(XtNmultipleMasterButtonChild, multipleMasterButtonChild),
};

#undef CHILD
#undef CALLBACK
#undef BOOLEAN

void ClassInitialize()
{
    _FSBRegisterFloatListConverter();
}

void ClassPartInitialize(WidgetClass wc)
{
    auto* self = reinterpret_cast<FontSelectionBoxClassRec*>(wc);
    if (wc == fontSelectionBoxWidgetClass)
        return;
    auto* super = reinterpret_cast<FontSelectionBoxClassRec*>(wc->core_class.superclass);
    // The slots are function pointers of different types in one record:
    // walk them as one array of the inherit marker's type.
    using Slot = void (*)();
    Slot* own = reinterpret_cast<Slot*>(&self->fsb_class);
    Slot* inherited = reinterpret_cast<Slot*>(&super->fsb_class);
    const int slots = offsetof(FontSelectionBoxClassPart, extension) / sizeof(Slot);
    for (int i = 0; i < slots; i++)
        if (own[i] == reinterpret_cast<Slot>(_XtInherit))
            own[i] = inherited[i];
}

// ---- Checks shared by initialize and set_values ----

// The size list's rules are the panels' (PanelKit); a font size that is no
// size is refused, keeping the size before (the default at first), and a larger one
// than a size field keeps becomes the largest, as a field does.
void checkCounts(FSBWidget box, const char* method, float sizeBefore)
{
    FontSelectionBoxPart& f = box->fsb;
    if (const PanelSizeCountFault* fault = _FSBCorrectPanelSizeCount(f.sizes, &f.sizeCount))
        _FSBWarning(&f.db, method, fault->type, fault->text, nullptr);
    if (f.maxPendingDeletes == 0) {
        _FSBWarning(&f.db, method, "nonPositivePendingDelete",
                    "Pending delete max must be positive", nullptr);
        f.maxPendingDeletes = 1;
    }
    if (!_FSBPanelAcceptedSize(f.fontSize, &f.fontSize)) {
        _FSBWarning(&f.db, method, "nonPositiveSize", "Font size must be a number above 0",
                    nullptr);
        f.fontSize = sizeBefore;
    }
}

char* copyOf(const char* s)
{
    return s ? XtNewString(s) : nullptr;
}

bool differ(const char* a, const char* b)
{
    if (!a || !b)
        return a != b;
    return strcmp(a, b) != 0;
}

// The selection's names as the box keeps them: interned, so that they
// stay whatever the caller does with its own strings afterwards.
void internSelection(FontSelectionBoxPart& f)
{
    f.fontName = _FSBIntern(f.fontName);
    f.fontFamily = _FSBIntern(f.fontFamily);
    f.fontFace = _FSBIntern(f.fontFace);
    f.fontBlend = _FSBIntern(f.fontBlend);
}

// The context set up for the box's use: the display's shared one when none
// is given, registered, with the font panel procedures defined in it, and
// its interpreter's version read; the box joins its fonts' record.
void setUpContext(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    if (!f.db.context)
        f.db.context = XDPSGetSharedContext(XtDisplay(reinterpret_cast<Widget>(box)));
    // Without Display PostScript the box lists the resource files' fonts only.
    f.db.serverProcs = f.db.context ? &FSBWrapServerFontProcs : nullptr;
    f.db.oldServer = False;
    _FSBJoinContextFonts(box);
    if (!f.db.context)
        return;
    int initialized = 0;
    if (_XDPSTestComponentInitialized(f.db.context, fontPanelComponent, &initialized) ==
        dps_status_unregistered_context) {
        XDPSRegisterContext(f.db.context, False);
        initialized = 0;
    }
    if (!initialized) {
        _XDPSSetComponentInitialized(f.db.context, fontPanelComponent);
        _DPSFDefineFontEnumFunctions(f.db.context);
    }
    char version[20] = {};
    DPSversion(f.db.context, sizeof version, version);
    version[sizeof version - 1] = '\0';
    f.db.oldServer = atof(version) < 1007.0;
}

void Initialize(Widget, Widget w, ArgList, Cardinal*)
{
    FSBWidget box = _FSBOf(w);
    FontSelectionBoxPart& f = box->fsb;
    f.db.box = w;
    checkCounts(box, "initializeFontBox", defaultFontSize);
    internSelection(f);
    f.previewString = copyOf(f.previewString);
    f.db.defaultResourcePath = copyOf(f.db.defaultResourcePath);
    f.db.resourcePathOverride = copyOf(f.db.resourcePathOverride);
    setUpContext(box);

    f.previewGState = 0;
    f.otherSizeButton = f.sizeMenu = f.samplerShell = f.creator = f.creatorShell = nullptr;
    f.savedDefaultButton = nullptr;
    f.previewGravitySet = f.familyMultiple = f.faceMultiple = f.sizeMultiple = False;
    f.db.families = nullptr;
    f.db.familyCount = 0;
    f.db.blendsChanged = False;
    f.previewFace = f.currentFace = nullptr;
    f.currentFamily = nullptr;
    f.previewBlend = f.currentBlend = nullptr;
    f.previewSize = f.currentSize = 0.0f;
    f.removedFaces = nullptr;
    f.removedFamilies = nullptr;
    f.sampler = nullptr;
    f.modelGeneration = 0;
    f.selectionGeneration = 0;
    f.committedName = nullptr;

    BuildFontDatabase(&f.db);
    _FSBCreateChildren(box);
    _FSBFillFamilyList(box);
    _FSBSetSelectionFromResources(box);
    _FSBDisableReset(box);
    if (f.showSampler)
        _FSBPopUpSampler(box);
}

void Destroy(Widget w)
{
    FontSelectionBoxPart& f = _FSBOf(w)->fsb;
    _FSBForgetPanels(_FSBOf(w));
    // The fonts it sent stay defined; the other boxes on the context keep
    // what they know of them.
    _FSBLeaveContextFonts(_FSBOf(w), False);
    if (f.previewGState && f.db.context)
        XDPSFreeContextGState(f.db.context, f.previewGState);
    XtFree(f.previewString);
    XtFree(f.db.defaultResourcePath);
    XtFree(f.db.resourcePathOverride);
    _FSBFreeRemovedFaces(_FSBOf(w));
    FreeFontDatabase(&f.db);
}

void Resize(Widget w)
{
    _FSBFitChildToPanel(w, _FSBOf(w)->fsb.paneChild);
}

void ChangeManaged(Widget w)
{
    _FSBTakeChildSize(w, _FSBOf(w)->fsb.paneChild);
}

// The box leaves a context: the fonts it downloaded there are undefined
// and the graphics states of its preview and its panels there are freed;
// each captures one in the new context when it next draws.
void leaveContext(FSBWidget box, DPSContext old)
{
    FontSelectionBoxPart& f = box->fsb;
    DPSContext next = f.db.context;
    f.db.context = old;
    f.previewFace = nullptr;  // drawn in the old context: it may go too
    _FSBLeaveContextFonts(box, True);
    if (f.previewGState && old)
        XDPSFreeContextGState(old, f.previewGState);
    f.previewGState = 0;
    _FSBPanelsLeaveContext(box, old);
    f.db.context = next;
}

// An argument of a set_values call that names the selection or the size
// marks it even when its value did not change.
void argumentsMark(ArgList args, Cardinal count, bool* selection, bool* size)
{
    for (Cardinal i = 0; i < count; i++) {
        const char* name = args[i].name;
        if (!name || strlen(name) < 8 || strncmp(name, "font", 4) != 0)
            continue;
        if (!strcmp(name, XtNfontName) || !strcmp(name, XtNfontFamily) ||
            !strcmp(name, XtNfontFace) || !strcmp(name, XtNfontBlend) ||
            !strcmp(name, XtNfontNameMultiple))
            *selection = true;
        else if (!strcmp(name, XtNfontSize) || !strcmp(name, XtNfontSizeMultiple))
            *size = true;
    }
}

Boolean SetValues(Widget oldW, Widget, Widget newW, ArgList args, Cardinal* numArgs)
{
    FSBWidget old = _FSBOf(oldW);
    FSBWidget box = _FSBOf(newW);
    FontSelectionBoxPart& o = old->fsb;
    FontSelectionBoxPart& f = box->fsb;

    // The model's order is fixed once built.
    f.db.typographicSort = o.db.typographicSort;
    _FSBKeepReadOnlyResources(oldW, newW, XtOffsetOf(FontSelectionBoxRec, fsb));

    checkCounts(box, "setValuesFontBox", o.fontSize);
    internSelection(f);

    bool redrawPreview = false, rebuild = false;
    if (f.previewString != o.previewString) {
        XtFree(o.previewString);
        f.previewString = copyOf(f.previewString);
        redrawPreview = true;
    }
    if (f.db.defaultResourcePath != o.db.defaultResourcePath) {
        XtFree(o.db.defaultResourcePath);
        f.db.defaultResourcePath = copyOf(f.db.defaultResourcePath);
        rebuild = true;
    }
    if (f.db.resourcePathOverride != o.db.resourcePathOverride) {
        XtFree(o.db.resourcePathOverride);
        f.db.resourcePathOverride = copyOf(f.db.resourcePathOverride);
        rebuild = true;
    }

    if (f.undefUnusedFonts)
        _FSBPurgeUnusedFonts(box, False);
    if (f.db.context != o.db.context) {
        leaveContext(box, o.db.context);
        setUpContext(box);
        // Which fonts the new context holds is learnt afresh.
        rebuild = true;
    }

    bool selection = false, size = false;
    if (rebuild) {
        _FSBRebuildFontList(box, False);
        selection = size = true;
    }
    if (f.sizes != o.sizes || f.sizeCount != o.sizeCount)
        _FSBBuildSizeMenu(box, True);

    if (f.showSampler != o.showSampler) {
        if (f.showSampler)
            _FSBPopUpSampler(box);
        else
            _FSBPopDownSampler(box);
    }
    if (f.showSamplerButton != o.showSamplerButton) {
        if (f.showSamplerButton)
            XtManageChild(f.samplerButtonChild);
        else
            XtUnmanageChild(f.samplerButtonChild);
    }

    if (f.useFontName != o.useFontName || differ(f.fontName, o.fontName) ||
        differ(f.fontFamily, o.fontFamily) || differ(f.fontFace, o.fontFace) ||
        differ(f.fontBlend, o.fontBlend) || f.fontNameMultiple != o.fontNameMultiple ||
        f.fontFamilyMultiple != o.fontFamilyMultiple || f.fontFaceMultiple != o.fontFaceMultiple)
        selection = true;
    if (f.fontSize != o.fontSize || f.fontSizeMultiple != o.fontSizeMultiple)
        size = true;
    if (!selection && !size)
        argumentsMark(args, *numArgs, &selection, &size);

    if (size)
        f.currentSize = 0.0f;
    if (selection)
        _FSBSetFontFromResources(box);
    if (size)
        _FSBSetSizeFromResources(box);
    if (selection || size) {
        if (f.previewOnChange)
            _FSBRenderPreview(box, False);
        _FSBNotifyValueChanged(box);
    } else if (redrawPreview && f.previewOnChange) {
        _FSBRenderPreview(box, False);
    }

    // Reset has nothing to restore once the application has stated again
    // what the lists and the size field show, whether or not the text it
    // gave differs from the one it gave before.
    if ((selection || size) && XtIsSensitive(f.resetButtonChild)) {
        bool sizeDiffers = !f.fontSizeMultiple && f.fontSize != f.currentSize;
        String shown = f.currentBlend  ? f.currentBlend->fontName
                       : f.currentFace ? f.currentFace->fontName
                                       : nullptr;
        bool nameDiffers = !f.fontNameMultiple && f.currentFace && f.fontName != shown;
        if (!sizeDiffers && !nameDiffers)
            _FSBDisableReset(box);
    }
    return False;
}

}  // namespace

void _FSBRebuildFontList(FSBWidget box, Boolean rereadFiles)
{
    FontSelectionBoxPart& f = box->fsb;
    _FSBPurgeUnusedFonts(box, True);
    _FSBPrepareToRefreshPanels(box);
    f.modelGeneration++;
    f.currentFace = f.previewFace = nullptr;
    f.currentFamily = nullptr;
    f.currentBlend = f.previewBlend = nullptr;
    _FSBFreeRemovedFaces(box);
    FreeFontDatabase(&f.db);
    if (rereadFiles)
        FreePSResourceStorage(1);
    BuildFontDatabase(&f.db);
    _FSBFillFamilyList(box);
    _FSBRefreshPanels(box);
}

FontSelectionBoxClassRec fontSelectionBoxClassRec = {
    {
        /* superclass */ reinterpret_cast<WidgetClass>(&xmManagerClassRec),
        /* class_name */ STR("FontSelectionBox"),
        /* widget_size */ sizeof(FontSelectionBoxRec),
        /* class_initialize */ ClassInitialize,
        /* class_part_initialize */ ClassPartInitialize,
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
        /* tm_table */ nullptr,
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
        _FSBSetFontNameMethod,
        _FSBSetFontFamilyFaceMethod,
        _FSBSetFontSizeMethod,
        _FSBRefreshFontListMethod,
        _FSBGetFamilyListMethod,
        _FSBGetFaceListMethod,
        _FSBUndefUnusedFontsMethod,
        _FSBDownloadFontNameMethod,
        _FSBMatchFontFaceMethod,
        _FSBFontNameToFamilyFaceMethod,
        _FSBFontFamilyFaceToNameMethod,
        _FSBFindAFMMethod,
        _FSBFindFontFileMethod,
        _FSBGetTextDimensionsMethod,
        _FSBSetFontFamilyFaceBlendMethod,
        _FSBFontNameToFamilyFaceBlendMethod,
        _FSBFontFamilyFaceBlendToNameMethod,
        _FSBGetBlendListMethod,
        _FSBGetBlendInfoMethod,
        _FSBChangeBlendsMethod,
        /* extension */ nullptr,
    },
};

WidgetClass fontSelectionBoxWidgetClass = reinterpret_cast<WidgetClass>(&fontSelectionBoxClassRec);
