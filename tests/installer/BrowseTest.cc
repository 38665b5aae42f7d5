// Browse Fonts and the font information and preview dialog. First what
// needs no drawing: related files, the information text, the bytes a font
// download sends, when a redraw clears, and the plain list shown without
// Display PostScript. Then with the agent beside this program: the fonts
// the install run put into a resource directory browsed in the font
// selection box, previews that really draw (from the panel and from the
// install chooser's Font Preview...), a sample printed through the print
// service of the test's own, and a font installed while the panel is open.
#include <gtest/gtest.h>

#include "EngineFixture.h"

#include "BrowsePanel.h"
#include "Commands.h"
#include "FontPreviewDialog.h"
#include "FontSelectionBox.h"
#include "FontSelectionBoxResources.h"
#include "PfaConversion.h"
#include "PrintService.h"
#include "dpsfontpanelwraps.h"

#include "Harness.h"

#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <Xm/TextF.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

using namespace engine_test;

// kernwright.ad's lines, compiled into the installer's library.
extern const char* const kernwrightResourceLines[];

namespace {

// ---- Shared helpers ----------------------------------------------------------

const std::string& Sources()
{
    static std::string directory;
    if (directory.empty()) {
        directory = SourceRoot() + "/browse";
        mkdir(directory.c_str(), 0755);
        for (const char* name : {"NimbusSans-Regular", "NimbusSans-Bold", "URWBookman-Light",
                                 "NimbusMonoPS-Regular", "C059-Roman"})
            PutPfb(name, directory, ".afm");
    }
    return directory;
}

// The resource directory the tests install into: the user's, on the
// resource path from the start (the resource library reads the path once).
std::string Destination()
{
    return Work() + "/home/psres";
}

std::map<std::string, std::string> Agreeing()
{
    return {
        {"infodialog", "OK"}, {"okdialog", "OK"}, {"errordialog", "OK"}, {"questiondialog", "OK"}};
}

void InstallFonts(const std::vector<std::string>& fonts)
{
    ClearSelected();
    ShowDirectory(Sources());
    AddFonts(fonts);
    SetDestination(Destination());
    Answers answers(Agreeing());
    Install(answers);
    ASSERT_TRUE(ItemTexts(SelectedList()).empty()) << "every font was installed";
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The path must outlive the entry.
FontFileEntry Entry(const std::string& path, const char* fontName, int kind)
{
    return FontFileEntry{nullptr, const_cast<char*>(path.c_str()), const_cast<char*>(fontName),
                         kind};
}

std::vector<std::string> Related(const FontFileEntry& entry)
{
    int count = -1;
    char** paths = FindRelatedFiles(&entry, &count);
    std::vector<std::string> found;
    for (int i = 0; i < count; i++) {
        found.push_back(paths[i]);
        free(paths[i]);
    }
    free(paths);
    EXPECT_EQ(count == 0, paths == nullptr);
    return found;
}

// The PFA text our converter makes of a PFB.
std::string PfaOfPfb(const std::string& pfb, const Scratch& scratch)
{
    std::string pfa = scratch / "converted.pfa";
    EXPECT_NE(-1, ConvertPfbToPfa(pfb.c_str(), pfa.c_str(), nullptr));
    return ReadText(pfa);
}

// ---- Related files and the information text ---------------------------------

TEST(FontInformation, RelatedFilesAreNeighboursOfTheSameBaseAndTheAfmFiles)
{
    Scratch dir("related");
    for (const char* name : {"font.pfa", "font.afm", "font.inf", "fontish.txt", "other.pfa",
                             "Helve.afm", "Helve___.pfb", "HelveX.pfm", ".pfa"})
        WriteFile(dir / name, "x");
    mkdir((dir / "font.d").c_str(), 0755); // a directory is never related
    mkdir((dir / "afm").c_str(), 0755);
    WriteFile(dir / "afm/font.afm", "x");

    EXPECT_EQ((std::vector<std::string>{dir / "font.afm", dir / "font.inf", dir / "fontish.txt",
                                        dir / "afm/font.afm"}),
              Related(Entry(dir / "font.pfa", "F", FONTFILE_ASCII)));
    // A base ending in three underscores also takes the names without them.
    EXPECT_EQ((std::vector<std::string>{dir / "Helve.afm", dir / "HelveX.pfm"}),
              Related(Entry(dir / "Helve___.pfb", "H", FONTFILE_PFB)));
    // A file name with no base before its first '.' has no related files.
    EXPECT_TRUE(Related(Entry(dir / ".pfa", "D", FONTFILE_ASCII)).empty());
    EXPECT_TRUE(Related(Entry(dir / "missing/font.pfa", "M", FONTFILE_ASCII)).empty());

    // A Macintosh font's metrics lie in "AFM Files" beside its resource folder.
    Scratch mac("mac");
    PutMacFont("NimbusSans-Regular", mac.path());
    std::string macFont = mac / ".HSResource/NimbusSans-Regular";
    ASSERT_TRUE(Exists(macFont));
    EXPECT_EQ(std::vector<std::string>{mac / "AFM Files/NimbusSans-Regular.AFM"},
              Related(Entry(macFont, "NimbusSans-Regular", FONTFILE_MAC)));
}

TEST(FontInformation, TheTextListsTheFactsInColumnsAndTheSizeOfThePfaForm)
{
    Scratch dir("info");
    PutPfb("NimbusSans-Regular", dir.path(), ".afm");
    std::string pfb = dir / "NimbusSans-Regular.pfb";
    std::string pfaText = PfaOfPfb(pfb, dir);
    std::string pfa = dir / "Other.pfa";
    WriteFile(pfa, pfaText);
    const std::string owner = getpwuid(getuid())->pw_name;
    const long pfaSize = static_cast<long>(pfaText.size());
    auto kilobytes = [](long size) { return std::to_string((size + 512) / 1024); };
    const std::string gone = dir / "gone.pfa";

    struct Case {
        FontFileEntry entry;
        std::string expected;
    } cases[] = {
        {Entry(pfb, "NimbusSans-Regular", FONTFILE_PFB), "Font:          NimbusSans-Regular\n"
                                                         "File:          " +
                                                             pfb +
                                                             "\n"
                                                             "File Type:     PFB\n"
                                                             "Size:          " +
                                                             std::to_string(pfaSize) + " (" +
                                                             kilobytes(pfaSize) +
                                                             "K)\n"
                                                             "Owner:         " +
                                                             owner +
                                                             "\n"
                                                             "Related Files: " +
                                                             dir / "NimbusSans-Regular.afm"},
        {Entry(pfa, "NimbusSans-Regular", FONTFILE_ASCII), "Font:          NimbusSans-Regular\n"
                                                           "File:          " +
                                                               pfa +
                                                               "\n"
                                                               "File Type:     PFA\n"
                                                               "Size:          " +
                                                               std::to_string(pfaSize) + " (" +
                                                               kilobytes(pfaSize) +
                                                               "K)\n"
                                                               "Owner:         " +
                                                               owner + "\n"},
        {Entry(gone, "Gone", FONTFILE_ASCII), "Error obtaining information for: " + gone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FontInfoText(Record(), &c.entry)) << c.entry.path;
    // Kilobytes round to the nearest whole number.
    EXPECT_EQ("204", kilobytes(209205));
    EXPECT_EQ("205", kilobytes(209408));
}

// ---- What a download sends, and when a redraw clears -------------------------

std::string gSent;

void collect(DPSContext, const char* buf, unsigned int count)
{
    gSent.append(buf, count);
}

TEST(FontDownload, TheFontGoesThroughTheDownloadProcedureAsPfaText)
{
    Scratch dir("load");
    PutPfb("URWBookman-Light", dir.path(), nullptr);
    std::string pfb = dir / "URWBookman-Light.pfb";
    std::string pfaText = PfaOfPfb(pfb, dir);
    std::string pfa = dir / "Bookman.pfa";
    WriteFile(pfa, pfaText);

    // A text context shows what is sent; it answers nothing, so no font is
    // reported loaded.
    DPSContext context = DPSCreateTextContext(collect, DPSDefaultErrorProc);
    ASSERT_NE(nullptr, context);
    // The font program runs inside the procedure's stopped, which then
    // skips whatever it left unread up to the end-of-data line.
    const std::string expected =
        "\nexec\n" + pfaText +
        "\n$Vorel$DPS$Lib$Dict /downloadSuccess true put\nstop\n"
        "Magic end of data line )))))))))) 99#2 2#99 <xyz> // 7gsad,32h4ghNmndFgj2\n";
    for (const FontFileEntry& entry : {Entry(pfb, "URWBookman-Light", FONTFILE_PFB),
                                       Entry(pfa, "URWBookman-Light", FONTFILE_ASCII)}) {
        gSent.clear();
        LoadFontIntoServer(context, &entry);
        EXPECT_NE(std::string::npos, gSent.find(expected)) << entry.path;
        EXPECT_NE(std::string::npos, gSent.find("/DownloadPS")) << "the procedure goes first";
        EXPECT_EQ(std::string::npos, gSent.find("setshared\n")) << "no bare setshared";
    }

    // What is no regular font file sends nothing and says why; a pipe is
    // not waited on.
    const std::string missing = dir / "missing.pfb";
    const std::string fifo = dir / "fifo.pfa";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const struct {
        FontFileEntry entry;
        std::string reason;
    } refused[] = {
        {Entry(missing, "Missing", FONTFILE_PFB), missing + ": No such file or directory"},
        {Entry(fifo, "Fifo", FONTFILE_ASCII), fifo + ": not a regular file"},
        {Entry(dir.path(), "Directory", FONTFILE_ASCII), dir.path() + ": not a regular file"},
    };
    for (const auto& r : refused) {
        harness::Watchdog watchdog(20000, "a load that waits");
        gSent.clear();
        std::string reason;
        EXPECT_FALSE(LoadFontIntoServer(context, &r.entry, &reason));
        EXPECT_EQ(r.reason, reason);
        EXPECT_EQ("", gSent);
    }
    DPSDestroyContext(context);
}

TEST(FontPreviewRedraw, TypingOnAtTheEndDrawsOverTheOldTextAndAnythingElseClears)
{
    struct Case {
        const char* what;
        int size, length, insertion, lastSize, lastLength;
        unsigned char sum, lastSum;
        bool clears;
    } cases[] = {
        {"a new size", 48, 5, 5, 36, 5, 10, 10, true},
        {"the same drawing again (an exposure)", 36, 5, 5, 36, 5, 10, 10, false},
        {"a character typed at the end", 36, 6, 6, 36, 5, 11, 10, false},
        {"a character typed in the middle", 36, 6, 3, 36, 5, 11, 10, true},
        {"a character deleted at the end", 36, 4, 4, 36, 5, 9, 10, true},
        {"a character replaced", 36, 5, 5, 36, 5, 11, 10, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.clears, PreviewNeedsClear(c.size, c.sum, c.length, c.insertion, c.lastSize,
                                              c.lastSum, c.lastLength))
            << c.what;
}

// ---- Without Display PostScript ---------------------------------------------

// Forgets the plain list so that the next Browse tests Display PostScript.
void ForgetPlainList()
{
    if (Widget panel = Record()->browse.panel)
        XtDestroyWidget(XtParent(panel));
    Record()->browse.panel = nullptr;
    Record()->browse.dpsState = 0;
    harness::processPending(App());
}

TEST(BrowseWithoutDisplayPostScript, NoFontsSaysSoThenTheListShowsTheInstalledFontNames)
{
    Record()->browse.dpsState = 2;
    browsefonts(Record());
    Widget panel = Record()->browse.panel;
    ASSERT_NE(nullptr, panel);
    EXPECT_STREQ("FontsList", XtName(panel));
    EXPECT_TRUE(harness::isShown(panel));
    EXPECT_EQ(std::string(Record()->messages.noDpsOrFonts),
              harness::resourceText(panel, XmNmessageString));
    EXPECT_FALSE(XtIsManaged(XmMessageBoxGetChild(panel, XmDIALOG_CANCEL_BUTTON)));
    ASSERT_TRUE(harness::pressButton(XmMessageBoxGetChild(panel, XmDIALOG_OK_BUTTON)));

    InstallFonts({"NimbusSans-Regular", "URWBookman-Light"});
    // The dialog that had nothing to show made way for the list.
    browsefonts(Record());
    panel = Record()->browse.panel;
    Widget list = XtNameToWidget(panel, "*slist");
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(harness::isShown(list));
    EXPECT_EQ((std::vector<std::string>{"NimbusSans-Regular", "URWBookman-Light"}),
              harness::listItems(list));
    int visible = 0;
    XtVaGetValues(list, XmNvisibleItemCount, &visible, nullptr);
    EXPECT_EQ(14, visible);

    // Its Cancel button takes it down.
    Widget cancel = XmMessageBoxGetChild(panel, XmDIALOG_CANCEL_BUTTON);
    ASSERT_NE(nullptr, cancel);
    EXPECT_EQ("Cancel", harness::labelText(cancel));
    ASSERT_TRUE(harness::pressButton(cancel));
    harness::processPending(App());
    EXPECT_FALSE(harness::isShown(list));

    // Read again after an install, and the same list comes back.
    InstallFonts({"NimbusSans-Bold"});
    browsefonts(Record());
    EXPECT_EQ(panel, Record()->browse.panel);
    EXPECT_EQ(
        (std::vector<std::string>{"NimbusSans-Bold", "NimbusSans-Regular", "URWBookman-Light"}),
        harness::listItems(list));
    ForgetPlainList();
}

// ---- With the agent ------------------------------------------------------------

// Browse and the preview dialog with the agent beside this program, whatever
// a test before left: a plain list or a preview dialog made without Display
// PostScript goes, and Display PostScript is tested afresh.
void UseTheAgent()
{
    if (Record()->browse.dpsState != 1)
        ForgetPlainList();
    PreviewDialogRecord& p = Record()->preview;
    if (p.dialog && !p.context) {
        XtDestroyWidget(XtParent(p.dialog));
        p = PreviewDialogRecord{};
        harness::processPending(App());
    }
    ASSERT_EQ(1, DPSPresent(Record())) << "the agent beside the test program";
}

// The fonts in the destination, each installed once: a test installs those
// that no test before it did.
void HaveInstalled(const std::vector<std::string>& fonts)
{
    std::vector<std::string> missing;
    for (const std::string& font : fonts)
        if (!Exists(Destination() + "/fonts/" + font + ".font"))
            missing.push_back(font);
    if (!missing.empty())
        InstallFonts(missing);
}

// The preview dialog, with the agent drawing in it, up for a font while
// `inside` runs; closed with Cancel afterwards.
void WithPreviewDialog(std::function<void()> inside);

Widget Box()
{
    return Record()->browse.fontBox;
}

Widget BoxChild(const char* resource)
{
    Widget w = nullptr;
    XtVaGetValues(Box(), resource, &w, nullptr);
    return w;
}

std::vector<std::string> Families()
{
    int count = 0;
    String* families = nullptr;
    FSBGetFamilyList(Box(), &count, &families);
    std::vector<std::string> names(families, families + count);
    XtFree(reinterpret_cast<char*>(families));
    return names;
}

// Calls visit(x, y) for each dark pixel of the preview dialog's drawing
// area; false when the area cannot be read.
template <typename Visit>
bool ForEachDarkPixel(Visit visit)
{
    Display* display = TheDisplay();
    XSync(display, False);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, Record()->preview.window, &attributes);
    XImage* image = XGetImage(display, Record()->preview.window, 0, 0, attributes.width,
                              attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return false;
    for (int y = 0; y < attributes.height; y++)
        for (int x = 0; x < attributes.width; x++) {
            unsigned long pixel = XGetPixel(image, x, y);
            if (((pixel >> 16) & 0xff) < 0x60 && ((pixel >> 8) & 0xff) < 0x60 &&
                (pixel & 0xff) < 0x60)
                visit(x, y);
        }
    XDestroyImage(image);
    return true;
}

// The dark pixels of the preview dialog's drawing area.
int DarkPixels()
{
    int dark = 0;
    ForEachDarkPixel([&](int, int) { dark++; });
    return dark;
}

// Lets the agent draw what was asked, until the dark pixels stop changing.
int SettledDarkPixels()
{
    int last = -1;
    for (int i = 0; i < 50; i++) {
        harness::processPending(App());
        usleep(50000);
        int now = DarkPixels();
        if (now == last && now > 0)
            return now;
        last = now;
    }
    return last;
}

// Runs `inside` while the preview dialog waits, then presses the named
// button of the dialog ("*cancelButton" or a button of its work area).
void WhilePreviewShows(std::function<void()> start, std::function<void()> inside, const char* press)
{
    harness::Watchdog watchdog(120000, "the preview dialog");
    bool ran = false;
    harness::after(App(), 50, [&] {
        Widget dialog = Record()->preview.dialog;
        ASSERT_TRUE(harness::runUntil(
            App(), [&] { return dialog && harness::isShown(dialog); }, 20000));
        inside();
        ran = true;
        Widget button = strcmp(press, "Cancel") == 0
                            ? XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON)
                            : harness::findWidget(dialog, press);
        harness::pressButton(button);
    });
    start();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(XtIsManaged(Record()->preview.dialog));
}

TEST(BrowseWithoutDisplayPostScript, ThePreviewDialogSaysWhyItDrawsNothingAndStillPrints)
{
    Record()->browse.dpsState = 2;
    const std::string pfb = Sources() + "/NimbusSans-Regular.pfb";
    FontFileEntry entry = Entry(pfb, "NimbusSans-Regular", FONTFILE_PFB);
    std::string label;
    std::vector<bool> sensitive;
    WhilePreviewShows(
        [&] { displayFontInfo(Record(), Record()->toplevel, &entry, "NimbusSans-Regular"); },
        [&] {
            PreviewDialogRecord& p = Record()->preview;
            EXPECT_EQ(nullptr, p.context);
            label = harness::labelText(XtNameToWidget(p.drawingArea, "no_dps_label"));
            for (Widget w : {p.sizeField, p.scrollBar, p.sampleField,
                             harness::findWidget(p.dialog, "*printSample"),
                             harness::findWidget(p.dialog, "*download")})
                sensitive.push_back(XtIsSensitive(w));
        },
        "Cancel");
    EXPECT_EQ(std::string(Record()->messages.cantPreview), label);
    EXPECT_EQ((std::vector<bool>{false, false, false, true, true}), sensitive);

    // The dialog is made once per process: the drawing one comes next.
    XtDestroyWidget(XtParent(Record()->preview.dialog));
    Record()->preview = PreviewDialogRecord{};
    harness::processPending(App());
}

TEST(BrowseWithTheAgent, TheInstalledFontsAreBrowsedInTheAdaptedBox)
{
    UseTheAgent();
    HaveInstalled({"NimbusSans-Regular", "URWBookman-Light"});
    browsefonts(Record());
    Widget shell = Record()->browse.panel;
    ASSERT_NE(nullptr, shell);
    EXPECT_STREQ("fontpanel_shell", XtName(shell));
    EXPECT_TRUE(harness::isShown(Box()));
    EXPECT_STREQ("fontPanel", XtName(Box()));
    const std::vector<std::string> families = Families();
    for (const char* family : {"Nimbus Sans", "URW Bookman"})
        EXPECT_NE(families.end(), std::find(families.begin(), families.end(), family)) << family;

    // OK, Apply and Reset keep their place but are not shown; the preview
    // button waits for a font.
    for (const char* hidden : {XtNokButtonChild, XtNapplyButtonChild, XtNresetButtonChild}) {
        Widget button = BoxChild(hidden);
        XWindowAttributes attributes;
        XGetWindowAttributes(TheDisplay(), XtWindow(button), &attributes);
        EXPECT_EQ(IsUnmapped, attributes.map_state) << hidden;
        EXPECT_TRUE(XtIsManaged(button)) << hidden;
    }
    EXPECT_FALSE(XtIsSensitive(BoxChild(XtNpreviewButtonChild)));

    // Cancel closes the panel; a second Browse brings the same one back.
    ASSERT_TRUE(harness::pressButton(BoxChild(XtNcancelButtonChild)));
    harness::processPending(App());
    EXPECT_FALSE(harness::isShown(shell));
    Widget box = Box();
    browsefonts(Record());
    EXPECT_EQ(shell, Record()->browse.panel);
    EXPECT_EQ(box, Box());
    EXPECT_TRUE(harness::isShown(shell));
    EXPECT_EQ(1u, harness::findAllWidgets(Record()->toplevel, "fontPanel").size());
}

// The box's texts reach kernwright's users from the box's own resource
// file, which kernwright's fallback resources carry: the sampler's messages
// are what that file says, and kernwright's own file holds no copy of a
// message of the box, its sampler or its creator (a copy the box's line
// outranks would change unseen).
// A line's widget and resource: the last two names of its specifier.
std::string lastTwoNames(const std::string& line)
{
    std::string specifier = line.substr(0, line.find(':'));
    std::size_t last = specifier.find_last_of("*.");
    std::size_t before = last == std::string::npos || last == 0 ? std::string::npos
                                                                 : specifier.find_last_of("*.", last - 1);
    return before == std::string::npos ? "" : specifier.substr(before + 1);
}

TEST(BrowseWithTheAgent, TheSamplerSaysWhatTheBoxsResourceFileSays)
{
    for (const char* const* line = fontSelectionBoxResourceLines; *line; line++) {
        std::string names = lastTwoNames(*line);
        std::string resource = names.substr(names.find_first_of("*.") + 1);
        bool text = resource == "messageString" || resource == "dialogTitle" ||
                    (resource.size() > 7 && resource.compare(resource.size() - 7, 7, "Message") == 0);
        for (const char* const* own = kernwrightResourceLines; text && *own; own++)
            EXPECT_NE(names, lastTwoNames(*own)) << *own << " copies " << *line;
    }

    browsefonts(Record());
    ASSERT_TRUE(harness::pressButton(BoxChild(XtNsamplerButtonChild)));
    Widget sampler = harness::findWidget(Box(), "*samplerShell.sampler");
    ASSERT_NE(nullptr, sampler);
    const std::string prefix = "*FontSelectionBox*sampler*", suffix = "Message";
    int messages = 0;
    for (const char* const* line = fontSelectionBoxResourceLines; *line; line++) {
        std::string text = *line;
        std::size_t colon = text.find(':');
        if (text.compare(0, prefix.size(), prefix) != 0 || colon == std::string::npos || colon < suffix.size() ||
            text.compare(colon - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string name = text.substr(prefix.size(), colon - prefix.size());
        XmString shown = nullptr;
        XtVaGetValues(sampler, name.c_str(), &shown, nullptr);
        EXPECT_EQ(text.substr(text.find_first_not_of(' ', colon + 1)), harness::xmStringText(shown)) << name;
        messages++;
    }
    EXPECT_LT(0, messages);
    XtPopdown(XtParent(sampler));
    harness::processPending(App());
}

TEST(BrowseWithTheAgent, ReturnInTheSizeFieldAppliesAndTheWindowManagerCloses)
{
    browsefonts(Record());
    int applied = 0;
    XtCallbackProc count = [](Widget, XtPointer n, XtPointer) { ++*static_cast<int*>(n); };
    XtAddCallback(Box(), XtNapplyCallback, count, &applied);
    Widget size = BoxChild(XtNsizeTextFieldChild);
    XmTextFieldSetString(size, const_cast<char*>("18"));
    XtCallActionProc(size, "activate", nullptr, nullptr, 0);
    XtRemoveCallback(Box(), XtNapplyCallback, count, &applied);
    EXPECT_EQ(1, applied);

    harness::closeWindow(Record()->browse.panel);
    EXPECT_TRUE(harness::runUntil(
        App(), [] { return !harness::isShown(Box()); }, 5000));

    // The action Escape (osfCancel) runs on the sampler button, Cancel or the
    // hidden OK closes it.
    for (const char* focus : {XtNsamplerButtonChild, XtNcancelButtonChild, XtNokButtonChild}) {
        browsefonts(Record());
        ASSERT_TRUE(harness::isShown(Box()));
        XtCallActionProc(BoxChild(focus), "cancel", nullptr, nullptr, 0);
        harness::processPending(App());
        EXPECT_FALSE(harness::isShown(Box())) << focus;
    }
}

// Escape with the size menu posted (the panel's own Escape binding reaches
// the menu's widgets too) closes the menu alone; the next Escape, with the
// menu gone, closes the panel.
TEST(BrowseWithTheAgent, EscapeInThePostedSizeMenuClosesOnlyTheMenu)
{
    browsefonts(Record());
    harness::processPending(App());
    ASSERT_TRUE(harness::isShown(Box()));
    Widget option = BoxChild(XtNsizeOptionMenuChild);
    Widget pulldown = nullptr;
    XtVaGetValues(option, XmNsubMenuId, &pulldown, nullptr);
    ASSERT_NE(nullptr, pulldown);

    // A user's click and key, through the server (this test's own): the
    // menu grabs the pointer and the keyboard as it posts.
    auto xdotool = [](std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        harness::ChildResult run =
            harness::runChild(args, {std::string("DISPLAY=") + DisplayString(TheDisplay())}, 20);
        EXPECT_TRUE(run.exited && run.exitCode == 0) << run.output;
    };
    Widget button = XmOptionButtonGadget(option);
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    XtVaGetValues(button, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, nullptr);
    Position rootX = 0, rootY = 0;
    XtTranslateCoords(option, static_cast<Position>(x + width / 2),
                      static_cast<Position>(y + height / 2), &rootX, &rootY);
    XRaiseWindow(TheDisplay(), XtWindow(Record()->browse.panel));
    XSync(TheDisplay(), False);
    xdotool({"mousemove", std::to_string(rootX), std::to_string(rootY), "click", "1"});
    EXPECT_TRUE(harness::runUntil(App(), [&] { return harness::isShown(pulldown); }, 5000))
        << "the click posts the menu";
    xdotool({"key", "Escape"});
    harness::runUntil(App(), [&] { return !harness::isShown(pulldown); }, 5000);
    harness::processPending(App());
    EXPECT_FALSE(harness::isShown(pulldown)) << "the menu is closed";
    EXPECT_TRUE(harness::isShown(Box())) << "the panel stays";

    XtCallActionProc(option, "cancel", nullptr, nullptr, 0);
    harness::processPending(App());
    EXPECT_FALSE(harness::isShown(Box()));
}

// For the screenshot: the install chooser out of the way, the panel below
// the preview dialog, and both drawn again.
void ShowPanelBelowPreview()
{
    if (Widget install = Record()->install.dialog)
        XtPopdown(XtParent(install));
    Widget preview = XtParent(Record()->preview.dialog);
    Dimension height = 0;
    XtVaGetValues(preview, XmNheight, &height, nullptr);
    XMoveWindow(TheDisplay(), XtWindow(Record()->browse.panel), 0, height + 10);
    SettledDarkPixels();
}

TEST(BrowseWithTheAgent, ThePreviewDrawsTheChosenFontAndAScreenshotIsSaved)
{
    UseTheAgent();
    HaveInstalled({"NimbusSans-Regular"});
    browsefonts(Record());
    FSBSetFontName(Box(), const_cast<String>("NimbusSans-Regular"), False);
    harness::processPending(App());
    Widget preview = BoxChild(XtNpreviewButtonChild);
    ASSERT_TRUE(XtIsSensitive(preview));
    ASSERT_STREQ("NimbusSans-Regular", Record()->browse.currentFontName);

    int atDefault = 0, larger = 0;
    std::string text;
    WhilePreviewShows(
        [&] { harness::pressButton(preview); },
        [&] {
            PreviewDialogRecord& p = Record()->preview;
            text = harness::resourceText(p.dialog, XmNmessageString);
            char* sample = XmTextFieldGetString(p.sampleField);
            EXPECT_STREQ("NimbusSans-Regular", sample);
            XtFree(sample);
            atDefault = SettledDarkPixels();
            ShowPanelBelowPreview();
            std::string shot = std::string(getenv("QEN_BINARY_DIR")) + "/browse-panel.png";
            harness::ChildResult saved = harness::runChild(
                {"import", "-display", DisplayString(TheDisplay()), "-window", "root", shot});
            EXPECT_TRUE(saved.exited && saved.exitCode == 0) << saved.output;

            // A size typed with Return: the slider stops at its end.
            XmTextFieldSetString(p.sizeField, const_cast<char*>("600"));
            XtCallActionProc(p.sizeField, "activate", nullptr, nullptr, 0);
            int value = 0, maximum = 0, slider = 0;
            XtVaGetValues(p.scrollBar, XmNvalue, &value, XmNmaximum, &maximum, XmNsliderSize,
                          &slider, nullptr);
            EXPECT_EQ(maximum - slider, value);
            XmTextFieldSetString(p.sizeField, const_cast<char*>("60"));
            XtCallActionProc(p.sizeField, "activate", nullptr, nullptr, 0);
            larger = SettledDarkPixels();
        },
        "Cancel");
    EXPECT_NE(std::string::npos, text.find("Font:          NimbusSans-Regular\n")) << text;
    EXPECT_NE(std::string::npos, text.find(Destination())) << text;
    EXPECT_GT(atDefault, 300) << "glyphs drawn at 36 points";
    EXPECT_GT(larger, atDefault * 3 / 2) << "and larger at 60";
    harness::closeWindow(Record()->browse.panel);
    harness::processPending(App());
}

void WithPreviewDialog(std::function<void()> inside)
{
    UseTheAgent();
    const std::string pfb = Sources() + "/NimbusSans-Regular.pfb";
    FontFileEntry entry = Entry(pfb, "NimbusSans-Regular", FONTFILE_PFB);
    WhilePreviewShows([&] { displayFontInfo(Record(), Record()->toplevel, &entry, "NimbusSans-Regular"); },
                      inside, "Cancel");
}

// The sizes the size field shows after each press of the scroll bar's
// upper or lower arrow key, as a user presses them on the slider.
std::vector<std::string> ArrowPresses(Widget scrollBar, Widget sizeField, const char* action,
                                      int presses)
{
    std::vector<std::string> sizes;
    for (int i = 0; i < presses; i++) {
        XEvent key{};
        key.xkey.type = KeyPress;
        key.xkey.display = TheDisplay();
        key.xkey.window = XtWindow(scrollBar);
        String vertical[] = {const_cast<String>("0")};
        XtCallActionProc(scrollBar, action, &key, vertical, 1);
        char* text = XmTextFieldGetString(sizeField);
        sizes.push_back(text);
        XtFree(text);
    }
    return sizes;
}

// The upper arrow makes the sample larger, as in the catalog program's
// previewer; from 100 on it steps by ten.
TEST(BrowseWithTheAgent, TheScrollBarStepsByOneThenByTen)
{
    WithPreviewDialog([] {
        PreviewDialogRecord& p = Record()->preview;
        XtVaSetValues(p.scrollBar, XmNvalue, 98, XmNincrement, 1, nullptr);
        EXPECT_EQ((std::vector<std::string>{"99", "100", "110"}),
                  ArrowPresses(p.scrollBar, p.sizeField, "IncrementUpOrLeft", 3));
        XtVaSetValues(p.scrollBar, XmNvalue, 37, XmNincrement, 1, nullptr);
        EXPECT_EQ((std::vector<std::string>{"36", "35"}),
                  ArrowPresses(p.scrollBar, p.sizeField, "IncrementDownOrRight", 2));
    });
}

// A size typed into the field is where the arrows step on from.
TEST(BrowseWithTheAgent, TheArrowsStepOnFromATypedSize)
{
    WithPreviewDialog([] {
        PreviewDialogRecord& p = Record()->preview;
        XtVaSetValues(p.scrollBar, XmNvalue, 36, XmNincrement, 1, nullptr);
        XmTextFieldSetString(p.sizeField, const_cast<char*>("12"));
        EXPECT_EQ((std::vector<std::string>{"13", "14"}),
                  ArrowPresses(p.scrollBar, p.sizeField, "IncrementUpOrLeft", 2));
        XmTextFieldSetString(p.sizeField, const_cast<char*>("200"));
        EXPECT_EQ((std::vector<std::string>{"190"}),
                  ArrowPresses(p.scrollBar, p.sizeField, "IncrementDownOrRight", 1));
    });
}

// The rightmost column of the drawing area that holds a dark pixel, -1 for none.
int RightmostInk()
{
    int right = -1;
    ForEachDarkPixel([&](int x, int) { right = std::max(right, x); });
    return right;
}

int AreaWidth()
{
    XWindowAttributes attributes;
    XGetWindowAttributes(TheDisplay(), Record()->preview.window, &attributes);
    return attributes.width;
}

// A sample longer than the area is drawn to its right edge, at whatever
// width the dialog has: as it first comes up, enlarged, and made smaller
// again (when the area is drawn at once, not left blank). The sample has no
// spaces, so that no gap between words can fall on the edge, and the dialog
// stays on the screen, where the area can be read back: its first width
// follows the length of the folder's name shown in it.
TEST(BrowseWithTheAgent, TheSampleIsDrawnAcrossTheWholeAreaAtAnySize)
{
    const std::string pfb = Sources() + "/NimbusSans-Bold.pfb";
    PutPfb("NimbusSans-Bold", Sources(), nullptr);
    FontFileEntry entry = Entry(pfb, "NimbusSans-Bold", FONTFILE_PFB);
    std::vector<std::pair<int, int>> seen;  // area width, rightmost ink
    WhilePreviewShows(
        [&] { displayFontInfo(Record(), Record()->toplevel, &entry, "NimbusSans-Bold"); },
        [&] {
            PreviewDialogRecord& p = Record()->preview;
            const std::string sample = "NimbusSans-Bold" + std::string(100, 'M');
            XmTextFieldSetString(p.sampleField, const_cast<char*>(sample.c_str()));
            SettledDarkPixels();
            seen.push_back({AreaWidth(), RightmostInk()});
            Widget shell = XtParent(p.dialog);
            Dimension width = 0, height = 0;
            XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
            XtVaSetValues(shell, XmNx, 0, nullptr);
            harness::processPending(App());
            const int room = WidthOfScreen(XtScreen(shell)) - int(width) - 40;
            ASSERT_GT(room, 100) << "the dialog leaves room on the screen to grow";
            const int grow = std::min(300, room);
            for (int wider : {grow, -200}) {
                XtVaSetValues(shell, XmNwidth, static_cast<Dimension>(width + wider), nullptr);
                harness::processPending(App());
                SettledDarkPixels();
                seen.push_back({AreaWidth(), RightmostInk()});
            }
        },
        "Cancel");
    ASSERT_EQ(3u, seen.size());
    for (const auto& [width, right] : seen) {
        SCOPED_TRACE("an area " + std::to_string(width) + " pixels wide");
        EXPECT_GE(right, width - 12) << "drawn to the right edge";
    }
    EXPECT_GT(seen[1].first, seen[0].first);
    EXPECT_LT(seen[2].first, seen[1].first);
}

// Standard output into a file while it lives: where the library's text
// backstop writes the context's error reports.
class StdoutCapture {
  public:
    explicit StdoutCapture(const std::string& file) : _file(file), _saved(dup(1))
    {
        fflush(stdout);
        int fd = open(_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        close(fd);
    }
    ~StdoutCapture() { restore(); }
    std::string restore()
    {
        if (_saved >= 0) {
            fflush(stdout);
            dup2(_saved, 1);
            close(_saved);
            _saved = -1;
        }
        std::string text = ReadText(_file);
        unlink(_file.c_str());
        return text;
    }

  private:
    std::string _file;
    int _saved;
};

// The operand count and the allocation mode of the context.
std::pair<int, int> ContextState(DPSContext context)
{
    int count = -1, shared = -1;
    DPSResultRecord table[2] = {{DPSTypeInt, -1, reinterpret_cast<char*>(&count)},
                                {DPSTypeBoolean, -1, reinterpret_cast<char*>(&shared)}};
    DPSSetResultTable(context, table, 2);
    DPSPrintf(context, "count 0 printobject currentshared 1 printobject 0 2 printobject flush\n");
    DPSAwaitReturnValues(context);
    return {count, shared};
}

// A font whose program is cut short, or a FontOutline that names a pipe:
// the load fails without waiting, leaves the context as it found it, and
// the dialog says so once where the sample would be; redraws draw nothing
// and print nothing.
TEST(BrowseWithTheAgent, AFontThatDoesNotLoadIsSaidOnceAndLeavesTheContextAsItWas)
{
    Scratch dir("cut");
    PutPfb("NimbusSans-Bold", dir.path(), nullptr);
    std::string text = PfaOfPfb(dir / "NimbusSans-Bold.pfb", dir);
    size_t eexec = text.find("currentfile eexec");
    ASSERT_NE(std::string::npos, eexec);
    const std::string cut = dir / "NimbusSans-Bold.pfa";
    WriteFile(cut, text.substr(0, eexec + (text.size() - eexec) / 2));
    const std::string fifo = dir / "Fifo.pfa";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string good = Sources() + "/NimbusSans-Regular.pfb";

    struct Case {
        FontFileEntry entry;
        const char* reason;
    } cases[] = {
        {Entry(cut, "NimbusSans-Bold", FONTFILE_ASCII), "its font program does not load"},
        {Entry(fifo, "Fifo", FONTFILE_ASCII), "not a regular file"},
    };
    FontFileEntry regular = Entry(good, "NimbusSans-Regular", FONTFILE_PFB);
    for (Case& c : cases) {
        SCOPED_TRACE(c.entry.path);
        // A font that loads first, so that the context and its state are known.
        WhilePreviewShows(
            [&] { displayFontInfo(Record(), Record()->toplevel, &regular, regular.fontName); },
            [] {}, "Cancel");
        DPSContext context = Record()->preview.context;
        ASSERT_NE(nullptr, context);
        std::pair<int, int> before = ContextState(context);
        EXPECT_EQ(0, before.second) << "private memory between loads";

        std::string label, printed;
        int dark = -1, shownDark = -2;
        WhilePreviewShows(
            [&] { displayFontInfo(Record(), Record()->toplevel, &c.entry, c.entry.fontName); },
            [&] {
                PreviewDialogRecord& p = Record()->preview;
                Widget notice = XtNameToWidget(p.drawingArea, "load_failed_label");
                ASSERT_NE(nullptr, notice);
                EXPECT_TRUE(XtIsManaged(notice));
                label = harness::labelText(notice);
                shownDark = SettledDarkPixels();
                // Redraws of every kind draw nothing and report nothing.
                StdoutCapture capture(dir / "stdout");
                XmTextFieldSetString(p.sizeField, const_cast<char*>("48"));
                XtCallActionProc(p.sizeField, "activate", nullptr, nullptr, 0);
                XmTextFieldSetString(p.sampleField, const_cast<char*>("fox jur"));
                XClearArea(TheDisplay(), p.window, 0, 0, 0, 0, True);
                dark = SettledDarkPixels();
                DPSWaitContext(context);
                harness::processPending(App());
                printed = capture.restore();
            },
            "Cancel");
        EXPECT_EQ(std::string(c.entry.fontName) + " cannot be shown:\n", label.substr(0, label.find('\n') + 1));
        EXPECT_NE(std::string::npos, label.find(c.reason)) << label;
        EXPECT_EQ("", printed);
        EXPECT_EQ(shownDark, dark) << "nothing drawn for it but the notice";
        EXPECT_EQ(before, ContextState(context));

        // The next font that loads takes the sample's place back.
        int drawn = 0;
        WhilePreviewShows(
            [&] { displayFontInfo(Record(), Record()->toplevel, &regular, regular.fontName); },
            [&] {
                Widget notice = XtNameToWidget(Record()->preview.drawingArea, "load_failed_label");
                EXPECT_FALSE(notice && XtIsManaged(notice));
                drawn = SettledDarkPixels();
            },
            "Cancel");
        EXPECT_GT(drawn, 300);
    }
}

TEST(BrowseWithTheAgent, FontPreviewInTheChooserDrawsAFontNotInstalledYet)
{
    ShowDirectory(Sources());
    Widget files = FileList();
    std::vector<std::string> items = ItemTexts(files);
    auto at = std::find_if(items.begin(), items.end(), [](const std::string& item) {
        return item.find("C059-Roman") != std::string::npos;
    });
    ASSERT_NE(items.end(), at);
    XmListDeselectAllItems(files);
    XmListSelectPos(files, static_cast<int>(at - items.begin()) + 1, True);
    Widget info = harness::findWidget(InstallDialog(), "*info");
    ASSERT_TRUE(info && XtIsSensitive(info));

    int dark = 0;
    std::string text;
    WhilePreviewShows([&] { harness::pressButton(info); },
                      [&] {
                          text = harness::resourceText(Record()->preview.dialog, XmNmessageString);
                          dark = SettledDarkPixels();
                      },
                      "Cancel");
    EXPECT_NE(std::string::npos, text.find(Sources() + "/C059-Roman.pfb")) << text;
    EXPECT_NE(std::string::npos, text.find("PFB")) << text;
    EXPECT_GT(dark, 300);
}

TEST(BrowseWithTheAgent, PrintFontSampleReachesThePrintService)
{
    harness::PrivateCups cups({{"lw", true, true}, {"Alpha"}});
    ASSERT_TRUE(cups.started()) << cups.error();
    cups.useForThisProcess();
    const char* tree = getenv("KERNWRIGHT_TREE");
    ASSERT_NE(nullptr, tree);
    RootDirectory root(tree);

    const std::string pfb = Sources() + "/NimbusSans-Regular.pfb";
    FontFileEntry entry = Entry(pfb, "NimbusSans-Regular", FONTFILE_PFB);
    Answers answers(Agreeing());
    WhilePreviewShows(
        [&] { displayFontInfo(Record(), Record()->toplevel, &entry, "x/NimbusSans-Regular"); },
        [&] {
            Widget field = XtNameToWidget(Record()->preview.printerChooser, "*printertextfield");
            ASSERT_NE(nullptr, field);
            XmTextFieldSetString(field, const_cast<char*>("Alpha"));
        },
        "*printSample");
    answers.settle();
    for (const auto& seen : answers.seen())
        ADD_FAILURE() << seen.first << ": " << seen.second;
    ASSERT_TRUE(cups.waitForJobs("Alpha", 1, 30000)) << cups.log();
    harness::PrintedText printed = harness::readPrintedText(cups.jobFiles("Alpha")[0]);
    ASSERT_TRUE(printed.rendered) << printed.messages;
    EXPECT_NE(std::string::npos, printed.all().find("NimbusSans-Regular")) << printed.all();
    EXPECT_TRUE(cups.jobFiles("lw").empty());
}

// A font whose program the server cannot run (it ends inside a procedure),
// one whose program runs until the server gives it up, and one whose
// glyphs do: each is said once where the sample would be, in its own
// words, nothing is drawn for it and nothing printed; and each time the
// next font's preview draws.
TEST(BrowseWithTheAgent, AFontTheServerCannotRunIsSaidAndTheNextOneDraws)
{
    Scratch dir("damaged");
    const struct {
        const char* fontName;
        std::string program;
        const char* reason;
    } cases[] = {
        {"Damaged-Open", "/x {", "its font program does not load: it stops with an error"},
        {"Damaged-Looping", "{ } loop\n", "its font program runs too long"},
        {"Damaged-Outline",
         "10 dict begin /FontName /Damaged-Outline def /FontType 3 def\n"
         "/FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def\n"
         "/Encoding StandardEncoding def /BuildChar { pop pop { } loop } bind def\n"
         "currentdict end dup /FontName get exch definefont pop\n",
         "its glyphs take too long to draw"},
    };
    const std::string goodPath = Sources() + "/NimbusSans-Bold.pfb";
    FontFileEntry good = Entry(goodPath, "NimbusSans-Bold", FONTFILE_PFB);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fontName);
        std::string text = std::string("%!PS-AdobeFont-1.0: ") + c.fontName + " 001.000\n/FontName /" +
                           c.fontName + " def\n" + c.program;
        std::string pfb = "\x80\x01";
        for (int shift = 0; shift < 32; shift += 8)
            pfb += char((text.size() >> shift) & 0xff);
        const std::string path = dir / (std::string(c.fontName) + ".pfb");
        WriteFile(path, pfb + text + "\x80\x03");
        FontFileEntry damaged = Entry(path, c.fontName, FONTFILE_PFB);
        Answers answers(std::map<std::string, std::string>{{"errordialog", "OK"}});
        int dark = -1, shownDark = -2;
        std::string label, printed;
        WhilePreviewShows(
            [&] { displayFontInfo(Record(), Record()->toplevel, &damaged, ("x/" + std::string(c.fontName)).c_str()); },
            [&] {
                StdoutCapture capture(dir / "stdout");
                answers.settle();
                // The server gives glyphs up after a while: the notice comes then.
                harness::runUntil(
                    App(),
                    [] {
                        Widget notice = XtNameToWidget(Record()->preview.drawingArea, "load_failed_label");
                        return notice && XtIsManaged(notice);
                    },
                    30000);
                Widget notice = XtNameToWidget(Record()->preview.drawingArea, "load_failed_label");
                if (notice && XtIsManaged(notice))
                    label = harness::labelText(notice);
                shownDark = SettledDarkPixels();
                // Redrawn at another size: nothing more is said or drawn.
                XmTextFieldSetString(Record()->preview.sizeField, const_cast<char*>("48"));
                XtCallActionProc(Record()->preview.sizeField, "activate", nullptr, nullptr, 0);
                dark = SettledDarkPixels();
                DPSWaitContext(Record()->preview.context);
                harness::processPending(App());
                printed = capture.restore();
            },
            "Cancel");
        // Said where the sample would be, not in a dialog of its own.
        EXPECT_TRUE(answers.textsOf("errordialog").empty());
        EXPECT_EQ(std::string(c.fontName) + " cannot be shown:\n", label.substr(0, label.find('\n') + 1));
        EXPECT_NE(std::string::npos, label.find(c.reason)) << label;
        EXPECT_EQ(shownDark, dark) << "nothing drawn for it but the notice";
        EXPECT_EQ("", printed) << "nothing printed";

        WhilePreviewShows(
            [&] { displayFontInfo(Record(), Record()->toplevel, &good, "x/NimbusSans-Bold"); },
            [&] { dark = SettledDarkPixels(); }, "Cancel");
        EXPECT_GT(dark, 300);
        EXPECT_TRUE(answers.textsOf("errordialog").empty());
    }
}

// The bounds of the dark pixels of the preview dialog's drawing area.
struct InkBounds {
    int top = 1 << 30, bottom = -1;
    int height() const { return bottom < top ? 0 : bottom - top + 1; }
};

InkBounds SettledInk()
{
    SettledDarkPixels();
    InkBounds ink;
    ForEachDarkPixel([&](int, int y) {
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
    });
    return ink;
}

// Large samples are shown whole: the dialog grows for a sample higher than
// its area, and the area takes the room the dialog is given.
TEST(BrowseWithTheAgent, LargeSamplesAreShownWholeInAnAreaThatTakesTheDialogsRoom)
{
    UseTheAgent();
    const std::string pfb = Sources() + "/NimbusSans-Bold.pfb";
    PutPfb("NimbusSans-Bold", Sources(), nullptr);
    FontFileEntry entry = Entry(pfb, "NimbusSans-Bold", FONTFILE_PFB);
    WhilePreviewShows(
        [&] { displayFontInfo(Record(), Record()->toplevel, &entry, "NimbusSans-Bold"); },
        [&] {
            PreviewDialogRecord& p = Record()->preview;
            // At the top of the screen, where it has room to grow.
            XtVaSetValues(XtParent(p.dialog), XmNy, 0, nullptr);
            harness::processPending(App());
            XmTextFieldSetString(p.sampleField, const_cast<char*>("Hxg"));
            for (const char* size : {"120", "200", "36"}) {
                SCOPED_TRACE(size);
                XmTextFieldSetString(p.sizeField, const_cast<char*>(size));
                XtCallActionProc(p.sizeField, "activate", nullptr, nullptr, 0);
                harness::processPending(App());
                InkBounds ink = SettledInk();
                XWindowAttributes area;
                XGetWindowAttributes(TheDisplay(), p.window, &area);
                EXPECT_GT(ink.top, 0) << "the tops of the letters are inside the area";
                EXPECT_LT(ink.bottom, area.height - 1) << "and the foot of the g";
                EXPECT_GT(ink.height(), atoi(size) * p.pixelsPerPoint * 0.8) << "H and g whole";
                // Seen on the screen: no higher than the window it lies in shows.
                Widget clip = nullptr;
                XtVaGetValues(p.sampleWindow, XmNclipWindow, &clip, nullptr);
                Dimension shown = 0; 
                XtVaGetValues(clip, XmNheight, &shown, nullptr);
                EXPECT_GE(shown, ink.bottom + 1) << "no scrolling needed on this screen";
                Dimension shownWidth = 0;
                XtVaGetValues(clip, XmNwidth, &shownWidth, nullptr);
                EXPECT_EQ(shownWidth, area.width) << "the area is as wide as its window shows: nothing to scroll across";
            }
            Widget shell = XtParent(p.dialog);
            Dimension before = 0, after = 0, shellHeight = 0;
            XtVaGetValues(p.drawingArea, XmNheight, &before, nullptr);
            XtVaGetValues(shell, XmNheight, &shellHeight, nullptr);
            XtVaSetValues(shell, XmNheight, static_cast<Dimension>(shellHeight + 200), nullptr);
            harness::processPending(App());
            XtVaGetValues(p.drawingArea, XmNheight, &after, nullptr);
            EXPECT_GE(after, before + 190) << "the area takes the room the dialog is given";
            InkBounds ink = SettledInk();
            EXPECT_NEAR((ink.top + ink.bottom) / 2.0, after / 2.0, 20) << "the sample stands in its middle";

            // A sample higher than the screen: the area is as high as it,
            // and its window scrolls down to it.
            XmTextFieldSetString(p.sizeField, const_cast<char*>("900"));
            XtCallActionProc(p.sizeField, "activate", nullptr, nullptr, 0);
            harness::processPending(App());
            Widget clip = nullptr, down = nullptr;
            XtVaGetValues(p.sampleWindow, XmNclipWindow, &clip, XmNverticalScrollBar, &down, nullptr);
            Dimension areaHeight = 0, shownHeight = 0;
            XtVaGetValues(p.drawingArea, XmNheight, &areaHeight, nullptr);
            XtVaGetValues(clip, XmNheight, &shownHeight, nullptr);
            EXPECT_GT(areaHeight, 900 * 1.3 * p.pixelsPerPoint) << "the sample's whole height";
            EXPECT_LT(shownHeight, areaHeight);
            EXPECT_TRUE(down && harness::isShown(down)) << "a scroll bar reaches the rest";
            SettledDarkPixels();
            EXPECT_FALSE(p.glyphsGivenUp);
            XmTextFieldSetString(p.sizeField, const_cast<char*>("36"));
            XtCallActionProc(p.sizeField, "activate", nullptr, nullptr, 0);
            harness::processPending(App());
            // Back at a small size, the area is the window's height again and
            // the sample in its middle.
            InkBounds back = SettledInk();
            XtVaGetValues(p.drawingArea, XmNheight, &areaHeight, nullptr);
            XtVaGetValues(clip, XmNheight, &shownHeight, nullptr);
            EXPECT_EQ(shownHeight, areaHeight);
            EXPECT_NEAR((back.top + back.bottom) / 2.0, areaHeight / 2.0, 20);
        },
        "Cancel");
}

TEST(BrowseWithTheAgent, AFontInstalledWhileThePanelIsOpenAppears)
{
    browsefonts(Record());
    std::vector<std::string> before = Families();
    ASSERT_EQ(before.end(), std::find(before.begin(), before.end(), "Nimbus Mono PS"));
    InstallFonts({"NimbusMonoPS-Regular"});
    harness::processPending(App());
    std::vector<std::string> after = Families();
    EXPECT_NE(after.end(), std::find(after.begin(), after.end(), "Nimbus Mono PS"));
    Widget familyList = BoxChild(XtNfamilyScrolledListChild);
    std::vector<std::string> shown = harness::listItems(familyList);
    EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), "Nimbus Mono PS"));
}

} // namespace

int main(int argc, char** argv)
{
    return RunTests(argc, argv);
}
