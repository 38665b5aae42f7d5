#include "FontPreviewDialog.h"

#include "Bitmaps.h"
#include "BrowsePanel.h"
#include "Dialogs.h"
#include "FallbackResources.h"
#include "InstallerData.h"
#include "InstallerResources.h"
#include "InstallerWindow.h"
#include "PfaConversion.h"
#include "PreviewWraps.h"
#include "PrinterChoosers.h"
#include "PrinterList.h"
#include "Readme.h"
#include "ReplyWord.h"
#include "ScratchFile.h"
#include "UserLookup.h"
#include "WindowFrame.h"
#include "XDPSClient.h"
#include "XDPSShare.h"
#include "dpsfontpanelwraps.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

enum { REPLY_PRINT = 1, REPLY_DOWNLOAD = 2, REPLY_CANCEL = 3 };

const int defaultSize = 36;
const int initialAreaHeight = 72;
// The context's origin lies this many pixels below the drawing area's top.
const int originOffset = 72;
// The sample stands in the middle of the area's height, or at its top when
// the area is lower than the sample, which reaches this far above and below
// its baseline, in ems, whatever the font.
const double sampleAscent = 1.0;
const double sampleDescent = 0.35;
const int sampleMargin = 4;

// Why a font shows no sample, said where the sample would be.
const char* const programStops =
    "its font program does not load: it stops with an error (is the file damaged or cut short?)";
const char* const programRunsTooLong =
    "its font program runs too long: the server gave it up (does it loop for ever?)";
const char* const glyphsRunTooLong = "its glyphs take too long to draw: the server gave them up";

// The record whose dialog the preview context draws in (one per process),
// for the context's error procedure.
InstallerData* previewRecord = nullptr;

// A label of the information text, in a column 15 wide.
std::string column(const char* label)
{
    std::string text = label;
    if (text.size() < 15)
        text.resize(15, ' ');
    return text;
}

// A PFB or Macintosh font takes the room of its PFA form once installed.
off_t installedSize(const FontFileEntry* entry, off_t ownSize)
{
    if (entry->kind == FONTFILE_ASCII)
        return ownSize;
    ScratchFile pfa("kwr");
    struct stat st;
    if (!pfa.made() || ConvertToPfa(entry, pfa.path().c_str(), nullptr) == -1 ||
        stat(pfa.path().c_str(), &st) != 0)
        return ownSize;
    return st.st_size;
}

const char* typeName(int kind)
{
    switch (kind) {
    case FONTFILE_PFB:
        return "PFB";
    case FONTFILE_ASCII:
        return "PFA";
    case FONTFILE_MAC:
        return "MAC";
    default:
        return "";
    }
}

bool isFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool startsWith(const std::string& name, const std::string& prefix)
{
    return name.compare(0, prefix.size(), prefix) == 0;
}

// The font as PFA text: a PFA file as it is, a PFB or Macintosh font
// converted into a scratch file of its own. On failure *reason names the
// file at fault and why.
struct PfaForm {
    std::optional<ScratchFile> copy;
    const char* path = nullptr;
};

bool makePfaForm(const FontFileEntry* entry, PfaForm* form, std::string* reason)
{
    form->path = entry->path;
    // A pipe or a device would be waited on for ever, by us or the script.
    struct stat st;
    if (stat(entry->path, &st) != 0) {
        *reason = std::string(entry->path) + ": " + strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *reason = std::string(entry->path) + ": not a regular file";
        return false;
    }
    if (entry->kind == FONTFILE_ASCII)
        return true;
    form->copy.emplace("kwr");
    if (!form->copy->made()) {
        *reason = std::string("a temporary file: ") + strerror(form->copy->error());
        return false;
    }
    char* at = nullptr;
    errno = 0;
    if (ConvertToPfa(entry, form->copy->path().c_str(), &at) == -1) {
        int error = errno ? errno : EIO;
        *reason = std::string(at ? at : entry->path) + ": " + strerror(error);
        free(at);
        return false;
    }
    form->path = form->copy->path().c_str();
    return true;
}

// ---- The dialog ------------------------------------------------------------

void setReply(InstallerData* record, int reply)
{
    record->preview.reply = reply;
}

void print_cb(Widget, XtPointer record, XtPointer)
{
    setReply(static_cast<InstallerData*>(record), REPLY_PRINT);
}

