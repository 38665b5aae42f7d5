// The font selection box as an application drives it, on the test run's X
// server: its children, the size list converter and the warnings, scripted
// selections with the callback records they give, blends, the AFM fallback,
// a refresh after the .upr changed, a subclass replacing one method, and
// what the box sends to the server (through a text context) when it
// downloads fonts the older way and undefines them again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BoxFixture.h"
#include "FontSelectionBoxP.h"

#include <X11/Shell.h>
#include <Xm/TextF.h>

#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

using boxtest::Face;
using boxtest::Family;
using boxtest::Recorder;
using boxtest::TextCapture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Shared by all the tests of the program and assigned in SetUpTestSuite. Boxes, shells and
// contexts belong to one test, while app and top outlive them; warnings is filled by recordWarning
// and has to be emptied before a step whose warnings are to be counted.
XtAppContext app;
Widget top;
std::vector<std::string> warnings;

// Puts a warning into one line that tests can compare whole: "name type class: text", then every
// parameter in brackets. The text is taken as passed, with no parameter substituted into it, so a
// "%s" would stay visible.
void recordWarning(String name, String type, String cls, String text, String* params, Cardinal* count)
{
    std::string line = std::string(name) + " " + type + " " + cls + ": " + text;
    // Xt may pass a null count when a warning has no parameters, so the pointer is tested before
    // it is read.
    for (Cardinal i = 0; count && i < *count; i++)
        line += std::string(" [") + params[i] + "]";
    warnings.push_back(line);
}

// Deliberately not in alphabetical order: the box sorts what it lists, and tests pick rows by
// their sorted place, counted from 1. Families become Nimbus Roman 1, Nimbus Sans 2, Sans MM 3,
// URW Bookman 4; the faces of Nimbus Roman become Bold 1, Bold Italic 2, Italic 3, Regular 4.
// Adding a family or face here shifts the rows used below.
const std::vector<Family> families = {
    {"Nimbus Roman",
     {{"Regular", "NimbusRoman-Regular"}, {"Italic", "NimbusRoman-Italic"}, {"Bold", "NimbusRoman-Bold"},
      {"Bold Italic", "NimbusRoman-BoldItalic"}}},
    {"URW Bookman",
     {{"Light", "URWBookman-Light"}, {"Light Italic", "URWBookman-LightItalic"}, {"Demi", "URWBookman-Demi"},
      {"Demi Italic", "URWBookman-DemiItalic"}}},
    {"Nimbus Sans",
     {{"Regular", "NimbusSans-Regular"}, {"Italic", "NimbusSans-Italic"}, {"Bold", "NimbusSans-Bold"},
      {"Bold Italic", "NimbusSans-BoldItalic"}}},
    {"Sans MM", {{"Regular", "SansMM-Regular"}}},
};

// The resource types that the sections below add to the .upr file. The two strings go to uprText
// together, and a section added to one needs its type in the other.
const char* const mmTypes = "FontAxes\nFontBlendMap\nFontBlendPositions\n";
// One font with two axes. Weight runs from 100 to 900 and Width from 300 to 700, both mapped
// linearly onto 0 to 1, with four master designs at the corners of that square. So Weight 500
// becomes (500 - 100) / 800 = 0.5, and Width 500 becomes (500 - 300) / 400 = 0.5. The blend tests
// depend on these numbers.
const char* const mmSections = "FontAxes\nSansMM-Regular=/Weight /Width\n.\n"
                               "FontBlendMap\nSansMM-Regular=[[100 0][900 1]] [[300 0][700 1]]\n.\n"
                               "FontBlendPositions\nSansMM-Regular=[0 0] [1 0] [0 1] [1 1]\n.\n";

// Gives every test its own resource directory, text context and recorder, so that a test sees no
// fonts, sent bytes or callback records of another. A test makes its box with makeBox, acts on the
// child widgets, then compares what recorder, warnings or TextCapture collected.
class Box : public ::testing::Test {
protected:
    // Runs once before the tests of Box and once more before those of Downloads, which inherits
    // it. The handler goes in last because it needs the application context that openToolkit fills
    // in.
    static void SetUpTestSuite()
    {
        top = harness::openToolkit("BoxTest", &app);
        boxtest::mergeBoxResources(top);
        XtAppSetWarningMsgHandler(app, recordWarning);
    }

    void SetUp() override
    {
        // Written before any box exists, since a box reads its fonts from here when it is created.
        // outlines() is virtual and is called here rather than in a constructor, where the
        // override in Downloads would not yet be reached.
        tree.write("PSres.upr", boxtest::uprText(families, outlines(), mmSections, mmTypes));
        // Blends saved by an earlier run would come back in this one.
        unlink((std::string(getenv("HOME")) + "/.dpsfontrc").c_str());
        warnings.clear();
        // Throws away text left over from an earlier test, so that the first take() in a test
        // returns what its own context was sent.
        TextCapture::take();
        context = TextCapture::make();
    }

    void TearDown() override
    {
        // The box goes before the context it was given, so it can still use that context while it
        // is being destroyed. A test that destroys its shell itself must set shell to null, or it
        // would be destroyed twice here.
        if (shell)
            XtDestroyWidget(shell);
        harness::processPending(app);
        DPSDestroyContext(context);
        // Makes the resource library forget what it has read, the argument asking for everything
        // to be freed. The next test has a different directory and must not be answered from this
        // one's.
        FreePSResourceStorage(1);
    }

    // Pairs of font name and outline file for the .upr. With none, fonts can be listed and
    // selected but their programs cannot be found, which is enough for tests that never show the
    // box.
    virtual std::vector<std::pair<std::string, std::string>> outlines() { return {}; }

    // A box in a shell of its own, on the text context, showing only the
    // resource directory's fonts.
    Widget makeBox(std::vector<Arg> args = {}, WidgetClass cls = fontSelectionBoxWidgetClass)
    {
        // Overwrites shell and box, so a test that wants a second box destroys the first shell
        // beforehand. The shell is not popped up here: lists, callbacks and resources work on a
        // box that has no windows yet.
        shell = XtVaCreatePopupShell("boxShell", topLevelShellWidgetClass, top, nullptr);
        std::vector<Arg> all = {
            {const_cast<String>(XtNcontext), reinterpret_cast<XtArgVal>(context)},
            {const_cast<String>(XtNresourcePathOverride), reinterpret_cast<XtArgVal>(tree.root().c_str())},
            {const_cast<String>(XtNgetServerFonts), False},
        };
        all.insert(all.end(), args.begin(), args.end());
        std::vector<Arg> callbacks = recorder.callbackArgs();
        all.insert(all.end(), callbacks.begin(), callbacks.end());
        box = XtCreateManagedWidget("fontPanel", cls, shell, all.data(), static_cast<Cardinal>(all.size()));
        return box;
    }

