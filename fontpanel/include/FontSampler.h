/* FontSampler: a Motif manager widget that shows many fonts of a
 * FontSelectionBox at once, one line per font in columns, drawn through the
 * box's Display PostScript context a font at a time while the program stays
 * live. A click on a sample makes its font the box's current font.
 *
 * The box makes one on demand in its shell "samplerShell"; its labels and
 * layout come from the box's resource file (FontSelectionBoxResources.h). */
#ifndef FONTPANEL_FONTSAMPLER_H
#define FONTPANEL_FONTSAMPLER_H

#include "FontSelectionBox.h"

#ifdef __cplusplus
extern "C" {
#endif

extern WidgetClass fontSamplerWidgetClass;
typedef struct _FontSamplerClassRec *FontSamplerWidgetClass;
typedef struct _FontSamplerRec *FontSamplerWidget;

/* Resource names beyond the box's (sizes, sizeCount). */
#define XtNfontSelectionBox "fontSelectionBox"
#define XtNdismissCallback "dismissCallback"
#define XtNminimumWidth "minimumWidth"
#define XtCMinimumWidth "MinimumWidth"
#define XtNminimumHeight "minimumHeight"
#define XtCMinimumHeight "MinimumHeight"
#define XtCMessage "Message"
#define XtNnoRoomMessage "noRoomMessage"
#define XtNnoFontMessage "noFontMessage"
#define XtNnoSelectedFontMessage "noSelectedFontMessage"
#define XtNnoSelectedFamilyMessage "noSelectedFamilyMessage"
#define XtNnoFamilyFontMessage "noFamilyFontMessage"
#define XtNnoMatchMessage "noMatchMessage"

/* Read-only: the children, by the name of the widget each gives. */
#define XtNareaChild "areaChild"
#define XtNtextChild "textChild"
#define XtNfontLabelChild "fontLabelChild"
#define XtNscrolledWindowChild "scrolledWindowChild"
#define XtNdisplayButtonChild "displayButtonChild"
#define XtNdismissButtonChild "dismissButtonChild"
#define XtNstopButtonChild "stopButtonChild"
#define XtNclearButtonChild "clearButtonChild"
#define XtNradioFrameChild "radioFrameChild"
#define XtNradioBoxChild "radioBoxChild"
#define XtNallToggleChild "allToggleChild"
#define XtNselectedToggleChild "selectedToggleChild"
#define XtNselectedFamilyToggleChild "selectedFamilyToggleChild"
#define XtNfilterToggleChild "filterToggleChild"
#define XtNfilterTextChild "filterTextChild"
#define XtNfilterBoxChild "filterBoxChild"
#define XtNfilterFrameChild "filterFrameChild"

/* Stops a running display through the class's cancel method. */
void FSBCancelSampler(Widget sampler);

#ifdef __cplusplus
}
#endif

#endif
