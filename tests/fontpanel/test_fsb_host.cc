// The font selection box as programs that host it use it: each case below
// is a small Xt program on the box's public header and class pointer, run
// as a process of its own (this program again) under the sanitizers with
// leaks looked for at its exit, on an X server of the test's own with the
// Display PostScript agent beside this program. The case passes when its
// process ends with status 0 and nothing of the sanitizers is in its output.
#include <gtest/gtest.h>

#include "BoxFixture.h"
#include "FontCreator.h"
#include "FontSampler.h"
#include "PSResource.h"
#include "XDPSClient.h"
#include "XDPSShare.h"

#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using boxtest::Recorder;

// ---- The host program --------------------------------------------------------

struct Host;
// One process runs one case, so a single global is enough. It serves code that gets no Host
// argument: the warning handler, changeBlend() and the callbacks that create the application's own
// panels. runHost() sets it before the case starts and does not delete it; as it stays reachable
// from here, the leak check at exit does not count it.
Host* host;

// All the state of one case: the toolkit, the current box with its shell, what the box's callbacks
// recorded, and what went wrong. The helpers act on the current box, so a case with two boxes
// assigns box itself to say which one is meant.
struct Host {
    XtAppContext app = nullptr;
    Widget top = nullptr, shell = nullptr, box = nullptr;
    Recorder recorder;
    std::vector<std::string> findings, warnings;
    // getenv() is asked first because a std::string made from a null pointer is undefined. A case
    // that wants another resource directory assigns tree before makeBox(), which hands its c_str()
    // to the box.
    std::string tree = getenv("HOST_TREE") ? getenv("HOST_TREE") : "";

    // A failed check is noted and the case goes on, so one run can report several findings. Where
    // later steps need the thing that was checked, such as a widget, the case has to return by
    // itself.
    void check(bool ok, const std::string& what)
    {
        if (!ok)
            findings.push_back(what);
    }
    // Both values deduce the one T, so the call sites write std::string("...") or 0L: dark()
    // returns long, and a plain 0 beside it would not compile.
    template <typename T>
    void checkEqual(const T& got, const T& want, const std::string& what)
    {
        check(got == want, what);
    }
    // The finding carries the lines that came, each in brackets, and not those wanted. For example
    // got {"Regular"} under "faces left" reads "faces left: [Regular]"; the brackets show leading
    // blanks, which count in rows of blends.
    void checkLines(const std::vector<std::string>& got, const std::vector<std::string>& want, const std::string& what)
    {
        std::string text = what + ":";
        for (const std::string& line : got)
            text += " [" + line + "]";
        check(got == want, text);
    }

    // Static because Xt takes a plain function pointer. The substitution parameters are dropped,
    // so the text is kept as it was passed, with no values filled in. Being recorded here, a
    // warning does not go to the output by itself; cases look in warnings for it.
    static void warning(String name, String type, String, String text, String*, Cardinal*)
    {
        host->warnings.push_back(std::string(name) + " " + type + ": " + text);
    }

    // A program that draws with Display PostScript asks for it first: the
    // library then starts the agent beside it.
    void open(bool withAgent)
    {
        // The order matters: the display must be open before its resources can be merged, and they
        // must be merged before any widget is created, since widgets look their resources up at
        // creation.
        top = harness::openToolkit("BoxHost", &app);
        boxtest::mergeBoxResources(top);
        XtAppSetWarningMsgHandler(app, warning);
        // With withAgent false the call is skipped by the short circuit, not just its answer
        // ignored: the case without a context depends on this question never being asked.
        if (withAgent && !XDPSAvailableToProgram(XtDisplay(top)))
            check(false, "no Display PostScript agent");
    }

    // The box in a shell of its own on the tree's resource directory, with
    // the server's fonts, shown and drawn.
    Widget makeBox(const char* fontName, std::vector<Arg> extra = {})
    {
        // Each call replaces shell and box. A case that makes a second box keeps the first one's
        // widget, and its shell if it needs it, before or from the earlier call. All boxes open at
        // the same place, so the second has to be moved aside before pixels are read.
        shell = XtVaCreatePopupShell("hostShell", topLevelShellWidgetClass, top, XtNx, 10, XtNy, 10, nullptr);
        // Xt's Arg has a non-const name and an integer value wide enough for a pointer, hence the
        // casts. The preview string is fixed so that pictures taken at different times can be
        // compared pixel by pixel.
        std::vector<Arg> args = {
            {const_cast<String>(XtNresourcePathOverride), reinterpret_cast<XtArgVal>(tree.c_str())},
            {const_cast<String>(XtNfontName), reinterpret_cast<XtArgVal>(fontName)},
            {const_cast<String>(XtNpreviewString), reinterpret_cast<XtArgVal>("Hamburgefonstiv")},
        };
        // The case's own arguments and the recorder's callbacks are given at creation, so notices
        // the box sends from its first moment on are recorded too.
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<Arg> callbacks = recorder.callbackArgs();
        args.insert(args.end(), callbacks.begin(), callbacks.end());
        box = XtCreateManagedWidget("fontPanel", fontSelectionBoxWidgetClass, shell, args.data(),
                                    static_cast<Cardinal>(args.size()));
        XtPopup(shell, XtGrabNone);
        Widget preview = child(XtNpreviewChild);
        // The popup realizes the shell, but the preview can get its window later. Reading pixels
        // or making a context needs that window, so makeBox() does not return before it is there
        // or the limit has passed.
        harness::runUntil(app, [&] { return XtIsRealized(preview); }, 10000);
        settle();
        return box;
    }

    // The condition in the middle is never true, so runUntil() spends its full 100 handling
    // events. That gives timers and answers from the server time to arrive; the calls around it
    // empty the queue before and after. Tests of "nothing happened" rest on this wait.
    void settle()
    {
        harness::processPending(app);
        harness::runUntil(app, [] { return false; }, 100);
        harness::processPending(app);
    }

    Widget child(const char* resource) { return boxtest::child(box, resource); }

    // Positions count from 1 as in a Motif list, which leaves 0 for "not there". With rows Bold,
    // Italic, Regular, the text "Italic" is found at offset 1 and gives 2. The match is exact,
    // leading blanks included, and the first of equal rows wins.
    int row(const char* list, const std::string& text)
    {
        std::vector<std::string> items = boxtest::rows(box, list);
        auto it = std::find(items.begin(), items.end(), text);
        return it == items.end() ? 0 : static_cast<int>(it - items.begin()) + 1;
    }

    // Picks by text instead of by number, so a case keeps its meaning when rows come or go. A
    // missing row becomes a finding and nothing is picked; the checks after it then tell what
    // state the box was left in.
    void pick(const char* list, const std::string& text)
    {
        int r = row(list, text);
        check(r > 0, "no row " + text);
        if (r > 0)
            boxtest::pickRow(box, list, r);
        settle();
    }

    // The events the button sets off are handled before the return, so a case can look at the
    // outcome at once. The result is what pressButton() reports; cases where a dead button would
    // mislead check it.
    bool press(Widget button)
    {
        bool pressed = harness::pressButton(button);
        settle();
        return pressed;
    }

    // For resources of type String only, since the value is read into a pointer. Null becomes "-",
    // which lets a case compare "no font" like any name. The text is copied at once, so a later
    // change in the box does not alter what was read.
    std::string resource(const char* name)
    {
        String value = nullptr;
        XtVaGetValues(box, name, &value, nullptr);
        return value ? value : "-";
    }

    bool resetSensitive() { return XtIsSensitive(child(XtNresetButtonChild)); }

    // The pixels of a widget's window that are not white. (A sampler's area
    // is read through the window that clips it: it may reach beyond the
    // screen.)
    static std::vector<bool> pixels(Widget w)
    {
        // Xt writes a value of the resource's own size through the pointer, so these have to be
        // Dimension and not int.
        Dimension width = 0, height = 0;
        XtVaGetValues(w, XtNwidth, &width, XtNheight, &height, nullptr);
        std::vector<bool> out;
        // The X server refuses this request for a window that is not viewable or whose rectangle
        // leaves the screen, and what other windows cover cannot be relied on. So cases move boxes
        // apart and dismiss panels before reading. A null image gives an empty vector, which
        // dark() counts as 0. Only the low 24 bits of a pixel are compared, so 0xFFFFFFFF is white
        // as 0x00FFFFFF is.
        XImage* image = XGetImage(XtDisplay(w), XtWindow(w), 0, 0, width, height, AllPlanes, ZPixmap);
        if (!image)
            return out;
        // The pane's sash may lie over the last rows.
        for (int y = 0; y < image->height - 2; y++)
            for (int x = 0; x < image->width; x++)
                out.push_back((XGetPixel(image, x, y) & 0xFFFFFF) != 0xFFFFFF);
        // Xlib allocated the image and its data; without this each picture would be reported as a
        // leak at exit. The result is row by row, so pixel x, y is at y * width + x.
        XDestroyImage(image);
        return out;
    }
    // Cases take more than 100 dark pixels as "something is drawn" and exactly 0 as "cleared".
    static long dark(const std::vector<bool>& p) { return std::count(p.begin(), p.end(), true); }
    // Shows what is on the screen now and does not make the box draw again; exposedPreview() is
    // for that.
    std::vector<bool> preview()
    {
        settle();
        return pixels(child(XtNpreviewChild));
    }

    // The message widget may exist while it is hidden, so finding it is not enough.
    bool alertShown()
    {
        Widget alert = harness::findWidget(box, "*invalidFontMessage");
        return alert && harness::isShown(alert);
    }

    void dismissAlerts()
    {
        // The loop ends only when no such widget is found any more, so it counts on OK destroying
        // the alert and not merely hiding it. Looking again after each round also catches an alert
        // that came up behind the first. settle() lets Xt finish the destruction before the next
        // search.
        for (Widget alert = harness::findWidget(box, "*invalidFontMessage"); alert;
             alert = harness::findWidget(box, "*invalidFontMessage")) {
            harness::pressButton(alert, "*OK");
            settle();
        }
    }

    std::vector<std::string> families() { return boxtest::rows(box, XtNfamilyScrolledListChild); }
    std::vector<std::string> faces() { return boxtest::rows(box, XtNfaceScrolledListChild); }
    bool listed(const std::string& family)
    {
        std::vector<std::string> all = families();
        return std::find(all.begin(), all.end(), family) != all.end();
    }

    // Records of other reasons are taken along and dropped here. The blank after the reason
    // belongs to the comparison: for "reset" the first 6 characters must be "reset ", so a longer
    // word that starts the same does not match.
    std::vector<std::string> lines(const std::string& reason)
    {
        std::vector<std::string> out;
        for (const std::string& line : recorder.take())
            if (line.compare(0, reason.size() + 1, reason + " ") == 0)
                out.push_back(line);
        return out;
    }

    // Waits for a sampler's display to end.
    void displaySamples(Widget sampler, Widget modeToggle)
    {
        Widget toggles[] = {nullptr, nullptr, nullptr, nullptr};
        XtVaGetValues(sampler, XtNallToggleChild, &toggles[0], XtNselectedToggleChild, &toggles[1],
                      XtNselectedFamilyToggleChild, &toggles[2], XtNfilterToggleChild, &toggles[3], nullptr);
        // Exactly one mode is switched on and the others off. The last argument keeps the toggles'
        // callbacks from running, so setting the mode does not by itself start anything in the
        // sampler.
        for (Widget t : toggles)
            XmToggleButtonGadgetSetState(t, t == modeToggle, False);
        Widget display = nullptr, stop = nullptr;
        XtVaGetValues(sampler, XtNdisplayButtonChild, &display, XtNstopButtonChild, &stop, nullptr);
        check(press(display), "Display pressed");
        // The Stop button is sensitive while a display runs, so its going insensitive marks the
        // end. press() has already handled the click on Display by now; asked earlier, an idle
        // sampler's Stop would look like a finished display. The limit is large because a display
        // of all fonts goes through many.
        check(harness::runUntil(app, [&] { return !XtIsSensitive(stop); }, 60000), "the display ends");
        settle();
    }
};

