// Order files: the one place that writes and reads their format. Each file
// holds the time it was saved ("%ld"), an empty line, then one line
// "  %05d" per ordered product, every line ended by LF. Pending orders are
// <per-user directory>/pend/pend.NNN, processed ones prev/prev.NNN; the
// request list's "curorder" uses the same lines.
#ifndef CATALOG_ORDERFILE_H
#define CATALOG_ORDERFILE_H

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

enum class OrderFolder { Pending, Processed };

// Order numbers that name a file; 1000 stands for every order at once.
const unsigned MaxOrderNumber = 999;

// <qenDirectory>/pend or <qenDirectory>/prev.
std::string OrderDirectory(const std::string& qenDirectory, OrderFolder folder);
// <qenDirectory>/pend/pend.NNN or <qenDirectory>/prev/prev.NNN ("%03d").
std::string OrderFilePath(const std::string& qenDirectory, OrderFolder folder, unsigned number);

// Order numbering. "pend.007" gives 7; a name without a '.' and three digits
// at its end gives 0.
int GetNumericExtension(const char* name);
// The largest number of the order files in the directory; 0 when it holds
// none or is not a directory.
int getBiggestOrderNumber(const char* dir);
// The number for a new order: one more than the largest in the pend and
// prev directories, or 0 when 999, the last three-digit number, is already
// taken.
uint16_t getNewOrderNumber(const std::string& qenDirectory);

// The whole text of an order file.
std::string OrderFileText(time_t savedAt, const std::vector<unsigned long>& products);
// Rewrites the file whole (a temporary name in its folder, then a rename):
// 1, or 0 with errno saying why and the old file left as it was.
int WriteOrderFile(const std::string& path, time_t savedAt,
                   const std::vector<unsigned long>& products);

struct OrderFileContents {
    long savedAt = 0;          // line 1; kept, not used
    std::string secondLine;    // line 2 without its line end; kept, not used
    std::vector<unsigned long> products;  // the item lines, in file order
};

enum class OrderReadResult {
    Read,
    CannotOpen,  // errno says why
    NoHeader     // line 1 or line 2 is missing: OrderFileDamagedText
};

OrderReadResult ReadOrderFile(const std::string& path, OrderFileContents* order);
OrderReadResult ParseOrderFile(const char* text, size_t size, OrderFileContents* order);
// The product number of an item line: the decimal digits among the five
// characters after the two leading blanks, up to the first non-digit; 0
// when there is none. What follows those five characters is ignored.
unsigned long OrderLineProduct(const char* line, size_t length);

// The catalog node of a product number read from an order file, or CD_NULL.
// 0 names the catalog itself, never a product: it comes from a damaged line
// or from an item that was already discontinued when it was ordered.
uint16_t OrderedProductNode(unsigned long product);

// Shown when an order file lacks its two header lines.
extern const char* const OrderFileDamagedText;
// "Error Processing <path>: <reason>", the text of every file failure.
std::string OrderFileErrorText(const std::string& path, int error);

#endif
