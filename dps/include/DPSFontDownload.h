// The font download procedure, shared by every wrap that defines it.
#ifndef DPS_DPSFONTDOWNLOAD_H
#define DPS_DPSFONTDOWNLOAD_H

#include "dpsclient.h"

namespace dps {

// The body of DownloadPS (to stand inside { }): records the depths of the
// dictionary and operand stacks and clears downloadSuccess, runs the rest
// of the context's input inside stopped, then drops lines up to and
// including the end-of-data line.
extern const char downloadProcedure[];

// Prepare and finish in the form the two-halved download uses: the shared
// VM setting before the download is kept in $Vorel$DPS$Lib$Dict, so that
// prepare has no result to wait for; finish restores it and returns
// downloadSuccess.
void prepareDownloadKeepingShared(DPSContext ctx, int shared);
void finishDownloadKeptShared(DPSContext ctx, int *success);

} // namespace dps

#endif
