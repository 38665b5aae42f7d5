// listpsres DIRECTORY: lists every FontOutline of the .upr files in
// DIRECTORY, one "name=file" line each, with the library's resource reader,
// so that the benchmark can time the reader in a fresh process.
#include "PSResource.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: listpsres DIRECTORY\n");
        return 2;
    }
    char **names, **files;
    int count = ListPSResourceFiles(argv[1], nullptr, PSResFontOutline, nullptr, &names, &files);
    for (int i = 0; i < count; ++i)
        printf("%s=%s\n", names[i], files[i]);
    if (count > 0) {
        PSResFree(names);
        PSResFree(files);
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
