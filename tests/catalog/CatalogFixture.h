// The catalog program started in the test's own process on a small catalog
// written for the tests, and helpers over its lists. For test programs that
// link the catalog library, whose application object and main window are
// made during static initialisation as in qen.
#ifndef TESTS_CATALOG_CATALOGFIXTURE_H
#define TESTS_CATALOG_CATALOGFIXTURE_H

#include "CatalogTest.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Manifest.h"

class ProductList;

// Codes show as "%03d-%02d": the set 100 is 001-00, its first font 001-01.
std::vector<DiscNode> TestCatalog();
// Sans Bold Oblique comes only with its family; the whole library is not
// sold as one product.
extern const char* const TestOnlySets;

// Writes the test catalog as the disc in <tree>/disc and as the user's copy
// (user 1000, installed version 4.1, and `preferences`, resource lines of the
// user's own), then runs qen's start-up on it. Once a process; files put
// into the per-user directory before are read by it.
void StartOnTestCatalog(const UserTree& tree, const std::string& preferences = "");
// The same with a catalog of the test's own.
void StartOnCatalog(const UserTree& tree, const std::vector<DiscNode>& catalog,
                    const char* onlySets, const std::string& preferences = "");
// The same on the disc the test wrote in <tree>/disc (in either layout),
// whose catalog is `catalog`.
void StartOnDisc(const UserTree& tree, const std::vector<DiscNode>& catalog,
                 const std::string& preferences = "");

// The toolkit with qen's fallback resources and no start-up, its shell
// hidden and realized as start-up leaves it; once per process.
void StartHiddenToolkit();

XtAppContext App();
Widget Top();

// The texts of a list's items, or of its selected items.
std::vector<std::string> ListRows(Widget list);
std::vector<std::string> SelectedListRows(Widget list);
// The main window's request list widget, found by name, and its rows.
Widget RequestListWidget();
std::vector<std::string> RequestRows();
// The request marks (requested, subset) of the node of a product code.
uint32_t RequestMarks(uint32_t code);

// Selects the rows of these texts, as clicks with Ctrl held would, and then
// tells the list as the last click does.
void SelectListRows(Widget list, const std::vector<std::string>& rows);
// The same by places in the list, 1 for the first row.
void SelectListPositions(Widget list, const std::vector<int>& positions);
void SelectRows(ProductList* list, const std::vector<std::string>& rows);
// The product list's toggle between names and numbers, found by name.
Widget SortToggle(ProductList* list);
// Presses the product list's button and returns the messages of the
// warnings it raised, which are then dismissed.
std::vector<std::string> PressListButton(ProductList* list, const char* button);
// The set window of a member of the main window's catalog list, opened as
// a double click opens it.
ProductList* OpenSet(const char* name);
// Adds the rows of a set (or of the catalog list, for "") to the request
// list with Add to Order.
void AddToOrder(const char* set, const std::vector<std::string>& rows);
void EmptyRequestList();

// A field and its label share their name: the text field of that name.
Widget TextField(Widget dialog, const char* name);

// The title and message of the shown message dialog of that name, which is
// then dismissed with OK; "" when none is shown.
std::string TakeShownDialog(const char* name);
std::string TakeShownInformation();

#endif
