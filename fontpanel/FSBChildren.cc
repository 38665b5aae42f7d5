// The FontSelectionBox's children and their Form layout: the preview area
// above the panel of lists, size controls and buttons; the size menu; the
// "multiple" labels and the Multiple Master button that come and go; and
// filling the two lists from the font model.
#include "FontSelectionBoxI.h"
#include "PanelKit.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>

#include <string>
#include <vector>

namespace {


// Callers must not free the result. It also stands in for a face or blend that has no label, so
// that such an entry still takes up a row.
XmString emptyString()
{
    // The single row an empty list shows; shared for the process.
    static XmString empty = XmStringCreateLocalized(STR(""));
    return empty;
}

// ---- Static callbacks: each forwards to the box's operation ----

void previewExposeCallback(Widget, XtPointer clientData, XtPointer callData)
{
    auto* cbs = reinterpret_cast<XmDrawingAreaCallbackStruct*>(callData);
    // The server sends the exposed rectangles as a series, with count telling how many are still
    // to come. Only the last one, with count 0, leads to a redraw; a call without an event redraws
    // at once.
    if (cbs && cbs->event && cbs->event->type == Expose && cbs->event->xexpose.count != 0)
        return;
    _FSBPreviewExpose(_FSBBoxOf(clientData));
}

void previewResizeCallback(Widget, XtPointer clientData, XtPointer)
{
    _FSBPreviewResize(_FSBBoxOf(clientData));
}

void previewButtonCallback(Widget, XtPointer clientData, XtPointer callData)
{
    auto* cbs = reinterpret_cast<XmAnyCallbackStruct*>(callData);
    _FSBPreviewButtonActivate(_FSBBoxOf(clientData), cbs ? cbs->event : nullptr);
}

void samplerButtonCallback(Widget, XtPointer clientData, XtPointer)
{
    _FSBPopUpSampler(_FSBBoxOf(clientData));
}

void multipleMasterButtonCallback(Widget, XtPointer clientData, XtPointer)
{
    _FSBPopUpCreator(_FSBBoxOf(clientData));
}

// While the size field has the focus, Return should preview the typed size instead of pressing the
// panel's usual default button. The button in force is saved here for sizeLosingFocusCallback to
// put back, so the two must run as a pair.
void sizeFocusCallback(Widget, XtPointer clientData, XtPointer)
{
    FontSelectionBoxPart& f = _FSBBoxOf(clientData)->fsb;
    XtVaGetValues(f.panelChild, XmNdefaultButton, &f.savedDefaultButton, nullptr);
    XtVaSetValues(f.panelChild, XmNdefaultButton, f.previewButtonChild, nullptr);
}

void sizeLosingFocusCallback(Widget, XtPointer clientData, XtPointer)
{
    FontSelectionBoxPart& f = _FSBBoxOf(clientData)->fsb;
    XtVaSetValues(f.panelChild, XmNdefaultButton, f.savedDefaultButton, nullptr);
}

void messageDismissed(Widget w, XtPointer, XtPointer)
{
    // The callback's widget is the message box; its parent is the dialog shell made along with it.
    // Destroying the shell takes both away.
    XtDestroyWidget(XtParent(w));
}

Widget pushButton(Widget parent, const char* name, XtCallbackProc callback, FSBWidget box)
{
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, nullptr);
    XtAddCallback(b, XmNactivateCallback, callback, box);
    return b;
}

