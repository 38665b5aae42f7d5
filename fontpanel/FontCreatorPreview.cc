// The FontCreator's sample: the sample string drawn at the sample size in
// the blend that the sliders describe, through the box's context.
#include "FontCreatorI.h"
#include "PanelKit.h"

#include "XDPSShare.h"
#include "dpsfontpanelwraps.h"

#include <Xm/Scale.h>

#include <string>

// Turns the creator's slider values into weights for the master designs and has the PostScript
// server draw the sample text with them. An expose leads to _FSBCreatorDraw, which selects the
// preview's graphics state, normalizes each axis value, weights the designs and, once the font is
// available, sets it up and draws. The first draw captures that graphics state in p.gstate; later
// draws and resizes select it again, so a resize before the first capture does nothing.
void _FSBCreatorWeights(const BlendDataRec* bd, const float* x, float* weights)
{
    float others = 0.0f;
    for (int d = 1; d < bd->numDesigns; d++) {
        const float* position = bd->designPositions + d * bd->numAxes;
        // The product over the axes of x or 1 - x: with x = (0.25, 0.5), the design at (1, 0) gets
        // 0.25 * 0.5 = 0.125.
        float w = 1.0f;
        for (int j = 0; j < bd->numAxes; j++)
            w *= position[j] == 1.0f ? x[j] : 1.0f - x[j];
        weights[d] = w;
        others += w;
    }
    // Design 0 takes the remainder, so the weights sum to 1 up to rounding.
    weights[0] = 1.0f - others;
}

namespace {

DPSContext contextOf(FontCreatorWidget c)
{
    FSBWidget box = _FSBCreatorBox(c);
    return box ? box->fsb.db.context : nullptr;
}

}  // namespace

void _FSBCreatorDraw(FontCreatorWidget c)
{
    FontCreatorPart& p = c->creator;
    DPSContext ctx = contextOf(c);
    if (!ctx || !XtIsRealized(p.preview))
        return;
    Dimension height = 0;
    XtVaGetValues(p.preview, XmNheight, &height, nullptr);
    if (p.gstate)
        XDPSSetContextGState(ctx, p.gstate);
    else {
        XDPSSetContextDrawable(ctx, XtWindow(p.preview), height);
        XDPSCaptureContextGState(ctx, &p.gstate);
    }
    if (!p.face || !p.face->blendData) {
        _DPSFClearWindow(ctx);
        return;
    }

    BlendDataRec* bd = p.face->blendData;
    std::string text = _FSBPanelFieldText(p.displayText);
    float x[FSB_MAX_AXES] = {};
    int design[FSB_MAX_AXES] = {};
    _FSBSliderValues(c, design);
    for (int j = 0; j < bd->numAxes; j++)
        x[j] = _FSBNormalize(design[j], bd, j);
    float weights[FSB_MAX_DESIGNS];
    _FSBCreatorWeights(bd, x, weights);

    float size = static_cast<float>(_FSBPanelFieldSize(_FSBPanelFieldText(p.sizeTextField)));
    // The negated test also refuses a NaN size. Returning here leaves the previous sample in the
    // window.
    if (!(size > 0.0f) || !_FSBDownloadFontIfNecessary(p.face, p.fontSelectionBox))
        return;
    int failed = 0;
    _DPSFSetUpMM(ctx, p.face->fontName, text.c_str(), size, height, weights, bd->numDesigns,
                 &failed);
    DPSWaitContext(ctx);
    _DPSFClearWindow(ctx);
    // A font the server cannot blend leaves the sample empty rather than
    // drawn in whatever font was current.
    if (!failed)
        _DPSFDrawMM(ctx, text.c_str(), height, size);
}

void _FSBCreatorExpose(FontCreatorWidget c, XEvent* event)
{
    FontCreatorPart& p = c->creator;
    // The first expose draws whatever its count; later runs of Expose events draw once, at count
    // 0.
    if (!p.exposedOnce && XtIsRealized(p.preview)) {
        _FSBForgetContentsOnResize(p.preview);
        p.exposedOnce = True;
    } else if (event && event->type == Expose && event->xexpose.count != 0) {
        return;
    }
    _FSBCreatorDraw(c);
}

void _FSBCreatorPreviewResize(FontCreatorWidget c)
{
    FontCreatorPart& p = c->creator;
    DPSContext ctx = contextOf(c);
    if (!ctx || !p.gstate || !XtIsRealized(p.preview))
        return;
    Dimension height = 0;
    int depth = 0;
    XtVaGetValues(p.preview, XmNheight, &height, XmNdepth, &depth, nullptr);
    XDPSSetContextGState(ctx, p.gstate);
    XDPSSetContextParameters(ctx, XtScreen(p.preview), depth, XtWindow(p.preview), height, nullptr,
                             nullptr, XDPSContextScreenDepth | XDPSContextDrawable);
    _DPSFReclip(ctx);
    // Stores the new height and clip in p.gstate, which the next draw selects.
    XDPSUpdateContextGState(ctx, p.gstate);
}
