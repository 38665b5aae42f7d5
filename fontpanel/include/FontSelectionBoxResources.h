// The font selection box's resource file (FontSelectionBox.ad), compiled in
// by the build: its lines in order, then a null pointer, for an application
// to add to its fallback resources.
#ifndef FONTPANEL_FONTSELECTIONBOXRESOURCES_H
#define FONTPANEL_FONTSELECTIONBOXRESOURCES_H

extern const char* const fontSelectionBoxResourceLines[];

#endif
