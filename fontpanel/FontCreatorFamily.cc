// What the FontCreator shows: the multiple-master faces of a family, the
// blends of the current face, one slider row per design axis, and the
// sample's size; the OpticalSize axis following the box's size.
#include "FontCreatorI.h"
#include "PanelKit.h"

#include <Xm/List.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Keeps the creator's lists, sliders, value fields and size in step with the family and face it
// shows, and has the sample drawn after a change. A new family or face goes through showFace,
// which refills the blend list and sets up the axis rows, carrying slider values over by axis
// name; those values must be read before the rows change. The sliders hold the design values in
// force: blends and typed numbers are put on them, and the fields repeat them. List rows count
// from 1 and are turned back into records by walking the chains that filled the lists.
int _FSBOpticalSizeValue(const char* sizeText, int minDesign, int maxDesign)
{
    // Adding a half before the cast cuts off the fraction rounds to the nearest whole size: "11.5"
    // gives 12, "11.4" gives 11. Text without a number reads as 0 and ends up at the minimum.
    double size = atof(sizeText) + 0.5;
    // Compared as a double before the cast, so a size too large for an int becomes the maximum and
    // never reaches the conversion.
    int value = size >= maxDesign ? maxDesign : static_cast<int>(size);
    if (value < minDesign)
        value = minDesign;
    return value;
}

namespace {

// Made once and shared by all blank rows, so nobody may free it.
XmString emptyRow()
{
    static XmString empty = XmStringCreateLocalized(const_cast<char*>(""));
    return empty;
}

// Interned once, so that an axis name can be compared with it by pointer; this relies on the axis
// names being interned as well.
String opticalSizeName()
{
    static String name = FSBInternName("OpticalSize");
    return name;
}

// An empty list gets one blank row, added to the caller's vector. Choosing that row does no harm,
// as the lookups by row find no record for it. The old selection is cleared first, since its row
// means nothing among the new items.
void setList(Widget list, std::vector<XmString>& items)
{
    if (items.empty())
        items.push_back(emptyRow());
    XmListDeselectAllItems(list);
    XtVaSetValues(list, XmNitems, items.data(), XmNitemCount, static_cast<int>(items.size()),
                  nullptr);
}

// Changes the text only, not the slider; callers that start from a number must set the scale
// themselves.
void writeValue(FontCreatorWidget c, int axis, int value)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    XmTextFieldSetString(c->creator.axisValue[axis], text);
}

