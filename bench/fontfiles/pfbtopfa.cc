// pfbtopfa INPUT OUTPUT: the library's PFB converter as a program of its
// own, so that the benchmark can time it the way it times t1ascii. Like
// t1ascii it fails when it converted nothing: the converter reports a file
// that does not begin with a PFB segment as a code, not as an error.
#include "PfaConversion.h"

#include <cstdio>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: pfbtopfa INPUT OUTPUT\n");
        return 2;
    }
    int result = ConvertPfbToPfa(argv[1], argv[2], nullptr);
    if (result == -1) {
        perror(argv[1]);
        return 1;
    }
    struct stat st;
    if (stat(argv[2], &st) != 0 || st.st_size == 0) {
        fprintf(stderr, "pfbtopfa: %s: not a PFB font, nothing converted\n", argv[1]);
        remove(argv[2]);
        return 1;
    }
    return 0;
}
