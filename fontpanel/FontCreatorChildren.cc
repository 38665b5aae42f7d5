// The FontCreator's children: the sample above, and below it the faces and
// blends of the family on the left, one row per design axis, the blend's
// name, the sample string and size on the right, the buttons at the foot;
// and the option box.
#include "FontCreatorI.h"
#include "PanelKit.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/PanedW.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <cstdio>

namespace {


// Builds the creator's widgets once and turns what the user does in them into calls on the
// creator. The callbacks get the creator as client data, take it back through creatorOf and
// forward to an _FSBCreator operation, or act on the option box and the shell themselves. The
// create functions attach widgets to ones made earlier, so their order matters: the buttons and
// the separator come first, since the lists and the fields rest on that separator. Widgets needed
// later are kept in the creator's part, and the axis rows wait there unmanaged until a face is
// shown.
FontCreatorWidget creatorOf(XtPointer data)
{
    return reinterpret_cast<FontCreatorWidget>(data);
}

// The axis rows' widgets carry their index (from 0) in XmNuserData.
int axisOf(Widget w)
{
    // The user data is a plain number kept in a pointer, not an address; createAxisRows stores it
    // with the same cast by way of long. The scales and the value fields carry it, so only their
    // callbacks may ask for an axis.
    XtPointer data = nullptr;
    XtVaGetValues(w, XmNuserData, &data, nullptr);
    return static_cast<int>(reinterpret_cast<long>(data));
}

// ---- Static callbacks: each forwards to the creator's operation ----

void addCallback(Widget, XtPointer data, XtPointer)
{
    _FSBCreatorAdd(creatorOf(data));
}

void replaceCallback(Widget, XtPointer data, XtPointer)
{
    _FSBCreatorReplace(creatorOf(data));
}

void deleteCallback(Widget, XtPointer data, XtPointer)
{
    _FSBCreatorDelete(creatorOf(data));
}

void generateCallback(Widget, XtPointer data, XtPointer)
{
    _FSBCreatorGenerateName(creatorOf(data));
}

void optionsCallback(Widget, XtPointer data, XtPointer)
{
    // XmCreateFormDialog put this form in a dialog shell of its own, so managing the form pops the
    // dialog up.
    XtManageChild(creatorOf(data)->creator.optionBox);
}

void dismissOptionCallback(Widget, XtPointer data, XtPointer)
{
    // Unmanaging takes the dialog down but keeps its widgets, so the toggles hold their state and
    // can still be read while the box is out of sight.
    XtUnmanageChild(creatorOf(data)->creator.optionBox);
}

void dismissCallback(Widget, XtPointer data, XtPointer)
{
    FontCreatorWidget c = creatorOf(data);
    Widget shell = XtParent(reinterpret_cast<Widget>(c));
    // The creator may also sit in a container that is no shell; then there is nothing to pop down
    // here. The dismiss callbacks run in both cases, so the application can take the creator away
    // itself.
    if (XtIsShell(shell))
        XtPopdown(shell);
    XtCallCallbackList(reinterpret_cast<Widget>(c), c->creator.dismissCallback, nullptr);
}

void faceCallback(Widget, XtPointer data, XtPointer call)
{
    // Motif counts list positions from 1, and the position is passed on unchanged: the creator's
    // row numbers start at 1 too.
    _FSBCreatorFaceSelected(creatorOf(data),
                            reinterpret_cast<XmListCallbackStruct*>(call)->item_position);
}

void blendCallback(Widget, XtPointer data, XtPointer call)
{
    _FSBCreatorBlendSelected(creatorOf(data),
                             reinterpret_cast<XmListCallbackStruct*>(call)->item_position);
}

void scaleCallback(Widget w, XtPointer data, XtPointer call)
{
    // The new value comes with the call data; the axis has to be read from the scale, because the
    // client data is the creator for every row.
    _FSBCreatorSliderMoved(creatorOf(data), axisOf(w),
                           reinterpret_cast<XmScaleCallbackStruct*>(call)->value);
}

void valueCallback(Widget w, XtPointer data, XtPointer)
{
    // Activation and loss of focus bring no text with them, so only the axis is passed and the
    // operation reads that row's field itself.
    _FSBCreatorValueEntered(creatorOf(data), axisOf(w));
}

void valueVerifyCallback(Widget w, XtPointer data, XtPointer call)
{
    // The field goes along because one check serves the axis values and the size; it tells the
    // size field apart by comparing widgets.
    _FSBCreatorValueVerify(creatorOf(data), w, reinterpret_cast<XmTextVerifyCallbackStruct*>(call));
}

void sizeChangedCallback(Widget, XtPointer data, XtPointer)
{
    // False keeps the size menu in step with each edit without drawing the sample: typing 120 does
    // not draw it at 1 and at 12 on the way.
    _FSBCreatorSizeChanged(creatorOf(data), False);
}

void sizeDoneCallback(Widget, XtPointer data, XtPointer)
{
    // True because the size is complete once the user presses Enter or leaves the field, so the
    // sample is drawn now.
    _FSBCreatorSizeChanged(creatorOf(data), True);
}

void sizeVerifyCallback(Widget w, XtPointer data, XtPointer call)
{
    _FSBCreatorValueVerify(creatorOf(data), w, reinterpret_cast<XmTextVerifyCallbackStruct*>(call));
}

void sizeEntryCallback(Widget w, XtPointer data, XtPointer)
{
    _FSBCreatorSizeEntry(creatorOf(data), w);
}

void exposeCallback(Widget, XtPointer data, XtPointer call)
{
    auto* cbs = reinterpret_cast<XmDrawingAreaCallbackStruct*>(call);
    // Without call data the event is passed on as null, so _FSBCreatorExpose has to cope with a
    // null event.
    _FSBCreatorExpose(creatorOf(data), cbs ? cbs->event : nullptr);
}

void resizeCallback(Widget, XtPointer data, XtPointer)
{
    _FSBCreatorPreviewResize(creatorOf(data));
}

void displayTextCallback(Widget, XtPointer data, XtPointer)
{
    _FSBCreatorDraw(creatorOf(data));
}

// Makes a managed push button that calls back with the creator as client data. Placing it is left
// to the caller: createButtons adds form attachments, while the option box's row column arranges
// its button by itself.
Widget gadget(Widget parent, const char* name, XtCallbackProc callback, FontCreatorWidget c)
{
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonGadgetClass, parent, nullptr);
    XtAddCallback(b, XmNactivateCallback, callback, c);
    return b;
}