bool changeBlend(const char* blend, FSBBlendAction action, int design)
{
    int values[4] = {design, 0, 0, 0};
    return FSBChangeBlends(host->box, const_cast<String>("VorelMM"), const_cast<String>(blend), action,
                           action == FSBDeleteBlend ? nullptr : values, nullptr);
}

const char* const baseFace = "Regular";
// In the face list a blend stands below its base face with three blanks before its name. Rows are
// compared exactly, so the blanks are part of the text.
const char* const wideRow = "   Wide";

// ---- The cases ---------------------------------------------------------------

// The caller reuses and frees its strings after each call: the box keeps
// what it was told.
void callerFreesItsBuffers(Host& h)
{
    // Each buffer is overwritten and then freed. If the box had kept only the pointer, Reset would
    // either show the other, equally valid name or read freed memory, which the address sanitizer
    // reports.
    h.makeBox("NimbusRoman-Regular");
    // Buffers of the caller's, large enough for what it writes into them.
    auto buffer = [](const char* text) { return strcpy(static_cast<char*>(malloc(64)), text); };
    char* name = buffer("NimbusSans-Bold");
    FSBSetFontName(h.box, name, False);
    strcpy(name, "NimbusRoman-Bold");
    free(name);
    // Reset needs something to undo: browsing to another family leaves the committed font as it
    // was, and Reset must then bring it back from the box's own copy.
    h.pick(XtNfamilyScrolledListChild, "URW Bookman");
    // Drops the notices of the steps so far, so that only what the button causes is examined.
    h.recorder.take();
    h.press(h.child(XtNresetButtonChild));
    h.checkLines(h.lines("reset"), {"reset Nimbus Sans/Bold 12 NimbusSans-Bold"}, "after FSBSetFontName");

    char* family = buffer("Nimbus Sans");
    char* face = buffer("Italic");
    FSBSetFontFamilyFace(h.box, family, face, False, False);
    strcpy(family, "Nimbus Roman");
    strcpy(face, "Bold");
    free(family);
    free(face);
    h.pick(XtNfamilyScrolledListChild, "URW Bookman");
    h.recorder.take();
    h.press(h.child(XtNresetButtonChild));
    h.checkLines(h.lines("reset"), {"reset Nimbus Sans/Italic 12 NimbusSans-Italic"}, "after FSBSetFontFamilyFace");

    // The blend has to exist before it can be set by name. Afterwards all three names given to the
    // box are in memory that has been freed.
    h.check(changeBlend("Wide", FSBAddBlend, 130), "blend added");
    family = buffer("Vorel MM");
    face = buffer(baseFace);
    char* blend = buffer("Wide");
    FSBSetFontFamilyFaceBlend(h.box, family, face, blend, False, False);
    strcpy(family, "Nimbus Sans");
    strcpy(blend, "Thin");
    free(family);
    free(face);
    free(blend);
    h.pick(XtNfamilyScrolledListChild, "URW Bookman");
    h.recorder.take();
    h.press(h.child(XtNresetButtonChild));
    // A record reads reason, family/face/blend, size and font name; for a blend the name of its
    // base font follows.
    h.checkLines(h.lines("reset"), {"reset Vorel MM/Regular/Wide 12 VorelMM_130_Width base=VorelMM"},
                 "after FSBSetFontFamilyFaceBlend");
}

// The family and face set name one font; the name follows them.
void nameFollowsFamilyAndFace(Host& h)
{
    h.makeBox("NimbusRoman-Regular");
    FSBSetFontFamilyFace(h.box, const_cast<String>("Nimbus Sans"), const_cast<String>("Bold"), False, False);
    h.checkEqual(h.resource(XtNfontName), std::string("NimbusSans-Bold"), "fontName after FSBSetFontFamilyFace");
    h.pick(XtNfamilyScrolledListChild, "URW Bookman");
    h.recorder.take();
    h.press(h.child(XtNresetButtonChild));
    h.checkLines(h.lines("reset"), {"reset Nimbus Sans/Bold 12 NimbusSans-Bold"}, "reset record");
    // A face the family lacks names no font.
    FSBSetFontFamilyFace(h.box, const_cast<String>("Nimbus Sans"), const_cast<String>("Black"), False, False);
    // Setting names that match no font is accepted, but the old fontName must not stay behind: it
    // becomes null, which resource() turns into "-".
    h.checkEqual(h.resource(XtNfontName), std::string("-"), "fontName for a face the family lacks");
}

// A callback keeps the afmFile of its record: it stays readable while the
// model stays, also after later notices.
const char* keptAFM;
// The pointer is kept as the callback got it, beside a copy of its text made at the same moment.
// Comparing the two later shows whether the memory still holds the path.
std::string keptAFMText;
std::string okAFM;

void keepAFM(Widget, XtPointer, XtPointer call)
{
    auto* rec = static_cast<FSBCallbackRec*>(call);
    // Only the first path is kept. Later notices must not replace it, since the point is how long
    // the oldest one stays readable.
    if (!keptAFM && rec->afmFile) {
        keptAFM = rec->afmFile;
        keptAFMText = rec->afmFile;
    }
}

void setSizeInOK(Widget w, XtPointer, XtPointer)
{
    // Changes the box in the middle of an OK, while the record of that OK is still being handed
    // from callback to callback.
    FSBSetFontSize(w, 14, False);
}

void readAFMInOK(Widget, XtPointer, XtPointer call)
{
    auto* rec = static_cast<FSBCallbackRec*>(call);
    okAFM = rec->afmFile ? rec->afmFile : "-";
}

void afmFileKeptAcrossNotices(Host& h)
{
    // The AFM path is asked for at creation, so that the notices carry one.
    h.makeBox("NimbusRoman-Regular", {{const_cast<String>(XtNgetAFM), True}});
    XtAddCallback(h.box, XtNvalueChangedCallback, keepAFM, nullptr);
    h.pick(XtNfaceScrolledListChild, "Italic");
    h.check(keptAFM != nullptr, "an AFM path in the notice");
    // Two more notices, each with a path of another face, give the box the occasion to drop or
    // overwrite the first path.
    h.pick(XtNfaceScrolledListChild, "Bold");
    h.pick(XtNfaceScrolledListChild, "Regular");
    if (keptAFM)
        h.checkEqual(std::string(keptAFM), keptAFMText, "the first notice's AFM path");

    // Xt runs callbacks in the order they were added, so the size is set first and the record read
    // after it. In the other order the reading would prove nothing.
    XtAddCallback(h.box, XtNokCallback, setSizeInOK, nullptr);
    XtAddCallback(h.box, XtNokCallback, readAFMInOK, nullptr);
    h.pick(XtNfaceScrolledListChild, "Bold");
    h.press(h.child(XtNokButtonChild));
    // The expected path is looked up through the box instead of being written down, as it depends
    // on where the fonts are installed.
    String afm = FSBFindAFM(h.box, const_cast<String>("NimbusRoman-Bold"));
    h.checkEqual(okAFM, std::string(afm ? afm : "none"), "the OK record's AFM path after FSBSetFontSize");
}

// The application's own sampler, in a Form in its shell.
Widget appSampler;

// Runs when the box needs its sampler and hands one back through the record. Between the sampler
// and its shell stands a Form, so the shell cannot be found as the sampler's parent; both fields
// of the record have to be filled.
void createSamplerInForm(Widget box, XtPointer, XtPointer call)
{
    auto* rec = static_cast<FSBCreateSamplerRec*>(call);
    Widget shell = XtVaCreatePopupShell("samplerShell", topLevelShellWidgetClass, box, nullptr);
    Widget form = XtVaCreateManagedWidget("samplerForm", xmFormWidgetClass, shell, nullptr);
    // XtNfontSelectionBox ties the sampler to the box whose fonts it shows. The four attachments
    // make it fill the Form, so it follows the size of the shell.
    appSampler = XtVaCreateManagedWidget("sampler", fontSamplerWidgetClass, form, XtNfontSelectionBox, box,
                                         XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                         nullptr);
    rec->sampler = appSampler;
    rec->sampler_shell = shell;
}

