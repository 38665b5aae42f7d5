// Opening a catalog description of 20,000 nodes, and looking every code up.
// The description has the sample disc's shape: a root over 400 sets of 49
// font items each, plus a few hundred more sets of sets and packages.
#include "CatalogReader.h"
#include "CatalogWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<DiscNode> makeNodes(size_t total)
{
    std::vector<DiscNode> nodes;
    DiscNode root;
    root.kind = CD_SET_OF_SETS;
    root.name = "[Vorel Type Library]";
    nodes.push_back(root);
    for (uint32_t set = 1; nodes.size() + 50 <= total - 200; ++set) {
        DiscNode family;
        family.code = set * 100;
        family.kind = CD_SET_OF_ITEMS;
        family.name = "Family " + std::to_string(set);
        for (uint32_t i = 1; i < 50; ++i)
            family.members.push_back(set * 100 + i);
        nodes[0].members.push_back(family.code);
        nodes.push_back(family);
        for (uint32_t i = 1; i < 50; ++i) {
            DiscNode font;
            font.code = set * 100 + i;
            font.kind = CD_ITEM;
            font.type = CD_TYPE_FONT;
            font.name = "Family " + std::to_string(set) + " Face " + std::to_string(i);
            font.dir = "/DATA/FONTS";
            font.file = "F" + std::to_string(font.code) + ".PF_";
            nodes.push_back(font);
        }
    }
    for (uint32_t extra = 0; nodes.size() < total; ++extra) {
        DiscNode group;
        group.code = 9000000 + extra;
        group.kind = extra % 2 ? CD_SET_OF_SETS : CD_PACKAGE;
        group.name = "Collection " + std::to_string(extra);
        for (uint32_t k = 0; k < 8; ++k)
            group.members.push_back(((extra * 7 + k) % 400 + 1) * 100 + (extra % 2 ? 0 : 1 + k));
        nodes[0].members.push_back(group.code);
        nodes.push_back(group);
    }
    return nodes;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main()
{
    std::vector<DiscNode> nodes = makeNodes(20000);
    std::string text = CatalogDescriptionText(nodes, "\n");
    char path[] = "/tmp/bench-catalog-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        perror("bench_fontfiles_catalog");
        return 1;
    }
    close(fd);

    const int runs = 30;
    std::vector<double> opens, lookups;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        fd = open(path, O_RDONLY);
        uint16_t result = CatalogOpen(fd, 0);
        close(fd);
        opens.push_back(millisecondsSince(start));
        if (result == CD_NULL) {
            fprintf(stderr, "bench_fontfiles_catalog: the description did not open\n");
            unlink(path);
            return 1;
        }
        start = std::chrono::steady_clock::now();
        size_t found = 0;
        for (const DiscNode& node : nodes)
            found += CatalogNode(node.code) != CD_NULL;
        lookups.push_back(millisecondsSince(start));
        if (found != nodes.size()) {
            fprintf(stderr, "bench_fontfiles_catalog: lookups missed nodes\n");
            unlink(path);
            return 1;
        }
    }
    unlink(path);
    std::sort(opens.begin(), opens.end());
    std::sort(lookups.begin(), lookups.end());
    printf("CatalogOpen of %zu nodes (%zu bytes): median %.2f ms, best %.2f ms, worst %.2f ms "
           "(%d runs; target well under 100 ms)\n",
           nodes.size(), text.size(), opens[runs / 2], opens.front(), opens.back(), runs);
    printf("CatalogNode over all %zu codes: median %.3f ms (%.0f ns a lookup)\n", nodes.size(),
           lookups[runs / 2], lookups[runs / 2] * 1e6 / static_cast<double>(nodes.size()));
    return 0;
}
