// What the FontSampler's own source files share. Nothing outside the
// class's files includes this.
#ifndef FONTPANEL_FONTSAMPLERI_H
#define FONTPANEL_FONTSAMPLERI_H

#include "FontSamplerP.h"

inline FontSamplerWidget SamplerOf(Widget w)
{
    return reinterpret_cast<FontSamplerWidget>(w);
}

inline FontSelectionBoxWidget SamplerBox(FontSamplerWidget s)
{
    return reinterpret_cast<FontSelectionBoxWidget>(s->sampler.fontSelectionBox);
}

// ---- Children (FontSamplerChildren.cc) ----
void SamplerCreateChildren(FontSamplerWidget s);
void SamplerBuildSizeMenu(FontSamplerWidget s);

// ---- Display (FontSamplerDisplay.cc) ----
void StartSampleDisplay(FontSamplerWidget s);
void StopSampleDisplay(FontSamplerWidget s);
void DismissSampler(FontSamplerWidget s);
void ResetFilters(FontSamplerWidget s);
void FilterChanged(FontSamplerWidget s);
void SampleTextChanged(FontSamplerWidget s);
void SamplerSizeChanged(FontSamplerWidget s);
void SamplerSizeVerify(FontSamplerWidget s, XmTextVerifyCallbackStruct* cbs);
void SamplerSizeEntry(FontSamplerWidget s, Widget entry);
void SamplerExpose(FontSamplerWidget s, XEvent* event);
void SamplerClipConfigured(FontSamplerWidget s);
void SamplerClick(FontSamplerWidget s, XEvent* event);
// Reads the outcomes of the lines drawn but not yet read: each drawn line
// becomes an item (the display's anyDrawn set) and is copied onto the
// window; a failed one puts the display back to its place and the face
// after it. True when that happened: the lines after it were not drawn.
bool SettleSampleDisplay(FontSamplerWidget s);
// Frees the display with its lists and forgets the highlight.
void FreeSampleDisplay(FontSamplerWidget s);
void RefreshSampler(FontSamplerWidget s);
void SamplerLeaveContext(FontSamplerWidget s, DPSContext old);
// Drops the samples of a blend about to be freed.
void _FSBSamplerForgetBlendIn(FontSamplerWidget s, BlendRec* blend);

// ---- The sampler's wraps (FontSamplerWraps.cc) ----
// Makes room in the context for the outcomes of FSB_SAMPLER_PENDING lines.
void _FSBStartSampleLines(DPSContext ctx);
// With graphics state gstate, draws text in font at size from (x, y) and
// keeps the outcome in the context; does not wait.
void _FSBDrawSampleLine(DPSContext ctx, int gstate, const char* text, const char* font, float size, int x, int y);
// Reads the outcomes of the count lines drawn since the last reading,
// FSB_SAMPLE_VALUES values each: status (0 drawn, 1 failed, 2 not tried as
// a line before it failed), advance width, left, bottom, right, top.
void _FSBReadSampleLines(DPSContext ctx, int count, float* values);

#endif
