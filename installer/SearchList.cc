// Type-ahead in the chooser's lists: a letter moves the selection to the
// next font whose name starts with it.
#include "FontChooser.h"

#include <Xm/List.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

char firstLetterOfName(XmString item)
{
    std::string text = XmStringText(item);
    size_t slash = text.rfind('/');
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    return name.empty() ? '\0' : static_cast<char>(tolower(static_cast<unsigned char>(name[0])));
}

} // namespace

void search_list(Widget list, XEvent*, String* params, Cardinal* paramCount)
{
    if (*paramCount != 2 || !XmIsList(list))
        return;
    bool forward = strcmp(params[1], "FORWARD") == 0;
    char key = static_cast<char>(tolower(static_cast<unsigned char>(params[0][0])));

    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
    if (count == 0) {
        XBell(XtDisplay(list), 100);
        return;
    }
    // From the first selected item on, that item last; with none selected,
    // every item from the first (forward) or the last (backward).
    int* positions = nullptr;
    int selected = 0;
    int step = forward ? 1 : -1;
    int current = forward ? 0 : count + 1;
    int tries = count;
    if (XmListGetSelectedPos(list, &positions, &selected)) {
        current = positions[0];
        tries = count - 1;
        XtFree(reinterpret_cast<char*>(positions));
    }
    for (int k = 1; k <= tries; k++) {
        int position = ((current - 1 + step * k) % count + count) % count + 1;
        if (firstLetterOfName(items[position - 1]) != key)
            continue;
        XmListDeselectAllItems(list);
        XmListSelectPos(list, position, True);
        XmListSetPos(list, position > 2 ? position - 1 : 1);
        return;
    }
    XBell(XtDisplay(list), 100);
}