    // Realizes the box and lets it handle the events that follow. The download tests call this
    // before they read the captured text, as they are about what a visible preview sends.
    void showBox()
    {
        XtPopup(shell, XtGrabNone);
        harness::processPending(app);
    }

    void typeSize(const char* text)
    {
        // Setting the string runs the field's verify and change callbacks, so the box filters and
        // limits it as it does typed text. It causes no "changed" record; the new size shows up in
        // the record of the next action.
        XmTextFieldSetString(boxtest::child(box, XtNsizeTextFieldChild), const_cast<char*>(text));
    }

    std::string sizeText()
    {
        // The field returns a copy that the caller must free, so the text is moved into a
        // std::string first.
        char* t = XmTextFieldGetString(boxtest::child(box, XtNsizeTextFieldChild));
        std::string s = t;
        XtFree(t);
        return s;
    }

    // The name of the entry the option menu shows, or an empty string if there is none. A size
    // with a point has a dash in its entry's name, 12.5 giving "12-5", because a point separates
    // components in Xt resource names.
    std::string menuHistory()
    {
        Widget entry = nullptr;
        XtVaGetValues(boxtest::child(box, XtNsizeOptionMenuChild), XmNmenuHistory, &entry, nullptr);
        return entry ? XtName(entry) : "";
    }

    // The Reset button serves as the visible sign of an uncommitted change: sensitive after a
    // pick, insensitive again after Apply or after the committed font is restored.
    bool resetSensitive() { return XtIsSensitive(boxtest::child(box, XtNresetButtonChild)); }

    // A failed assertion here leaves this helper but not the calling test, which goes on to its
    // next line.
    void press(const char* buttonResource) { ASSERT_TRUE(harness::pressButton(boxtest::child(box, buttonResource))); }

    TempTree tree;
    DPSContext context = nullptr;
    Widget shell = nullptr;
    Widget box = nullptr;
    // Turns callbacks into lines such as "changed Nimbus Roman/Bold 12 NimbusRoman-Bold": reason,
    // family/face, size, font name. A "*" stands for a multiple selection and a "-" for a missing
    // name; a blend follows the face after another slash. take() returns the lines so far and
    // starts over. Its other members steer what the callbacks answer.
    Recorder recorder;
    harness::Watchdog watchdog{60000, "font selection box test"};
};

TEST_F(Box, ChildrenAreTheNamedWidgetsAndStayReadOnly)
{
    makeBox({{const_cast<String>(XtNshowSamplerButton), False}});
    const std::vector<std::pair<const char*, const char*>> children = {
        {XtNpaneChild, "pane"},
        {XtNpreviewChild, "preview"},
        {XtNpanelChild, "panel"},
        {XtNfamilyLabelChild, "familyLabel"},
        {XtNfamilyMultipleLabelChild, "familyMultipleLabel"},
        {XtNfamilyScrolledListChild, "familyScrolledList"},
        {XtNfaceLabelChild, "faceLabel"},
        {XtNfaceMultipleLabelChild, "faceMultipleLabel"},
        {XtNfaceScrolledListChild, "faceScrolledList"},
        {XtNsizeLabelChild, "sizeLabel"},
        {XtNsizeTextFieldChild, "sizeTextField"},
        {XtNsizeOptionMenuChild, "sizeOptionMenu"},
        {XtNsizeMultipleLabelChild, "sizeMultipleLabel"},
        {XtNpreviewButtonChild, "previewButton"},
        {XtNsamplerButtonChild, "samplerButton"},
        {XtNseparatorChild, "separator"},
        {XtNokButtonChild, "okButton"},
        {XtNapplyButtonChild, "applyButton"},
        {XtNresetButtonChild, "resetButton"},
        {XtNcancelButtonChild, "cancelButton"},
        {XtNmultipleMasterButtonChild, "multipleMasterButton"},
    };
    // Checks two ways to reach a child against each other: the resource that names it and a search
    // by widget name below the box. An application may use either, so a renamed or swapped child
    // has to fail here.
    for (const auto& c : children) {
        Widget w = boxtest::child(box, c.first);
        ASSERT_NE(w, nullptr) << c.first;
        EXPECT_STREQ(XtName(w), c.second);
        EXPECT_EQ(harness::findWidget(box, (std::string("*") + c.second).c_str()), w) << c.second;
    }
    // Shown only when needed: the multiple labels, the Multiple Master
    // button, and here the sampler button.
    for (const char* hidden : {XtNfamilyMultipleLabelChild, XtNfaceMultipleLabelChild, XtNsizeMultipleLabelChild,
                               XtNmultipleMasterButtonChild, XtNsamplerButtonChild})
        EXPECT_FALSE(XtIsManaged(boxtest::child(box, hidden))) << hidden;
    EXPECT_EQ(XtParent(boxtest::child(box, XtNpaneChild)), box);
    EXPECT_EQ(boxtest::rows(box, XtNfamilyScrolledListChild),
              (std::vector<std::string>{"Nimbus Roman", "Nimbus Sans", "Sans MM", "URW Bookman"}));

    Widget pane = boxtest::child(box, XtNpaneChild);
    // One call sets a child resource, which must have no effect, together with an ordinary one,
    // which must. That shows the box restores the child without rejecting the rest of the request.
    XtVaSetValues(box, XtNpaneChild, top, XtNshowSamplerButton, True, nullptr);
    EXPECT_EQ(boxtest::child(box, XtNpaneChild), pane);
    EXPECT_TRUE(XtIsManaged(boxtest::child(box, XtNsamplerButtonChild)));

    // The box's labels come from its resource file.
    EXPECT_EQ(harness::labelText(boxtest::child(box, XtNokButtonChild)), "OK");
    EXPECT_EQ(harness::labelText(boxtest::child(box, XtNpreviewButtonChild)), "Font Preview...");
    EXPECT_EQ(sizeText(), "12");
}

