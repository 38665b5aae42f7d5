/*
 * Turns orders into text files and back, and numbers new orders from the file names already
 * present. Writing builds the whole text in memory before the file is replaced; reading loads the
 * whole file, then walks it line by line. Both sides rely on fixed columns, so the format in
 * OrderFileText and the limits in OrderLineProduct must change together. No state is kept between
 * calls: numbering scans the directories afresh.
 */
#include "OrderFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CatalogReader.h"
#include "ReplaceFile.h"

const char* const OrderFileDamagedText = "Error processing order";

namespace {

const char* folderName(OrderFolder folder)
{
    return folder == OrderFolder::Pending ? "pend" : "prev";
}

bool blank(const char* line, size_t length)
{
    for (size_t i = 0; i < length; i++)
        if (!isspace(static_cast<unsigned char>(line[i])))
            return false;
    return true;
}

// The next line of [*at, end) without its LF; a last line without one
// counts. False at the end of the text.
bool nextLine(const char** at, const char* end, const char** line, size_t* length)
{
    if (*at >= end)
        return false;
    const char* lf = static_cast<const char*>(memchr(*at, '\n', static_cast<size_t>(end - *at)));
    const char* stop = lf ? lf : end;
    *line = *at;
    *length = static_cast<size_t>(stop - *at);
    *at = lf ? lf + 1 : end;
    return true;
}

} // namespace

std::string OrderDirectory(const std::string& qenDirectory, OrderFolder folder)
{
    return qenDirectory + "/" + folderName(folder);
}

std::string OrderFilePath(const std::string& qenDirectory, OrderFolder folder, unsigned number)
{
    char name[32];
    // The width is only a minimum: 7 gives "pend.007", but 1000 would give "pend.1000", which
    // GetNumericExtension reads as 0.
    snprintf(name, sizeof name, "%s.%03u", folderName(folder), number);
    return OrderDirectory(qenDirectory, folder) + "/" + name;
}

std::string OrderFileText(time_t savedAt, const std::vector<unsigned long>& products)
{
    std::string text = std::to_string(static_cast<long long>(savedAt)) + "\n\n";
    for (unsigned long product : products) {
        char line[32];
        snprintf(line, sizeof line, "  %05lu\n", product);
        text += line;
    }
    return text;
}

int WriteOrderFile(const std::string& path, time_t savedAt,
                   const std::vector<unsigned long>& products)
{
    return ReplaceFileContents(path, OrderFileText(savedAt, products), 0644);
}

unsigned long OrderLineProduct(const char* line, size_t length)
{
    unsigned long product = 0;
    // Stopping at column 7 takes at most five digits, so the sum cannot overflow: "  01234" gives
    // 1234, "  12x45" gives 12.
    for (size_t i = 2; i < length && i < 7 && isdigit(static_cast<unsigned char>(line[i])); i++)
        product = product * 10 + static_cast<unsigned long>(line[i] - '0');
    return product;
}

OrderReadResult ParseOrderFile(const char* text, size_t size, OrderFileContents* order)
{
    *order = OrderFileContents();
    const char* at = text;
    const char* end = text + size;
    const char* line;
    size_t length;

    if (!nextLine(&at, end, &line, &length))
        return OrderReadResult::NoHeader;
    // The line is not NUL-terminated, so strtol gets a copy; text that is no number gives 0 and is
    // not refused.
    order->savedAt = strtol(std::string(line, length).c_str(), nullptr, 10);
    // A text of "123" and one LF fails here, as nothing follows the LF; an order without items
    // passes, since its second line is empty but ended.
    if (!nextLine(&at, end, &line, &length))
        return OrderReadResult::NoHeader;
    order->secondLine.assign(line, length);

    // A blank line would otherwise count as product 0. Other text without digits does add a 0,
    // which OrderedProductNode maps to CD_NULL.
    while (nextLine(&at, end, &line, &length))
        if (!blank(line, length))
            order->products.push_back(OrderLineProduct(line, length));
    return OrderReadResult::Read;
}

OrderReadResult ReadOrderFile(const std::string& path, OrderFileContents* order)
{
    std::string text;
    if (!ReadFileContents(path, &text)) {
        *order = OrderFileContents();
        return OrderReadResult::CannotOpen;
    }
    return ParseOrderFile(text.data(), text.size(), order);
}

uint16_t OrderedProductNode(unsigned long product)
{
    // The range is tested before the cast, which would cut a larger number down to a different
    // product's.
    if (product == 0 || product > UINT32_MAX)
        return CD_NULL;
    return CatalogNode(static_cast<uint32_t>(product));
}

std::string OrderFileErrorText(const std::string& path, int error)
{
    return std::string("Error Processing ") + path + ": " + strerror(error);
}

int GetNumericExtension(const char* name)
{
    size_t length = strlen(name);
    // The length test comes first, as a shorter name would be indexed before its start.
    if (length < 4 || name[length - 4] != '.')
        return 0;
    int value = 0;
    for (const char* p = name + length - 3; *p; p++) {
        if (*p < '0' || *p > '9')
            return 0;
        value = value * 10 + (*p - '0');
    }
    return value;
}

int getBiggestOrderNumber(const char* dir)
{
    struct stat status;
    if (stat(dir, &status) != 0 || !S_ISDIR(status.st_mode))
        return 0;
    DIR* entries = opendir(dir);
    if (!entries)
        return 0;
    int biggest = 0;
    // Names starting with a dot are passed over; others without a numeric ending count as 0 and
    // cannot raise the maximum.
    while (struct dirent* entry = readdir(entries))
        if (entry->d_name[0] != '.')
            biggest = std::max(biggest, GetNumericExtension(entry->d_name));
    closedir(entries);
    return biggest;
}

// Order files have three-digit numbers, and 1000 stands for all orders
// together: past 999 there is no number to give.
uint16_t getNewOrderNumber(const std::string& dir)
{
    // Both folders share one number range: with pend.003 and prev.007 the next order is 8, and
    // gaps are not filled.
    int biggest = std::max(getBiggestOrderNumber((dir + "/prev").c_str()),
                           getBiggestOrderNumber((dir + "/pend").c_str()));
    if (biggest >= 999)
        return 0;
    return static_cast<uint16_t>(biggest + 1);
}
