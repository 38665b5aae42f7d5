// Downloading a font program through the download procedure.
#include "DPSFontDownload.h"

#include <cerrno>
#include <csetjmp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dpsfontpanelwraps.h"
#include "dpsprivate.h"

namespace dps {

// The operand depth is taken before the two operands of its own put, so
// that finishing a failed download pops exactly what the font left.
const char downloadProcedure[] =
    "$Vorel$DPS$Lib$Dict /downloadSuccess false put "
    "$Vorel$DPS$Lib$Dict /dictStackSize countdictstack put "
    "$Vorel$DPS$Lib$Dict /stackSize count 2 sub put "
    "(%stdin) (r) file cvx stopped pop "
    "{ { currentfile 256 string readline } stopped pop pop "
    "(Magic end of data line \\)\\)\\)\\)\\)\\)\\)\\)\\)\\) 99#2 2#99 <xyz> // "
    "7gsad,32h4ghNmndFgj2) eq { exit } if } loop";

} // namespace dps

namespace {

// Ends the download procedure's program without setting downloadSuccess.
const char abandonTrailer[] = "\nstop\n" DPSF_END_OF_DATA_LINE "\n";

void writeText(DPSContext ctx, const char *text, size_t length)
{
    DPSWriteData(ctx, text, unsigned(length));
}

// Sends the file's bytes; false when a read failed part-way.
bool sendFile(DPSContext ctx, int fd)
{
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        DPSWriteData(ctx, buffer, unsigned(n));
    }
}

// Prepares, then sends the file and the trailer that ends it.
void begin(DPSContext ctx, int fd, int shared, DPSFontDownloadState *state)
{
    state->sent = 0;
    state->oldShared = 0;
    dps::prepareDownloadKeepingShared(ctx, shared);
    writeText(ctx, DPSF_DOWNLOAD_START, sizeof DPSF_DOWNLOAD_START - 1);
    // A file that cannot be read to its end must not report success, but the
    // procedure still needs its end-of-data line to stop reading input.
    if (sendFile(ctx, fd))
        writeText(ctx, DPSF_DOWNLOAD_TRAILER, sizeof DPSF_DOWNLOAD_TRAILER - 1);
    else
        writeText(ctx, abandonTrailer, sizeof abandonTrailer - 1);
    DPSFlushContext(ctx);
    state->sent = 1;
}

} // namespace

int DPSBeginFontDownload(DPSContext ctx, const char *path, int shared, DPSFontDownloadState *state)
{
    state->sent = 0;
    state->oldShared = 0;
    // Opened without waiting, so that a pipe or device is refused rather than read.
    int fd = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 0;
    }
    if (!_Exc_Header) {
        begin(ctx, fd, shared, state);
        close(fd);
        return 1;
    }
    // A raise that a caller's frame catches must not leave the file open.
    DPSHandlerFrame frame;
    DPSPushHandler(&frame);
    if (setjmp(frame.jumpBuffer) != 0) {
        close(fd);
        DPSRaise(frame.raisedCode, frame.raisedArg);
        return 0;
    }
    begin(ctx, fd, shared, state);
    DPSPopHandler(&frame);
    close(fd);
    return 1;
}

int DPSEndFontDownload(DPSContext ctx, DPSFontDownloadState *state)
{
    if (!state->sent)
        return 0;
    state->sent = 0;
    int success = 0;
    dps::finishDownloadKeptShared(ctx, &success);
    return success != 0;
}

int DPSDownloadFontFile(DPSContext ctx, const char *path, int shared)
{
    DPSFontDownloadState state;
    if (!DPSBeginFontDownload(ctx, path, shared, &state))
        return 0;
    return DPSEndFontDownload(ctx, &state);
}
