// The FontSampler's children and their Form layout: the choice of fonts
// (the mode toggles and the filters) on the left, the drawing area in a
// scrolled window on the right, the buttons, size and sample text below.
#include "FontSamplerI.h"
#include "FontSelectionBoxI.h"
#include "PanelKit.h"
#include "WindowFrame.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <X11/Shell.h>

namespace {


// The callbacks below are registered with the sampler itself as client data, so this cast is the
// way back to it.
FontSamplerWidget samplerOf(XtPointer clientData)
{
    return reinterpret_cast<FontSamplerWidget>(clientData);
}

// ---- Static callbacks: each forwards to the sampler's operation ----

void displayCallback(Widget, XtPointer data, XtPointer)
{
    _FSBStartSampleDisplay(samplerOf(data));
}

// Stopping keeps the lines already drawn, which still answer clicks.
void stopCallback(Widget, XtPointer data, XtPointer)
{
    _FSBStopSampleDisplay(samplerOf(data));
}

void dismissCallback(Widget, XtPointer data, XtPointer)
{
    _FSBDismissSampler(samplerOf(data));
}

// Clears the filter toggles and text but leaves the chosen mode as it is.
void clearCallback(Widget, XtPointer data, XtPointer)
{
    _FSBResetFilters(samplerOf(data));
}

// Shared by the filter toggles and the filter text. A change made in another mode also switches
// the sampler to filter mode.
void filterCallback(Widget, XtPointer data, XtPointer)
{
    _FSBFilterChanged(samplerOf(data));
}

// A text typed during a display is used for the lines still to come; those already sent keep the
// text and size they were drawn with.
void textCallback(Widget, XtPointer data, XtPointer)
{
    _FSBSampleTextChanged(samplerOf(data));
}

void sizeChangedCallback(Widget, XtPointer data, XtPointer)
{
    _FSBSamplerSizeChanged(samplerOf(data));
}

// Runs before the field changes and can refuse the insertion by clearing doit in the call data,
// whereas sizeChangedCallback runs once the new text is in place.
void sizeVerifyCallback(Widget, XtPointer data, XtPointer call)
{
    _FSBSamplerSizeVerify(samplerOf(data), reinterpret_cast<XmTextVerifyCallbackStruct*>(call));
}

// The menu entry itself is passed on, since the size is read from its text.
void sizeEntryCallback(Widget w, XtPointer data, XtPointer)
{
    _FSBSamplerSizeEntry(samplerOf(data), w);
}

void exposeCallback(Widget, XtPointer data, XtPointer call)
{
    auto* cbs = reinterpret_cast<XmDrawingAreaCallbackStruct*>(call);
    _FSBSamplerExpose(samplerOf(data), cbs ? cbs->event : nullptr);
}

// StructureNotifyMask also brings events such as mapping and unmapping; only a change of
// configuration can call for a new size of the drawing area.
void clipHandler(Widget, XtPointer data, XEvent* event, Boolean*)
{
    if (event->type == ConfigureNotify)
        _FSBSamplerClipConfigured(samplerOf(data));
}

// Stops the display however the shell is popped down. _FSBDismissSampler pops it down and then
// stops the display itself; the second stop finds no work procedure and no pending lines and
// changes nothing.
void shellPoppedDown(Widget, XtPointer data, XtPointer)
{
    _FSBStopSampleDisplay(samplerOf(data));
}

// Makes a push button without attachments; the callers place it in the Form afterwards.
Widget button(Widget parent, const char* name, XtCallbackProc callback, FontSamplerWidget s)
{
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, nullptr);
    XtAddCallback(b, XmNactivateCallback, callback, s);
    return b;
}

