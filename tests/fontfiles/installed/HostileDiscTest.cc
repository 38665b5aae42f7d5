// Installing from discs made hostile or damaged on purpose, into
// destinations that hold links, that are full or that cannot be written:
// nothing is read from outside the disc, nothing is written through a link,
// nothing old is destroyed, and every failure names the item and the reason.
// Each disc is the sample disc's maker run on a small manifest, then changed.
#include <gtest/gtest.h>

#include "FileUtils.h"
#include "Harness.h"
#include "InstallCatalog.h"
#include "InstallProgress.h"
#include "InstalledFixtures.h"
#include "RecordingHost.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;

// Builds a small disc from this manifest, opens its catalog and installs single items by their
// code, checking the flags, the message and the files left behind. A test changes the disc or the
// destinations after MakeDisc, which rebuilds the disc from nothing, and before Install, which
// gathers the outcome in a Result. The open catalog, the counters and the overwrite flag belong to
// the process, not to the fixture. They are therefore reset for a new test, and the catalog is
// reopened whenever the disc is rebuilt.
const char kManifest[] =
    "setofsets 0 Test Disc\n"
    "font 101 ns_rg___ NimbusSans-Regular Nimbus Sans Regular\n"
    "font 102 nr_rg___ NimbusRoman-Regular Nimbus Roman Regular\n"
    "archive 201 51 softpk Soft Pack\n"
    "entry 201 stored \\SOFT\\README.TXT pattern:3000\n"
    "entry 201 dir \\SOFT\\DATA\n"
    "entry 201 squeezed \\SOFT\\DATA\\SAMPLE.DAT pattern:6000\n"
    "entry 201 squeezed \\SOFT\\DATA\\STAR.EPS eps:star.ps\n"
    "archive 202 51 onesq One Squeezed\n"
    "entry 202 squeezed \\SOFT\\ONE.DAT pattern:500\n"
    "archive 203 51 noslash No Separator\n"
    "entry 203 stored NOSLASH.TXT pattern:10\n"
    "archive 204 51 bigpk Big Stored\n"
    "entry 204 stored \\SOFT\\README.TXT pattern:300000\n"
    "members 0 101 102 201 202 203 204\n";

// The lines end in carriage return and newline, so that an installed picture shows whether the
// carriage returns were taken out.
const char kStar[] = "%!PS-Adobe-3.0 EPSF-3.0\r\n0 0 moveto\r\nshowpage\r\n";

// What one call of InstallCatalogObject returned and wrote back. In these tests a refused or
// failed item gives ok 0 with complete 1, so ok is the field that tells success.
struct Result {
    int ok = 0, complete = 0, cancelled = 0, fonts = 0, software = 0;
    std::string message;
};

// Everything below the directory that is not a directory, with its bytes.
std::string Tree(const std::string& dir)
{
    // The paths are relative and sorted, so two listings of an unchanged folder are equal strings.
    // With -r an empty folder gives an empty text instead of a checksum of empty input. md5sum
    // follows a link, so a link is listed with the checksum of its target's bytes.
    return RunCommand("cd " + Sh(dir) + " && find . -type f -o -type l | sort | xargs -r md5sum");
}

// The members are public because the lambdas in the case tables reach them through a HostileDisc
// reference. Protected access from the class that TEST_F derives would not allow that.
class HostileDisc : public ::testing::Test {
public:
    static void SetUpTestSuite() { SetFirstItemPauseSeconds(0); }

    void SetUp() override
    {
        ClearShown();
        mkdir(fonts_.c_str(), 0755);
        mkdir((fonts_ + "/fonts").c_str(), 0755);
        mkdir(software_.c_str(), 0755);
        mkdir(outside_.c_str(), 0755);
        // The links of the first test point here. The text is a marker that grep can look for in
        // the destinations afterwards.
        WriteWholeFile(secret_, "secret-bytes-of-another-user\n");
        chmod(secret_.c_str(), 0600);
        MakeDisc();
        set_count(0);
        set_total(0);
        // With the flag off, a test that installs over existing files has to supply the user's
        // answer through script_.
        set_overwrite_all_flag(0);
    }

    void TearDown() override { CatalogClose(); }