// Returns the list itself, not the scrolled window that Motif wraps around it. That window is the
// form's child, so attachments must be set on XtParent of the result, as createLists does.
Widget scrolledList(Widget panel, const char* name, FontCreatorWidget c, XtCallbackProc browse)
{
    Arg args[1];
    XtSetArg(args[0], XmNselectionPolicy, XmBROWSE_SELECT);
    Widget list = XmCreateScrolledList(panel, STR(name), args, 1);
    XtAddCallback(list, XmNbrowseSelectionCallback, browse, c);
    XtManageChild(list);
    return list;
}

// Lays the buttons along the foot of the panel and returns the separator above them, which is the
// lower edge for the blend list and for the rows of fields.
Widget createButtons(FontCreatorWidget c, Widget panel)
{
    Widget add = gadget(panel, "addButton", addCallback, c);
    XtVaSetValues(add, XmNleftAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                  nullptr);
    // Each button is attached to the right of the one before: Replace beside Add, Delete beside
    // Replace, and so on. Were previous not moved on at the end of each pass, all four would be
    // attached beside Add.
    Widget previous = add;
    for (auto entry : {std::make_pair("replaceButton", replaceCallback),
                       std::make_pair("deleteButton", deleteCallback),
                       std::make_pair("generateButton", generateCallback),
                       std::make_pair("optionsButton", optionsCallback)}) {
        Widget b = gadget(panel, entry.first, entry.second, c);
        XtVaSetValues(b, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, previous,
                      XmNbottomAttachment, XmATTACH_FORM, nullptr);
        // The other buttons are reached through their callbacks alone; this one is also kept in
        // the creator's part.
        if (entry.second == generateCallback)
            c->creator.generateButton = b;
        previous = b;
    }
    // Held by the right edge and not by the chain, so it stays in the corner when the panel is
    // widened.
    Widget dismiss = gadget(panel, "dismissButton", dismissCallback, c);
    XtVaSetValues(dismiss, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                  nullptr);
    return XtVaCreateManagedWidget("separator", xmSeparatorGadgetClass, panel, XmNleftAttachment,
                                   XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                   XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, add,
                                   nullptr);
}

