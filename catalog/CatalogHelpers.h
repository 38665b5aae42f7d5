// Small operations over row texts and catalog marks that the product lists,
// the main window and the order windows share.
#ifndef CATALOGHELPERS_H
#define CATALOGHELPERS_H

#include <Xm/Xm.h>
#include <cstdint>
#include <string>

// Shown for a node without a record (a discontinued product).
extern const char* const DiscontinuedItemName;

// Removes, in place, every character that is not a digit.
void StripNonNumeric(char* s);
// The product code of a row text "012-34 Name": the digits around the '-',
// 1234; 0 for a text shorter than 5 characters.
unsigned long get_code(const char* rowText);
// Only white space, or nothing.
bool isempty(const char* s);
// A row text of the number view: "%03d-%02d %s".
std::string NumberRowText(unsigned long code, const char* name);
// The text of a compound string, as a list row shows it.
std::string XmStringToText(XmString s);

// Marks the node and, unless it is an item, every node below it.
void MARK_MarkAll(uint16_t node, uint32_t bits);
void MARK_ClearAll(uint16_t node, uint32_t bits);
// The number of items whose mark holds all the bits.
int MARK_CountMark(uint32_t bits);

#endif