TEST_F(Box, SizeListsConvertFromTextAndBuildTheSizeMenu)
{
    makeBox();
    struct Case {
        const char* text;
        bool converts;
        std::vector<float> sizes;  // then a 0
    };
    const Case cases[] = {
        {"6,9.5,13", true, {6, 9.5f, 13}},
        {"72", true, {72}},
        {"", true, {}},
        {"6, 9", false, {}},
        {"6;9", false, {}},
        {"-6", false, {}},
    };
    // A list is numbers separated by single commas: a space, another separator or a minus sign
    // makes the whole text fail, with one warning and no partial list.
    for (const Case& c : cases) {
        warnings.clear();
        // Starts as a pointer that no conversion would give, so that the null expected for an
        // empty text proves the converter wrote a result.
        float* list = reinterpret_cast<float*>(1);
        // The size counts the terminating zero, as Xt expects of string values.
        XrmValue from{static_cast<unsigned>(strlen(c.text) + 1), const_cast<XPointer>(c.text)};
        // With an address supplied, Xt stores the converted pointer in list itself instead of
        // pointing to at its own storage.
        XrmValue to{sizeof list, reinterpret_cast<XPointer>(&list)};
        Boolean ok = XtConvertAndStore(box, XtRString, &from, const_cast<String>(XtRFloatList), &to);
        EXPECT_EQ(ok != 0, c.converts) << c.text;
        if (!c.converts) {
            ASSERT_EQ(warnings.size(), 1u) << c.text;
            EXPECT_THAT(warnings[0], HasSubstr("FloatList")) << c.text;
            continue;
        }
        EXPECT_THAT(warnings, IsEmpty()) << c.text;
        if (c.sizes.empty()) {
            EXPECT_EQ(list, nullptr) << c.text;
            continue;
        }
        for (std::size_t i = 0; i < c.sizes.size(); i++)
            EXPECT_FLOAT_EQ(list[i], c.sizes[i]) << c.text << " " << i;
        // The closing 0 marks the end, so a reader needs no separate count: "6,9.5,13" gives 6,
        // 9.5, 13, 0.
        EXPECT_EQ(list[c.sizes.size()], 0.0f) << c.text;
    }

    // A size list from a resource text: the menu takes its three entries,
    // though sizeCount still says 10.
    XtDestroyWidget(shell);
    shell = nullptr;
    shell = XtVaCreatePopupShell("boxShell", topLevelShellWidgetClass, top, nullptr);
    // Created directly, because makeBox takes plain arguments and the list has to be converted
    // from text during creation. The 9 is the eight characters of "6,9.5,13" plus the terminating
    // zero.
    box = XtVaCreateManagedWidget("fontPanel", fontSelectionBoxWidgetClass, shell, XtNcontext, context,
                                  XtNresourcePathOverride, tree.root().c_str(), XtNgetServerFonts, False,
                                  XtVaTypedArg, XtNsizes, XtRString, "6,9.5,13", 9, nullptr);
    Widget menu = XtNameToWidget(box, "*sizeMenu");
    ASSERT_NE(menu, nullptr);
    WidgetList entries;
    Cardinal count;
    XtVaGetValues(menu, XmNchildren, &entries, XmNnumChildren, &count, nullptr);
    std::vector<std::string> names, labels;
    for (Cardinal i = 0; i < count; i++) {
        names.push_back(XtName(entries[i]));
        labels.push_back(harness::labelText(entries[i]));
    }
    EXPECT_THAT(names, ElementsAre("other", "6", "9-5", "13"));
    EXPECT_THAT(labels, ElementsAre("...", "6", "9.5", "13"));

    // A new list replaces the entries; the menu shows the field's size.
    static float sizes[] = {12, 12.5f, 0};
    XtVaSetValues(box, XtNsizes, sizes, XtNsizeCount, 2, nullptr);
    // The children are asked for again, as the pointer refers to the menu's own array, which can
    // move or change length when entries are replaced.
    XtVaGetValues(menu, XmNchildren, &entries, XmNnumChildren, &count, nullptr);
    names.clear();
    // Widgets that are already marked for destruction can still stand among the children for a
    // while; they are no longer entries of the menu and are left out.
    for (Cardinal i = 0; i < count; i++)
        if (!entries[i]->core.being_destroyed)
            names.push_back(XtName(entries[i]));
    EXPECT_THAT(names, ElementsAre("other", "12", "12-5"));
    // No size was passed to this box, so the field holds 12, and the rebuilt menu has to find the
    // entry for it again.
    EXPECT_EQ(menuHistory(), "12");
}

TEST_F(Box, InconsistentCountsAreWarnedAboutAndCorrected)
{
    struct Case {
        std::vector<Arg> args;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {{{const_cast<String>(XtNsizes), 0}, {const_cast<String>(XtNsizeCount), 3}},
         "initializeFontBox sizeMismatch FontSelectionBoxError: Size count specified but no sizes present"},
        {{{const_cast<String>(XtNsizeCount), -1}},
         "initializeFontBox negativeSize FontSelectionBoxError: Size count should not be negative"},
        {{{const_cast<String>(XtNmaxPendingDeletes), 0}},
         "initializeFontBox nonPositivePendingDelete FontSelectionBoxError: Pending delete max must be positive"},
    };
    // Each case gives one bad value at creation and expects exactly one warning. The box must
    // still come up with usable values, as the code that follows creation relies on a count that
    // is not negative and on room for at least one pending font.
    for (const Case& c : cases) {
        warnings.clear();
        makeBox(c.args);
        EXPECT_THAT(warnings, ElementsAre(c.warning));
        // Both start at values that the checks below reject, so the test cannot pass unless
        // XtVaGetValues really filled them in.
        int sizeCount = -5;
        Cardinal pending = 0;
        XtVaGetValues(box, XtNsizeCount, &sizeCount, XtNmaxPendingDeletes, &pending, nullptr);
        EXPECT_GE(sizeCount, 0);
        EXPECT_EQ(pending > 0, true);
        XtDestroyWidget(shell);
        shell = nullptr;
    }
    // No sizes: the menu holds "other" only.
    makeBox({{const_cast<String>(XtNsizes), 0}, {const_cast<String>(XtNsizeCount), 3}});
    WidgetList entries;
    Cardinal count;
    XtVaGetValues(XtNameToWidget(box, "*sizeMenu"), XmNchildren, &entries, XmNnumChildren, &count, nullptr);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(XtName(entries[0]), "other");

    // The box just made gave its own size warning, which would otherwise be counted with the next
    // one.
    warnings.clear();
    // The same limit is checked again on a later change, under another warning name, and 0 is
    // raised to 1, the smallest permitted value.
    XtVaSetValues(box, XtNmaxPendingDeletes, 0, nullptr);
    EXPECT_THAT(warnings, ElementsAre("setValuesFontBox nonPositivePendingDelete FontSelectionBoxError: "
                                      "Pending delete max must be positive"));
    Cardinal pending = 0;
    XtVaGetValues(box, XtNmaxPendingDeletes, &pending, nullptr);
    EXPECT_EQ(pending, 1u);
}