// Fills the left side up to position 40, which is 40 percent of the width with the form's default
// fraction base of 100. The face list also ends at position 40 of the height; the blend label and
// list take what is left down to the separator, so both lists grow with the panel.
void createLists(FontCreatorWidget c, Widget panel, Widget separator)
{
    FontCreatorPart& p = c->creator;
    Widget faceLabel = XtVaCreateManagedWidget(
        "faceLabel", xmLabelGadgetClass, panel, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
        XmATTACH_FORM, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 40, nullptr);
    p.faceList = scrolledList(panel, "faceList", c, faceCallback);
    XtVaSetValues(XtParent(p.faceList), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, faceLabel,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_POSITION,
                  XmNrightPosition, 40, XmNbottomAttachment, XmATTACH_POSITION, XmNbottomPosition,
                  40, nullptr);
    // Hangs below the scrolled window around the face list, hence XtParent here as well.
    p.blendLabel = XtVaCreateManagedWidget(
        "blendLabel", xmLabelGadgetClass, panel, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
        XtParent(p.faceList), XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
        XmATTACH_POSITION, XmNrightPosition, 40, nullptr);
    p.blendList = scrolledList(panel, "blendList", c, blendCallback);
    XtVaSetValues(XtParent(p.blendList), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                  p.blendLabel, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_POSITION, XmNrightPosition, 40, XmNbottomAttachment, XmATTACH_WIDGET,
                  XmNbottomWidget, separator, nullptr);
}

