// Arbitrary names as entries of the order directories: a name taken for an
// order file has the number the windows read from it, every number read is
// one an order file can have, and the name made for a number is taken back
// with that number.
#include "OpenOrders.h"
#include "OrderFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 4096)
        return 0;
    std::string name(reinterpret_cast<const char*>(data), size);
    name = name.substr(0, name.find('\0'));
    int number = GetNumericExtension(name.c_str());
    if (number < 0 || number > static_cast<int>(MaxOrderNumber))
        __builtin_trap();
    if (OpenOrders::isOrderFileName(name.c_str()) &&
        static_cast<unsigned long>(number) != strtoul(name.c_str() + 5, nullptr, 10))
        __builtin_trap();

    if (size >= 2) {
        unsigned made = (data[0] | data[1] << 8) % (MaxOrderNumber + 1);
        for (OrderFolder folder : {OrderFolder::Pending, OrderFolder::Processed}) {
            std::string path = OrderFilePath("/q", folder, made);
            std::string file = path.substr(path.rfind('/') + 1);
            if (!OpenOrders::isOrderFileName(file.c_str()) ||
                GetNumericExtension(file.c_str()) != static_cast<int>(made))
                __builtin_trap();
        }
    }
    return 0;
}
