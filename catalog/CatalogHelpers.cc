/*
 * Turns codes and names into list row texts and back, and sets, clears and counts mark bits over
 * the catalog. Marking walks down from a given node, parent before members, while counting runs
 * the reader's own pass over the nodes.
 */
#include "CatalogHelpers.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CatalogReader.h"

const char* const DiscontinuedItemName = "[Discontinued item]";

void StripNonNumeric(char* s)
{
    // out never runs ahead of s, so no character is overwritten before it is read: "012-34"
    // becomes "01234".
    char* out = s;
    for (; *s; s++)
        if (*s >= '0' && *s <= '9')
            *out++ = *s;
    *out = '\0';
}

unsigned long get_code(const char* rowText)
{
    if (strlen(rowText) < 5)
        return 0;
    // Index 3, the '-', is left out: "012-34 Name" gives "01234", so 1234. With exactly 5
    // characters, index 5 is the terminator.
    char digits[6] = {rowText[0], rowText[1], rowText[2], rowText[4], rowText[5], '\0'};
    return strtoul(digits, nullptr, 10);
}

bool isempty(const char* s)
{
    for (; *s; s++)
        if (!isspace(static_cast<unsigned char>(*s)))
            return false;
    return true;
}

std::string NumberRowText(unsigned long code, const char* name)
{
    char number[32];
    // 1234 gives "012-34 ". get_code reads back codes up to 99999; a larger one moves the '-'.
    snprintf(number, sizeof number, "%03lu-%02lu ", code / 100, code % 100);
    return number + std::string(name);
}

std::string XmStringToText(XmString s)
{
    char* text = nullptr;
    if (!s || !XmStringGetLtoR(s, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text) || !text)
        return "";
    std::string copy = text;
    XtFree(text);
    return copy;
}

namespace {

// The catalog reader refuses cycles when it opens, so this walk ends.
void applyToTree(uint16_t node, uint32_t bits, int (*apply)(uint16_t, uint32_t))
{
    CDInfo info;
    if (CatalogNodeInfo(node, &info) != 0)
        return;
    apply(node, bits);
    if (info.WhatAmI == CD_ITEM)
        return;
    for (int i = 1; i <= info.members; i++) {
        // Members count from 1; values from CD_NULL up are no nodes.
        uint16_t member = CatalogMember(node, i);
        if (member < CD_NULL)
            applyToTree(member, bits, apply);
    }
}

} // namespace

void MARK_MarkAll(uint16_t node, uint32_t bits)
{
    applyToTree(node, bits, CatalogMark);
}

void MARK_ClearAll(uint16_t node, uint32_t bits)
{
    applyToTree(node, bits, CatalogClearMark);
}

int MARK_CountMark(uint32_t bits)
{
    int count = 0;
    CatalogStartPass();
    for (uint16_t node = CatalogNextNode(); node < CD_NULL; node = CatalogNextNode()) {
        CDInfo info;
        // All bits must be set: for bits 6, mark 7 counts and mark 2 does not.
        if (CatalogNodeInfo(node, &info) == 0 && info.WhatAmI == CD_ITEM &&
            (info.mark & bits) == bits)
            count++;
    }
    return count;
}
