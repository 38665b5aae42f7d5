// The FontCreator's named blends: Add, Replace and Delete in the current
// face or in every face of the family alike, Generate Name, and the alerts
// that tell what went wrong with a name.
#include "FontCreatorI.h"
#include "PanelKit.h"

#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// An information dialog on the creator named after the message; its texts
// come from the resources.
void alert(FontCreatorWidget c, const char* name)
{
    _FSBShowMessage(_FSBCreatorBox(c), name, nullptr, reinterpret_cast<Widget>(c));
}

// The name Add, Replace and Delete act on: the name typed, cleaned; none
// without a multiple-master face, or when it is empty (the user is told).
String blendName(FontCreatorWidget c)
{
    if (!c->creator.face || !c->creator.face->blendData)
        return nullptr;
    std::string name = _FSBCleanBlendName(_FSBPanelFieldText(c->creator.nameText).c_str());
    if (name.empty()) {
        alert(c, "noNameMessage");
        return nullptr;
    }
    return FSBInternName(name.c_str());
}

bool doAll(FontCreatorWidget c)
{
    return XmToggleButtonGadgetGetState(c->creator.doAllToggle);
}

bool sameAxes(const BlendDataRec* a, const BlendDataRec* b)
{
    if (a->numAxes != b->numAxes)
        return false;
    for (int i = 0; i < a->numAxes; i++)
        if (a->axisName[i] != b->axisName[i])
            return false;
    return true;
}

// The faces an operation works on: the current face, or with apply-to-all
// every face of the family with blend data (with the current face's axes
// unless anyAxes).
std::vector<FontFaceRec*> facesConcerned(FontCreatorWidget c, bool anyAxes)
{
    FontCreatorPart& p = c->creator;
    std::vector<FontFaceRec*> faces;
    if (!doAll(c)) {
        faces.push_back(p.face);
        return faces;
    }
    for (FontFaceRec* face = p.family->faces; face; face = face->next)
        if (face->blendData && (anyAxes || sameAxes(face->blendData, p.face->blendData)))
            faces.push_back(face);
    return faces;
}

BlendRec* findBlend(FontFaceRec* face, String name)
{
    for (BlendRec* b = face->blendData->blends; b; b = b->next)
        if (b->blendName == name)
            return b;
    return nullptr;
}

// The sliders as a blend of face: normalized values and instance FontName.
String sliderBlend(FontCreatorWidget c, FontFaceRec* face, float* values)
{
    int design[FSB_MAX_AXES] = {};
    _FSBSliderValues(c, design);
    BlendDataRec* bd = face->blendData;
    for (int i = 0; i < FSB_MAX_AXES; i++)
        values[i] = i < bd->numAxes ? _FSBNormalize(design[i], bd, i) : 0.0f;
    return _FSBGenFontName(face->fontName, design, bd);
}

void blendsChanged(FontCreatorWidget c, Bool notify)
{
    _FSBFillBlendList(c);
    _FSBSetUpFaceList(c->creator.fontSelectionBox, notify);
}

}  // namespace

void _FSBCreatorAdd(FontCreatorWidget c)
{
    FontCreatorPart& p = c->creator;
    String name = blendName(c);
    if (!name)
        return;
    FSBWidget box = _FSBCreatorBox(c);
    bool anyUsed = false;
    for (FontFaceRec* face : facesConcerned(c, false)) {
        if (findBlend(face, name)) {
            anyUsed = true;
            continue;
        }
        float values[FSB_MAX_AXES];
        String fontName = sliderBlend(c, face, values);
        _FSBAddBlend(&box->fsb.db, p.family, face, name, fontName, values);
    }
    if (anyUsed)
        alert(c, doAll(c) ? "someUsedNameMessage" : "usedNameMessage");
    blendsChanged(c, False);
}

void _FSBCreatorReplace(FontCreatorWidget c)
{
    FontCreatorPart& p = c->creator;
    String name = blendName(c);
    if (!name)
        return;
    FSBWidget box = _FSBCreatorBox(c);
    bool found = false, current = false;
    for (FontFaceRec* face : facesConcerned(c, false)) {
        BlendRec* blend = findBlend(face, name);
        if (!blend)
            continue;
        found = true;
        blend->fontName = sliderBlend(c, face, blend->values);
        if (blend == box->fsb.currentBlend)
            current = true;
    }
    if (!found) {
        alert(c, "noSuchNameMessage");
        return;
    }
    box->fsb.db.blendsChanged = True;
    if (current)
        _FSBSetUpFaceList(p.fontSelectionBox, True);
}

void _FSBCreatorDelete(FontCreatorWidget c)
{
    FontCreatorPart& p = c->creator;
    String name = blendName(c);
    if (!name)
        return;
    FSBWidget box = _FSBCreatorBox(c);
    bool found = false, current = false;
    for (FontFaceRec* face : facesConcerned(c, true)) {
        BlendRec* blend = findBlend(face, name);
        if (!blend)
            continue;
        found = true;
        current = current || blend == box->fsb.currentBlend;
        _FSBRemoveBlend(box, p.family, face, blend);
    }
    if (!found) {
        alert(c, "noSuchNameMessage");
        return;
    }
    blendsChanged(c, current);
}

void _FSBCreatorGenerateName(FontCreatorWidget c)
{
    FontCreatorPart& p = c->creator;
    if (!p.face || !p.face->blendData)
        return;
    int values[FSB_MAX_AXES] = {};
    _FSBSliderValues(c, values);
    std::string name;
    for (int i = 0; i < p.numAxesShown; i++) {
        char number[16];
        snprintf(number, sizeof number, "%d ", values[i]);
        name += number;
        name += p.face->blendData->axisName[i];
        if (i + 1 < p.numAxesShown)
            name += ' ';
    }
    XmTextFieldSetString(p.nameText, const_cast<char*>(name.c_str()));
}