void samplerInAForm(Host& h)
{
    h.makeBox("NimbusRoman-Regular");
    // Added after the box was made but before the Sampler button is first pressed, which is when
    // the sampler gets created.
    XtAddCallback(h.box, XtNcreateSamplerCallback, createSamplerInForm, nullptr);
    h.press(h.child(XtNsamplerButtonChild));
    h.check(appSampler && harness::isShown(appSampler), "the application's sampler is shown");
    if (!appSampler)
        return;
    Widget area = nullptr, family = nullptr;
    XtVaGetValues(appSampler, XtNareaChild, &area, XtNselectedFamilyToggleChild, &family, nullptr);
    harness::runUntil(h.app, [&] { return XtIsRealized(area); }, 10000);
    h.displaySamples(appSampler, family);
    Widget clip = XtParent(area);
    // The window read is the clip, the area's parent, and all positions measured below are in its
    // coordinates.
    std::vector<bool> drawn = Host::pixels(clip);
    h.check(Host::dark(drawn) > 100, "the family's lines are drawn");
    // The middle of the first line: the rows from the first dark one to the
    // next blank one, across the dark pixels between them.
    Dimension width = 0;
    XtVaGetValues(clip, XtNwidth, &width, nullptr);
    // Start values that any dark pixel replaces: left begins beyond the last column, right before
    // the first, and -1 says that no row was found yet.
    int top = -1, bottom = -1, left = width, right = -1;
    // Testing width first avoids a division by zero. The loop stops at the first blank row below a
    // dark one. For example, dark rows 4 to 15 give top 4 and bottom 16, and the click goes to row
    // 10, within the first line.
    for (std::size_t y = 0; width && y < drawn.size() / width && bottom < 0; y++) {
        bool any = false;
        for (int x = 0; x < width; x++)
            if (drawn[y * width + static_cast<std::size_t>(x)]) {
                any = true;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        if (any && top < 0)
            top = static_cast<int>(y);
        else if (!any && top >= 0)
            bottom = static_cast<int>(y);
    }

    // Rebuilding the font list discards the fonts that the sampler's lines refer to, so the lines
    // have to go from the screen along with their records.
    FSBRefreshFontList(h.box);
    h.settle();
    h.checkEqual(Host::dark(Host::pixels(clip)), 0L, "dark pixels in the sampler after the refresh");
    // A click where a line was: its record went with the refresh.
    h.recorder.take();
    // The action procedure is called directly with an event made up here, so no pointer has to be
    // moved. The event starts zeroed and gets only its type, display, window and position.
    XEvent press = {};
    press.type = ButtonPress;
    press.xbutton.display = XtDisplay(area);
    press.xbutton.window = XtWindow(area);
    press.xbutton.x = (left + right) / 2;
    press.xbutton.y = (top + bottom) / 2;
    XtCallActionProc(area, const_cast<String>("FSBClickAction"), &press, nullptr, 0);
    h.settle();
    // A record that outlived the refresh would select its font in the box and send a notice here,
    // or be read after it was freed.
    h.checkLines(h.lines("changed"), {}, "notices after a click on the cleared sampler");

    Widget dismiss = nullptr;
    XtVaGetValues(appSampler, XtNdismissButtonChild, &dismiss, nullptr);
    h.press(dismiss);
    // Starts as the opposite of what is wanted, so a value that is never written does not pass the
    // check.
    Boolean shown = True;
    XtVaGetValues(h.box, XtNshowSampler, &shown, nullptr);
    h.check(!shown, "showSampler after the sampler's Dismiss");
    h.check(!harness::isShown(appSampler), "the sampler's shell is down after Dismiss");
    XtVaSetValues(h.box, XtNshowSampler, True, nullptr);
    h.settle();
    h.check(harness::isShown(appSampler), "showSampler shows it again");
}

// OK and Cancel take the box's sampler down with the box; showSampler says
// so, and setting it shows the sampler again.
void samplerFollowsOKAndCancel(Host& h)
{
    h.makeBox("NimbusRoman-Regular");
    // One sampler lives through both rounds, so the second also tests a sampler that has been
    // taken down and shown before.
    for (Widget button : {h.child(XtNokButtonChild), h.child(XtNcancelButtonChild)}) {
        // OK in the first round took the box's shell down, so it is put up again before the next
        // press. In the first round it is up already.
        XtPopup(h.shell, XtGrabNone);
        h.press(h.child(XtNsamplerButtonChild));
        Widget sampler = harness::findWidget(h.box, "*samplerShell.sampler");
        h.check(sampler && harness::isShown(sampler), "the sampler is shown");
        h.press(button);
        Boolean shown = True;
        XtVaGetValues(h.box, XtNshowSampler, &shown, nullptr);
        h.check(!shown, std::string("showSampler after ") + XtName(button));
        h.check(sampler && !harness::isShown(sampler), std::string("the sampler is down after ") + XtName(button));
        XtPopup(h.shell, XtGrabNone);
        XtVaSetValues(h.box, XtNshowSampler, True, nullptr);
        h.settle();
        h.check(sampler && harness::isShown(sampler), std::string("showSampler shows it after ") + XtName(button));
        // Hides the sampler again, so that the next round's press on the Sampler button has
        // something to show.
        XtVaSetValues(h.box, XtNshowSampler, False, nullptr);
        h.settle();
    }
}

// A creator that is no FontCreator is refused; the box shows its own.
Widget plainForm;

// Hands the box a widget of the wrong class in the creator field. The box has to test the class
// before treating it as a creator.
void createPlainCreator(Widget box, XtPointer, XtPointer call)
{
    auto* rec = static_cast<FSBCreateCreatorRec*>(call);
    Widget shell = XtVaCreatePopupShell("appCreatorShell", topLevelShellWidgetClass, box, nullptr);
    plainForm = XtVaCreateManagedWidget("notACreator", xmFormWidgetClass, shell, nullptr);
    rec->creator = plainForm;
    rec->creator_shell = shell;
}

void plainFormAsCreator(Host& h)
{
    h.makeBox("VorelMM");
    XtAddCallback(h.box, XtNcreateCreatorCallback, createPlainCreator, nullptr);
    h.check(h.press(h.child(XtNmultipleMasterButtonChild)), "Multiple Master... pressed");
    // The widget's name is looked for in whatever the handler recorded, so the wording of the
    // warning may change as long as it names the widget.
    bool warned = std::any_of(h.warnings.begin(), h.warnings.end(),
                              [](const std::string& w) { return w.find("notACreator") != std::string::npos; });
    h.check(warned, "a warning about the creator given");
    h.check(plainForm && !harness::isShown(plainForm), "the plain Form stays hidden");
    // The box's own creator is found by its path below the box, which the application's
    // appCreatorShell does not match.
    Widget creator = harness::findWidget(h.box, "*creatorShell.creator");
    h.check(creator && harness::isShown(creator), "the box's own creator is shown");
}

// The application rebuilds the model from inside its callbacks.
bool refreshInNotice;

// Does its work once for each time a case sets the flag. The cleared flag afterwards is the case's
// proof that the callback ran at all.
void refreshFromCallback(Widget w, XtPointer, XtPointer)
{
    if (!refreshInNotice)
        return;
    // Cleared before the refresh: rebuilding the model can send notices, and with the flag still
    // set this function would call itself again through them.
    refreshInNotice = false;
    FSBRefreshFontList(w);
}

void refreshInsideCallbacks(Host& h)
{
    h.makeBox("NimbusRoman-Regular");
    XtAddCallback(h.box, XtNvalueChangedCallback, refreshFromCallback, nullptr);
    XtAddCallback(h.box, XtNfaceSelectCallback, refreshFromCallback, nullptr);

    // A font the server rejects leaves the model; the notice that follows
    // rebuilds it, and the rebuilt model lists the font again, to fail again.
    refreshInNotice = true;
    // The path is a chain: the font is set, the server rejects it, its family is taken out, the
    // notice of that runs refreshFromCallback(), and the new model holds the font once more while
    // the first failure is still being handled.
    FSBSetFontName(h.box, const_cast<String>("Broken-Font"), False);
    h.settle();
    h.check(!refreshInNotice, "the notice came");
    h.check(!h.listed("Broken"), "the rejected font's family is gone");
    h.check(h.alertShown(), "the user is told");
    h.dismissAlerts();

    // A new family: the application's face-select callback rebuilds the
    // model, which sets the selection from the resources again.
    FSBSetFontName(h.box, const_cast<String>("NimbusRoman-Regular"), False);
    // Set only now, after the font has been put back, so that it is the pick of the family that
    // uses it up and not the notice before.
    refreshInNotice = true;
    h.pick(XtNfamilyScrolledListChild, "Nimbus Sans");
    h.check(!refreshInNotice, "the face-select callback came");
    // The pick was never committed, so after the rebuild the selection is the font in the
    // resources, NimbusRoman-Regular, and not Nimbus Sans.
    h.checkLines(boxtest::selectedRows(h.box, XtNfamilyScrolledListChild), {"Nimbus Roman"},
                 "family selected after the rebuild");
    h.checkLines(boxtest::selectedRows(h.box, XtNfaceScrolledListChild), {"Regular"},
                 "face selected after the rebuild");
}

// Blends deleted through FSBChangeBlends go (the process's exit finds no
// leak).
void deletedBlendsAreFreed(Host& h)
{
    // Three rounds under one name with the designs 130, 131 and 132, so each adds a font of its
    // own. In the second round the blend is selected when it is deleted; in the others it is not,
    // and both ways have to release it.
    h.makeBox("VorelMM");
    for (int i = 0; i < 3; i++) {
        h.check(changeBlend("Wide", FSBAddBlend, 130 + i), "blend added");
        if (i == 1)
            FSBSetFontFamilyFaceBlend(h.box, const_cast<String>("Vorel MM"), const_cast<String>(baseFace),
                                      const_cast<String>("Wide"), False, False);
        h.check(changeBlend("Wide", FSBDeleteBlend, 0), "blend deleted");
    }
    h.settle();
    // Nothing of the blends may stay in the list, and the selection falls back from the deleted
    // blend to its base face.
    h.checkLines(h.faces(), {"Regular"}, "faces left");
    h.checkLines(boxtest::selectedRows(h.box, XtNfaceScrolledListChild), {"Regular"}, "face selected");
}

// As fsbdemo does: a start, then Cancel ends the program.
void cancelEnds(Widget, XtPointer, XtPointer)
{
    // Ends the process from within the box's own callback, with the box's functions still on the
    // stack. Leaks are then looked for with the widgets still in place.
    exit(0);
}

void startAndCancel(Host& h)
{
    h.makeBox("NimbusRoman-Regular");
    XtAddCallback(h.box, XtNcancelCallback, cancelEnds, nullptr);
    h.check(Host::dark(h.preview()) > 100, "the preview is drawn");
    // Findings are printed by runHost() only after the case returns. Cancel ends the process with
    // 0 before that, so it is pressed only when there is nothing to report.
    if (!h.findings.empty())
        return;
    h.press(h.child(XtNcancelButtonChild));
    // Reached only if the button did not run the callback.
    h.check(false, "Cancel did not end the program");
}

// Blends preview in the box and draw in the sampler, through the agent; a
// blend the agent cannot make goes alone.
void blendsPreviewAndDraw(Host& h)
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before the box reads it. A line holds family, face, blend, font name and
    // position on the axis. In the second entry "1x" is no design value, so the box lists the
    // blend but the agent cannot make it.
    std::ofstream(std::string(getenv("HOME")) + "/.dpsfontrc")
        << "Vorel MM,Regular,Wide,VorelMM_130_Width,0.666667\n"
        << "Vorel MM,Regular,Bad,VorelMM_1x_Width,0.5\n";
    h.makeBox("VorelMM");
    h.checkLines(h.faces(), {"Regular", "   Bad", wideRow}, "faces with their blends");
    // The base font's picture is kept to compare against: the blend has to differ from it, and
    // after the bad blend the box must give it back exactly.
    std::vector<bool> base = h.preview();
    h.check(Host::dark(base) > 100, "the base font is drawn");

    h.recorder.take();
    h.pick(XtNfaceScrolledListChild, wideRow);
    std::vector<bool> wide = h.preview();
    h.check(Host::dark(wide) > 100, "the blend is drawn");
    // A blend that silently fell back to its base font would also have more than 100 dark pixels;
    // only the comparison tells them apart.
    h.check(wide != base, "the blend is drawn otherwise than its base font");
    h.check(!h.alertShown(), "no alert for the blend");
    h.check(h.listed("Vorel MM"), "the family stays");
    h.checkLines(h.lines("changed"), {"changed Vorel MM/Regular/Wide 12 VorelMM_130_Width base=VorelMM"},
                 "notice of the blend");

    // The sampler draws the selected blend.
    h.press(h.child(XtNsamplerButtonChild));
    Widget sampler = harness::findWidget(h.box, "*samplerShell.sampler");
    h.check(sampler != nullptr, "the sampler");
    if (sampler) {
        Widget area = nullptr, selected = nullptr;
        XtVaGetValues(sampler, XtNareaChild, &area, XtNselectedToggleChild, &selected, nullptr);
        harness::runUntil(h.app, [&] { return XtIsRealized(area); }, 10000);
        h.displaySamples(sampler, selected);
        h.check(Host::dark(Host::pixels(XtParent(area))) > 100, "the sampler draws the blend");
        h.check(!h.alertShown(), "no alert from the sampler");
        h.check(h.listed("Vorel MM"), "the family stays after the sampler");
        // Out of the way of the box's preview.
        Widget dismiss = nullptr;
        XtVaGetValues(sampler, XtNdismissButtonChild, &dismiss, nullptr);
        // Taken down because a sampler lying over the box would spoil the pictures read from the
        // preview below.
        h.press(dismiss);
    }

    // A blend that cannot be made: only it goes.
    h.pick(XtNfaceScrolledListChild, "   Bad");
    h.check(h.alertShown(), "the user is told of the bad blend");
    h.dismissAlerts();
    h.check(h.listed("Vorel MM"), "the family stays after the bad blend");
    // The bad blend fails only when it is picked and drawn, and its failure must not take the base
    // face or the other blend out of the list.
    h.checkLines(h.faces(), {"Regular", wideRow}, "faces after the bad blend");
    h.checkLines(boxtest::selectedRows(h.box, XtNfaceScrolledListChild), {"Regular"}, "face selected");
    h.check(h.preview() == base, "the base font is drawn again");
}

// A committed blend replaced or deleted, through FSBChangeBlends and through
// the creator: Reset and Cancel restore it by its names.
void setCreatorBlend(Host& h, Widget creator, const char* name, int design)
{
    // Fills in the creator's fields and no more; the caller then presses Add, Replace or Delete.
    // The design is given in design units, so 120 leads to VorelMM_120_Width.
    Widget nameText = harness::findWidget(creator, "*nameText");
    Widget scale = harness::findWidget(creator, "*axisScale1");
    h.check(nameText && scale, "the creator's name field and slider");
    if (!nameText || !scale)
        return;
    XmTextFieldSetString(nameText, const_cast<String>(name));
    // XmScaleSetValue() moves the slider without running its callbacks, so the creator has to read
    // the slider when the button is pressed.
    XmScaleSetValue(scale, design);
}

