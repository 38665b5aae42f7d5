/*
 * Rebuilds a directory's PSres.upr by running an external tool and then finishing its output.
 * do_makepsres drives the steps in order: pending folder syncs, release of the reserved room, the
 * filtered run, the header stamp and the legacy copy. Texts and rules come from the host record,
 * and failures go to its procedures or to stderr. A caller that wants room held calls
 * create_reserve_file first, since do_makepsres deletes the reserve.
 */
#include "MakepsresRunner.h"

#include "FileUtils.h"
#include "InstallHost.h"
#include "PfaConversion.h"
#include "ReplaceFile.h"
#include "ShellQuote.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

unsigned gSettleSeconds = 3;

// The files that live beside the fonts and that makepsres cannot place.
const char* const kBesideTheFonts[] = {"fonts.dir", "fonts.alias", "readme"};

// Substitutes the header's %s and %% ourselves; a template asking for
// anything else (it may come from the user's resources) is not used.
bool SubstituteHeader(const std::string& format, const char* directory, std::string* out)
{
    // Counts the %s seen: a second one, an unknown conversion or a lone % at the end fails, and so
    // does a template with none. "100%% %s" with "/f" gives "100% /f".
    int strings = 0;
    out->clear();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            *out += format[i];
            continue;
        }
        char next = i + 1 < format.size() ? format[i + 1] : '\0';
        if (next == '%')
            *out += '%';
        else if (next == 's' && strings++ == 0)
            *out += directory;
        else
            return false;
        ++i;
    }
    return strings == 1;
}

// PSres.upr with the header after its first line; nothing to stamp in a
// file of fewer than two lines.
bool StampHeader(const std::string& upr, const std::string& header, std::string* out)
{
    // With header "H\n", "a\nb\n" becomes "a\nH\nb\n", while "a\n" has nothing after its first
    // newline and is left alone. The header must bring its own newline.
    size_t firstEnd = upr.find('\n');
    if (firstEnd == std::string::npos || firstEnd + 1 == upr.size())
        return false;
    *out = upr.substr(0, firstEnd + 1) + header + upr.substr(firstEnd + 1);
    return true;
}

// Runs the command and keeps what it says apart from the expected
// complaints. false when its output could not be kept.
bool RunFiltered(const InstallHost* host, const char* directory, const std::string& command,
                 std::string* kept)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        perror("makepsres");
        return false;
    }
    char* line = nullptr;
    size_t size = 0;
    ssize_t length;
    bool ok = true;
    while ((length = getline(&line, &size, pipe)) >= 0) {
        std::string text(line, static_cast<size_t>(length));
        if (!ok || IsExpectedMakepsresComplaint(host, directory, text))
            continue;
        try {
            kept->append(text);
        } catch (const std::bad_alloc&) {
            fprintf(stderr, "%s\n", host->outOfMemory.c_str());
            ok = false;  // read on, so the tool is not killed by a closed pipe
        }
    }
    free(line);
    pclose(pipe);
    return ok;
}

// false when the stamped file could not be written: the unstamped one stays.
bool StampAndReplace(const InstallHost* host, const char* directory)
{
    std::string upr = std::string(directory) + "/PSres.upr";
    std::string text;
    // The result is true here although nothing was stamped, so the caller still goes on to the
    // legacy copy.
    if (!ReadFileContents(upr, &text)) {
        perror(upr.c_str());
        return true;
    }
    std::string stamped;
    if (!StampHeader(text, FormatUprHeader(host, directory), &stamped))
        return true;
    if (!ReplaceFileContents(upr, stamped, 0644)) {
        std::string message = upr + ": " + strerror(errno);
        host->procs->showOutput(host, message.c_str());
        return false;
    }
    return true;
}

