/*
 * Reads the OpenWindows colours from the display's resource database, works out the missing ones
 * with Motif, and writes the results back as general resources. Colours go from text to pixel for
 * Motif's computation and from pixel to "#rrggbb" text for the database. It has to run before the
 * widgets that should take the colours are made, since a widget reads its resources at creation.
 */
#include "Colors.h"

#include <Xm/Xm.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The converter writes straight into the caller's Pixel, which may be used only when the result is
// True. The size counts the terminating zero.
bool toPixel(Widget widget, const char* text, Pixel* pixel)
{
    XrmValue from, to;
    from.addr = const_cast<XPointer>(text);
    from.size = static_cast<unsigned>(strlen(text) + 1);
    to.addr = reinterpret_cast<XPointer>(pixel);
    to.size = sizeof(Pixel);
    return XtConvertAndStore(widget, XtRString, &from, XtRPixel, &to);
}

// The text returned belongs to the database and must not be freed.
const char* lookUp(XrmDatabase database, const char* name, const char* cls)
{
    char* type = nullptr;
    XrmValue value;
    if (XrmGetResource(database, name, cls, &type, &value) && value.addr)
        return value.addr;
    return nullptr;
}

std::string hexOf(Widget widget, Pixel pixel)
{
    XColor colour;
    colour.pixel = pixel;
    XQueryColor(XtDisplay(widget), DefaultColormapOfScreen(XtScreen(widget)), &colour);
    char text[16];
    // X gives 16 bits for each part and the upper 8 are kept, so 0xcccc becomes "cc".
    snprintf(text, sizeof text, "#%02x%02x%02x", colour.red >> 8, colour.green >> 8,
             colour.blue >> 8);
    return text;
}

} // namespace

void set_background_color(Widget widget)
{
    XrmDatabase database = XtDatabase(XtDisplay(widget));
    const char* windowColor = lookUp(database, "openwindows.windowcolor", "OpenWindows.WindowColor");
    std::string background = windowColor ? windowColor : "#cccccc";
    Pixel backgroundPixel;
    if (!toPixel(widget, background.c_str(), &backgroundPixel))
        return;
    Screen* screen = XtScreen(widget);
    Pixel foreground, topShadow, bottomShadow, select;
    XmGetColors(screen, DefaultColormapOfScreen(screen), backgroundPixel, &foreground, &topShadow,
                &bottomShadow, &select);

    // Nothing is written until the background has converted. More specific entries in the database
    // still win over these.
    XrmPutStringResource(&database, "*background", background.c_str());
    const char* windowForeground =
        lookUp(database, "openwindows.windowforeground", "OpenWindows.WindowForeground");
    Pixel given;
    // A window foreground that does not convert to a colour counts as not given.
    if (windowForeground && toPixel(widget, windowForeground, &given))
        XrmPutStringResource(&database, "*foreground", windowForeground);
    else
        XrmPutStringResource(&database, "*foreground", hexOf(widget, foreground).c_str());
    // The text is compared, not the colour: "#CCCCCC" or a colour name for the same grey takes
    // Motif's shadows.
    if (background == "#cccccc") {
        XrmPutStringResource(&database, "*topShadowColor", "White");
        XrmPutStringResource(&database, "*bottomShadowColor", "#666666");
    } else {
        XrmPutStringResource(&database, "*topShadowColor", hexOf(widget, topShadow).c_str());
        XrmPutStringResource(&database, "*bottomShadowColor", hexOf(widget, bottomShadow).c_str());
    }
}