void committedBlendChanged(Host& h)
{
    h.makeBox("VorelMM");
    // The blend chosen as a user chooses it: its row.
    h.check(changeBlend("Wide", FSBAddBlend, 130), "blend added");
    // Apply commits the blend by family, face and blend name as well as by font name. The rest of
    // the case depends on that, because the font name changes under it.
    h.pick(XtNfaceScrolledListChild, wideRow);
    h.press(h.child(XtNapplyButtonChild));
    h.checkEqual(h.resource(XtNfontName), std::string("VorelMM_130_Width"), "fontName after Apply");

    // Moves the box off the committed font first, so that the button has something to restore, and
    // returns only the records of the given reason.
    auto resetAfterAnotherFamily = [&](const char* button, const char* reason) {
        h.pick(XtNfamilyScrolledListChild, "Nimbus Sans");
        h.recorder.take();
        h.press(h.child(button));
        return h.lines(reason);
    };
    // The committed font name VorelMM_130_Width belongs to no blend after this. Looked up by its
    // names, Wide leads to VorelMM_140_Width, and fontName follows on Reset.
    h.check(changeBlend("Wide", FSBReplaceBlend, 140), "blend replaced");
    h.checkLines(resetAfterAnotherFamily(XtNresetButtonChild, "reset"),
                 {"reset Vorel MM/Regular/Wide 12 VorelMM_140_Width base=VorelMM"}, "Reset after a replace");
    h.checkEqual(h.resource(XtNfontName), std::string("VorelMM_140_Width"), "fontName after Reset");

    h.press(h.child(XtNmultipleMasterButtonChild));
    Widget creator = harness::findWidget(h.box, "*creatorShell.creator");
    h.check(creator != nullptr, "the creator");
    if (!creator)
        return;
    setCreatorBlend(h, creator, "Wide", 120);
    h.press(harness::findWidget(creator, "*replaceButton"));
    h.checkLines(resetAfterAnotherFamily(XtNresetButtonChild, "reset"),
                 {"reset Vorel MM/Regular/Wide 12 VorelMM_120_Width base=VorelMM"}, "Reset after the creator's Replace");

    setCreatorBlend(h, creator, "Wide", 120);
    h.press(harness::findWidget(creator, "*deleteButton"));
    // With the blend gone, its family and face still name a font: the base font VorelMM is
    // restored and the blend name is left out of the record.
    h.checkLines(resetAfterAnotherFamily(XtNresetButtonChild, "reset"), {"reset Vorel MM/Regular 12 VorelMM"},
                 "Reset after the creator's Delete");

    // The same deletion once more, but through the function call and undone with Cancel, so both
    // ways of deleting and both buttons are covered.
    h.check(changeBlend("Thin", FSBAddBlend, 100), "blend added");
    h.pick(XtNfaceScrolledListChild, "   Thin");
    h.press(h.child(XtNapplyButtonChild));
    h.check(changeBlend("Thin", FSBDeleteBlend, 0), "blend deleted");
    h.checkLines(resetAfterAnotherFamily(XtNcancelButtonChild, "cancel"), {"cancel Vorel MM/Regular 12 VorelMM"},
                 "Cancel after FSBChangeBlends deleted the blend");
}

// A new context: the box draws in it as in a fresh one.
std::vector<std::string> contextErrors;

// Collects the codes instead of printing or raising them; the case compares the list with an empty
// one at its end. Errors arrive when the context's output is read, not at the call that caused
// them.
void contextError(DPSContext, int code, unsigned long, unsigned long)
{
    contextErrors.push_back("error " + std::to_string(code));
}

// Takes what the context prints and drops it.
void contextText(DPSContext, const char*, unsigned int) {}

void newContext(Host& h)
{
    // VorelTest-Regular is a font the agent does not know, so it has to be downloaded. A new
    // context starts without such fonts, while the box may still believe it has sent this one.
    h.makeBox("VorelTest-Regular");
    std::vector<bool> downloaded = h.preview();
    h.check(Host::dark(downloaded) > 100, "the downloaded font is drawn");

    Widget preview = h.child(XtNpreviewChild);
    Display* dpy = XtDisplay(preview);
    // A shared GC from Xt, to be read and not changed.
    GC gc = XtGetGC(preview, 0, nullptr);
    Dimension height = 0;
    XtVaGetValues(preview, XtNheight, &height, nullptr);
    // The origin is put at 0, height, the lower left corner of the window, because y grows upward
    // in PostScript and downward in X.
    DPSContext context = XDPSCreateSimpleContext(dpy, XtWindow(preview), gc, 0, height, contextText,
                                                 contextError, nullptr);
    h.check(context != nullptr, "a second context");
    if (!context)
        return;
    // From here on the box must forget what it noted about the old context, such as the fonts it
    // downloaded there.
    XtVaSetValues(h.box, XtNcontext, context, nullptr);
    h.settle();
    FSBSetFontName(h.box, const_cast<String>("NimbusRoman-Bold"), False);
    std::vector<bool> other = h.preview();
    h.check(Host::dark(other) > 100 && other != downloaded, "another font is drawn in the new context");
    FSBSetFontName(h.box, const_cast<String>("VorelTest-Regular"), False);
    // The picture must equal the one from the first context in every pixel; a substitute font
    // would also be drawn, but not alike.
    h.check(h.preview() == downloaded, "the downloaded font is drawn again in the new context");
    h.check(h.listed("Vorel Test"), "its family stays");
    h.check(!h.alertShown(), "no alert");
    // Waits until the context has executed all it was sent. Without it a late error could arrive
    // after the list was checked.
    DPSWaitContext(context);
    h.checkLines(contextErrors, {}, "the new context's errors");
}

// Restating the committed font ends what Reset would restore.
void restatedFont(Host& h)
{
    h.makeBox("NimbusRoman-Regular");
    h.pick(XtNfamilyScrolledListChild, "Nimbus Sans");
    h.check(h.resetSensitive(), "Reset after a pick");
    // A copy with the same text at another address, freed right after the call. The box has to
    // compare names by content and may not hold on to this pointer.
    char* again = strdup("NimbusRoman-Regular");
    XtVaSetValues(h.box, XtNfontName, again, nullptr);
    free(again);
    h.settle();
    // The committed value did not change, but the font the user browsed to is given up, so there
    // is nothing left for Reset to restore.
    h.check(!h.resetSensitive(), "Reset after the committed font is restated");
    h.checkLines(boxtest::selectedRows(h.box, XtNfamilyScrolledListChild), {"Nimbus Roman"}, "family shown");

    XmTextFieldSetString(h.child(XtNsizeTextFieldChild), const_cast<String>("14"));
    h.check(h.resetSensitive(), "Reset after a size is typed");
    // A float passed through a variable argument list becomes a double, while Xt expects the
    // float's own bits in an integer argument. The union gives these bits: 12.0f is passed as
    // 0x41400000.
    union {
        float f;
        int i;
    } twelve;
    twelve.f = 12;
    XtVaSetValues(h.box, XtNfontSize, twelve.i, nullptr);
    h.settle();
    // The size takes the same course as the font: typing made Reset possible, restating 12 ends
    // it.
    h.check(!h.resetSensitive(), "Reset after the committed size is restated");
}

// The size list changed from inside a callback: the size menu shows an
// entry of the new list.
float newSizes[] = {10, 12, 14, 0};

void changeSizes(Widget w, XtPointer, XtPointer)
{
    // The count leaves out the array's closing 0, so the menu gets 10, 12 and 14. The array is
    // global and stays valid after the callback returns.
    XtVaSetValues(w, XtNsizes, newSizes, XtNsizeCount, 3, nullptr);
}

void sizesChangedInCallback(Host& h)
{
    h.makeBox("NimbusRoman-Regular");
    // The box is still busy with its Apply when the callback replaces the sizes, so the menu
    // entries it was using are exchanged under it.
    XtAddCallback(h.box, XtNapplyCallback, changeSizes, nullptr);
    h.press(h.child(XtNapplyButtonChild));
    Widget option = h.child(XtNsizeOptionMenuChild), menu = nullptr, history = nullptr;
    // The option menu remembers the entry it shows as a widget. Once the entries are replaced,
    // that must not be one of the old ones.
    XtVaGetValues(option, XmNsubMenuId, &menu, XmNmenuHistory, &history, nullptr);
    WidgetList entries = nullptr;
    Cardinal count = 0;
    XtVaGetValues(menu, XmNchildren, &entries, XmNnumChildren, &count, nullptr);
    std::vector<std::string> names;
    bool present = false;
    for (Cardinal i = 0; i < count; i++) {
        names.push_back(XtName(entries[i]));
        // Compares pointers only. A history that names a destroyed entry is found here without
        // reading from it, and its name is taken below only if it is present.
        present = present || entries[i] == history;
    }
    // The entry for other sizes stays in front of the listed ones.
    h.checkLines(names, {"other", "10", "12", "14"}, "size menu entries");
    h.check(present, "the menu shows one of its entries");
    if (present)
        h.checkEqual(std::string(XtName(history)), std::string("12"), "the entry shown");
}

// Text dimensions that cannot be measured are zero, and the call says so.
void textDimensionsWithoutAContext(Host& h)
{
    h.makeBox("NimbusRoman-Regular");
    // Filled with 7 so that a measure the call leaves untouched is told apart from one set to
    // zero.
    float out[6] = {7, 7, 7, 7, 7, 7};
    // The case runs without asking for Display PostScript, so there is nothing to measure with;
    // the call has to answer False and not wait or fail.
    Boolean measured = FSBGetTextDimensions(h.box, const_cast<String>("Hamburgefonstiv"),
                                            const_cast<String>("NimbusRoman-Regular"), 12, 0, 0, &out[0], &out[1],
                                            &out[2], &out[3], &out[4], &out[5]);
    h.check(!measured, "FSBGetTextDimensions says it failed");
    h.checkEqual(std::vector<float>(out, out + 6), std::vector<float>(6, 0.0f), "the six measures");
}

// The sampler and the creator draw in the box's new context as in a fresh
// one: the graphics states they kept belong to the old context.
Widget samplerOf(Host& h)
{
    // Shared by the cases that need the box's own sampler. It returns null after noting a finding,
    // so callers test the result before they go on.
    h.press(h.child(XtNsamplerButtonChild));
    Widget sampler = harness::findWidget(h.box, "*samplerShell.sampler");
    h.check(sampler != nullptr, "the sampler");
    if (sampler) {
        Widget area = nullptr;
        XtVaGetValues(sampler, XtNareaChild, &area, nullptr);
        harness::runUntil(h.app, [&] { return XtIsRealized(area); }, 10000);
    }
    return sampler;
}

Widget samplerToggle(Widget sampler, const char* resource)
{
    Widget toggle = nullptr;
    XtVaGetValues(sampler, resource, &toggle, nullptr);
    return toggle;
}

std::vector<bool> samplerPixels(Widget sampler)
{
    Widget area = nullptr;
    XtVaGetValues(sampler, XtNareaChild, &area, nullptr);
    // Reads the parent of the area, the window that clips it, for the reason given at pixels().
    return Host::pixels(XtParent(area));
}