// The label widget keeps its own copy of the string, so this one is freed here.
void setLabel(Widget w, const char* text)
{
    XmString s = XmStringCreateLocalized(const_cast<char*>(text));
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

int sliderValue(FontCreatorWidget c, int axis)
{
    int value = 0;
    XmScaleGetValue(c->creator.axisScale[axis], &value);
    return value;
}

// The axis rows for the current face; values carried over by axis name
// from the rows shown before (-1 for none).
void setUpAxes(FontCreatorWidget c, const String* oldNames, const int* oldValues, int oldCount)
{
    FontCreatorPart& p = c->creator;
    BlendDataRec* bd = p.face ? p.face->blendData : nullptr;
    int n = bd ? bd->numAxes : 0;
    std::string boxSize = _FSBPanelFieldText(_FSBCreatorBox(c)->fsb.sizeTextFieldChild);
    for (int i = 0; i < n; i++) {
        // Design values are taken to be 0 or more, which leaves -1 free to mean that no value is
        // carried over. Names are compared by pointer.
        int value = -1;
        for (int j = 0; j < oldCount; j++)
            if (oldNames[j] == bd->axisName[i])
                value = oldValues[j];
        // An axis not shown before starts at its minimum, except OpticalSize while it follows the
        // box and the box has a size: that one starts at the box's size.
        if (value == -1) {
            if (bd->axisName[i] == opticalSizeName() &&
                XmToggleButtonGadgetGetState(p.followSizeToggle) && !boxSize.empty())
                value = _FSBOpticalSizeValue(boxSize.c_str(), bd->minDesign[i], bd->maxDesign[i]);
            else
                value = bd->minDesign[i];
        }
        // A carried value comes from another face and may lie outside this one's range: 900 on an
        // axis from 200 to 800 becomes 800.
        if (value < bd->minDesign[i])
            value = bd->minDesign[i];
        if (value > bd->maxDesign[i])
            value = bd->maxDesign[i];
        setLabel(p.axisLabel[i], bd->axisName[i]);
        char text[16];
        snprintf(text, sizeof text, "%d", bd->minDesign[i]);
        setLabel(p.axisMin[i], text);
        snprintf(text, sizeof text, "%d", bd->maxDesign[i]);
        setLabel(p.axisMax[i], text);
        // A scale needs a maximum above its minimum: an axis of one design
        // gets a step beside it, below it at the top of the range.
        int minimum = bd->minDesign[i], maximum = bd->maxDesign[i];
        // With both ends at 400 the scale runs from 400 to 401; with both at INT_MAX it runs from
        // INT_MAX - 1 to INT_MAX, as one more would overflow.
        if (maximum <= minimum) {
            maximum = minimum;
            if (minimum < INT_MAX)
                maximum = minimum + 1;
            else
                minimum = maximum - 1;
        }
        // Range and value are set in one call, so that the value is checked against the new range
        // and not against the old one.
        XtVaSetValues(p.axisScale[i], XmNminimum, minimum, XmNmaximum, maximum, XmNvalue, value,
                      nullptr);
    }
    for (int i = 0; i < FSB_MAX_AXES; i++) {
        Widget row[] = {p.axisLabel[i], p.axisScale[i], p.axisMin[i], p.axisMax[i], p.axisValue[i]};
        if (i < n)
            XtManageChildren(row, 5);
        else
            XtUnmanageChildren(row, 5);
    }
    // From here on this count tells the other functions which rows are live; the values of the old
    // rows must have been read by now.
    p.numAxesShown = n;
}

// Needs a current face with blend data, and a blend of that face. The field is written from the
// slider's value read back, so the two agree. Drawing is left to the callers.
void putBlendOnSliders(FontCreatorWidget c, BlendRec* blend)
{
    FontCreatorPart& p = c->creator;
    BlendDataRec* bd = p.face->blendData;
    XmTextFieldSetString(p.nameText, blend->blendName);
    for (int i = 0; i < bd->numAxes; i++) {
        int value = _FSBUnnormalize(blend->values[i], bd, i);
        XmScaleSetValue(p.axisScale[i], value);
        writeValue(c, i, sliderValue(c, i));
    }
}

// Row 1 is the head of the chain and row 3 is two steps on. A row below 1 or past the end gives
// null, as does a face without blend data.
BlendRec* blendAtRow(FontFaceRec* face, int row)
{
    if (!face || !face->blendData)
        return nullptr;
    BlendRec* blend = face->blendData->blends;
    for (int i = 1; blend && i < row; i++)
        blend = blend->next;
    return row >= 1 ? blend : nullptr;
}

// What showing a family and choosing a face share: the blend label and
// list, and the axis rows carried over from the face shown before, their
// value fields showing the sliders.
void showFace(FontCreatorWidget c, FontFaceRec* oldFace, const int* oldValues)
{
    FontCreatorPart& p = c->creator;
    std::string label = p.face ? std::string(p.face->faceName) + " Blends" : "Blends";
    setLabel(p.blendLabel, label.c_str());
    _FSBFillBlendList(c);

    String oldNames[FSB_MAX_AXES] = {};
    int oldCount = 0;
    if (oldFace && oldFace->blendData) {
        // Old values exist only for the rows that were shown, and names only for the old face's
        // axes, so the smaller count limits both.
        oldCount = p.numAxesShown < oldFace->blendData->numAxes ? p.numAxesShown
                                                                : oldFace->blendData->numAxes;
        for (int i = 0; i < oldCount; i++)
            oldNames[i] = oldFace->blendData->axisName[i];
    }
    setUpAxes(c, oldNames, oldValues, oldCount);
    for (int i = 0; i < p.numAxesShown; i++)
        writeValue(c, i, sliderValue(c, i));
}

// For a family shown: the box's current blend of the face, else the blend
// at the row selected before, selected with its values on the sliders.
void selectBlend(FontCreatorWidget c, int oldRow)
{
    FontCreatorPart& p = c->creator;
    if (!p.face)
        return;
    FontSelectionBoxPart& f = _FSBCreatorBox(c)->fsb;
    BlendRec* chosen = nullptr;
    int row = 0;
    // The row is counted along the chain because the list wants a position, not a record: the
    // third blend gives row 3.
    if (f.currentBlend && f.currentFace == p.face) {
        chosen = f.currentBlend;
        for (BlendRec* b = p.face->blendData->blends; b; b = b->next) {
            row++;
            if (b == chosen)
                break;
        }
    } else if (oldRow > 0 && (chosen = blendAtRow(p.face, oldRow))) {
        row = oldRow;
    }
    if (chosen) {
        _FSBSelectListPosition(p.blendList, row, False);
        putBlendOnSliders(c, chosen);
    }
}

// Fills the whole array, unlike _FSBSliderValues: with two axes shown, two values are followed by
// -1 to the end.
void currentValues(FontCreatorWidget c, int* values)
{
    for (int i = 0; i < FSB_MAX_AXES; i++)
        values[i] = i < c->creator.numAxesShown ? sliderValue(c, i) : -1;
}

// Keeps the mark on the current face alone. The old mark is cleared before the new one is set, so
// choosing the same face again leaves it marked.
void moveInCreatorMark(FontCreatorWidget c, FontFaceRec* face)
{
    FontCreatorPart& p = c->creator;
    if (p.face)
        p.face->inCreator = False;
    p.face = face;
    if (face)
        face->inCreator = True;
}

// Counts only faces with blend data, as the face list does: if the second and fourth faces of the
// family have it, row 2 is the fourth face. Row 0 matches none.
FontFaceRec* nthBlendFace(FontFamilyRec* family, int row)
{
    int k = 0;
    for (FontFaceRec* face = family ? family->faces : nullptr; face; face = face->next)
        if (face->blendData && ++k == row)
            return face;
    return nullptr;
}

}  // namespace

