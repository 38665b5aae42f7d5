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
#include "PfaConversion.h"
#include "PrintService.h"
#include "dpsfontpanelwraps.h"

#include "Harness.h"

#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/ScrollBar.h>
#include <Xm/TextF.h>

#include <X11/Xutil.h>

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

TEST(FontDownload, TheFontGoesThroughTheDownloadProcedureIntoSharedMemoryAsPfaText)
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
    const std::string program = DPSF_DOWNLOAD_START + pfaText + DPSF_DOWNLOAD_TRAILER;
    for (const FontFileEntry& entry : {Entry(pfb, "URWBookman-Light", FONTFILE_PFB),
                                       Entry(pfa, "URWBookman-Light", FONTFILE_ASCII)}) {
        gSent.clear();
        bool unusable = false;
        EXPECT_FALSE(LoadFontIntoServer(context, &entry, &unusable));
        EXPECT_TRUE(unusable);
        EXPECT_NE(std::string::npos, gSent.find(program)) << entry.path;
    }

    // A font that cannot be read sends nothing, and is not the server's fault.
    gSent.clear();
    const std::string missing = dir / "missing.pfb";
    FontFileEntry broken = Entry(missing, "Missing", FONTFILE_PFB);
    bool unusable = false;
    EXPECT_FALSE(LoadFontIntoServer(context, &broken, &unusable));
    EXPECT_FALSE(unusable);
    EXPECT_EQ("", gSent);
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

// The dark pixels of the preview dialog's drawing area.
int DarkPixels()
{
    Display* display = TheDisplay();
    XSync(display, False);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, Record()->preview.window, &attributes);
    XImage* image = XGetImage(display, Record()->preview.window, 0, 0, attributes.width,
                              attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    int dark = 0;
    for (int y = 0; y < attributes.height; y++)
        for (int x = 0; x < attributes.width; x++) {
            unsigned long pixel = XGetPixel(image, x, y);
            if (((pixel >> 16) & 0xff) < 0x60 && ((pixel >> 8) & 0xff) < 0x60 &&
                (pixel & 0xff) < 0x60)
                dark++;
        }
    XDestroyImage(image);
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
    ForgetPlainList();
    ASSERT_EQ(1, DPSPresent(Record())) << "the agent beside the test program";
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

TEST(BrowseWithTheAgent, TheScrollBarStepsByOneThenByTen)
{
    PreviewDialogRecord& p = Record()->preview;
    ASSERT_NE(nullptr, p.scrollBar) << "made by an earlier preview";
    XtVaSetValues(p.scrollBar, XmNvalue, 98, XmNincrement, 1, nullptr);
    std::vector<std::string> sizes;
    for (int i = 0; i < 3; i++) {
        // The arrow key a user presses on the slider.
        XEvent key{};
        key.xkey.type = KeyPress;
        key.xkey.display = TheDisplay();
        key.xkey.window = XtWindow(p.scrollBar);
        String vertical[] = {const_cast<String>("0")};
        XtCallActionProc(p.scrollBar, "IncrementDownOrRight", &key, vertical, 1);
        char* text = XmTextFieldGetString(p.sizeField);
        sizes.push_back(text);
        XtFree(text);
    }
    EXPECT_EQ((std::vector<std::string>{"99", "100", "110"}), sizes);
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

// A font whose program the server cannot run (it ends inside a procedure,
// or loops for ever) is said; one whose glyphs never end draws nothing; and
// each time the next font's preview draws.
TEST(BrowseWithTheAgent, AFontTheServerCannotRunIsSaidAndTheNextOneDraws)
{
    Scratch dir("damaged");
    const struct {
        const char* fontName;
        std::string program;
        bool said;
    } cases[] = {
        {"Damaged-Open", "/x {", true},
        {"Damaged-Looping", "{ } loop\n", true},
        {"Damaged-Outline",
         "10 dict begin /FontName /Damaged-Outline def /FontType 3 def\n"
         "/FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def\n"
         "/Encoding StandardEncoding def /BuildChar { pop pop { } loop } bind def\n"
         "currentdict end dup /FontName get exch definefont pop\n",
         false},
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
        int dark = -1;
        WhilePreviewShows(
            [&] { displayFontInfo(Record(), Record()->toplevel, &damaged, ("x/" + std::string(c.fontName)).c_str()); },
            [&] {
                answers.settle();
                dark = SettledDarkPixels();
            },
            "Cancel");
        std::vector<std::string> said;
        if (c.said)
            said.push_back(std::string(Record()->messages.errorProcessing) + " " + c.fontName +
                           ": the font contains an error and is not usable");
        EXPECT_EQ(said, answers.textsOf("errordialog"));
        EXPECT_EQ(0, dark);

        WhilePreviewShows(
            [&] { displayFontInfo(Record(), Record()->toplevel, &good, "x/NimbusSans-Bold"); },
            [&] { dark = SettledDarkPixels(); }, "Cancel");
        EXPECT_GT(dark, 300);
        EXPECT_EQ(said.size(), answers.textsOf("errordialog").size());
    }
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