TEST_F(Box, PickingCommittingAndRestoringGiveTheirCallbackRecords)
{
    makeBox({{const_cast<String>(XtNfontName), reinterpret_cast<XtArgVal>("NimbusRoman-Regular")}});
    // Giving a font at creation already notifies once. As this font also counts as the committed
    // one, there is nothing to reset yet.
    EXPECT_THAT(recorder.take(), ElementsAre("changed Nimbus Roman/Regular 12 NimbusRoman-Regular"));
    EXPECT_FALSE(resetSensitive());
    EXPECT_THAT(boxtest::selectedRows(box, XtNfaceScrolledListChild), ElementsAre("Regular"));

    // Another family: its face that matches the current one.
    boxtest::pickRow(box, XtNfamilyScrolledListChild, 4);
    // Two callbacks run in order: the first offers the new family's faces and names the current
    // one, the second reports the result. URW Bookman has no Regular, and Light is taken as its
    // equivalent.
    EXPECT_THAT(recorder.take(),
                ElementsAre("faces Demi Demi Italic Light Light Italic current=Regular",
                            "changed URW Bookman/Light 12 URWBookman-Light"));
    EXPECT_TRUE(resetSensitive());
    boxtest::pickRow(box, XtNfaceScrolledListChild, 2);
    typeSize("14");
    // The record still says 12: it was made when the face was picked, and the 14 typed afterwards
    // gives none of its own. The 14 first appears in the records of Apply below.
    EXPECT_THAT(recorder.take(), ElementsAre("changed URW Bookman/Demi Italic 12 URWBookman-DemiItalic"));

    press(XtNapplyButtonChild);
    // Validation comes before the commit and sees the same values. After it the choice is the new
    // point of return for Reset and Cancel.
    EXPECT_THAT(recorder.take(), ElementsAre("validate URW Bookman/Demi Italic 14 URWBookman-DemiItalic",
                                             "apply URW Bookman/Demi Italic 14 URWBookman-DemiItalic"));
    EXPECT_FALSE(resetSensitive());
    String name = nullptr, family = nullptr;
    float size = 0;
    // These resources report the committed choice, not what the lists show at the moment; the
    // refused OK further down relies on that difference.
    XtVaGetValues(box, XtNfontName, &name, XtNfontFamily, &family, XtNfontSize, &size, nullptr);
    EXPECT_STREQ(name, "URWBookman-DemiItalic");
    EXPECT_STREQ(family, "URW Bookman");
    EXPECT_EQ(size, 14.0f);

    // Bold Italic matches Demi Italic on the second pass.
    boxtest::pickRow(box, XtNfamilyScrolledListChild, 1);
    EXPECT_THAT(recorder.take(),
                ElementsAre("faces Bold Bold Italic Italic Regular current=Demi Italic",
                            "changed Nimbus Roman/Bold Italic 14 NimbusRoman-BoldItalic"));

    // A validate callback that refuses keeps OK from committing.
    recorder.refuse = true;
    press(XtNokButtonChild);
    // No "ok" record follows the refusal. The lists keep showing the new font while the fontName
    // resource stays at the old one, so Reset remains available.
    EXPECT_THAT(recorder.take(), ElementsAre("validate Nimbus Roman/Bold Italic 14 NimbusRoman-BoldItalic"));
    XtVaGetValues(box, XtNfontName, &name, nullptr);
    EXPECT_STREQ(name, "URWBookman-DemiItalic");
    EXPECT_TRUE(resetSensitive());
    recorder.refuse = false;

    // Cancel restores the committed choice and reports it.
    press(XtNcancelButtonChild);
    // Restoring goes through the normal notification first, so an application that only follows
    // "changed" is up to date before it hears of the cancel.
    EXPECT_THAT(recorder.take(), ElementsAre("changed URW Bookman/Demi Italic 14 URWBookman-DemiItalic",
                                             "cancel URW Bookman/Demi Italic 14 URWBookman-DemiItalic"));
    EXPECT_THAT(boxtest::selectedRows(box, XtNfamilyScrolledListChild), ElementsAre("URW Bookman"));
    EXPECT_THAT(boxtest::selectedRows(box, XtNfaceScrolledListChild), ElementsAre("Demi Italic"));

    // The application may name the face a new family starts with.
    recorder.faceToChoose = "Italic";
    boxtest::pickRow(box, XtNfamilyScrolledListChild, 2);
    // Left to itself the box would match Demi Italic with Bold Italic, as it did for Nimbus Roman
    // above. The callback's answer takes precedence over that match.
    EXPECT_THAT(recorder.take(), ElementsAre("faces Bold Bold Italic Italic Regular current=Demi Italic",
                                             "changed Nimbus Sans/Italic 14 NimbusSans-Italic"));
    press(XtNresetButtonChild);
    EXPECT_THAT(recorder.take(), ElementsAre("changed URW Bookman/Demi Italic 14 URWBookman-DemiItalic",
                                             "reset URW Bookman/Demi Italic 14 URWBookman-DemiItalic"));

    // Restating the committed font still reselects and notifies.
    FSBSetFontName(box, const_cast<String>("URWBookman-DemiItalic"), False);
    EXPECT_THAT(recorder.take(), ElementsAre("changed URW Bookman/Demi Italic 14 URWBookman-DemiItalic"));
    EXPECT_FALSE(resetSensitive());
}

