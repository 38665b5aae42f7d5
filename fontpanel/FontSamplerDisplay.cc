// The FontSampler's display: Display starts a work procedure of the chosen
// mode that draws one font per call into the backing pixmap, without waiting
// for the server; the outcomes of the lines sent are read in one exchange
// (before a new column, when the context holds as many as it keeps, when the
// display ends or stops), and each line drawn is then copied onto the
// window. Clicks, exposures and resizes are served from the pixmap.
#include "FontSamplerI.h"
#include "FontSelectionBoxI.h"
#include "PSResource.h"
#include "PanelKit.h"

#include "XDPSShare.h"
#include "dpsfontpanelwraps.h"
#include "dpsops.h"

#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

Boolean _FSBPlaceSample(int top, int right, float size, int* x, int* y, int* columnWidth)
{
    int baseline = static_cast<int>(*y - 1.25f * size);
    if (baseline < 0) {
        if (*columnWidth == 0)
            return False;
        int column = static_cast<int>(*x + *columnWidth + 0.25f * size);
        baseline = static_cast<int>(top - 1.25f * size);
        if (column > right || baseline < 0)
            return False;
        *x = column;
        *columnWidth = 0;
    }
    *y = baseline;
    return True;
}

namespace {

DPSContext contextOf(FontSamplerWidget s)
{
    FontSelectionBoxWidget box = _FSBSamplerBox(s);
    return box ? box->fsb.db.context : nullptr;
}

Display* displayOf(FontSamplerWidget s)
{
    return XtDisplay(reinterpret_cast<Widget>(s));
}

void setLabel(FontSamplerWidget s, XmString message)
{
    XtVaSetValues(s->sampler.fontLabelChild, XmNlabelString, message, nullptr);
}

void setLabelText(FontSamplerWidget s, const char* text)
{
    XmString label = XmStringCreateLocalized(const_cast<char*>(text));
    setLabel(s, label);
    XmStringFree(label);
}

// The font after (face, blend): the face's blends follow it, then the next
// face, then the next family's first face. Families without faces are
// passed over.
void nextFont(FontFamilyRec** family, FontFaceRec** face, BlendRec** blend)
{
    if (*blend)
        *blend = (*blend)->next;
    else if ((*face)->blendData)
        *blend = (*face)->blendData->blends;
    if (*blend)
        return;
    *face = (*face)->next;
    while (!*face && *family) {
        *family = (*family)->next;
        *face = *family ? (*family)->faces : nullptr;
    }
}

// The first font from family on.
void firstFont(FontFamilyRec* family, SamplerDisplayRec* d)
{
    while (family && !family->faces)
        family = family->next;
    d->family = family;
    d->face = family ? family->faces : nullptr;
    d->blend = nullptr;
}

SampleTextRec* pushSampleText(SamplerDisplayRec* d, const std::string& text, float size)
{
    auto* rec = reinterpret_cast<SampleTextRec*>(XtCalloc(1, sizeof(SampleTextRec)));
    rec->text = XtNewString(text.c_str());
    rec->size = size;
    rec->next = d->samples;
    d->samples = rec;
    return rec;
}

// The size field's size: 24 for none.
float fieldSize(FontSamplerWidget s)
{
    double size = _FSBPanelFieldSize(_FSBPanelFieldText(s->sampler.sizeTextFieldChild));
    return size > 0.0 ? static_cast<float>(size) : 24.0f;
}

// The sampler keeps positions as the 16-bit values of the display records.
const int largestPosition = 32767;

// A number the context reported (a font's own program can make it anything,
// not a number included), as a whole number within [low, high].
int bounded(double v, int low, int high)
{
    if (!(v > low))
        return low;
    if (v >= high)
        return high;
    return static_cast<int>(v);
}

void copyFromPixmap(FontSamplerWidget s, int x, int y, int width, int height)
{
    FontSamplerPart& p = s->sampler;
    if (!p.pixmap || !XtIsRealized(p.areaChild))
        return;
    XCopyArea(displayOf(s), p.pixmap, XtWindow(p.areaChild), p.gc, x, y,
              static_cast<unsigned>(width), static_cast<unsigned>(height), x, y);
}

void drawHighlight(FontSamplerWidget s)
{
    FontSamplerPart& p = s->sampler;
    SampleItemRec* item = p.highlighted;
    DPSContext ctx = contextOf(s);
    if (!item || !ctx || !p.windowGState)
        return;
    const char* font = item->blend ? item->blend->fontName : item->face->fontName;
    XDPSSetContextGState(ctx, p.windowGState);
    DPSsetrgbcolor(ctx, 1, 0, 0);
    int failed = 0;
    _DPSFShowText(ctx, item->text->text ? item->text->text : "", font, item->text->size, item->x,
                  item->y, &failed);
    DPSsetgray(ctx, 0);
}

void unhighlight(FontSamplerWidget s)
{
    SampleItemRec* item = s->sampler.highlighted;
    if (item)
        copyFromPixmap(s, item->x1 - 1, item->y1 - 1, item->x2 - item->x1 + 3,
                       item->y2 - item->y1 + 3);
    s->sampler.highlighted = nullptr;
}

void stopped(FontSamplerWidget s)
{
    s->sampler.workProc = 0;
    XtSetSensitive(s->sampler.stopButtonChild, False);
}

void ensurePixmap(FontSamplerWidget s, Dimension width, Dimension height, int depth)
{
    FontSamplerPart& p = s->sampler;
    if (!p.gc) {
        XGCValues values;
        values.graphics_exposures = False;
        p.gc = XtGetGC(reinterpret_cast<Widget>(s), GCGraphicsExposures, &values);
    }
    if (!p.pixmap)
        p.pixmap = XCreatePixmap(displayOf(s), XtWindow(p.areaChild), width, height,
                                 static_cast<unsigned>(depth));
}

// The user-space point of a device point of the area (y measured from its
// bottom edge, as the context's origin lies there).
void toUser(const float* inv, double dx, double dy, double* ux, double* uy)
{
    *ux = inv[0] * dx + inv[2] * dy + inv[4];
    *uy = inv[1] * dx + inv[3] * dy + inv[5];
}

void edges(FontSamplerWidget s, Dimension width, Dimension height, int* top, int* right)
{
    double ux, uy;
    toUser(s->sampler.invctm, width, -static_cast<double>(height), &ux, &uy);
    *right = bounded(ux, 0, largestPosition);
    *top = bounded(uy, 0, largestPosition);
}

// ---- Fonts left out ----
// A font that fails is taken out of the box's model, so each is said once:
// in one information dialog of the sampler, a line per font, which grows
// while it is up. Its texts are resources under "failedFontMessage".

enum class Failure {
    FileUnreadable,
    ProgramStops,
    ProgramRunsTooLong,
    GlyphsStop,
    GlyphsRunTooLong
};

struct FailedFontTexts {
    String dialogTitle, leftOut, fileUnreadable, programStops, programRunsTooLong, glyphsStop,
        glyphsRunTooLong;
};

#define FAILED_TEXT(name, value)                                                                   \
    {                                                                                              \
        const_cast<String>(#name), const_cast<String>("FailedFontText"), XmRString,                \
            sizeof(String), offsetof(FailedFontTexts, name), XmRString, const_cast<String>(value)  \
    }
XtResource failedFontResources[] = {
    FAILED_TEXT(dialogTitle, "Font Alert"),
    FAILED_TEXT(leftOut, "These fonts cannot be shown and are left out:"),
    FAILED_TEXT(fileUnreadable, "its font file cannot be found or read"),
    FAILED_TEXT(programStops,
                "its font program stops with an error (is the file damaged or cut short?)"),
    FAILED_TEXT(programRunsTooLong, "its font program runs too long: the server gave it up"),
    FAILED_TEXT(glyphsStop,
                "its glyphs stop with an error as they are drawn (is the file damaged?)"),
    FAILED_TEXT(glyphsRunTooLong, "its glyphs take too long to draw: the server gave them up"),
};
#undef FAILED_TEXT

// The dialog's text so far, kept with it.
void forgetText(Widget, XtPointer text, XtPointer)
{
    delete static_cast<std::string*>(text);
}

void sayFontLeftOut(FontSamplerWidget s, const std::string& fontName, Failure why)
{
    Widget sampler = reinterpret_cast<Widget>(s);
    FailedFontTexts texts{};
    XtGetSubresources(sampler, &texts, const_cast<String>("failedFontMessage"),
                      const_cast<String>("FailedFontMessage"), failedFontResources,
                      XtNumber(failedFontResources), nullptr, 0);
    const String reasons[] = {texts.fileUnreadable, texts.programStops, texts.programRunsTooLong,
                              texts.glyphsStop, texts.glyphsRunTooLong};
    // The dialog lies in a shell of its own, named after it.
    Widget dialog = XtNameToWidget(sampler, "failedFontMessage_popup.failedFontMessage");
    if (!dialog) {
        Arg args[5];
        Cardinal n = _FSBShellLookArgs(_FSBSamplerBox(s), args);
        XmString title = XmStringCreateLocalized(texts.dialogTitle);
        XtSetArg(args[n], XmNdialogTitle, title); n++;
        XtSetArg(args[n], XmNuserData, new std::string); n++;
        dialog =
            XmCreateInformationDialog(sampler, const_cast<char*>("failedFontMessage"), args, n);
        XmStringFree(title);
        XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
        XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
        XtPointer kept = nullptr;
        XtVaGetValues(dialog, XmNuserData, &kept, nullptr);
        XtAddCallback(dialog, XmNdestroyCallback, forgetText, kept);
    }
    XtPointer kept = nullptr;
    XtVaGetValues(dialog, XmNuserData, &kept, nullptr);
    std::string& text = *static_cast<std::string*>(kept);
    // A dialog the user closed starts afresh.
    if (!XtIsManaged(dialog))
        text = texts.leftOut;
    text += "\n" + fontName + ": " + reasons[static_cast<int>(why)];
    XmString message = XmStringCreateLtoR(const_cast<char*>(text.c_str()),
                                          const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    XtVaSetValues(dialog, XmNmessageString, message, nullptr);
    XmStringFree(message);
    XtManageChild(dialog);
}

// What a failed download leaves: the error name set aside before it stays
// when the font program raised none, as when the server gave it up.
const char* const noErrorYet = "FSBSamplerNoError";

void setErrorNameAside(DPSContext ctx)
{
    DPSPrintf(ctx, "\n$error /errorname /%s put\n", noErrorYet);
}

Failure downloadFailure(FontSamplerWidget s, const std::string& fontName)
{
    FSBWidget box = _FSBSamplerBox(s);
    String path =
        _FSBFindResourceFile(box, const_cast<String>(fontName.c_str()), PSResFontOutline, False);
    struct stat st;
    int fd = path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    bool readable = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (fd >= 0)
        close(fd);
    DPSContext ctx = contextOf(s);
    if (!readable || !ctx)
        return Failure::FileUnreadable;
    int none = 0;
    DPSResultRecord table[1] = {{DPSTypeBoolean, -1, reinterpret_cast<char*>(&none)}};
    DPSSetResultTable(ctx, table, 1);
    DPSPrintf(ctx, "$error /errorname get /%s eq 0 printobject 0 1 printobject flush\n",
              noErrorYet);
    DPSAwaitReturnValues(ctx);
    return none ? Failure::ProgramRunsTooLong : Failure::ProgramStops;
}

// ---- Drawing one font ----

void addItem(FontSamplerWidget s, SamplerDisplayRec* d, const SamplePendingRec& line,
             const float* outcome)
{
    FontSamplerPart& p = s->sampler;
    double advance = outcome[1], left = outcome[2], bottom = outcome[3], right = outcome[4],
           top = outcome[5];
    int width = bounded(std::ceil(advance), 0, largestPosition);
    if (width > d->columnWidth)
        d->columnWidth = width;

    // The box in the area's pixels, held to what the records keep.
    const float* m = p.ctm;
    auto* item = reinterpret_cast<SampleItemRec*>(XtCalloc(1, sizeof(SampleItemRec)));
    item->x1 = bounded(m[0] * left + m[2] * top + m[4], 0, largestPosition);
    item->y1 = bounded(m[1] * left + m[3] * top + m[5] + d->height, 0, largestPosition);
    item->x2 = bounded(std::ceil(m[0] * right + m[2] * bottom + m[4]), item->x1, largestPosition);
    item->y2 = bounded(std::ceil(m[1] * right + m[3] * bottom + m[5] + d->height), item->y1,
                       largestPosition);
    // The server has painted the pixmap when its answer came: the window
    // takes the sample from there, with a pixel to spare on every side.
    copyFromPixmap(s, item->x1 - 1, item->y1 - 1, item->x2 - item->x1 + 3, item->y2 - item->y1 + 3);
    if (SampleItemRec* lit = p.highlighted)
        if (lit->x1 <= item->x2 + 1 && item->x1 <= lit->x2 + 1 && lit->y1 <= item->y2 + 1 &&
            item->y1 <= lit->y2 + 1)
            drawHighlight(s);
    item->x = line.x;
    item->y = line.y;
    item->face = line.face;
    item->blend = line.blend;
    item->text = line.text;
    item->next = d->items;
    d->items = item;
    d->anyDrawn = True;
}

// Whether d is still the sampler's display. A font that fails makes the
// box take it out of its model and may tell the application, which may
// rebuild the model (FSBRefreshFontList) from its callback: the box ends
// its sampler's display then. A sampler the box does not know of is not
// told, and ends a display of a model gone here. d itself is not read.
bool showing(FontSamplerWidget s, const SamplerDisplayRec* d)
{
    FontSamplerPart& p = s->sampler;
    if (p.current && p.modelGeneration != _FSBSamplerBox(s)->fsb.modelGeneration)
        _FSBRefreshSampler(s);
    return p.current && p.current == d;
}

// What drawing the next font came to.
enum class Sent {
    Line,    // its line went to the server, or it could not be downloaded
    NoRoom,  // the area is full (every line sent before it read)
    Moved,   // a line sent before failed: the next font is another one now
    Ended,   // the display ended with the model it walked: d is gone
};

Sent drawNextSample(FontSamplerWidget s, SamplerDisplayRec* d)
{
    FontSamplerPart& p = s->sampler;
    if (!d->face)
        return Sent::Line;
    SampleTextRec* sample = d->samples;
    float size = sample->size;
    // A new column goes right of the widest line of the one before, and the
    // context keeps so many outcomes: both need the outcomes read first.
    if (d->pendingCount > 0) {
        int x = d->x, y = d->y, width = d->columnWidth;
        if (d->pendingCount == FSB_SAMPLER_PENDING ||
            !_FSBPlaceSample(d->top, d->right, size, &x, &y, &width) || x != d->x) {
            // A font that failed puts the display back at the face after
            // it, which the mode has still to judge.
            if (_FSBSettleSampleDisplay(s))
                return showing(s, d) ? Sent::Moved : Sent::Ended;
        }
    }
    int oldX = d->x, oldY = d->y, oldWidth = d->columnWidth;
    if (!_FSBPlaceSample(d->top, d->right, size, &d->x, &d->y, &d->columnWidth))
        return Sent::NoRoom;

    FontFamilyRec* family = d->family;
    FontFaceRec* face = d->face;
    BlendRec* blend = d->blend;
    // Where to go on, worked out before the box may take the face out of
    // its model (which reuses the face's links).
    FontFamilyRec* nextFamily = family;
    FontFaceRec* nextFace = face;
    BlendRec* nextBlend = blend;
    nextFont(&nextFamily, &nextFace, &nextBlend);
    FontFamilyRec* afterFamily = family;
    FontFaceRec* afterFace = face->next;
    while (!afterFace && afterFamily) {
        afterFamily = afterFamily->next;
        afterFace = afterFamily ? afterFamily->faces : nullptr;
    }

    // A font the box has to send and that fails is said here, unless it is
    // the one the box shows, which the box tells of itself.
    const bool sends =
        contextOf(s) && !face->resident && !_FSBFontDefined(_FSBSamplerBox(s), face->fontName);
    const bool boxTells = face == _FSBSamplerBox(s)->fsb.previewFace;
    const std::string fontName = face->fontName;
    if (sends)
        setErrorNameAside(contextOf(s));
    Boolean downloaded = _FSBDownloadFontIfNecessary(face, p.fontSelectionBox);
    if (!downloaded && sends && !boxTells)
        sayFontLeftOut(s, fontName, downloadFailure(s, fontName));
    if (!showing(s, d))
        return Sent::Ended;
    if (!downloaded) {
        d->x = oldX;
        d->y = oldY;
        d->columnWidth = oldWidth;
        d->family = afterFamily;
        d->face = afterFace;
        d->blend = nullptr;
        return Sent::Line;
    }
    SamplePendingRec& line = d->pending[d->pendingCount++];
    line.x = d->x;
    line.y = d->y;
    line.oldX = oldX;
    line.oldY = oldY;
    line.oldWidth = oldWidth;
    line.face = face;
    line.blend = blend;
    line.text = sample;
    line.afterFamily = afterFamily;
    line.afterFace = afterFace;
    _FSBDrawSampleLine(contextOf(s), p.pixmapGState, sample->text ? sample->text : "",
                       blend ? blend->fontName : face->fontName, size, d->x, d->y);
    d->family = nextFamily;
    d->face = nextFace;
    d->blend = nextBlend;
    return Sent::Line;
}

// ---- The work procedures, one per mode ----

FontSamplerWidget samplerOf(XtPointer data)
{
    return reinterpret_cast<FontSamplerWidget>(data);
}

// Whether a font is left to draw, once the outcomes of the lines sent are
// read (a font that failed puts the display back to the font after it).
enum class Left { Fonts, AllDrawn, Ended };

Left fontsLeft(FontSamplerWidget s, SamplerDisplayRec* d)
{
    if (d->face)
        return Left::Fonts;
    _FSBSettleSampleDisplay(s);
    if (!showing(s, d))
        return Left::Ended;
    return d->face ? Left::Fonts : Left::AllDrawn;
}

Boolean done(FontSamplerWidget s, XmString message)
{
    _FSBSettleSampleDisplay(s);
    if (message)
        setLabel(s, message);
    stopped(s);
    return True;
}

// Each returns True when its display is over; a display that ended with
// the model it walked was stopped by its ending.
Boolean displayAll(XtPointer data)
{
    FontSamplerWidget s = samplerOf(data);
    SamplerDisplayRec* d = s->sampler.current;
    if (!showing(s, d))
        return True;
    if (!d->started) {
        d->started = True;
        firstFont(_FSBSamplerBox(s)->fsb.db.families, d);
        if (!d->face)
            return done(s, s->sampler.noFontMessage);
    }
    Left left = fontsLeft(s, d);
    if (left != Left::Fonts)
        return left == Left::Ended ? True : done(s, nullptr);
    Sent sent = drawNextSample(s, d);
    if (sent == Sent::Ended)
        return True;
    return sent == Sent::NoRoom ? done(s, s->sampler.noRoomMessage) : False;
}

Boolean displaySelected(XtPointer data)
{
    FontSamplerWidget s = samplerOf(data);
    SamplerDisplayRec* d = s->sampler.current;
    if (!showing(s, d))
        return True;
    FontSelectionBoxPart& f = _FSBSamplerBox(s)->fsb;
    d->started = True;
    d->family = f.currentFamily;
    d->face = f.currentFace;
    d->blend = f.currentBlend;
    if (!d->face)
        return done(s, s->sampler.noSelectedFontMessage);
    Sent sent = drawNextSample(s, d);
    if (sent == Sent::Ended)
        return True;
    return done(s, sent == Sent::NoRoom ? s->sampler.noRoomMessage : nullptr);
}

Boolean displayFamily(XtPointer data)
{
    FontSamplerWidget s = samplerOf(data);
    SamplerDisplayRec* d = s->sampler.current;
    if (!showing(s, d))
        return True;
    if (!d->started) {
        d->started = True;
        FontFamilyRec* family = _FSBSamplerBox(s)->fsb.currentFamily;
        if (!family)
            return done(s, s->sampler.noSelectedFamilyMessage);
        if (!family->faces)
            return done(s, s->sampler.noFamilyFontMessage);
        d->family = family;
        d->face = family->faces;
        d->blend = nullptr;
    }
    FontFamilyRec* family = d->family;
    Left left = fontsLeft(s, d);
    if (left != Left::Fonts)
        return left == Left::Ended ? True : done(s, nullptr);
    // Whether anything was drawn is known once the lines sent are read,
    // which a full area has done.
    Sent sent = drawNextSample(s, d);
    if (sent == Sent::Ended)
        return True;
    if (sent == Sent::NoRoom)
        return done(s, d->anyDrawn ? nullptr : s->sampler.noRoomMessage);
    // Past the family's last font the next one lies in another family.
    if (d->family != family) {
        _FSBSettleSampleDisplay(s);
        if (!showing(s, d))
            return True;
    }
    return d->family != family ? done(s, nullptr) : False;
}

std::string filterName(FontFaceRec* face, BlendRec* blend)
{
    std::string text = face->fullName ? face->fullName : "";
    if (blend)
        text += std::string(" ") + blend->blendName;
    return text;
}

void readFilters(FontSamplerWidget s)
{
    FontSamplerPart& p = s->sampler;
    int rows = _FSBFilterCount();
    for (int i = 0; i < rows; i++)
        p.filterFlags[i] =
            _FSBFilters[i].words[0] && XmToggleButtonGadgetGetState(p.filterWidgets[i]);
    XtFree(p.filterText);
    p.filterText = XmTextFieldGetString(p.filterTextChild);
}

Boolean displayFilter(XtPointer data)
{
    FontSamplerWidget s = samplerOf(data);
    FontSamplerPart& p = s->sampler;
    SamplerDisplayRec* d = p.current;
    if (!showing(s, d))
        return True;
    if (!d->started) {
        d->started = True;
        firstFont(_FSBSamplerBox(s)->fsb.db.families, d);
        p.filtersChanged = True;
    }
    Left left = fontsLeft(s, d);
    if (left != Left::Fonts)
        return left == Left::Ended ? True : done(s, d->anyDrawn ? nullptr : p.noMatchMessage);
    if (p.filtersChanged) {
        readFilters(s);
        p.filtersChanged = False;
    }
    if (!_FSBFontPassesFilters(filterName(d->face, d->blend).c_str(), p.filterFlags,
                               p.filterText)) {
        nextFont(&d->family, &d->face, &d->blend);
        return False;
    }
    Sent sent = drawNextSample(s, d);
    if (sent == Sent::Ended)
        return True;
    return sent == Sent::NoRoom ? done(s, d->anyDrawn ? nullptr : p.noRoomMessage) : False;
}

XmString noBoxMessage(FontSamplerWidget s)
{
    FontSamplerPart& p = s->sampler;
    if (XmToggleButtonGadgetGetState(p.selectedToggleChild))
        return p.noSelectedFontMessage;
    if (XmToggleButtonGadgetGetState(p.selectedFamilyToggleChild))
        return p.noSelectedFamilyMessage;
    if (XmToggleButtonGadgetGetState(p.filterToggleChild))
        return p.noMatchMessage;
    return p.noFontMessage;
}

// The first Display points the box's context at the area's window and at
// the backing pixmap and keeps a graphics state for each.
bool captureStates(FontSamplerWidget s, Dimension height, int depth)
{
    FontSamplerPart& p = s->sampler;
    DPSContext ctx = contextOf(s);
    if (!ctx)
        return false;
    if (p.windowGState)
        return true;
    FontSelectionBoxPart& f = _FSBSamplerBox(s)->fsb;
    if (f.previewGState)
        XDPSSetContextGState(ctx, f.previewGState);
    Screen* screen = XtScreen(p.areaChild);
    unsigned int flags = XDPSContextScreenDepth | XDPSContextDrawable;
    XDPSSetContextParameters(ctx, screen, depth, XtWindow(p.areaChild), height, nullptr, nullptr,
                             flags);
    DPSsetgray(ctx, 0);
    XDPSCaptureContextGState(ctx, &p.windowGState);
    _DPSFGetCTM(ctx, p.ctm, p.invctm);
    XDPSSetContextParameters(ctx, screen, depth, p.pixmap, height, nullptr, nullptr, flags);
    DPSsetgray(ctx, 0);
    XDPSCaptureContextGState(ctx, &p.pixmapGState);
    return true;
}

void clearBoth(FontSamplerWidget s)
{
    FontSamplerPart& p = s->sampler;
    DPSContext ctx = contextOf(s);
    XDPSSetContextGState(ctx, p.windowGState);
    _DPSFClearWindow(ctx);
    XDPSSetContextGState(ctx, p.pixmapGState);
    _DPSFClearWindow(ctx);
}

}  // namespace

bool _FSBSettleSampleDisplay(FontSamplerWidget s)
{
    SamplerDisplayRec* d = s->sampler.current;
    if (!d || d->pendingCount == 0)
        return false;
    int count = d->pendingCount;
    d->pendingCount = 0;
    float outcomes[FSB_SAMPLER_PENDING * FSB_SAMPLE_VALUES];
    _FSBReadSampleLines(contextOf(s), count, outcomes);
    for (int i = 0; i < count; i++) {
        const SamplePendingRec& line = d->pending[i];
        const float* outcome = outcomes + i * FSB_SAMPLE_VALUES;
        if (outcome[0] == 0) {
            addItem(s, d, line, outcome);
            continue;
        }
        // Not tried, and no line before it failed: the answer did not come.
        if (outcome[0] != FSB_SAMPLE_FAILED && outcome[0] != FSB_SAMPLE_GIVEN_UP)
            return false;
        FontSelectionBoxPart& f = _FSBSamplerBox(s)->fsb;
        const bool boxTells =
            line.blend ? line.blend == f.previewBlend : line.face == f.previewFace;
        const std::string fontName = line.blend ? line.blend->fontName : line.face->fontName;
        const Failure why =
            outcome[0] == FSB_SAMPLE_GIVEN_UP ? Failure::GlyphsRunTooLong : Failure::GlyphsStop;
        // Its place goes to the face after it; the lines sent after it
        // were not drawn and are sent again from there.
        d->x = line.oldX;
        d->y = line.oldY;
        if (line.x != line.oldX)
            d->columnWidth = line.oldWidth;
        d->family = line.afterFamily;
        d->face = line.afterFace;
        d->blend = nullptr;
        // A blend that fails goes alone, not its face.
        if (line.blend)
            _FSBFlushBlend(s->sampler.fontSelectionBox, line.face, line.blend);
        else
            _FSBFlushFont(s->sampler.fontSelectionBox, line.face);
        if (!boxTells)
            sayFontLeftOut(s, fontName, why);
        return true;
    }
    return false;
}

void _FSBFreeSampleDisplay(FontSamplerWidget s)
{
    FontSamplerPart& p = s->sampler;
    p.highlighted = nullptr;
    SamplerDisplayRec* d = p.current;
    if (!d)
        return;
    for (SampleItemRec* item = d->items; item;) {
        SampleItemRec* next = item->next;
        XtFree(reinterpret_cast<char*>(item));
        item = next;
    }
    for (SampleTextRec* text = d->samples; text;) {
        SampleTextRec* next = text->next;
        XtFree(text->text);
        XtFree(reinterpret_cast<char*>(text));
        text = next;
    }
    XtFree(reinterpret_cast<char*>(d));
    p.current = nullptr;
}

void _FSBStartSampleDisplay(FontSamplerWidget s)
{
    FontSamplerPart& p = s->sampler;
    if (p.workProc)
        XtRemoveWorkProc(p.workProc);
    p.workProc = 0;
    _FSBFreeSampleDisplay(s);
    setLabelText(s, " ");
    if (!XtIsRealized(p.areaChild))
        return;
    if (!p.fontSelectionBox) {
        // The box is gone: the sampler says what it says of a box without
        // fonts in the mode chosen.
        setLabel(s, noBoxMessage(s));
        XtSetSensitive(p.stopButtonChild, False);
        return;
    }

    Dimension width = 0, height = 0;
    int depth = 0;
    XtVaGetValues(p.areaChild, XmNwidth, &width, XmNheight, &height, XmNdepth, &depth, nullptr);
    ensurePixmap(s, width, height, depth);
    if (!captureStates(s, height, depth))
        return;

    auto* d = reinterpret_cast<SamplerDisplayRec*>(XtCalloc(1, sizeof(SamplerDisplayRec)));
    d->sampler = reinterpret_cast<Widget>(s);
    d->height = height;
    d->depth = depth;
    edges(s, width, height, &d->top, &d->right);
    d->x = 5;
    d->y = d->top;
    p.current = d;
    p.modelGeneration = _FSBSamplerBox(s)->fsb.modelGeneration;
    pushSampleText(d, _FSBPanelFieldText(p.textChild), fieldSize(s));

    p.displaying = True;
    clearBoth(s);
    _FSBStartSampleLines(contextOf(s));
    XtSetSensitive(p.stopButtonChild, True);

    XtWorkProc proc = nullptr;
    if (XmToggleButtonGadgetGetState(p.allToggleChild))
        proc = displayAll;
    else if (XmToggleButtonGadgetGetState(p.selectedToggleChild))
        proc = displaySelected;
    else if (XmToggleButtonGadgetGetState(p.selectedFamilyToggleChild))
        proc = displayFamily;
    else if (XmToggleButtonGadgetGetState(p.filterToggleChild))
        proc = displayFilter;
    if (proc)
        p.workProc =
            XtAppAddWorkProc(XtWidgetToApplicationContext(reinterpret_cast<Widget>(s)), proc, s);
    else
        XtSetSensitive(p.stopButtonChild, False);
}

void _FSBStopSampleDisplay(FontSamplerWidget s)
{
    FSBCancelSampler(reinterpret_cast<Widget>(s));
    XtSetSensitive(s->sampler.stopButtonChild, False);
}

void _FSBDismissSampler(FontSamplerWidget s)
{
    Widget parent = XtParent(reinterpret_cast<Widget>(s));
    if (XtIsShell(parent))
        XtPopdown(parent);
    _FSBStopSampleDisplay(s);
    XtCallCallbackList(reinterpret_cast<Widget>(s), s->sampler.dismissCallback, nullptr);
}

void _FSBResetFilters(FontSamplerWidget s)
{
    FontSamplerPart& p = s->sampler;
    int rows = _FSBFilterCount();
    for (int i = 0; i < rows; i++)
        if (_FSBFilters[i].words[0])
            XmToggleButtonGadgetSetState(p.filterWidgets[i], False, False);
    p.resettingFilters = True;
    XmTextFieldSetString(p.filterTextChild, const_cast<char*>(""));
    p.resettingFilters = False;
    p.filtersChanged = True;
}

void _FSBFilterChanged(FontSamplerWidget s)
{
    FontSamplerPart& p = s->sampler;
    p.filtersChanged = True;
    if (p.resettingFilters || XmToggleButtonGadgetGetState(p.filterToggleChild))
        return;
    XmToggleButtonGadgetSetState(p.filterToggleChild, True, True);
    for (Widget t : {p.allToggleChild, p.selectedToggleChild, p.selectedFamilyToggleChild})
        XmToggleButtonGadgetSetState(t, False, False);
}

void _FSBSampleTextChanged(FontSamplerWidget s)
{
    FontSamplerPart& p = s->sampler;
    if (p.current)
        pushSampleText(p.current, _FSBPanelFieldText(p.textChild), fieldSize(s));
}

void _FSBSamplerSizeChanged(FontSamplerWidget s)
{
    FontSamplerPart& p = s->sampler;
    std::string text = _FSBPanelFieldText(p.sizeTextFieldChild);
    std::string largest = _FSBPanelBoundedSizeText(text);
    if (!largest.empty()) {
        // Writing the field calls this again with the bounded size.
        _FSBWritePanelSizeField(p.sizeTextFieldChild, &p.writingSizeField, largest.c_str());
        return;
    }
    _FSBShowPanelSizeEntry(p.sizeOptionMenuChild, p.sizeMenu, p.otherSizeButton, text.c_str());
    if (p.current)
        pushSampleText(p.current, _FSBPanelFieldText(p.textChild), fieldSize(s));
}

void _FSBSamplerSizeVerify(FontSamplerWidget s, XmTextVerifyCallbackStruct* cbs)
{
    if (s->sampler.writingSizeField || !cbs->text || cbs->text->length <= 0 || !cbs->text->ptr)
        return;
    std::string present = _FSBPanelFieldText(s->sampler.sizeTextFieldChild);
    if (!_FSBPanelSizeInsertionAccepted(present.c_str(), cbs->startPos, cbs->endPos, cbs->text->ptr,
                                        cbs->text->length))
        cbs->doit = False;
}

void _FSBSamplerSizeEntry(FontSamplerWidget s, Widget entry)
{
    FontSamplerPart& p = s->sampler;
    _FSBWritePanelSizeField(p.sizeTextFieldChild, &p.writingSizeField,
                            _FSBPanelSizeEntryText(entry).c_str());
}

void _FSBSamplerExpose(FontSamplerWidget s, XEvent* event)
{
    showing(s, s->sampler.current);
    if (!s->sampler.displaying || !event || event->type != Expose)
        return;
    const XExposeEvent& e = event->xexpose;
    copyFromPixmap(s, e.x, e.y, e.width, e.height);
    drawHighlight(s);
}

void _FSBSamplerClick(FontSamplerWidget s, XEvent* event)
{
    FontSamplerPart& p = s->sampler;
    if (!event || event->type != ButtonPress || !showing(s, p.current))
        return;
    int x = event->xbutton.x, y = event->xbutton.y;
    SampleItemRec* item = p.current->items;
    while (item && !(item->x1 <= x && x <= item->x2 && item->y1 <= y && y <= item->y2))
        item = item->next;
    if (!item || item == p.highlighted)
        return;
    unhighlight(s);
    p.highlighted = item;
    drawHighlight(s);
    std::string label = filterName(item->face, item->blend);
    setLabelText(s, label.c_str());
    _FSBSetCurrentFont(p.fontSelectionBox,
                       item->blend ? item->blend->fontName : item->face->fontName);
}

namespace {

// Points a captured graphics state at a drawable of the new height.
void repoint(FontSamplerWidget s, int gstate, Drawable drawable, int height, int depth)
{
    DPSContext ctx = contextOf(s);
    XDPSSetContextGState(ctx, gstate);
    XDPSSetContextParameters(ctx, XtScreen(s->sampler.areaChild), depth, drawable, height, nullptr,
                             nullptr, XDPSContextScreenDepth | XDPSContextDrawable);
    _DPSFReclip(ctx);
    if (drawable == XtWindow(s->sampler.areaChild))
        _DPSFGetCTM(ctx, s->sampler.ctm, s->sampler.invctm);
    XDPSUpdateContextGState(ctx, gstate);
    _DPSFClearWindow(ctx);
}

}  // namespace

void _FSBSamplerClipConfigured(FontSamplerWidget s)
{
    FontSamplerPart& p = s->sampler;
    showing(s, p.current);
    // The lines still drawing move with the others.
    _FSBSettleSampleDisplay(s);
    Dimension clipWidth = 0, clipHeight = 0, width = 0, height = 0;
    XtVaGetValues(p.clipWidget, XmNwidth, &clipWidth, XmNheight, &clipHeight, nullptr);
    XtVaGetValues(p.areaChild, XmNwidth, &width, XmNheight, &height, nullptr);
    int newWidth = clipWidth - 2 > p.minimumWidth ? clipWidth - 2 : p.minimumWidth;
    int newHeight = clipHeight - 2 > p.minimumHeight ? clipHeight - 2 : p.minimumHeight;
    if (newWidth == width && newHeight == height)
        return;
    XtVaSetValues(p.areaChild, XmNwidth, newWidth, XmNheight, newHeight, nullptr);
    if (!p.pixmap || !XtIsRealized(p.areaChild))
        return;

    int depth = 0;
    Pixel background = 0;
    XtVaGetValues(p.areaChild, XmNdepth, &depth, XmNbackground, &background, nullptr);
    Display* dpy = displayOf(s);
    Pixmap old = p.pixmap;
    p.pixmap = XCreatePixmap(dpy, XtWindow(p.areaChild), static_cast<unsigned>(newWidth),
                             static_cast<unsigned>(newHeight), static_cast<unsigned>(depth));

    DPSContext ctx = contextOf(s);
    if (ctx && p.windowGState) {
        int oldTop = 0, oldRight = 0;
        edges(s, width, height, &oldTop, &oldRight);
        repoint(s, p.windowGState, XtWindow(p.areaChild), newHeight, depth);
        repoint(s, p.pixmapGState, p.pixmap, newHeight, depth);
        // Both are cleared through the context first, so that its painting
        // is over before the old pixmap is copied in.
        DPSWaitContext(ctx);
        if (SamplerDisplayRec* d = p.current) {
            int top = 0, right = 0;
            edges(s, static_cast<Dimension>(newWidth), static_cast<Dimension>(newHeight), &top,
                  &right);
            int shift = top - oldTop;
            d->top = top;
            d->right = right;
            d->y += shift;
            d->height = newHeight;
            for (SampleItemRec* item = d->items; item; item = item->next)
                item->y += shift;
        }
    }

    XGCValues values;
    values.foreground = background;
    GC fill = XCreateGC(dpy, p.pixmap, GCForeground, &values);
    XFillRectangle(dpy, p.pixmap, fill, 0, 0, static_cast<unsigned>(newWidth),
                   static_cast<unsigned>(newHeight));
    XFreeGC(dpy, fill);
    XCopyArea(dpy, old, p.pixmap, p.gc, 0, 0, width, height, 0, 0);
    XFreePixmap(dpy, old);
    copyFromPixmap(s, 0, 0, newWidth, newHeight);
    drawHighlight(s);
}

void _FSBRefreshSampler(FontSamplerWidget s)
{
    FontSamplerPart& p = s->sampler;
    if (p.workProc)
        XtRemoveWorkProc(p.workProc);
    stopped(s);
    _FSBFreeSampleDisplay(s);
    if (p.windowGState && contextOf(s))
        clearBoth(s);
}

void _FSBLeaveSamplerContext(FontSamplerWidget s, DPSContext old)
{
    FontSamplerPart& p = s->sampler;
    if (p.workProc)
        XtRemoveWorkProc(p.workProc);
    stopped(s);
    // The outcomes of the lines sent there are not read: the display goes
    // with them, and what the area showed.
    _FSBFreeSampleDisplay(s);
    p.displaying = False;
    if (XtIsRealized(p.areaChild))
        XClearArea(displayOf(s), XtWindow(p.areaChild), 0, 0, 0, 0, False);
    if (old) {
        if (p.windowGState)
            XDPSFreeContextGState(old, p.windowGState);
        if (p.pixmapGState)
            XDPSFreeContextGState(old, p.pixmapGState);
    }
    p.windowGState = p.pixmapGState = 0;
}

void _FSBSamplerLoseBox(FontSamplerWidget s)
{
    _FSBLeaveSamplerContext(s, contextOf(s));
    s->sampler.fontSelectionBox = nullptr;
    if (!s->core.being_destroyed)
        setLabelText(s, " ");
}

void _FSBSamplerForgetBlendIn(FontSamplerWidget s, BlendRec* blend)
{
    FontSamplerPart& p = s->sampler;
    _FSBSettleSampleDisplay(s);
    SamplerDisplayRec* d = p.current;
    if (!d)
        return;
    for (SampleItemRec** link = &d->items; *link;) {
        SampleItemRec* item = *link;
        if (item->blend != blend) {
            link = &item->next;
            continue;
        }
        if (item == p.highlighted)
            p.highlighted = nullptr;
        *link = item->next;
        XtFree(reinterpret_cast<char*>(item));
    }
    if (d->blend == blend && d->face)
        nextFont(&d->family, &d->face, &d->blend);
}
