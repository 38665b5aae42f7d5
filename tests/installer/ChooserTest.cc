// The font-file chooser of the install dialog on an X server: what a
// directory lists, which directories a confined chooser may enter, the
// Selected Fonts list and its records, Select All over a tree with a link
// cycle (and its Interrupt), type-ahead, and the remembered place in the
// directory list.
#include <gtest/gtest.h>

#include "EngineFixture.h"

#include "FontChooser.h"

#include "Harness.h"

#include <X11/keysym.h>
#include <Xm/FileSB.h>
#include <Xm/List.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace engine_test;

namespace {

// The list is looked up afresh on each call. Its parent is the scrolled window around it, which is
// what TheListsKeepEvenStableColumns measures.
Widget DirList()
{
    return XmFileSelectionBoxGetChild(InstallDialog(), XmDIALOG_DIR_LIST);
}

// The text replaces whatever the file held. A failed ASSERT here returns from this helper only, so
// the calling test runs on with its failure recorded.
void WriteText(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, f) << path;
    fputs(text.c_str(), f);
    fclose(f);
}

// Follows the chain of records that belongs to a list widget, in chain order. Comparing the result
// with ItemTexts() shows whether row n and record n still name the same font.
std::vector<std::string> RecordNames(Widget list)
{
    std::vector<std::string> names;
    for (const FontFileEntry* entry = ListRecords(list); entry; entry = entry->next)
        names.push_back(entry->fontName);
    return names;
}

TEST(Chooser, ListsFontNamesAndTheDirectoriesWorthEntering)
{
    std::string dir = SourceRoot() + "/listing";
    // mkdir makes one level at a time, so the order matters: the empty string makes the directory
    // itself, and "/fonts" comes before the directory inside it. Results are ignored, so a
    // directory that already exists does no harm.
    for (const char* sub : {"", "/sub", "/caf\xe9", "/NimbusRoman-Regular.font", "/fonts",
                            "/fonts/URWGothic-Book.font"})
        mkdir((dir + sub).c_str(), 0755);
    PutPfb("NimbusSans-Regular", dir, nullptr);
    PutPfa("NimbusMonoPS-Bold", dir);
    PutMacFont("C059-Bold", dir);
    PutPfa("NimbusRoman-Regular", dir + "/NimbusRoman-Regular.font");
    PutPfa("URWGothic-Book", dir + "/fonts/URWGothic-Book.font");
    // Two files that must not be listed: the first has a font header but no /FontName, and the
    // second has a name that would climb out of the directory if it were used as a path.
    WriteText(dir + "/notes.pfa", "%!PS\n% no name here\n");
    WriteText(dir + "/escape.pfa", "%!FontType1-1.0\n/FontName /../x def\n");

    ShowDirectory(dir);
    // Of the directories made above, only "sub" is offered for entering. The .font directory and
    // "fonts" are missing here because their contents show up in the font list below, and the name
    // with the byte 0xE9 is left out altogether.
    EXPECT_EQ((std::vector<std::string>{dir + "/.", dir + "/..", dir + "/.HSResource",
                                        dir + "/AFM Files", dir + "/sub"}),
              ItemTexts(DirList()));
    // NimbusRoman-Regular and URWGothic-Book lie one and two levels down, yet they are listed as
    // if they stood in the directory itself. Rows are the directory plus the font name, not the
    // file name, so no suffix appears.
    std::vector<std::string> expected;
    for (const char* name : {"C059-Bold", "NimbusMonoPS-Bold", "NimbusRoman-Regular",
                             "NimbusSans-Regular", "URWGothic-Book"})
        expected.push_back(dir + "/" + name);
    EXPECT_EQ(expected, ItemTexts(FileList()));
    std::vector<std::string> records = RecordNames(FileList());
    std::sort(records.begin(), records.end());
    EXPECT_EQ(5u, records.size());
}

