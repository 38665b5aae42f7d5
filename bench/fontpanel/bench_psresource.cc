// Listing every FontOutline of a PSres.upr that describes 10,000 fonts,
// against reading the same file once with cat, in the same run.
#include "PSResource.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int Fonts = 10000;
constexpr int Rounds = 25;

using Clock = std::chrono::steady_clock;

// The layout a resource tool writes for an installed-font directory: AFM
// files first, then outlines, then families of four faces.
std::string writeDatabase(const std::string& dir)
{
    std::string path = dir + "/PSres.upr";
    std::ofstream out(path);
    out << "PS-Resources-1.0\nFontAFM\nFontOutline\nFontFamily\n.\n//usr/local/share/psres\n";
    auto font = [](int i) { return "VorelSample" + std::to_string(i / 4) + "-Face" + std::to_string(i % 4); };
    out << "FontAFM\n";
    for (int i = 0; i < Fonts; i++)
        out << font(i) << "=fonts/" << font(i) << ".font/" << font(i) << ".afm\n";
    out << ".\nFontOutline\n";
    for (int i = 0; i < Fonts; i++)
        out << font(i) << "=fonts/" << font(i) << ".font/" << font(i) << ".pfa\n";
    out << ".\nFontFamily\n";
    for (int f = 0; f < Fonts / 4; f++) {
        out << "VorelSample" << f << "=";
        for (int i = 0; i < 4; i++)
            out << (i ? "," : "") << "Face" << i << "," << font(4 * f + i);
        out << "\n";
    }
    out << ".\n";
    return path;
}

double catOnce(const std::string& path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("cat"), const_cast<char*>(path.c_str()), nullptr};
    auto start = Clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) != 0) {
        perror("cat");
        exit(1);
    }
    int status;
    waitpid(pid, &status, 0);
    auto end = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "cat failed\n");
        exit(1);
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double listOnce(const std::string& dir, int* count)
{
    auto start = Clock::now();
    FreePSResourceStorage(1);
    char **names, **files;
    *count = ListPSResourceFiles(dir.c_str(), nullptr, PSResFontOutline, nullptr, &names, &files);
    auto end = Clock::now();
    if (*count > 0) {
        PSResFree(names);
        PSResFree(files);
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/bench-psres.XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        perror("mkdtemp");
        return 1;
    }
    std::string dir = pattern;
    std::string path = writeDatabase(dir);
    uintmax_t bytes = std::filesystem::file_size(path);

    std::vector<double> cat, list;
    int count = 0;
    catOnce(path);  // the file in the page cache for both
    for (int i = 0; i < Rounds; i++) {
        cat.push_back(catOnce(path));
        list.push_back(listOnce(dir, &count));
    }
    FreePSResourceStorage(1);
    std::filesystem::remove_all(dir);

    if (count != Fonts) {
        fprintf(stderr, "listed %d outlines, expected %d\n", count, Fonts);
        return 1;
    }
    double c = median(cat), l = median(list);
    printf("PSres.upr of %d fonts, %ju bytes; median of %d rounds\n", Fonts, bytes, Rounds);
    printf("  cat PSres.upr            %8.3f ms\n", c);
    printf("  list every FontOutline   %8.3f ms\n", l);
    printf("  ratio list / cat         %8.2f\n", l / c);
    return 0;
}
