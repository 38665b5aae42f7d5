// The font creator as a user drives it from the font selection box, on the
// test run's X server with a text context: the family's multiple-master
// faces and one row per axis, values carried between faces, the OpticalSize
// axis following the box's size, Add, Replace and Delete of named blends
// with and without apply-to-all and the alerts about names, Generate Name,
// the weights the sample is drawn with, and a refresh of the box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BoxFixture.h"
#include "FontCreator.h"
#include "FontSelectionBoxP.h"

#include <X11/Shell.h>
#include <Xm/List.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <cstring>
#include <unistd.h>

namespace {

using boxtest::Family;
using boxtest::TextCapture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Shared by all tests of the run, because a toolkit is opened once per process and the warning
// handler receives no data of its own to store into.
XtAppContext app;
Widget top;
std::vector<std::string> warnings;

void recordWarning(String name, String, String, String text, String*, Cardinal*)
{
    // Keeps the name and the default text. Type, class and parameters are dropped, and the text is
    // not expanded with the parameters.
    warnings.push_back(std::string(name) + ": " + text);
}

// Plain belongs to the family but has no multiple-master data below, so the box must list it and
// the creator must not.
const std::vector<Family> families = {
    {"Vorel MM",
     {{"Regular", "VorelMM-Regular"}, {"Bold", "VorelMM-Bold"}, {"Optical", "VorelMM-Optical"},
      {"Plain", "NimbusSans-Regular"}}},
    {"Nimbus Roman", {{"Regular", "NimbusRoman-Regular"}}},
};

const char* const mmTypes = "FontAxes\nFontBlendMap\nFontBlendPositions\n";
// Regular and Bold have the same axes and ranges, so what is applied to all faces reaches both.
// Optical shares Weight but has OpticalSize, 6 to 72, in place of Width. A line with a single
// point closes each section.
const char* const mmSections =
    "FontAxes\nVorelMM-Regular=/Weight /Width\nVorelMM-Bold=/Weight /Width\n"
    "VorelMM-Optical=/Weight /OpticalSize\n.\n"
    "FontBlendMap\nVorelMM-Regular=[[100 0][900 1]] [[300 0][700 1]]\n"
    "VorelMM-Bold=[[100 0][900 1]] [[300 0][700 1]]\nVorelMM-Optical=[[100 0][900 1]] [[6 0][72 1]]\n.\n"
    "FontBlendPositions\nVorelMM-Regular=[0 0] [1 0] [0 1] [1 1]\nVorelMM-Bold=[0 0] [1 0] [0 1] [1 1]\n"
    "VorelMM-Optical=[0 0] [1 0] [0 1] [1 1]\n.\n";

// One toolkit for the whole run, whichever test comes first.
void openToolkit()
{
    // Both the fixture and the plain tests call this, so a second call must do nothing.
    if (top)
        return;
    top = harness::openToolkit("CreatorTest", &app);
    // Resources are read when a widget is created, so they have to be in the database before the
    // first box is made.
    boxtest::mergeBoxResources(top);
    XtAppSetWarningMsgHandler(app, recordWarning);
}

class Creator : public ::testing::Test {
protected:
    // Runs once before the fixture's first test; the tests outside the fixture call openToolkit
    // themselves.
    static void SetUpTestSuite() { openToolkit(); }