TEST(Chooser, ConfinementComparesWholeComponentsOfCanonicalPaths)
{
    Scratch scratch("confine");
    std::string cdrom = scratch / "cdrom";
    mkdir(cdrom.c_str(), 0755);
    mkdir((cdrom + "/sub").c_str(), 0755);
    mkdir((scratch / "cdromX").c_str(), 0755);
    // "out" leads from inside the tree to its parent and "in" leads to a directory within it. Both
    // begin with the allowed path as text, so only resolving the links tells them apart.
    ASSERT_EQ(0, symlink(scratch.path().c_str(), (cdrom + "/out").c_str()));
    ASSERT_EQ(0, symlink((cdrom + "/sub").c_str(), (cdrom + "/in").c_str()));
    const struct {
        std::string candidate;
        bool inside;
    } cases[] = {
        {cdrom, true},
        {cdrom + "/", true},
        {cdrom + "//sub/.", true},
        {cdrom + "/in", true},
        {cdrom + "/missing/deeper", true},
        {scratch / "cdromX", false},
        {cdrom + "/../cdromX", false},
        {cdrom + "/sub/../../cdromX", false},
        {cdrom + "/out", false},
        {cdrom + "/missing/../../cdromX", false},
        {"/", false},
        {"cdrom", false},
    };
    // "cdromX" starts with the same characters as "cdrom", so a plain prefix test would accept it.
    // Paths through "missing" cannot be resolved whole: "missing/deeper" still counts as inside,
    // while "missing/../../cdromX" steps back over the absent part and ends outside. A relative
    // name is refused.
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, IsInsideDirectory(c.candidate.c_str(), cdrom.c_str())) << c.candidate;
}

TEST(Chooser, AConfinedChooserRefusesOtherDirectoriesButAcceptsTheRoot)
{
    ShowDirectory(SourceRoot());
    // The rows before the attempt, kept to show that a refused directory leaves the list as it
    // was.
    std::vector<std::string> inside = ItemTexts(DirList());
    Scratch outside("outside");
    {
        Answers answers(std::map<std::string, std::string>{{"errordialog", "OK"}});
        ShowDirectory(outside.path());
        answers.settle();
        EXPECT_EQ(std::vector<std::string>{"Invalid directory!\nYou can only install from: " +
                                           SourceRoot()},
                  answers.textsOf("errordialog"));
        EXPECT_EQ(inside, ItemTexts(DirList()));
    }
    {
        Answers answers(std::map<std::string, std::string>{{"errordialog", "OK"}});
        ShowDirectory("");  // the mask "/*": the root directory itself
        answers.settle();
        EXPECT_TRUE(answers.textsOf("errordialog").empty());
        std::vector<std::string> root = ItemTexts(DirList());
        // An entry of the root reads "/tmp" with a single slash, although other rows are made of
        // the directory, a slash and the name.
        EXPECT_NE(root.end(), std::find(root.begin(), root.end(), "/tmp"));
    }
    // The tests share one dialog, so the chooser is put back inside the source root for those that
    // follow.
    ShowDirectory(SourceRoot());
}

TEST(Chooser, SelectedFontsHoldEachFontOnceWithItsRecord)
{
    // The tree is the one that ListsFontNamesAndTheDirectoriesWorthEntering builds, so that test
    // has to run before this one.
    std::string dir = SourceRoot() + "/listing";
    ShowDirectory(dir);
    ClearSelected();
    // Three requests give two rows: the repeated font is dropped, and the others keep the order in
    // which they were added.
    AddFonts({"NimbusSans-Regular", "C059-Bold", "NimbusSans-Regular"});
    EXPECT_EQ((std::vector<std::string>{"NimbusSans-Regular", "C059-Bold"}), ItemTexts(SelectedList()));
    EXPECT_EQ(ItemTexts(SelectedList()), RecordNames(SelectedList()));
    EXPECT_EQ(dir + "/NimbusSans-Regular.pfb", ListRecords(SelectedList())->path);

    // A selection in one list clears the other; Font Preview... wants one font.
    Widget info = XtNameToWidget(InstallDialog(), "*info");
    // True makes Motif call the selection callback, as a user's click would. The button's
    // sensitivity and the clearing of the other list are checked as results of that callback.
    XmListSelectPos(FileList(), 1, True);
    EXPECT_TRUE(XtIsSensitive(info));
    XmListSelectPos(SelectedList(), 2, True);
    EXPECT_TRUE(harness::selectedListItems(FileList()).empty());
    EXPECT_TRUE(XtIsSensitive(info));
    XmListSelectPos(SelectedList(), 1, True);
    XmListSelectPos(SelectedList(), 2, True);
    int count = 0;
    XtVaGetValues(SelectedList(), XmNselectedItemCount, &count, nullptr);
    // Whether the second selection adds to the first depends on the list's selection policy, so
    // the button is checked only if both rows are really selected.
    if (count == 2) {
        EXPECT_FALSE(XtIsSensitive(info));
    }
    XmListDeselectAllItems(SelectedList());
    // False selects the row without calling the callback, so Remove has to work from the list's
    // selection itself. The row and its record must go together, and with nothing left selected
    // the button turns insensitive.
    XmListSelectPos(SelectedList(), 1, False);
    ASSERT_TRUE(harness::pressButton(InstallDialog(), "*remove"));
    EXPECT_EQ(std::vector<std::string>{"C059-Bold"}, ItemTexts(SelectedList()));
    EXPECT_EQ(std::vector<std::string>{"C059-Bold"}, RecordNames(SelectedList()));
    EXPECT_FALSE(XtIsSensitive(info));
    ClearSelected();
}

