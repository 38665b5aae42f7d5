// folioma: loads plug-ins the way the viewer does, runs their whole life
// cycle with one empty document open, and prints what they asked for.
//
//   folioma [-v offered-version] plugin...
//
// Exits 0 when every plug-in loaded, initialised and unloaded.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "ViewerHost.h"

int main(int argc, char **argv) {
  folioma::ViewerHost host;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "-v") == 0 && i + 1 < argc)
      host.offeredVersion = (uint32_t)strtoul(argv[++i], nullptr, 0);
    else
      paths.push_back(argv[i]);
  }
  if (paths.empty()) {
    fprintf(stderr, "usage: folioma [-v offered-version] plugin...\n");
    return 2;
  }
  host.docs.newDocument();
  bool ok = host.start(paths);
  host.unload();
  for (const std::string &line : host.tableRequests) printf("table %s\n", line.c_str());
  for (const std::string &line : host.log) printf("%s\n", line.c_str());
  if (host.liveTables() != 0) {
    printf("%zu exported tables left after unload\n", host.liveTables());
    ok = false;
  }
  return ok ? 0 : 1;
}
