// folioma: a small PDF viewer that loads plug-ins.
//
//   folioma [-v version] [-plugin file]... [-plugins dir | -noplugins] [file.pdf]
//   folioma -lifecycle [-v version] [-plugin file]...
//
// It opens the PDF file given, shows its pages with a menu bar, a toolbar
// and a page view, and loads every plug-in of the plug-in directory (the
// build's by default) and those named with -plugin. -lifecycle loads the
// plug-ins, starts and unloads them without a window, prints what they
// asked for and exits 0 when every one of them went through.

#include <X11/Intrinsic.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ViewerHost.h"
#include "ViewerWindow.h"

namespace {

const char kUsage[] =
    "usage: folioma [-v version] [-plugin file]... [-plugins dir | -noplugins] [file.pdf]\n"
    "       folioma -lifecycle [-v version] [-plugin file]...\n"
    "  -v version   the handshake version offered to plug-ins (0 to 0xFFFFFFFF)\n"
    "  -plugin file load this plug-in too\n"
    "  -plugins dir load the plug-ins (*.so) of this directory\n"
    "  -noplugins   load no plug-ins but those named with -plugin\n"
    "  -lifecycle   start and unload the plug-ins without a window and print what they asked\n";

struct Options {
  uint32_t version = kPIHandshakeVersion;
  std::vector<std::string> plugins;
  std::string pluginDir = FOLIOMA_PLUGIN_DIR;
  bool lifecycle = false;
  std::string file;
};

int Usage(const std::string &problem) {
  if (!problem.empty()) fprintf(stderr, "folioma: %s\n", problem.c_str());
  fputs(kUsage, stderr);
  return 2;
}

// A whole unsigned number, decimal or 0x hex, that fits 32 bits.
bool ParseVersion(const char *text, uint32_t *version) {
  if (text == nullptr || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char *end = nullptr;
  unsigned long long value = strtoull(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || value > 0xFFFFFFFFull) return false;
  *version = (uint32_t)value;
  return true;
}

// Returns 0 when the options are good, else the exit status after saying why.
int ParseOptions(int argc, char **argv, Options *options) {
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "-v") {
      if (!hasValue) return Usage("-v needs a version");
      if (!ParseVersion(argv[++i], &options->version))
        return Usage(std::string("bad version \"") + argv[i] +
                     "\": give a number from 0 to 0xFFFFFFFF");
    } else if (arg == "-plugin") {
      if (!hasValue) return Usage("-plugin needs a file");
      options->plugins.push_back(argv[++i]);
    } else if (arg == "-plugins") {
      if (!hasValue) return Usage("-plugins needs a directory");
      options->pluginDir = argv[++i];
    } else if (arg == "-noplugins") {
      options->pluginDir.clear();
    } else if (arg == "-lifecycle") {
      options->lifecycle = true;
    } else if (arg == "-h" || arg == "-help" || arg == "--help") {
      fputs(kUsage, stdout);
      exit(0);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (options->file.empty()) {
      options->file = arg;
    } else {
      return Usage("only one file can be opened");
    }
  }
  if (options->lifecycle) {
    options->pluginDir.clear();
    if (!options->file.empty()) return Usage("-lifecycle opens no file");
  }
  return 0;
}

// The shared libraries of the plug-in directory, in name order.
std::vector<std::string> PluginsIn(const std::string &dir) {
  std::vector<std::string> paths;
  DIR *d = opendir(dir.c_str());
  if (d == nullptr) return paths;
  while (struct dirent *entry = readdir(d)) {
    std::string name = entry->d_name;
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0 && name[0] != '.')
      paths.push_back(dir + "/" + name);
  }
  closedir(d);
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Loads and starts the plug-ins; says on standard error which were
// refused and why. False when any was refused or did not start.
bool StartPlugins(folioma::ViewerHost &host, const std::vector<std::string> &paths) {
  bool ok = true;
  for (const std::string &path : paths)
    if (!host.load(path)) {
      fprintf(stderr, "folioma: %s is not a plug-in: %s\n", path.c_str(),
              host.lastRefusal.c_str());
      ok = false;
    }
  host.exportTables();
  host.importAndRegister();
  host.initialise();
  for (folioma::LoadedPlugin &p : host.plugins())
    if (!p.initialised) {
      fprintf(stderr, "folioma: the plug-in %s did not start\n", p.path.c_str());
      ok = false;
    }
  return ok;
}

int RunLifecycle(folioma::ViewerHost &host, const Options &options) {
  if (options.plugins.empty()) return Usage("-lifecycle needs a plug-in");
  host.docs.newDocument();
  bool ok = StartPlugins(host, options.plugins);
  host.unload();
  for (const std::string &line : host.tableRequests) printf("table %s\n", line.c_str());
  for (const std::string &line : host.log) printf("%s\n", line.c_str());
  if (host.liveTables() != 0) {
    printf("%zu exported tables left after unload\n", host.liveTables());
    ok = false;
  }
  return ok ? 0 : 1;
}

bool gQuit = false;

void CloseMainWindow(Widget, XtPointer, XtPointer) { gQuit = true; }

String kFallbacks[] = {
    (String) "Folioma*status.marginHeight: 4",
    (String) "Folioma*toolBar.spacing: 2",
    nullptr,
};

}  // namespace

int main(int argc, char **argv) {
  XtToolkitInitialize();
  XtAppContext app = XtCreateApplicationContext();
  XtAppSetFallbackResources(app, kFallbacks);
  Display *dpy = XtOpenDisplay(app, nullptr, "folioma", "Folioma", nullptr, 0, &argc, argv);

  Options options;
  int status = ParseOptions(argc, argv, &options);
  if (status != 0) return status;
  if (dpy == nullptr) {
    const char *name = getenv("DISPLAY");
    fprintf(stderr, "folioma: cannot open display %s\n", name != nullptr ? name : "(unset)");
    return 1;
  }

  folioma::ViewerHost host;
  host.offeredVersion = options.version;
  host.trueConfigKeys.insert("CanEdit");
  Widget top = XtVaAppCreateShell("folioma", "Folioma", applicationShellWidgetClass, dpy,
                                  XmNtitle, "Folioma", NULL);
  host.topWidget = top;
  if (options.lifecycle) return RunLifecycle(host, options);

  FVDoc doc = 0;
  if (!options.file.empty()) {
    std::string error;
    doc = host.docs.open(options.file, &error);
    if (doc == 0) {
      fprintf(stderr, "folioma: cannot open %s: %s\n", options.file.c_str(), error.c_str());
      return 1;
    }
  }

  std::vector<std::string> paths;
  if (!options.pluginDir.empty()) paths = PluginsIn(options.pluginDir);
  paths.insert(paths.end(), options.plugins.begin(), options.plugins.end());
  StartPlugins(host, paths);

  folioma::ViewerWindow window(host, top);
  window.onQuit = [] { gQuit = true; };
  window.create();
  Atom deleteWindow = XmInternAtom(dpy, (char *)"WM_DELETE_WINDOW", False);
  XtVaSetValues(top, XmNdeleteResponse, XmDO_NOTHING, NULL);
  XmAddWMProtocolCallback(top, deleteWindow, CloseMainWindow, nullptr);
  if (doc != 0) window.show(doc);

  while (!gQuit) XtAppProcessEvent(app, XtIMAll);
  host.unload();
  return 0;
}