    // Puts back an undamaged disc and a newly read catalog, undoing what an earlier case changed.
    // An ASSERT that fails in here leaves this function but not the test body that called it.
    void MakeDisc()
    {
        RunCommand("rm -rf " + Sh(disc_));
        WriteWholeFile(dir_ / "star.ps", kStar);
        WriteWholeFile(dir_ / "disc.manifest", kManifest);
        int status = -1;
        std::string out = RunCommand(Sh(MkdiscPath()) + " " + Sh(dir_ / "disc.manifest") + " " +
                                         Sh(disc_),
                                     &status);
        ASSERT_EQ(status, 0) << out;
        CatalogClose();
        int fd = open((disc_ + "/cdr0m.des").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_NE(CatalogOpen(fd, 0), CD_NULL);
        // The descriptor is needed only while the catalog is opened; the nodes are looked up after
        // it is closed.
        close(fd);
    }

    // Finds the item's node by its manifest code and installs it into fonts_ and software_. The
    // message is copied into the Result, so the caller has nothing to free.
    Result Install(uint32_t code)
    {
        Result r;
        char* message = nullptr;
        uint16_t node = CatalogNode(code);
        // This has to be EXPECT: a fatal ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(node, CD_NULL) << code;
        r.ok = InstallCatalogObject(node, disc_.c_str(), fonts_.c_str(), software_.c_str(),
                                    &r.complete, &message, &r.cancelled, 1, host_.get(), &r.fonts,
                                    &r.software);
        if (message)
            r.message = message;
        // The message is released here, after the copy. It stays null when none was set, and free
        // accepts null.
        free(message);
        return r;
    }

    // The stem is the short name from the manifest, not the font's name: "ns_rg___" gives
    // data/fonts/ns_rg___.pf_ on the disc.
    std::string Font(const char* stem) { return disc_ + "/data/fonts/" + stem + ".pf_"; }
    std::string Metrics(const char* stem) { return disc_ + "/data/fonts/" + stem + ".afm"; }
    std::string Archive(const char* stem) { return disc_ + "/data/soft/" + stem + ".ar_"; }
    // The installed path goes by the PostScript name, which is both folder and file:
    // "NimbusSans-Regular" with ".afm" gives fonts/NimbusSans-Regular.font/NimbusSans-Regular.afm
    // below fonts_.
    std::string Package(const std::string& font, const char* suffix)
    {
        return fonts_ + "/fonts/" + font + ".font/" + font + suffix;
    }

    // No temporary file of an install is left in the destinations.
    void ExpectNoTemporaries()
    {
        EXPECT_EQ(RunCommand("find " + Sh(fonts_) + " " + Sh(software_) + " -name '.qen-*'"), "");
    }

    // Open to nobody, whom one test becomes.
    TempDir dir_{"test", harness::Reach::Everyone};
    // Members are initialised in the order they are declared, so dir_ has to stay above the paths
    // built from it.
    std::string disc_ = dir_ / "disc";
    std::string fonts_ = dir_ / "psres";
    std::string software_ = dir_ / "software";
    std::string outside_ = dir_ / "outside";
    std::string secret_ = dir_ / "private.txt";
    DialogScript script_;
    // The host gets the address of script_, so a test can fill in its answers after the fixture is
    // built.
    RecordingCatalogHost host_{"", "", &script_};
};

// The old file goes first because symlink and mkfifo fail when the path already exists.
void Replace(const std::string& path, const std::function<void(const std::string&)>& make)
{
    unlink(path.c_str());
    make(path);
}

TEST_F(HostileDisc, LinksThatLeaveTheDiscAreRefusedAndNothingBehindThemIsCopied)
{
    struct Case {
        const char* what;
        uint32_t code;
        std::function<std::string(HostileDisc&)> file;  // the disc file made a link
        const char* item;
    } cases[] = {
        {"font item", 101, [](HostileDisc& t) { return t.Font("ns_rg___"); },
         "Nimbus Sans Regular"},
        {"metrics", 101, [](HostileDisc& t) { return t.Metrics("ns_rg___"); },
         "Nimbus Sans Regular"},
        {"archive item", 201, [](HostileDisc& t) { return t.Archive("softpk"); }, "Soft Pack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The disc is rebuilt for each case, so the link made by the case before is gone and one
        // cause is tested at a time.
        MakeDisc();
        std::string file = c.file(*this);
        Replace(file, [this](const std::string& p) {
            ASSERT_EQ(symlink(secret_.c_str(), p.c_str()), 0);
        });
        Result r = Install(c.code);
        EXPECT_EQ(r.ok, 0);
        EXPECT_EQ(r.complete, 1);
        EXPECT_NE(r.message.find(c.item), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(file + ": leads outside the disc"), std::string::npos)
            << r.message;
        // grep -l prints the names of files that hold the marker, so an empty output means that
        // its bytes reached neither destination.
        EXPECT_EQ(RunCommand("grep -rl secret-bytes " + Sh(fonts_) + " " + Sh(software_)), "");
    }

    // A link that stays on the disc, as the Macintosh layout's own, is fine.
    MakeDisc();
    std::string font = Font("ns_rg___");
    ASSERT_EQ(rename(font.c_str(), (disc_ + "/data/moved.pf_").c_str()), 0);
    // A relative link is resolved from its own folder: ../moved.pf_ in data/fonts is
    // data/moved.pf_, still on the disc.
    ASSERT_EQ(symlink("../moved.pf_", font.c_str()), 0);
    Result r = Install(101);
    EXPECT_EQ(r.ok, 1) << r.message;
    EXPECT_TRUE(Exists(Package("NimbusSans-Regular", ".pfa")));
}

TEST_F(HostileDisc, DevicesAndPipesAreRefusedWithoutBeingRead)
{
    struct Case {
        const char* what;
        uint32_t code;
        std::function<std::string(HostileDisc&)> file;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"font item linked to a device of endless zeros", 101,
         [](HostileDisc& t) { return t.Font("ns_rg___"); },
         [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
        {"archive item linked to a device of endless zeros", 201,
         [](HostileDisc& t) { return t.Archive("softpk"); },
         [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
        {"font item that is a named pipe", 101, [](HostileDisc& t) { return t.Font("ns_rg___"); },
         [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"metrics that are a named pipe", 101,
         [](HostileDisc& t) { return t.Metrics("ns_rg___"); },
         [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeDisc();
        std::string file = c.file(*this);
        Replace(file, c.make);
        // A read that blocks or never ends would hang here.
        harness::ChildResult child = harness::runForked([&] {
            Result r = Install(c.code);
            // The child hands its outcome back as text, with ok and complete in front of the
            // message. A refused item therefore begins "0 1 Error installing ".
            return std::to_string(r.ok) + " " + std::to_string(r.complete) + " " + r.message;
        }, 30);
        EXPECT_FALSE(child.timedOut);
        EXPECT_EQ(child.output.rfind("0 1 Error installing ", 0), 0u) << child.output;
        EXPECT_NE(child.output.find(file + ": is not a regular file"), std::string::npos)
            << child.output;
        // The whole test folder is searched, disc and destinations alike. The manifest's largest
        // entry has 300000 bytes, so a file above one megabyte could only come from reading the
        // endless device.
        EXPECT_EQ(RunCommand("find " + Sh(dir_.path()) + " -size +1M"), "")
            << "nothing large was staged or installed";
    }
}

// Writes an archive item of one squeezed entry whose bytes are `squeezed`.
void WriteOneEntryArchive(const std::string& path, const std::string& dosPath,
                          const std::string& squeezed)
{
    std::string data(2, '\0');
    std::string header(11, '\0');
    header[10] = '5';
    std::string name = dosPath;
    // The path has a fixed field of 128 bytes, filled up with zeros; resize would cut a longer
    // one.
    name.resize(128, '\0');
    data += header + name;
    // A block's length is written in two bytes and cannot exceed 65535, so longer data is split
    // into blocks of at most 60000.
    for (size_t at = 0; at < squeezed.size(); at += 60000) {
        size_t n = std::min<size_t>(60000, squeezed.size() - at);
        // The low byte comes first: a block of 1037 bytes, 0x040D, starts with 0D 04.
        data += static_cast<char>(n & 0xFF);
        data += static_cast<char>(n >> 8);
        data += squeezed.substr(at, n);
    }
    // Two zero bytes follow the last block, where the length of another one would stand.
    data += std::string(2, '\0');
    WriteWholeFile(path, data);
}

// The whole message is compared, not a part of it: the item's name, the path that damage returns,
// and the reason. The path is a disc file in all cases but one, where the obstacle lies in the
// destination.
TEST_F(HostileDisc, EveryFailureNamesTheItemAndTheReason)
{
    struct Case {
        const char* what;
        uint32_t code;
        std::function<std::string(HostileDisc&)> damage;  // returns the path the message names
        const char* item;
        const char* reason;
    } cases[] = {
        {"a missing item file", 101,
         [](HostileDisc& t) {
             unlink(t.Font("ns_rg___").c_str());
             return t.Font("ns_rg___");
         },
         "Nimbus Sans Regular", "No such file or directory"},
        {"a truncated archive", 201,
         [](HostileDisc& t) {
             std::string a = t.Archive("softpk");
             // The first entry alone carries 3000 bytes, so a cut at 3500 falls behind it, in a
             // later entry.
             truncate(a.c_str(), 3500);
             return a;
         },
         "Soft Pack", "the archive ends inside an entry"},
        {"an archive cut inside a record header", 201,
         [](HostileDisc& t) {
             std::string a = t.Archive("softpk");
             // Seven bytes keep the 2 of the archive header and 5 of the 11 that make a record
             // header.
             truncate(a.c_str(), 7);
             return a;
         },
         "Soft Pack", "the archive ends inside a record header"},
        {"a damaged squeezed entry", 202,
         [](HostileDisc& t) {
             // Archive header, record header, path, block length, magic: then the checksum.
             std::string a = t.Archive("onesq");
             std::string bytes = ReadWholeFile(a);
             // The sum is offset 145. An exclusive or with a value other than zero is sure to
             // change the byte, whatever it was.
             bytes[2 + 11 + 128 + 2 + 2] ^= 0x55;
             WriteWholeFile(a, bytes);
             return a;
         },
         "One Squeezed", "the squeezed entry \"one.dat\" is damaged"},
        {"a squeezed entry with a full table of 257 nodes", 202,
         [](HostileDisc& t) {
             // The s suffix keeps the zero bytes; as a plain literal the text would end at the
             // first of them.
             std::string squeezed = "\x76\xFF\0\0x\0"s;
             // The node count is two bytes, low byte first: 1 + 1 * 256 = 257.
             squeezed += static_cast<char>(1);
             squeezed += static_cast<char>(1);  // 257 nodes
             for (int i = 0; i < 257; ++i)
                 squeezed += "\xFE\xFE\xFE\xFE";  // every child a leaf
             squeezed += "\x55";
             std::string a = t.Archive("onesq");
             WriteOneEntryArchive(a, "\\SOFT\\ONE.DAT", squeezed);
             return a;
         },
         "One Squeezed", "the squeezed entry \"one.dat\" is damaged"},
        {"a DOS path without a separator", 203, [](HostileDisc& t) { return t.Archive("noslash"); },
         "No Separator", "the entry path \"NOSLASH.TXT\" has no \\ before its name"},
        {"a directory entry over an existing file", 201,
         [](HostileDisc& t) {
             // The entry \SOFT\DATA is installed as software_/data, so this file stands just where
             // the folder has to go.
             WriteWholeFile(t.software_ + "/data", "a file of the user's");
             return t.software_ + "/data";
         },
         "Soft Pack", "exists and is not a directory"},
        {"a font cut inside a segment", 101,
         [](HostileDisc& t) {
             truncate(t.Font("ns_rg___").c_str(), 20000);
             return t.Font("ns_rg___");
         },
         "Nimbus Sans Regular", "the font ends inside one of its segments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeDisc();
        // Clears the file that the directory case puts at data, and whatever a failed archive had
        // installed before its error, so that no case depends on the one before.
        RunCommand("rm -rf " + Sh(software_) + "/*");
        std::string path = c.damage(*this);
        Result r = Install(c.code);
        EXPECT_EQ(r.ok, 0);
        EXPECT_EQ(r.complete, 1);
        EXPECT_EQ(r.message, "Error installing " + std::string(c.item) + ":\n" + path + ": " +
                                 c.reason);
        EXPECT_FALSE(Exists(software_ + "/one.dat"));
        ExpectNoTemporaries();
    }
}

// The message names the file on the disc, not a staged copy that the
// clean-up has removed by the time the user reads it.
TEST_F(HostileDisc, AFontNameThatCannotBeReadNamesTheDiscFile)
{
    // The second case has a proper segment after its prefix: the marker 80 01, the length 8 with
    // its low byte first, the eight bytes of "%!hello\n", then the end marker 80 03. What it lacks
    // is the name.
    struct Case {
        const char* what;
        std::string data;
        const char* reason;
    } cases[] = {
        {"not a PFB font", "VOREL\x01\0\0\0\0\0hello, not a font"s, "it is not a PFB font file"},
        {"no /FontName", "VOREL\x01\0\0\0\0\0"s + "\x80\x01\x08\0\0\0%!hello\n\x80\x03"s,
         "its first segment names no usable font"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(Font("ns_rg___"), c.data);
        Result r = Install(101);
        EXPECT_EQ(r.ok, 0);
        EXPECT_EQ(r.complete, 1);
        std::string named = "Error reading Font Name from " + Font("ns_rg___") +
                            " (Nimbus Sans Regular): " + c.reason;
        // Only the start of the message is compared, so more text may follow the reason.
        EXPECT_EQ(r.message.substr(0, named.size()), named);
        EXPECT_TRUE(Exists(Font("ns_rg___")));
    }
}

TEST_F(HostileDisc, AFullTemporaryDirectorySaysSo)
{
    std::string tmp = dir_ / "tmp";
    mkdir(tmp.c_str(), 0700);
    const char* old = getenv("TMPDIR");
    // The value is copied before setenv, which may invalidate the pointer from getenv. The pointer
    // itself still tells whether the variable was set, and so whether to restore or remove it.
    std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    Result r;
    {
        // A limit on file size stands in for the full disk, so the error is EFBIG. It ends with
        // the block, before the checks.
        FileSizeLimit full(4096);
        r = Install(101);
    }
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.message, "Error installing Nimbus Sans Regular:\n" + tmp +
                             ": cannot copy the font there: " + strerror(EFBIG));
    EXPECT_EQ(RunCommand("ls -A " + Sh(tmp)), "") << "the staging directory is gone";
}

// A user who may not write the fonts directory is told so, not that some
// file does not exist. Root may write anywhere: the install runs as nobody.
TEST_F(HostileDisc, AReadOnlyDestinationSaysSo)
{
    // The other user must be able to pass through the test's folder to reach the fonts directory,
    // which the next line closes to writing.
    chmod(dir_.path().c_str(), 0755);
    chmod((fonts_ + "/fonts").c_str(), 0555);
    // The install stages its files in a temporary folder of that user's own:
    // the test's may be closed to others.
    const std::string staging = dir_ / "staging";
    ASSERT_EQ(mkdir(staging.c_str(), 0700), 0);
    // Only root can give the folder away. Any other user already owns it and runs the install
    // under its own identity.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(staging.c_str(), 65534, 65534), 0);
    }
    harness::ChildResult child = harness::runForked([&] {
        // The order matters: once setuid has given up root, the groups can no longer be changed.
        // This happens in the child, so the test process keeps its rights for the clean-up.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 ||
                               setuid(65534) != 0))
            return std::string("cannot drop root");
        setenv("TMPDIR", staging.c_str(), 1);
        return Install(101).message;
    });
    EXPECT_EQ(child.output, "Error installing Nimbus Sans Regular:\n" + fonts_ +
                                "/fonts/NimbusSans-Regular.font: " + strerror(EACCES));
}

TEST_F(HostileDisc, AFullDiskDuringAReinstallKeepsTheOldFiles)
{
    // Metrics far larger than the font, so that the disk fills at the AFM.
    std::string afm = ReadWholeFile(Metrics("ns_rg___"));
    std::string padding;
    while (padding.size() < 600000)
        padding += "Comment padding that makes these metrics larger than the font itself\n";
    // The padding goes in behind the first line, so the file still begins as the original metrics
    // do.
    WriteWholeFile(Metrics("ns_rg___"), afm.substr(0, afm.find('\n') + 1) + padding +
                                            afm.substr(afm.find('\n') + 1));
    // These first installs create the package and the software folder, in which the old versions
    // are then placed.
    ASSERT_EQ(Install(101).ok, 1);
    ASSERT_EQ(Install(201).ok, 1);
    CatalogClose();
    MakeDisc();  // a fresh catalog: nothing installed in this process yet

    // Old versions of every file, as an earlier install left them.
    const std::string font = "NimbusSans-Regular";
    std::vector<std::string> kept = {Package(font, ".pfa"), Package(font, ".afm"),
                                     software_ + "/readme.txt"};
    for (const std::string& file : kept)
        WriteWholeFile(file, "old version of " + file + "\n");
    // MakeDisc has put the original metrics back, so they are enlarged a second time.
    WriteWholeFile(Metrics("ns_rg___"), afm.substr(0, afm.find('\n') + 1) + padding +
                                            afm.substr(afm.find('\n') + 1));
    // The user agrees to overwrite, so it is the size limit and not a refusal that keeps the old
    // files.
    script_.overwrite = {1};

    // Item 204 holds the same \SOFT\README.TXT as item 201 but with 300000 bytes. Under a limit of
    // 100000 it fails while replacing the readme.txt that is already there.
    struct Case {
        uint32_t code;
        rlim_t limit;  // room for the staged font and the PFA, none for the AFM
        const char* failed;
    } cases[] = {
        {101, 300000, ".afm"},
        {204, 100000, "readme.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failed);
        Result r;
        {
            FileSizeLimit full(c.limit);
            r = Install(c.code);
        }
        EXPECT_EQ(r.ok, 0);
        EXPECT_NE(r.message.find(std::string(c.failed) + ": " + strerror(EFBIG)),
                  std::string::npos)
            << r.message;
    }
    EXPECT_NE(ReadWholeFile(Package(font, ".pfa")).find("/FontName /NimbusSans-Regular"),
              std::string::npos)
        << "the font itself went in whole";
    // kept[0] is left out because the PFA fits under the first limit and has been replaced by
    // then.
    for (const std::string& file : {kept[1], kept[2]})
        EXPECT_EQ(ReadWholeFile(file), "old version of " + file + "\n");
    ExpectNoTemporaries();
}

TEST_F(HostileDisc, NothingIsWrittenThroughLinksInTheDestinations)
{
    std::string victim = outside_ + "/victim";
    WriteWholeFile(victim, "the victim's own\n");
    // The listing covers names and checksums, so comparing it later shows a changed victim as well
    // as a new file beside it.
    std::string before = Tree(outside_);

    // A stored file over a link: the link is replaced, its target untouched.
    symlink(victim.c_str(), (software_ + "/readme.txt").c_str());
    // A font file over a link, the user agreeing to overwrite it.
    std::string package = fonts_ + "/fonts/NimbusSans-Regular.font";
    mkdir(package.c_str(), 0755);
    symlink(victim.c_str(), Package("NimbusSans-Regular", ".pfa").c_str());
    script_.overwrite = {1};
    EXPECT_EQ(Install(101).ok, 1);
    Result stored = Install(201);
    EXPECT_EQ(Tree(outside_), before);
    EXPECT_FALSE(IsSymLink(Package("NimbusSans-Regular", ".pfa").c_str()));
    EXPECT_FALSE(IsSymLink((software_ + "/readme.txt").c_str()));
    EXPECT_EQ(ReadWholeFile(software_ + "/readme.txt").size(), 3000u);
    EXPECT_EQ(stored.ok, 1) << stored.message;

    // A directory entry over a link to a directory elsewhere, a font
    // package that is a link: refused, and nothing lands elsewhere.
    RunCommand("rm -rf " + Sh(software_) + "/* " + Sh(package));
    // Now the links stand where folders are needed. A file's link can be replaced by a rename, but
    // a linked folder would lead everything below it to outside_.
    symlink(outside_.c_str(), (software_ + "/data").c_str());
    symlink(outside_.c_str(), package.c_str());
    CatalogClose();
    MakeDisc();  // a fresh catalog: nothing is installed in this process
    Result dir = Install(201);
    EXPECT_EQ(dir.ok, 0);
    EXPECT_EQ(dir.message, "Error installing Soft Pack:\n" + software_ +
                               "/data: is a symbolic link, not a directory");
    Result font = Install(101);
    EXPECT_EQ(font.ok, 0);
    EXPECT_EQ(font.message, "Error installing Nimbus Sans Regular:\n" + package +
                                ": is a symbolic link, not a directory");
    EXPECT_EQ(Tree(outside_), before);
}

// The X server and every user read installed files, whatever the umask of
// whoever installed them.
TEST_F(HostileDisc, InstalledFilesAreReadableByEveryone)
{
    // Under this mask a file created with mode 0644 would end up as 0600, so the result shows that
    // the mask does not decide the mode.
    mode_t old = umask(077);
    Result font = Install(101);
    Result archive = Install(201);
    // The mask is restored before the first ASSERT, which could leave the test and pass 077 on to
    // later ones.
    umask(old);
    ASSERT_EQ(font.ok, 1) << font.message;
    ASSERT_EQ(archive.ok, 1) << archive.message;
    for (const std::string& file :
         {Package("NimbusSans-Regular", ".pfa"), Package("NimbusSans-Regular", ".afm"),
          software_ + "/readme.txt", software_ + "/data/sample.dat",
          software_ + "/data/star.eps"}) {
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
        // The mask 07777 takes in the set-user, set-group and sticky bits, so none of those may be
        // set either.
        EXPECT_EQ(st.st_mode & 07777, 0644u) << file;
    }
    // The picture is the text of kStar with its carriage returns gone and nothing before or after
    // it.
    EXPECT_EQ(ReadWholeFile(software_ + "/data/star.eps"),
              "%!PS-Adobe-3.0 EPSF-3.0\n0 0 moveto\nshowpage\n");
    ExpectNoTemporaries();
}

} // namespace
