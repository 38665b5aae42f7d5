#ifndef OPENORDERS_H
#define OPENORDERS_H

#include <Xm/Xm.h>

#include <string>
#include <vector>

#include "UIComponent.h"

class ScrollingList;

// "Open an Order": the saved order files of the per-user directory, pending
// or processed, one of which opens in the order window (pending) or the
// previous-order window (processed); pending orders can be deleted. It also
// gathers every ordered item of every order file into the previous-order
// window, which is how the main window installs ordered products.
// One per process, held by the main window.
class OpenOrders : public UIComponent {
  public:
    explicit OpenOrders(const char* name);
    ~OpenOrders() override;
    const char* typeName() override { return "OpenOrders"; }

    // Builds the dialog on the main window; again when its widget is gone.
    void initialize();
    // Reads both order directories and shows the pending orders.
    void initializeLists();

    // The order-file names of a directory, sorted by their bytes; none when
    // it is not a directory that can be read.
    static std::vector<std::string> getCurrentOrders(const std::string& directory);
    // The paths "<directory>/<name>" of its order files, in directory order.
    static std::vector<std::string> getOrderedFiles(const std::string& directory);
    // "pend.NNN" or "prev.NNN" (the two prefixes may mix, as in "prnd.007").
    static bool isOrderFileName(const char* name);

    void open();
    void openpend();
    void openprev();
    // Every item of every order file, sorted by product number, in the
    // previous-order window as order 1000, "[All Orders]".
    void openall();
    void del();
    void cancel();
    void toggle(Widget toggle);
    void setButtonState();
    // An order has just become processed: "Previous orders" can be chosen.
    void processedOrderExists();

    static void unmapqen();
    // Three-way comparisons: of two names by their bytes, of two gathered
    // items by product number.
    static int compareOrderNames(const std::string& a, const std::string& b);
    static int compareOrderItems(unsigned long a, unsigned long b);

    ScrollingList* list() const { return _list; }
    bool pendingShown() const;

  private:
    enum class Which { Pending, Processed };

    void createWorkArea();
    void show(Which which);
    // The selected row's name, or "" without a selection.
    std::string selectedName() const;
    // Reads an order file's product numbers; false (and the error shown)
    // when it cannot be read.
    bool readOrder(const std::string& path, std::vector<unsigned long>* products);
    bool readSelected(bool pending, unsigned* number, std::vector<unsigned long>* products);
    void showError(const std::string& text);
    Widget okButton() const;

    static void openCallback(Widget, XtPointer clientData, XtPointer);
    static void cancelCallback(Widget, XtPointer clientData, XtPointer);
    static void deleteCallback(Widget, XtPointer clientData, XtPointer);
    static void toggleCallback(Widget w, XtPointer clientData, XtPointer);
    static void setButtonStateCallback(Widget, XtPointer clientData, XtPointer);

    Widget _label;
    Widget _radiobox;
    Widget _pend;
    Widget _prev;
    Widget _delete;
    ScrollingList* _list;
    std::vector<std::string> _pendNames;
    std::vector<std::string> _prevNames;
};

#endif
