// The library's replaceable procedures with their defaults, and its type
// names.
#include "PSResourcePrivate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* PSResFontOutline = "FontOutline";
const char* PSResFontPrebuilt = "FontPrebuilt";
const char* PSResFontAFM = "FontAFM";
const char* PSResFontBDF = "FontBDF";
const char* PSResFontFamily = "FontFamily";
const char* PSResFontBDFSizes = "FontBDFSizes";
const char* PSResForm = "Form";
const char* PSResPattern = "Pattern";
const char* PSResEncoding = "Encoding";
const char* PSResProcSet = "ProcSet";

namespace {

// The defaults end the process when memory runs out, so that no caller has
// to check; a zero size still gets a block of its own.
void* defaultMalloc(size_t size)
{
    void* p = malloc(size ? size : 1);
    if (!p) {
        fputs("malloc failed\n", stderr);
        exit(1);
    }
    return p;
}

void* defaultRealloc(void* ptr, size_t size)
{
    if (!ptr)
        return PSResMalloc(size);
    void* p = realloc(ptr, size ? size : 1);
    if (!p) {
        fputs("realloc failed\n", stderr);
        exit(1);
    }
    return p;
}

void defaultFree(void* ptr)
{
    if (ptr)
        free(ptr);
}

void defaultFileWarning(const char* fileName, const char* extraInfo)
{
    fprintf(stderr, "Syntax error found in PostScript resource file %s:\n  %s\n", fileName,
            extraInfo);
}

}  // namespace

PSResMallocProc PSResMalloc = defaultMalloc;
PSResReallocProc PSResRealloc = defaultRealloc;
PSResFreeProc PSResFree = defaultFree;
PSResFileWarningHandlerProc PSResFileWarningHandler = defaultFileWarning;

void PSResWarn(const char* path, const char* message, const char* arg)
{
    ResString text(message);
    if (arg) {
        std::size_t at = text.find("%s");
        if (at != ResString::npos)
            text.replace(at, 2, arg);
    }
    PSResFileWarningHandler(path, text.c_str());
}

char* PSResCopyString(const char* s, std::size_t length)
{
    char* copy = static_cast<char*>(PSResMalloc(length + 1));
    memcpy(copy, s, length);
    copy[length] = '\0';
    return copy;
}