    void SetUp() override
    {
        // Outlines to send: a text context takes whatever it is sent.
        std::vector<std::pair<std::string, std::string>> outlines;
        // Plain gets no outline file, as the creator never shows it.
        for (const char* name : {"VorelMM-Regular", "VorelMM-Bold", "VorelMM-Optical"}) {
            std::string file = std::string("fonts/") + name + ".pfa";
            tree.write(file, std::string("%!PS-AdobeFont-1.0: ") + name + "\n");
            outlines.push_back({name, tree.path(file)});
        }
        tree.write("PSres.upr", boxtest::uprText(families, outlines, mmSections, mmTypes));
        // A saved-blend file left in the home directory by an earlier test would add its blends to
        // the lists and break the exact comparisons.
        unlink((std::string(getenv("HOME")) + "/.dpsfontrc").c_str());
        warnings.clear();
        // Taking the captured text also empties it, so output of an earlier test does not count
        // for this one.
        TextCapture::take();
        context = TextCapture::make();
        shell = XtVaCreatePopupShell("boxShell", topLevelShellWidgetClass, top, nullptr);
        // Server fonts are off and the resource path points into the temporary tree, which keeps
        // the font list to the families above. The font name makes Bold the current face, and so
        // the face the creator opens with.
        box = XtVaCreateManagedWidget("fontPanel", fontSelectionBoxWidgetClass, shell, XtNcontext, context,
                                      XtNresourcePathOverride, tree.root().c_str(), XtNgetServerFonts, False,
                                      XtNfontName, "VorelMM-Bold", nullptr);
        XtPopup(shell, XtGrabNone);
        harness::processPending(app);
        // The creator is looked up only after the button has been pressed and the events handled.
        // A failed ASSERT in SetUp keeps the test body from running with a null creator.
        ASSERT_TRUE(harness::pressButton(boxtest::child(box, XtNmultipleMasterButtonChild)));
        harness::processPending(app);
        creator = harness::findWidget(box, "*creator");
        ASSERT_NE(creator, nullptr);
    }

    void TearDown() override
    {
        // The order matters: the widgets that draw with the context go first, and their pending
        // events are handled before the context is destroyed.
        XtDestroyWidget(shell);
        harness::processPending(app);
        DPSDestroyContext(context);
        // Drops what the resource library has cached, so the next test reads its own PSres.upr and
        // not this one's.
        FreePSResourceStorage(1);
    }

    // Null when the creator has no such widget, which alert() uses to tell that a dialog is not
    // there.
    Widget w(const char* name) { return harness::findWidget(creator, (std::string("*") + name).c_str()); }

    std::string text(const char* field)
    {
        // Motif returns a copy that the caller must free.
        char* t = XmTextFieldGetString(w(field));
        std::string s = t;
        XtFree(t);
        return s;
    }

    // Setting the string runs the field's verify and value-changed callbacks, so filters and
    // followers act as they do for typing. It does not enter the value; enter() does that.
    void type(const char* field, const char* value) { XmTextFieldSetString(w(field), const_cast<char*>(value)); }

    // A value typed into an axis row's field and entered.
    void enter(int axis, const char* value)
    {
        std::string name = "axisValue" + std::to_string(axis);
        type(name.c_str(), value);
        // Axis values take effect on activation, not while they are typed. The callbacks get no
        // call data here, so a handler must not depend on it.
        XtCallCallbacks(w(name.c_str()), XmNactivateCallback, nullptr);
    }

    std::string value(int axis) { return text(("axisValue" + std::to_string(axis)).c_str()); }

    // False means that no callback is run: the creator has to look at the toggle's state when it
    // acts, not wait to be told of a change.
    void setToggle(const char* name, bool on) { XmToggleButtonGadgetSetState(w(name), on, False); }

    void press(const char* name)
    {
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(harness::pressButton(w(name)));
        harness::processPending(app);
    }

    std::vector<std::string> blendsOf(const char* fontName)
    {
        // Start values that stay valid for a face without blends: the loop does not run and XtFree
        // accepts null.
        int count = 0;
        String* names = nullptr;
        String* fontNames = nullptr;
        float* values = nullptr;
        FSBGetBlendList(box, const_cast<String>(fontName), &count, &names, &fontNames, &values);
        std::vector<std::string> out;
        for (int i = 0; i < count; i++)
            out.push_back(std::string(names[i]) + "=" + fontNames[i]);
        // The arrays belong to the caller. The strings in them are not freed here, as they are not
        // the caller's.
        XtFree(reinterpret_cast<char*>(names));
        XtFree(reinterpret_cast<char*>(fontNames));
        XtFree(reinterpret_cast<char*>(values));
        return out;
    }

    // The alert shown, its text, and it dismissed; "" for none.
    std::string alert()
    {
        // Returns at the first dialog found. A dismissed dialog must no longer be found by name,
        // or the next call would report it again where a test expects no alert.
        for (const char* name : {"noNameMessage", "usedNameMessage", "someUsedNameMessage", "noSuchNameMessage"}) {
            Widget dialog = w(name);
            if (!dialog)
                continue;
            // The text is read before the button is pressed, since the dialog may be gone
            // afterwards.
            std::string out = std::string(name) + ": " + harness::resourceText(dialog, XmNmessageString);
            harness::pressButton(dialog, "*OK");
            harness::processPending(app);
            return out;
        }
        return "";
    }

