// The font selection box's model built from large inputs, in-process:
// - a PSres.upr of 8,000 to 100,000 fonts (families of four faces, in no
//   order), the model built from it (every font placed in its family, the
//   families and faces sorted; no server fonts), against the resource
//   library listing the same FontFamily entries from a database emptied
//   before each round;
// - a saved-blend file of 20,000 to 80,000 lines for one multiple-master
//   face, in no order, loaded into a built model, against parsing the same
//   lines.
// Both anchors are this project's own functions, not a tool a user would
// run instead: they are yardsticks of growth. The growth exponent (1.0 is
// linear) is the slope of log time over log count from the smallest input;
// the ratio to the yardstick stays flat while both grow alike, and the rows
// say so in their names.
#include "BenchKit.h"
#include "FontDatabasePrivate.h"
#include "PSResource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>

namespace {

const int kFontCounts[] = {8000, 32000, 100000};
const int kBlendCounts[] = {20000, 40000, 80000};

double GrowthExponent(double fromCount, double fromMs, double toCount, double toMs)
{
    return std::log(toMs / fromMs) / std::log(toCount / fromCount);
}

// The families in a shuffled order, four faces each.
std::string FamiliesText(int fonts)
{
    std::vector<int> order(static_cast<std::size_t>(fonts / 4));
    for (std::size_t i = 0; i < order.size(); i++)
        order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(1));
    std::string text = "PS-Resources-1.0\nFontFamily\n.\nFontFamily\n";
    static const char* const faces[] = {"Regular", "Italic", "Bold", "Bold Italic"};
    for (int f : order) {
        text += "Vorel Sample " + std::to_string(f) + "=";
        for (int i = 0; i < 4; i++)
            text += std::string(i ? "," : "") + faces[i] + ",VorelSample" + std::to_string(f) + "-Face" +
                    std::to_string(i);
        text += "\n";
    }
    return text + ".\n";
}

const char kMultipleMaster[] = "PS-Resources-1.0\nFontFamily\nFontAxes\nFontBlendMap\nFontBlendPositions\n.\n"
                               "FontFamily\nVorel MM=Regular,VorelMM\n.\n"
                               "FontAxes\nVorelMM=/Width\n.\n"
                               "FontBlendMap\nVorelMM=[[100 0][145 1]]\n.\n"
                               "FontBlendPositions\nVorelMM=[0] [1]\n.\n";

// Blend lines of distinct names in a shuffled order.
std::string BlendText(int lines)
{
    std::vector<int> order(static_cast<std::size_t>(lines));
    for (std::size_t i = 0; i < order.size(); i++)
        order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(2));
    std::string text;
    for (int i : order) {
        int design = 100 + i % 46;
        text += "Vorel MM,Regular,Blend " + std::to_string(i) + ",VorelMM_" + std::to_string(design) +
                "_Width," + std::to_string((design - 100) / 45.0) + "\n";
    }
    return text;
}

FSBFontDatabaseRec Database(const std::string& dir)
{
    FSBFontDatabaseRec db{};
    db.defaultResourcePath = const_cast<String>("NULL");
    db.resourcePathOverride = const_cast<String>(dir.c_str());
    db.typographicSort = True;
    return db;
}

int CountFaces(const FSBFontDatabaseRec& db)
{
    int faces = 0;
    for (FontFamilyRec* f = db.families; f; f = f->next)
        faces += f->faceCount;
    return faces;
}

// Rounds of ours and the anchor in turn; the medians of ours by size.
struct Scale {
    std::vector<double> oursMs, anchorMs;
};

Scale Measure(bench::Side& ours, bench::Side& anchor, int rounds)
{
    Scale scale;
    for (int round = 0; round <= rounds; ++round) {
        double times[2];
        for (int side : {round % 2, 1 - round % 2}) {
            bench::Side& s = side == 0 ? ours : anchor;
            s.prepare();
            bench::Clock::time_point start = bench::Clock::now();
            s.work();
            times[side] = bench::MillisecondsSince(start);
        }
        if (round > 0) {
            scale.oursMs.push_back(times[0]);
            scale.anchorMs.push_back(times[1]);
        }
    }
    return scale;
}

// The medians of the smallest input, ours and the anchor's.
struct First {
    double ours = 0, anchor = 0;
};

