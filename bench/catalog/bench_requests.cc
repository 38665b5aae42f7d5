// The request list at scale. On generated catalogs whose one set holds
// 1,000, 10,000 and 50,000 font items, qen runs in a process of its own per
// size on a private Xvfb, and four steps are driven through its widgets on
// that set: select all (the list's own Ctrl+/ action), Add to Order, Place
// Order and Save & Close (its information answered at once). Prints each
// step's time per size and the growth from one size to the next, against
// the growth of the catalog (1.0 is linear).
//
//   bench_catalog_requests [--rounds R] [--sizes N,N,...]
//   bench_catalog_requests --items N [--rounds R]     (one size; used by the above)
#include <X11/Intrinsic.h>
#include <Xm/List.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchKit.h"
#include "DiscWriter.h"
#include "Harness.h"
#include "Manifest.h"
#include "OrderWindow.h"
#include "ProductList.h"
#include "ProductWindow.h"
#include "QenApp.h"
#include "QenBenchStart.h"
#include "QenScrollingList.h"
#include "QenWindow.h"
#include "RequestList.h"
#include "ScrollingList.h"
#include "SetItem.h"
#include "UrwFonts.h"

namespace fs = std::filesystem;

namespace {

const char* const kSteps[] = {"select all", "Add to Order", "Place Order", "Save & Close"};
const uint32_t kSetCode = 99900;
const char* const kSetName = "Bench Set";
// The smallest of the URW fonts, by name: every item's data is a copy of it.
const char* const kFontName = "StandardSymbolsPS";

void fail(const std::string& what)
{
    fprintf(stderr, "bench_catalog_requests: %s\n", what.c_str());
    exit(1);
}

void writeFile(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0)
        fail("cannot write " + path);
}

// A library of one set of `items` fonts. Names are not in code order, so the
// two views of the list differ as they do on a real disc.
std::string manifestText(int items)
{
    std::ostringstream text;
    text << "setofsets 0 [Bench Library]\nmembers 0 " << kSetCode << "\n";
    text << "set " << kSetCode << " " << kSetName << "\n";
    for (int i = 1; i <= items; i++) {
        long face = (static_cast<long>(i) * 7919) % items;
        text << "font " << i << " bench " << kFontName << " Bench Face " << face << "\n";
    }
    for (int first = 1; first <= items; first += 1000) {
        text << "members " << kSetCode;
        for (int i = first; i < first + 1000 && i <= items; i++)
            text << " " << i;
        text << "\n";
    }
    return text.str();
}

// The disc of one set of `items` fonts.
void makeDisc(const std::string& scratch, int items)
{
    std::string manifestPath = scratch + "/bench.manifest";
    writeFile(manifestPath, manifestText(items));
    Manifest manifest;
    std::string error;
    DiscSources sources{kUrwPfbDir, kUrwAfmDir};
    if (!ReadManifest(manifestPath, &manifest, &error) ||
        !WriteDisc(manifest, DiscLayout::Pfb, sources, scratch + "/disc", &error))
        fail(error);
}