void panelsFollowANewContext(Host& h)
{
    h.makeBox("VorelMM");
    Widget sampler = samplerOf(h);
    if (!sampler)
        return;
    // Drawing once in the first context makes the sampler keep graphics states of it. Without this
    // step the change of context would have nothing stale to meet.
    h.displaySamples(sampler, samplerToggle(sampler, XtNselectedToggleChild));
    h.check(Host::dark(samplerPixels(sampler)) > 100, "the sampler draws in the first context");
    h.press(h.child(XtNmultipleMasterButtonChild));
    Widget creator = harness::findWidget(h.box, "*creatorShell.creator");
    Widget preview = creator ? harness::findWidget(creator, "*preview") : nullptr;
    h.check(preview != nullptr, "the creator's preview");
    if (!preview)
        return;
    // The creator was only just put up, and its preview needs a window before it can be read.
    harness::runUntil(h.app, [&] { return XtIsRealized(preview); }, 10000);
    h.settle();
    h.check(Host::dark(Host::pixels(preview)) > 100, "the creator draws in the first context");

    Widget boxPreview = h.child(XtNpreviewChild);
    GC gc = XtGetGC(boxPreview, 0, nullptr);
    Dimension height = 0;
    XtVaGetValues(boxPreview, XtNheight, &height, nullptr);
    DPSContext context = XDPSCreateSimpleContext(XtDisplay(boxPreview), XtWindow(boxPreview), gc, 0, height,
                                                 contextText, contextError, nullptr);
    h.check(context != nullptr, "a second context");
    if (!context)
        return;
    XtVaSetValues(h.box, XtNcontext, context, nullptr);
    h.settle();
    DPSWaitContext(context);
    // Checked before anything is drawn again, so an error caused by the change itself is not
    // mistaken for one of the drawing.
    h.checkLines(contextErrors, {}, "the new context's errors after the change");

    // The creator's sample drawn again, then the sampler's lines.
    XClearArea(XtDisplay(preview), XtWindow(preview), 0, 0, 0, 0, True);
    // Clearing with width and height 0 empties the whole window and asks for an exposure. The
    // creator then has to draw again in the new context; otherwise the old picture would pass the
    // check.
    h.settle();
    DPSWaitContext(context);
    h.check(Host::dark(Host::pixels(preview)) > 100, "the creator draws in the new context");
    h.displaySamples(sampler, samplerToggle(sampler, XtNselectedToggleChild));
    DPSWaitContext(context);
    h.check(Host::dark(samplerPixels(sampler)) > 100, "the sampler draws in the new context");
    h.checkLines(contextErrors, {}, "the new context's errors");
}

// A font the sampler cannot download that the box previewed: the box takes
// it out of its model and tells the application, which rebuilds the model
// from its notice. The sampler's display ends with the model it walked; a
// new one walks the new model.
void samplerSurvivesARebuildAfterAFailure(Host& h)
{
    // A resource directory of the case's own, whose font file the case takes away.
    std::string directory = std::string(getenv("HOME")) + "/psres";
    // The directory lies in the case's own home, so moving the font file away does not disturb
    // other cases, which share the common tree.
    std::string pfa = directory + "/VorelTest-Regular.pfa";
    {
        // The inner block closes the three files at its end, so the copy and the resource file are
        // complete before the box is made.
        std::ifstream in(h.tree + "/fonts/VorelTest-Regular.pfa", std::ios::binary);
        std::filesystem::create_directories(directory);
        std::ofstream(pfa, std::ios::binary) << in.rdbuf();
        std::ofstream(directory + "/PSres.upr")
            << boxtest::uprText({{"Vorel Test", {{"Regular", "VorelTest-Regular"}}}}, {{"VorelTest-Regular", pfa}});
    }
    // Has to come before makeBox(), which reads tree for the box's resource path.
    h.tree = directory;
    h.makeBox("VorelTest-Regular");
    XtAddCallback(h.box, XtNvalueChangedCallback, refreshFromCallback, nullptr);
    Widget sampler = samplerOf(h);
    if (!sampler)
        return;
    Widget stop = nullptr;
    XtVaGetValues(sampler, XtNstopButtonChild, &stop, nullptr);

    // Selected draws the one font; All goes on from where the font stood.
    for (const char* mode : {XtNselectedToggleChild, XtNallToggleChild}) {
        // Names the mode in each finding, as both rounds make the same checks.
        std::string what = std::string(" (") + mode + ")";
        // Sets the font anew in each round: the failure and the rebuild of the first round may
        // have left the box elsewhere.
        FSBSetFontName(h.box, const_cast<String>("VorelTest-Regular"), False);
        h.check(Host::dark(h.preview()) > 100, "the font is previewed" + what);
        // Apply keeps the font in the server for good; without its file it
        // is undefined instead, and still the font previewed.
        std::filesystem::rename(pfa, pfa + ".away");
        h.press(h.child(XtNapplyButtonChild));
        // Set after Apply, so that a notice Apply sends does not use it up. The next notice is to
        // be the one about the font the sampler could not download.
        refreshInNotice = true;
        h.displaySamples(sampler, samplerToggle(sampler, mode));
        // Four things have to hold together after the failure: the notice came, the walk through
        // the old model ended, the user was told, and nothing freed was read on the way.
        h.check(!refreshInNotice, "the application rebuilt the model" + what);
        h.check(!XtIsSensitive(stop), "the display ended" + what);
        h.check(h.alertShown(), "the user is told" + what);
        h.dismissAlerts();
        // The rebuilt model lists the font, which fails again in its preview.
        std::filesystem::rename(pfa + ".away", pfa);
        // The file is back by now, so this rebuild lists the font in good order and the next round
        // starts as the first did.
        FSBRefreshFontList(h.box);
        h.settle();
        h.check(h.listed("Vorel Test"), "the font is listed again with its file" + what);
    }
    // Shows that the sampler is still usable after two displays cut short: it draws a font of the
    // model built last.
    FSBSetFontName(h.box, const_cast<String>("NimbusRoman-Regular"), False);
    h.displaySamples(sampler, samplerToggle(sampler, XtNselectedToggleChild));
    h.check(Host::dark(samplerPixels(sampler)) > 100, "the sampler draws the new model's font");
}

// Blends made in the creator are saved before the OK callbacks run: an
// application may end in one, as fsbdemo does.
void endWithTheSavedBlends(Widget, XtPointer, XtPointer)
{
    // Reads the blend file from inside the OK callback, which shows that it was written before the
    // callback ran. The text looked for ends with the comma after the font name, so the way the
    // position is written does not matter.
    std::ifstream in(std::string(getenv("HOME")) + "/.dpsfontrc");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool saved = text.find("Vorel MM,Regular,Wide,VorelMM_130_Width,") != std::string::npos;
    if (!saved)
        printf("FINDING: the blend file at OK holds [%s]\n", text.c_str());
    fflush(stdout);
    // The process ends here and runHost() prints nothing more, so a failure is printed above and
    // also shown in the exit status.
    exit(saved ? 0 : 1);
}

void okThatEndsTheProgram(Host& h)
{
    h.makeBox("VorelMM");
    h.press(h.child(XtNmultipleMasterButtonChild));
    Widget creator = harness::findWidget(h.box, "*creatorShell.creator");
    h.check(creator != nullptr, "the creator");
    if (!creator)
        return;
    setCreatorBlend(h, creator, "Wide", 130);
    h.press(harness::findWidget(creator, "*addButton"));
    h.checkLines(h.faces(), {"Regular", wideRow}, "faces with the new blend");
    // Added only after the blend was made and checked. The findings are tested next, for the
    // callback may end the process with 0 and they would be lost.
    XtAddCallback(h.box, XtNokCallback, endWithTheSavedBlends, nullptr);
    if (!h.findings.empty())
        return;
    h.press(h.child(XtNokButtonChild));
    h.check(false, "OK did not end the program");
}

// ---- Programs that host more than one box, or keep panels of their own ----

// Redraws the box's preview as an exposure does, and reads it.
std::vector<bool> exposedPreview(Host& h)
{
    // Clears the window and has the server send an exposure, so what is read was drawn just now.
    // preview() alone could read a picture from before the font was undefined and miss the fault.
    Widget preview = h.child(XtNpreviewChild);
    XClearArea(XtDisplay(preview), XtWindow(preview), 0, 0, 0, 0, True);
    return h.preview();
}

// Two boxes without a context of their own share the display's: one that
// browses past its pending fonts, or applies, leaves defined what the
// other shows, and the other never takes a good font for a bad one.
void twoBoxesShareAContext(Host& h)
{
    // Both boxes are kept by name, because the helpers work on h.box and the second makeBox()
    // replaces it.
    Widget shown = h.makeBox("VorelSans-Bold");
    std::vector<bool> bold = h.preview();
    h.check(Host::dark(bold) > 100, "the first box draws Bold");
    // With room for one pending font, picking a second one already pushes the first out, so two
    // picks are enough to undefine a font.
    Widget browsing = h.makeBox("VorelSans-Regular", {{const_cast<String>(XtNmaxPendingDeletes), 1}});
    // Beside the first, so that each preview is read from its own window.
    XtVaSetValues(h.shell, XtNx, 600, nullptr);
    h.settle();
    const std::vector<std::string> faces = {"Bold", "Italic", "Regular"};

    // Makes the first box current for its checks and the second one again afterwards. The alert is
    // dismissed even when it is a finding, so that it does not carry over into the next check. The
    // picture must be the same as before, not merely present.
    auto shownStays = [&](const std::vector<bool>& drawn, const std::string& after) {
        h.box = shown;
        h.check(exposedPreview(h) == drawn, "the first box draws its font again " + after);
        h.check(!h.alertShown(), "no alert in the first box " + after);
        h.dismissAlerts();
        h.checkLines(h.faces(), faces, "the first box's faces " + after);
        h.box = browsing;
    };

    // The second box keeps one pending font: Bold goes from its list when
    // it shows Italic.
    h.pick(XtNfaceScrolledListChild, "Bold");
    // Showing Italic exceeds the limit of one, and Bold, which the first box still shows, is the
    // font to go.
    h.pick(XtNfaceScrolledListChild, "Italic");
    shownStays(bold, "after the second box browsed past Bold");

    // The first box shows Regular; the second applies Bold, which undefines
    // its pending fonts, Regular among them.
    h.box = shown;
    h.pick(XtNfaceScrolledListChild, "Regular");
    // This is the picture the first box has to draw again after the second one applies.
    std::vector<bool> regular = h.preview();
    h.check(Host::dark(regular) > 100 && regular != bold, "the first box draws Regular");
    h.box = browsing;
    // With a limit of 10, browsing no longer pushes Regular out; it stays pending until Apply. So
    // this part tests the undefining by Apply alone.
    XtVaSetValues(browsing, XtNmaxPendingDeletes, 10, nullptr);
    h.pick(XtNfaceScrolledListChild, "Regular");
    h.pick(XtNfaceScrolledListChild, "Bold");
    h.press(h.child(XtNapplyButtonChild));
    shownStays(regular, "after the second box applied");

    // Each box draws every face of the family, one after the other.
    for (Widget box : {browsing, shown})
        for (const std::string& face : faces) {
            // Switching boxes between full rounds makes each meet the fonts the other one loaded
            // or undefined.
            h.box = box;
            h.pick(XtNfaceScrolledListChild, face);
            h.check(Host::dark(exposedPreview(h)) > 100, face + " drawn after the other box's work");
            h.check(!h.alertShown(), "no alert for " + face);
            h.dismissAlerts();
        }
}

// The application's own sampler and creator, in shells of the application.
Widget ownSampler, ownCreator;

void createOwnSampler(Widget box, XtPointer, XtPointer call)
{
    auto* rec = static_cast<FSBCreateSamplerRec*>(call);
    // The shell is a child of the application's top widget, not of the box, so destroying the box
    // does not destroy it. At x 430 to 960 it lies beside the creator's shell, which spans 0 to
    // 420, so the pictures of both can be read.
    Widget shell =
        XtVaCreatePopupShell("ownSamplerShell", topLevelShellWidgetClass, host->top, XtNx, 430, XtNy, 0,
                             XtNwidth, 530, XtNheight, 600, nullptr);
    ownSampler = XtVaCreateManagedWidget("sampler", fontSamplerWidgetClass, shell, XtNfontSelectionBox, box, nullptr);
    rec->sampler = ownSampler;
    rec->sampler_shell = shell;
}