TEST_F(Box, MultipleSelectionsShowTheirLabelsAndEndWhenPicked)
{
    makeBox({{const_cast<String>(XtNfontName), reinterpret_cast<XtArgVal>("NimbusSans-Bold")}});
    recorder.take();
    FSBSetFontName(box, nullptr, True);
    FSBSetFontSize(box, 10, True);
    // Each call notifies by itself. After the first the size is still 12, after the second it is
    // multiple as well, and with several fonts selected there is no font name to give.
    EXPECT_THAT(recorder.take(), ElementsAre("changed */* 12 *", "changed */* * *"));
    EXPECT_TRUE(XtIsManaged(boxtest::child(box, XtNfamilyMultipleLabelChild)));
    EXPECT_TRUE(XtIsManaged(boxtest::child(box, XtNfaceMultipleLabelChild)));
    EXPECT_TRUE(XtIsManaged(boxtest::child(box, XtNsizeMultipleLabelChild)));
    EXPECT_EQ(harness::labelText(boxtest::child(box, XtNfamilyMultipleLabelChild)), "MULTIPLE");
    // With no single family there are no faces to list; the list holds one empty row instead of
    // none.
    EXPECT_THAT(boxtest::rows(box, XtNfaceScrolledListChild), ElementsAre(""));
    EXPECT_EQ(sizeText(), "");

    // Picking a family ends the family's indication; the face stays multiple.
    boxtest::pickRow(box, XtNfamilyScrolledListChild, 1);
    EXPECT_FALSE(XtIsManaged(boxtest::child(box, XtNfamilyMultipleLabelChild)));
    EXPECT_TRUE(XtIsManaged(boxtest::child(box, XtNfaceMultipleLabelChild)));
    // There is no "faces" record this time: with the face multiple, no starting face is chosen.
    // The font name stays "*" until a face is picked, while the size stays multiple even after
    // that.
    EXPECT_THAT(recorder.take(), ElementsAre("changed Nimbus Roman/* * *"));
    boxtest::pickRow(box, XtNfaceScrolledListChild, 1);
    EXPECT_FALSE(XtIsManaged(boxtest::child(box, XtNfaceMultipleLabelChild)));
    EXPECT_THAT(recorder.take(), ElementsAre("changed Nimbus Roman/Bold * NimbusRoman-Bold"));

    // A family and face by name, the family multiple.
    FSBSetFontFamilyFace(box, nullptr, const_cast<String>("Italic"), True, False);
    // A face name cannot be looked up without a family, so Italic is not selected and the record
    // shows "-". The size is still multiple from the earlier call.
    EXPECT_THAT(recorder.take(), ElementsAre("changed */- * *"));
}

TEST_F(Box, TheSizeFieldTakesDigitsAndOnePointAndFollowsTheMenu)
{
    static float sizes[] = {10, 12, 12.5f, 0};
    makeBox({{const_cast<String>(XtNsizes), reinterpret_cast<XtArgVal>(sizes)},
             {const_cast<String>(XtNsizeCount), 3},
             {const_cast<String>(XtNfontName), reinterpret_cast<XtArgVal>("NimbusRoman-Bold")}});
    recorder.take();
    Widget field = boxtest::child(box, XtNsizeTextFieldChild);
    EXPECT_EQ(menuHistory(), "12");

    typeSize("12.5");
    EXPECT_EQ(menuHistory(), "12-5");
    // Position 4 is the end of "12.5". A second point and a letter are both refused as a whole, so
    // the text stays as it was.
    XmTextFieldInsert(field, 4, const_cast<char*>("."));
    XmTextFieldInsert(field, 4, const_cast<char*>("x"));
    EXPECT_EQ(sizeText(), "12.5");
    typeSize("13.5");
    // 13.5 is a valid size without an entry of its own, so the menu falls back to "other".
    EXPECT_EQ(menuHistory(), "other");
    typeSize("30000");
    // Sizes are capped at 10000 while they are being entered, before any button is pressed.
    EXPECT_EQ(sizeText(), "10000");
    EXPECT_THAT(recorder.take(), IsEmpty());

    // "p" draws the preview rather than going into the field, with no notice.
    XmTextFieldInsert(field, 0, const_cast<char*>("p"));
    EXPECT_EQ(sizeText(), "10000");
    EXPECT_THAT(recorder.take(), IsEmpty());

    // A menu entry writes its size and notifies.
    Widget entry = XtNameToWidget(box, "*sizeMenu.12-5");
    ASSERT_NE(entry, nullptr);
    // Runs the entry's callbacks directly, so the menu need not be posted. Unlike typing, choosing
    // an entry is a finished choice and is therefore reported.
    XtCallCallbacks(entry, XmNactivateCallback, nullptr);
    EXPECT_EQ(sizeText(), "12.5");
    EXPECT_THAT(recorder.take(), ElementsAre("changed Nimbus Roman/Bold 12.5 NimbusRoman-Bold"));
}

