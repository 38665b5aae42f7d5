/*
 * Turns the node list into catalog text of keyword and value lines, one block per node in list
 * order, closed by an end line.
 */
#include "CatalogWriter.h"

std::string CatalogDescriptionText(const std::vector<DiscNode>& nodes, const char* lineEnd)
{
    std::string out;
    auto line = [&](const char* keyword, const std::string& value) {
        out += keyword;
        out += ' ';
        out += value;
        out += lineEnd;
    };
    line("vorel-catalog", "1");
    line("nodes", std::to_string(nodes.size()));
    for (const DiscNode& node : nodes) {
        line("node", std::to_string(node.code));
        line("kind", std::to_string(node.kind));
        line("type", std::to_string(node.type));
        line("accessible", std::to_string(node.accessible));
        line("name", node.name);
        line("dir", node.dir);
        line("file", node.file);
        // The count goes ahead of the member lines and matches their number, as both come from
        // node.members.
        line("members", std::to_string(node.members.size()));
        for (uint32_t member : node.members)
            line("member", std::to_string(member));
    }
    out += "end";
    out += lineEnd;
    return out;
}