double millisecondsOf(const std::function<void()>& step)
{
    auto start = std::chrono::steady_clock::now();
    step();
    harness::processPending(theQenApp->appContext());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

int rowCount(Widget list)
{
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    return count;
}

int selectedCount(Widget list)
{
    int count = 0;
    XtVaGetValues(list, XmNselectedItemCount, &count, nullptr);
    return count;
}

bool warningShown()
{
    for (Widget dialog : harness::findAllWidgets(theQenApp->widget(), "WarningDialog"))
        if (harness::isShown(dialog))
            return true;
    return false;
}

// One size: qen started on its disc, then `rounds` times the four steps.
// Prints one line per step and round: "<step>\t<ms>".
int runOneSize(int items, int rounds, char* program)
{
    bench::ScratchDirectory scratchDirectory("requests");
    std::string scratch = scratchDirectory.path();
    makeDisc(scratch, items);
    // qen's run folder goes with the scratch folder.
    setenv("TMPDIR", scratch.c_str(), 1);
    StartQenForBench(scratch, scratch + "/disc", program);
    XtAppContext app = theQenApp->appContext();

    ProductList* catalog = qenwindow->catalogList();
    catalog->list()->openProductWindow(kSetName);
    harness::processPending(app);
    SetItem* set = catalog->findSetItemInProductList(kSetName);
    if (!set || !set->window())
        fail("the set window did not open");
    ProductList* list = set->window()->list();
    Widget rows = list->list()->widget();
    if (rowCount(rows) != items)
        fail("the set shows " + std::to_string(rowCount(rows)) + " rows");

    for (int round = 0; round < rounds; round++) {
        XmListDeselectAllItems(rows);
        double select = millisecondsOf([&] { harness::selectAllRows(rows); });
        if (selectedCount(rows) != items)
            fail("select all selected " + std::to_string(selectedCount(rows)) + " rows");

        double add = millisecondsOf(
            [&] { harness::pressButton(XtNameToWidget(list->widget(), "addToOrder")); });
        if (qenwindow->requests()->count() != items || warningShown())
            fail("Add to Order requested " + std::to_string(qenwindow->requests()->count()) +
                 " items");

        double place = millisecondsOf(
            [&] { harness::pressButton(theQenApp->widget(), "*orForm.placeOrder"); });
        OrderWindow* order = theQenApp->orderWindow();
        if (!harness::isShown(order->widget()) || order->itemCount() != items)
            fail("the order window does not show the order");

        double save = millisecondsOf([&] {
            harness::pressWhenShown(app, theQenApp->widget(), "*InformationDialog.OK");
            harness::pressButton(order->widget(), "*save_close");
        });
        if (qenwindow->requests()->count() != 0 || harness::isShown(order->widget()))
            fail("Save & Close left the request list or the window");

        const double times[] = {select, add, place, save};
        for (int step = 0; step < 4; step++)
            printf("%s\t%.2f\n", kSteps[step], times[step]);
        fflush(stdout);
    }
    fs::remove_all(scratch);
    // The toolkit and the catalog program keep their state to the end.
    _exit(0);
}

struct Times {
    std::vector<double> ms;
    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double min() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// Each size in a qen of its own, one after the other on one server.
int runAllSizes(const std::vector<int>& sizes, int rounds)
{
    harness::PrivateXvfb xvfb;
    if (!xvfb.started())
        return 1;
    std::string self = fs::read_symlink("/proc/self/exe");
    std::map<int, std::map<std::string, Times>> results;
    for (int items : sizes) {
        harness::ChildResult child = harness::runChild(
            {self, "--items", std::to_string(items), "--rounds", std::to_string(rounds)},
            {"DISPLAY=" + xvfb.display()}, 1800);
        if (!child.exited || child.exitCode != 0) {
            fprintf(stderr, "%d items: the run failed\n%s", items, child.output.c_str());
            return 1;
        }
        std::istringstream lines(child.output);
        for (std::string line; std::getline(lines, line);) {
            size_t tab = line.find('\t');
            if (tab != std::string::npos)
                results[items][line.substr(0, tab)].ms.push_back(atof(line.c_str() + tab + 1));
        }
    }

    printf("Request list steps on one set of N font items, ms: median (min-max) of %d "
           "rounds\n", rounds);
    printf("%-14s", "step");
    for (int items : sizes)
        printf(" %24s", ("N = " + std::to_string(items)).c_str());
    printf("\n");
    for (const char* step : kSteps) {
        printf("%-14s", step);
        for (int items : sizes) {
            const Times& t = results[items][step];
            char cell[64];
            snprintf(cell, sizeof cell, "%.1f (%.1f-%.1f)", t.median(), t.min(), t.max());
            printf(" %24s", cell);
        }
        printf("\n");
    }
    printf("\nGrowth of the median from one size to the next, and that growth divided by\n"
           "the growth of N (1.0 is linear, below 1 is better than linear):\n");
    for (const char* step : kSteps) {
        printf("%-14s", step);
        for (size_t i = 1; i < sizes.size(); i++) {
            double before = results[sizes[i - 1]][step].median();
            double after = results[sizes[i]][step].median();
            double growth = before > 0 ? after / before : 0;
            double linear = static_cast<double>(sizes[i]) / sizes[i - 1];
            printf("  %d->%d: x%.1f (%.2f of linear)", sizes[i - 1], sizes[i], growth,
                   growth / linear);
        }
        printf("\n");
    }
    return 0;
}

std::vector<int> parseSizes(const char* text)
{
    std::vector<int> sizes;
    std::istringstream in(text);
    for (std::string word; std::getline(in, word, ',');)
        if (atoi(word.c_str()) > 0)
            sizes.push_back(atoi(word.c_str()));
    return sizes;
}

} // namespace

int main(int argc, char** argv)
{
    int items = 0;
    int rounds = 3;
    std::vector<int> sizes = {1000, 10000, 50000};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--items") == 0)
            items = atoi(argv[i + 1]);
        else if (strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, atoi(argv[i + 1]));
        else if (strcmp(argv[i], "--sizes") == 0)
            sizes = parseSizes(argv[i + 1]);
    }
    if (items > 0)
        return runOneSize(items, rounds, argv[0]);
    return runAllSizes(sizes, rounds);
}
