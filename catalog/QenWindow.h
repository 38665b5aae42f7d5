#ifndef QENWINDOW_H
#define QENWINDOW_H

#include <Xm/Xm.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CatalogReader.h"
#include "MenuWindow.h"

class ProductList;
class ScrollingList;
class SetItem;

// The catalog program's main window: the catalog list on the left, the
// request list on the right. Its buttons, menus, the request list's file
// and the windows opened from it come with the main window's own work; the
// places for them are marked below.
class QenWindow : public MenuWindow {
  public:
    explicit QenWindow(const char* name);
    ~QenWindow() override;
    const char* typeName() override { return "QenWindow"; }
    void initialize() override;

    virtual void extendedSelection();
    virtual void map(XEvent* event);

    ProductList* catalogList() const { return _catalogList; }
    // The requested items, their strings and pairs; no widgets of its own.
    ProductList* requestList() const { return _requestList; }
    // The widget that shows the request list.
    ScrollingList* requestListWidget() const { return _list; }

    // Adds rows at the end of the request list widget.
    void appendRequestRows(const std::vector<std::string>& rows);
    // Takes every requested item that the product `code` contains out of the
    // request list; their numbered list ("%3d. %s\n" each), or "" for none.
    std::string itemIsParentOfListItem(unsigned long code);
    // 1 when the product `code` is `target` or holds it at any depth.
    int searchForCode(unsigned long code, unsigned long target);
    void setButtonState();
    // The request list as restored at start-up: marked as adding marks it.
    void initializeList(const unsigned long* codes, int count);
    // Preview of a font item: the font previewer's place.
    void previewFont(Widget reference, SetItem* item);

  protected:
    Widget createWorkArea(Widget parent) override;
    // The window manager's close does nothing: File > Exit ends the program.
    void closeRequested() override {}
    void createMenuPanes() override {}

  private:
    static void mapCallback(Widget, XtPointer clientData, XEvent* event, Boolean*);
    static void extendedSelectionCallback(Widget, XtPointer clientData, XtPointer);
    Widget createCatalogPanel(Widget form);
    Widget createRequestPanel(Widget form);

    uint16_t _root;
    CDInfo _rootInfo;
    ProductList* _catalogList;
    ProductList* _requestList;
    ScrollingList* _list;
};

extern QenWindow* qenwindow;

#endif
