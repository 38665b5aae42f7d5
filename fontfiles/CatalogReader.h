// The catalog reader: the disc's product catalog as a read-only tree of
// nodes (sets, items, packages) addressed by 16-bit node ids, with mark bits
// kept in memory for the life of the process and the data file behind each
// item. One catalog is open at a time. The description's format is in
// CatalogFormat.txt beside this file.
#ifndef FONTFILES_CATALOGREADER_H
#define FONTFILES_CATALOGREADER_H

#include <cstdint>
#include <string>

// No node. Callers treat every id of CD_NULL or more as none.
#define CD_NULL 0xFFFF

// WhatAmI: the kind of a node. Only an item is a leaf.
#define CD_SET_OF_ITEMS 1
#define CD_ITEM 2
#define CD_SET_OF_SETS 3
#define CD_PACKAGE 4

// Product types the programs act on; other values are other products.
#define CD_TYPE_FONT 50

// Mark bits, per node, for the life of the process; never stored.
#define MARK_TO_INSTALL 1   // chosen for installation in the previous-order window
#define MARK_SUBSET 2       // included in a requested set
#define MARK_REQUESTED 4    // in the request list
#define MARK_SELECTED 8     // selected in its product list
#define MARK_INSTALLED 32   // installed during this run

// Last-error codes of CatalogOpenFile.
#define CD_ERR_BAD_DESCRIPTOR 3
#define CD_ERR_NOT_INITIALIZED 7

// The record of one node. The strings belong to the reader and stay valid
// while the catalog is open; callers copy what they keep.
typedef struct {
    uint16_t WhatAmI;    // CD_SET_OF_ITEMS, CD_ITEM, CD_SET_OF_SETS or CD_PACKAGE
    uint32_t code;       // product code, shown as "%03d-%02d"; 0 is the root
    char* name;          // display name
    uint32_t mark;       // current mark bits
    int accessible;      // carried, not interpreted
    int members;         // number of members
    uint16_t type;       // product type (CD_TYPE_FONT ...)
    uint16_t parent;     // node id of the first set that lists this node
    char* file;          // file name of the item's data on the disc
    char* dir;           // directory of that file on the disc
} CDInfo;

// Opens the catalog from a readable descriptor of its description (read
// from the current offset to the end; the caller closes it). The second
// argument is unused (always 0). A damaged description is refused whole:
// CD_NULL, and no catalog is open afterwards. Any other value is success.
uint16_t CatalogOpen(int fd, int unused);
// Why the last CatalogOpen failed, in words for the user: what is wrong
// with the description ("line 12: expected \"kind\"", "it ends before its
// \"end\" line: ...") or why it could not be read. "" after a success.
const char* CatalogOpenFailure(void);
// Closes the catalog and forgets its marks.
void CatalogClose(void);

// Node id of the node with that product code, or CD_NULL.
uint16_t CatalogNode(uint32_t code);
// Fills the record; 0, or -1 when the id names no node (a member code of a
// discontinued product has such an id).
int CatalogNodeInfo(uint16_t node, CDInfo* out);
// Node id of the member at index 1..members, or CD_NULL outside that range.
uint16_t CatalogMember(uint16_t node, int index);

// Set or clear bits of one node's mark (members are not touched); 0, or -1
// when the id names no node.
int CatalogMark(uint16_t node, uint32_t bits);
int CatalogClearMark(uint16_t node, uint32_t bits);

// One walk over every node, each returned once, then CD_NULL. One cursor:
// walks do not nest.
void CatalogStartPass(void);
uint16_t CatalogNextNode(void);

// Prepares reading an item's data from a file the caller opened read-only
// (and closes in every case). 0 on success; otherwise the last-error code,
// CD_ERR_BAD_DESCRIPTOR (also for anything but a regular file) or
// CD_ERR_NOT_INITIALIZED. Reads end where the file ended when it was
// prepared.
int CatalogOpenFile(uint16_t node, int fd);
// The last-error code set by CatalogOpenFile (0 after a success).
int CatalogLastError(void);
// Reads up to count bytes of the prepared item data: the number read, 0 at
// the end of the data, negative on failure (or with nothing prepared).
int CatalogRead(void* buffer, int count);

// Copies the description from the disc's file into the per-user copy,
// byte for byte. 0, or -1 on a read or write failure.
int CatalogCopyDescription(int fromFd, int toFd);

// Whether CatalogOpen would take this description; *reason says why not.
// The open catalog is not touched.
bool CatalogDescriptionOpens(const std::string& text, std::string* reason);

#endif
