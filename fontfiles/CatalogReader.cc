/*
 * Keeps one parsed catalog in file-level state and answers queries about its nodes, whose ids are
 * indexes into the node array. CatalogOpen reads the whole description, parses it and installs the
 * result; lookups, marks and the pass then work on that copy in memory. Item data is a second,
 * separate path: CatalogOpenFile checks and remembers a descriptor, and CatalogRead draws on it
 * until the byte budget taken at that moment is used up. CatalogOpenFile needs an open catalog,
 * and CatalogClose drops both.
 */
#include "CatalogReader.h"

#include "CatalogDescription.h"
#include "ReplaceFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<CatalogDescription> catalog;
size_t passCursor;
int itemFd = -1;
off_t itemLeft;  // bytes of the item data not read yet
int lastError;
std::string openFailure;

const CatalogNodeRecord* record(uint16_t node)
{
    // Also catches the ids past the last node that member lists hold for codes without a record,
    // so callers get null for them.
    if (!catalog || node >= catalog->nodes.size())
        return nullptr;
    return &catalog->nodes[node];
}

bool readAll(int fd, std::vector<char>* text)
{
    struct stat st;
    // The size only saves reallocations; the loop below reads to the real end, whatever fstat
    // said.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        text->reserve(static_cast<size_t>(st.st_size));
    char block[65536];
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text->insert(text->end(), block, block + n);
    }
}

} // namespace

uint16_t CatalogOpen(int fd, int)
{
    CatalogClose();
    openFailure.clear();
    std::vector<char> text;
    if (fd < 0 || !readAll(fd, &text)) {
        // readAll returns straight after the failed read, so errno still holds its cause.
        openFailure = fd < 0 ? "it cannot be opened" : strerror(errno);
        return CD_NULL;
    }
    auto parsed = std::make_unique<CatalogDescription>();
    // Parsed into its own object and installed only when whole; as the former catalog is already
    // closed, a refusal leaves none open.
    if (!ParseCatalogDescription(std::move(text), parsed.get(), &openFailure))
        return CD_NULL;
    catalog = std::move(parsed);
    return 0;
}

const char* CatalogOpenFailure(void)
{
    return openFailure.c_str();
}

bool CatalogDescriptionOpens(const std::string& text, std::string* reason)
{
    CatalogDescription parsed;
    return ParseCatalogDescription(std::vector<char>(text.begin(), text.end()), &parsed, reason);
}

void CatalogClose(void)
{
    catalog.reset();
    passCursor = 0;
    // Only forgotten, not closed: the descriptor belongs to the caller.
    itemFd = -1;
}

uint16_t CatalogNode(uint32_t code)
{
    if (!catalog)
        return CD_NULL;
    auto& byCode = catalog->byCode;
    // Id 0 is the smallest second half of a pair, so the search lands on the code's entry whatever
    // its id is.
    auto it = std::lower_bound(byCode.begin(), byCode.end(), std::make_pair(code, uint16_t(0)));
    return it != byCode.end() && it->first == code ? it->second : CD_NULL;
}

int CatalogNodeInfo(uint16_t node, CDInfo* out)
{
    const CatalogNodeRecord* r = record(node);
    if (!r || !out)
        return -1;
    out->WhatAmI = r->kind;
    out->code = r->code;
    out->name = r->name;
    out->mark = r->mark;
    out->accessible = r->accessible;
    out->members = static_cast<int>(r->memberCount);
    out->type = r->type;
    out->parent = r->parent;
    out->file = r->file;
    out->dir = r->dir;
    return 0;
}

uint16_t CatalogMember(uint16_t node, int index)
{
    const CatalogNodeRecord* r = record(node);
    if (!r || index < 1 || static_cast<uint32_t>(index) > r->memberCount)
        return CD_NULL;
    // Indexes start at 1: with firstMember 10, index 1 reads members[10]. The id returned may
    // still name no node.
    return catalog->members[r->firstMember + static_cast<uint32_t>(index) - 1];
}

int CatalogMark(uint16_t node, uint32_t bits)
{
    if (!record(node))
        return -1;
    catalog->nodes[node].mark |= bits;
    return 0;
}

int CatalogClearMark(uint16_t node, uint32_t bits)
{
    if (!record(node))
        return -1;
    catalog->nodes[node].mark &= ~bits;
    return 0;
}

void CatalogStartPass(void)
{
    passCursor = 0;
}

uint16_t CatalogNextNode(void)
{
    if (!catalog || passCursor >= catalog->nodes.size())
        return CD_NULL;
    // The parser admits at most 0xFFFF nodes, so the last id is 0xFFFE and cannot be mistaken for
    // CD_NULL.
    return static_cast<uint16_t>(passCursor++);
}

int CatalogOpenFile(uint16_t, int fd)
{
    // Dropped before the checks, so that a refused descriptor leaves nothing prepared instead of
    // the previous item.
    itemFd = -1;
    if (!catalog)
        return lastError = CD_ERR_NOT_INITIALIZED;
    int flags = fd < 0 ? -1 : fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY)
        return lastError = CD_ERR_BAD_DESCRIPTOR;
    // Item data is a file of the disc: its size bounds every read, so a
    // device or a pipe in its place can neither flood nor block the install.
    struct stat st;
    off_t offset = lseek(fd, 0, SEEK_CUR);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || offset < 0)
        return lastError = CD_ERR_BAD_DESCRIPTOR;
    itemFd = fd;
    // Counted from the current offset: a 1000-byte file positioned at 100 leaves 900 bytes. An
    // offset beyond the end leaves 0, not a negative budget.
    itemLeft = st.st_size > offset ? st.st_size - offset : 0;
    return lastError = 0;
}

int CatalogLastError(void)
{
    return lastError;
}

int CatalogRead(void* buffer, int count)
{
    if (!catalog || itemFd < 0 || !buffer || count < 0)
        return -1;
    // Callers read fixed-size records: fill the whole request unless the
    // data ends first.
    if (count > itemLeft)
        count = static_cast<int>(itemLeft);
    char* out = static_cast<char*>(buffer);
    int got = 0;
    while (got < count) {
        ssize_t n = read(itemFd, out + got, static_cast<size_t>(count - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return got > 0 ? got : -1;
        // The file became shorter after it was prepared; the caller gets what was there.
        if (n == 0)
            break;
        got += static_cast<int>(n);
    }
    itemLeft -= got;
    return got;
}

int CatalogCopyDescription(int fromFd, int toFd)
{
    bool outputFailed;
    return CopyDescriptor(fromFd, toFd, &outputFailed) ? 0 : -1;
}