// A tree whose innermost directory links back to its top.
std::string LoopTree()
{
    // The tree is built once. A later call finds it and returns its path, since making the link a
    // second time would fail.
    std::string top = SourceRoot() + "/loop";
    if (Exists(top))
        return top;
    mkdir(top.c_str(), 0755);
    mkdir((top + "/a").c_str(), 0755);
    mkdir((top + "/a/b").c_str(), 0755);
    PutPfb("P052-Roman", top, nullptr);
    PutPfb("P052-Bold", top + "/a", nullptr);
    PutPfa("P052-Italic", top + "/a/b");
    PutPfb("P052-Roman", top + "/a/b", nullptr);  // the same font twice
    // The target is relative to the directory that holds the link: from loop/a/b, "../.." is loop
    // itself. EXPECT is used because ASSERT cannot return from a function that gives back a value.
    EXPECT_EQ(0, symlink("../..", (top + "/a/b/back").c_str()));
    return top;
}

TEST(Chooser, SelectAllWalksATreeWithALinkCycleOnce)
{
    std::string top = LoopTree();
    ShowDirectory(top);
    ClearSelected();
    Widget button = XtNameToWidget(InstallDialog(), "*selectall");
    {
        Answers answers(std::map<std::string, std::string>{{"selectalldialog", "OK"}});
        // A walk that went through "back" again and again would never finish, so the run is put
        // under a time limit.
        harness::Watchdog watchdog(60000, "Select All over a link cycle");
        ASSERT_TRUE(harness::pressButton(button));
        answers.settle();
        ASSERT_EQ(1u, answers.textsOf("selectalldialog").size());
        EXPECT_NE(std::string::npos, answers.textsOf("selectalldialog")[0].find(top + "/"));
    }
    // Four font files give three rows, since P052-Roman lies both at the top and in a/b. The
    // result is sorted by name, not in the order of the walk.
    EXPECT_EQ((std::vector<std::string>{"P052-Bold", "P052-Italic", "P052-Roman"}),
              ItemTexts(SelectedList()));
    EXPECT_EQ(ItemTexts(SelectedList()), RecordNames(SelectedList()));
    EXPECT_EQ("Select All...", harness::labelText(button));
    EXPECT_EQ("", harness::labelText(XtNameToWidget(InstallDialog(), "*selectAllLabel")));

    // Again, interrupted at once: what was found stays, the button is Select All again.
    ClearSelected();
    Answers interrupted(std::map<std::string, std::string>{{"selectalldialog", "OK"}});
    // The click goes to the same button that started the walk, which serves as Interrupt while the
    // walk runs. It is queued once the question has been answered, because before that there is no
    // walk to stop.
    interrupted.after("selectalldialog", [button] { harness::queueClick(button); });
    {
        harness::Watchdog watchdog(60000, "an interrupted Select All");
        ASSERT_TRUE(harness::pressButton(button));
        interrupted.settle();
    }
    // How much the walk finds before the click is handled is a matter of timing, so anything from
    // no font to two is accepted. All three would mean that the walk was not cut short.
    EXPECT_LT(ItemTexts(SelectedList()).size(), 3u);
    EXPECT_EQ("Select All...", harness::labelText(button));
    EXPECT_FALSE(Record()->interrupt);
    ClearSelected();
}

