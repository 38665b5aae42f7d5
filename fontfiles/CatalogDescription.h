// Private to the catalog reader: the parsed form of a catalog description.
// The node strings point into the description's own text, so an open
// catalog is one buffer and a few flat arrays.
#ifndef FONTFILES_CATALOGDESCRIPTION_H
#define FONTFILES_CATALOGDESCRIPTION_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct CatalogNodeRecord {
    uint32_t code;
    uint16_t kind;
    uint16_t type;
    uint16_t parent;
    int accessible;
    char* name;
    char* dir;
    char* file;
    uint32_t firstMember;  // index into CatalogDescription::members
    uint32_t memberCount;
    uint32_t mark;
};

struct CatalogDescription {
    std::vector<char> text;                           // the description, lines cut by NULs
    std::vector<CatalogNodeRecord> nodes;             // node id = index
    std::vector<uint16_t> members;                    // all member lists, one after another
    std::vector<std::pair<uint32_t, uint16_t>> byCode;  // sorted by code
};

// Parses a description (the whole file) into out. False when it is damaged
// in any way the format does not allow; out is then unusable, and *reason
// (when given) says what is wrong, for the user.
bool ParseCatalogDescription(std::vector<char> text, CatalogDescription* out,
                             std::string* reason = nullptr);

#endif
