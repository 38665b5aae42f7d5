#ifndef PRODUCTWINDOW_H
#define PRODUCTWINDOW_H

#include "MsgWindow.h"

class ProductList;

// The window of one set, named after it, holding its product list. Closing
// only hides it; opening the set again brings the same window back.
class ProductWindow : public MsgWindow {
  public:
    ProductWindow(unsigned long code, const char* name);
    ~ProductWindow() override;
    const char* typeName() override { return "ProductWindow"; }

    void manage() override;
    void unmanage() override;
    void delete_window() override;

    // Places the window beside the window that holds w (the list that opens
    // the set): the free place on the screen nearest to its right, so that it
    // covers neither that window nor any other the program shows. With no
    // such place, 20 pixels right of and below w's window.
    void position(Widget w);
    // Hide and show the window without changing whether it counts as open.
    void unmap();
    void map();

    ProductList* list() const { return _list; }
    unsigned long code() const { return _code; }

  protected:
    Widget createWorkArea(Widget form) override;

  private:
    ProductList* _list;
    unsigned long _code;
    bool _managed;
};

#endif