TEST_F(Box, BlendsAreAddedInOrderChosenAndSurviveAReset)
{
    makeBox({{const_cast<String>(XtNfontName), reinterpret_cast<XtArgVal>("SansMM-Regular")},
             {const_cast<String>(XtNgetAFM), True}});
    recorder.take();
    EXPECT_TRUE(XtIsManaged(boxtest::child(box, XtNmultipleMasterButtonChild)));
    // The same kind of position in its two forms: design units here, 0 to 1 in the next array. A
    // caller passes one and leaves the other null. By the font's map 0.25 is Weight 100 + 0.25 *
    // 800 = 300, and 1.0 is Width 700.
    int design[] = {500, 500};
    float normalized[] = {0.25f, 1.0f};
    String base = const_cast<String>("SansMM-Regular");
    EXPECT_TRUE(FSBChangeBlends(box, base, const_cast<String>("B"), FSBAddBlend, design, nullptr));
    EXPECT_TRUE(FSBChangeBlends(box, base, const_cast<String>("A"), FSBAddBlend, nullptr, normalized));
    EXPECT_TRUE(FSBChangeBlends(box, base, const_cast<String>("C"), FSBAddBlend, design, nullptr));
    // Added as B, A, C but listed by name below their face, indented by three spaces. The rows to
    // pick are therefore Regular 1, A 2, B 3 and C 4.
    EXPECT_THAT(boxtest::rows(box, XtNfaceScrolledListChild), ElementsAre("Regular", "   A", "   B", "   C"));

    struct Refused {
        const char* blend;
        FSBBlendAction action;
        bool coordinates;
    };
    // The requests that must change nothing: adding a name that exists, replacing or deleting one
    // that does not, and adding a blend without coordinates. The call after the loop tries a font
    // that has no axes at all.
    for (const Refused& r : {Refused{"A", FSBAddBlend, true}, Refused{"D", FSBReplaceBlend, true},
                             Refused{"D", FSBDeleteBlend, true}, Refused{"E", FSBAddBlend, false}})
        EXPECT_FALSE(FSBChangeBlends(box, base, const_cast<String>(r.blend), r.action,
                                     r.coordinates ? design : nullptr, nullptr))
            << r.blend << " " << r.action;
    EXPECT_FALSE(FSBChangeBlends(box, const_cast<String>("NimbusSans-Bold"), const_cast<String>("X"), FSBAddBlend,
                                 design, nullptr));

    int count = 0;
    String *blendNames, *fontNames;
    float* values;
    FSBGetBlendList(box, base, &count, &blendNames, &fontNames, &values);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(blendNames[0], "A");
    // An instance is named after its base font followed by value and axis name for each axis, in
    // design units, even though A was given in normalized ones.
    EXPECT_STREQ(fontNames[0], "SansMM-Regular_300_Weight_700_Width");
    // The values lie one blend after another, two per blend for the two axes, so the third blend,
    // C, has indexes 4 and 5. They are normalized: C was added at 500 and 500, which gives 0.5
    // twice.
    EXPECT_FLOAT_EQ(values[4], 0.5f);
    EXPECT_FLOAT_EQ(values[5], 0.5f);
    // The three arrays are the caller's to free; the strings they point to are left alone.
    XtFree(reinterpret_cast<char*>(blendNames));
    XtFree(reinterpret_cast<char*>(fontNames));
    XtFree(reinterpret_cast<char*>(values));

    int axes, designs, *points, *designPoints;
    String* axisNames;
    float *positions, *normalizedPoints;
    ASSERT_TRUE(FSBGetBlendInfo(box, base, &axes, &designs, &axisNames, &positions, &points, &designPoints,
                                &normalizedPoints));
    EXPECT_EQ(axes, 2);
    EXPECT_EQ(designs, 4);
    EXPECT_STREQ(axisNames[1], "Width");
    // The first array says how many map points each axis has; the next two hold those points axis
    // by axis. Weight takes the first two entries (100, 900) and Width the next two (300, 700),
    // and a reader has to step by the counts.
    EXPECT_EQ(std::vector<int>(points, points + 2), (std::vector<int>{2, 2}));
    EXPECT_EQ(std::vector<int>(designPoints, designPoints + 4), (std::vector<int>{100, 900, 300, 700}));
    EXPECT_EQ(std::vector<float>(normalizedPoints, normalizedPoints + 4), (std::vector<float>{0, 1, 0, 1}));
    for (void* p : {static_cast<void*>(axisNames), static_cast<void*>(positions), static_cast<void*>(points),
                    static_cast<void*>(designPoints), static_cast<void*>(normalizedPoints)})
        XtFree(static_cast<char*>(p));

    // The second blend row: the blend instance's name, the face's as base;
    // AFM files of instances are the base font's. The record's path stays
    // readable when the resource library lets go of its own.
    recorder.dropLibraryStorage = true;
    boxtest::pickRow(box, XtNfaceScrolledListChild, 3);
    recorder.dropLibraryStorage = false;
    std::string afm = std::string(boxtest::urwAfm) + "SansMM-Regular.afm";
    EXPECT_THAT(recorder.take(), ElementsAre("changed Sans MM/Regular/B 12 SansMM-Regular_500_Weight_500_Width "
                                             "base=SansMM-Regular afm=" + afm));
    EXPECT_EQ(FSBFindAFM(box, const_cast<String>("SansMM-Regular_500_Weight_500_Width")), afm);
    // An instance is looked up through the base name in front of its numbers, so with an unknown
    // base there is nothing to find.
    EXPECT_EQ(FSBFindAFM(box, const_cast<String>("Unknown_500_Weight")), nullptr);
    EXPECT_EQ(FSBFindFontFile(box, const_cast<String>("SansMM-Regular")), nullptr);

    String family, face, blend;
    // B and C have the same position and so the same instance name. Looked up by font name, the
    // first in the list, B, is the answer; in the other direction C gives that same name.
    FSBFontNameToFamilyFaceBlend(box, const_cast<String>("SansMM-Regular_500_Weight_500_Width"), &family, &face,
                                 &blend);
    EXPECT_STREQ(family, "Sans MM");
    EXPECT_STREQ(blend, "B");
    String fontName;
    FSBFontFamilyFaceBlendToName(box, family, face, const_cast<String>("C"), &fontName);
    EXPECT_STREQ(fontName, "SansMM-Regular_500_Weight_500_Width");

    // Committed with OK, the blend comes back on Reset.
    press(XtNapplyButtonChild);
    // Drops the records of Apply. The check after Reset then looks at the last record alone, since
    // a "changed" comes before it.
    recorder.take();
    boxtest::pickRow(box, XtNfaceScrolledListChild, 1);
    press(XtNresetButtonChild);
    EXPECT_THAT(boxtest::selectedRows(box, XtNfaceScrolledListChild), ElementsAre("   B"));
    EXPECT_THAT(recorder.take().back(), HasSubstr("reset Sans MM/Regular/B 12 SansMM-Regular_500_Weight_500_Width"));

    // A deleted blend leaves the list and the saved-blend file.
    EXPECT_TRUE(FSBChangeBlends(box, base, const_cast<String>("B"), FSBDeleteBlend, nullptr, nullptr));
    // C stays although it names the same instance as B: blends are deleted by their own name, not
    // by their font.
    EXPECT_THAT(boxtest::rows(box, XtNfaceScrolledListChild), ElementsAre("Regular", "   A", "   C"));
    std::ifstream saved(std::string(getenv("HOME")) + "/.dpsfontrc");
    std::string line, all;
    while (std::getline(saved, line))
        all += line + "\n";
    // One line per blend: family, face, blend, instance name and the normalized position with six
    // decimals. The file is rewritten on deletion, so B is gone without the box having been
    // closed.
    EXPECT_EQ(all, "Sans MM,Regular,A,SansMM-Regular_300_Weight_700_Width,0.250000,1.000000\n"
                   "Sans MM,Regular,C,SansMM-Regular_500_Weight_500_Width,0.500000,0.500000\n");
}

