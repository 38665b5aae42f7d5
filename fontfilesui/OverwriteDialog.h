// The question an install asks before it overwrites an installed font:
// "Yes. This One Only" (1), "Yes. All" (2) or "No" (3). Both programs ask it.
#ifndef FONTFILESUI_OVERWRITEDIALOG_H
#define FONTFILESUI_OVERWRITEDIALOG_H

#include <X11/Intrinsic.h>

// Shows the question dialog "overwritedialog" (made on first use as a child
// of `parent`) with `text` and waits: 1 this font, 2 all fonts, 3 skip. The
// window manager's Close counts as No.
int overwritedialog(Widget parent, const char* text);

// Button callback: stores its client data (1, 2 or 3) as the reply.
void overwrite_choice_cb(Widget widget, XtPointer clientData, XtPointer callData);

#endif