// One row per axis, from the top of the right side; rows past the face's
// axes stay unmanaged.
void createAxisRows(FontCreatorWidget c, Widget panel)
{
    FontCreatorPart& p = c->creator;
    // Null for the first row, which is attached to the top of the form; later rows hang below the
    // value field of the row before.
    Widget above = nullptr;
    for (int i = 0; i < FSB_MAX_AXES; i++) {
        char name[16];
        XtPointer index = reinterpret_cast<XtPointer>(static_cast<long>(i));
        // Widget names count from 1 while the index counts from 0: row 0 is made of axisLabel1,
        // axisMin1, axisValue1, axisMax1 and axisScale1. Resource settings depend on these names.
        snprintf(name, sizeof name, "axisLabel%d", i + 1);
        p.axisLabel[i] = XtVaCreateWidget(name, xmLabelGadgetClass, panel, XmNtopAttachment,
                                          above ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget,
                                          above, XmNleftAttachment, XmATTACH_POSITION,
                                          XmNleftPosition, 40, XmNrightAttachment, XmATTACH_FORM,
                                          XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
        // Below its label a row reads minimum, slider, maximum, value. The maximum is attached to
        // the value field and the slider to both minimum and maximum, so the value field is made
        // before the maximum and the slider last; the slider then takes the width left between
        // them.
        snprintf(name, sizeof name, "axisMin%d", i + 1);
        p.axisMin[i] = XtVaCreateWidget(
            name, xmLabelGadgetClass, panel, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
            p.axisLabel[i], XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 40, nullptr);
        snprintf(name, sizeof name, "axisValue%d", i + 1);
        p.axisValue[i] = XtVaCreateWidget(
            name, xmTextFieldWidgetClass, panel, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
            p.axisLabel[i], XmNrightAttachment, XmATTACH_FORM, XmNuserData, index, nullptr);
        // Both Enter and leaving the field take over the typed value. Enter followed by leaving
        // runs the callback twice; the second run finds the slider already at that value and does
        // not draw again.
        XtAddCallback(p.axisValue[i], XmNactivateCallback, valueCallback, c);
        XtAddCallback(p.axisValue[i], XmNlosingFocusCallback, valueCallback, c);
        XtAddCallback(p.axisValue[i], XmNmodifyVerifyCallback, valueVerifyCallback, c);
        snprintf(name, sizeof name, "axisMax%d", i + 1);
        p.axisMax[i] =
            XtVaCreateWidget(name, xmLabelGadgetClass, panel, XmNtopAttachment, XmATTACH_WIDGET,
                             XmNtopWidget, p.axisLabel[i], XmNrightAttachment, XmATTACH_WIDGET,
                             XmNrightWidget, p.axisValue[i], nullptr);
        snprintf(name, sizeof name, "axisScale%d", i + 1);
        p.axisScale[i] =
            XtVaCreateWidget(name, xmScaleWidgetClass, panel, XmNtopAttachment, XmATTACH_WIDGET,
                             XmNtopWidget, p.axisLabel[i], XmNleftAttachment, XmATTACH_WIDGET,
                             XmNleftWidget, p.axisMin[i], XmNrightAttachment, XmATTACH_WIDGET,
                             XmNrightWidget, p.axisMax[i], XmNuserData, index, nullptr);
        // Value changed reports a finished move, drag each step of one under way; with both, the
        // value field and the sample follow the slider while it is dragged.
        XtAddCallback(p.axisScale[i], XmNvalueChangedCallback, scaleCallback, c);
        XtAddCallback(p.axisScale[i], XmNdragCallback, scaleCallback, c);
        above = p.axisValue[i];
    }
}

// Size, sample string and name, one row each from the separator upward.
void createFields(FontCreatorWidget c, Widget panel, Widget separator)
{
    FontCreatorPart& p = c->creator;
    // Only the horizontal place is given here; _FSBLayPanelRow settles the vertical one for the
    // whole row.
    Widget sizeLabel =
        XtVaCreateManagedWidget("sizeLabel", xmLabelGadgetClass, panel, XmNleftAttachment,
                                XmATTACH_POSITION, XmNleftPosition, 40, nullptr);
    p.sizeTextField =
        XtVaCreateManagedWidget("sizeTextField", xmTextFieldWidgetClass, panel, XmNleftAttachment,
                                XmATTACH_WIDGET, XmNleftWidget, sizeLabel, nullptr);
    // Modify verify runs before an edit and can refuse it; value changed runs after one that was
    // accepted. Only Enter and loss of focus lead to a redraw.
    XtAddCallback(p.sizeTextField, XmNvalueChangedCallback, sizeChangedCallback, c);
    XtAddCallback(p.sizeTextField, XmNlosingFocusCallback, sizeDoneCallback, c);
    XtAddCallback(p.sizeTextField, XmNactivateCallback, sizeDoneCallback, c);
    XtAddCallback(p.sizeTextField, XmNmodifyVerifyCallback, sizeVerifyCallback, c);

    Arg args[3];
    Cardinal n = _FSBShellLookArgs(_FSBCreatorBox(c), args);
    // The pulldown menu has to exist and be filled before the option menu can take it as its
    // submenu. Filling it also sets otherSizeButton, which the call that shows the entry needs.
    p.sizeMenu = XmCreatePulldownMenu(panel, STR("sizeMenu"), args, n);
    _FSBCreatorBuildSizeMenu(c);
    // The arguments gathered for the menu's shell are not meant for the option menu, so the array
    // is started afresh.
    n = 0;
    XtSetArg(args[n], XmNsubMenuId, p.sizeMenu); n++;
    p.sizeOptionMenu = XmCreateOptionMenu(panel, STR("sizeOptionMenu"), args, n);
    XtVaSetValues(p.sizeOptionMenu, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                  p.sizeTextField, nullptr);
    XtManageChild(p.sizeOptionMenu);
    // The option menu did not exist yet when the menu was built, so the entry that fits the size
    // field is shown here.
    _FSBShowPanelSizeEntry(p.sizeOptionMenu, p.sizeMenu, p.otherSizeButton,
                           _FSBPanelFieldText(p.sizeTextField).c_str());
    // The result is what the next row rests on: size on the separator, sample string on the size
    // row, name on the sample string's row.
    Widget sizeRow = _FSBLayPanelRow(separator, {sizeLabel, p.sizeTextField, p.sizeOptionMenu});

    Widget textLabel =
        XtVaCreateManagedWidget("displayTextLabel", xmLabelGadgetClass, panel, XmNleftAttachment,
                                XmATTACH_POSITION, XmNleftPosition, 40, nullptr);
    p.displayText = XtVaCreateManagedWidget("displayText", xmTextFieldWidgetClass, panel,
                                            XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                                            textLabel, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtAddCallback(p.displayText, XmNactivateCallback, displayTextCallback, c);
    XtAddCallback(p.displayText, XmNlosingFocusCallback, displayTextCallback, c);
    Widget textRow = _FSBLayPanelRow(sizeRow, {textLabel, p.displayText});

    Widget nameLabel =
        XtVaCreateManagedWidget("nameLabel", xmLabelGadgetClass, panel, XmNleftAttachment,
                                XmATTACH_POSITION, XmNleftPosition, 40, nullptr);
    p.nameText = XtVaCreateManagedWidget("nameText", xmTextFieldWidgetClass, panel,
                                         XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                                         nameLabel, XmNrightAttachment, XmATTACH_FORM, nullptr);
    // Enter in the name field does the same as the Add button.
    XtAddCallback(p.nameText, XmNactivateCallback, addCallback, c);
    _FSBLayPanelRow(textRow, {nameLabel, p.nameText});
}

// Made with the other children but left unmanaged until the Options button asks for it. The
// toggles have no callbacks; their state is read when it matters, doAllToggle during a blend
// operation and followSizeToggle when axes are set up or the box's size changes.
void createOptionBox(FontCreatorWidget c)
{
    FontCreatorPart& p = c->creator;
    Arg args[3];
    Cardinal n = _FSBShellLookArgs(_FSBCreatorBox(c), args);
    p.optionBox = XmCreateFormDialog(reinterpret_cast<Widget>(c), STR("optionBox"), args, n);
    Widget box =
        XtVaCreateManagedWidget("filterBox", xmRowColumnWidgetClass, p.optionBox, XmNtopAttachment,
                                XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    p.doAllToggle = XtVaCreateManagedWidget("doAllToggle", xmToggleButtonGadgetClass, box, nullptr);
    p.followSizeToggle =
        XtVaCreateManagedWidget("followSizeToggle", xmToggleButtonGadgetClass, box, nullptr);
    gadget(box, "dismissOptionButton", dismissOptionCallback, c);
}

}  // namespace

// Has to run before the operations that use the creator's widgets, since they take the widgets
// from the creator's part without checking them.
void _FSBCreatorCreateChildren(FontCreatorWidget c)
{
    FontCreatorPart& p = c->creator;
    Widget w = reinterpret_cast<Widget>(c);
    p.pane = XtVaCreateManagedWidget("pane", xmPanedWindowWidgetClass, w, nullptr);
    p.preview = XtVaCreateManagedWidget("preview", xmDrawingAreaWidgetClass, p.pane, nullptr);
    XtAddCallback(p.preview, XmNexposeCallback, exposeCallback, c);
    XtAddCallback(p.preview, XmNresizeCallback, resizeCallback, c);
    // Created unmanaged and managed only when its children are complete, so the form works out its
    // layout for all of them together and not again for each one.
    Widget panel = XtVaCreateWidget("panel", xmFormWidgetClass, p.pane, nullptr);
    Widget separator = createButtons(c, panel);
    createLists(c, panel, separator);
    createAxisRows(c, panel);
    createFields(c, panel, separator);
    XtManageChild(panel);
    createOptionBox(c);
    // Needs the blend list made above; while no face is set it leaves one blank row in the list.
    _FSBFillBlendList(c);

    // Comes last because the pane's preferred size depends on the children managed above.
    _FSBTakePreferredSize(w, p.pane);
}

// Fills the menu from the creator's sizes. It works before the option menu exists and after; in
// the second case the new entries must also be matched with the size field again, or the option
// menu would not show the entry for the present size.
void _FSBCreatorBuildSizeMenu(FontCreatorWidget c)
{
    FontCreatorPart& p = c->creator;
    _FSBBuildPanelSizeMenu(p.sizeMenu, &p.otherSizeButton, p.sizes, p.sizeCount, sizeEntryCallback,
                           c);
    if (p.sizeOptionMenu)
        _FSBShowPanelSizeEntry(p.sizeOptionMenu, p.sizeMenu, p.otherSizeButton,
                               _FSBPanelFieldText(p.sizeTextField).c_str());
}
