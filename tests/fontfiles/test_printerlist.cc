// The printer list against a private CUPS scheduler: which printers are
// listed, in which order, and how often the print service is asked.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "PrintService.h"
#include "PrinterList.h"

using harness::PrinterSpec;
using harness::PrivateCups;

namespace {

// The list is filled once per process, so every case that fills it runs in
// a child of its own; what the child returns comes back as text.
std::string inFreshProcess(const std::function<std::string()>& run)
{
    // A child that crashes or exits with an error gives a text that no case expects, so it fails
    // the comparison in the parent. Results travel as text because a failed expectation inside the
    // child would not be counted by the parent.
    harness::ChildResult child = harness::runForked(run);
    return child.exited && child.exitCode == 0 ? child.output : "child failed";
}

// Commas go only between names, so the expected lists read like "lw,Alpha,beta". With a count of 0
// the array is not touched and may be null.
std::string join(char** names, int count)
{
    std::string text;
    for (int i = 0; i < count; i++)
        text += (i ? "," : "") + std::string(names[i]);
    return text;
}

std::string listedPrinters()
{
    int count = -1;
    char** names = GetPrinterNames(&count);
    return join(names, count);
}

// lpstat answers in the language of the environment (CUPS brings its own
// translations); the list must not depend on it.
void speakGerman()
{
    // LC_ALL overrides LANG and the other locale variables. Called inside the child, so that the
    // test process and later cases keep their own language.
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
}

// One scheduler setup and the list expected from it. In a printer's braces the name is followed by
// whether it accepts requests, which is the default, and whether it is the default printer, which
// it is not unless stated.
struct ListCase {
    const char* what;
    std::vector<PrinterSpec> printers;
    const char* listed;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ListCase. Without it, a parameter would be printed as raw bytes.
void PrintTo(const ListCase& c, std::ostream* out)
{
    *out << c.what;
}

class PrinterListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(PrinterListTest, ListsAcceptingPrintersSortedWithTheDefaultFirst)
{
    const ListCase& c = GetParam();
    PrivateCups cups(c.printers);
    ASSERT_TRUE(cups.started()) << cups.error();
    // Must come before the fork, so that the child inherits the settings that lead to the private
    // scheduler.
    cups.useForThisProcess();
    EXPECT_EQ(inFreshProcess([] {
                  speakGerman();
                  return listedPrinters();
              }),
              c.listed)
        << c.what;
}

// The printer named "destination" is there because lpstat reports a missing default as "no system
// default destination", whose last word could be taken for a printer's name. The rejecting default
// "zulu" leaves the others merely sorted, with none of them moved to the front.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterListTest,
    ::testing::Values(
        ListCase{"default first, the others without regard to case",
                 {{"lw", true, true}, {"Alpha"}, {"beta"}},
                 "lw,Alpha,beta"},
        ListCase{"a default that rejects requests is not listed and moves nothing",
                 {{"lw"}, {"Alpha"}, {"beta"}, {"zulu", false, true}},
                 "Alpha,beta,lw"},
        ListCase{"with no default, no printer is taken for it",
                 {{"destination"}, {"Alpha"}},
                 "Alpha,destination"},
        ListCase{"a rejecting printer among accepting ones",
                 {{"Mid", false}, {"lw", true, true}, {"alpha"}},
                 "lw,alpha"},
        ListCase{"no printers", {}, ""}));

TEST(PrinterList, ReadsTranslatedOutputOfTheSchedulerTheTestRuns)
{
    // Without this, the German cases above would prove nothing.
    PrivateCups cups({{"lw", true, true}});
    ASSERT_TRUE(cups.started()) << cups.error();
    std::vector<std::string> env = cups.environment();
    env.push_back("LC_ALL=de_DE.UTF-8");
    harness::ChildResult said = harness::runChild({"lpstat", "-a"}, env, 30);
    // The English output says "accepting requests", so the word must be absent once lpstat speaks
    // German.
    EXPECT_EQ(said.output.find("accepting"), std::string::npos) << said.output;
}

// The second call must return the very same array and cause no further request. The caller
// therefore gets a pointer into the list's own storage, not a copy to release.
TEST(PrinterList, AsksThePrintServiceOncePerProcess)
{
    PrivateCups cups({{"lw", true, true}, {"Alpha"}, {"beta"}});
    ASSERT_TRUE(cups.started()) << cups.error();
    cups.useForThisProcess();
    std::string outcome = inFreshProcess([&cups] {
        // Counted inside the child just before the first call, so that requests from starting the
        // scheduler are left out and only differences matter.
        size_t before = cups.requestCount();
        int firstCount = 0, secondCount = 0;
        char** first = GetPrinterNames(&firstCount);
        size_t afterFirst = cups.requestCount();
        char** second = GetPrinterNames(&secondCount);
        size_t afterSecond = cups.requestCount();
        return join(second, secondCount) + (first == second ? " same array" : " new array") +
               (afterFirst > before ? " asked" : " not asked") +
               (afterSecond == afterFirst ? " once" : " again");
    });
    EXPECT_EQ(outcome, "lw,Alpha,beta same array asked once");
}

TEST(PrinterList, AnEmptyListIsAskedForAgain)
{
    PrivateCups cups({{"lw", true, true}, {"Alpha"}});
    ASSERT_TRUE(cups.started()) << cups.error();
    // Both calls have to share one child: in a second process the list would start unfilled
    // anyway, and nothing would be shown about asking again.
    std::string outcome = inFreshProcess([&cups] {
        // Points the client at a socket that does not exist, so the first list is empty;
        // useForThisProcess then leads back to the running scheduler.
        setenv("CUPS_SERVER", (cups.directory() + "/no-such.sock").c_str(), 1);
        std::string unreachable = listedPrinters();
        cups.useForThisProcess();
        return "[" + unreachable + "] [" + listedPrinters() + "]";
    });
    EXPECT_EQ(outcome, "[] [lw,Alpha]");
}

// An empty list tells why it is empty: lpstat -a fails alike for a
// scheduler without printers and for none at all.
TEST(PrinterList, TellsAStoppedSchedulerFromOneWithoutPrinters)
{
    struct Case {
        const char* what;
        std::vector<PrinterSpec> printers;
        enum { running, stopped, noClient } service;
        std::string said;
    } cases[] = {
        {"printers", {{"lw", true, true}}, Case::running, "lw: answered"},
        {"no printers", {}, Case::running, ": answered"},
        {"only a printer that rejects requests", {{"lw", false}}, Case::running, ": answered"},
        {"a scheduler that stopped", {{"lw", true, true}}, Case::stopped, ": not running"},
        {"no lpstat on the search path", {{"lw", true, true}}, Case::noClient, ": missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateCups cups(c.printers);
        ASSERT_TRUE(cups.started()) << cups.error();
        cups.useForThisProcess();
        // Stopped only after the settings were made, so the child still looks for the scheduler
        // that has gone.
        if (c.service == Case::stopped)
            cups.stop();
        std::string said = inFreshProcess([&c] {
            // Changed in the child alone; the parent still needs its search path for the remaining
            // cases.
            if (c.service == Case::noClient)
                setenv("PATH", "/nonexistent", 1);
            speakGerman();
            // The list is fetched first, so that the state read next tells how this attempt went.
            std::string listed = listedPrinters();
            switch (GetPrintServiceState()) {
            case PRINT_SERVICE_ANSWERED:
                return listed + ": answered";
            case PRINT_SERVICE_NOT_RUNNING:
                return listed + ": not running";
            case PRINT_SERVICE_MISSING:
                return listed + ": missing";
            }
            // Reached only for a state outside the three above, and matches no expected text.
            return listed + ": ?";
        });
        EXPECT_EQ(said, c.said);
    }
}

TEST(PrinterList, KeepsCopiesOfAddedNamesBeyondTheFirstRoom)
{
    std::string outcome = inFreshProcess([] {
        char name[16];
        // All 40 names, p00 to p39, pass through one buffer, which is then overwritten with
        // "changed". If the list kept the pointer instead of a copy, every entry would read
        // "changed".
        for (int i = 0; i < 40; i++) {
            snprintf(name, sizeof name, "p%02d", i);
            AddPrinterName(name);
        }
        snprintf(name, sizeof name, "changed");
        // A filled list is not asked for again, nor sorted anew.
        int count = 0;
        char** names = GetPrinterNames(&count);
        return std::to_string(count) + " " + names[0] + " " + names[16] + " " + names[39];
    });
    EXPECT_EQ(outcome, "40 p00 p16 p39");
}

TEST(PrinterList, SortsWithoutRegardToCase)
{
    std::vector<std::vector<std::string>> cases = {
        {},
        {"one"},
        {"b", "A"},
        {"lw", "Alpha", "beta", "ZETA", "gamma", "Delta"},
    };
    std::vector<std::string> many;
    // Since 61 is prime, i * 37 % 61 is different for each i from 1 to 60, so no two names compare
    // equal and the expected order is unique. For i = 60 the name is q1024, for i = 59 it is
    // Q1048; the changing case of the letter must not matter.
    for (int i = 60; i > 0; i--)
        many.push_back((i % 2 ? "Q" : "q") + std::to_string(1000 + i * 37 % 61));
    cases.push_back(many);
    // Each case is copied because the array below needs pointers to writable characters; they stay
    // valid as long as this copy lives.
    for (std::vector<std::string> names : cases) {
        std::vector<char*> array;
        for (std::string& name : names)
            array.push_back(&name[0]);
        SortStringArray(array.data(), static_cast<int>(array.size()));
        std::vector<std::string> sorted(array.begin(), array.end());
        std::vector<std::string> expected = names;
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        });
        EXPECT_EQ(sorted, expected);
    }
}

// The default comes from the scheduler, the names from each case. The others must shift down by
// one: swapping lw with the first name would turn zeta, mid, lw, alpha into lw, mid, zeta, alpha,
// which is not the order expected.
TEST(PrinterList, MovesTheDefaultToTheTopKeepingTheOthersInOrder)
{
    PrivateCups cups({{"lw", true, true}, {"zeta"}, {"alpha"}});
    ASSERT_TRUE(cups.started()) << cups.error();
    cups.useForThisProcess();
    struct Case {
        std::vector<std::string> names, moved;
    } cases[] = {
        {{"zeta", "mid", "lw", "alpha"}, {"lw", "zeta", "mid", "alpha"}},
        {{"lw", "zeta"}, {"lw", "zeta"}},
        {{"zeta", "LW", "alpha"}, {"zeta", "LW", "alpha"}},  // names are matched exactly
        {{}, {}},
    };
    for (Case& c : cases) {
        std::vector<char*> array;
        for (std::string& name : c.names)
            array.push_back(&name[0]);
        MoveDefaultPrinterToTop(array.data(), static_cast<int>(array.size()));
        EXPECT_EQ(std::vector<std::string>(array.begin(), array.end()), c.moved);
    }
}

}  // namespace
