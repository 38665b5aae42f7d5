// Installing the 35 URW fonts (PFB with their AFM files beside them) with the
// installer's engine, as a process (kwr-install-fonts: font packages in PFA,
// metrics, fonts.dir, fonts.alias and PSres.upr), against what a user would
// otherwise do for the X server: cp of the same files into the destination,
// then mkfontscale and mkfontdir on it. Both run in the same rounds, in
// alternating order, each into a fresh directory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const int kRounds = 9;

const char* const kFonts[] = {
    "C059-BdIta", "C059-Bold", "C059-Italic", "C059-Roman", "D050000L",
    "NimbusMonoPS-Bold", "NimbusMonoPS-BoldItalic", "NimbusMonoPS-Italic",
    "NimbusMonoPS-Regular", "NimbusRoman-Bold", "NimbusRoman-BoldItalic", "NimbusRoman-Italic",
    "NimbusRoman-Regular", "NimbusSans-Bold", "NimbusSans-BoldItalic", "NimbusSans-Italic",
    "NimbusSans-Regular", "NimbusSansNarrow-Bold", "NimbusSansNarrow-BoldOblique",
    "NimbusSansNarrow-Oblique", "NimbusSansNarrow-Regular", "P052-Bold", "P052-BoldItalic",
    "P052-Italic", "P052-Roman", "StandardSymbolsPS", "URWBookman-Demi",
    "URWBookman-DemiItalic", "URWBookman-Light", "URWBookman-LightItalic", "URWGothic-Book",
    "URWGothic-BookOblique", "URWGothic-Demi", "URWGothic-DemiOblique", "Z003-MediumItalic"};

std::string Quote(const std::string& word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int Run(const std::string& command)
{
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Milliseconds(const std::string& command)
{
    auto start = std::chrono::steady_clock::now();
    if (Run(command) != 0) {
        fprintf(stderr, "failed: %s\n", command.c_str());
        exit(1);
    }
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

std::string ReadFirstLine(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "r");
    char line[64] = "";
    if (f) {
        if (!fgets(line, sizeof line, f))
            line[0] = '\0';
        fclose(f);
    }
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Print(const char* what, const std::vector<double>& values)
{
    printf("%-44s min %8.1f  median %8.1f  max %8.1f ms\n", what,
           *std::min_element(values.begin(), values.end()), Median(values),
           *std::max_element(values.begin(), values.end()));
}

} // namespace

int main()
{
    const char* tmp = getenv("TMPDIR");
    std::string scratch = std::string(tmp ? tmp : "/tmp") + "/bench-kwr-install.XXXXXX";
    if (!mkdtemp(&scratch[0])) {
        perror("mkdtemp");
        return 1;
    }
    // The fonts as a user has them: PFB and AFM side by side.
    std::string source = scratch + "/source", root = scratch + "/kw";
    mkdir(source.c_str(), 0755);
    mkdir(root.c_str(), 0755);
    mkdir((root + "/bin").c_str(), 0755);
    if (symlink(MAKEPSRES_TOOL, (root + "/bin/makepsres").c_str()) != 0) {
        perror("symlink");
        return 1;
    }
    std::string pfbs, files;
    for (const char* font : kFonts) {
        std::string pfb = source + "/" + font + ".pfb", afm = source + "/" + font + ".afm";
        if (Run("cp " + Quote(std::string("/usr/share/fonts/X11/Type1/") + font + ".pfb") + " " +
                Quote(pfb)) != 0 ||
            Run("cp " + Quote(std::string("/usr/share/fonts/type1/urw-base35/") + font + ".afm") +
                " " + Quote(afm)) != 0) {
            fprintf(stderr, "the URW font %s is missing (fonts-urw-base35)\n", font);
            return 1;
        }
        pfbs += " " + Quote(pfb);
        files += " " + Quote(pfb) + " " + Quote(afm);
    }

    std::vector<double> ours, anchor, ratios;
    for (int round = 0; round < kRounds; round++) {
        std::string engineDir = scratch + "/engine" + std::to_string(round);
        std::string copyDir = scratch + "/copy" + std::to_string(round);
        std::string engine = std::string(INSTALL_FONTS_TOOL) + " " + Quote(root) + " " +
                             Quote(engineDir) + pfbs;
        std::string copy = "mkdir " + Quote(copyDir) + " && cp" + files + " " + Quote(copyDir) +
                           " && mkfontscale " + Quote(copyDir) + " && mkfontdir " + Quote(copyDir);
        double e, c;
        if (round % 2 == 0) {
            e = Milliseconds(engine);
            c = Milliseconds(copy);
        } else {
            c = Milliseconds(copy);
            e = Milliseconds(engine);
        }
        ours.push_back(e);
        anchor.push_back(c);
        ratios.push_back(e / c);
    }
    std::string check = ReadFirstLine(scratch + "/engine0/fonts.dir");
    Run("rm -rf " + Quote(scratch));

    printf("Installing the 35 URW fonts, %d rounds\n", kRounds);
    Print("engine (packages, fonts.dir, PSres.upr)", ours);
    Print("cp + mkfontscale + mkfontdir", anchor);
    printf("ratio engine / (cp + mkfontscale + mkfontdir): min %.2f  median %.2f  max %.2f\n",
           *std::min_element(ratios.begin(), ratios.end()), Median(ratios),
           *std::max_element(ratios.begin(), ratios.end()));
    return check == "35" ? 0 : 1;
}