// The anchor's growth is given beside ours: it is linear, and what it shows
// above 1.0 is the machine's (caches, other processes), not the work's.
void Report(const std::string& what, int count, int firstCount, First* first, bench::Side& ours,
            bench::Side& anchor, const Scale& scale, const std::string& note)
{
    double median = bench::FiguresOf(scale.oursMs).median;
    double anchorMedian = bench::FiguresOf(scale.anchorMs).median;
    char task[200];
    snprintf(task, sizeof task, "Growth, against our own yardstick: %s of %d (%.0f ms)",
             what.c_str(), count, median);
    std::string name = task;
    if (count == firstCount) {
        first->ours = median;
        first->anchor = anchorMedian;
    } else {
        char growth[128];
        snprintf(growth, sizeof growth, ", growth exponent %.2f from %d (the anchor's %.2f)",
                 GrowthExponent(firstCount, first->ours, count, median), firstCount,
                 GrowthExponent(firstCount, first->anchor, count, anchorMedian));
        name += growth;
    }
    bench::Comparison comparison(name, ours, anchor);
    for (std::size_t i = 0; i < scale.oursMs.size(); i++)
        comparison.add(scale.oursMs[i], scale.anchorMs[i]);
    comparison.report(note);
}

}  // namespace

int main()
{
    using namespace bench;
    ScratchDirectory scratch("fontmodel");
    // No saved blends but the ones this benchmark loads itself.
    setenv("HOME", scratch.path().c_str(), 1);
    setenv("DPSFONTRC", (scratch.path() + "/no-blends").c_str(), 1);

    First first;
    for (int fonts : kFontCounts) {
        std::string dir = scratch.freshSubdirectory("fonts" + std::to_string(fonts));
        WriteFile(dir + "/PSres.upr", FamiliesText(fonts));
        FSBFontDatabaseRec db = Database(dir);
        Side ours = {"the model built",
                     [&] {
                         BuildFontDatabase(&db);
                         if (CountFaces(db) != fonts)
                             Fail("the model does not hold the " + std::to_string(fonts) + " fonts");
                     },
                     [&] {
                         FreeFontDatabase(&db);
                         FreePSResourceStorage(1);
                     }};
        Side anchor = {"yardstick: our resource library listing the families",
                       [&] {
                           char** names = nullptr;
                           char** values = nullptr;
                           int n = ListPSResourceFiles(db.resourcePathOverride, db.defaultResourcePath,
                                                       const_cast<char*>(PSResFontFamily), nullptr, &names, &values);
                           if (n != fonts / 4)
                               Fail("the library does not list the families");
                           PSResFree(names);
                           PSResFree(values);
                       },
                       [&] { FreePSResourceStorage(1); }};
        Scale scale = Measure(ours, anchor, fonts > 50000 ? 3 : 7);
        FreeFontDatabase(&db);
        FreePSResourceStorage(1);
        Report("Font model built from a PSres.upr", fonts, kFontCounts[0], &first, ours, anchor,
               scale,
               "ours reads the families and places every font in the model (no server fonts, no "
               "labels); the yardstick, our own resource library, lists the same entries: the "
               "ratio shows growth beside it, not a comparison with a user's tool");
    }

    std::string mmDir = scratch.freshSubdirectory("mm");
    WriteFile(mmDir + "/PSres.upr", kMultipleMaster);
    FSBFontDatabaseRec db = Database(mmDir);
    first = First();
    for (int lines : kBlendCounts) {
        std::string text = BlendText(lines);
        FontFaceRec* face = nullptr;
        Side ours = {"the blends loaded",
                     [&] {
                         _FSBLoadBlendText(&db, text);
                         if (!face || face->blendCount != lines)
                             Fail("the face does not hold the " + std::to_string(lines) + " blends");
                     },
                     [&] {
                         FreeFontDatabase(&db);
                         BuildFontDatabase(&db);
                         face = FSBFindFontName(&db, FSBInternName("VorelMM"), nullptr);
                     }};
        Side anchor = {"yardstick: our parser reading the lines", [&] {
                           FSBBlendLine line;
                           int parsed = 0;
                           for (std::size_t start = 0; start < text.size();) {
                               std::size_t end = text.find('\n', start);
                               parsed += _FSBParseBlendLine(text.data() + start, end - start, &line);
                               start = end + 1;
                           }
                           if (parsed != lines)
                               Fail("the lines do not parse");
                       }};
        Scale scale = Measure(ours, anchor, 5);
        Report("Saved-blend file loaded, lines", lines, kBlendCounts[0], &first, ours, anchor,
               scale,
               "ours parses the lines, finds each one's face, sorts them and links them into the "
               "face's list; the yardstick, our own parser, parses the same lines: the ratio shows "
               "growth beside it, not a comparison with a user's tool");
    }
    FreeFontDatabase(&db);
    FreePSResourceStorage(1);
    return 0;
}