void download_preview_cb(Widget, XtPointer record, XtPointer)
{
    setReply(static_cast<InstallerData*>(record), REPLY_DOWNLOAD);
}

void cancel_preview_cb(Widget, XtPointer record, XtPointer)
{
    setReply(static_cast<InstallerData*>(record), REPLY_CANCEL);
}

// The value of the scroll bar into the size field; from 100 on it steps by 10.
void scroll_size_cb(Widget scrollBar, XtPointer record, XtPointer callData)
{
    int value = static_cast<XmScrollBarCallbackStruct*>(callData)->value;
    XtVaSetValues(scrollBar, XmNincrement, value >= 100 ? 10 : 1, nullptr);
    Widget field = static_cast<InstallerData*>(record)->preview.sizeField;
    std::string text = std::to_string(value);
    XmTextFieldSetString(field, &text[0]);
    XmTextFieldSetInsertionPosition(field, static_cast<XmTextPosition>(text.size()));
}

// Where the scroll bar stands for a size: the slider goes no further than
// its maximum less its own size.
int scrollValueFor(Widget scrollBar, long size)
{
    int minimum = 0, maximum = 0, slider = 0;
    XtVaGetValues(scrollBar, XmNminimum, &minimum, XmNmaximum, &maximum, XmNsliderSize, &slider,
                  nullptr);
    return static_cast<int>(std::max<long>(minimum, std::min<long>(size, maximum - slider)));
}

// A size typed into the size field moves the scroll bar to it, so that its
// arrows step on from there.
void size_typed_cb(Widget field, XtPointer record, XtPointer)
{
    char* text = XmTextFieldGetString(field);
    char* end = nullptr;
    long size = strtol(text, &end, 10);
    bool number = end != text && *end == '\0';
    XtFree(text);
    Widget scrollBar = static_cast<InstallerData*>(record)->preview.scrollBar;
    if (!number || !scrollBar)
        return;
    int value = scrollValueFor(scrollBar, size);
    XtVaSetValues(scrollBar, XmNvalue, value, XmNincrement, value >= 100 ? 10 : 1, nullptr);
}

// The pixels a sample at size takes from top to bottom, margins included.
int sampleHeight(const PreviewDialogRecord& p, int size)
{
    return static_cast<int>((sampleAscent + sampleDescent) * size * p.pixelsPerPoint + 0.999) +
           2 * sampleMargin;
}

int fieldSize(const PreviewDialogRecord& p)
{
    char* text = XmTextFieldGetString(p.sizeField);
    int size = std::max(atoi(text), 1);
    XtFree(text);
    return size;
}

// The height the sample's window shows, within its frame.
int shownHeight(const PreviewDialogRecord& p)
{
    Dimension height = 0, shadow = 0, margin = 0;
    XtVaGetValues(p.sampleWindow, XmNheight, &height, XmNshadowThickness, &shadow, XmNscrolledWindowMarginHeight,
                  &margin, nullptr);
    return height - 2 * (shadow + margin);
}

// The area as wide and as high as the window it lies in shows, or, for a
// sample higher than that, as high as the sample, with the window's
// vertical scroll bar beside it. Worked out from the window's own size
// alone, so that the scroll bar coming and going never moves it again.
// True when that changed the area's size (and its resize callback drew it).
bool fitAreaToWindow(PreviewDialogRecord& p)
{
    Dimension width = 0, shadow = 0, margin = 0, spacing = 0;
    Widget bar = nullptr;
    XtVaGetValues(p.sampleWindow, XmNwidth, &width, XmNshadowThickness, &shadow, XmNscrolledWindowMarginWidth,
                  &margin, XmNspacing, &spacing, XmNverticalScrollBar, &bar, nullptr);
    Dimension barWidth = 0;
    if (bar)
        XtVaGetValues(bar, XmNwidth, &barWidth, nullptr);
    int shownWidth = width - 2 * (shadow + margin);
    const int height = shownHeight(p);
    const int need = sampleHeight(p, fieldSize(p));
    if (need > height)
        shownWidth -= barWidth + spacing;
    if (shownWidth < 1 || height < 1)
        return false;
    const Dimension areaWidth = static_cast<Dimension>(shownWidth);
    const Dimension areaHeight = static_cast<Dimension>(std::max(height, need));
    Dimension oldWidth = 0, oldHeight = 0;
    XtVaGetValues(p.drawingArea, XmNwidth, &oldWidth, XmNheight, &oldHeight, nullptr);
    if (areaWidth != oldWidth || areaHeight != oldHeight)
        XtVaSetValues(p.drawingArea, XmNwidth, areaWidth, XmNheight, areaHeight, nullptr);
    // The window's layout beside its scroll bar has the last word on the
    // width: no narrower window is scrolled across.
    Widget clip = nullptr;
    XtVaGetValues(p.sampleWindow, XmNclipWindow, &clip, nullptr);
    Dimension clipWidth = 0;
    if (clip)
        XtVaGetValues(clip, XmNwidth, &clipWidth, nullptr);
    const bool narrower = clipWidth > 0 && clipWidth < areaWidth;
    if (narrower)
        XtVaSetValues(p.drawingArea, XmNwidth, clipWidth, nullptr);
    return narrower || areaWidth != oldWidth || areaHeight != oldHeight;
}