// A blend without a label still gets a blank row; leaving it out would shift the rows after it
// away from their blends.
void _FSBFillBlendList(FontCreatorWidget c)
{
    FontCreatorPart& p = c->creator;
    std::vector<XmString> items;
    if (p.face && p.face->blendData)
        for (BlendRec* b = p.face->blendData->blends; b; b = b->next)
            items.push_back(b->label ? b->label : emptyRow());
    setList(p.blendList, items);
}

// Writes only the axes shown and leaves the rest of the array alone, so callers clear it
// beforehand.
void _FSBSliderValues(FontCreatorWidget c, int* values)
{
    for (int i = 0; i < c->creator.numAxesShown; i++)
        values[i] = sliderValue(c, i);
}

// The face shown before must still exist when this is called: its mark is cleared and its axis
// names are read. A null family empties the lists and hides the axis rows.
void _FSBSetCreatorFamily(Widget w, FontFamilyRec* family)
{
    FontCreatorWidget c = _FSBCreatorOf(w);
    FontCreatorPart& p = c->creator;
    FontFaceRec* oldFace = p.face;
    int oldValues[FSB_MAX_AXES];
    // Read before showFace, which gives the sliders the new face's ranges and values.
    currentValues(c, oldValues);
    p.family = family;

    std::vector<XmString> faces;
    FontFaceRec* show = nullptr;
    int row = 0, showRow = 0;
    FontSelectionBoxPart& f = _FSBCreatorBox(c)->fsb;
    for (FontFaceRec* face = family ? family->faces : nullptr; face; face = face->next) {
        if (!face->blendData)
            continue;
        faces.push_back(face->label ? face->label : emptyRow());
        row++;
        if (face == f.currentFace) {
            show = face;
            showRow = row;
        }
    }
    // The box's current face is preferred; when it is not among the listed ones, the first face
    // with blend data is shown, if there is one.
    if (!show) {
        show = nthBlendFace(family, 1);
        showRow = show ? 1 : 0;
    }
    setList(p.faceList, faces);
    moveInCreatorMark(c, show);
    if (showRow)
        _FSBSelectListPosition(p.faceList, showRow, False);
    // Has to come before showFace, which refills the blend list and so clears its selection.
    int oldBlendRow = _FSBPanelListSelectedRow(p.blendList);
    showFace(c, oldFace, oldValues);
    selectBlend(c, oldBlendRow);
    XmTextFieldSetString(p.displayText, family ? family->name : const_cast<char*>(""));
    _FSBCreatorDraw(c);
}

// Unlike a change of family, this selects no blend and keeps the sample string: the sliders keep
// their values on axes both faces share, so the same design can be compared between faces.
void _FSBCreatorFaceSelected(FontCreatorWidget c, int row)
{
    FontCreatorPart& p = c->creator;
    FontFaceRec* face = nthBlendFace(p.family, row);
    if (!face)
        return;
    FontFaceRec* oldFace = p.face;
    int oldValues[FSB_MAX_AXES];
    currentValues(c, oldValues);
    moveInCreatorMark(c, face);
    showFace(c, oldFace, oldValues);
    _FSBCreatorDraw(c);
}

