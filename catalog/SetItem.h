#ifndef SETITEM_H
#define SETITEM_H

#include <cstdint>

class ProductWindow;

// A handle on one catalog node. The accessors read the node's record afresh
// at every call, so they see the current marks.
class SetItem {
  public:
    explicit SetItem(uint16_t node);
    virtual ~SetItem();

    // New copies (delete[]) or null when the node has no record. The name
    // loses enclosing square brackets.
    char* get_name();
    int get_type();
    int get_members();
    unsigned long get_mark();
    // Lower-cased for the PFB layout.
    char* get_dir();
    char* get_file();
    // The Macintosh layout's names: "/DATA/FONTS" becomes "/.data/fonts",
    // "ABC.PF_" becomes ".abc.pf_".
    char* get_mac_dir();
    char* get_mac_file();

    uint16_t node() const { return _node; }
    unsigned long code() const { return _code; }
    ProductWindow* window() const { return _window; }
    void setWindow(ProductWindow* window) { _window = window; }

  private:
    ProductWindow* _window;
    unsigned long _code;
    uint16_t _node;
};

#endif
