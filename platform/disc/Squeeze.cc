#include "Squeeze.h"

#include <cstdint>
#include <functional>
#include <queue>
#include <utility>

namespace {

const int kEndSymbol = 256;
const int kRunEscape = 0x90;
const int kMaxRun = 255;

// The decoder repeats the byte before an escape, so every run starts with
// the byte itself; a literal 0x90 is the escape with count 0 and is never
// part of a run. Runs of two are cheaper written out.
std::vector<int> RunLengthSymbols(const std::vector<unsigned char>& data)
{
    std::vector<int> symbols;
    for (size_t i = 0; i < data.size();) {
        int byte = data[i];
        if (byte == kRunEscape) {
            symbols.push_back(kRunEscape);
            symbols.push_back(0);
            ++i;
            continue;
        }
        size_t run = 1;
        while (i + run < data.size() && data[i + run] == byte && run < kMaxRun)
            ++run;
        symbols.push_back(byte);
        if (run >= 3) {
            symbols.push_back(kRunEscape);
            symbols.push_back(static_cast<int>(run));
        } else if (run == 2) {
            symbols.push_back(byte);
        }
        i += run;
    }
    symbols.push_back(kEndSymbol);
    return symbols;
}

// A child as the decoder's node table holds it: a node index, or a leaf
// -(symbol + 1).
struct Node {
    int child[2];
};

struct Code {
    std::vector<Node> nodes;                      // node 0 is the root
    std::vector<std::vector<bool>> bits;          // per symbol, root first
};

Code BuildCode(const std::vector<int>& symbols)
{
    std::vector<long> counts(kEndSymbol + 1, 0);
    for (int s : symbols)
        ++counts[static_cast<size_t>(s)];

    // Build bottom-up with provisional ids: leaves -(s+1), internal nodes
    // their position in `built`.
    using Entry = std::pair<long, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (int s = 0; s <= kEndSymbol; ++s) {
        if (counts[static_cast<size_t>(s)] > 0)
            queue.push({counts[static_cast<size_t>(s)], -(s + 1)});
    }
    std::vector<Node> built;
    while (queue.size() > 1) {
        Entry a = queue.top();
        queue.pop();
        Entry b = queue.top();
        queue.pop();
        built.push_back(Node{{a.second, b.second}});
        queue.push({a.first + b.first, static_cast<int>(built.size()) - 1});
    }

    Code code;
    code.bits.resize(kEndSymbol + 1);
    if (built.empty())
        return code;  // only the end symbol: no table, no bits

    // Number the nodes from the root down, as the decoder starts at node 0.
    std::vector<int> order{static_cast<int>(built.size()) - 1};
    std::vector<int> index(built.size(), -1);
    index[built.size() - 1] = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        for (int c : built[static_cast<size_t>(order[i])].child) {
            if (c >= 0) {
                index[static_cast<size_t>(c)] = static_cast<int>(order.size());
                order.push_back(c);
            }
        }
    }
    code.nodes.resize(order.size());
    std::vector<std::vector<bool>> paths(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const Node& n = built[static_cast<size_t>(order[i])];
        for (int bit = 0; bit < 2; ++bit) {
            int c = n.child[bit];
            std::vector<bool> path = paths[i];
            path.push_back(bit != 0);
            if (c >= 0) {
                int at = index[static_cast<size_t>(c)];
                code.nodes[i].child[bit] = at;
                paths[static_cast<size_t>(at)] = path;
            } else {
                code.nodes[i].child[bit] = c;
                code.bits[static_cast<size_t>(-(c + 1))] = path;
            }
        }
    }
    return code;
}

void PutWord(std::vector<unsigned char>* out, int value)
{
    uint16_t v = static_cast<uint16_t>(value);
    out->push_back(static_cast<unsigned char>(v & 0xFF));
    out->push_back(static_cast<unsigned char>(v >> 8));
}

} // namespace

std::vector<unsigned char> Squeeze(const std::vector<unsigned char>& data,
                                   const std::string& storedName)
{
    unsigned checksum = 0;
    for (unsigned char c : data)
        checksum = (checksum + c) & 0xFFFF;

    std::vector<int> symbols = RunLengthSymbols(data);
    Code code = BuildCode(symbols);

    std::vector<unsigned char> out;
    PutWord(&out, 0xFF76);
    PutWord(&out, static_cast<int>(checksum));
    out.insert(out.end(), storedName.begin(), storedName.end());
    out.push_back(0);
    PutWord(&out, static_cast<int>(code.nodes.size()));
    for (const Node& n : code.nodes) {
        PutWord(&out, n.child[0]);
        PutWord(&out, n.child[1]);
    }
    if (code.nodes.empty())
        return out;

    // Bits go into each byte from the least significant up.
    int bitPos = 8;
    for (int s : symbols) {
        for (bool bit : code.bits[static_cast<size_t>(s)]) {
            if (bitPos == 8) {
                out.push_back(0);
                bitPos = 0;
            }
            if (bit)
                out.back() = static_cast<unsigned char>(out.back() | 1 << bitPos);
            ++bitPos;
        }
    }
    return out;
}