// Builds the left side from the top down: the mode toggles and filters in one column, the filter
// text under it and the Clear button under that.
void createChoice(FontSamplerWidget s, FontSamplerPart& p)
{
    // Kept unmanaged until its contents are complete, so that it is laid out once. No field holds
    // it: createArea finds it again as the parent of the radio frame.
    Widget rowColumn =
        XtVaCreateWidget("rowColumn", xmRowColumnWidgetClass, p.panelChild, XmNtopAttachment,
                         XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    p.radioFrameChild =
        XtVaCreateManagedWidget("radioFrame", xmFrameWidgetClass, rowColumn, nullptr);
    p.radioBoxChild = XmCreateRadioBox(p.radioFrameChild, STR("radioBox"), nullptr, 0);
    // The mode toggles need no callbacks, because _FSBStartSampleDisplay reads which one is set
    // when a display begins.
    p.allToggleChild =
        XtVaCreateManagedWidget("allToggle", xmToggleButtonGadgetClass, p.radioBoxChild, nullptr);
    p.selectedToggleChild = XtVaCreateManagedWidget("selectedToggle", xmToggleButtonGadgetClass,
                                                    p.radioBoxChild, nullptr);
    p.selectedFamilyToggleChild = XtVaCreateManagedWidget(
        "selectedFamilyToggle", xmToggleButtonGadgetClass, p.radioBoxChild, nullptr);
    p.filterToggleChild = XtVaCreateManagedWidget("filterToggle", xmToggleButtonGadgetClass,
                                                  p.radioBoxChild, nullptr);
    XtManageChild(p.radioBoxChild);

    p.filterFrameChild =
        XtVaCreateManagedWidget("filterFrame", xmFrameWidgetClass, rowColumn, nullptr);
    p.filterBoxChild =
        XtVaCreateWidget("filterBox", xmRowColumnWidgetClass, p.filterFrameChild, nullptr);
    int rows = _FSBFilterCount();
    // One widget per filter row, at the same index as in _FSBFilters, so the toggle for a row is
    // found by its number. Destroy frees the array.
    p.filterWidgets =
        reinterpret_cast<Widget*>(XtCalloc(static_cast<Cardinal>(rows), sizeof(Widget)));
    for (int i = 0; i < rows; i++) {
        const FSBFilterRow& row = _FSBFilters[i];
        // A row without words is a separator. It gets no callback, and the code that reads or
        // resets the toggles passes over such rows by the same test.
        if (!row.words[0]) {
            p.filterWidgets[i] = XtVaCreateManagedWidget(row.name, xmSeparatorGadgetClass,
                                                         p.filterBoxChild, nullptr);
            continue;
        }
        p.filterWidgets[i] =
            XtVaCreateManagedWidget(row.name, xmToggleButtonGadgetClass, p.filterBoxChild, nullptr);
        XtAddCallback(p.filterWidgets[i], XmNvalueChangedCallback, filterCallback, s);
    }
    XtManageChild(p.filterBoxChild);
    XtManageChild(rowColumn);

    p.filterTextChild = XtVaCreateManagedWidget(
        "filterText", xmTextFieldWidgetClass, p.panelChild, XmNtopAttachment, XmATTACH_WIDGET,
        XmNtopWidget, rowColumn, XmNleftAttachment, XmATTACH_FORM, nullptr);
    // Added after creation, so an initial text from the resources does not switch the mode.
    XtAddCallback(p.filterTextChild, XmNvalueChangedCallback, filterCallback, s);
    p.clearButtonChild = button(p.panelChild, "clearButton", clearCallback, s);
    XtVaSetValues(p.clearButtonChild, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                  p.filterTextChild, XmNleftAttachment, XmATTACH_FORM, nullptr);
}

// The buttons, the size and the sample text along the foot of the panel.
void createBottomRow(FontSamplerWidget s, FontSamplerPart& p)
{
    // The row is chained from left to right, each widget attached to the one before it, so the
    // order of creation is the order on screen. A widget added in the middle needs its right
    // neighbour attached to it.
    Widget panel = p.panelChild;
    p.displayButtonChild = button(panel, "displayButton", displayCallback, s);
    XtVaSetValues(p.displayButtonChild, XmNleftAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, nullptr);
    p.stopButtonChild = button(panel, "stopButton", stopCallback, s);
    XtVaSetValues(p.stopButtonChild, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                  p.displayButtonChild, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    // There is nothing to stop yet; starting a display makes the button sensitive.
    XtSetSensitive(p.stopButtonChild, False);
    p.dismissButtonChild = button(panel, "dismissButton", dismissCallback, s);
    XtVaSetValues(p.dismissButtonChild, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                  p.stopButtonChild, XmNbottomAttachment, XmATTACH_FORM, nullptr);

    // The label comes before the size field and the option menu because both align their bottom
    // edge with its own.
    p.sizeLabelChild = XtVaCreateManagedWidget(
        "sizeLabel", xmLabelWidgetClass, panel, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
        p.dismissButtonChild, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    p.sizeTextFieldChild = XtVaCreateManagedWidget(
        "sizeTextField", xmTextFieldWidgetClass, panel, XmNleftAttachment, XmATTACH_WIDGET,
        XmNleftWidget, p.sizeLabelChild, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET,
        XmNbottomWidget, p.sizeLabelChild, nullptr);
    XtAddCallback(p.sizeTextFieldChild, XmNvalueChangedCallback, sizeChangedCallback, s);
    XtAddCallback(p.sizeTextFieldChild, XmNmodifyVerifyCallback, sizeVerifyCallback, s);

    // The array must have room for what _FSBShellLookArgs writes; n is the number it filled in.
    Arg args[3];
    Cardinal n = _FSBShellLookArgs(_FSBSamplerBox(s), args);
    p.sizeMenu = XmCreatePulldownMenu(panel, STR("sizeMenu"), args, n);
    // The option menu does not exist yet, so this call fills the pulldown but skips showing an
    // entry, which is done below once the option menu is made.
    _FSBSamplerBuildSizeMenu(s);
    n = 0;
    XtSetArg(args[n], XmNsubMenuId, p.sizeMenu); n++;
    // The option menu is given its pulldown at creation, so sizeMenu has to be made first.
    p.sizeOptionMenuChild = XmCreateOptionMenu(panel, STR("sizeOptionMenu"), args, n);
    XtVaSetValues(p.sizeOptionMenuChild, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                  p.sizeTextFieldChild, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET,
                  XmNbottomWidget, p.sizeLabelChild, nullptr);
    XtManageChild(p.sizeOptionMenuChild);
    // Shows the entry that goes with the size field's initial text, which may come from the
    // resources.
    _FSBShowPanelSizeEntry(p.sizeOptionMenuChild, p.sizeMenu, p.otherSizeButton,
                           _FSBPanelFieldText(p.sizeTextFieldChild).c_str());

    // Attached on both sides, so the sample text takes the width the other widgets leave and grows
    // with the panel.
    p.textChild = XtVaCreateManagedWidget("text", xmTextFieldWidgetClass, panel, XmNleftAttachment,
                                          XmATTACH_WIDGET, XmNleftWidget, p.sizeOptionMenuChild,
                                          XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                          XmATTACH_FORM, nullptr);
    XtAddCallback(p.textChild, XmNvalueChangedCallback, textCallback, s);
}

// The bottom row level, with the font label standing on its tallest.
void layOutBottomRow(FontSamplerPart& p)
{
    // Comes after createArea, because it moves the bottom attachment of the font label, first made
    // to the sample text, to the widget returned here. Otherwise a taller neighbour in the row
    // could reach into the label.
    Widget rowTop = _FSBLayPanelRow(
        nullptr, {p.sizeLabelChild, p.displayButtonChild, p.stopButtonChild, p.dismissButtonChild,
                  p.sizeTextFieldChild, p.sizeOptionMenuChild, p.textChild});
    XtVaSetValues(p.fontLabelChild, XmNbottomWidget, rowTop, nullptr);
}

// Needs the left column and the bottom row to exist, since the label and the scrolled window are
// attached to them. The label is made first because the scrolled window stands on it.
void createArea(FontSamplerWidget s, FontSamplerPart& p)
{
    Widget panel = p.panelChild;
    p.fontLabelChild = XtVaCreateManagedWidget(
        "fontLabel", xmLabelWidgetClass, panel, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
        XtParent(p.radioFrameChild), XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
        XmATTACH_WIDGET, XmNbottomWidget, p.textChild, XmNalignment, XmALIGNMENT_BEGINNING,
        nullptr);
    p.scrolledWindowChild = XtVaCreateManagedWidget(
        "scrolledWindow", xmScrolledWindowWidgetClass, panel, XmNscrollingPolicy, XmAUTOMATIC,
        XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
        XtParent(p.radioFrameChild), XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
        XmATTACH_WIDGET, XmNbottomWidget, p.fontLabelChild, nullptr);
    // With no resizing of its own the area keeps the size set by the code, here and in
    // _FSBSamplerClipConfigured.
    p.areaChild = XtVaCreateManagedWidget("area", xmDrawingAreaWidgetClass, p.scrolledWindowChild,
                                          XmNresizePolicy, XmRESIZE_NONE, nullptr);
    Dimension width = 0, height = 0;
    XtVaGetValues(p.areaChild, XmNwidth, &width, XmNheight, &height, nullptr);
    // Raises only the dimension that is too small: with both minimums at 100, an area of 60 by 200
    // becomes 100 by 200.
    if (width < p.minimumWidth || height < p.minimumHeight)
        XtVaSetValues(p.areaChild, XmNwidth, width < p.minimumWidth ? p.minimumWidth : width,
                      XmNheight, height < p.minimumHeight ? p.minimumHeight : height, nullptr);
    XtAddCallback(p.areaChild, XmNexposeCallback, exposeCallback, s);
    // Under automatic scrolling the scrolled window makes a clip window for the visible part. Its
    // size, not the sampler's, decides how large the area and the pixmap become, so that is the
    // window watched.
    XtVaGetValues(p.scrolledWindowChild, XmNclipWindow, &p.clipWidget, nullptr);
    if (p.clipWidget)
        XtAddEventHandler(p.clipWidget, StructureNotifyMask, False, clipHandler, s);
}

}  // namespace

// Makes the children in the order their attachments need: the choice, the bottom row, then the
// area between them. Initialize calls it once, after setting the private fields.
void _FSBSamplerCreateChildren(FontSamplerWidget s)
{
    FontSamplerPart& p = s->sampler;
    Widget w = reinterpret_cast<Widget>(s);
    // Created unmanaged, so the Form does not lay itself out anew for each child and panelChild is
    // set before the sampler's ChangeManaged method uses it.
    p.panelChild = XtVaCreateWidget("panel", xmFormWidgetClass, w, nullptr);
    createChoice(s, p);
    createBottomRow(s, p);
    createArea(s, p);
    XtVaSetValues(p.panelChild, XmNdefaultButton, p.displayButtonChild, nullptr);
    layOutBottomRow(p);
    // Managing the finished panel calls ChangeManaged, through which the sampler takes the panel's
    // size. The resize policy is therefore fixed only after this.
    XtManageChild(p.panelChild);
    // From now on the panel takes the sampler's size rather than asking for
    // its own.
    XtVaSetValues(p.panelChild, XmNresizePolicy, XmRESIZE_NONE, nullptr);

    // A sampler without a shell above it simply gets no popdown callback.
    if (Widget shell = ShellOf(w))
        XtAddCallback(shell, XtNpopdownCallback, shellPoppedDown, s);

    _FSBTakePreferredSize(w, p.panelChild);
}

// Called while the bottom row is made and again from SetValues when the sizes change. The button
// for other sizes is passed by address, because rebuilding the entries can replace it.
void _FSBSamplerBuildSizeMenu(FontSamplerWidget s)
{
    FontSamplerPart& p = s->sampler;
    _FSBBuildPanelSizeMenu(p.sizeMenu, &p.otherSizeButton, p.sizes, p.sizeCount, sizeEntryCallback,
                           s);
    // Null during the first call. Later the new entries must be matched with the field again, so
    // that the option menu goes on showing the size in use.
    if (p.sizeOptionMenuChild)
        _FSBShowPanelSizeEntry(p.sizeOptionMenuChild, p.sizeMenu, p.otherSizeButton,
                               _FSBPanelFieldText(p.sizeTextFieldChild).c_str());
}