void _FSBCreatorBlendSelected(FontCreatorWidget c, int row)
{
    BlendRec* blend = blendAtRow(c->creator.face, row);
    if (!blend)
        return;
    putBlendOnSliders(c, blend);
    _FSBCreatorDraw(c);
}

void _FSBCreatorSliderMoved(FontCreatorWidget c, int axis, int value)
{
    writeValue(c, axis, value);
    _FSBCreatorDraw(c);
}

void _FSBCreatorValueEntered(FontCreatorWidget c, int axis)
{
    FontCreatorPart& p = c->creator;
    int minimum = 0, maximum = 0;
    XtVaGetValues(p.axisScale[axis], XmNminimum, &minimum, XmNmaximum, &maximum, nullptr);
    // The field holds digits and a point: read as a whole number, held to
    // the slider's range however many digits were typed.
    long typed = strtol(_FSBPanelFieldText(p.axisValue[axis]).c_str(), nullptr, 10);
    // Clamped as a long before the cast. On an axis from 200 to 800, "650.7" reads as 650, "9000"
    // becomes 800 and an empty field becomes 200.
    int value = typed < minimum ? minimum : typed > maximum ? maximum : static_cast<int>(typed);
    // Taken before the slider is set, so that a value which did not change causes no redraw.
    int previous = sliderValue(c, axis);
    XmScaleSetValue(p.axisScale[axis], value);
    // Written back even when the slider stays put, so the field shows the number in force and not
    // what was typed.
    writeValue(c, axis, value);
    if (value != previous)
        _FSBCreatorDraw(c);
}

void _FSBCreatorValueVerify(FontCreatorWidget c, Widget field, XmTextVerifyCallbackStruct* cbs)
{
    // Deletions insert no text and pass unchecked, and so does text that the creator itself writes
    // into the size field while writingSizeField is set.
    if ((field == c->creator.sizeTextField && c->creator.writingSizeField) || !cbs->text ||
        cbs->text->length <= 0 || !cbs->text->ptr)
        return;
    std::string present = _FSBPanelFieldText(field);
    // The inserted text need not end in a null character, so its length goes along. Start and end
    // give the part of the present text that the insertion replaces.
    if (!_FSBPanelSizeInsertionAccepted(present.c_str(), cbs->startPos, cbs->endPos, cbs->text->ptr,
                                        cbs->text->length))
        cbs->doit = False;
}

void _FSBCreatorSizeChanged(FontCreatorWidget c, Boolean redraw)
{
    FontCreatorPart& p = c->creator;
    std::string text = _FSBPanelFieldText(p.sizeTextField);
    std::string largest = _FSBPanelBoundedSizeText(text);
    if (!largest.empty()) {
        // Takes over the replacement as well, so that the menu entry chosen below fits what the
        // field now holds.
        text = largest;
        _FSBWritePanelSizeField(p.sizeTextField, &p.writingSizeField, largest.c_str());
    }
    _FSBShowPanelSizeEntry(p.sizeOptionMenu, p.sizeMenu, p.otherSizeButton, text.c_str());
    if (redraw)
        _FSBCreatorDraw(c);
}

void _FSBCreatorSizeEntry(FontCreatorWidget c, Widget entry)
{
    FontCreatorPart& p = c->creator;
    _FSBWritePanelSizeField(p.sizeTextField, &p.writingSizeField,
                            _FSBPanelSizeEntryText(entry).c_str());
    _FSBCreatorDraw(c);
}

// Does nothing unless the current face has blend data, the follow toggle is on and the box has a
// size.
void _FSBCreatorBoxSizeChanged(FontCreatorWidget c)
{
    FontCreatorPart& p = c->creator;
    if (!p.face || !p.face->blendData || !XmToggleButtonGadgetGetState(p.followSizeToggle))
        return;
    std::string size = _FSBPanelFieldText(_FSBCreatorBox(c)->fsb.sizeTextFieldChild);
    if (size.empty())
        return;
    BlendDataRec* bd = p.face->blendData;
    for (int i = 0; i < bd->numAxes && i < p.numAxesShown; i++)
        if (bd->axisName[i] == opticalSizeName()) {
            // The value goes through the field because _FSBCreatorValueEntered reads it from there
            // and then moves the slider.
            writeValue(c, i,
                       _FSBOpticalSizeValue(size.c_str(), bd->minDesign[i], bd->maxDesign[i]));
            _FSBCreatorValueEntered(c, i);
            _FSBCreatorDraw(c);
        }
}
