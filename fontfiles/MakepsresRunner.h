// Rebuilding PSres.upr of a resource directory D after an install or a
// removal: the room held for it meanwhile (D/.reserve), the run of the
// platform's makepsres with its output filtered, the header stamped into the
// new file and the copy into the legacy X11 directory.
#ifndef FONTFILES_MAKEPSRESRUNNER_H
#define FONTFILES_MAKEPSRESRUNNER_H

#include <string>

struct InstallHost;

// Writes D/.reserve: 10240 + 160 * itemCount bytes, synced. 1 on success;
// on failure the file is removed and 0 returned.
int create_reserve_file(const char* directory, int itemCount);

// The root directory's bin/ when it exists (in a buffer valid until the next
// call), else nullptr.
const char* FindBinDirectory(const InstallHost* host);

// Runs makepsres on D and stamps and copies its result. Failures are
// reported through the host and leave the last consistent PSres.upr.
void do_makepsres(const InstallHost* host, const char* directory);

// Tests only: how long do_makepsres lets the file system settle after it
// gave up the reserved room (3 seconds for users).
void SetMakepsresSettleSeconds(unsigned seconds);

// The pieces of do_makepsres, for the tests that check them one by one.
bool IsExpectedMakepsresComplaint(const InstallHost* host, const char* directory,
                                  const std::string& line);
std::string FormatUprHeader(const InstallHost* host, const char* directory);
std::string LegacyUprName(const char* directory);

#endif