// Select All over a tree that holds no font adds nothing and says so.
TEST(Chooser, SelectAllThatFindsNothingSaysSo)
{
    std::string top = SourceRoot() + "/nofonts";
    mkdir(top.c_str(), 0755);
    mkdir((top + "/sub").c_str(), 0755);
    WriteText(top + "/sub/notes.txt", "no fonts here\n");
    ShowDirectory(top);
    ClearSelected();
    // Both dialogs need an answer: first the question whether to go ahead, then the error that
    // names the directory without fonts.
    Answers answers(std::map<std::string, std::string>{{"selectalldialog", "OK"},
                                                       {"errordialog", "OK"}});
    {
        harness::Watchdog watchdog(60000, "Select All over a tree without fonts");
        ASSERT_TRUE(harness::pressButton(XtNameToWidget(InstallDialog(), "*selectall")));
        answers.settle();
    }
    EXPECT_TRUE(ItemTexts(SelectedList()).empty());
    ASSERT_EQ(1u, answers.textsOf("errordialog").size());
    EXPECT_NE(std::string::npos, answers.textsOf("errordialog")[0].find(top + "/"))
        << answers.textsOf("errordialog")[0];
    ShowDirectory(SourceRoot());
}

// The two lists share the row half and half, whatever the directory holds,
// and keep their width from directory to directory.
TEST(Chooser, TheListsKeepEvenStableColumns)
{
    // The long names would widen the directory column if the lists were sized by their contents.
    std::string deep = SourceRoot() + "/a-directory-with-a-rather-long-name";
    mkdir(deep.c_str(), 0755);
    mkdir((deep + "/and-a-subdirectory-whose-name-is-longer-still").c_str(), 0755);
    PutPfa("NimbusMonoPS-Bold", deep);
    // The scrolled windows are measured rather than the lists, because a scroll bar that comes or
    // goes changes the list's width but not the column's.
    Widget dirs = XtParent(DirList());
    Widget fonts = XtParent(FileList());
    auto widthOf = [](Widget w) {
        Dimension width = 0;
        XtVaGetValues(w, XmNwidth, &width, nullptr);
        return static_cast<int>(width);
    };
    std::vector<int> seen;
    for (const std::string& dir : {SourceRoot(), deep, SourceRoot() + "/listing"}) {
        ShowDirectory(dir);
        harness::processPending(App());
        SCOPED_TRACE(dir);
        // An odd total cannot be halved: 501 pixels split into 250 and 251, hence the tolerance of
        // one.
        EXPECT_LE(std::abs(widthOf(dirs) - widthOf(fonts)), 1);
        seen.push_back(widthOf(fonts));
    }
    EXPECT_GE(seen[0], 250);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], seen[2]);
    ShowDirectory(SourceRoot());
}

// Puts made-up fonts into the Selected Fonts list; no files are created under /x. The temporary
// chain stays this function's own and is freed after the merge.
void FillSelected(const std::vector<std::string>& names)
{
    ClearSelected();
    FontFileEntry* list = nullptr;
    for (const std::string& name : names)
        list = AddFontListEntry(("/x/" + name + ".pfa").c_str(), name.c_str(), list, FONTFILE_ASCII);
    MergeIntoSelectedList(SelectedList(), list);
    FreeFontFileList(list);
}

