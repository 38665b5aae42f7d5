// pfbtopfa INPUT OUTPUT: the library's PFB converter as a program of its
// own, so that the benchmark can time it the way it times t1ascii.
#include "PfaConversion.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: pfbtopfa INPUT OUTPUT\n");
        return 2;
    }
    return ConvertPfbToPfa(argv[1], argv[2], nullptr) == -1 ? 1 : 0;
}
