/*
 * Builds and measures the parts of an order window and keeps no state of its own. A button row
 * takes three calls in this order: GiveButtonsOneWidth() makes the buttons equal,
 * ReserveRowWidth() uses that width to ask for room, and SpreadButtons() sets the positions once
 * the form's real width is known. The destination fields are built once and filled separately from
 * the application's setup, so they can be refreshed at each showing.
 */
#include "OrderWindowParts.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "QenApp.h"
#include "SoftwareSetup.h"

namespace {

Dimension widthOf(Widget w)
{
    // Usable before the widget is realized, as labels and buttons work out their size when they
    // are created.
    Dimension width = 0;
    XtVaGetValues(w, XmNwidth, &width, nullptr);
    return width;
}

void setField(Widget field, const std::string& text)
{
    XmTextFieldSetString(field, const_cast<char*>(text.c_str()));
    // The field scrolls to its insertion position, so a path too long for it shows its end.
    XmTextFieldSetInsertionPosition(field, XmTextFieldGetLastPosition(field));
}

} // namespace

DestinationFields CreateDestinationFields(Widget parent, bool editable)
{
    DestinationFields fields;
    Widget dest = XtVaCreateManagedWidget(
        "dest_form", xmFormWidgetClass, parent, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset,
        10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, XmNbottomAttachment,
        XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    fields.form = dest;
    // The first field has nothing above it and attaches to the form, where the null XmNtopWidget
    // is not used.
    auto field = [dest, editable](const char* name, Widget above) {
        return XtVaCreateManagedWidget(
            name, xmTextFieldWidgetClass, dest, XmNcolumns, 20, XmNeditable, editable,
            XmNcursorPositionVisible, editable, XmNtopAttachment,
            above ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget, above, XmNrightAttachment,
            XmATTACH_FORM, nullptr);
    };
    fields.fonts = field("fontsDestTF", nullptr);
    fields.software = field("softwareDestTF", fields.fonts);
    // Tied to the top and bottom of its field, a label gets the field's height and its text lines
    // up with it. This is why the fields are created first.
    auto label = [dest](const char* name, Widget textField) {
        return XtVaCreateManagedWidget(
            name, xmLabelWidgetClass, dest, XmNalignment, XmALIGNMENT_END, XmNrecomputeSize,
            False, XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET,
            XmNtopWidget, textField, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET,
            XmNbottomWidget, textField, nullptr);
    };
    Widget fontsLabel = label("fontsDestLabel", fields.fonts);
    Widget softwareLabel = label("softwareDestLabel", fields.software);
    // Both labels take the wider one's width, so the fields start at one edge: with 80 and 110,
    // both become 110. XmNrecomputeSize False keeps a label from going back to its own size.
    Dimension width = std::max(widthOf(fontsLabel), widthOf(softwareLabel));
    XtVaSetValues(fontsLabel, XmNwidth, width, nullptr);
    XtVaSetValues(softwareLabel, XmNwidth, width, nullptr);
    XtVaSetValues(fields.fonts, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, fontsLabel,
                  nullptr);
    XtVaSetValues(fields.software, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                  softwareLabel, nullptr);
    return fields;
}

void ShowSetupDestinations(Widget fontsField, Widget softwareField)
{
    // Without a setup the fields keep the text they had.
    if (SoftwareSetup* setup = theQenApp->softwareSetup()) {
        setField(fontsField, setup->destination());
        setField(softwareField, setup->caDestination());
    } else {
        fprintf(stderr, "The SoftwareSetup object does not exist. This can't happen\n");
    }
}

// Narrower than its layout asks for, the window's labels and buttons are
// cut; lower, only its lists show fewer rows.
void FitWindowToLayout(Widget shell)
{
    // Realizing settles the sizes read below; for a shell already realized it does nothing.
    XtRealizeWidget(shell);
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(shell, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    // These resources are ints, and -1 when unset, so a real width is always larger.
    int minWidth = 0, minHeight = 0;
    XtVaGetValues(shell, XmNminWidth, &minWidth, XmNminHeight, &minHeight, nullptr);
    if (count > 0) {
        XtWidgetGeometry preferred;
        XtQueryGeometry(children[0], nullptr, &preferred);
        // The border counts on both sides: a width of 400 with a border of 1 needs 402. The
        // minimum is only ever raised.
        int needed = preferred.width + 2 * preferred.border_width;
        if (needed > minWidth)
            XtVaSetValues(shell, XmNminWidth, minWidth = needed, nullptr);
    }
    Dimension width = 0, height = 0;
    XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
    // The window only grows: at 380 by 300 with a minimum of 402 by 200 it becomes 402 by 300.
    if (width < minWidth || height < minHeight)
        XtVaSetValues(shell, XmNwidth, std::max<int>(width, minWidth), XmNheight,
                      std::max<int>(height, minHeight), nullptr);
}

Widget CreateSeparatorAbove(Widget parent, Widget below)
{
    return XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, parent, XmNleftAttachment,
                                   XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                   XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, below,
                                   nullptr);
}

Widget CreateOrderButton(Widget parent, const char* name, XtCallbackProc callback,
                         XtPointer clientData)
{
    // Attached by position, but the position itself is set later by SpreadButtons().
    Widget button = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent,
                                            XmNleftAttachment, XmATTACH_POSITION, nullptr);
    // Lets Return press the button that has the keyboard focus.
    XtOverrideTranslations(button,
                           XtParseTranslationTable("#override <Key>Return: ArmAndActivate()"));
    XtAddCallback(button, XmNactivateCallback, callback, clientData);
    return button;
}

Dimension GiveButtonsOneWidth(const Widget* buttons, int count)
{
    Dimension widest = 0;
    for (int i = 0; i < count; i++)
        widest = std::max(widest, widthOf(buttons[i]));
    // Widths of 60, 90 and 75 all become 110. The widest is found before any is changed.
    Dimension width = static_cast<Dimension>(widest + 20);
    for (int i = 0; i < count; i++)
        XtVaSetValues(buttons[i], XmNwidth, width, XmNrecomputeSize, False, nullptr);
    return width;
}

void ReserveRowWidth(Widget row, Dimension buttonWidth, int count)
{
    const int gap = 10;
    // There is a gap before, between and after the buttons: three of 110 need 3 * 110 + 4 * 10 =
    // 370.
    XtVaSetValues(row, XmNwidth, count * buttonWidth + (count + 1) * gap, nullptr);
}

void SpreadButtons(const Widget* buttons, int count, int formWidth)
{
    // The width is a divisor below, so zero must not get past here.
    if (count <= 0 || formWidth <= 0)
        return;
    // Positions in thousandths, so that the gaps come out even to a pixel.
    const int base = 1000;
    // Set before the positions, which would go beyond the form's default base of 100.
    XtVaSetValues(XtParent(buttons[0]), XmNfractionBase, base, nullptr);
    // The first button stands for all, so they must already have one width.
    int width = widthOf(buttons[0]);
    // When the buttons do not fit, the gap is 0 and not negative.
    int gap = std::max(0, (formWidth - count * width) / (count + 1));
    // In a form of 410 with three buttons of 110 the gap is 20, the left edges are 20, 150 and
    // 280, and the positions 48, 365 and 682. Multiplying before dividing keeps the fraction.
    for (int i = 0; i < count; i++)
        XtVaSetValues(buttons[i], XmNleftPosition, (gap + i * (width + gap)) * base / formWidth,
                      nullptr);
}
