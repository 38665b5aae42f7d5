// The squeezed-entry decompressor: hand-made files for its edge cases, and
// round trips through the sample disc's encoder.
#include "Squeeze.h"
#include "InstalledFixtures.h"
#include "Unsqueeze.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

namespace {

using Bytes = std::vector<unsigned char>;

const int kEnd = 256;
int Leaf(int symbol) { return -(symbol + 1); }

// A squeezed file from a node table written out by hand; each symbol of
// `symbols` is coded by its path in that table, bits from the low end of
// each byte.
struct Fixture {
    int magic = 0xFF76;
    int checksum = 0;
    int count = -1;  // the node count written; -1: the table's size
    std::vector<std::pair<int, int>> nodes;
    std::vector<int> symbols;
    std::vector<int> rawBits = {};  // written after the symbols' codes
};

bool PathTo(const std::vector<std::pair<int, int>>& nodes, int node, int symbol,
            std::vector<int>* path)
{
    if (node < 0 || node >= static_cast<int>(nodes.size()) || path->size() > 16)
        return false;
    for (int bit = 0; bit < 2; ++bit) {
        int child = bit ? nodes[static_cast<size_t>(node)].second : nodes[static_cast<size_t>(node)].first;
        path->push_back(bit);
        if (child == Leaf(symbol) || (child >= 0 && PathTo(nodes, child, symbol, path)))
            return true;
        path->pop_back();
    }
    return false;
}

Bytes Build(const Fixture& f)
{
    Bytes out;
    auto word = [&out](int v) {
        out.push_back(static_cast<unsigned char>(v & 0xFF));
        out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    };
    word(f.magic);
    word(f.checksum);
    for (char c : std::string("entry.txt"))
        out.push_back(static_cast<unsigned char>(c));
    out.push_back(0);
    word(f.count >= 0 ? f.count : static_cast<int>(f.nodes.size()));
    for (auto& n : f.nodes) {
        word(n.first);
        word(n.second);
    }
    std::vector<int> bits;
    for (int symbol : f.symbols) {
        std::vector<int> path;
        if (!PathTo(f.nodes, 0, symbol, &path))
            ADD_FAILURE() << "no code for symbol " << symbol;
        bits.insert(bits.end(), path.begin(), path.end());
    }
    bits.insert(bits.end(), f.rawBits.begin(), f.rawBits.end());
    int bitPos = 8;
    for (int bit : bits) {
        if (bitPos == 8) {
            out.push_back(0);
            bitPos = 0;
        }
        out.back() = static_cast<unsigned char>(out.back() | bit << bitPos++);
    }
    return out;
}

int Checksum(const std::string& text)
{
    return std::accumulate(text.begin(), text.end(), 0,
                           [](int sum, char c) { return (sum + static_cast<unsigned char>(c)) & 0xFFFF; });
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

// Four two-bit codes: 'A', the escape, a count and the end.
std::vector<std::pair<int, int>> Table(int count)
{
    return {{1, 2}, {Leaf('A'), Leaf(0x90)}, {Leaf(count), Leaf(kEnd)}};
}

// As many nodes as the count says: node 0 codes 'A' and the end, every
// other node is a leaf pair that nothing reaches.
std::vector<std::pair<int, int>> FullTable(int count)
{
    std::vector<std::pair<int, int>> nodes(static_cast<size_t>(count), {Leaf('B'), Leaf('B')});
    nodes[0] = {Leaf('A'), Leaf(kEnd)};
    return nodes;
}

struct Case {
    const char* what;
    Fixture fixture;
    int result;
    bool outputMade;
    std::string output;
};

TEST(Unsqueeze, HandMadeFiles)
{
    const Case cases[] = {
        {"no nodes: nothing", {0xFF76, 0, -1, {}, {}}, 0, true, ""},
        {"a run", {0xFF76, Checksum("AAAAA"), -1, Table(5), {'A', 0x90, 5, kEnd}}, 0, true, "AAAAA"},
        {"count one repeats once", {0xFF76, Checksum("AA"), -1, Table(1), {'A', 0x90, 1, kEnd}}, 0, true, "AA"},
        {"escaped 0x90", {0xFF76, Checksum("A\x90"), -1, Table(0), {'A', 0x90, 0, kEnd}}, 0, true, "A\x90"},
        {"literal 0x90 keeps the run byte",
         {0xFF76, Checksum("A\x90" "AA"), -1, {{1, 2}, {Leaf('A'), Leaf(0x90)}, {3, 4}, {Leaf(0), Leaf(kEnd)}, {Leaf(3), Leaf(3)}},
          {'A', 0x90, 0, 0x90, 3, kEnd}},
         0, true, "A\x90" "AA"},
        {"bad magic", {0x1234, 0, -1, Table(5), {'A', kEnd}}, -1, false, ""},
        {"node count past 256", {0xFF76, 0, 257, Table(5), {}}, -1, false, ""},
        {"a full table of 257 nodes", {0xFF76, 0, -1, FullTable(257), {}, {0, 1}}, -1, false, ""},
        {"a full table of 256 nodes", {0xFF76, Checksum("A"), -1, FullTable(256), {'A', kEnd}},
         0, true, "A"},
        {"negative node count", {0xFF76, 0, -2 & 0xFFFF, Table(5), {}}, -1, false, ""},
        {"node table cut short", {0xFF76, 0, 5, Table(5), {}}, -1, false, ""},
        {"wrong checksum", {0xFF76, Checksum("AAAAA") + 1, -1, Table(5), {'A', 0x90, 5, kEnd}}, -1, true, "AAAAA"},
        {"child past the table",
         {0xFF76, Checksum("A"), -1, {{1, 7}, {Leaf('A'), Leaf(kEnd)}}, {'A'}, {1}}, -1, true, "A"},
        {"symbol above the end", {0xFF76, Checksum("A"), -1, {{Leaf('A'), Leaf(300)}}, {'A', 300}}, -1, true, "A"},
        {"escape at the end of data", {0xFF76, Checksum("A"), -1, Table(5), {'A', 0x90, kEnd}}, -1, true, "A"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string in = dir / "in.sq";
        std::string out = dir / "out";
        unlink(out.c_str());
        WriteBytes(in, Build(c.fixture));
        EXPECT_EQ(unsqueeze(in.c_str(), out.c_str()), c.result) << c.what;
        EXPECT_EQ(Exists(out), c.outputMade) << c.what;
        if (c.outputMade) {
            EXPECT_EQ(ReadWholeFile(out), c.output) << c.what;
        }
    }
}

TEST(Unsqueeze, InputEndingWithoutEndSymbolStopsCleanly)
{
    // Four two-bit codes fill the only byte of the stream exactly.
    Fixture f{0xFF76, Checksum("ABCD"), -1, {{1, 2}, {Leaf('A'), Leaf('B')}, {Leaf('C'), Leaf('D')}},
              {'A', 'B', 'C', 'D'}};
    TempDir dir;
    WriteBytes(dir / "in", Build(f));
    EXPECT_EQ(unsqueeze((dir / "in").c_str(), (dir / "out").c_str()), 0);
    EXPECT_EQ(ReadWholeFile(dir / "out"), "ABCD");
}

TEST(Unsqueeze, MissingFilesFail)
{
    TempDir dir;
    EXPECT_EQ(unsqueeze((dir / "none").c_str(), (dir / "out").c_str()), -1);
    WriteBytes(dir / "in", Build(Fixture{0xFF76, 0, -1, {}, {}}));
    EXPECT_EQ(unsqueeze((dir / "in").c_str(), (dir / "no/such/out").c_str()), -1);
}

TEST(Unsqueeze, RoundTripsTheDiscEncoder)
{
    std::vector<Bytes> inputs;
    std::string afm = ReadWholeFile(UrwAfm("NimbusSans-Regular"));
    inputs.emplace_back(afm.begin(), afm.end());
    inputs.emplace_back();
    inputs.push_back(Bytes(1000, 'x'));               // runs longer than a count can say
    inputs.push_back(Bytes(600, 0x90));               // escapes only
    Bytes every(256 * 3);
    for (size_t i = 0; i < every.size(); ++i)
        every[i] = static_cast<unsigned char>(i / 3);  // every byte value, in threes
    inputs.push_back(every);
    inputs.push_back(Bytes{'q'});

    TempDir dir;
    for (const Bytes& input : inputs) {
        Bytes squeezed = Squeeze(input, "data.bin");
        WriteBytes(dir / "in.sq", squeezed);
        ASSERT_EQ(unsqueeze((dir / "in.sq").c_str(), (dir / "out").c_str()), 0) << input.size();
        std::string out = ReadWholeFile(dir / "out");
        EXPECT_EQ(Bytes(out.begin(), out.end()), input) << input.size();
    }
    // The text of a metrics file shrinks, or the disc would not bother.
    EXPECT_LT(Squeeze(inputs[0], "x.afm").size(), afm.size() * 2 / 3);
}

} // namespace
