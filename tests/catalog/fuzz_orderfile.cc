// Feeds arbitrary bytes to the order-file reader: whatever it accepts must
// write back as a file that reads the same products.
#include "OrderFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 1 << 16)
        return 0;
    OrderFileContents order;
    if (ParseOrderFile(reinterpret_cast<const char*>(data), size, &order) != OrderReadResult::Read)
        return 0;
    for (unsigned long product : order.products)
        if (product > 99999)
            __builtin_trap();
    std::string text = OrderFileText(order.savedAt, order.products);
    OrderFileContents again;
    if (ParseOrderFile(text.data(), text.size(), &again) != OrderReadResult::Read ||
        again.products != order.products || again.savedAt != order.savedAt)
        __builtin_trap();
    return 0;
}