    // Reaches into the widget's private part for state that no resource shows, such as the current
    // face and blend.
    FontSelectionBoxPart& fsb() { return reinterpret_cast<FontSelectionBoxWidget>(box)->fsb; }

    // Members are destroyed after TearDown, so the files outlast the widgets that were made from
    // them.
    TempTree tree;
    DPSContext context = nullptr;
    Widget shell = nullptr, box = nullptr, creator = nullptr;
    harness::Watchdog watchdog{60000, "font creator"};
};

TEST_F(Creator, ShowsTheFamilysMultipleMasterFacesWithOneRowPerAxis)
{
    EXPECT_TRUE(harness::isShown(creator));
    String title = nullptr;
    XtVaGetValues(harness::shellOf(creator), XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "Multiple Master Font Creator");
    // The faces are in alphabetical order, not in the order of the table, and Plain is missing.
    // List positions used below count from 1: Bold, Optical, Regular.
    EXPECT_THAT(harness::listItems(w("faceList")), ElementsAre("Bold", "Optical", "Regular"));
    EXPECT_THAT(harness::selectedListItems(w("faceList")), ElementsAre("Bold"));
    EXPECT_EQ(harness::labelText(w("blendLabel")), "Bold Blends");
    // A face without blends shows one blank item and not an empty list.
    EXPECT_THAT(harness::listItems(w("blendList")), ElementsAre(""));
    EXPECT_EQ(harness::labelText(w("axisLabel1")), "Weight");
    EXPECT_EQ(harness::labelText(w("axisLabel2")), "Width");
    EXPECT_EQ(harness::labelText(w("axisMin2")), "300");
    EXPECT_EQ(harness::labelText(w("axisMax2")), "700");
    // With nothing carried over, an axis starts at its minimum, here 100 for Weight and 300 for
    // Width.
    EXPECT_EQ(value(1), "100");
    EXPECT_EQ(value(2), "300");
    EXPECT_TRUE(XtIsManaged(w("axisScale2")));
    // The rows past the face's axes exist but are unmanaged, so their widgets can be looked up all
    // the same.
    EXPECT_FALSE(XtIsManaged(w("axisScale3")));
    EXPECT_FALSE(XtIsManaged(w("axisValue4")));
    // The sample text starts out as the family's name.
    EXPECT_EQ(text("displayText"), "Vorel MM");
    EXPECT_TRUE(fsb().currentFace->inCreator);

    // A value beyond the axis is brought back to its end.
    enter(1, "2000");
    EXPECT_EQ(value(1), "900");
    int slider = 0;
    // Field and slider must agree; the limited value goes to both.
    XmScaleGetValue(w("axisScale1"), &slider);
    EXPECT_EQ(slider, 900);

    // Another face: the creator's mark moves with it.
    XmListSelectPos(w("faceList"), 3, True);
    EXPECT_EQ(harness::labelText(w("blendLabel")), "Regular Blends");
    // The box's own current face is still Bold, so choosing Regular in the creator clears the mark
    // there.
    EXPECT_FALSE(fsb().currentFace->inCreator);
}

TEST_F(Creator, AxesOfTheSameNameKeepTheirValueAcrossFacesAndOpticalSizeFollowsTheBoxSize)
{
    enter(1, "500");
    enter(2, "600");
    // With the toggle off the box's size is ignored, so OpticalSize starts at its minimum, 6.
    // Weight keeps 500 because both faces name an axis so; the 600 of Width has no axis to go to.
    setToggle("followSizeToggle", false);
    XmListSelectPos(w("faceList"), 2, True);
    EXPECT_EQ(harness::labelText(w("axisLabel2")), "OpticalSize");
    EXPECT_EQ(value(1), "500");
    EXPECT_EQ(value(2), "6");

    // Following the size: the box's size gives the OpticalSize value.
    setToggle("followSizeToggle", true);
    Widget boxSize = boxtest::child(box, XtNsizeTextFieldChild);
    // The axis holds whole numbers, so 11.6 is rounded to 12. The 200 set next is past the axis
    // and ends at 72, and Weight stays at 500 through both.
    XmTextFieldSetString(boxSize, const_cast<char*>("11.6"));
    EXPECT_EQ(value(2), "12");
    XmTextFieldSetString(boxSize, const_cast<char*>("200"));
    EXPECT_EQ(value(2), "72");
    EXPECT_EQ(value(1), "500");

    // A face shown afresh takes the box's size too.
    XmListSelectPos(w("faceList"), 1, True);
    // Bold is shown at this point and has no OpticalSize axis, so the new size has to be picked up
    // when Optical is chosen next.
    XmTextFieldSetString(boxSize, const_cast<char*>("10"));
    XmListSelectPos(w("faceList"), 2, True);
    EXPECT_EQ(value(2), "10");
}

TEST_F(Creator, AddReplaceAndDeleteInOneFaceOrInEveryFaceWithTheSameAxes)
{
    enter(1, "700");
    enter(2, "500");
    // The tab is dropped from the name, and the blend is stored as BoldWide. A name with a tab
    // left in it would not match in the lists below.
    type("nameText", "Bold\tWide");
    press("addButton");
    EXPECT_EQ(alert(), "");
    // The font name is built from the face's name and then a value and a name for each axis: 700
    // of Weight, 500 of Width.
    EXPECT_THAT(blendsOf("VorelMM-Bold"), ElementsAre("BoldWide=VorelMM-Bold_700_Weight_500_Width"));
    EXPECT_THAT(harness::listItems(w("blendList")), ElementsAre("BoldWide"));
    // The box's face list gets a blend as an indented row right under its face, without a refresh
    // being asked for.
    EXPECT_THAT(boxtest::rows(box, XtNfaceScrolledListChild), ElementsAre("Bold", "   BoldWide", "Optical", "Plain",
                                                                           "Regular"));
    // The name field still holds the name just added, so a second press must be refused and leave
    // the blend alone.
    press("addButton");
    EXPECT_THAT(alert(), HasSubstr("usedNameMessage: That name is already in use;"));

    // To all faces of the same axes; the Optical face has others.
    setToggle("doAllToggle", true);
    type("nameText", "Both");
    press("addButton");
    EXPECT_EQ(alert(), "");
    EXPECT_THAT(blendsOf("VorelMM-Regular"), ElementsAre("Both=VorelMM-Regular_700_Weight_500_Width"));
    EXPECT_THAT(blendsOf("VorelMM-Optical"), ElementsAre());
    // Both Bold and Regular have the name by now. With apply-to-all on, the alert is the one about
    // several faces and not the one seen before.
    press("addButton");
    EXPECT_EQ(alert(), "someUsedNameMessage: That name was already in use in\nsome faces; use the Replace button\n"
                       "to change the definition in all faces.");

    // Width keeps its 500, so the replaced blends differ from the old ones in Weight alone.
    enter(1, "300");
    press("replaceButton");
    EXPECT_THAT(blendsOf("VorelMM-Regular"), ElementsAre("Both=VorelMM-Regular_300_Weight_500_Width"));
    // Replacing keeps a blend's row and its name and leaves BoldWide untouched.
    EXPECT_THAT(blendsOf("VorelMM-Bold"),
                ElementsAre("BoldWide=VorelMM-Bold_700_Weight_500_Width", "Both=VorelMM-Bold_300_Weight_500_Width"));

    // Choosing a blend puts its values on the sliders.
    XmListSelectPos(w("blendList"), 1, True);
    EXPECT_EQ(text("nameText"), "BoldWide");
    EXPECT_EQ(value(1), "700");

    // The box's own choice of a blend goes when the blend is deleted.
    FSBSetFontName(box, const_cast<String>("VorelMM-Bold_300_Weight_500_Width"), False);
    // Without this check the null comparisons after the deletion would prove nothing, for the box
    // might have had no blend chosen at all.
    ASSERT_NE(fsb().currentBlend, nullptr);
    type("nameText", "Both");
    press("deleteButton");
    EXPECT_EQ(alert(), "");
    // Both pointers would refer to a blend that no longer exists if the deletion did not clear
    // them.
    EXPECT_EQ(fsb().currentBlend, nullptr);
    EXPECT_EQ(fsb().previewBlend, nullptr);
    EXPECT_THAT(blendsOf("VorelMM-Regular"), ElementsAre());
    EXPECT_THAT(blendsOf("VorelMM-Bold"), ElementsAre("BoldWide=VorelMM-Bold_700_Weight_500_Width"));
    // The family counts the blends of all its faces: BoldWide and two named Both were three, and
    // deleting Both from two faces leaves one.
    EXPECT_EQ(fsb().currentFamily->blendCount, 1);

    // Tabs are dropped before the name is judged: "Nothing" with a tab is a name no face has,
    // while a tab alone is an empty name and gives the other alert.
    for (const char* button : {"deleteButton", "replaceButton"}) {
        type("nameText", "Nothing\t");
        press(button);
        EXPECT_EQ(alert(), "noSuchNameMessage: That blend does not exist.") << button;
        type("nameText", "\t");
        press(button);
        EXPECT_EQ(alert(), "noNameMessage: You must enter a\nname in the Name field.") << button;
    }
}

// Choosing another face keeps what the sliders say: the blend chosen in the
// face before is not taken for the new face's blend in the same row.
TEST_F(Creator, ChoosingAFaceCarriesTheSlidersOverAndChoosesNoBlend)
{
    // Apply-to-all puts a blend of the same name in row 1 of both Bold and Regular, the situation
    // in which a kept row number would pick the wrong blend.
    setToggle("doAllToggle", true);
    enter(1, "700");
    enter(2, "500");
    type("nameText", "Both");
    press("addButton");
    ASSERT_EQ(alert(), "");
    XmListSelectPos(w("blendList"), 1, True);
    EXPECT_EQ(text("nameText"), "Both");
    // Moves the sliders away from the chosen blend's 700 and 500, so the values carried over can
    // be told from the blend's own.
    enter(1, "300");
    enter(2, "400");

    XmListSelectPos(w("faceList"), 3, True);
    EXPECT_EQ(harness::labelText(w("blendLabel")), "Regular Blends");
    EXPECT_THAT(harness::listItems(w("blendList")), ElementsAre("Both"));
    // The row is listed but not selected. Choosing it would have put 700 and 500 back on the
    // sliders.
    EXPECT_THAT(harness::selectedListItems(w("blendList")), ElementsAre());
    EXPECT_EQ(value(1), "300");
    EXPECT_EQ(value(2), "400");
    // The sample string stays as the user left it.
    type("displayText", "Hamburg");
    XmListSelectPos(w("faceList"), 1, True);
    EXPECT_EQ(text("displayText"), "Hamburg");
    // Back in Bold the value is still the slider's 300, not the 700 of the blend chosen there
    // before.
    EXPECT_EQ(value(1), "300");
}

// However many digits are typed, the value is held to the axis.
TEST_F(Creator, AValueOfManyDigitsIsHeldToTheAxis)
{
    // 4294967396 is 2^32 + 100: cut to 32 bits it would be 100, a value the axis allows, so a wrap
    // would go unnoticed. 2147483648 is one past the largest int and would turn negative and end
    // at 100. A fraction is cut off here, 450.7 to 450, unlike the box's size, which is rounded.
    struct Case {
        const char* typed;
        const char* kept;
    } cases[] = {{"99999999999999999999", "900"}, {"4294967396", "900"}, {"2147483648", "900"}, {"0", "100"},
                 {"450.7", "450"}};
    for (const Case& c : cases) {
        enter(1, c.typed);
        EXPECT_EQ(value(1), c.kept) << c.typed;
    }
}

TEST_F(Creator, GenerateNameSpellsTheSlidersAndANewValueDrawsTheSample)
{
    type("sizeTextField", "24");
    enter(1, "300");
    enter(2, "500");
    press("generateButton");
    // The value comes before the axis name, as in a font name, but with spaces between, and the
    // face's name is left out.
    EXPECT_EQ(text("nameText"), "300 Weight 500 Width");

    // A new value draws the sample again (the weights of the masters are
    // the pure function's, tested on their own).
    TextCapture::take();
    // Changes Weight from 300 to 500 after the capture was emptied, so the text found next comes
    // from this one change.
    enter(1, "500");
    EXPECT_THAT(TextCapture::take(), HasSubstr("(Vorel MM) show"));
    // Entering the value the slider already has draws nothing again.
    enter(1, "500");
    EXPECT_EQ(TextCapture::take(), "");
}

TEST_F(Creator, SizesFollowTheMenuAndStayWithinBounds)
{
    Widget menu = w("sizeOptionMenu");
    // Names the entry the option menu shows as chosen, or gives an empty string if it has none.
    auto history = [&] {
        Widget entry = nullptr;
        XtVaGetValues(menu, XmNmenuHistory, &entry, nullptr);
        return std::string(entry ? XtName(entry) : "");
    };
    type("sizeTextField", "18");
    EXPECT_EQ(history(), "18");
    type("sizeTextField", "10.5");
    // A size that is not in the menu selects the entry "other", and the field keeps what was
    // typed.
    EXPECT_EQ(history(), "other");
    type("sizeTextField", "20000");
    // Sizes above 10000 are brought down to it in the field itself.
    EXPECT_EQ(text("sizeTextField"), "10000");
    // A second point is refused.
    type("sizeTextField", "1.5");
    // Position 3 is the end of "1.5". The insertion goes through the field's verify callback,
    // which must turn it down as a whole.
    XmTextFieldInsert(w("sizeTextField"), 3, const_cast<char*>("."));
    EXPECT_EQ(text("sizeTextField"), "1.5");
    // The link works in the other direction too: choosing an entry writes its size to the field.
    ASSERT_TRUE(harness::pressButton(w("sizeMenu.72")));
    EXPECT_EQ(text("sizeTextField"), "72");
}

TEST_F(Creator, ARefreshOfTheBoxShowsTheSameFamilyAgain)
{
    // The refresh builds the box's font list anew while the creator is open, so the creator must
    // take its faces from the new list and not hold on to the old records.
    FSBRefreshFontList(box);
    harness::processPending(app);
    EXPECT_THAT(harness::listItems(w("faceList")), ElementsAre("Bold", "Optical", "Regular"));
    EXPECT_EQ(harness::labelText(w("axisLabel1")), "Weight");
    // Dismissed, the creator's shell goes down.
    press("dismissButton");
    // The creator can still be asked after the press: dismissing hides its shell and does not
    // destroy the widget.
    EXPECT_FALSE(harness::isShown(creator));
}

// An axis whose design range is one value has a slider all the same, even
// at the top of the numbers a map may hold.
TEST(CreatorAxes, AnAxisOfOneDesignHasASliderWithinTheNumbers)
{
    // A Motif scale needs a minimum below its maximum, so a range of one value has to be widened
    // by 1. For 5 the maximum becomes 6. At 2147483647 adding 1 would overflow an int, so the
    // minimum goes down to 2147483646 instead. The value shown stays the axis's one design.
    struct Case {
        const char* map;
        int minimum, maximum;
        const char* value;
    } cases[] = {
        {"[[5 0][5 1]]", 5, 6, "5"},
        {"[[2147483647 0][2147483647 1]]", 2147483646, 2147483647, "2147483647"},
    };
    // This test does not use the fixture and may be the first to run.
    openToolkit();
    for (const Case& c : cases) {
        // Every case has its own tree, box and context, because the map is read from the resource
        // file when the box is set up.
        TempTree tree;
        tree.write("fonts/VorelEdge.pfa", "%!PS-AdobeFont-1.0: VorelEdge\n");
        tree.write("PSres.upr", boxtest::uprText({{"Vorel Edge", {{"Regular", "VorelEdge"}}}},
                                                 {{"VorelEdge", tree.path("fonts/VorelEdge.pfa")}},
                                                 std::string("FontAxes\nVorelEdge=/Weight\n.\nFontBlendMap\nVorelEdge=") +
                                                     c.map + "\n.\nFontBlendPositions\nVorelEdge=[0] [1]\n.\n",
                                                 mmTypes));
        DPSContext context = TextCapture::make();
        Widget shell = XtVaCreatePopupShell("edgeShell", topLevelShellWidgetClass, top, nullptr);
        Widget box = XtVaCreateManagedWidget("fontPanel", fontSelectionBoxWidgetClass, shell, XtNcontext, context,
                                             XtNresourcePathOverride, tree.root().c_str(), XtNgetServerFonts, False,
                                             XtNfontName, "VorelEdge", nullptr);
        XtPopup(shell, XtGrabNone);
        harness::processPending(app);
        ASSERT_TRUE(harness::pressButton(boxtest::child(box, XtNmultipleMasterButtonChild))) << c.map;
        harness::processPending(app);
        Widget creator = harness::findWidget(box, "*creator");
        ASSERT_NE(creator, nullptr);
        Widget scale = harness::findWidget(creator, "*axisScale1");
        int minimum = 0, maximum = 0;
        XtVaGetValues(scale, XmNminimum, &minimum, XmNmaximum, &maximum, nullptr);
        EXPECT_EQ(minimum, c.minimum) << c.map;
        EXPECT_EQ(maximum, c.maximum) << c.map;
        char* value = XmTextFieldGetString(harness::findWidget(creator, "*axisValue1"));
        EXPECT_STREQ(value, c.value) << c.map;
        XtFree(value);
        // The same order as in the fixture's TearDown: widgets, pending events, context, then the
        // cached resources, which would otherwise carry this map into the next case.
        XtDestroyWidget(shell);
        harness::processPending(app);
        DPSDestroyContext(context);
        FreePSResourceStorage(1);
    }
}

// The box, the sampler and the creator offer one list of sizes.
TEST_F(Creator, TheBoxTheSamplerAndTheCreatorOfferTheSameSizes)
{
    ASSERT_TRUE(harness::pressButton(boxtest::child(box, XtNsamplerButtonChild)));
    harness::processPending(app);
    // Unmanaged children are left out, since the user cannot see them in the menu.
    auto entries = [](Widget menu) {
        std::vector<std::string> names;
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(menu, XmNchildren, &children, XmNnumChildren, &count, nullptr);
        for (Cardinal i = 0; i < count; i++)
            if (XtIsManaged(children[i]))
                names.push_back(XtName(children[i]));
        return names;
    };
    // The entry "other" stands before the sizes. Order counts in the comparison, so the three
    // menus must agree in sequence as well as in content.
    std::vector<std::string> sizes = {"other", "8", "10", "12", "14", "16", "18", "24", "36", "48", "72"};
    EXPECT_EQ(entries(fsb().sizeMenu), sizes);
    Widget sampler = harness::findWidget(box, "*sampler");
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(entries(harness::findWidget(sampler, "*sizeMenu")), sizes);
    EXPECT_EQ(entries(w("sizeMenu")), sizes);
}

// A read-only resource (a child, the box a panel belongs to) keeps its
// value whatever set_values is given, in the box, the sampler and the
// creator alike; what else the call sets takes effect.
TEST_F(Creator, ReadOnlyResourcesOfTheBoxTheSamplerAndTheCreatorKeepTheirValues)
{
    ASSERT_TRUE(harness::pressButton(boxtest::child(box, XtNsamplerButtonChild)));
    harness::processPending(app);
    Widget sampler = harness::findWidget(box, "*sampler");
    ASSERT_NE(sampler, nullptr);
    // The number of read-only widget resources is spelled out per widget. Without it, a resource
    // that lost its read-only class would drop out of the check unnoticed.
    struct Case {
        Widget widget;
        std::size_t readOnly;
    } cases[] = {{box, 21}, {sampler, 22}, {creator, 1}};
    for (const Case& c : cases) {
        XtResourceList list = nullptr;
        Cardinal count = 0;
        // The list is allocated for the caller and freed at the end of the loop body; the names
        // kept from it are used before that.
        XtGetResourceList(XtClass(c.widget), &list, &count);
        std::vector<const char*> names;
        // Read-only resources of other types are passed over, because the value tried below is a
        // widget.
        for (Cardinal i = 0; i < count; i++)
            if (!strcmp(list[i].resource_class, XtCReadOnly) && !strcmp(list[i].resource_type, XtRWidget))
                names.push_back(list[i].resource_name);
        EXPECT_EQ(names.size(), c.readOnly) << XtName(c.widget);
        std::vector<Widget> before;
        std::vector<Arg> args;
        for (const char* name : names) {
            Widget value = nullptr;
            XtVaGetValues(c.widget, name, &value, nullptr);
            before.push_back(value);
            // The shell is a real widget but none of the values being guarded, so a resource that
            // took it would show a difference.
            args.push_back({const_cast<String>(name), reinterpret_cast<XtArgVal>(shell)});
        }
        // Static, so the array is still there after XtSetValues returns. The count given next is
        // 2, which leaves the closing 0 out.
        static float sizes[] = {9, 11, 0};
        args.push_back({const_cast<String>(XtNsizes), reinterpret_cast<XtArgVal>(sizes)});
        args.push_back({const_cast<String>(XtNsizeCount), 2});
        // One call carries the read-only and the ordinary resources together, so the widget has to
        // restore the first without throwing away the second.
        XtSetValues(c.widget, args.data(), static_cast<Cardinal>(args.size()));
        for (std::size_t i = 0; i < names.size(); i++) {
            Widget value = nullptr;
            XtVaGetValues(c.widget, names[i], &value, nullptr);
            EXPECT_EQ(value, before[i]) << XtName(c.widget) << " " << names[i];
        }
        int sizeCount = 0;
        XtVaGetValues(c.widget, XtNsizeCount, &sizeCount, nullptr);
        EXPECT_EQ(sizeCount, 2) << XtName(c.widget);
        XtFree(reinterpret_cast<char*>(list));
    }
}

TEST(CreatorAndSampler, WithoutABoxTheProgramEndsAndBadSizeCountsAreWarnedAbout)
{
    // The error ends the process, so each class is tried in a forked child, which opens a toolkit
    // of its own.
    for (WidgetClass cls : {fontCreatorWidgetClass, fontSamplerWidgetClass}) {
        harness::ChildResult r = harness::runForked([cls] {
            XtAppContext own;
            Widget shell = harness::openToolkit("NoBox", &own);
            // The fatal error ends the program; its exit code tells which one it was.
            XtAppSetErrorMsgHandler(own, [](String name, String, String cls, String text, String*, Cardinal*) {
                // The first 36 characters are the part of the message common to both classes; what
                // follows is not compared.
                bool expected = !strcmp(name, "noFontSelectionBox") && !strcmp(cls, "FontSelectionBoxError") &&
                                !strncmp(text, "No font selection box given to font ", 36);
                // Code 3 stands for the expected error and 4 for another one. If no error comes,
                // the child returns normally and the check for 3 fails as well. _exit skips the
                // exit handlers inherited from the parent.
                _exit(expected ? 3 : 4);
            });
            XtCreateWidget("panel", cls, shell, nullptr, 0);
            return std::string("created");
        });
        EXPECT_TRUE(r.exited && r.exitCode == 3) << r.exitCode << " " << r.output;
    }

    openToolkit();
    TempTree tree;
    tree.write("PSres.upr", boxtest::uprText(families));
    Widget shell = XtVaCreatePopupShell("boxShell", topLevelShellWidgetClass, top, nullptr);
    Widget box = XtVaCreateManagedWidget("fontPanel", fontSelectionBoxWidgetClass, shell, XtNgetServerFonts, False,
                                         XtNresourcePathOverride, tree.root().c_str(), nullptr);
    // Whatever making the box may have warned about is dropped, as the list is compared whole at
    // the end.
    warnings.clear();
    XtVaCreateWidget("creator", fontCreatorWidgetClass, box, XtNfontSelectionBox, box, XtNsizeCount, -1, nullptr);
    Widget sampler = XtVaCreateWidget("sampler", fontSamplerWidgetClass, box, XtNfontSelectionBox, box, nullptr);
    // A count without sizes to go with it. It is set after creation, so this goes through
    // set_values, while the negative count above goes through creation.
    XtVaSetValues(sampler, XtNsizes, nullptr, XtNsizeCount, 3, nullptr);
    EXPECT_THAT(warnings, ElementsAre("negativeSize: Size count should not be negative",
                                      "sizeMismatch: Size count specified but no sizes present"));
    // The creator and the sampler are children of the box and go with its shell.
    XtDestroyWidget(shell);
    FreePSResourceStorage(1);
}

}  // namespace