// Like createOwnSampler(): the creator is tied to the box by the resource, but its shell belongs
// to the application.
void createOwnCreator(Widget box, XtPointer, XtPointer call)
{
    auto* rec = static_cast<FSBCreateCreatorRec*>(call);
    Widget shell =
        XtVaCreatePopupShell("ownCreatorShell", topLevelShellWidgetClass, host->top, XtNx, 0, XtNy, 380,
                             XtNwidth, 420, XtNheight, 380, nullptr);
    ownCreator = XtVaCreateManagedWidget("creator", fontCreatorWidgetClass, shell, XtNfontSelectionBox, box, nullptr);
    rec->creator = ownCreator;
    rec->creator_shell = shell;
}

std::string samplerLabel(Widget sampler)
{
    Widget label = nullptr;
    XtVaGetValues(sampler, XtNfontLabelChild, &label, nullptr);
    return harness::labelText(label);
}

// A message of the sampler's, which it keeps.
std::string samplerMessage(Widget sampler, const char* resource)
{
    XmString message = nullptr;
    XtVaGetValues(sampler, resource, &message, nullptr);
    return harness::xmStringText(message);
}

// Panels the application made outlive the box: they let go of it, stay
// usable (showing nothing of it) and can be destroyed.
void panelsOutliveTheBox(Host& h)
{
    // The application's panels look as the box's own: the box's resource
    // lines for them, given to the application's shells.
    XrmDatabase db = XtDatabase(XtDisplay(h.top));
    // The order counts, because "*FontSelectionBox*sampler" is also the start of every
    // samplerShell line. With the longer name first, "*FontSelectionBox*samplerShell.x" becomes
    // "*ownSamplerShell.x"; the second entry would turn it into "*ownSamplerShell*samplerShell.x",
    // which matches nothing.
    const std::pair<std::string, std::string> shells[] = {{"*FontSelectionBox*samplerShell", "*ownSamplerShell"},
                                                          {"*FontSelectionBox*sampler", "*ownSamplerShell*sampler"},
                                                          {"*FontSelectionBox*creatorShell", "*ownCreatorShell"}};
    // The lines end with a null pointer. This has to be done before the panels are created, as
    // they read their resources then.
    for (const char* const* line = fontSelectionBoxResourceLines; *line; line++)
        for (const auto& shell : shells)
            if (std::string(*line).compare(0, shell.first.size(), shell.first) == 0) {
                // The new prefix followed by the rest of the line, that is the remaining path and
                // the value.
                std::string own = shell.second + (*line + shell.first.size());
                XrmPutLineResource(&db, own.c_str());
                break;
            }
    h.makeBox("VorelMM");
    XtAddCallback(h.box, XtNcreateSamplerCallback, createOwnSampler, nullptr);
    XtAddCallback(h.box, XtNcreateCreatorCallback, createOwnCreator, nullptr);
    h.press(h.child(XtNsamplerButtonChild));
    h.press(h.child(XtNmultipleMasterButtonChild));
    h.check(ownSampler && ownCreator, "the application's panels");
    if (!ownSampler || !ownCreator)
        return;
    Widget area = nullptr;
    XtVaGetValues(ownSampler, XtNareaChild, &area, nullptr);
    Widget preview = harness::findWidget(ownCreator, "*preview");
    // Each panel has a window of its own to wait for, and both are read below.
    harness::runUntil(h.app, [&] { return XtIsRealized(area) && XtIsRealized(preview); }, 10000);
    // Fills the sampler with lines that refer to the box's fonts, so there is something to let go
    // of when the box is destroyed.
    h.displaySamples(ownSampler, samplerToggle(ownSampler, XtNallToggleChild));
    h.check(Host::dark(samplerPixels(ownSampler)) > 100, "the sampler draws the box's fonts");
    h.settle();
    h.check(Host::dark(Host::pixels(preview)) > 100, "the creator draws the box's face");
    // The sampler's word on the fonts it left out would lie over its area.
    if (Widget alert = XtNameToWidget(ownSampler, "failedFontMessage_popup.failedFontMessage"))
        XtUnmanageChild(alert);

    // Destroys the box along with its shell; the application's panels hang on another parent and
    // stay.
    XtDestroyWidget(h.shell);
    // The old pointer is no longer valid. From here on only helpers that do not use the box may be
    // called: settle(), press(), displaySamples() and the static ones.
    h.box = nullptr;
    h.settle();

    // The sampler: a click where the lines were, an exposure, each mode's
    // Display, a resize.
    XEvent press = {};
    // The place is near the upper left corner, where the first line was drawn. The click must
    // neither find a record of a font that is gone nor ask the box to select it.
    press.type = ButtonPress;
    press.xbutton.display = XtDisplay(area);
    press.xbutton.window = XtWindow(area);
    press.xbutton.x = 20;
    press.xbutton.y = 10;
    XtCallActionProc(area, const_cast<String>("FSBClickAction"), &press, nullptr, 0);
    XClearArea(XtDisplay(area), XtWindow(area), 0, 0, 0, 0, True);
    h.settle();
    h.checkEqual(Host::dark(samplerPixels(ownSampler)), 0L, "dark pixels in the sampler once the box is gone");
    // Each mode beside the message the sampler is to show when it finds nothing in that mode. With
    // no box every mode finds nothing, so all four messages are reached.
    const std::pair<const char*, const char*> modes[] = {
        {XtNallToggleChild, XtNnoFontMessage},
        {XtNselectedToggleChild, XtNnoSelectedFontMessage},
        {XtNselectedFamilyToggleChild, XtNnoSelectedFamilyMessage},
        {XtNfilterToggleChild, XtNnoMatchMessage},
    };
    for (const auto& mode : modes) {
        h.displaySamples(ownSampler, samplerToggle(ownSampler, mode.first));
        h.checkEqual(samplerLabel(ownSampler), samplerMessage(ownSampler, mode.second),
                     std::string("the label of ") + mode.first);
        h.checkEqual(Host::dark(samplerPixels(ownSampler)), 0L, std::string("dark pixels after ") + mode.first);
    }
    // A little wider and higher than the 530 by 600 it was created with, so the sampler has to lay
    // itself out and handle its area without a box.
    XtVaSetValues(XtParent(ownSampler), XtNwidth, 560, XtNheight, 620, nullptr);
    h.settle();

    // The creator: its lists and its buttons.
    Widget faceList = harness::findWidget(ownCreator, "*faceList");
    Widget blendList = harness::findWidget(ownCreator, "*blendList");
    // An emptied list shows one row with no text. Selecting that row below, with its callback run,
    // must not be taken for a face or a blend.
    h.checkLines(harness::listItems(faceList), {""}, "the creator's faces once the box is gone");
    h.checkLines(harness::listItems(blendList), {""}, "the creator's blends once the box is gone");
    XmListSelectPos(faceList, 1, True);
    XmListSelectPos(blendList, 1, True);
    XmTextFieldSetString(harness::findWidget(ownCreator, "*nameText"), const_cast<String>("Wide"));
    // Each button would act through the box. None may reach for it now; the name is filled in
    // first so that a missing name is not what stops them.
    for (const char* button : {"*addButton", "*replaceButton", "*deleteButton", "*generateButton"})
        h.press(harness::findWidget(ownCreator, button));
    XClearArea(XtDisplay(preview), XtWindow(preview), 0, 0, 0, 0, True);
    h.settle();
    h.checkEqual(Host::dark(Host::pixels(preview)), 0L, "dark pixels in the creator once the box is gone");

    // The panels go after their box. Their destruction must not try to take leave of a box that is
    // no longer there.
    XtDestroyWidget(XtParent(ownSampler));
    XtDestroyWidget(XtParent(ownCreator));
    h.settle();
}

// The application sets the font from inside the box's callbacks: the
// records that follow, the committed resources and what the box shows
// name one font, family, face and size.
bool setInFaceSelect;

// Acts for as long as the case leaves the flag set, so the application's choice holds even if the
// callback runs more than once during a pick.
void setFontInFaceSelect(Widget w, XtPointer, XtPointer)
{
    if (setInFaceSelect)
        FSBSetFontName(w, const_cast<String>("VorelSans-Regular"), False);
}

bool setInValidate;

void setFontInValidate(Widget w, XtPointer, XtPointer)
{
    if (!setInValidate)
        return;
    // Once only, and cleared before the calls, so that a further validate round set off by them
    // does not come back here.
    setInValidate = false;
    FSBSetFontName(w, const_cast<String>("NimbusRoman-Bold"), False);
    FSBSetFontSize(w, 18, False);
}

void fontSetInsideCallbacks(Host& h)
{
    h.makeBox("NimbusRoman-Regular");
    XtAddCallback(h.box, XtNfaceSelectCallback, setFontInFaceSelect, nullptr);
    XtAddCallback(h.box, XtNvalidateCallback, setFontInValidate, nullptr);
    // Checks the selected family against the part of the argument before the slash and returns
    // "family/face size" as the widgets show it. The size is the text in the field, not the
    // resource, so a field left behind is noticed. Motif allocates the text and the caller frees
    // it.
    auto shown = [&](const std::string& what) {
        std::vector<std::string> family = boxtest::selectedRows(h.box, XtNfamilyScrolledListChild);
        std::vector<std::string> face = boxtest::selectedRows(h.box, XtNfaceScrolledListChild);
        char* typed = XmTextFieldGetString(h.child(XtNsizeTextFieldChild));
        std::string size = typed ? typed : "";
        XtFree(typed);
        h.checkLines(family, {what.substr(0, what.find('/'))}, "family shown");
        return (family.empty() ? "-" : family[0]) + "/" + (face.empty() ? "-" : face[0]) + " " + size;
    };
    // What is in the resources, as opposed to what the widgets show. "%g" writes 12 without
    // decimals, which matches the form used in the records.
    auto committed = [&]() {
        float size = 0;
        XtVaGetValues(h.box, XtNfontSize, &size, nullptr);
        char text[32];
        snprintf(text, sizeof text, "%g", static_cast<double>(size));
        return h.resource(XtNfontFamily) + "/" + h.resource(XtNfontFace) + " " + text + " " + h.resource(XtNfontName);
    };

    // A family picked: the application names another font in its
    // face-select callback.
    h.recorder.take();
    setInFaceSelect = true;
    h.pick(XtNfamilyScrolledListChild, "Vorel MM");
    setInFaceSelect = false;
    // The pick may send more than one notice. Only the last has to name the application's font,
    // since that is what a listener is left with.
    std::vector<std::string> notices = h.lines("changed");
    h.check(!notices.empty(), "a notice after the pick");
    if (!notices.empty())
        h.checkEqual(notices.back(), std::string("changed Vorel Sans/Regular 12 VorelSans-Regular"), "the last notice");
    h.checkEqual(shown("Vorel Sans/Regular"), std::string("Vorel Sans/Regular 12"), "what the box shows");
    h.press(h.child(XtNapplyButtonChild));
    h.checkLines(h.lines("apply"), {"apply Vorel Sans/Regular 12 VorelSans-Regular"}, "the Apply record");
    h.checkEqual(committed(), std::string("Vorel Sans/Regular 12 VorelSans-Regular"), "committed after Apply");

    // Apply: the application's validate callback names another font and size.
    h.pick(XtNfaceScrolledListChild, "Bold");
    h.recorder.take();
    setInValidate = true;
    h.press(h.child(XtNapplyButtonChild));
    // Validate runs before the values are committed. The record must hold what the callback set,
    // Nimbus Roman Bold at 18, and not the Vorel Sans Bold that was picked before Apply.
    h.checkLines(h.lines("apply"), {"apply Nimbus Roman/Bold 18 NimbusRoman-Bold"}, "the Apply record after validate");
    h.checkEqual(committed(), std::string("Nimbus Roman/Bold 18 NimbusRoman-Bold"), "committed after validate");
    h.checkEqual(shown("Nimbus Roman/Bold"), std::string("Nimbus Roman/Bold 18"), "what the box shows after validate");
    h.pick(XtNfamilyScrolledListChild, "Vorel Test");
    h.recorder.take();
    // Reset restores from the committed values, so this shows that those set during validate were
    // stored as a whole, size included.
    h.press(h.child(XtNresetButtonChild));
    h.checkLines(h.lines("reset"), {"reset Nimbus Roman/Bold 18 NimbusRoman-Bold"}, "the Reset record");
}

