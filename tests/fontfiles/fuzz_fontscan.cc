// One input as every kind of font file a scan of a resource directory takes
// (a PFA, a PFB, a font package's PFA and its suffix-less file): every font
// the scan lists has a name safe as a path part, and the XLFD name made for
// it from the file's header keys is one line of fonts.dir. The key reader
// runs over the same bytes.
#include "FontNames.h"
#include "FontScan.h"
#include "XlfdName.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string gFolder;

void Write(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        abort();
}

void CheckName(const char* name)
{
    size_t length = strlen(name);
    if (length == 0 || length > FONTNAME_MAX || name[0] == '.' || strchr(name, '/'))
        __builtin_trap();
}

const char* const kFiles[] = {"/a.pfa", "/b.pfb", "/fonts/A.font/A.pfa", "/fonts/B.font/B"};
const char* const kFolders[] = {"/fonts/B.font", "/fonts/A.font", "/fonts", ""};

void RemoveFolder()
{
    for (const char* file : kFiles)
        unlink((gFolder + file).c_str());
    for (const char* dir : kFolders)
        rmdir((gFolder + dir).c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/fuzz-fontscan-XXXXXX";
    if (!mkdtemp(folder))
        abort();
    gFolder = folder;
    for (const char* dir : {"/fonts", "/fonts/A.font", "/fonts/B.font"})
        if (mkdir((gFolder + dir).c_str(), 0755) != 0)
            abort();
    atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 1 << 16)
        return 0;
    for (const char* file : kFiles)
        Write(gFolder + file, data, size);
    FontFileEntry* list =
        GetFontNamesFromFiles(gFolder.c_str(), nullptr, SCAN_ASCII | SCAN_BINARY | SCAN_PACKAGES);
    for (FontFileEntry* entry = list; entry; entry = entry->next) {
        CheckName(entry->fontName);
        char* xlfd = MakeXLFD(entry->fontName, entry->path);
        if (!xlfd || strncmp(xlfd, "-vorel-", 7) != 0 || strchr(xlfd, '\n') || strchr(xlfd, '\r'))
            __builtin_trap();
        free(xlfd);
    }
    FreeFontFileList(list);

    FILE* font = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!font)
        return 0;
    for (const char* key : {"/Weight", "/isFixedPitch", "/Encoding", "/FontName"}) {
        rewind(font);
        const char* value = ReadFontKeyValue(font, key);
        if (!value || strpbrk(value, " \t\r\n"))
            __builtin_trap();
    }
    fclose(font);
    return 0;
}
