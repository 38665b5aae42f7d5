/* FontCreator: the "Multiple Master Font Creator" of a FontSelectionBox.
 * For the multiple-master faces of the box's current family it shows one
 * slider per design axis, draws a sample in the blend the sliders describe,
 * and adds, replaces and deletes named blends, which the box lists and keeps
 * in the saved-blend file.
 *
 * The box makes one on first use in its shell "creatorShell"; its labels
 * and layout come from the box's resource file. */
#ifndef FONTPANEL_FONTCREATOR_H
#define FONTPANEL_FONTCREATOR_H

#include "FontSampler.h"

#ifdef __cplusplus
extern "C" {
#endif

extern WidgetClass fontCreatorWidgetClass;
typedef struct _FontCreatorClassRec *FontCreatorWidgetClass;
typedef struct _FontCreatorRec *FontCreatorWidget;

#ifdef __cplusplus
}
#endif

#endif