// A context of the application's, given to the box and destroyed after
// the box: nothing of it is left behind.
void contextDestroyedAfterTheBox(Host& h)
{
    h.makeBox("VorelSans-Regular");
    Widget preview = h.child(XtNpreviewChild);
    Dimension height = 0;
    XtVaGetValues(preview, XtNheight, &height, nullptr);
    // Made on the preview's window, which is destroyed below while the context stays.
    DPSContext context = XDPSCreateSimpleContext(XtDisplay(preview), XtWindow(preview), XtGetGC(preview, 0, nullptr),
                                                 0, height, contextText, contextError, nullptr);
    h.check(context != nullptr, "a context of the application's");
    if (!context)
        return;
    XtVaSetValues(h.box, XtNcontext, context, nullptr);
    h.check(Host::dark(h.preview()) > 100, "the box draws in it");
    // The box goes first and must release what it made in this context without ending the context
    // itself, which belongs to the application.
    XtDestroyWidget(h.shell);
    h.settle();
    // Lets the context finish what the box sent while it was destroyed, so that errors from it are
    // counted, and only then ends it.
    DPSWaitContext(context);
    DPSDestroyContext(context);
    h.checkLines(contextErrors, {}, "the context's errors");
}

// Numbers and names the box refuses or holds to what it keeps, as the
// creator and the size fields do: sizes, blend names, design values, and a
// saved blend whose FontName is another font's.
void numbersAndNamesRefused(Host& h)
{
    // Three saved blends of which one may be kept: the first has the name of a font of another
    // family, the second that of its own base font, and only the third has a name no font uses.
    std::ofstream(std::string(getenv("HOME")) + "/.dpsfontrc")
        << "Vorel MM,Regular,Bold,VorelSans-Bold,0.5\n"
        << "Vorel MM,Regular,Plain,VorelMM,0.5\n"
        << "Vorel MM,Regular,Wide,VorelMM_130_Width,0.666667\n";
    h.makeBox("VorelMM");
    h.checkLines(h.faces(), {"Regular", wideRow}, "the saved blends whose names are free");
    String family = nullptr, face = nullptr, blend = nullptr;
    // The outputs start as null, and a font that is no blend leaves blend null, shown as "-". Had
    // the first saved entry been accepted, VorelSans-Bold would be found as a blend of Vorel MM.
    FSBFontNameToFamilyFaceBlend(h.box, const_cast<String>("VorelSans-Bold"), &family, &face, &blend);
    h.checkEqual(std::string(family ? family : "-") + "/" + (face ? face : "-") + "/" + (blend ? blend : "-"),
                 std::string("Vorel Sans/Bold/-"), "VorelSans-Bold's names");
    FSBSetFontName(h.box, const_cast<String>("VorelSans-Bold"), False);
    h.settle();
    h.checkLines(boxtest::selectedRows(h.box, XtNfamilyScrolledListChild), {"Vorel Sans"}, "family of VorelSans-Bold");
    h.checkLines(boxtest::selectedRows(h.box, XtNfaceScrolledListChild), {"Bold"}, "face of VorelSans-Bold");

    // Sizes: what is no size above 0 is refused, with a warning; what is
    // larger than the largest becomes the largest.
    auto size = [&]() {
        // Reads both places a size is kept, the resource and the text field, and writes them as
        // "12 [12]", so one comparison shows when they differ.
        float kept = 0;
        XtVaGetValues(h.box, XtNfontSize, &kept, nullptr);
        char* field = XmTextFieldGetString(h.child(XtNsizeTextFieldChild));
        char text[64];
        snprintf(text, sizeof text, "%g [%s]", static_cast<double>(kept), field);
        XtFree(field);
        return std::string(text);
    };
    // Refused values leave the 12 set before each try, larger ones become 10000, and 10001 tests
    // the step just above the limit. 14.5 stands last on purpose: it is the size still set for the
    // Apply check after the loop.
    const std::pair<double, const char*> sizes[] = {
        {-5, "12 [12]"}, {0, "12 [12]"}, {std::nan(""), "12 [12]"}, {1e30, "10000 [10000]"}, {10001, "10000 [10000]"},
        {14.5, "14.5 [14.5]"},
    };
    for (const auto& c : sizes) {
        // Back to 12 before each try, so a refused value is seen to change nothing. The warnings
        // are cleared after it, so only those of the value under test are counted.
        FSBSetFontSize(h.box, 12, False);
        h.warnings.clear();
        FSBSetFontSize(h.box, c.first, False);
        h.settle();
        std::string what = "FSBSetFontSize(" + std::to_string(c.first) + ")";
        h.checkEqual(size(), std::string(c.second), what);
        // A value counts as refused when the 12 is still there. A value brought down to the limit
        // is accepted and gives no warning.
        bool refused = std::string(c.second) == "12 [12]";
        h.checkEqual(h.warnings.size(), refused ? std::size_t(1) : std::size_t(0), "warnings after " + what);
    }
    h.recorder.take();
    // -5 leaves the 14.5 of the last entry in place, and that is what Apply commits.
    FSBSetFontSize(h.box, -5, False);
    h.press(h.child(XtNapplyButtonChild));
    h.checkLines(h.lines("apply"), {"apply Vorel Sans/Bold 14.5 VorelSans-Bold"}, "Apply after a refused size");

    // Blends: a name of blanks is none; design values lie on the axis.
    FSBSetFontName(h.box, const_cast<String>("VorelMM"), False);
    h.settle();
    int design[4] = {130, 0, 0, 0};
    h.check(!FSBChangeBlends(h.box, const_cast<String>("VorelMM"), const_cast<String>("   "), FSBAddBlend, design,
                             nullptr),
            "a blend named by blanks is refused");
    h.check(!FSBChangeBlends(h.box, const_cast<String>("VorelMM"), const_cast<String>("\t"), FSBAddBlend, design,
                             nullptr),
            "a blend named by a tab is refused");
    // A position instead of a design value: -2.2 is brought up to 0, the low end of the axis,
    // which is design 100.
    float beyond[4] = {-2.2f, 0, 0, 0};
    h.check(FSBChangeBlends(h.box, const_cast<String>("VorelMM"), const_cast<String>("Narrow"), FSBAddBlend, nullptr,
                            beyond),
            "a blend below the axis is added");
    // A design of 300 is brought down to 145, the high end, which is position 1.
    int far[4] = {300, 0, 0, 0};
    h.check(FSBChangeBlends(h.box, const_cast<String>("VorelMM"), const_cast<String>("Widest"), FSBAddBlend, far,
                            nullptr),
            "a blend beyond the axis is added");
    // NaN has no nearest point on the axis, so it is refused and not moved like the two before.
    float nothing[4] = {std::nanf(""), 0, 0, 0};
    h.check(!FSBChangeBlends(h.box, const_cast<String>("VorelMM"), const_cast<String>("Nothing"), FSBAddBlend,
                             nullptr, nothing),
            "a blend at no number is refused");
    h.checkLines(h.faces(), {"Regular", "   Narrow", wideRow, "   Widest"}, "faces with the blends");
    int count = 0;
    String* names = nullptr;
    String* fontNames = nullptr;
    float* values = nullptr;
    // Returns three arrays with count entries each, except that values holds four numbers for
    // every blend, one for each possible axis.
    FSBGetBlendList(h.box, const_cast<String>("VorelMM"), &count, &names, &fontNames, &values);
    std::vector<std::string> blends;
    for (int i = 0; i < count; i++) {
        char value[32];
        // The first axis of blend i is at i * 4. For Wide the value is 30 / 45, which "%g" writes
        // as 0.666667.
        snprintf(value, sizeof value, " %g", static_cast<double>(values[i * 4]));
        blends.push_back(std::string(names[i]) + " " + fontNames[i] + value);
    }
    // The arrays are the caller's to free; the strings they point to are not freed here.
    XtFree(reinterpret_cast<char*>(names));
    XtFree(reinterpret_cast<char*>(fontNames));
    XtFree(reinterpret_cast<char*>(values));
    h.checkLines(blends, {"Narrow VorelMM_100_Width 0", "Wide VorelMM_130_Width 0.666667", "Widest VorelMM_145_Width 1"},
                 "the blends' FontNames and values");
}

// All of it in one program: two boxes on the display's context, the second
// with the application's own sampler and creator, the font changed from the
// callbacks, a context of the application's given to the first box, and
// everything destroyed again, the panels after their box.
void twoBoxesAndOwnPanels(Host& h)
{
    XrmDatabase db = XtDatabase(XtDisplay(h.top));
    for (const char* const* line = fontSelectionBoxResourceLines; *line; line++) {
        std::string own = *line;
        // The prefix compared has 26 characters, so substr(26) is what follows the star behind
        // "sampler". Only lines for parts of the sampler are taken over, not those for its shell.
        if (own.compare(0, 26, "*FontSelectionBox*sampler*") == 0)
            XrmPutLineResource(&db, ("*ownSamplerShell*sampler*" + own.substr(26)).c_str());
    }
    Widget first = h.makeBox("VorelSans-Bold");
    // Kept because the next makeBox() replaces h.shell, and the first box is needed again near the
    // end.
    Widget firstShell = h.shell;
    Widget second = h.makeBox("VorelMM", {{const_cast<String>(XtNmaxPendingDeletes), 1}});
    XtVaSetValues(h.shell, XtNx, 600, nullptr);
    XtAddCallback(second, XtNcreateSamplerCallback, createOwnSampler, nullptr);
    XtAddCallback(second, XtNcreateCreatorCallback, createOwnCreator, nullptr);
    // Both callbacks are in place from here on but do nothing until their flags are set.
    XtAddCallback(second, XtNfaceSelectCallback, setFontInFaceSelect, nullptr);
    XtAddCallback(second, XtNvalidateCallback, setFontInValidate, nullptr);
    h.press(h.child(XtNmultipleMasterButtonChild));
    h.press(h.child(XtNsamplerButtonChild));
    h.check(ownSampler && ownCreator, "the application's panels");
    if (!ownSampler || !ownCreator)
        return;
    Widget area = nullptr;
    XtVaGetValues(ownSampler, XtNareaChild, &area, nullptr);
    harness::runUntil(h.app, [&] { return XtIsRealized(area); }, 10000);
    // Adds to the second box, which is the current one, so the sampler's display of the selected
    // family has a blend to deal with.
    h.check(changeBlend("Wide", FSBAddBlend, 130), "blend added");
    h.displaySamples(ownSampler, samplerToggle(ownSampler, XtNselectedFamilyToggleChild));

    // The family picked is replaced by the application's VorelSans-Regular, so the faces picked
    // next are those of Vorel Sans. The first box shows one of them, Bold, and with one pending
    // font allowed this browsing pushes Bold out.
    setInFaceSelect = true;
    h.pick(XtNfamilyScrolledListChild, "Nimbus Roman");
    setInFaceSelect = false;
    for (const char* face : {"Bold", "Italic", "Regular"})
        h.pick(XtNfaceScrolledListChild, face);
    // The validate callback names NimbusRoman-Bold, so Apply commits that font instead of the last
    // face picked.
    setInValidate = true;
    h.press(h.child(XtNapplyButtonChild));
    h.checkEqual(h.resource(XtNfontName), std::string("NimbusRoman-Bold"), "the font the validate callback set");
    h.displaySamples(ownSampler, samplerToggle(ownSampler, XtNallToggleChild));

    h.box = first;
    // Box and shell are changed together, since the helpers and the end of the case use both.
    h.shell = firstShell;
    h.check(Host::dark(exposedPreview(h)) > 100, "the first box draws its font after the second's work");
    h.check(!h.alertShown(), "no alert in the first box");
    Widget preview = h.child(XtNpreviewChild);
    Dimension height = 0;
    XtVaGetValues(preview, XtNheight, &height, nullptr);
    DPSContext context = XDPSCreateSimpleContext(XtDisplay(preview), XtWindow(preview), XtGetGC(preview, 0, nullptr),
                                                 0, height, contextText, contextError, nullptr);
    h.check(context != nullptr, "a context of the application's");
    if (context) {
        XtVaSetValues(first, XtNcontext, context, nullptr);
        h.check(Host::dark(h.preview()) > 100, "the first box draws in the application's context");
    }

    // The second box is destroyed while its sampler and creator live on; the first follows, with
    // the application's context still set in it.
    XtDestroyWidget(XtParent(second));
    XtDestroyWidget(firstShell);
    h.box = nullptr;
    h.settle();
    // With no box left the display has nothing to walk through and must still come to its end.
    h.displaySamples(ownSampler, samplerToggle(ownSampler, XtNallToggleChild));
    h.press(harness::findWidget(ownCreator, "*addButton"));
    XtDestroyWidget(XtParent(ownSampler));
    XtDestroyWidget(XtParent(ownCreator));
    h.settle();
    // Destroyed last, after both boxes and the panels, so that whatever they still sent can be
    // carried out and its errors counted.
    if (context) {
        DPSWaitContext(context);
        DPSDestroyContext(context);
    }
    h.checkLines(contextErrors, {}, "the application's context's errors");
}