TEST_F(Box, ARefreshReadsTheEditedResourceFileAndKeepsTheSelection)
{
    makeBox({{const_cast<String>(XtNfontName), reinterpret_cast<XtArgVal>("NimbusSans-Italic")}});
    // The directory keeps its place and only the file in it changes, so the box sees the new
    // family when it is told to read again.
    std::vector<Family> more = families;
    more.push_back({"P052", {{"Roman", "P052-Roman"}, {"Bold", "P052-Bold"}}});
    tree.write("PSres.upr", boxtest::uprText(more, {}, mmSections, mmTypes));
    recorder.take();
    FSBRefreshFontList(box);
    EXPECT_EQ(boxtest::rows(box, XtNfamilyScrolledListChild),
              (std::vector<std::string>{"Nimbus Roman", "Nimbus Sans", "P052", "Sans MM", "URW Bookman"}));
    // The font is found again by name in the new data and reported once, although the user picked
    // nothing.
    EXPECT_THAT(recorder.take(), ElementsAre("changed Nimbus Sans/Italic 12 NimbusSans-Italic"));
    int count;
    String *faces, *fontNames;
    // The two arrays run in parallel and are sorted by face: Bold comes before Roman, although the
    // .upr lists Roman first. Both are freed by the caller.
    ASSERT_TRUE(FSBGetFaceList(box, const_cast<String>("P052"), &count, &faces, &fontNames));
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(faces[0], "Bold");
    EXPECT_STREQ(fontNames[1], "P052-Roman");
    XtFree(reinterpret_cast<char*>(faces));
    XtFree(reinterpret_cast<char*>(fontNames));

    String matched;
    // The result tells whether an equivalent was found, but a face is returned in either case.
    // Sans MM has no bold italic, so the answer is False together with Regular, the one face it
    // has.
    EXPECT_TRUE(FSBMatchFontFace(box, const_cast<String>("Bold Italic"), const_cast<String>("URW Bookman"),
                                 &matched));
    EXPECT_STREQ(matched, "Demi Italic");
    EXPECT_FALSE(FSBMatchFontFace(box, const_cast<String>("Bold Italic"), const_cast<String>("Sans MM"), &matched));
    EXPECT_STREQ(matched, "Regular");
}

// ---- A subclass that replaces one method ----

String replacedFindAFM(Widget, String fontName)
{
    // The caller gets a bare pointer and frees nothing, so the text has to outlive the call. It is
    // valid until the next call overwrites it.
    static std::string answer;
    answer = std::string("/replaced/") + fontName;
    return const_cast<String>(answer.c_str());
}

// Global because Xt keeps using the class record itself for as long as widgets of the class can
// exist.
FontSelectionBoxClassRec subclassRec;

WidgetClass subclass()
{
    // The record may be filled once only. When the first widget is created Xt puts the
    // superclass's functions in place of the inherit markers and marks the class as initialized;
    // filling it again would undo both.
    static bool made = false;
    if (!made) {
        made = true;
        FontSelectionBoxClassRec& c = subclassRec;
        // Null is a meaningful value for methods that Xt chains, such as initialize and destroy:
        // the superclass's still run. The methods that are not chained need an explicit inherit
        // marker, which is why those are set below.
        memset(&c, 0, sizeof c);
        c.core_class.superclass = fontSelectionBoxWidgetClass;
        c.core_class.class_name = const_cast<String>("TestBox");
        // The subclass adds no fields to its instances, so the parent's record size is enough.
        c.core_class.widget_size = sizeof(FontSelectionBoxRec);
        c.core_class.realize = XtInheritRealize;
        c.core_class.compress_motion = True;
        c.core_class.compress_exposure = XtExposeCompressMultiple;
        c.core_class.compress_enterleave = True;
        c.core_class.resize = XtInheritResize;
        c.core_class.set_values_almost = XtInheritSetValuesAlmost;
        c.core_class.version = XtVersion;
        c.core_class.tm_table = XtInheritTranslations;
        c.core_class.query_geometry = XtInheritQueryGeometry;
        c.composite_class.geometry_manager = XtInheritGeometryManager;
        c.composite_class.change_managed = XtInheritChangeManaged;
        c.composite_class.insert_child = XtInheritInsertChild;
        c.composite_class.delete_child = XtInheritDeleteChild;
        c.manager_class.translations = XtInheritTranslations;
        c.manager_class.parent_process = XmInheritParentProcess;
        // Filled by position, so the order must follow the fields of the class part. One slot
        // holds a function of its own; the other methods carry markers that the font box class
        // resolves to its own functions.
        c.fsb_class = {InheritSetFontName,
                       InheritSetFontFamilyFace,
                       InheritSetFontSize,
                       InheritRefreshFontList,
                       InheritGetFamilyList,
                       InheritGetFaceList,
                       InheritUndefUnusedFonts,
                       InheritDownloadFontName,
                       InheritMatchFontFace,
                       InheritFontNameToFamilyFace,
                       InheritFontFamilyFaceToName,
                       replacedFindAFM,
                       InheritFindFontFile,
                       InheritGetTextDimensions,
                       InheritSetFontFamilyFaceBlend,
                       InheritFontNameToFamilyFaceBlend,
                       InheritFontFamilyFaceBlendToName,
                       InheritGetBlendList,
                       InheritGetBlendInfo,
                       InheritChangeBlends,
                       nullptr};
    }
    return reinterpret_cast<WidgetClass>(&subclassRec);
}

TEST_F(Box, ASubclassReplacesOneMethodAndInheritsTheOthers)
{
    makeBox({}, subclass());
    EXPECT_STREQ(FSBFindAFM(box, const_cast<String>("NimbusRoman-Bold")), "/replaced/NimbusRoman-Bold");
    // Creating the box above initialized the class, so the marker must by now be replaced with the
    // parent's function. Before any widget of this class existed the comparison would fail.
    EXPECT_EQ(subclassRec.fsb_class.find_font_file, fontSelectionBoxClassRec.fsb_class.find_font_file);
    int count = 0;
    String* names = nullptr;
    FSBGetFamilyList(box, &count, &names);
    ASSERT_EQ(count, 4);
    EXPECT_STREQ(names[3], "URW Bookman");
    XtFree(reinterpret_cast<char*>(names));
    String family, face;
    FSBFontNameToFamilyFace(box, const_cast<String>("URWBookman-Light"), &family, &face);
    EXPECT_STREQ(face, "Light");
}

// ---- Downloads, as the bytes the box sends ----

