#include "FontPreview.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DiscFile.h"
#include "ErrorDialogManager.h"
#include "FontNames.h"
#include "FontPreviewTables.h"
#include "PfaConversion.h"
#include "PreviewLocation.h"
#include "PreviewWraps.h"
#include "PrinterChoosers.h"
#include "PrinterList.h"
#include "QenApp.h"
#include "ReplaceFile.h"
#include "ReplyWord.h"
#include "ScratchFile.h"
#include "ScriptDirectory.h"
#include "SetItem.h"
#include "ShellCommand.h"
#include "ShellQuote.h"
#include "UserLookup.h"
#include "WindowFrame.h"
#include "XDPSClient.h"
#include "XDPSShare.h"
#include "dpsfontpanelwraps.h"

namespace {

const int defaultSize = 36;
// Where the row of glyphs starts, in user space: the context puts the origin
// 100 pixels below the drawing area's top-left corner, and a point is a
// pixel. The row stands in the middle of the area's height, or at its top
// when the area is lower than the row, which reaches this far above and
// below its baseline, in ems, whatever the font.
const float rowX = 4.0f;
const int originOffset = 100;
const double rowAscent = 1.0;
const double rowDescent = 0.35;
const int rowMargin = 4;
// The area's first size: a row at the scroll bar's largest size fits it.
const int firstAreaWidth = 640;
const int firstAreaHeight = 82;
// How long the dialog is waited for to come up while a font loads; a
// window manager that takes longer finds it drawn once the font is in.
const unsigned long drawnWaitMs = 3000;

// The pixels a row of glyphs at size takes from top to bottom, margins included.
int rowHeight(int size)
{
    return static_cast<int>((rowAscent + rowDescent) * size + 0.999) + 2 * rowMargin;
}

const char* const errorTitle = "Preview Error";
const char* const printErrorTitle = "Print Error";

// A new[] string of SetItem's as a std::string ("" for none).
std::string take(char* text)
{
    std::string copy = text ? text : "";
    delete[] text;
    return copy;
}

std::string format(const char* pattern, const std::string& value)
{
    std::string text(strlen(pattern) + value.size() + 1, '\0');
    int n = snprintf(&text[0], text.size(), pattern, value.c_str());
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

// A preview copy holds a font, a few hundred kilobytes at most; anything
// much larger is no font, and is refused before it is read.
const off_t kMaxPreviewCopyBytes = 8 * 1024 * 1024;

// Copies up to `size` bytes from one descriptor to the other a block at a
// time; false with errno set when a read or write fails.
bool copyBlocks(int in, int out, off_t size)
{
    char block[64 * 1024];
    while (size > 0) {
        ssize_t n = read(in, block, static_cast<size_t>(std::min<off_t>(size, sizeof block)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0; // the file got shorter: what there was is copied
        if (!WriteAll(out, block, static_cast<size_t>(n)))
            return false;
        size -= n;
    }
    return true;
}

// The preview copy as the disc holds it, copied into a file of our own
// (it must be a regular file inside the disc, no larger than a font can
// be, and is read no further than its size), with the size and owner of
// the disc's file.
bool copyFromDisc(const std::string& mountDir, const std::string& path, ScratchFile* copy,
                  off_t* size, uid_t* owner, std::string* key, std::string* reason)
{
    int in = OpenDiscFile(mountDir, path, size, reason);
    if (in < 0)
        return false;
    struct stat st;
    if (fstat(in, &st) != 0) {
        *reason = strerror(errno);
        close(in);
        return false;
    }
    if (*size > kMaxPreviewCopyBytes) {
        *reason = "It holds " + std::to_string(static_cast<long long>(*size)) +
                  " bytes, more than a font can (" +
                  std::to_string(static_cast<long long>(kMaxPreviewCopyBytes / (1024 * 1024))) +
                  " MB at most).";
        close(in);
        return false;
    }
    *owner = st.st_uid;
    *key = path + "\n" + std::to_string(static_cast<long long>(st.st_size)) + "\n" +
           std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + "." +
           std::to_string(static_cast<long long>(st.st_mtim.tv_nsec));
    if (!copy->made()) {
        *reason = std::string("cannot make a temporary file: ") + strerror(copy->error());
        close(in);
        return false;
    }
    int out = open(copy->path().c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    bool written = out >= 0 && copyBlocks(in, out, *size);
    int error = errno;
    close(in);
    if (out >= 0 && close(out) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        *reason = copy->path() + ": " + strerror(error);
    return written;
}

// On an agent's display a context waits after each wrap, so that Xlib
// drawing after it comes after its painting. The previewer's wraps that go
// together do not wait each on its own: what they draw is waited for once.
class OneWait {
  public:
    explicit OneWait(DPSContext ctx) : _ctx(ctx), _sync(DPSGetWrapSynchronization(ctx))
    {
        DPSSetWrapSynchronization(_ctx, 0);
    }
    ~OneWait() { DPSSetWrapSynchronization(_ctx, _sync); }
    OneWait(const OneWait&) = delete;
    OneWait& operator=(const OneWait&) = delete;
    // After the wraps that draw.
    void wait()
    {
        if (_sync)
            DPSWaitContext(_ctx);
    }

  private:
    DPSContext _ctx;
    int _sync;
};

} // namespace

FontPreview::FontPreview(const char* name, QenApp* app)
    : UIComponent(name), _app(app), _reply(0), _sizeLabel(nullptr), _sizeField(nullptr),
      _scrollBar(nullptr), _sampleWindow(nullptr), _drawingArea(nullptr), _drawingWindow(0),
      _gc(nullptr), _sampleLabel(nullptr), _printerChooser(nullptr), _printButton(nullptr),
      _context(nullptr), _downloadProcedureSent(false), _macPreview(false), _macName(nullptr),
      _loading(false), _exposedWhileLoading(false), _loadWaitOver(false), _areaResized(false),
      _resources{nullptr, nullptr}
{
}

FontPreview::~FontPreview()
{
    // The dialog shell goes with its dialog; the context lives to the end
    // of the process with the connection it draws through.
    if (_w) {
        Widget shell = XtParent(_w);
        if (_gc)
            XFreeGC(XtDisplay(_w), _gc);
        XtRemoveAllCallbacks(_drawingArea, XmNexposeCallback);
        XtDestroyWidget(shell);
    }
}

void FontPreview::initialize(Widget parent)
{
    createDialog(parent);
    // A form, so that the sample's area takes whatever room the dialog is
    // given; the rows below it keep their height.
    Widget rc = XtVaCreateManagedWidget("rc", xmFormWidgetClass, _w, nullptr);
    createSampleArea(rc);
    createSizeArea(rc);
    Widget separator = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, rc, nullptr);
    createPrinterArea(rc);
    attachAreas(separator);

    // The dialog is not managed yet, so it is realized on its own: the
    // context needs the drawing area's window from the start.
    XtRealizeWidget(XtParent(_w));
    XtRealizeWidget(_w);
    _drawingWindow = XtWindow(_drawingArea);
    _gc = XCreateGC(XtDisplay(_w), _drawingWindow, 0, nullptr);
    if (_app->hasDisplayPostScript())
        createContext();
    else
        disableDrawing();
}

void FontPreview::createDialog(Widget parent)
{
    Arg args[2];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    XtSetArg(args[n], XmNdefaultButtonType, XmDIALOG_NONE); n++;
    _w = XmCreateInformationDialog(parent, const_cast<char*>("fontpreviewdialog"), args, n);
    installDestroyHandler();
    XtUnmanageChild(XmMessageBoxGetChild(_w, XmDIALOG_HELP_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(_w, XmDIALOG_OK_BUTTON));
    readResources();
}

// getResources hands the toolkit the object as the base of the offsets.
void FontPreview::readResources()
{
    const Cardinal base =
        static_cast<Cardinal>(reinterpret_cast<char*>(&_resources) - reinterpret_cast<char*>(this));
    XtResource table[] = {
        {const_cast<char*>("noDPSExtention"), const_cast<char*>("NoDPSExtention"), XmRString,
         sizeof(char*), base + Cardinal(offsetof(Resources, noDPSExtention)), XmRString,
         const_cast<char*>("No DPS Extension")},
        {const_cast<char*>("cantPreviewOblique"), const_cast<char*>("CantPreviewOblique"),
         XmRString, sizeof(char*), base + Cardinal(offsetof(Resources, cantPreviewOblique)),
         XmRString, const_cast<char*>("Can't Preview Oblique Fonts")},
    };
    getResources(table, XtNumber(table));
}

// The label naming the sample, and the area the glyphs are drawn in: in a
// window that scrolls when the row is higher than the dialog can grow.
void FontPreview::createSampleArea(Widget parent)
{
    _sampleLabel = XtVaCreateManagedWidget(
        "fontwidget_label", xmLabelWidgetClass, parent, XmNalignment, XmALIGNMENT_BEGINNING,
        XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
        XmATTACH_FORM, nullptr);
    _sampleWindow = XtVaCreateManagedWidget(
        "sampleWindow", xmScrolledWindowWidgetClass, parent, XmNscrollingPolicy, XmAUTOMATIC,
        XmNscrollBarDisplayPolicy, XmAS_NEEDED, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
        _sampleLabel, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
        nullptr);
    // Wide enough from the start for a good part of the row.
    _drawingArea = XtVaCreateManagedWidget("fontwidget", xmDrawingAreaWidgetClass, _sampleWindow,
                                           XmNwidth, firstAreaWidth, XmNheight, firstAreaHeight,
                                           XmNresizePolicy, XmRESIZE_NONE, nullptr);
    XtAddEventHandler(_sampleWindow, StructureNotifyMask, False, sampleWindowResizedHandler, this);
}

// From the bottom up: the printer row, the separator, the size row; the
// sample's window takes the rest.
void FontPreview::attachAreas(Widget separator)
{
    Widget sizeForm = XtParent(_sizeField);
    Widget printerForm = XtParent(_printButton);
    XtVaSetValues(printerForm, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtVaSetValues(separator, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, printerForm,
                  XmNbottomOffset, 4, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtVaSetValues(sizeForm, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, separator,
                  XmNbottomOffset, 4, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtVaSetValues(_sampleWindow, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sizeForm,
                  XmNbottomOffset, 4, nullptr);
}

// "Size:", the size field and, beside it, the scroll bar that steps it.
void FontPreview::createSizeArea(Widget parent)
{
    Widget form = XtVaCreateManagedWidget("formX", xmFormWidgetClass, parent, nullptr);
    _sizeLabel = XtVaCreateManagedWidget(
        "size_label", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
        XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    _sizeField = XtVaCreateManagedWidget(
        "display_size_tf", xmTextFieldWidgetClass, form, XmNcolumns, 3, XmNmaxLength, 3,
        XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
        _sizeLabel, XmNleftOffset, 4, nullptr);
    Dimension fieldHeight = 0;
    XtVaGetValues(_sizeField, XmNheight, &fieldHeight, nullptr);
    _scrollBar = XtVaCreateManagedWidget(
        "scrollbar", xmScrollBarWidgetClass, form, XmNorientation, XmVERTICAL, XmNheight,
        fieldHeight > 2 ? fieldHeight - 2 : fieldHeight, XmNtopAttachment, XmATTACH_FORM,
        XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, _sizeField, nullptr);
    XtAddCallback(_sizeField, XmNvalueChangedCallback, sizeTypedCallback, this);
    // Every move of the slider, whichever way it is made, shows its size.
    for (const char* moved : {XmNincrementCallback, XmNdecrementCallback, XmNdragCallback,
                              XmNpageIncrementCallback, XmNpageDecrementCallback,
                              XmNtoTopCallback, XmNtoBottomCallback, XmNvalueChangedCallback})
        XtAddCallback(_scrollBar, moved, incDecCallback, this);
}

// The printer chooser and Print Font Sample.
void FontPreview::createPrinterArea(Widget parent)
{
    Widget form = XtVaCreateManagedWidget("printerform", xmFormWidgetClass, parent, nullptr);
    int count = 0;
    char** names = GetPrinterNames(&count);
    _printerChooser = CreatePrinterComboBox(form, names, count);
    XtVaSetValues(_printerChooser, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(_printerChooser);
    _printButton = XtVaCreateManagedWidget(
        "printSample", xmPushButtonWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
        XmNtopOffset, 3, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, _printerChooser,
        XmNleftOffset, 10, nullptr);
    XtAddCallback(_printButton, XmNactivateCallback, printCallback, this);
}

void FontPreview::createContext()
{
    _context = XDPSCreateSimpleContext(XtDisplay(_w), _drawingWindow, _gc, 0, originOffset,
                                       DPSDefaultTextBackstop, DPSDefaultErrorProc, nullptr);
    if (!_context) {
        disableDrawing();
        return;
    }
    DPSSetContext(_context);
    XtAddCallback(_drawingArea, XmNexposeCallback, redisplayCallback, this);
    XtAddCallback(_sizeField, XmNactivateCallback, resizedCallback, this);
    for (const char* moved : {XmNincrementCallback, XmNdecrementCallback, XmNdragCallback,
                              XmNpageIncrementCallback, XmNpageDecrementCallback,
                              XmNtoTopCallback, XmNtoBottomCallback, XmNvalueChangedCallback})
        XtAddCallback(_scrollBar, moved, resizedCallback, this);
}

// Nothing can be drawn: the user is told, and the size and print controls
// are out of use.
void FontPreview::disableDrawing()
{
    fprintf(stderr, "%s\n", _resources.noDPSExtention);
    for (Widget w : {_sizeLabel, _sizeField, _scrollBar, _printerChooser, _printButton})
        XtSetSensitive(w, False);
}

void FontPreview::postError(const char* title, const std::string& text)
{
    theErrorDialogManager->post(text.c_str(), &_reply, setChoice1);
    theErrorDialogManager->title(title);
}

void FontPreview::CreateMessageAndSetFont(SetItem* item)
{
    PreviewItemNames names;
    names.dir = take(item->get_dir());
    names.file = take(item->get_file());
    names.macDir = take(item->get_mac_dir());
    names.macFile = take(item->get_mac_file());
    names.code = static_cast<uint32_t>(item->code());
    const char* macName = FindMacFontName(PreviewShortName(names.file).c_str());
    const bool mac = _app->discLayout() == QEN_MAC_LAYOUT;
    PreviewPaths paths;
    if (!FindPreviewPaths(mac, _app->mountDirectory(), names, macName, &paths)) {
        postError(errorTitle, "Error finding font to preview");
        return;
    }

    // Taken from the disc once; the download and the sample read this copy.
    auto copy = std::make_unique<ScratchFile>("qen");
    off_t size = 0;
    uid_t owner = 0;
    std::string key, reason;
    const std::string cannotRead = format("Error obtaining information for: %s", paths.preview);
    if (!copyFromDisc(_app->mountDirectory(), paths.preview, copy.get(), &size, &owner, &key,
                      &reason)) {
        postError(errorTitle, cannotRead + "\n" + reason);
        return;
    }
    const char* found =
        mac ? FindFontNameInMac(copy->path().c_str()) : FindFontNameInPfb(copy->path().c_str());
    if (!found) {
        postError(errorTitle, cannotRead);
        return;
    }
    const std::string fontName = found;
    if (fontName.find("Obl") != std::string::npos) {
        postError(errorTitle, _resources.cantPreviewOblique);
        return;
    }

    _fontName = fontName;
    _itemPath = paths.item;
    _previewPath = paths.preview;
    _previewCopy = std::move(copy);
    _copyKey = key;
    _macPreview = mac;
    _macName = macName;

    char message[4096];
    snprintf(message, sizeof message, "%-18s%s\n%-18s%s\n%-18s%s\n%-18s%ldK\n%-18s%s\n", "Name:",
             _fontName.c_str(), "File on disc:", _itemPath.c_str(), "Preview copy:",
             _previewPath.c_str(), "Installed Size:", static_cast<long>((size + 512) / 1024 * 2),
             "Owner:", LoginNameOf(owner).c_str());

    // The context runs the font program while the dialog comes up. Nothing
    // drawn here: the wraps wait for nothing but their results. A copy whose
    // font did not load before is not sent again.
    DPSFontDownloadState download{};
    bool loading = false;
    std::unique_ptr<OneWait> waits;
    if (_context && _loadedFontName != _fontName) {
        if (_failedCopies.count(_copyKey)) {
            postError(errorTitle, "Error loading font " + _fontName + ".");
        } else {
            waits = std::make_unique<OneWait>(_context);
            DPSSetContext(_context);
            if (!_loadedFontName.empty())
                _DPSFUndefineFont(_context, _fontName.c_str(), 0);
            loading = startLoadingFont(_context, &download);
        }
    }

    XtVaSetValues(_scrollBar, XmNvalue, defaultSize, nullptr);
    XmTextFieldSetString(_sizeField, const_cast<char*>("36"));
    XmTextFieldSetInsertionPosition(_sizeField, 2);
    XmString text = XmStringCreateLtoR(message, const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    XtVaSetValues(_w, XmNmessageString, text, nullptr);
    XmStringFree(text);
    // Without a context the sample's place says why it stays empty.
    std::string sample = _context ? "This is a sampling of some of the characters in " +
                                        _fontName + ":"
                                  : std::string(_resources.noDPSExtention);
    XmString label = XmStringCreateLocalized(const_cast<char*>(sample.c_str()));
    XtVaSetValues(_sampleLabel, XmNlabelString, label, nullptr);
    XmStringFree(label);

    // A dialog coming up is drawn at its exposure, once the font has come;
    // one already up is not exposed again, so the new font is drawn now.
    const bool up = XtIsManaged(_w);
    fitSampleArea(defaultSize);
    if (loading)
        showWhileLoading(&download);
    else
        manage();
    XRaiseWindow(XtDisplay(_w), XtWindow(XtParent(_w)));
    if (_context && _loadedFontName == _fontName)
        CreateFont(defaultSize, _fontName.c_str());
    waits.reset();
    if (up || _exposedWhileLoading)
        redisplay();
    _exposedWhileLoading = false;
}

void FontPreview::showWhileLoading(DPSFontDownloadState* download)
{
    _loading = true;
    _exposedWhileLoading = false;
    busy();
    if (!XtIsManaged(_w)) {
        manage();
        // Drawn before the wait for the font: the drawing area's exposure
        // (which draws nothing yet) comes with the dialog's.
        _loadWaitOver = false;
        XtIntervalId timer = XtAppAddTimeOut(XtWidgetToApplicationContext(_w), drawnWaitMs,
                                             loadWaitOver, this);
        while (!_exposedWhileLoading && !_loadWaitOver)
            XtAppProcessEvent(XtWidgetToApplicationContext(_w), XtIMAll);
        if (!_loadWaitOver)
            XtRemoveTimeOut(timer);
        XSync(XtDisplay(_w), False);
        XmUpdateDisplay(_w);
    }
    finishLoadingFont(_context, download);
    _loading = false;
    normal();
}

void FontPreview::loadWaitOver(XtPointer clientData, XtIntervalId*)
{
    static_cast<FontPreview*>(clientData)->_loadWaitOver = true;
}

void FontPreview::LoadFont(DPSContext context)
{
    DPSFontDownloadState download{};
    if (startLoadingFont(context, &download))
        finishLoadingFont(context, &download);
}

bool FontPreview::startLoadingFont(DPSContext context, DPSFontDownloadState* download)
{
    if (!_downloadProcedureSent) {
        DownloadPS();
        _downloadProcedureSent = true;
    }
    ScratchFile pfa("qen");
    if (!pfa.made()) {
        postError(errorTitle, "Error loading font " + _fontName + ".\nCannot make a temporary file: " +
                                  strerror(pfa.error()));
        return false;
    }
    if (!convertPreviewCopy(pfa.path())) {
        _failedCopies.insert(_copyKey);
        postError(errorTitle, "Error loading font " + _fontName +
                                  ".\nIts preview copy cannot be converted to PFA: " +
                                  _previewPath);
        return false;
    }
    // The PFA copy has gone to the context once this returns.
    if (!DPSBeginFontDownload(context, pfa.path().c_str(), 1, download)) {
        _failedCopies.insert(_copyKey);
        postError(errorTitle, "Error loading font " + _fontName + ".");
        return false;
    }
    return true;
}

void FontPreview::finishLoadingFont(DPSContext context, DPSFontDownloadState* download)
{
    if (!DPSEndFontDownload(context, download)) {
        _failedCopies.insert(_copyKey);
        postError(errorTitle, "Error loading font " + _fontName + ".");
        return;
    }
    _loadedFontName = _fontName;
}

// Says on standard error what failed, as the converters do.
bool FontPreview::convertPreviewCopy(const std::string& pfa)
{
    const char* input = _previewCopy->path().c_str();
    char* failing = nullptr;
    if (_macPreview) {
        if (ConvertMacToPfa(input, pfa.c_str(), nullptr) != -1)
            return true;
        fprintf(stderr, "Unable to convert %s (mac) to %s (pfa)\n", _previewPath.c_str(),
                pfa.c_str());
        return false;
    }
    if (ConvertPfbToPfa(input, pfa.c_str(), &failing) != -1)
        return true;
    fprintf(stderr, "Unable to convert %s (pfb) to %s (pfa): %s\n", _previewPath.c_str(),
            pfa.c_str(), failing ? failing : "");
    free(failing);
    return false;
}

int FontPreview::fieldSize() const
{
    char* text = XmTextFieldGetString(_sizeField);
    int size = atoi(text);
    XtFree(text);
    return size < 1 ? 1 : size;
}

void FontPreview::redisplay()
{
    if (!_context || _fontName.empty())
        return;
    // The font is still on its way: it is drawn once it has come.
    if (_loading) {
        _exposedWhileLoading = true;
        return;
    }
    XClearWindow(XtDisplay(_w), _drawingWindow);
    // A font that did not load is not asked for: nothing is drawn.
    if (_loadedFontName != _fontName)
        return;
    const int size = fieldSize();
    Dimension areaHeight = 0;
    XtVaGetValues(_drawingArea, XmNheight, &areaHeight, nullptr);
    const double rowTop = areaHeight >= rowHeight(size) ? (areaHeight - (rowAscent + rowDescent) * size) / 2
                                                        : rowMargin;
    const float rowY = static_cast<float>(originOffset - (rowTop + rowAscent * size));
    DPSSetContext(_context);
    // The context draws over the window's size when it was pointed at it:
    // pointed at it again once it has grown or shrunk.
    if (_areaResized) {
        XDPSSetContextDrawable(_context, _drawingWindow, originOffset);
        _areaResized = false;
    }
    // The window cleared first: the context is held once, not twice, until
    // the clear has been done, and the row is waited for once.
    OneWait waits(_context);
    CreateFont(size, _fontName.c_str());
    const char* glyphs[PREVIEW_GLYPH_COUNT];
    if (!FindCharsInPreviewFont(_macName, glyphs))
        for (int i = 0; i < PREVIEW_GLYPH_COUNT; i++)
            glyphs[i] = DefaultPreviewGlyphs[i];
    RenderGlyphs(rowX, rowY, glyphs, 1);
    DPSFlushContext(_context);
    waits.wait();
}

void FontPreview::sizeChanged()
{
    fitSampleArea(fieldSize());
    redisplay();
}

void FontPreview::fitSampleArea(int size)
{
    Widget clip = nullptr;
    XtVaGetValues(_sampleWindow, XmNclipWindow, &clip, nullptr);
    if (!clip || !XtIsRealized(clip))
        return;
    Dimension windowHeight = 0, shadow = 0, margin = 0;
    XtVaGetValues(_sampleWindow, XmNheight, &windowHeight, XmNshadowThickness, &shadow,
                  XmNscrolledWindowMarginHeight, &margin, nullptr);
    const int clipHeight = windowHeight - 2 * (shadow + margin);
    const int need = rowHeight(size);
    Widget shell = XtParent(_w);
    // The dialog grows down as far as the screen has room; the area
    // scrolls for the rest.
    if (XtIsManaged(_w))
        GrowShellDown(shell, need - clipHeight);
    sampleWindowResized();
}

// The area as wide and as high as the window it lies in shows, or, for a
// row higher than that, as high as the row, with the window's vertical
// scroll bar beside it. Worked out from the window's own size alone, so
// that the scroll bar coming and going never moves it again.
void FontPreview::sampleWindowResized()
{
    Dimension width = 0, height = 0, shadow = 0, marginWidth = 0, marginHeight = 0, spacing = 0;
    Widget bar = nullptr;
    XtVaGetValues(_sampleWindow, XmNwidth, &width, XmNheight, &height, XmNshadowThickness, &shadow,
                  XmNscrolledWindowMarginWidth, &marginWidth, XmNscrolledWindowMarginHeight,
                  &marginHeight, XmNspacing, &spacing, XmNverticalScrollBar, &bar, nullptr);
    Dimension barWidth = 0;
    if (bar)
        XtVaGetValues(bar, XmNwidth, &barWidth, nullptr);
    int shownWidth = width - 2 * (shadow + marginWidth);
    const int shownHeight = height - 2 * (shadow + marginHeight);
    const int need = rowHeight(fieldSize());
    if (need > shownHeight)
        shownWidth -= barWidth + spacing;
    if (shownWidth < 1 || shownHeight < 1)
        return;
    const Dimension areaWidth = static_cast<Dimension>(shownWidth);
    const Dimension areaHeight = static_cast<Dimension>(std::max(shownHeight, need));
    Dimension oldWidth = 0, oldHeight = 0;
    XtVaGetValues(_drawingArea, XmNwidth, &oldWidth, XmNheight, &oldHeight, nullptr);
    if (oldWidth != areaWidth || oldHeight != areaHeight) {
        XtVaSetValues(_drawingArea, XmNwidth, areaWidth, XmNheight, areaHeight, nullptr);
        _areaResized = true;
    }
    // The window's layout beside its scroll bar has the last word on the
    // width: no narrower window is scrolled across.
    Widget clip = nullptr;
    XtVaGetValues(_sampleWindow, XmNclipWindow, &clip, nullptr);
    Dimension clipWidth = 0;
    if (clip)
        XtVaGetValues(clip, XmNwidth, &clipWidth, nullptr);
    if (clipWidth > 0 && clipWidth < areaWidth) {
        XtVaSetValues(_drawingArea, XmNwidth, clipWidth, nullptr);
        _areaResized = true;
    }
}

void FontPreview::incDec(int value)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    XmTextFieldSetString(_sizeField, text);
    XmTextFieldSetInsertionPosition(_sizeField, static_cast<XmTextPosition>(strlen(text)));
}

void FontPreview::sizeTyped()
{
    char* text = XmTextFieldGetString(_sizeField);
    char* end = nullptr;
    long size = strtol(text, &end, 10);
    bool number = end != text && *end == '\0';
    XtFree(text);
    if (!number)
        return;
    // The slider goes no further than its maximum less its own size.
    int minimum = 0, maximum = 0, slider = 0;
    XtVaGetValues(_scrollBar, XmNminimum, &minimum, XmNmaximum, &maximum, XmNsliderSize, &slider,
                  nullptr);
    long value = std::max<long>(minimum, std::min<long>(size, maximum - slider));
    XtVaSetValues(_scrollBar, XmNvalue, static_cast<int>(value), nullptr);
}

void FontPreview::print()
{
    char* printer = GetPrinterFromComboBox(_printerChooser);
    printFontSample(printer ? printer : "");
    XtFree(printer);
    unmanage();
}

void FontPreview::printFontSample(const char* printer)
{
    if (!_previewCopy)
        return;
    ScratchFile pfa("qen");
    if (!pfa.made()) {
        postError(printErrorTitle,
                  std::string("Cannot make a temporary file: ") + strerror(pfa.error()));
        return;
    }
    if (!convertPreviewCopy(pfa.path())) {
        postError(printErrorTitle,
                  "The preview copy cannot be converted to PFA: " + _previewPath);
        return;
    }
    PrintSample(printer, pfa.path().c_str(), _fontName.c_str());
}

void FontPreview::PrintSample(const char* printer, const char* pfaPath, const char* fontName)
{
    const char* scripts = FindScriptDirectory(_app->rootDirectory());
    if (!scripts) {
        postError(printErrorTitle, "Can't find scripts directory.");
        return;
    }
    std::string command = "/bin/sh " + ShellQuote(scripts) + "/qenprt.scr PrintSample " +
                          ShellQuote(printer) + " " + ShellQuote(pfaPath) + " " +
                          ShellQuote(fontName);
    ShellCommandResult ran = RunShellCommand(command);
    if (!ran.succeeded())
        postError(printErrorTitle, "The font sample was not printed.\n" + ran.reason());
}

void FontPreview::redisplayCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<FontPreview*>(clientData)->redisplay();
}

void FontPreview::resizedCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<FontPreview*>(clientData)->sizeChanged();
}

void FontPreview::sampleWindowResizedHandler(Widget, XtPointer clientData, XEvent* event, Boolean*)
{
    if (event->type == ConfigureNotify)
        static_cast<FontPreview*>(clientData)->sampleWindowResized();
}

void FontPreview::incDecCallback(Widget, XtPointer clientData, XtPointer callData)
{
    static_cast<FontPreview*>(clientData)
        ->incDec(static_cast<XmScrollBarCallbackStruct*>(callData)->value);
}

void FontPreview::sizeTypedCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<FontPreview*>(clientData)->sizeTyped();
}

void FontPreview::printCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<FontPreview*>(clientData)->print();
}