// The lists stand on the size row; LayOutSizeRow says where it ends.
void createLists(FSBWidget box, FontSelectionBoxPart& f)
{
    // Needs the size text field to exist already, since the lists and the Multiple Master button
    // are attached to it. Families take the left half of the panel and faces the right, meeting at
    // position 50 of the Form's default 100.
    Widget panel = f.panelChild;
    f.familyLabelChild =
        XtVaCreateManagedWidget("familyLabel", xmLabelGadgetClass, panel, XmNtopAttachment,
                                XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                XmATTACH_POSITION, XmNrightPosition, 50, nullptr);
    f.faceLabelChild = XtVaCreateManagedWidget(
        "faceLabel", xmLabelGadgetClass, panel, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
        XmATTACH_POSITION, XmNleftPosition, 50, XmNrightAttachment, XmATTACH_FORM, nullptr);
    // The two "multiple" labels and the button below are created unmanaged. They take no space
    // until showAttached manages them and moves a list's edge to them.
    f.familyMultipleLabelChild = XtVaCreateWidget(
        "familyMultipleLabel", xmLabelWidgetClass, panel, XmNtopAttachment, XmATTACH_WIDGET,
        XmNtopWidget, f.familyLabelChild, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
        XmATTACH_POSITION, XmNrightPosition, 50, nullptr);
    f.faceMultipleLabelChild = XtVaCreateWidget(
        "faceMultipleLabel", xmLabelWidgetClass, panel, XmNtopAttachment, XmATTACH_WIDGET,
        XmNtopWidget, f.faceLabelChild, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 50,
        XmNrightAttachment, XmATTACH_FORM, nullptr);
    f.multipleMasterButtonChild = XtVaCreateWidget(
        "multipleMasterButton", xmPushButtonWidgetClass, panel, XmNbottomAttachment,
        XmATTACH_WIDGET, XmNbottomWidget, f.sizeTextFieldChild, XmNleftAttachment,
        XmATTACH_POSITION, XmNleftPosition, 50, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtAddCallback(f.multipleMasterButtonChild, XmNactivateCallback, multipleMasterButtonCallback,
                  box);

    // The list widget copies its items, so a local array will do, and the shared string is left
    // alone when the items are replaced later.
    XmString one[] = {emptyString()};
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNitems, one); n++;
    XtSetArg(args[n], XmNitemCount, 1); n++;
    XtSetArg(args[n], XmNselectionPolicy, XmBROWSE_SELECT); n++;
    // XmCreateScrolledList returns the list, but the Form's child is the scrolled window around
    // it. That is why the attachments below, and those changed later, are set on XtParent of the
    // list.
    f.familyScrolledListChild = XmCreateScrolledList(panel, STR("familyScrolledList"), args, n);
    f.faceScrolledListChild = XmCreateScrolledList(panel, STR("faceScrolledList"), args, n);
    XtVaSetValues(XtParent(f.familyScrolledListChild), XmNtopAttachment, XmATTACH_WIDGET,
                  XmNtopWidget, f.familyLabelChild, XmNbottomAttachment, XmATTACH_WIDGET,
                  XmNbottomWidget, f.sizeTextFieldChild, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 50, nullptr);
    XtVaSetValues(XtParent(f.faceScrolledListChild), XmNtopAttachment, XmATTACH_WIDGET,
                  XmNtopWidget, f.faceLabelChild, XmNbottomAttachment, XmATTACH_WIDGET,
                  XmNbottomWidget, f.sizeTextFieldChild, XmNleftAttachment, XmATTACH_POSITION,
                  XmNleftPosition, 50, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(f.familyScrolledListChild);
    XtManageChild(f.faceScrolledListChild);
}

// Creates the row above the separator, which must exist by now. The label stands on the separator
// and the field, option menu and preview button align with the label's bottom; layOutSizeRow
// adjusts the row once all its members exist.
void createSizeControls(FSBWidget box, FontSelectionBoxPart& f)
{
    Widget panel = f.panelChild;
    f.sizeLabelChild = XtVaCreateManagedWidget(
        "sizeLabel", xmLabelWidgetClass, panel, XmNleftAttachment, XmATTACH_FORM,
        XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, f.separatorChild, nullptr);
    f.sizeTextFieldChild = XtVaCreateManagedWidget(
        "sizeTextField", xmTextFieldWidgetClass, panel, XmNleftAttachment, XmATTACH_WIDGET,
        XmNleftWidget, f.sizeLabelChild, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET,
        XmNbottomWidget, f.sizeLabelChild, nullptr);

    // A pulldown menu lives in a shell of its own, so it is given the visual, depth and colormap
    // of the box's shell.
    Arg args[3];
    Cardinal n = _FSBShellLookArgs(box, args);
    f.sizeMenu = XmCreatePulldownMenu(panel, STR("sizeMenu"), args, n);
    // The menu gets its entries before the option menu takes it as its submenu. False says that
    // this is the first build, with no earlier entries to account for.
    _FSBBuildSizeMenu(box, False);

    n = 0;
    XtSetArg(args[n], XmNsubMenuId, f.sizeMenu); n++;
    f.sizeOptionMenuChild = XmCreateOptionMenu(panel, STR("sizeOptionMenu"), args, n);
    XtVaSetValues(f.sizeOptionMenuChild, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                  f.sizeTextFieldChild, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET,
                  XmNbottomWidget, f.sizeLabelChild, nullptr);
    XtManageChild(f.sizeOptionMenuChild);

    f.sizeMultipleLabelChild =
        XtVaCreateWidget("sizeMultipleLabel", xmLabelWidgetClass, panel, XmNleftAttachment,
                         XmATTACH_WIDGET, XmNleftWidget, f.sizeOptionMenuChild, XmNbottomAttachment,
                         XmATTACH_WIDGET, XmNbottomWidget, f.separatorChild, nullptr);

    f.previewButtonChild = pushButton(panel, "previewButton", previewButtonCallback, box);
    XtVaSetValues(f.previewButtonChild, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, f.sizeLabelChild, nullptr);
    // The sampler button is created even when it is not wanted, so that code using the child, such
    // as layOutSizeRow, need not test for null. Only managing it depends on showSamplerButton.
    f.samplerButtonChild =
        XtVaCreateWidget("samplerButton", xmPushButtonWidgetClass, panel, XmNrightAttachment,
                         XmATTACH_WIDGET, XmNrightWidget, f.previewButtonChild, XmNbottomAttachment,
                         XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, f.previewButtonChild, nullptr);
    XtAddCallback(f.samplerButtonChild, XmNactivateCallback, samplerButtonCallback, box);
    if (f.showSamplerButton)
        XtManageChild(f.samplerButtonChild);

    XtAddCallback(f.sizeTextFieldChild, XmNfocusCallback, sizeFocusCallback, box);
    XtAddCallback(f.sizeTextFieldChild, XmNlosingFocusCallback, sizeLosingFocusCallback, box);
}

// The size row level above the separator, and the lists and the Multiple
// Master button standing on its tallest.
void layOutSizeRow(FontSelectionBoxPart& f)
{
    // The row can only be laid out when all its members exist, and its top is known only then. The
    // widget returned replaces the size text field as the bottom neighbour of both lists and the
    // button.
    Widget rowTop = _FSBLayPanelRow(
        f.separatorChild, {f.sizeLabelChild, f.sizeTextFieldChild, f.sizeOptionMenuChild,
                           f.sizeMultipleLabelChild, f.previewButtonChild, f.samplerButtonChild});
    for (Widget w : {XtParent(f.familyScrolledListChild), XtParent(f.faceScrolledListChild),
                     f.multipleMasterButtonChild})
        XtVaSetValues(w, XmNbottomWidget, rowTop, nullptr);
}

}  // namespace