void sample_window_resized(Widget, XtPointer record, XEvent* event, Boolean*)
{
    if (event->type == ConfigureNotify)
        fitAreaToWindow(static_cast<InstallerData*>(record)->preview);
}

// A sample higher than its area: the dialog grows down as far as the
// screen has room (a little kept for the window manager's frame), and the
// area scrolls for the rest. True when the area's size changed.
bool fitSampleArea(PreviewDialogRecord& p, int size)
{
    if (!XtIsRealized(p.sampleWindow))
        return false;
    const int shown = shownHeight(p);
    const int need = sampleHeight(p, size);
    Widget shell = XtParent(p.dialog);
    if (XtIsManaged(p.dialog))
        GrowShellDown(shell, need - shown);
    return fitAreaToWindow(p);
}

void resize_preview_cb(Widget area, XtPointer data, XtPointer)
{
    auto* record = static_cast<InstallerData*>(data);
    if (!XtIsRealized(area))
        return;
    PreviewDialogRecord& p = record->preview;
    Dimension height = 0;
    XtVaGetValues(area, XmNheight, &height, nullptr);
    // Bound to the window again at its new size (the dialog grows after the
    // context is made), so that the sample is drawn over all of it.
    if (p.context)
        XDPSSetContextDrawable(p.context, p.window, originOffset);
    XClearWindow(XtDisplay(area), XtWindow(area));
    p.areaHeight = height;
    // A window that got narrower or lower is not exposed: the whole sample
    // is drawn again now.
    p.lastSize = 0;
    RedrawFontPreview(area, record, nullptr);
}

const char* const scrollMoves[] = {XmNincrementCallback, XmNdecrementCallback, XmNdragCallback};

Widget pushButton(Widget parent, const char* name, Widget leftOf, XtCallbackProc callback,
                  InstallerData* record)
{
    Widget button = XtVaCreateManagedWidget(
        name, xmPushButtonWidgetClass, parent, XmNmarginWidth, 6, XmNtopAttachment, XmATTACH_FORM,
        XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, leftOf, XmNleftOffset, 10, nullptr);
    XtAddCallback(button, XmNactivateCallback, callback, record);
    return button;
}

// The printer chooser with Print Font Sample and Download beside it.
Widget createPrinterRow(InstallerData* record, Widget form)
{
    Widget row = XtVaCreateManagedWidget("sub_form2", xmFormWidgetClass, form, XmNbottomAttachment,
                                         XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                         XmNrightAttachment, XmATTACH_FORM, nullptr);
    int count = 0;
    char** printers = GetPrinterNames(&count);
    Widget chooser = CreatePrinterComboBox(row, printers, count);
    XtVaSetValues(chooser, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  nullptr);
    XtManageChild(chooser);
    record->preview.printerChooser = chooser;
    Widget print = pushButton(row, "printSample", chooser, print_cb, record);
    pushButton(row, "download", print, download_preview_cb, record);
    return row;
}

