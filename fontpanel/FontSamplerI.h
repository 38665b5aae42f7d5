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
// Frees the display with its lists and forgets the highlight.
void FreeSampleDisplay(FontSamplerWidget s);
void RefreshSampler(FontSamplerWidget s);
// Drops the samples of a blend about to be freed.
void _FSBSamplerForgetBlendIn(FontSamplerWidget s, BlendRec* blend);

// ---- The sampler's wrap (FontSamplerWraps.cc) ----
// With graphics state gstate, draws text in font at size from (x, y) and
// gives its advance width and its box in user space; failed is set, with
// nothing drawn, when the font cannot show the text.
void _FSBDrawSampleLine(DPSContext ctx, int gstate, const char* text, const char* font, float size, int x, int y,
                        int* failed, float* width, float* left, float* bottom, float* right, float* top);

#endif