void CopyToLegacyDirectory(const InstallHost* host, const char* directory)
{
    const std::string& legacy = host->legacyDirectory;
    if (legacy.empty() || !WritableDirectory(legacy.c_str()))
        return;
    std::string upr = std::string(directory) + "/PSres.upr";
    std::string name = LegacyUprName(directory);
    std::string copy = legacy + "/" + name;
    // The copy replaces the one an earlier install left there whole, synced.
    int folder = open(legacy.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int in = open(upr.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = false;
    // Decides which path is blamed: if the input opened, a failure so far is on the legacy side,
    // else it is PSres.upr's. CopyPureAsciiDescriptors then sets it by the side that failed.
    bool outputFailed = in >= 0;
    if (folder >= 0 && in >= 0) {
        RemoveLeftoverTemporaries(folder);
        FileReplacement replacement(folder, name);
        ok = replacement.Create() &&
             CopyPureAsciiDescriptors(in, replacement.fd(), &outputFailed) == 0;
        if (ok) {
            // The successful copy left the flag false, but what can still fail, the commit or the
            // folder sync, concerns the output.
            outputFailed = true;
            ok = replacement.Commit(0644) && SyncFolder(folder);
        }
    }
    if (in >= 0)
        close(in);
    if (folder >= 0)
        close(folder);
    if (!ok)
        host->procs->legacyCopyFailed(host, outputFailed ? copy.c_str() : upr.c_str());
}

} // namespace

void SetMakepsresSettleSeconds(unsigned seconds)
{
    gSettleSeconds = seconds;
}

// Real bytes are written and synced, not just a length set, so a full disk shows up here. An
// itemCount of 10 gives 10240 + 1600 = 11840 bytes; a negative count is taken as 0.
int create_reserve_file(const char* directory, int itemCount)
{
    std::string path = std::string(directory) + "/.reserve";
    FILE* file = fopen(path.c_str(), "w+");
    if (!file) {
        perror(path.c_str());
        return 0;
    }
    size_t size = 10240 + 160 * static_cast<size_t>(itemCount > 0 ? itemCount : 0);
    std::string bytes(size, 'r');
    bool ok = fwrite(bytes.data(), 1, size, file) == size && fflush(file) == 0 &&
              fsync(fileno(file)) == 0;
    if (!ok)
        perror(path.c_str());
    if (fclose(file) != 0 && ok) {
        perror(path.c_str());
        ok = false;
    }
    if (!ok)
        unlink(path.c_str());
    return ok ? 1 : 0;
}

const char* FindBinDirectory(const InstallHost* host)
{
    static std::string bin;
    struct stat st;
    if (!host->rootDirectory.empty()) {
        bin = host->rootDirectory + "/bin";
        if (stat(bin.c_str(), &st) == 0)
            return bin.c_str();
    }
    host->procs->noBinDirectory(host);
    return nullptr;
}

// Matches the whole line, with two spaces after the colon and the final newline: for tool
// "makepsres" and directory "/f", "makepsres:  Could not identify file /f/readme.\n" is expected,
// and the same text about another path is not.
bool IsExpectedMakepsresComplaint(const InstallHost* host, const char* directory,
                                  const std::string& line)
{
    for (const std::string& tool : host->toolNames) {
        for (const char* file : kBesideTheFonts) {
            if (line == tool + ":  Could not identify file " + directory + "/" + file + ".\n")
                return true;
        }
    }
    return false;
}

std::string FormatUprHeader(const InstallHost* host, const char* directory)
{
    std::string header;
    if (!SubstituteHeader(host->uprHeader, directory, &header))
        SubstituteHeader(host->builtinUprHeader, directory, &header);
    return header;
}

// The whole path goes into the name, so that files of different directories can sit side by side
// in one folder: "/usr/psres" gives "_usr_psres_PSres.upr".
std::string LegacyUprName(const char* directory)
{
    std::string name = std::string(directory) + "/PSres.upr";
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return name;
}

void do_makepsres(const InstallHost* host, const char* directory)
{
    RunFolderSyncs().SyncAll();
    std::string reserve = std::string(directory) + "/.reserve";
    struct stat st;
    // The pause is spent only when there was a reserve to give up. The unlink, sync and sleep come
    // before the tool starts, so that the freed room is there for its output.
    if (stat(reserve.c_str(), &st) == 0) {
        unlink(reserve.c_str());
        sync();
        sleep(gSettleSeconds);
    }

    const char* bin = FindBinDirectory(host);
    std::string tool = host->procs->makepsresTool(host, bin);
    // Tool and paths are quoted so that spaces in them do not split arguments; 2>&1 sends the
    // complaints into the pipe, where RunFiltered can read them.
    std::string command = ShellQuote(tool) + " -nb -d -o " +
                          ShellQuote(std::string(directory) + "/PSres.upr") + " " +
                          ShellQuote(directory) + " 2>&1";
    std::string kept;
    if (!RunFiltered(host, directory, command, &kept))
        return;
    if (!kept.empty())
        host->procs->showOutput(host, kept.c_str());

    // A failed stamp has been reported already, and then the legacy copy is left as it was.
    if (StampAndReplace(host, directory))
        CopyToLegacyDirectory(host, directory);
}