TEST(Chooser, TypeAheadFindsTheNextFontOfThatLetterInEitherCase)
{
    FillSelected({"beta", "Delta", "Alpha", "charlie", "Bravo"});
    Widget list = SelectedList();
    // The order is by byte value, capitals first, so Bravo is row 2 and beta row 4. The search has
    // to pass over rows with other letters between them.
    ASSERT_EQ((std::vector<std::string>{"Alpha", "Bravo", "Delta", "beta", "charlie"}), ItemTexts(list));
    const struct {
        const char* selected;  // before; null for none
        const char* letter;
        const char* direction;
        const char* expected;  // selected after
    } cases[] = {
        {nullptr, "b", "FORWARD", "Bravo"},    {"Bravo", "b", "FORWARD", "beta"},
        {"beta", "b", "FORWARD", "Bravo"},     {nullptr, "b", "BACKWARD", "beta"},
        {"beta", "b", "BACKWARD", "Bravo"},    {nullptr, "c", "FORWARD", "charlie"},
        {nullptr, "a", "BACKWARD", "Alpha"},   {"Alpha", "a", "FORWARD", "Alpha"},
        {"beta", "z", "FORWARD", "beta"},      {"Delta", "D", "BACKWARD", "Delta"},
    };
    // The search starts beside the selected row, wraps at the ends and may come back to where it
    // began. From beta, "b" FORWARD passes charlie and Alpha and reaches Bravo. With nothing
    // selected, BACKWARD starts at the last row, so it finds beta first. A letter without a match
    // leaves the selection alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.selected ? c.selected : "(none)") + " " + c.letter + " " +
                     c.direction);
        XmListDeselectAllItems(list);
        if (c.selected) {
            std::vector<std::string> items = ItemTexts(list);
            // Motif counts list positions from 1, so the index found gets one added.
            XmListSelectPos(list, static_cast<int>(std::find(items.begin(), items.end(), c.selected) -
                                                   items.begin()) + 1, False);
        }
        String params[] = {const_cast<String>(c.letter), const_cast<String>(c.direction)};
        // The action is called with no event, so it has to take both the letter and the direction
        // from its parameters.
        XtCallActionProc(list, "search-list", nullptr, params, 2);
        EXPECT_EQ(std::vector<std::string>{c.expected}, harness::selectedListItems(list));
    }

    // The bindings themselves: b and Shift-b typed into the list.
    XmListDeselectAllItems(list);
    // Xt sends key events to the widget that has the focus, so the list must have it before the
    // keys are dispatched.
    XmProcessTraversal(list, XmTRAVERSE_CURRENT);
    Display* display = TheDisplay();
    // Builds a key press and hands it straight to Xt, so the translations have run by the time it
    // returns. The key code is looked up because it differs between keyboards.
    auto type = [&](unsigned state) {
        XKeyEvent key = {};
        key.type = KeyPress;
        key.display = display;
        key.window = XtWindow(list);
        key.root = DefaultRootWindow(display);
        key.keycode = XKeysymToKeycode(display, XK_b);
        key.state = state;
        key.same_screen = True;
        XtDispatchEvent(reinterpret_cast<XEvent*>(&key));
    };
    type(0);
    EXPECT_EQ(std::vector<std::string>{"Bravo"}, harness::selectedListItems(list));
    type(0);
    EXPECT_EQ(std::vector<std::string>{"beta"}, harness::selectedListItems(list));
    // Shift turns the search round: from beta back over Delta to Bravo.
    type(ShiftMask);
    EXPECT_EQ(std::vector<std::string>{"Bravo"}, harness::selectedListItems(list));
    ClearSelected();
}

TEST(Chooser, ReturningToADirectoryRestoresItsPlaceInTheDirectoryList)
{
    std::string top = SourceRoot() + "/history";
    mkdir(top.c_str(), 0755);
    // Two-digit numbers sort alike as text and as numbers. With "." and ".." in front, d10 is row
    // 3 and d16 is row 9.
    for (int i = 10; i < 30; i++)
        mkdir((top + "/d" + std::to_string(i)).c_str(), 0755);
    ShowDirectory(top);
    Widget dirs = DirList();
    XmListSelectPos(dirs, 9, False);
    // This makes row 7 the first visible one, apart from the selected row 9, so the two remembered
    // values cannot be mistaken for each other.
    XmListSetPos(dirs, 7);
    ShowDirectory(top + "/d15");
    // This directory has only two rows, so neither row 9 nor row 7 can survive in the widget while
    // it is shown. Both must come from what the chooser remembered for the first directory.
    EXPECT_EQ((std::vector<std::string>{top + "/d15/.", top + "/d15/.."}), ItemTexts(dirs));
    ShowDirectory(top);
    int selectedCount = 0, topPosition = 0;
    int* positions = nullptr;
    XmListGetSelectedPos(dirs, &positions, &selectedCount);
    // This has to be an ASSERT, because without a selection there is no position array to read
    // below.
    ASSERT_EQ(1, selectedCount);
    EXPECT_EQ(9, positions[0]);
    // Motif allocates the position array for the caller, who frees it with XtFree.
    XtFree(reinterpret_cast<char*>(positions));
    XtVaGetValues(dirs, XmNtopItemPosition, &topPosition, nullptr);
    EXPECT_EQ(7, topPosition);
}

} // namespace

int main(int argc, char** argv)
{
    return RunTests(argc, argv);
}
