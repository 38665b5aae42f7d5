/*
 * Installs one font at a time into a directory named after its FontName, together with its metrics
 * file when one is found. The FontName is checked first because it becomes part of each path, then
 * the directory is prepared and an existing font is asked about before any file is written. Files
 * arrive under temporary names and are renamed into place. A failure carries the file concerned
 * and the reason back to the caller, and takes away a package that this call created.
 */
#include "FontPackage.h"

#include "FileUtils.h"
#include "FontNames.h"
#include "InstallerData.h"
#include "PfaConversion.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Failure {
    std::string file;
    std::string reason;
};

// The error number is passed in by value, since errno may change before the text is made.
Failure failureOf(const std::string& file, int err)
{
    return {file, strerror(err)};
}

bool regularFile(const std::string& path)
{
    return IsFile(path.c_str()) != 0;
}

std::string directoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    // "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can always be joined
    // with a further name.
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// Makes a file's data durable before it is renamed into place.
bool syncFile(const std::string& path)
{
    // O_NOFOLLOW refuses a symbolic link at this name. Reading access is enough, as fsync writes
    // out the file's data whichever descriptor is used.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    // Saved because close may overwrite the error that fsync left for the caller.
    int err = errno;
    close(fd);
    errno = err;
    return ok;
}

using Converter = int (*)(const char*, const char*, char**);

Converter converterFor(int kind)
{
    switch (kind) {
    case FONTFILE_PFB:
        return ConvertPfbToPfa;
    case FONTFILE_MAC:
        return ConvertMacToPfa;
    default:
        return CopyPureAsciiFile;
    }
}

// What a run put into one package, so that a failure can take it out again.
class PackageWriter {
  public:
    PackageWriter(const std::string& package, bool madeHere)
        : _package(package), _madeHere(madeHere)
    {
    }

    // The converted (or copied) file goes in as a whole or not at all: made
    // under a temporary name beside its place, synced, then renamed.
    bool put(Converter convert, const std::string& source, const std::string& target,
             Failure* failure)
    {
        // The temporary file lies in the package itself because rename cannot cross file systems.
        // mkstemp writes the real name into the string's own buffer.
        std::string temp = _package + "/.kwr.XXXXXX";
        int fd = mkstemp(&temp[0]);
        if (fd < 0) {
            *failure = failureOf(target, errno);
            return false;
        }
        close(fd);
        char* failing = nullptr;
        // Cleared so that a converter failing without setting errno is reported as EIO, not with
        // an error left from earlier.
        errno = 0;
        int result = convert(source.c_str(), temp.c_str(), &failing);
        int err = errno ? errno : EIO;
        // The order is binding: the data is synced and made readable to others, as mkstemp creates
        // the file for its owner only, before the rename makes it visible. The first step to fail
        // stops the rest.
        bool ok = result != -1 && syncFile(temp) && chmod(temp.c_str(), 0644) == 0 &&
                  rename(temp.c_str(), target.c_str()) == 0;
        if (!ok) {
            // The conversion itself succeeded, so the cause is the errno of the later step that
            // failed.
            if (result != -1)
                err = errno;
            // The converter names the file it failed on; its output is the target.
            std::string at = target;
            // A failing name other than the temporary one is reported as it is. The temporary name
            // is reported as the target, which the user knows, and no name at all means the
            // source.
            if (result == -1 && failing && temp != failing)
                at = failing;
            else if (result == -1 && !failing)
                at = source;
            *failure = failureOf(at, err);
            unlink(temp.c_str());
        } else if (_madeHere) {
            _written.push_back(target);
        }
        // The converter's name string is released here on success and failure alike; free accepts
        // null.
        free(failing);
        return ok;
    }

    // A second name for `target`; an old one is replaced.
    bool link(const std::string& target, const std::string& name)
    {
        // A hard link cannot be made over an existing name, so it is made under a temporary one
        // and renamed over the old. A leftover temporary link is removed first.
        std::string temp = _package + "/.kwr.link";
        unlink(temp.c_str());
        if (::link(target.c_str(), temp.c_str()) != 0)
            return false;
        if (rename(temp.c_str(), name.c_str()) != 0) {
            int err = errno;
            unlink(temp.c_str());
            errno = err;
            return false;
        }
        if (_madeHere)
            _written.push_back(name);
        return true;
    }

    // A package made for a font that then failed goes again.
    void undo()
    {
        if (!_madeHere)
            return;
        // Only files recorded by put and link are removed, and they are recorded only for a
        // package made here. rmdir takes an empty directory only, so a package holding anything
        // else stays.
        for (const std::string& file : _written)
            unlink(file.c_str());
        rmdir(_package.c_str());
    }

  private:
    std::string _package;
    bool _madeHere;
    std::vector<std::string> _written;
};

