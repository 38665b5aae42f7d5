// Fuzzing the agent's reading of context input and of set-up messages: the
// input is cut where its first byte says, scanned, and every sequence found
// is rewritten with names for every index. Inputs are bounded so that every
// run ends; the scanner visits each object of a sequence once. Seeds are in
// fuzz_dpsagent_scanner_seeds/.
#include "InputScanner.h"
#include "Wire.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 16))
        return 0;
    size_t cut = data[0] % size;
    dpsagent::InputScanner scanner;
    std::vector<dpsagent::InputScanner::Piece> pieces;
    scanner.scan(reinterpret_cast<const char*>(data), cut, &pieces);
    scanner.scan(reinterpret_cast<const char*>(data) + cut, size - cut, &pieces);
    std::string name = "n";
    auto names = [&](uint32_t index) -> const std::string* { return index % 3 ? &name : nullptr; };
    for (const auto& piece : pieces) {
        std::string out;
        if (piece.kind == dpsagent::InputScanner::Piece::Sequence)
            dpsagent::InputScanner::rewriteSequence(piece.bytes, names, &out);
        else if (piece.kind == dpsagent::InputScanner::Piece::UserNameToken)
            dpsagent::InputScanner::rewriteToken(piece.bytes, names);
    }
    dpsagent::SetupRequest setup;
    size_t used = 0;
    std::string problem;
    dpsagent::parseSetup(data, size, &setup, &used, &problem);
    return 0;
}
