// Installation of catalog items from the disc: a font item becomes a font
// package under F/fonts (PFA and AFM), an archive item (types 51, 54, 55)
// is unpacked below S. Quenmark drives it item by item and afterwards runs
// makepsres and the fonts.dir writer. The questions and the progress go
// through the host's dialogs.
//
// Reporting: on result 0 the message, when set, is a complete text
// (*messageComplete 1) shown as it is, or the name of a file (0) shown as
// "Error processing %s: %s" with strerror(errno); a failure without message
// has been reported already. The message is malloc'ed; the caller frees it.
// Every failure of an item sets a complete text that names the item, the
// file at fault (on the disc or in a destination) and the reason.
//
// Nothing read from the disc is taken unless it is a regular file inside
// the disc root; nothing is written through a link in a destination; an
// installed file replaces its old version only whole, synced first.
#ifndef FONTFILES_INSTALLCATALOG_H
#define FONTFILES_INSTALLCATALOG_H

#include "CatalogReader.h"

#include <cstdint>
#include <cstdio>

struct InstallHost;

// Installs node `node` and, for a set or package, its members, skipping what
// this process installed before into the same destination (an item installed
// elsewhere is installed here too). `discRoot` is the directory the item paths
// hang from, `fontsDestination` and `softwareDestination` are F and S;
// `install` is 1. *cancelled is set when the progress dialog's Cancel was
// pressed: a walk over members then stops with 0, and a single item, which
// is installed all the same (1), tells a caller that goes item by item to
// stop. Returns 1 on success (also when everything was skipped), else 0.
int InstallCatalogObject(uint16_t node, const char* discRoot, const char* fontsDestination,
                         const char* softwareDestination, int* messageComplete, char** message,
                         int* cancelled, int install, const InstallHost* host,
                         int* fontsInstalled, int* softwareInstalled);

// One font item whose data CatalogRead delivers: 1 installed or skipped, 0 failed.
int InstallFontObject(const CDInfo* info, const char* discRoot, const char* fontsDestination,
                      char** message, const InstallHost* host, int* messageComplete);

// One archive item whose data CatalogRead delivers: 1 unpacked, 0 failed.
int InstallArchiveObject(const CDInfo* info, const char* discRoot,
                         const char* softwareDestination, char** message,
                         const InstallHost* host);

// The entry's stored blocks, read with CatalogRead, into `outputPath`. 1
// when every block was written; 0 when the file cannot be written or the
// data ends before the entry's closing length (errno EIO). The buffer is
// unused: the archive reader keeps its own.
int ExtractStoredEntry(const char* outputPath, unsigned char* buffer);

// 1 when the file starts with the DOS EPS header bytes C5 D0 D3 C6.
int IsDosEpsFile(const char* path);

// The PostScript section of a DOS EPS file, without its CR bytes. 1 or 0.
int ExtractDosEpsPostScript(const char* epsPath, const char* outputPath);
// The same between streams the caller opened: 1, 0 when the picture is
// damaged (its section runs past its end), -1 when the output failed.
int ExtractDosEpsStream(FILE* eps, FILE* output);

// 1 when this process installed item `node` into the destination of its kind
// (fonts or software), else 0 (also for a set).
int InstalledInDestination(uint16_t node, const char* fontsDestination,
                           const char* softwareDestination);

// Tests and benchmarks only: the pause after the first item's progress text
// (1 second for users, so the dialog is seen before the work starts).
void SetFirstItemPauseSeconds(unsigned seconds);

#endif
