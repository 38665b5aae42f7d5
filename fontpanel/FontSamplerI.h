// What the FontSampler's own source files share. Nothing outside the
// class's files includes this.
#ifndef FONTPANEL_FONTSAMPLERI_H
#define FONTPANEL_FONTSAMPLERI_H

#include "FontSamplerP.h"

inline FontSamplerWidget _FSBSamplerOf(Widget w)
{
    return reinterpret_cast<FontSamplerWidget>(w);
}

// None once the box is gone (an application's sampler may outlive it).
inline FontSelectionBoxWidget _FSBSamplerBox(FontSamplerWidget s)
{
    return reinterpret_cast<FontSelectionBoxWidget>(s->sampler.fontSelectionBox);
}

// ---- Children (FontSamplerChildren.cc) ----
void _FSBSamplerCreateChildren(FontSamplerWidget s);
void _FSBSamplerBuildSizeMenu(FontSamplerWidget s);

// ---- Display (FontSamplerDisplay.cc) ----
void _FSBStartSampleDisplay(FontSamplerWidget s);
void _FSBStopSampleDisplay(FontSamplerWidget s);
void _FSBDismissSampler(FontSamplerWidget s);
void _FSBResetFilters(FontSamplerWidget s);
void _FSBFilterChanged(FontSamplerWidget s);
void _FSBSampleTextChanged(FontSamplerWidget s);
void _FSBSamplerSizeChanged(FontSamplerWidget s);
void _FSBSamplerSizeVerify(FontSamplerWidget s, XmTextVerifyCallbackStruct* cbs);
void _FSBSamplerSizeEntry(FontSamplerWidget s, Widget entry);
void _FSBSamplerExpose(FontSamplerWidget s, XEvent* event);
void _FSBSamplerClipConfigured(FontSamplerWidget s);
void _FSBSamplerClick(FontSamplerWidget s, XEvent* event);
// Reads the outcomes of the lines drawn but not yet read: each drawn line
// becomes an item (the display's anyDrawn set) and is copied onto the
// window; a failed one puts the display back to its place and the face
// after it. True when that happened: the lines after it were not drawn.
bool _FSBSettleSampleDisplay(FontSamplerWidget s);
// Frees the display with its lists and forgets the highlight.
void _FSBFreeSampleDisplay(FontSamplerWidget s);
void _FSBRefreshSampler(FontSamplerWidget s);
void _FSBLeaveSamplerContext(FontSamplerWidget s, DPSContext old);
// The box is going: the sampler lets go of all it holds of the box (its
// display, its graphics states in the box's context) and shows nothing.
void _FSBSamplerLoseBox(FontSamplerWidget s);
// Drops the samples of a blend about to be freed.
void _FSBSamplerForgetBlendIn(FontSamplerWidget s, BlendRec* blend);

// ---- The sampler's wraps (FontSamplerWraps.cc) ----
// Makes room in the context for the outcomes of FSB_SAMPLER_PENDING lines.
void _FSBStartSampleLines(DPSContext ctx);
// With graphics state gstate, draws text in font at size from (x, y) and
// keeps the outcome in the context; does not wait.
void _FSBDrawSampleLine(DPSContext ctx, int gstate, const char* text, const char* font, float size,
                        int x, int y);
// Reads the outcomes of the count lines drawn since the last reading,
// FSB_SAMPLE_VALUES values each: status (below), advance width, left,
// bottom, right, top.
void _FSBReadSampleLines(DPSContext ctx, int count, float* values);
// A line's status: drawn; failed with an error; not tried, as a line
// before it failed; given up by the server, its glyphs running too long.
enum {
    FSB_SAMPLE_DRAWN = 0,
    FSB_SAMPLE_FAILED = 1,
    FSB_SAMPLE_NOT_TRIED = 2,
    FSB_SAMPLE_GIVEN_UP = 3
};

#endif
