// The two printer choosers both programs offer, filled from a printer list
// (GetPrinterNames): a scrolled list, and a combined field of a label, a
// text field holding the chosen printer and a button that opens a list of
// the printers. Labels and titles come from each program's resources.
// A chooser without printers says why, by what the print service last
// answered (GetPrintServiceState): no printer, or no scheduler running, or
// no print service installed; and what to do about it.
#ifndef FONTFILESUI_PRINTERCHOOSERS_H
#define FONTFILESUI_PRINTERCHOOSERS_H

#include <X11/Intrinsic.h>

// A form "printerform" in parent holding the label "printerlabel" and below
// it the list "scrolledList" (6 rows, 200 pixels wide) of the names in
// order, the first one selected. Returns the list.
Widget CreatePrinterScrolledList(Widget parent, char** names, int count);

// A form "printerform" in parent: the label "printerlabel", the text field
// "printertextfield" and the button "printerbutton", which opens the
// selection dialog "selectionDialog" listing the names. Choosing a name
// there puts it in the text field, which starts with the first name (empty
// when there is none). Returns the form.
Widget CreatePrinterComboBox(Widget parent, char** names, int count);

// The text of the combined field's text field; XtMalloc'ed, the caller
// frees it with XtFree.
char* GetPrinterFromComboBox(Widget form);

// The button's activate callback: manages the dialog (client data).
void button_cb(Widget button, XtPointer dialog, XtPointer callData);
// The list's browse-selection callback: copies the selected printer into
// the text field (client data).
void sel_cb(Widget list, XtPointer textField, XtPointer callData);

#endif