// Builds the panel from the bottom up, because a Form attachment must name a sibling that exists:
// the action buttons on the form's bottom edge, the separator on them, the size row on the
// separator and the lists on the size row. The panel itself stays unmanaged until the end, so that
// the Form negotiates its layout once, with all children and attachments in place.
void _FSBCreateChildren(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    f.paneChild = XtVaCreateManagedWidget("pane", xmPanedWindowWidgetClass,
                                          reinterpret_cast<Widget>(box), nullptr);
    f.previewChild =
        XtVaCreateManagedWidget("preview", xmDrawingAreaWidgetClass, f.paneChild, nullptr);
    XtAddCallback(f.previewChild, XmNexposeCallback, previewExposeCallback, box);
    XtAddCallback(f.previewChild, XmNresizeCallback, previewResizeCallback, box);
    f.panelChild = XtVaCreateWidget("panel", xmFormWidgetClass, f.paneChild, nullptr);

    Widget panel = f.panelChild;
    f.okButtonChild = pushButton(panel, "okButton", _FSBOKCallback, box);
    XtVaSetValues(f.okButtonChild, XmNleftAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, nullptr);
    f.applyButtonChild = pushButton(panel, "applyButton", _FSBApplyCallback, box);
    XtVaSetValues(f.applyButtonChild, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                  f.okButtonChild, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    f.resetButtonChild = pushButton(panel, "resetButton", _FSBResetCallback, box);
    XtVaSetValues(f.resetButtonChild, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                  f.applyButtonChild, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    f.cancelButtonChild = pushButton(panel, "cancelButton", _FSBCancelCallback, box);
    XtVaSetValues(f.cancelButtonChild, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                  f.resetButtonChild, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    f.separatorChild = XtVaCreateManagedWidget("separator", xmSeparatorGadgetClass, panel,
                                               XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                               XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
                                               XmNbottomWidget, f.okButtonChild, nullptr);

    createSizeControls(box, f);
    createLists(box, f);

    // The callbacks that act on the size field and the lists are added after both groups of
    // children exist, so nothing done while creating them runs a callback that reaches for a child
    // not yet made.
    XtAddCallback(f.sizeTextFieldChild, XmNvalueChangedCallback, _FSBSizeValueChangedCallback, box);
    XtAddCallback(f.sizeTextFieldChild, XmNmodifyVerifyCallback, _FSBSizeModifyVerifyCallback, box);
    XtAddCallback(f.familyScrolledListChild, XmNbrowseSelectionCallback, _FSBFamilyBrowseCallback,
                  box);
    XtAddCallback(f.faceScrolledListChild, XmNbrowseSelectionCallback, _FSBFaceBrowseCallback, box);
    XtAddCallback(f.familyScrolledListChild, XmNdefaultActionCallback,
                  _FSBListDefaultActionCallback, box);
    XtAddCallback(f.faceScrolledListChild, XmNdefaultActionCallback, _FSBListDefaultActionCallback,
                  box);

    XtVaSetValues(panel, XmNdefaultButton, f.okButtonChild, nullptr);
    // Must follow createSizeControls and createLists, as it uses widgets from both, and comes
    // before the panel is managed so that the first layout is already the final one.
    layOutSizeRow(f);
    XtManageChild(panel);

    // The box is as large as what it holds until its parent says otherwise.
    Widget w = reinterpret_cast<Widget>(box);
    // Xt refuses to realize a widget of zero width or height. Each dimension is filled in
    // separately, so a width given by the application is kept even if the height was left at 0.
    if (w->core.width == 0 || w->core.height == 0) {
        XtWidgetGeometry preferred;
        XtQueryGeometry(f.paneChild, nullptr, &preferred);
        // The pane's preferred size is used, or its current size where the preference is 0.
        if (w->core.width == 0)
            w->core.width = preferred.width ? preferred.width : f.paneChild->core.width;
        if (w->core.height == 0)
            w->core.height = preferred.height ? preferred.height : f.paneChild->core.height;
    }
}

void _FSBBuildSizeMenu(FSBWidget box, Boolean rebuild)
{
    FontSelectionBoxPart& f = box->fsb;
    // On the first build there is no "other size" button yet, so the field is cleared before its
    // address is handed on. On a rebuild it keeps the button of the existing menu.
    if (!rebuild)
        f.otherSizeButton = nullptr;
    _FSBBuildPanelSizeMenu(f.sizeMenu, &f.otherSizeButton, f.sizes, f.sizeCount,
                           _FSBSizeEntryCallback, box);
    // New entries may no longer match what the option menu shows, so the entry is chosen again
    // from the text in the size field. The first build skips this.
    if (rebuild) {
        char* text = XmTextFieldGetString(f.sizeTextFieldChild);
        _FSBSetSizeMenuHistory(box, text);
        // XmTextFieldGetString returns a copy that the caller owns.
        XtFree(text);
    }
}

void _FSBSetSizeMenuHistory(FSBWidget box, const char* text)
{
    FontSelectionBoxPart& f = box->fsb;
    _FSBShowPanelSizeEntry(f.sizeOptionMenuChild, f.sizeMenu, f.otherSizeButton, text);
}

void _FSBWriteSizeField(FSBWidget box, const char* text)
{
    _FSBWritePanelSizeField(box->fsb.sizeTextFieldChild, &box->fsb.writingSizeField, text);
}

namespace {

// Manages or unmanages `shown` and attaches the given side of `attached`
// to it, or to `otherwise` while it is hidden. The attachment changes only
// when the state does: a Form lays out all its children again on every
// attachment it is given.
void showAttached(Widget shown, bool show, Widget attached, const char* side, Widget otherwise)
{
    // Makes repeated calls cheap: asking for the state already in force touches neither the widget
    // nor the Form.
    if (XtIsManaged(shown) == show)
        return;
    // The order differs so that `attached` is never tied to a hidden widget: showing manages first
    // and then attaches, hiding moves the attachment away and then unmanages.
    if (show) {
        XtManageChild(shown);
        XtVaSetValues(attached, side, shown, nullptr);
    } else {
        XtVaSetValues(attached, side, otherwise, nullptr);
        XtUnmanageChild(shown);
    }
}

// Shown, the label sits between the family heading and the list, whose top edge moves down to it;
// hidden, the list's top returns to the heading.
void showFamilyMultiple(FSBWidget box, bool show)
{
    FontSelectionBoxPart& f = box->fsb;
    showAttached(f.familyMultipleLabelChild, show, XtParent(f.familyScrolledListChild),
                 XmNtopWidget, f.familyLabelChild);
}

void showFaceMultiple(FSBWidget box, bool show)
{
    FontSelectionBoxPart& f = box->fsb;
    showAttached(f.faceMultipleLabelChild, show, XtParent(f.faceScrolledListChild), XmNtopWidget,
                 f.faceLabelChild);
}

void showMultipleMasterButton(FSBWidget box, bool show)
{
    FontSelectionBoxPart& f = box->fsb;
    // Without the button the list stands where the button does.
    Widget rowTop = nullptr;
    // The button's own bottom neighbour is read back instead of being assumed, because
    // layOutSizeRow chose it as the tallest widget of the size row. The face list's bottom edge
    // moves to the same widget when the button is hidden.
    XtVaGetValues(f.multipleMasterButtonChild, XmNbottomWidget, &rowTop, nullptr);
    showAttached(f.multipleMasterButtonChild, show, XtParent(f.faceScrolledListChild),
                 XmNbottomWidget, rowTop);
}

}  // namespace

void _FSBShowFamilyMultiple(FSBWidget box)
{
    showFamilyMultiple(box, true);
}

void _FSBHideFamilyMultiple(FSBWidget box)
{
    showFamilyMultiple(box, false);
}

void _FSBShowFaceMultiple(FSBWidget box)
{
    showFaceMultiple(box, true);
}

void _FSBHideFaceMultiple(FSBWidget box)
{
    showFaceMultiple(box, false);
}

void _FSBHideMultipleMasterButton(FSBWidget box)
{
    showMultipleMasterButton(box, false);
}

void _FSBShowSizeMultiple(FSBWidget box)
{
    XtManageChild(box->fsb.sizeMultipleLabelChild);
}

void _FSBHideSizeMultiple(FSBWidget box)
{
    XtUnmanageChild(box->fsb.sizeMultipleLabelChild);
}

void _FSBEnableReset(FSBWidget box)
{
    XtSetSensitive(box->fsb.resetButtonChild, True);
}

void _FSBDisableReset(FSBWidget box)
{
    XtSetSensitive(box->fsb.resetButtonChild, False);
}

// Row n of the list is the nth family of the model's linked list, counting from 1. _FSBFamilyRow
// and _FSBFamilyAtRow walk the same order, so a change of order or a skipped family here would
// break them.
void _FSBFillFamilyList(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    std::vector<XmString> items;
    items.reserve(static_cast<std::size_t>(f.db.familyCount));
    for (FontFamilyRec* family = f.db.families; family; family = family->next)
        items.push_back(XmStringCreateLocalized(family->name));
    XmListDeselectAllItems(f.familyScrolledListChild);
    XtVaSetValues(f.familyScrolledListChild, XmNitems, items.data(), XmNitemCount,
                  static_cast<int>(items.size()), nullptr);
    // The list has made its own copies, so the strings created above are released here.
    for (XmString s : items)
        XmStringFree(s);
}

// Lists each face followed directly by its blends. A face with two blends and then a plain face
// give four rows: face, blend, blend, face. _FSBFaceAtRow and _FSBFaceRow count rows in this same
// way.
void _FSBSetFaceListItems(FSBWidget box, FontFamilyRec* family)
{
    FontSelectionBoxPart& f = box->fsb;
    bool multipleMaster = false;
    std::vector<XmString> items;
    for (FontFaceRec* face = family->faces; face; face = face->next) {
        // One face with blend data is enough to show the button, even if it has no blends yet.
        if (face->blendData)
            multipleMaster = true;
        // The labels belong to the model or are the shared empty string, so unlike the family
        // names they are not freed after the list has copied them.
        items.push_back(face->label ? face->label : emptyString());
        if (face->blendData)
            for (BlendRec* blend = face->blendData->blends; blend; blend = blend->next)
                items.push_back(blend->listLabel ? blend->listLabel : emptyString());
    }
    showMultipleMasterButton(box, multipleMaster);
    // The list keeps its selected items apart from its items; a new set of
    // items starts with none selected.
    XmListDeselectAllItems(f.faceScrolledListChild);
    XtVaSetValues(f.faceScrolledListChild, XmNitems, items.data(), XmNitemCount,
                  static_cast<int>(items.size()), nullptr);
}

// Leaves one blank row, as when the list was created. The Multiple Master button is not touched;
// hiding it is a separate call.
void _FSBClearFaceList(FSBWidget box)
{
    XmString one[] = {emptyString()};
    XmListDeselectAllItems(box->fsb.faceScrolledListChild);
    XtVaSetValues(box->fsb.faceScrolledListChild, XmNitems, one, XmNitemCount, 1, nullptr);
}

// Rows count from 1, as Motif list positions do, so 0 is free to mean that the family is not in
// the model.
int _FSBFamilyRow(FSBWidget box, FontFamilyRec* family)
{
    int row = 1;
    for (FontFamilyRec* f = box->fsb.db.families; f; f = f->next, row++)
        if (f == family)
            return row;
    return 0;
}

FontFamilyRec* _FSBFamilyAtRow(FSBWidget box, int row)
{
    // Also covers an empty model: familyCount is then 0 and row 1, which may be the blank
    // placeholder, gives null.
    if (row < 1 || row > box->fsb.db.familyCount)
        return nullptr;
    FontFamilyRec* family = box->fsb.db.families;
    for (int i = 1; family && i < row; i++)
        family = family->next;
    return family;
}

// Each face covers 1 + blendCount rows, its own first. If the first face has two blends it covers
// rows 1 to 3 and the next face starts at 4. A row outside the family's range returns false and
// leaves both results unset.
bool _FSBFaceAtRow(FontFamilyRec* family, int row, FontFaceRec** faceReturn, BlendRec** blendReturn)
{
    int first = 1;
    for (FontFaceRec* face = family->faces; face; face = face->next) {
        int last = first + face->blendCount;
        if (row >= first && row <= last) {
            *faceReturn = face;
            *blendReturn = nullptr;
            if (row > first && face->blendData) {
                // The row after the face's own is the first blend, so the walk starts at first +
                // 1. For row 3 of a face at row 1 it takes one step, to the second blend.
                BlendRec* blend = face->blendData->blends;
                for (int i = first + 1; blend && i < row; i++)
                    blend = blend->next;
                *blendReturn = blend;
            }
            return true;
        }
        first = last + 1;
    }
    return false;
}

// The inverse of _FSBFaceAtRow. A null blend asks for the face's own row: with two blends on the
// first face, the second face is at 1 + 1 + 2 = 4. A face that is not in the family gives 0.
int _FSBFaceRow(FontFamilyRec* family, FontFaceRec* face, BlendRec* blend)
{
    int row = 1;
    for (FontFaceRec* f = family->faces; f; f = f->next) {
        if (f == face) {
            if (blend && f->blendData)
                for (BlendRec* b = f->blendData->blends; b; b = b->next) {
                    row++;
                    if (b == blend)
                        return row;
                }
            return row;
        }
        row += 1 + f->blendCount;
    }
    return 0;
}

namespace {

// Puts the row in the middle of the list's visible rows, as far as the
// list's ends allow; unless asked, only when it is not visible yet.
void scrollToRow(Widget list, int position, bool always)
{
    int top = 0, visible = 0, count = 0;
    XtVaGetValues(list, XmNtopItemPosition, &top, XmNvisibleItemCount, &visible, XmNitemCount,
                  &count, nullptr);
    // The visible rows run from top to top + visible - 1.
    if (!always && position >= top && position < top + visible)
        return;
    // With 5 visible rows of 20, position 10 gives top 8, showing rows 8 to 12 with 10 in the
    // middle.
    top = position - (visible - 1) / 2;
    // Keeps the last page full: position 19 would give top 17, but 20 - 5 + 1 = 16 is the last top
    // that fills the view.
    if (top > count - visible + 1)
        top = count - visible + 1;
    // Must come after the other limit, which falls below 1 when the list has fewer items than
    // visible rows: 3 items in 5 rows give -1.
    if (top < 1)
        top = 1;
    XmListSetPos(list, top);
}

}  // namespace

// With notify true, Motif also calls the list's selection callback, as if the user had picked the
// row. The list scrolls only if the row is out of sight, so a visible selection does not jump.
void _FSBSelectListPosition(Widget list, int position, Boolean notify)
{
    XmListSelectPos(list, position, notify);
    scrollToRow(list, position, false);
}

// Centres the selection of both lists even if it is already visible. A row of 0 means that nothing
// is selected, and that list keeps its position.
void _FSBShowSelectedRows(FSBWidget box)
{
    for (Widget list : {box->fsb.familyScrolledListChild, box->fsb.faceScrolledListChild})
        if (int row = _FSBPanelListSelectedRow(list))
            scrollToRow(list, row, true);
}

// Fills in the visual, depth and colormap of the shell the box is in, for menus and dialogs that
// get shells of their own. The three must go together: X rejects a window whose colormap or depth
// does not fit its visual. The caller's array must have room for three, and the count is returned.
Cardinal _FSBShellLookArgs(FSBWidget box, Arg args[3])
{
    Widget shell = reinterpret_cast<Widget>(box);
    while (shell && !XtIsShell(shell))
        shell = XtParent(shell);
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    XtVaGetValues(shell, XmNvisual, &visual, XmNdepth, &depth, XmNcolormap, &colormap, nullptr);
    Cardinal n = 0;
    // A shell on the default visual says none.
    XtSetArg(args[n], XmNvisual, visual ? visual : DefaultVisualOfScreen(XtScreen(shell))); n++;
    XtSetArg(args[n], XmNdepth, depth); n++;
    XtSetArg(args[n], XmNcolormap, colormap); n++;
    return n;
}

// Puts up the message and returns without waiting for an answer. With null text the dialog keeps
// the message its resources give for this name; with no parent it belongs to the box.
void _FSBShowMessage(FSBWidget box, const char* name, const char* text, Widget parent)
{
    Arg args[3];
    Cardinal n = _FSBShellLookArgs(box, args);
    Widget dialog = XmCreateInformationDialog(parent ? parent : _FSBWidgetOf(box),
                                              const_cast<char*>(name), args, n);
    XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
    if (text) {
        XmString s =
            XmStringCreateLtoR(const_cast<char*>(text), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
        XtVaSetValues(dialog, XmNmessageString, s, nullptr);
        // The dialog keeps its own copy of the message.
        XmStringFree(s);
    }
    XtAddCallback(dialog, XmNokCallback, messageDismissed, nullptr);
    // Closing the dialog through the window manager must destroy it as OK does. Each call makes a
    // new dialog, so one that was merely unmapped would stay allocated unseen.
    XtVaSetValues(XtParent(dialog), XmNdeleteResponse, XmDESTROY, nullptr);
    XtManageChild(dialog);
}