class Downloads : public Box {
protected:
    // Writes the font files into the test's directory as it builds the list. Nimbus Roman Bold
    // Italic is left out on purpose: it is listed as a face but has no outline, which the first
    // test below needs for its failure case.
    std::vector<std::pair<std::string, std::string>> outlines() override
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const char* name : {"NimbusRoman-Regular", "NimbusRoman-Italic", "NimbusRoman-Bold"})
            out.push_back({name, boxtest::pfaOf(tree, name, name)});
        // An outline that no family lists.
        out.push_back({"Extra-Font", boxtest::pfaOf(tree, "NimbusSans-Regular", "Extra-Font")});
        return out;
    }

    // Counts matches, overlapping ones included, as the search goes on one character after the
    // last hit. Exact counts matter here, since a font sent or undefined twice would pass a plain
    // substring check.
    static std::size_t occurrences(const std::string& text, const std::string& part)
    {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            n++;
        return n;
    }
};

TEST_F(Downloads, TheOlderWaySendsTheFontAsPostScriptAndOnlyTheNewestStaysDefined)
{
    // A text context has no version to tell: the box takes it for an older
    // interpreter, which downloads without the download procedure.
    makeBox({{const_cast<String>(XtNmaxPendingDeletes), 1},
             {const_cast<String>(XtNfontName), reinterpret_cast<XtArgVal>("NimbusRoman-Regular")}});
    showBox();
    std::string sent = TextCapture::take();
    std::ifstream pfa(tree.path("fonts/NimbusRoman-Regular.pfa"));
    std::string font((std::istreambuf_iterator<char>(pfa)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(font.empty());
    // currentshared leaves the old mode on the operand stack, false setshared selects private
    // memory, and the last setshared takes the saved value back. The whole font file stands
    // between them unchanged, so the comparison covers the program and its wrapping in one piece.
    std::string download = "\ncurrentshared false setshared\n" + font + "\nsetshared\n";
    EXPECT_EQ(occurrences(sent, download), 1u);
    EXPECT_THAT(sent, Not(HasSubstr("undefinefont")));

    // Faces in the list: Bold, Bold Italic (no outline), Italic, Regular.
    // With room for one pending font, the one previewed before goes.
    boxtest::pickRow(box, XtNfaceScrolledListChild, 3);
    sent = TextCapture::take();
    EXPECT_THAT(sent, HasSubstr("/FontName /NimbusRoman-Italic def"));
    // Italic becomes the one pending font and pushes out Regular. In the next step Bold pushes out
    // Italic, and Regular must not be undefined a second time.
    EXPECT_EQ(occurrences(sent, "/NimbusRoman-Regular undefinefont"), 1u);
    boxtest::pickRow(box, XtNfaceScrolledListChild, 1);
    sent = TextCapture::take();
    EXPECT_EQ(occurrences(sent, "/NimbusRoman-Italic undefinefont"), 1u);
    EXPECT_EQ(occurrences(sent, "/NimbusRoman-Regular undefinefont"), 0u);

    // OK keeps the chosen font: undefined from private memory, sent again
    // into shared memory, never undefined after.
    press(XtNokButtonChild);
    sent = TextCapture::take();
    std::ifstream boldFile(tree.path("fonts/NimbusRoman-Bold.pfa"));
    std::string bold((std::istreambuf_iterator<char>(boldFile)), std::istreambuf_iterator<char>());
    EXPECT_EQ(occurrences(sent, "\ncurrentshared true setshared\n" + bold + "\nsetshared\n"), 1u);
    // This one undefinefont removes the private copy that the preview had made. The shared copy is
    // outside the pending list, so the two further previews below do not push it out.
    EXPECT_EQ(occurrences(sent, "/NimbusRoman-Bold undefinefont"), 1u);
    boxtest::pickRow(box, XtNfaceScrolledListChild, 4);
    boxtest::pickRow(box, XtNfaceScrolledListChild, 3);
    EXPECT_EQ(occurrences(TextCapture::take(), "/NimbusRoman-Bold undefinefont"), 0u);

    // A face whose outline cannot be found is dropped, and the user told.
    boxtest::pickRow(box, XtNfaceScrolledListChild, 2);
    // The face is removed while the box is in use, so the rows after it move up by one.
    EXPECT_THAT(boxtest::rows(box, XtNfaceScrolledListChild), ElementsAre("Bold", "Italic", "Regular"));
    Widget alert = harness::findWidget(box, "*invalidFontMessage");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(harness::isShown(alert));
    EXPECT_EQ(harness::resourceText(alert, XmNmessageString), "The selected font contains\nan error and is not usable.");
    String family, face;
    FSBFontNameToFamilyFace(box, const_cast<String>("NimbusRoman-BoldItalic"), &family, &face);
    // The font is gone from the name lookup too, not just from the visible list, so it cannot be
    // selected again by name.
    EXPECT_EQ(family, nullptr);

    // A font with an outline but no family entry downloads on request,
    // into shared memory.
    TextCapture::take();
    EXPECT_TRUE(FSBDownloadFontName(box, const_cast<String>("Extra-Font")));
    // The header still names the font the outline was made from, as the copy was renamed in its
    // definitions but not in that first line.
    EXPECT_THAT(TextCapture::take(), HasSubstr("\ncurrentshared true setshared\n%!PS-AdobeFont-1.0: NimbusSans-Regular"));
    // Neither an unknown font nor a null name is an error for the caller beyond the False result.
    EXPECT_FALSE(FSBDownloadFontName(box, const_cast<String>("NoSuchFont")));
    EXPECT_FALSE(FSBDownloadFontName(box, nullptr));
}

TEST_F(Downloads, FontsKeptDefinedGoToSharedMemoryAndAreNeverUndefined)
{
    makeBox({{const_cast<String>(XtNundefUnusedFonts), False},
             {const_cast<String>(XtNmaxPendingDeletes), 1},
             {const_cast<String>(XtNfontName), reinterpret_cast<XtArgVal>("NimbusRoman-Regular")}});
    showBox();
    // Italic, Bold, then Regular again, after Regular was previewed at the start. That makes four
    // previews but three downloads: a font that stays defined is not sent twice.
    for (int row : {3, 1, 4})
        boxtest::pickRow(box, XtNfaceScrolledListChild, row);
    std::string sent = TextCapture::take();
    EXPECT_EQ(occurrences(sent, "\ncurrentshared true setshared\n%!PS-AdobeFont-1.0"), 3u);
    EXPECT_EQ(occurrences(sent, "currentshared false setshared"), 0u);
    // The limit of one pending font, which forced an undefinefont in the test before, has no
    // effect when fonts are kept.
    EXPECT_EQ(occurrences(sent, "undefinefont"), 0u);
}

}  // namespace