// The name is used in three ways: as the argument after --host, as the test's name and in the name
// of the home directory. It must therefore be unique and made of letters, digits and underscores,
// as GoogleTest demands.
struct Case {
    const char* name;
    void (*run)(Host&);
    // False for a program that never asks for Display PostScript and so has no agent.
    bool withAgent;
};

// A new case needs its function and an entry here; the test suite and the host program both read
// this table, so they cannot disagree on the names.
const Case cases[] = {
    {"CallerFreesItsBuffers", callerFreesItsBuffers, true},
    {"NameFollowsFamilyAndFace", nameFollowsFamilyAndFace, true},
    {"AFMFileKeptAcrossNotices", afmFileKeptAcrossNotices, true},
    {"SamplerInAForm", samplerInAForm, true},
    {"SamplerFollowsOKAndCancel", samplerFollowsOKAndCancel, true},
    {"PlainFormAsCreator", plainFormAsCreator, true},
    {"RefreshInsideCallbacks", refreshInsideCallbacks, true},
    {"DeletedBlendsAreFreed", deletedBlendsAreFreed, true},
    {"StartAndCancel", startAndCancel, true},
    {"BlendsPreviewAndDraw", blendsPreviewAndDraw, true},
    {"CommittedBlendChanged", committedBlendChanged, true},
    {"NewContext", newContext, true},
    {"RestatedFont", restatedFont, true},
    {"SizesChangedInCallback", sizesChangedInCallback, true},
    {"PanelsFollowANewContext", panelsFollowANewContext, true},
    {"SamplerSurvivesARebuildAfterAFailure", samplerSurvivesARebuildAfterAFailure, true},
    {"OKThatEndsTheProgram", okThatEndsTheProgram, true},
    {"TwoBoxesShareAContext", twoBoxesShareAContext, true},
    {"PanelsOutliveTheBox", panelsOutliveTheBox, true},
    {"FontSetInsideCallbacks", fontSetInsideCallbacks, true},
    {"ContextDestroyedAfterTheBox", contextDestroyedAfterTheBox, true},
    {"NumbersAndNamesRefused", numbersAndNamesRefused, true},
    {"TwoBoxesAndOwnPanels", twoBoxesAndOwnPanels, true},
    // A program that does not ask for Display PostScript: the box has no context.
    {"TextDimensionsWithoutAContext", textDimensionsWithoutAContext, false},
};

// The host process's whole run. On success it does not return: the case's result goes into the
// exit status, and its findings go to the output that the test shows. It returns only for an
// unknown name, with status 2.
int runHost(const char* name)
{
    for (const Case& c : cases) {
        if (strcmp(c.name, name) != 0)
            continue;
        // Set before open(), because the warning handler installed there writes through it.
        host = new Host;
        host->open(c.withAgent);
        c.run(*host);
        for (const std::string& finding : host->findings)
            printf("FINDING: %s\n", finding.c_str());
        fflush(stdout);
        // The leak check runs at this exit and can still turn a status of 0 into a failure.
        exit(host->findings.empty() ? 0 : 1);
    }
    printf("no case %s\n", name);
    return 2;
}

// ---- The test ----------------------------------------------------------------

harness::PrivateXvfb* xvfb;
// Made and deleted by the test suite. They exist in the process that runs the tests; a host
// process gets the display and the directory through its environment.
TempTree* tree;

// A URW font under another name, which the agent does not know.
void renamedFont(const std::string& from, const std::string& to, const std::string& familyFrom,
                 const std::string& familyTo)
{
    // Called for every font, so the directory may be there already.
    tree->mkdir("fonts");
    // The Type 1 file is taken apart into text, the font and family names are replaced everywhere
    // in it, and it is put together again in its ASCII form. For NimbusSans-Regular the result is
    // VorelTest-Regular with the family Vorel Test. The glyphs stay the same, so the font draws
    // well but has to be downloaded.
    std::string script = "t1disasm '" + std::string(boxtest::urwPfb) + from + ".pfb' | sed -e 's/" + from + "/" +
                         to + "/g' -e 's/" + familyFrom + "/" + familyTo + "/g' | t1asm -a > '" +
                         tree->path("fonts/" + to + ".pfa") + "'";
    harness::ChildResult r = harness::runChild({"sh", "-c", script});
    // A fatal check leaves only this function, and it needs a function that returns nothing.
    ASSERT_TRUE(r.exited && r.exitCode == 0) << r.output;
}

class BoxHost : public ::testing::TestWithParam<Case> {
protected:
    // Done once for all cases, since starting a server and converting fonts takes time. The cases
    // share the files and must leave them as they are.
    static void SetUpTestSuite()
    {
        xvfb = new harness::PrivateXvfb();
        tree = new TempTree();
        renamedFont("NimbusSans-Regular", "VorelTest-Regular", "Nimbus Sans", "Vorel Test");
        // A family whose three faces are downloaded, as an installed family is.
        for (const char* face : {"Regular", "Bold", "Italic"})
            renamedFont(std::string("NimbusSans-") + face, std::string("VorelSans-") + face, "Nimbus Sans",
                        "Vorel Sans");
        // Has the header of a Type 1 font but holds a word that is no PostScript operator, so it
        // is found and sent like any font and fails only when the server executes it.
        tree->write("fonts/Broken-Font.pfa", "%!PS-AdobeFont-1.0: Broken-Font\n10 dict begin\n"
                                             "/FontName /Broken-Font def\nthisIsNoOperator\nend\n");
        // The environment variable must be set, or a std::string would be made from a null
        // pointer. The multiple master font is taken from the build directory, not from the tree.
        std::string mm = std::string(getenv("QEN_BINARY_DIR")) + "/tests/fontpanel/VorelMM.pfa";
        // The resource file the boxes read: families with their faces, then the files of the fonts
        // to download. The Nimbus Roman faces get no file. The last part gives VorelMM one axis,
        // Width, whose designs 100 to 145 map to 0 to 1; all blend values expected in the cases
        // follow from it.
        tree->write("PSres.upr",
                    boxtest::uprText({{"Nimbus Roman",
                                       {{"Regular", "NimbusRoman-Regular"}, {"Italic", "NimbusRoman-Italic"},
                                        {"Bold", "NimbusRoman-Bold"}, {"Bold Italic", "NimbusRoman-BoldItalic"}}},
                                      {"Vorel Test", {{"Regular", "VorelTest-Regular"}}},
                                      {"Vorel Sans",
                                       {{"Regular", "VorelSans-Regular"}, {"Bold", "VorelSans-Bold"},
                                        {"Italic", "VorelSans-Italic"}}},
                                      {"Broken", {{"Regular", "Broken-Font"}}},
                                      {"Vorel MM", {{"Regular", "VorelMM"}}}},
                                     {{"VorelTest-Regular", tree->path("fonts/VorelTest-Regular.pfa")},
                                      {"VorelSans-Regular", tree->path("fonts/VorelSans-Regular.pfa")},
                                      {"VorelSans-Bold", tree->path("fonts/VorelSans-Bold.pfa")},
                                      {"VorelSans-Italic", tree->path("fonts/VorelSans-Italic.pfa")},
                                      {"Broken-Font", tree->path("fonts/Broken-Font.pfa")},
                                      {"VorelMM", mm}},
                                     "FontAxes\nVorelMM=/Width\n.\nFontBlendMap\nVorelMM=[[100 0][145 1]]\n.\n"
                                     "FontBlendPositions\nVorelMM=[0] [1]\n.\n",
                                     "FontAxes\nFontBlendMap\nFontBlendPositions\n"));
    }

    static void TearDownTestSuite()
    {
        delete tree;
        delete xvfb;
    }
};

// Runs one case in a child process, so a crash, a leak or an exit() inside a callback touches no
// other case and not the test program.
TEST_P(BoxHost, RunsCleanUnderTheSanitizers)
{
    ASSERT_TRUE(xvfb->started());
    const Case& c = GetParam();
    // A home of its own for each case: the file of saved blends is written there, and one case's
    // blends must not appear in another's list.
    std::string home = tree->mkdir(std::string("home-") + c.name);
    // Leaks are looked for at exit, and an error ends the process with a status instead of an
    // abort signal. With strict_memcmp off, memcmp() is checked only as far as it has to read.
    std::vector<std::string> env = {"DISPLAY=" + xvfb->display(),
                                    "HOST_TREE=" + tree->root(),
                                    "HOME=" + home,
                                    "DPSFONTRC",
                                    "DPSNXHOST",
                                    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_memcmp=0"};
    // Starts the running program again through /proc, so its path need not be known. The limit
    // covers cases that would otherwise wait for ever, such as a display or an alert that does not
    // end.
    harness::ChildResult r = harness::runChild({"/proc/self/exe", "--host", c.name}, env, 150);
    EXPECT_TRUE(r.exited && r.exitCode == 0) << r.output;
    // The output is searched besides the status, because the undefined behaviour sanitizer by
    // default prints "runtime error" and lets the program go on to end with 0.
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
}

// Tests are named after their case and not by number, so one can be picked by a filter and its
// name passed to --host by hand.
INSTANTIATE_TEST_SUITE_P(Cases, BoxHost, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv)
{
    // Looked at before GoogleTest sees the arguments, so a host process never starts the tests.
    // Run by hand it also needs DISPLAY, HOME and HOST_TREE, which the test otherwise sets.
    if (argc == 3 && strcmp(argv[1], "--host") == 0)
        return runHost(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
