// opencatalog DESCRIPTION: opens a catalog description with the library's
// reader and prints how many nodes it holds, so that the benchmark can time
// the reader in a fresh process against awk counting the node records.
#include "CatalogReader.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: opencatalog DESCRIPTION\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    uint16_t opened = CatalogOpen(fd, 0);
    close(fd);
    if (opened == CD_NULL) {
        fprintf(stderr, "opencatalog: %s is not a catalog description\n", argv[1]);
        return 1;
    }
    unsigned nodes = 0;
    CatalogStartPass();
    while (CatalogNextNode() != CD_NULL)
        ++nodes;
    printf("%u\n", nodes);
    return 0;
}
