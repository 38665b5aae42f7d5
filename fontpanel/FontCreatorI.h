// What the FontCreator's own source files share. Nothing outside the
// class's files includes this.
#ifndef FONTPANEL_FONTCREATORI_H
#define FONTPANEL_FONTCREATORI_H

#include "FontCreatorP.h"
#include "FontSelectionBoxI.h"

inline FontCreatorWidget _FSBCreatorOf(Widget w)
{
    return reinterpret_cast<FontCreatorWidget>(w);
}

// None once the box is gone (an application's creator may outlive it).
inline FSBWidget _FSBCreatorBox(FontCreatorWidget c)
{
    return reinterpret_cast<FSBWidget>(c->creator.fontSelectionBox);
}

// ---- Children (FontCreatorChildren.cc) ----
void _FSBCreatorCreateChildren(FontCreatorWidget c);
void _FSBCreatorBuildSizeMenu(FontCreatorWidget c);

// ---- Family, faces, axes and sizes (FontCreatorFamily.cc) ----
void _FSBCreatorFaceSelected(FontCreatorWidget c, int row);
void _FSBCreatorBlendSelected(FontCreatorWidget c, int row);
void _FSBCreatorSliderMoved(FontCreatorWidget c, int axis, int value);
void _FSBCreatorValueEntered(FontCreatorWidget c, int axis);
void _FSBCreatorValueVerify(FontCreatorWidget c, Widget field, XmTextVerifyCallbackStruct* cbs);
void _FSBCreatorSizeChanged(FontCreatorWidget c, Boolean redraw);
void _FSBCreatorSizeEntry(FontCreatorWidget c, Widget entry);
void _FSBCreatorBoxSizeChanged(FontCreatorWidget c);
// The blend list of the current face, with its one empty row when it has none.
void _FSBFillBlendList(FontCreatorWidget c);
// The slider values of the axis rows shown.
void _FSBSliderValues(FontCreatorWidget c, int* values);

// ---- Blends (FontCreatorBlends.cc) ----
void _FSBCreatorAdd(FontCreatorWidget c);
void _FSBCreatorReplace(FontCreatorWidget c);
void _FSBCreatorDelete(FontCreatorWidget c);
void _FSBCreatorGenerateName(FontCreatorWidget c);

// ---- Preview (FontCreatorPreview.cc) ----
void _FSBCreatorDraw(FontCreatorWidget c);
void _FSBCreatorExpose(FontCreatorWidget c, XEvent* event);
void _FSBCreatorPreviewResize(FontCreatorWidget c);

#endif
