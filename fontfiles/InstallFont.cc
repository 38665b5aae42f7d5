// A font item from the disc: its PFB, read through the catalog reader,
// becomes F/fonts/FontName.font/FontName.pfa with FontName.afm beside it.
#include "InstallCatalog.h"

#include "DiscFile.h"
#include "FontNames.h"
#include "InstallHost.h"
#include "InstallProgress.h"
#include "InstallStaging.h"
#include "InstallSteps.h"
#include "PfaConversion.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

const int kLeadIn = 11;  // bytes before the PFB in a font item's data
const int kBlock = 65536;  // a font in a few reads and writes, not one a kilobyte

// The replies of askOverwrite. Run tests only for kAll and kSkip; another reply overwrites this
// one font and asks again for the next.
enum { kThisOne = 1, kAll = 2, kSkip = 3 };

// Carries one font item from disc to package. Run is the only entry and is meant to be called once
// per object: each step leaves its result in a field (staged copy, font name, open folders) that
// the next step relies on.
class FontInstall {
public:
    FontInstall(const CDInfo* info, const char* discRoot, const char* fontsDestination,
                char** message, const InstallHost* host, int* complete)
        : info_(info), discRoot_(discRoot), fontsDestination_(fontsDestination),
          discPath_(DiscItemPath(info, discRoot)), message_(message), host_(host),
          complete_(complete)
    {
    }

    // The order is forced by the data: the package folder is named after the font, and the name
    // can be read only from the staged copy. A font named Abc-Bold ends as
    // fonts/Abc-Bold.font/Abc-Bold.pfa.
    int Run()
    {
        if (!staging_.ok())
            return Fail(staging_.parent(), "cannot make a temporary directory there: " +
                                               staging_.reason());
        staged_ = staging_.StagedName(info_->file, 'b');
        if (!Stage())
            return 0;
        const char* found = FindFontNameInPfb(staged_.c_str());
        if (!found) {
            SetInstallMessage(message_, complete_,
                              "Error reading Font Name from " + discPath_ + " (" + info_->name +
                                  "): " + FontNameProblem());
            return 0;
        }
        fontName_ = found;  // the reader refuses names that would leave F/fonts
        if (!OpenPackage())
            return 0;

        std::string pfa = fontName_ + ".pfa";
        // The overwrite-all flag lives outside this object, so one answer of kAll silences the
        // question for later fonts too. A package folder without the PFA raises no question.
        if (!overwrite_all_flag() && package_.Has(pfa)) {
            std::string question = "Font \"" + fontName_ + "\" already exists in " +
                                   fontsDestination_ + "/fonts. Overwrite?";
            int reply = host_->dialogs->askOverwrite(host_->dialogData, question.c_str());
            if (reply == kAll)
                set_overwrite_all_flag(1);
            else if (reply == kSkip)
                return 1;
        }
        if (!Convert(pfa))
            return 0;
        return InstallMetrics();
    }

private:
    // Returns 0 so that a step can report and leave in one statement; in the bool methods that 0
    // becomes false.
    int Fail(const std::string& path, const std::string& reason)
    {
        SetInstallMessage(message_, complete_, InstallFailureText(info_, path, reason));
        return 0;
    }