// The package directory, made when missing; never a link or a file.
bool preparePackage(const std::string& package, bool* made, Failure* failure)
{
    struct stat st;
    *made = false;
    // lstat looks at the name itself, so a link to a directory fails the test below and is
    // reported as ENOTDIR.
    if (lstat(package.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        *failure = failureOf(package, ENOTDIR);
        return false;
    }
    if (mkdir(package.c_str(), 0755) != 0) {
        *failure = failureOf(package, errno);
        return false;
    }
    *made = true;
    return true;
}

// The order is the order of preference. For /f/X.pfb it is /f/X.afm, /f/X.AFM, /f/afm/X.afm and
// /f/afm/X.AFM; the Macintosh font /m/.HSResource/X has the single candidate /m/AFM Files/X.AFM.
std::vector<std::string> metricsCandidates(const FontFileEntry* entry)
{
    std::string path = entry->path;
    if (entry->kind == FONTFILE_MAC) {
        // a Macintosh font lies in DIR/.HSResource; its metrics in DIR/AFM Files
        std::string above = directoryOf(directoryOf(path));
        return {above + "/AFM Files/" + fileNameOf(path) + ".AFM"};
    }
    std::string base = path;
    for (const char* suffix : {".pfb", ".PFB", ".pfa", ".PFA"}) {
        if (PathHasExtension(path.c_str(), suffix)) {
            base = path.substr(0, path.size() - strlen(suffix));
            break;
        }
    }
    std::string beside = directoryOf(base) + "/afm/" + fileNameOf(base);
    return {base + ".afm", base + ".AFM", beside + ".afm", beside + ".AFM"};
}

} // namespace

bool IsPackageName(const char* fontName)
{
    // Refusing a leading dot also rules out "." and "..", which would lead out of the intended
    // place.
    if (!fontName || !*fontName || fontName[0] == '.' || strlen(fontName) > FONTNAME_MAX)
        return false;
    for (const char* c = fontName; *c; c++) {
        // Made unsigned so that bytes from 0x80 up pass; as negative values they would count as
        // control characters.
        unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '/' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

std::string FindMetricsFile(const FontFileEntry* entry)
{
    for (const std::string& candidate : metricsCandidates(entry)) {
        if (regularFile(candidate))
            return candidate;
    }
    return "";
}

PackageResult InstallFontPackage(PackageRun* run, const FontFileEntry* entry,
                                 std::string* failingFile, std::string* reason)
{
    Failure failure;
    auto fail = [&](PackageWriter* writer) {
        if (writer)
            writer->undo();
        *failingFile = failure.file;
        *reason = failure.reason;
        return PackageResult::Failed;
    };
    const char* fontName = entry->fontName;
    if (!IsPackageName(fontName)) {
        failure = {entry->path, std::string("the FontName \"") + (fontName ? fontName : "") +
                                    "\" cannot name a font package"};
        return fail(nullptr);
    }
    std::string package = run->fontsDirectory + "/" + fontName + ".font";
    std::string pfa = package + "/" + fontName + ".pfa";
    std::string bare = package + "/" + fontName;
    // INSTALL_NEXT stores the font under its bare name; the other types use the .pfa name, to
    // which INSTALL_BOTH adds the bare one as a link.
    std::string target = run->installType == INSTALL_NEXT ? bare : pfa;

    bool made = false;
    if (!preparePackage(package, &made, &failure))
        return fail(nullptr);
    PackageWriter writer(package, made);

    struct stat st;
    // A package made a moment ago holds no target, so the question concerns packages that were
    // already there. The answer OVERWRITE_ALL is kept in the run and silences the question for
    // later fonts.
    if (!run->overwriteAll && lstat(target.c_str(), &st) == 0) {
        int reply = run->questions->askOverwrite(run->questions->data, fontName,
                                                 run->fontsDirectory.c_str());
        if (reply == OVERWRITE_ALL)
            run->overwriteAll = true;
        else if (reply != OVERWRITE_THIS)
            return PackageResult::Skipped;
    }

    if (!writer.put(converterFor(entry->kind), entry->path, target, &failure))
        return fail(&writer);
    // A failed link is reported but does not fail the font, whose .pfa file is already in place.
    // errno still holds the cause, because link restores it after its cleanup.
    if (run->installType == INSTALL_BOTH && !writer.link(pfa, bare))
        run->questions->linkFailed(run->questions->data, bare.c_str(), pfa.c_str(), errno);

    // Missing metrics are no error, but metrics that are found and cannot be copied fail the font.
    std::string metrics = FindMetricsFile(entry);
    if (!metrics.empty() &&
        !writer.put(CopyPureAsciiFile, metrics, package + "/" + fontName + ".afm", &failure))
        return fail(&writer);
    return PackageResult::Installed;
}
