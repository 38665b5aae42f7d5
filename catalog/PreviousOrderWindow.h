#ifndef PREVIOUSORDERWINDOW_H
#define PREVIOUSORDERWINDOW_H

#include <Xm/Xm.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MsgWindow.h"

class OrderPrinter;
class ScrollingList;
class SetItem;

// The items of one processed order, or of every saved order together
// ("[All Orders]"), with the sets and packages among them opened level by
// level, and their installation from the disc into the font and software
// directories (OrderInstallRun). One per process, made on first use and refilled for each
// use: clearList, initializeList, orderNumber, blockmanage.
class PreviousOrderWindow : public MsgWindow {
  public:
    // The order number that stands for every saved order at once.
    static constexpr uint16_t AllOrders = 1000;
    // Entries of the set stack; entry 0 is the order's own level.
    static constexpr int StackSize = 10;

    explicit PreviousOrderWindow(const char* name);
    ~PreviousOrderWindow() override;
    const char* typeName() override { return "PreviousOrderWindow"; }

    // Empties both lists.
    void clearList();
    // The order's product numbers; a number without a product shows as
    // discontinued.
    void initializeList(const unsigned long* codes, int count);
    // Shows the order's own rows again.
    void reinitializeList();
    // Stores the number and titles the window after it.
    void orderNumber(uint16_t number);
    // Fills the destination fields and shows the order's own rows.
    void blockmanage() override;
    void delete_window() override;

    // Opens the selected set or package, or goes back up from "[..]".
    void openSet();
    // Installs the selected rows (all 0) or every row (all 1).
    void install(int all);
    void setButtonState();
    void print();

    uint16_t number() const { return _number; }
    int level() const { return _level; }
    ScrollingList* list() const { return _list; }

  protected:
    Widget createWorkArea(Widget parent) override;

  private:
    Widget createButtons(Widget form, Widget bottom);
    ScrollingList* createList(Widget form, const char* name, Widget label, Widget bottom,
                              unsigned char policy);
    void showRows(const std::vector<std::string>& rows);
    std::vector<int> selectedIndexes() const;
    void showMembers(uint16_t node);
    void destinations(std::string* fonts, std::string* software) const;
    bool takeFirstListing(int index);
    void close();

    static void installCallback(Widget, XtPointer clientData, XtPointer);
    static void installAllCallback(Widget, XtPointer clientData, XtPointer);
    static void openSetCallback(Widget, XtPointer clientData, XtPointer);
    static void printCallback(Widget, XtPointer clientData, XtPointer);
    static void closeCallback(Widget, XtPointer clientData, XtPointer);
    static void setButtonStateCallback(Widget, XtPointer clientData, XtPointer);

    std::unique_ptr<OrderPrinter> _printer;
    ScrollingList* _list;
    ScrollingList* _installedList;
    Widget _fontsDestTF;
    Widget _softwareDestTF;
    Widget _install;
    Widget _installAll;
    Widget _openSet;
    Widget _print;
    Widget _close;

    // The order's own rows: one item per product number, and the numbers
    // as they were read.
    std::vector<std::unique_ptr<SetItem>> _items;
    std::vector<unsigned long> _codes;
    // The rows of the list as shown (the order's or a set's, with "[..]"):
    // the list widget is filled from them and never read back.
    std::vector<std::string> _shown;
    // The rows listed as installed: {the set shown (CD_NULL for the
    // order's own rows), the row's place}.
    std::set<std::pair<uint16_t, int>> _listed;
    int _level;
    uint16_t _stack[StackSize];
    uint16_t _number;
};

#endif
