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
    static char output[65536];
    setvbuf(stdout, output, _IOFBF, sizeof output);
    char **names, **files;
    int count = ListPSResourceFiles(argv[1], nullptr, PSResFontOutline, nullptr, &names, &files);
    for (int i = 0; i < count; ++i) {
        fputs_unlocked(names[i], stdout);
        putc_unlocked('=', stdout);
        fputs_unlocked(files[i], stdout);
        putc_unlocked('\n', stdout);
    }
    if (count > 0) {
        PSResFree(names);
        PSResFree(files);
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
