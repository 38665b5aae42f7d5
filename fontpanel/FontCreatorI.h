// What the FontCreator's own source files share. Nothing outside the
// class's files includes this.
#ifndef FONTPANEL_FONTCREATORI_H
#define FONTPANEL_FONTCREATORI_H

#include "FontCreatorP.h"
#include "FontSelectionBoxI.h"

inline FontCreatorWidget CreatorOf(Widget w)
{
    return reinterpret_cast<FontCreatorWidget>(w);
}

inline FSBWidget CreatorBox(FontCreatorWidget c)
{
    return reinterpret_cast<FSBWidget>(c->creator.fontSelectionBox);
}

// ---- Children (FontCreatorChildren.cc) ----
void CreatorCreateChildren(FontCreatorWidget c);
void CreatorBuildSizeMenu(FontCreatorWidget c);

// ---- Family, faces, axes and sizes (FontCreatorFamily.cc) ----
void CreatorFaceSelected(FontCreatorWidget c, int row);
void CreatorBlendSelected(FontCreatorWidget c, int row);
void CreatorSliderMoved(FontCreatorWidget c, int axis, int value);
void CreatorValueEntered(FontCreatorWidget c, int axis);
void CreatorValueVerify(FontCreatorWidget c, Widget field, XmTextVerifyCallbackStruct* cbs);
void CreatorSizeChanged(FontCreatorWidget c, Boolean redraw);
void CreatorSizeEntry(FontCreatorWidget c, Widget entry);
void CreatorBoxSizeChanged(FontCreatorWidget c);
// The blend list of the current face, with its one empty row when it has none.
void FillBlendList(FontCreatorWidget c);
// The slider values of the axis rows shown.
void SliderValues(FontCreatorWidget c, int* values);

// ---- Blends (FontCreatorBlends.cc) ----
void CreatorAdd(FontCreatorWidget c);
void CreatorReplace(FontCreatorWidget c);
void CreatorDelete(FontCreatorWidget c);
void CreatorGenerateName(FontCreatorWidget c);

// ---- Preview (FontCreatorPreview.cc) ----
void CreatorDraw(FontCreatorWidget c);
void CreatorExpose(FontCreatorWidget c, XEvent* event);
void CreatorPreviewResize(FontCreatorWidget c);

#endif
