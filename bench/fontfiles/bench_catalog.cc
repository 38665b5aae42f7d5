// Opening a catalog description of 20,000 nodes, the sample disc's shape at
// scale: a root over about 400 sets of 49 font items each, plus a few hundred
// more sets of sets and packages.
// - In a fresh process: opencatalog (the library's reader as a program that
//   opens the description and counts its nodes) against awk counting the
//   node records of the same file.
// - Warm, in-process: CatalogOpen against reading the same bytes into memory
//   and counting the node records there.
#include "BenchKit.h"
#include "CatalogReader.h"
#include "CatalogWriter.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::vector<DiscNode> MakeNodes(size_t total)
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

// The awk program's work, in-process: the file's bytes into memory, then
// the lines that begin a node record counted.
size_t CountNodeRecords(const std::string& path)
{
    std::string text = bench::ReadFile(path);
    size_t count = 0;
    const char* end = text.data() + text.size();
    for (const char* line = text.data(); line < end;) {
        const char* stop = static_cast<const char*>(memchr(line, '\n', size_t(end - line)));
        if (!stop)
            stop = end;
        count += stop - line > 5 && memcmp(line, "node ", 5) == 0;
        line = stop + 1;
    }
    return count;
}

} // namespace

int main()
{
    using namespace bench;
    const size_t total = 20000;
    ScratchDirectory scratch("catalog");
    const std::string description = scratch.path() + "/cdrom.des";
    WriteFile(description, CatalogDescriptionText(MakeNodes(total), "\n"));

    const std::string opencatalog = BuiltProgram("opencatalog");
    const std::vector<std::string> awk = {"awk", "/^node /{n++} END{print n}", description};
    const std::string oursCount = scratch.path() + "/ours.txt";
    const std::string awkCount = scratch.path() + "/awk.txt";
    MustRun({opencatalog, description}, oursCount);
    MustRun(awk, awkCount);
    if (ReadFile(oursCount) != std::to_string(total) + "\n" || ReadFile(awkCount) != ReadFile(oursCount))
        Fail("the reader and awk do not count " + std::to_string(total) + " nodes");

    Comparison fresh("Catalog description of 20,000 nodes, opened in a fresh process",
                     {"opencatalog", [&] { MustRun({opencatalog, description}); }},
                     {"awk counting the node records", [&] { MustRun(awk); }}, 3.0);
    fresh.run(21);
    fresh.report("opencatalog checks every record, sorts the codes, resolves the members and "
                 "looks for cycles; awk counts lines");

    Comparison warm("Catalog description of 20,000 nodes, opened warm in-process",
                    {"CatalogOpen",
                     [&] {
                         int fd = open(description.c_str(), O_RDONLY);
                         uint16_t opened = CatalogOpen(fd, 0);
                         close(fd);
                         if (opened == CD_NULL)
                             Fail("the description did not open");
                     }},
                    {"read into memory, node records counted", [&] {
                         if (CountNodeRecords(description) != total)
                             Fail("the node records were miscounted");
                     }});
    warm.run(31, 3);
    warm.report();
    CatalogClose();
    return 0;
}
