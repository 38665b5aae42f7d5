/*
 * Looks a node up through CatalogNodeInfo at each accessor call and returns its strings as new[]
 * copies, which the caller frees with delete[]. The product code is instead read once, in the
 * constructor, and stays 0 for CD_NULL or a node without a record. The Macintosh accessors add
 * dots to the lower-cased results of the plain ones.
 */
#include "SetItem.h"

#include <cstring>

#include "CatalogReader.h"
#include "FileUtils.h"

namespace {

char* copyOf(const char* text)
{
    char* copy = new char[strlen(text) + 1];
    strcpy(copy, text);
    return copy;
}

// Null text becomes an empty copy, so a null from get_dir() or get_file() means only that the node
// has no record.
char* lowerCopy(const char* text)
{
    char* copy = copyOf(text ? text : "");
    string2lower(copy);
    return copy;
}

} // namespace

SetItem::SetItem(uint16_t node) : _window(nullptr), _code(0), _node(node)
{
    CDInfo info;
    if (node != CD_NULL && CatalogNodeInfo(node, &info) == 0)
        _code = info.code;
}

SetItem::~SetItem() = default;

char* SetItem::get_name()
{
    CDInfo info;
    if (CatalogNodeInfo(_node, &info) != 0 || !info.name)
        return nullptr;
    size_t length = strlen(info.name);
    if (length >= 2 && info.name[0] == '[') {
        // For "[Fonts]", length 7, the 5 characters from index 1 are copied and the terminator at
        // index 5 fills the 6 bytes.
        char* name = new char[length - 1];
        memcpy(name, info.name + 1, length - 2);
        name[length - 2] = '\0';
        return name;
    }
    return copyOf(info.name);
}

int SetItem::get_type()
{
    CDInfo info;
    return CatalogNodeInfo(_node, &info) == 0 ? info.type : 0;
}

int SetItem::get_members()
{
    CDInfo info;
    return CatalogNodeInfo(_node, &info) == 0 ? info.members : 0;
}

unsigned long SetItem::get_mark()
{
    CDInfo info;
    return CatalogNodeInfo(_node, &info) == 0 ? info.mark : 0;
}

char* SetItem::get_dir()
{
    CDInfo info;
    return CatalogNodeInfo(_node, &info) == 0 ? lowerCopy(info.dir) : nullptr;
}

char* SetItem::get_file()
{
    CDInfo info;
    return CatalogNodeInfo(_node, &info) == 0 ? lowerCopy(info.file) : nullptr;
}

char* SetItem::get_mac_dir()
{
    char* dir = get_dir();
    if (!dir || strncmp(dir + (dir[0] ? 1 : 0), "data/", 5) != 0)
        return dir;
    // Two extra bytes hold the dot and the terminator: "/data/fonts" has 11 characters and needs
    // 13.
    char* dotted = new char[strlen(dir) + 2];
    dotted[0] = dir[0];
    dotted[1] = '.';
    strcpy(dotted + 2, dir + 1);
    delete[] dir;
    return dotted;
}

char* SetItem::get_mac_file()
{
    char* file = get_file();
    if (!file)
        return nullptr;
    char* dotted = new char[strlen(file) + 2];
    dotted[0] = '.';
    strcpy(dotted + 1, file);
    delete[] file;
    return dotted;
}
