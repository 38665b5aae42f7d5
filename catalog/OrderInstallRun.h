// One press of Install or Install all in the previous-order window: the
// chosen rows' trees go from the disc into the fonts and software
// directories, and then the directories are made known.
#ifndef CATALOG_ORDERINSTALLRUN_H
#define CATALOG_ORDERINSTALLRUN_H

#include <X11/Intrinsic.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A row chosen for installation.
struct OrderInstallRow {
    unsigned long code; // its product code, whose tree is marked
    uint16_t node;      // the node installed, or CD_NULL for none
    std::string text;   // its row text
    int index;          // its place in the list shown
};

// Marks the rows' trees, asks first when more than ten single items are not
// in their destinations yet, installs row by row until one fails (told in
// an error dialog on `parent`) or Cancel is pressed in the progress dialog,
// and calls `installed` for each row that went in. Whatever ended the rows,
// the setup remembers the destinations that received something, PSres.upr,
// fonts.dir and fonts.alias of the fonts directory are rebuilt when fonts
// went in, the progress dialog goes down and the marks are cleared.
void InstallOrderedRows(Widget parent, const std::vector<OrderInstallRow>& rows,
                        const std::string& fonts, const std::string& software,
                        const std::function<void(const OrderInstallRow&)>& installed);

#endif