// The drawing area, in a window that scrolls when the sample is higher than
// the dialog can grow, above the row of size label, size field, scroll bar
// and sample text; the area takes whatever room the dialog is given.
Widget createSampleArea(InstallerData* record, Widget form, Widget below)
{
    PreviewDialogRecord& p = record->preview;
    Widget area = XtVaCreateManagedWidget("sub_form1", xmFormWidgetClass, form, XmNtopAttachment,
                                          XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
                                          XmNbottomWidget, below, XmNleftAttachment, XmATTACH_FORM,
                                          XmNrightAttachment, XmATTACH_FORM, nullptr);
    p.sizeField = XtVaCreateManagedWidget("display_size_tf", xmTextFieldWidgetClass, area, XmNcolumns, 3,
                                          XmNbottomAttachment, XmATTACH_FORM, nullptr);
    Widget label = XtVaCreateManagedWidget(
        "size_label", xmLabelWidgetClass, area, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget,
        p.sizeField, XmNtopOffset, 6, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtVaSetValues(p.sizeField, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, label, nullptr);
    Dimension fieldHeight = 0;
    XtVaGetValues(p.sizeField, XmNheight, &fieldHeight, nullptr);
    p.scrollBar = XtVaCreateManagedWidget(
        "scrollbar", xmScrollBarWidgetClass, area, XmNorientation, XmVERTICAL, XmNheight,
        fieldHeight > 2 ? fieldHeight - 2 : fieldHeight, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET,
        XmNtopWidget, p.sizeField, XmNtopOffset, 1, XmNleftAttachment, XmATTACH_WIDGET,
        XmNleftWidget, p.sizeField, nullptr);
    p.sampleField = XtVaCreateManagedWidget(
        "display_string_tf", xmTextFieldWidgetClass, area, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET,
        XmNtopWidget, p.sizeField, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, p.scrollBar,
        XmNleftOffset, 20, XmNrightAttachment, XmATTACH_FORM, nullptr);
    p.sampleWindow = XtVaCreateManagedWidget(
        "sampleWindow", xmScrolledWindowWidgetClass, area, XmNscrollingPolicy, XmAUTOMATIC,
        XmNscrollBarDisplayPolicy, XmAS_NEEDED, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
        XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
        XmNbottomWidget, p.sizeField, XmNbottomOffset, 6, nullptr);
    p.drawingArea = XtVaCreateManagedWidget("fontwidget", xmDrawingAreaWidgetClass, p.sampleWindow,
                                            XmNheight, initialAreaHeight, XmNresizePolicy, XmRESIZE_NONE,
                                            nullptr);
    XtAddEventHandler(p.sampleWindow, StructureNotifyMask, False, sample_window_resized, record);
    XtTranslations keypad = XtParseTranslationTable(kernwright_keypad_translations);
    XtOverrideTranslations(p.sizeField, keypad);
    XtOverrideTranslations(p.sampleField, keypad);
    for (const char* move : scrollMoves)
        XtAddCallback(p.scrollBar, move, scroll_size_cb, record);
    XtAddCallback(p.sizeField, XmNvalueChangedCallback, size_typed_cb, record);
    return area;
}

void connectDrawing(InstallerData* record)
{
    PreviewDialogRecord& p = record->preview;
    XtAddCallback(p.sampleField, XmNvalueChangedCallback, RedrawFontPreview, record);
    XtAddCallback(p.sampleField, XmNactivateCallback, RedrawFontPreview, record);
    XtAddCallback(p.sizeField, XmNactivateCallback, RedrawFontPreview, record);
    for (const char* move : scrollMoves)
        XtAddCallback(p.scrollBar, move, RedrawFontPreview, record);
    XtAddCallback(p.drawingArea, XmNexposeCallback, RedrawFontPreview, record);
    XtAddCallback(p.drawingArea, XmNresizeCallback, resize_preview_cb, record);
}

// Without Display PostScript the sample's place says so; printing and
// downloading still work.
void disableDrawing(InstallerData* record, Widget sampleArea)
{
    PreviewDialogRecord& p = record->preview;
    for (Widget w :
         {XtNameToWidget(sampleArea, "size_label"), p.sizeField, p.scrollBar, p.sampleField})
        XtSetSensitive(w, False);
    XmString text = XmStringCreateLocalized(record->messages.cantPreview);
    XtVaCreateManagedWidget("no_dps_label", xmLabelWidgetClass, p.drawingArea, XmNlabelString, text,
                            XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(text);
}

// A font that did not load is said once, in the sample's place, and
// nothing is drawn for it; a font that loads takes the place back.
void showLoadFailure(InstallerData* record, const char* fontName, const std::string& reason)
{
    PreviewDialogRecord& p = record->preview;
    Widget label = XtNameToWidget(p.drawingArea, "load_failed_label");
    if (reason.empty()) {
        if (label)
            XtUnmanageChild(label);
        return;
    }
    if (!label)
        label = XtVaCreateWidget("load_failed_label", xmLabelWidgetClass, p.drawingArea,
                                 XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    std::string message = std::string(fontName) + " cannot be shown:\n" + reason;
    XmString text = XmStringCreateLtoR(const_cast<char*>(message.c_str()),
                                       const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    XtVaSetValues(label, XmNlabelString, text, nullptr);
    XmStringFree(text);
    XtManageChild(label);
}

// What the library's error procedure writes, kept rather than shown.
std::string& errorText()
{
    static std::string text;
    return text;
}

void keepErrorText(DPSContext, const char* text, unsigned int count)
{
    errorText().append(text, count);
}

void sayGlyphsGivenUp(XtPointer data, XtIntervalId*)
{
    auto* record = static_cast<InstallerData*>(data);
    PreviewDialogRecord& p = record->preview;
    if (p.dialog && p.font && p.glyphsGivenUp)
        showLoadFailure(record, p.font, glyphsRunTooLong);
}

// The preview context's errors as the library's own procedure reports
// them, but for the server giving up glyphs that ran too long: that is
// said once where the sample would be, and the font is not drawn again.
// The notice is put up from the event loop, outside the library's call.
void previewErrorProc(DPSContext ctx, int errorCode, unsigned long arg1, unsigned long arg2)
{
    DPSTextProc shown = DPSGetCurrentTextBackstop();
    errorText().clear();
    DPSSetTextBackstop(keepErrorText);
    DPSDefaultErrorProc(ctx, errorCode, arg1, arg2);
    DPSSetTextBackstop(shown);
    std::string text;
    text.swap(errorText());
    InstallerData* record = previewRecord;
    if (record && ctx == record->preview.context && text.find("Error: timeout;") != std::string::npos) {
        PreviewDialogRecord& p = record->preview;
        if (!p.glyphsGivenUp) {
            p.glyphsGivenUp = true;
            p.loaded = false;
            XtAppAddTimeOut(XtWidgetToApplicationContext(p.dialog), 0, sayGlyphsGivenUp, record);
        }
        return;
    }
    if (shown && !text.empty())
        shown(ctx, text.data(), static_cast<unsigned int>(text.size()));
}

void createPreviewDialog(InstallerData* record, Widget parent)
{
    PreviewDialogRecord& p = record->preview;
    Arg args[2];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    n++;
    XtSetArg(args[n], XmNdefaultButtonType, XmDIALOG_NONE);
    n++;
    p.dialog = XmCreateInformationDialog(parent, const_cast<char*>("fontpreviewdialog"), args, n);
    Pixmap symbol = BitsToPixmap(record, p.dialog, kernwright_command_pictures[1]);
    if (symbol != XmUNSPECIFIED_PIXMAP)
        XtVaSetValues(p.dialog, XmNsymbolPixmap, symbol, nullptr);
    XtUnmanageChild(XmMessageBoxGetChild(p.dialog, XmDIALOG_OK_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(p.dialog, XmDIALOG_HELP_BUTTON));
    XtAddCallback(p.dialog, XmNcancelCallback, cancel_preview_cb, record);

    Widget form = XtVaCreateManagedWidget("main_form", xmFormWidgetClass, p.dialog, nullptr);
    Widget printerRow = createPrinterRow(record, form);
    Widget separator =
        XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, form, XmNbottomAttachment,
                                XmATTACH_WIDGET, XmNbottomWidget, printerRow, XmNleftAttachment,
                                XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget sampleArea = createSampleArea(record, form, separator);

    // The context needs the drawing area's window before the dialog shows.
    XtRealizeWidget(XtParent(p.dialog));
    XtRealizeWidget(p.dialog);
    p.window = XtWindow(p.drawingArea);
    p.areaHeight = initialAreaHeight;
    p.lastSize = 0;
    p.resolution = 0;
    p.pixelsPerPoint = 1.0f;
    previewRecord = record;
    if (DPSPresent(record) == 1) {
        p.gc = XCreateGC(XtDisplay(p.dialog), p.window, 0, nullptr);
        p.context = XDPSCreateSimpleContext(XtDisplay(p.dialog), p.window, p.gc, 0, originOffset,
                                            DPSDefaultTextBackstop, previewErrorProc, nullptr);
    }
    if (p.context) {
        connectDrawing(record);
        DPSSetContext(p.context);
        // How large a point is on the screen, as the context draws it.
        float ctm[6] = {0}, inverse[6] = {0};
        _DPSFGetCTM(p.context, ctm, inverse);
        float scale = std::fabs(ctm[3]) > 0.01f ? std::fabs(ctm[3]) : std::fabs(ctm[2]);
        if (scale > 0.1f && scale < 10.0f)
            p.pixelsPerPoint = scale;
    } else {
        disableDrawing(record, sampleArea);
    }
}

void setField(Widget field, const char* text)
{
    XmTextFieldSetString(field, const_cast<char*>(text));
    XmTextFieldSetInsertionPosition(field, static_cast<XmTextPosition>(strlen(text)));
}

void sayFailure(InstallerData* record, char* InstallerMessages::*message, const char* fontName,
                const std::string& reason)
{
    if (reason.empty())
        return;
    std::string text = InstallerMessage(record, message, {}) + " " + fontName + ": " + reason;
    errordialog(record->preview.dialog, text.c_str());
}

// The font goes to the printer in PFA form, converted for the script alone.
void downloadFont(InstallerData* record, const char* printer, const FontFileEntry* entry)
{
    PfaForm pfa;
    std::string reason;
    if (!makePfaForm(entry, &pfa, &reason)) {
        sayFailure(record, &InstallerMessages::unableToDownload, entry->fontName, reason);
        return;
    }
    if (!DownloadToRAM(record, printer, pfa.path, &reason))
        sayFailure(record, &InstallerMessages::unableToDownload, entry->fontName, reason);
}

// The error name a download starts with: no error yet.
const char* const noErrorYet = "KernwrightNoError";

// After a failed download: the font program raised no error, so the server
// gave it up.
bool ranTooLong(DPSContext context)
{
    int none = 0;
    DPSResultRecord table[1] = {{DPSTypeBoolean, -1, reinterpret_cast<char*>(&none)}};
    DPSSetResultTable(context, table, 1);
    DPSPrintf(context, "$error /errorname get /%s eq 0 printobject 0 1 printobject flush\n", noErrorYet);
    DPSAwaitReturnValues(context);
    return none != 0;
}

} // namespace

int ConvertToPfa(const FontFileEntry* entry, const char* pfa, char** failing)
{
    switch (entry->kind) {
    case FONTFILE_PFB:
        return ConvertPfbToPfa(entry->path, pfa, failing);
    case FONTFILE_MAC:
        return ConvertMacToPfa(entry->path, pfa, failing);
    default:
        return CopyPureAsciiFile(entry->path, pfa, failing);
    }
}

char** FindRelatedFiles(const FontFileEntry* entry, int* count)
{
    *count = 0;
    const std::string path = entry->path;
    size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string base = fileName.substr(0, fileName.find('.'));
    // An empty base would take every file of the directory for related.
    if (base.empty())
        return nullptr;
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return nullptr;
    std::string shortBase = base;
    if (base.size() >= 3 && base.compare(base.size() - 3, 3, "___") == 0)
        shortBase.resize(base.size() - 3);
    std::vector<std::string> neighbours;
    while (struct dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        std::string candidate = directory + "/" + name;
        if ((startsWith(name, base) || startsWith(name, shortBase)) && candidate != path &&
            isFile(candidate))
            neighbours.push_back(candidate);
    }
    closedir(dir);
    std::sort(neighbours.begin(), neighbours.end());

    size_t dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    std::vector<std::string> found = neighbours;
    std::string afm = directory + "/afm/" + stem + ".afm";
    if (isFile(afm))
        found.push_back(afm);
    if (entry->kind == FONTFILE_MAC) {
        size_t up = directory.rfind('/');
        std::string parent = up == std::string::npos ? "." : directory.substr(0, up);
        std::string macAfm = parent + "/AFM Files/" + fileName + ".AFM";
        if (isFile(macAfm))
            found.push_back(macAfm);
    }
    if (found.empty())
        return nullptr;
    // The array grows ten entries at a time, as its users free it.
    size_t capacity = (found.size() + 9) / 10 * 10;
    auto** paths = static_cast<char**>(calloc(capacity, sizeof(char*)));
    if (!paths)
        return nullptr;
    for (const std::string& one : found)
        paths[(*count)++] = strdup(one.c_str());
    return paths;
}

std::string FontInfoText(const InstallerData* record, const FontFileEntry* entry)
{
    struct stat st;
    if (stat(entry->path, &st) != 0)
        return std::string("Error obtaining information for: ") + entry->path;
    const InstallerMessages& m = record->messages;
    long size = static_cast<long>(installedSize(entry, st.st_size));
    std::string text = column(m.font) + entry->fontName + "\n" + column(m.file) + entry->path +
                       "\n" + column(m.type) + typeName(entry->kind) + "\n" + column(m.size) +
                       std::to_string(size) + " (" + std::to_string((size + 512) / 1024) + "K)\n" +
                       column(m.owner) + LoginNameOf(st.st_uid) + "\n";
    int count = 0;
    char** related = FindRelatedFiles(entry, &count);
    if (count > 0) {
        text += std::string(m.relatedFiles) + " ";
        for (int i = 0; i < count; i++) {
            if (i > 0)
                text += "\n" + std::string(15, ' ');
            text += related[i];
            free(related[i]);
        }
    }
    free(related);
    return text;
}

void displayFontInfo(InstallerData* record, Widget parent, const FontFileEntry* list,
                     const char* name)
{
    const char* slash = strrchr(name, '/');
    const char* fontName = slash ? slash + 1 : name;
    while (list && strcmp(list->fontName, fontName) != 0)
        list = list->next;
    if (!list)
        return;
    record->preview.font = list->fontName;
    std::string text = FontInfoText(record, list);
    CreateFontPreviewDialog(record, parent, list, text.c_str());
}

void CreateFontPreviewDialog(InstallerData* record, Widget parent, const FontFileEntry* entry,
                             const char* text)
{
    PreviewDialogRecord& p = record->preview;
    if (!p.dialog)
        createPreviewDialog(record, parent);
    p.font = entry->fontName;
    p.loaded = false;
    p.glyphsGivenUp = false;
    if (p.context) {
        std::string reason;
        p.loaded = LoadFontIntoServer(p.context, entry, &reason);
        if (p.loaded)
            CreateFont(defaultSize, entry->fontName);
        showLoadFailure(record, entry->fontName, reason);
    }
    XtVaSetValues(p.scrollBar, XmNvalue, defaultSize, XmNincrement, 1, nullptr);
    setField(p.sizeField, "36");
    setField(p.sampleField, entry->fontName);

    XmString message =
        XmStringCreateLtoR(const_cast<char*>(text), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    XtVaSetValues(p.dialog, XmNmessageString, message, nullptr);
    XmStringFree(message);
    XtManageChild(p.dialog);
    XRaiseWindow(XtDisplay(p.dialog), XtWindow(XtParent(p.dialog)));
    p.reply = 0;
    int reply = waitForReply(p.dialog, &p.reply, REPLY_CANCEL);
    if (reply == REPLY_PRINT || reply == REPLY_DOWNLOAD) {
        char* printer = GetPrinterFromComboBox(p.printerChooser);
        if (reply == REPLY_PRINT)
            PrintFontSample(record, printer, entry);
        else
            downloadFont(record, printer, entry);
        XtFree(printer);
    }
    XtUnmanageChild(p.dialog);
    XSync(XtDisplay(p.dialog), False);
    XFlush(XtDisplay(p.dialog));
}

bool PreviewNeedsClear(int size, unsigned char sum, int length, int insertion, int lastSize,
                       unsigned char lastSum, int lastLength)
{
    if (size != lastSize)
        return true;
    if (sum == lastSum)
        return false;
    bool extended = length > lastLength && insertion == length;
    return !extended;
}

void RedrawFontPreview(Widget widget, XtPointer data, XtPointer callData)
{
    auto* record = static_cast<InstallerData*>(data);
    PreviewDialogRecord& p = record->preview;
    // A dialog not on the screen has nothing to draw on; its exposure draws.
    if (record->browse.dpsState != 1 || !p.context || !p.font || !p.loaded ||
        !XtIsManaged(p.dialog))
        return;
    int size = fieldSize(p);

    auto* call = static_cast<XmAnyCallbackStruct*>(callData);
    if (widget == p.sizeField && call && call->reason == XmCR_ACTIVATE)
        XtVaSetValues(p.scrollBar, XmNvalue, scrollValueFor(p.scrollBar, size), nullptr);
    // A new size may need a higher area: one that changed its size has
    // been drawn by its resize callback.
    if ((widget == p.sizeField || widget == p.scrollBar) && fitSampleArea(p, size))
        return;
    char* text = XmTextFieldGetString(p.sampleField);
    int insertion = static_cast<int>(XmTextFieldGetInsertionPosition(p.sampleField));

    DPSSetContext(p.context);
    CreateFont(size, p.font);
    Display* display = XtDisplay(p.dialog);
    unsigned char sum = CheckSum(text);
    int length = static_cast<int>(strlen(text));
    if (PreviewNeedsClear(size, sum, length, insertion, p.lastSize, p.lastSum, p.lastLength)) {
        XClearWindow(display, p.window);
        // The agent paints over what the server holds: the clear goes first.
        XSync(display, False);
    }
    p.lastSize = size;
    p.lastSum = sum;
    p.lastLength = length;

    if (p.resolution == 0) {
        Screen* screen = XtScreen(p.dialog);
        p.resolution = WidthOfScreen(screen) * 254 / (WidthMMOfScreen(screen) * 10);
        if (p.resolution <= 0)
            p.resolution = 72;
    }
    // The sample's top and baseline in the area's pixels, then the baseline
    // in user space, whose origin lies originOffset pixels down.
    const double em = size * p.pixelsPerPoint;
    const double top = p.areaHeight >= sampleHeight(p, size) ? (p.areaHeight - (sampleAscent + sampleDescent) * em) / 2
                                                             : sampleMargin;
    const float y = static_cast<float>((originOffset - (top + sampleAscent * em)) / p.pixelsPerPoint);
    RenderStringUnguarded(4.0f, y, text);
    DPSFlushContext(p.context);
    XtFree(text);
}

bool LoadFontIntoServer(DPSContext context, const FontFileEntry* entry, std::string* reason)
{
    PfaForm pfa;
    std::string why;
    if (!makePfaForm(entry, &pfa, &why)) {
        if (reason)
            *reason = why;
        return false;
    }
    // Through the download procedure, which runs the font program inside
    // stopped and puts the allocation mode and both stacks back as they
    // were, whether or not the program runs to its end. The name of the
    // last error is set aside first: a program that stops with an error
    // leaves its own there, one that the server gave up for running too
    // long leaves none.
    DPSSetContext(context);
    DownloadPS();
    DPSPrintf(context, "\n$error /errorname /%s put\n", noErrorYet);
    if (!DPSDownloadFontFile(context, pfa.path, 1)) {
        if (reason)
            *reason = ranTooLong(context) ? programRunsTooLong : programStops;
        return false;
    }
    return true;
}

void PrintFontSample(InstallerData* record, const char* printer, const FontFileEntry* entry)
{
    struct stat st;
    if (stat(entry->path, &st) == 0 && !S_ISREG(st.st_mode)) {
        fprintf(stderr, "%s %s: %s\n", record->messages.errorProcessing, entry->path,
                "not a regular file");
        return;
    }
    ScratchFile pfa("kwr");
    char* failing = nullptr;
    errno = 0;
    if (!pfa.made() || ConvertToPfa(entry, pfa.path().c_str(), &failing) == -1) {
        int err = pfa.made() ? (errno ? errno : EIO) : pfa.error();
        fprintf(stderr, "%s %s: %s\n", record->messages.errorProcessing,
                failing ? failing : entry->path, strerror(err));
        free(failing);
        return;
    }
    std::string reason;
    if (!PrintSample(record, printer, pfa.path().c_str(), entry->fontName, &reason))
        sayFailure(record, &InstallerMessages::errorProcessing, entry->fontName, reason);
}