    // The item's font, after its lead-in, into the staging directory. A
    // copy that is thrown away afterwards needs no sync.
    bool Stage()
    {
        // O_EXCL and O_NOFOLLOW make the open fail if the name already exists, even as a link, and
        // mode 0600 keeps the copy private to the user.
        int fd = open(staged_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return Fail(staging_.parent(), std::string("cannot copy the font there: ") +
                                               strerror(errno));
        char buffer[kBlock];
        // The lead-in is read only to move past it; the next read overwrites it. With full reads,
        // an item of 100011 bytes gives 11, then 65536, then 34464, then 0, which ends the loop.
        int n = CatalogRead(buffer, kLeadIn);
        while (n > 0 && (n = CatalogRead(buffer, kBlock)) > 0) {
            if (!WriteAll(fd, buffer, static_cast<size_t>(n))) {
                // Saved because close may change errno before the text is built.
                int error = errno;
                close(fd);
                return Fail(staging_.parent(), std::string("cannot copy the font there: ") +
                                                   strerror(error));
            }
        }
        int error = errno;
        close(fd);
        // Zero is the normal end and only a negative count is a read error. An item without data
        // passes here with an empty copy, which FontNameProblem then explains.
        if (n < 0)
            return Fail(discPath_, strerror(error));
        return true;
    }

    // Called only after the name search failed. It looks at the first byte of the staged copy to
    // choose the reason; 0x80 opens every PFB segment.
    std::string FontNameProblem()
    {
        FILE* in = fopen(staged_.c_str(), "rb");
        int first = in ? getc(in) : EOF;
        if (in)
            fclose(in);
        if (first == EOF)
            return "the font file is empty";
        if (first != 0x80)
            return "it is not a PFB font file";
        return "its first segment names no usable font (no /FontName, or one that cannot "
               "name a font package)";
    }

    bool OpenPackage()
    {
        // Each folder is opened inside the one before it. This outermost one is needed only to
        // reach fonts/, while fonts_ and package_ stay open for the later steps.
        DestinationFolder destination;
        if (!destination.Open(fontsDestination_))
            return Fail(fontsDestination_, destination.reason());
        if (!fonts_.OpenInside(destination, "fonts"))
            return Fail(fonts_.path(), fonts_.reason());
        bool created = false;
        if (!package_.OpenInside(fonts_, fontName_ + ".font", &created))
            return Fail(package_.path(), package_.reason());
        // A new package's name in fonts/ lasts before fonts.dir names it:
        // fonts/ is synced once for the run, not once for each font.
        if (created)
            RunFolderSyncs().Note(fonts_.fd());
        return true;
    }

    // The PFA is made beside the target and renamed over it, so that a
    // failed conversion leaves an installed font as it was.
    bool Convert(const std::string& pfa)
    {
        FILE* input = fopen(staged_.c_str(), "rb");
        if (!input)
            return Fail(staging_.parent(), strerror(errno));
        InstalledFile target(package_, pfa);
        if (!target.Create()) {
            int error = errno;
            fclose(input);
            return Fail(package_.PathOf(pfa), strerror(error));
        }
        bool outputFailed = false;
        int status = ConvertPfbStreamToPfa(input, target.stream(), &outputFailed);
        int error = errno;
        fclose(input);
        // The input is the staged copy, but the message names the disc file, since that is where
        // damaged data came from.
        if (status == -1 && !outputFailed)
            return Fail(discPath_, error == ENODATA ? "the font ends inside one of its segments"
                                                    : strerror(error));
        // Two failures share this message: a failed write left its code in the saved value, while
        // a failed Commit has just set errno.
        if (status == -1 || !target.Commit(&syncs_))
            return Fail(package_.PathOf(pfa), strerror(status == -1 ? error : errno));
        return true;
    }

    // The metrics file beside the item's data on the disc, first match wins.
    std::string FindMetrics()
    {
        std::string file = info_->file;
        // A shorter name would make size() - 3 wrap round to a huge position and replace would
        // throw.
        if (file.size() < 3)
            return "";
        // The item's directory begins with '/' (the catalog reader sees to it).
        std::string folder = std::string(discRoot_) + LowerCase(info_->dir) + "/";
        std::string lower = folder + LowerCase(file);
        // Swaps the last three characters whatever they are. For dir /FONTS and file ABC.PFB the
        // tries are /fonts/abc.afm, then /fonts/ABC.AFM, both below the disc root; the folder is
        // lower case in both.
        lower.replace(lower.size() - 3, 3, "afm");
        if (DiscNameExists(lower))
            return lower;
        std::string upper = folder + file;
        upper.replace(upper.size() - 3, 3, "AFM");
        return DiscNameExists(upper) ? upper : "";
    }

    int InstallMetrics()
    {
        std::string metrics = FindMetrics();
        if (metrics.empty()) {
            // Missing metrics do not fail the item. The notice is left out for names containing
            // "MM".
            if (!strstr(fontName_.c_str(), "MM")) {
                std::string text = "Cannot find AFM file for " + fontName_ + "\n";
                host_->dialogs->showProgress(host_->dialogData, text.c_str());
            }
            return Finish();
        }
        off_t size;
        std::string reason;
        int in = OpenDiscFile(discRoot_, metrics, &size, &reason);
        if (in < 0)
            return Fail(metrics, reason);
        std::string afm = fontName_ + ".afm";
        InstalledFile target(package_, afm);
        // Starts as true because a failed Create skips the copy, and the fault must then fall on
        // the target and not on the disc file.
        bool outputFailed = true;
        bool ok = target.Create() &&
                  CopyPureAsciiDescriptors(in, target.fd(), &outputFailed, size) == 0;
        int error = errno;
        close(in);
        if (!ok && !outputFailed)
            return Fail(metrics, strerror(error));
        if (!ok || !target.Commit(&syncs_))
            return Fail(package_.PathOf(afm), strerror(ok ? errno : error));
        return Finish();
    }

    // Ends both successful paths of InstallMetrics, after the last Commit, so one SyncAll covers
    // the PFA and the AFM when there is one.
    int Finish()
    {
        if (!syncs_.SyncAll())
            return Fail(package_.path(), strerror(errno));
        return 1;
    }

    // The pointers are borrowed from the caller and must stay valid until Run returns.
    const CDInfo* info_;
    const char* discRoot_;
    const char* fontsDestination_;
    std::string discPath_;
    char** message_;
    const InstallHost* host_;
    int* complete_;
    // Must live as long as the object, because the copy in it is read by the name search, by
    // FontNameProblem and again by Convert.
    InstallStaging staging_;
    std::string staged_;
    std::string fontName_;
    // Usable only once OpenPackage has succeeded.
    DestinationFolder fonts_;
    DestinationFolder package_;
    FolderSyncs syncs_;
};

} // namespace

// The object lives for this one call, so nothing is carried from font to font except through the
// shared flags and the run's folder syncs.
int InstallFontObject(const CDInfo* info, const char* discRoot, const char* fontsDestination,
                      char** message, const InstallHost* host, int* messageComplete)
{
    return FontInstall(info, discRoot, fontsDestination, message, host, messageComplete).Run();
}
