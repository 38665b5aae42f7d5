#ifndef PHONESLIST_H
#define PHONESLIST_H

#include "UIComponent.h"

// The sales-contact directory: a read-only scrolled text whose whole
// contents come from the resource database, in a fixed-width font so that
// its columns line up.
class PhonesList : public UIComponent {
  public:
    explicit PhonesList(const char* name);

    // Creates the text on parent with the given number of rows (16 when 0);
    // on a form it fills the form.
    void initialize(Widget parent, int rows);
};

#endif
