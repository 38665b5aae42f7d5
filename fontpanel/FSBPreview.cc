// The FontSelectionBox's preview: the chosen font drawn at the chosen size
// in the preview area, through the box's Display PostScript context and
// the graphics state the box captured for that window.
#include "FontSelectionBoxI.h"
#include "PanelKit.h"

#include "XDPSShare.h"
#include "dpsfontpanelwraps.h"

#include <Xm/List.h>


namespace {

// While a preview is drawn the context's wraps do not wait each on its own:
// the preview's answer comes after all of them. A context that waits after
// every wrap waits once at the end when nothing was drawn after the last
// wrap (also when a rejected font made the box clear the area again).
class OneWait {
  public:
    explicit OneWait(DPSContext ctx)
        : _ctx(ctx), _sync(DPSGetWrapSynchronization(ctx)), _outer(current)
    {
        current = this;
        DPSSetWrapSynchronization(ctx, 0);
    }
    ~OneWait()
    {
        current = _outer;
        DPSSetWrapSynchronization(_ctx, _sync);
        if (!answered && _outer && _outer->_ctx == _ctx)
            _outer->answered = false;
        else if (_sync && !answered)
            DPSWaitContext(_ctx);
    }
    OneWait(const OneWait&) = delete;
    OneWait& operator=(const OneWait&) = delete;
    bool answered = false;

  private:
    static OneWait* current;
    DPSContext _ctx;
    int _sync;
    OneWait* _outer;
};

OneWait* OneWait::current = nullptr;

// Makes the context draw into the preview window.
void pointContextAtPreview(FSBWidget box, int height, int depth)
{
    FontSelectionBoxPart& f = box->fsb;
    DPSContext ctx = f.db.context;
    if (f.previewGState) {
        XDPSSetContextGState(ctx, f.previewGState);
        return;
    }
    int match = 0;
    _DPSFColormapMatch(ctx, static_cast<int>(reinterpret_cast<Widget>(box)->core.colormap), &match);
    unsigned int flags = XDPSContextScreenDepth | XDPSContextDrawable;
    if (!match)
        flags |= XDPSContextRGBMap | XDPSContextGrayMap;
    XDPSSetContextParameters(ctx, XtScreen(f.previewChild), depth, XtWindow(f.previewChild), height,
                             nullptr, nullptr, flags);
    XDPSCaptureContextGState(ctx, &f.previewGState);
}

void draw(FSBWidget box, FontFaceRec* face, BlendRec* blend, float size, int height, OneWait& wait)
{
    FontSelectionBoxPart& f = box->fsb;
    f.previewSize = size;
    f.previewBlend = blend;
    f.previewFace = face;
    if (!_FSBDownloadFontIfNecessary(face, reinterpret_cast<Widget>(box)))
        return;
    const char* text = f.previewString ? f.previewString : face->fullName;
    int bad = 0;
    _DPSFPreviewString(f.db.context, blend ? blend->fontName : face->fontName, size,
                       text ? text : "", height, &bad);
    wait.answered = true;
    // A blend the server cannot make goes alone; its face may draw.
    if (bad && blend)
        _FSBFlushBlend(reinterpret_cast<Widget>(box), face, blend);
    else if (bad)
        _FSBBogusFont(reinterpret_cast<Widget>(box), face);
}

}  // namespace

void _FSBRenderPreview(FSBWidget box, Boolean redraw)
{
    FontSelectionBoxPart& f = box->fsb;
    if (!XtIsRealized(reinterpret_cast<Widget>(box)) || !f.db.context ||
        !XtIsRealized(f.previewChild))
        return;
    Dimension height = 0;
    int depth = 0;
    XtVaGetValues(f.previewChild, XmNheight, &height, XmNdepth, &depth, nullptr);
    OneWait wait(f.db.context);
    pointContextAtPreview(box, height, depth);
    _DPSFClearWindow(f.db.context);

    if (redraw) {
        if (f.familyMultiple || f.faceMultiple || f.sizeMultiple)
            return;
        if (f.previewFace && f.previewSize != 0.0f) {
            draw(box, f.previewFace, f.previewBlend, f.previewSize, height, wait);
            return;
        }
        // Nothing drawn yet (the box had no window when its selection was
        // set): the first exposure shows the selection.
    }

    int row = _FSBPanelListSelectedRow(f.familyScrolledListChild);
    FontFamilyRec* family = _FSBFamilyAtRow(box, row);
    FontFaceRec* face;
    BlendRec* blend;
    if (!family ||
        !_FSBFaceAtRow(family, _FSBPanelListSelectedRow(f.faceScrolledListChild), &face, &blend))
        return;

    float size = static_cast<float>(_FSBPanelFieldSize(_FSBPanelFieldText(f.sizeTextFieldChild)));
    if (!(size > 0.0f))
        return;
    draw(box, face, blend, size, height, wait);
}

void _FSBPreviewExpose(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    if (!f.previewGravitySet && XtIsRealized(f.previewChild)) {
        _FSBForgetContentsOnResize(f.previewChild);
        f.previewGravitySet = True;
        _FSBShowSelectedRows(box);
    }
    _FSBRenderPreview(box, True);
}

void _FSBPreviewResize(FSBWidget box)
{
    FontSelectionBoxPart& f = box->fsb;
    if (!XtIsRealized(f.previewChild) || !f.previewGState || !f.db.context)
        return;
    Dimension height = 0;
    int depth = 0;
    XtVaGetValues(f.previewChild, XmNheight, &height, XmNdepth, &depth, nullptr);
    XDPSSetContextGState(f.db.context, f.previewGState);
    XDPSSetContextParameters(f.db.context, XtScreen(f.previewChild), depth,
                             XtWindow(f.previewChild), height, nullptr, nullptr,
                             XDPSContextScreenDepth | XDPSContextDrawable);
    _DPSFReclip(f.db.context);
    XDPSUpdateContextGState(f.db.context, f.previewGState);
}

void _FSBPreviewButtonActivate(FSBWidget box, XEvent* event)
{
    _FSBRenderPreview(box, False);
    if (event && event->type == KeyPress)
        _FSBNotifyValueChanged(box);
}
