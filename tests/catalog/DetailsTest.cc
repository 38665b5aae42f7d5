// The owner and payment dialogs of the catalog program, as real widgets on
// the test's X server, with qen's resources and the user's preferences
// file in a temporary tree: the checks before printing, the payment
// toggles, and the details kept in the preferences from one run to the next.
#include "CatalogFixture.h"

#include <X11/keysym.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "OwnerInfo.h"
#include "PaymentInfo.h"
#include "QenApp.h"

namespace fs = std::filesystem;

namespace {

// The order matters: the restart test pairs these names by index with its values and with
// OwnerInfo::Field.
const char* const kOwnerFields[] = {"name", "company", "address", "city",
                                    "state", "zip", "phone", "fax"};
// Paired by index with the payment values of the restart test.
const char* const kPaymentFields[] = {"cardNumberTf", "cardNameTf", "exMonthTf", "exYearTf",
                                      "vatTf"};
// setToggles() reports set toggles in this order, whatever order they were clicked in.
const char* const kToggles[] = {"visa", "mastercard", "amex", "eurocard", "check", "intlMo"};

std::string textOf(Widget dialog, const char* name)
{
    char* text = XmTextFieldGetString(TextField(dialog, name));
    std::string value = text ? text : "";
    XtFree(text);
    return value;
}

void type(Widget dialog, const char* name, const std::string& text)
{
    // Replaces the whole text without going through the keyboard, so it needs neither focus nor a
    // shown dialog.
    XmTextFieldSetString(TextField(dialog, name), const_cast<char*>(text.c_str()));
}

Widget toggle(Widget dialog, const char* name)
{
    Widget w = harness::findWidget(dialog, (std::string("*") + name).c_str());
    // EXPECT only records the failure and null is still returned; the name in the message tells
    // which toggle was not found.
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Sets or clears a toggle as a click does, its callbacks told.
void click(Widget dialog, const char* name, bool set)
{
    XmToggleButtonSetState(toggle(dialog, name), set, True);
}

std::vector<std::string> setToggles(Widget dialog)
{
    std::vector<std::string> set;
    for (const char* name : kToggles)
        if (XmToggleButtonGetState(toggle(dialog, name)))
            set.push_back(name);
    return set;
}

int modeOf(const std::string& path)
{
    struct stat status;
    // The mask drops the file type: a regular file of mode 0100600 gives 0600. A file that can't
    // be examined gives -1, which no expected mode equals.
    return stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

} // namespace

// Each case gets a tree of its own but shares the process's one toolkit and its resource database.
// A case therefore calls actAs() first, which clears what earlier cases merged, and makeDialogs()
// after it, because widgets take their resources when they are made.
class Details : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { StartHiddenToolkit(); }

    // No preferences file and cleared details: a case that doesn't call actAs() itself starts with
    // every field empty and no payment kind.
    void SetUp() override { actAs(nullptr); }

    void TearDown() override
    {
        // The dialogs go while the tree with their preferences file still exists, and the events
        // they leave behind are handled before the next case.
        owner.reset();
        payment.reset();
        harness::processPending(App());
    }

    // Runs as a user whose preferences file holds `preferences` (no file
    // when null), merged over the resources as start-up merges it.
    void actAs(const char* preferences)
    {
        // The order counts. The user context and the file must be in place before the preferences
        // are merged, and old details must be cleared before the merge, or the clearing would wipe
        // out the values just read.
        SetUserContext(tree.context(1000));
        fs::create_directories(tree.qenDir(1000));
        if (preferences)
            WriteWholeFile(preferencesPath(), preferences);
        theQenApp->setUserPaths();
        forgetMergedDetails();
        theQenApp->mergePreferences();
    }

    // Whatever an earlier case merged into this process's resources.
    static void forgetMergedDetails()
    {
        // Xrm has no call that removes an entry, so each is overwritten with an empty value or
        // False. The names are the same as in the preferences file, so a later merge replaces
        // these entries instead of standing beside them.
        XrmDatabase database = XrmGetDatabase(XtDisplay(Top()));
        for (const char* field : kOwnerFields)
            XrmPutStringResource(&database, (std::string("*ownerInfo*") + field + ".value").c_str(),
                                 "");
        for (const char* field : kPaymentFields)
            XrmPutStringResource(&database,
                                 (std::string("*paymentInfo*") + field + ".value").c_str(), "");
        for (const char* name : kToggles)
            XrmPutStringResource(&database, (std::string("*paymentInfo*") + name + ".set").c_str(),
                                 "False");
    }

    std::string preferencesPath() const { return tree.qenDir(1000) + "/preferences"; }

    void makeDialogs()
    {
        // When called again, the new dialog is made before the assignment destroys the old one, so
        // two of the same name exist for a moment.
        owner = std::make_unique<OwnerInfo>("ownerInfo", Top());
        owner->center();
        payment = std::make_unique<PaymentInfo>("paymentInfo", Top());
        payment->center();
    }

    // The dialog's check run while `steps` answer what it shows.
    int check(std::function<int()> run, std::vector<DialogStep> steps)
    {
        // run() returns only when its dialogs have been answered, which the script does from a
        // timer inside the event loop run() keeps going. A dialog without a step for it would
        // leave run() waiting, hence the watchdog.
        harness::Watchdog watchdog(60000, "completeness check");
        DialogScript script(App(), Top(), std::move(steps));
        int result = run();
        harness::processPending(App());
        // Steps left over mean that fewer dialogs came up than the case expects.
        EXPECT_TRUE(script.finished()) << script.answered() << " dialogs answered";
        return result;
    }

    UserTree tree;
    std::unique_ptr<OwnerInfo> owner;
    std::unique_ptr<PaymentInfo> payment;
};

// Each message is answered with OK; then the dialog is changed by `fill`
// and left with `button`.
struct Ask {
    std::string message;
    // May be null, to leave the dialog as it is; the script then goes straight to the button.
    std::function<void(Widget dialog)> fill;
    std::string button = "OK";
};

// Each Ask becomes two steps, the message box and then the dialog it sends the user back to, so
// two asks make four steps. The steps keep the pointer `shown`, which must stay valid until the
// script is done.
std::vector<DialogStep> answering(const char* dialog, const char* title,
                                  const std::vector<Ask>& asks, std::vector<std::string>* shown)
{
    std::vector<DialogStep> steps;
    for (const Ask& ask : asks) {
        steps.push_back({"InformationDialog", "Missing Information", "OK",
                         [shown](Widget info) { shown->push_back(MessageOf(info)); }});
        steps.push_back({dialog, title, ask.button, ask.fill});
    }
    return steps;
}

// Only the pointers are captured, so pass literals or strings that outlive the steps.
std::function<void(Widget)> typing(const char* field, const char* text)
{
    return [field, text](Widget dialog) { type(dialog, field, text); };
}

TEST_F(Details, OwnerCheckAsksForWhatTheFormNeedsInItsOrder)
{
    const char* const complete =
        "*ownerInfo*name.value: Ann Smith\n*ownerInfo*company.value: Smith & Co\n"
        "*ownerInfo*address.value: 1 Main St\n*ownerInfo*city.value: Leeds\n"
        "*ownerInfo*state.value: England\n*ownerInfo*zip.value: LS1\n"
        "*ownerInfo*phone.value: 0113 496 0000\n*ownerInfo*fax.value: 0113 496 0001\n";
    // A result of 1 means the needed fields were filled in the end, 2 that the user cancelled. In
    // "city before state" both are empty, but only the city is asked for, as Cancel ends the check
    // before the state's turn.
    struct Case {
        const char* what;
        std::vector<const char*> empty;  // fields left empty in the preferences
        std::vector<Ask> asks;
        int result;
    } cases[] = {
        {"only what the form can do without is missing", {"company", "zip", "fax"}, {}, 1},
        {"name and phone missing: the name first, then the phone",
         {"name", "phone"},
         {{"Name should not be empty.", typing("name", "Ann")},
          {"Phone should not be empty.", typing("phone", "0113")}},
         1},
        {"address", {"address"}, {{"Address should not be empty.", nullptr, "Cancel"}}, 2},
        {"city before state", {"state", "city"}, {{"City should not be empty.", nullptr, "Cancel"}}, 2},
        {"state", {"state"}, {{"State should not be empty.", nullptr, "Cancel"}}, 2},
        {"saved still empty asks again",
         {"phone"},
         {{"Phone should not be empty.", nullptr}, {"Phone should not be empty.", nullptr, "Cancel"}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string preferences = complete;
        for (const char* field : c.empty) {
            std::string line = std::string("*ownerInfo*") + field + ".value:";
            size_t at = preferences.find(line);
            // Erases the value and keeps the resource name and the line break. For zip, the line
            // "*ownerInfo*zip.value: LS1" loses the four characters " LS1", so the preferences
            // state an empty value rather than none.
            preferences.erase(at + line.size(), preferences.find('\n', at) - at - line.size());
        }
        actAs(preferences.c_str());
        makeDialogs();
        std::vector<std::string> shown;
        int result = check([this] { return owner->manageifmissingfield(); },
                           answering("ownerInfo", "Owner Information", c.asks, &shown));
        EXPECT_EQ(result, c.result);
        std::vector<std::string> expected;
        for (const Ask& ask : c.asks)
            expected.push_back(ask.message);
        // Compares the order and number of the messages as well as their words.
        EXPECT_EQ(shown, expected);
        // The check hides the dialog again whether it ended with OK or Cancel.
        EXPECT_FALSE(harness::isShown(owner->widget()));
    }
}

TEST_F(Details, PaymentCheckWantsAKindAndACardsDetails)
{
    const char* const cardDetails =
        "*paymentInfo*cardNumberTf.value: 4111 1111 1111 1111\n"
        "*paymentInfo*cardNameTf.value: A SMITH\n*paymentInfo*exMonthTf.value: 09\n"
        "*paymentInfo*exYearTf.value: 29\n";
    // Sets the kind and all four card details at once, so the check that follows OK finds nothing
    // more to ask for and returns 1.
    auto chooseVisaWithDetails = [](Widget dialog) {
        click(dialog, "visa", true);
        type(dialog, "cardNumberTf", "4111");
        type(dialog, "cardNameTf", "A SMITH");
        type(dialog, "exMonthTf", "09");
        type(dialog, "exYearTf", "29");
    };
    // In "another card lacking its year" the year stands twice in the preferences, and the later,
    // empty line is the one expected to count. The last case leaves vatTf empty and expects no
    // message, so that field is optional.
    struct Case {
        const char* what;
        std::string preferences;
        std::vector<Ask> asks;
        int result;
    } cases[] = {
        {"no kind chosen",
         cardDetails,
         {{"You must select a payment type", chooseVisaWithDetails}},
         1},
        {"a card without details: holder, number, month, year",
         "*paymentInfo*visa.set: True\n",
         {{"Card Holder Name should not be empty.", typing("cardNameTf", "A SMITH")},
          {"Card Number should not be empty.", typing("cardNumberTf", "4111")},
          {"Expiration Month should not be empty.", typing("exMonthTf", "09")},
          {"Expiration Year should not be empty.", typing("exYearTf", "29")}},
         1},
        {"another card lacking its year",
         std::string(cardDetails) + "*paymentInfo*eurocard.set: True\n"
                                    "*paymentInfo*exYearTf.value:\n",
         {{"Expiration Year should not be empty.", nullptr, "Cancel"}},
         2},
        {"a cheque needs no card details", "*paymentInfo*check.set: True\n", {}, 1},
        {"a money order neither", "*paymentInfo*intlMo.set: True\n", {}, 1},
        {"a complete card without a VAT number",
         std::string(cardDetails) + "*paymentInfo*amex.set: True\n",
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the kind of the case before; otherwise its visa would still be set beside this
        // case's eurocard.
        actAs(c.preferences.c_str());
        makeDialogs();
        std::vector<std::string> shown;
        int result = check([this] { return payment->manageifmissingfield(); },
                           answering("paymentInfo", "Payment Information", c.asks, &shown));
        EXPECT_EQ(result, c.result);
        std::vector<std::string> expected;
        for (const Ask& ask : c.asks)
            expected.push_back(ask.message);
        EXPECT_EQ(shown, expected);
    }
}

// A window manager's close of the dialog counts as its Cancel.
TEST_F(Details, ClosingTheDialogCancelsTheCheck)
{
    // SetUp left every field empty and no kind chosen, so both checks have something to ask for.
    makeDialogs();
    for (UIComponent* dialog : std::vector<UIComponent*>{owner.get(), payment.get()}) {
        SCOPED_TRACE(dialog->name());
        harness::Watchdog watchdog(60000, "closed check");
        // Both reactions are arranged beforehand because the check blocks. The message is answered
        // first; the close is put off so that it finds the dialog itself on the screen.
        harness::pressWhenShown(App(), Top(), "*InformationDialog.OK");
        harness::after(App(), 300, [dialog] { harness::closeWindow(dialog->widget()); });
        int result = dialog == owner.get() ? owner->manageifmissingfield()
                                           : payment->manageifmissingfield();
        EXPECT_EQ(result, 2);
        EXPECT_FALSE(harness::isShown(dialog->widget()));
    }
}

// Each time a dialog is shown, what the user types goes into its first
// field, even when the keyboard was last on the button that saves and
// closes it (where Space would press it again).
TEST_F(Details, TypingGoesIntoTheFirstFieldEachTimeTheDialogIsShown)
{
    makeDialogs();
    const struct {
        UIComponent* dialog;
        const char* first;
    } dialogs[] = {{owner.get(), "name"}, {payment.get(), "cardNumberTf"}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.first);
        Widget dialog = d.dialog->widget();
        Widget ok = XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON);
        // The second round is the real test: the first ended with Space on the OK button, so the
        // keyboard was last there.
        for (int shown = 1; shown <= 2; shown++) {
            SCOPED_TRACE(shown == 1 ? "first shown" : "shown again");
            d.dialog->manage();
            harness::processPending(App());
            ASSERT_TRUE(harness::isShown(dialog));
            // The space in the middle is the telling key: on the button it would close the dialog,
            // in the field it is just text. The first round leaves "a b", the second adds the same
            // three characters to it.
            for (KeySym key : {XK_a, XK_space, XK_b})
                ASSERT_TRUE(harness::typeKey(dialog, key));
            EXPECT_EQ(XmGetFocusWidget(dialog), TextField(dialog, d.first));
            // Shown again, it holds what was saved; typing goes on at its end.
            EXPECT_EQ(textOf(dialog, d.first), shown == 1 ? "a b" : "a ba b");
            EXPECT_TRUE(harness::isShown(dialog)) << "Space did not close it";

            // Saved and closed from the keyboard: Space on its button.
            XmProcessTraversal(ok, XmTRAVERSE_CURRENT);
            // Space presses whatever has the focus, so the traversal to the button must come
            // first.
            ASSERT_TRUE(harness::typeKey(dialog, XK_space));
            EXPECT_TRUE(harness::runUntil(App(), [dialog] { return !harness::isShown(dialog); },
                                          2000));
        }
    }
}

TEST_F(Details, AtMostOnePaymentKindIsChosen)
{
    actAs("*paymentInfo*visa.set: True\n");
    makeDialogs();
    Widget dialog = payment->widget();
    payment->manage();
    // They look like what they are: one choice of many.
    for (const char* name : kToggles) {
        // Must be an unsigned char, the size of the resource: XtVaGetValues writes through the
        // pointer without knowing the variable's type.
        unsigned char indicator = 0;
        XtVaGetValues(toggle(dialog, name), XmNindicatorType, &indicator, nullptr);
        EXPECT_EQ(indicator, XmONE_OF_MANY) << name;
    }
    EXPECT_EQ(setToggles(dialog), std::vector<std::string>{"visa"});
    EXPECT_EQ(payment->rememberedKind(), PaymentInfo::Visa);

    click(dialog, "amex", true);
    EXPECT_EQ(setToggles(dialog), std::vector<std::string>{"amex"});
    click(dialog, "check", true);
    EXPECT_EQ(setToggles(dialog), std::vector<std::string>{"check"});
    // Clearing the only set toggle leaves none, so the rule is at most one, not exactly one.
    click(dialog, "check", false);
    EXPECT_TRUE(setToggles(dialog).empty());
    // kind() follows the toggles as they stand now, with -1 for none, while rememberedKind() gives
    // the saved choice.
    EXPECT_EQ(payment->kind(), -1);

    // A save with none set keeps the choice saved before.
    ASSERT_TRUE(harness::pressButton(dialog, "OK"));
    harness::processPending(App());
    EXPECT_EQ(payment->rememberedKind(), PaymentInfo::Visa);
    payment->manage();
    // Visa comes back although amex and check were clicked in between, since neither was ever
    // saved.
    EXPECT_EQ(setToggles(dialog), std::vector<std::string>{"visa"});
    payment->unmanage();
}

// Cancel drops the edits: the dialog shows what was saved when it comes back.
TEST_F(Details, CancelKeepsTheSavedValues)
{
    actAs("*ownerInfo*name.value: Ann\n*paymentInfo*mastercard.set: True\n"
          "*paymentInfo*cardNumberTf.value: 5500\n");
    makeDialogs();
    owner->manage();
    type(owner->widget(), "name", "Bob");
    ASSERT_TRUE(harness::pressButton(owner->widget(), "Cancel"));
    payment->manage();
    type(payment->widget(), "cardNumberTf", "9999");
    // This also clears mastercard, so Cancel has two toggles to put back besides the number.
    click(payment->widget(), "intlMo", true);
    ASSERT_TRUE(harness::pressButton(payment->widget(), "Cancel"));
    harness::processPending(App());
    EXPECT_FALSE(harness::isShown(owner->widget()));
    EXPECT_FALSE(harness::isShown(payment->widget()));

    // Both are shown again before comparing, because the fields must hold the saved values when
    // the user next sees them.
    owner->manage();
    payment->manage();
    EXPECT_EQ(textOf(owner->widget(), "name"), "Ann");
    EXPECT_EQ(textOf(payment->widget(), "cardNumberTf"), "5500");
    EXPECT_EQ(setToggles(payment->widget()), std::vector<std::string>{"mastercard"});
    // The file must hold the old value too. A missing line would read as "" here and fail the
    // comparison.
    EXPECT_EQ(PreferenceLines(preferencesPath())["*ownerInfo*name.value"], "Ann");
    owner->unmanage();
    payment->unmanage();
}

// What is typed is saved at once, read back at the next start exactly as
// typed, and kept where only the user can read it.
TEST_F(Details, EveryDetailSurvivesARestartExactlyAsTyped)
{
    // This resource belongs to neither dialog; it is there to show that saving the details keeps
    // the file's other lines.
    actAs("*softwareSetup*destDir.value: /data/fonts\n");
    // Opened to all readers first, so that the later 0600 shows the save tightening it, not just a
    // mode it already had.
    fs::permissions(preferencesPath(), fs::perms(0644));
    makeDialogs();

    // Each value holds something a resource file could garble: quotes, backslashes at the end or
    // before an n, outer blanks, Latin-1 bytes, comment marks, nothing at all. The literals are
    // split after some hex escapes because these swallow all hex digits that follow, such as the
    // "be" of "benhavn".
    const std::vector<std::string> ownerValues = {
        "O'Hara & Sons \"Ltd\" @ 100%",
        "C:\\new\\table \\n \\\\ \\",
        "  two leading blanks and one trailing ",
        "K\xf8" "benhavn \xc6r\xf8sk\xf8" "bing Stra\xdf" "e",
        "%s %d $HOME `date` $(id)",
        "! not a comment # nor this",
        "+44 (0)20 7946 0000",
        "",
    };
    // No split is needed after \xfc here, since "r" is not a hex digit.
    const std::vector<std::string> paymentValues = {
        "4111 1111 1111 1111", "J\xfcrgen O'Brien & \\ Co", "09", "2029", "DK 1234 & 5678 \\",
    };
    owner->manage();
    for (size_t i = 0; i < ownerValues.size(); i++)
        type(owner->widget(), kOwnerFields[i], ownerValues[i]);
    ASSERT_TRUE(harness::pressButton(owner->widget(), "OK"));
    payment->manage();
    for (size_t i = 0; i < paymentValues.size(); i++)
        type(payment->widget(), kPaymentFields[i], paymentValues[i]);
    click(payment->widget(), "eurocard", true);
    ASSERT_TRUE(harness::pressButton(payment->widget(), "OK"));
    harness::processPending(App());

    // Checked before the restart too, so a value damaged in saving can be told from one damaged in
    // reading back. The cast relies on the enum having the order of kOwnerFields.
    for (size_t i = 0; i < ownerValues.size(); i++)
        EXPECT_EQ(owner->remembered(static_cast<OwnerInfo::Field>(i)), ownerValues[i]);
    EXPECT_EQ(modeOf(preferencesPath()), 0600);
    EXPECT_EQ(PreferenceLines(preferencesPath())["*softwareSetup*destDir.value"], "/data/fonts");

    // The next start: new dialogs over the preferences merged afresh.
    owner.reset();
    payment.reset();
    // Without this the new dialogs could find values left in the process's resources, and the test
    // would pass without the file being read.
    forgetMergedDetails();
    theQenApp->mergePreferences();
    makeDialogs();
    // These texts come from the file by way of the merged resources, so blanks, backslashes and
    // Latin-1 bytes must have survived both writing and parsing.
    for (size_t i = 0; i < ownerValues.size(); i++)
        EXPECT_EQ(textOf(owner->widget(), kOwnerFields[i]), ownerValues[i]) << kOwnerFields[i];
    for (size_t i = 0; i < paymentValues.size(); i++)
        EXPECT_EQ(textOf(payment->widget(), kPaymentFields[i]), paymentValues[i])
            << kPaymentFields[i];
    // The kind must come back both in the toggles and as the remembered value.
    EXPECT_EQ(setToggles(payment->widget()), std::vector<std::string>{"eurocard"});
    EXPECT_EQ(payment->rememberedKind(), PaymentInfo::EuroCard);
    // Making the dialogs saved them again: still the user's alone.
    EXPECT_EQ(modeOf(preferencesPath()), 0600);
}
