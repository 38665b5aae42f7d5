// Fixtures for the installed-font tests: private directories, real URW
// fonts in the forms the installers write, small files.
#ifndef TESTS_INSTALLED_TESTFILES_H
#define TESTS_INSTALLED_TESTFILES_H

#include <string>
#include <vector>

// A fresh directory under the build tree's temporary area, removed with
// everything in it when the object goes.
class TempDir {
public:
    explicit TempDir(const char* tag = "t");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Debian's URW fonts.
std::string UrwPfb(const std::string& fontName);  // /usr/share/fonts/X11/Type1/NAME.pfb
std::string UrwAfm(const std::string& fontName);  // /usr/share/fonts/type1/urw-base35/NAME.afm
std::vector<std::string> UrwFontNames();          // the 35 fonts that have both

// Writes the PFA form of a URW font (made by t1utils' t1ascii) to `path`.
void WriteUrwPfa(const std::string& fontName, const std::string& path);

// A font package D/fonts/F.font with F.pfa and F.afm, as an install leaves it.
void InstallUrwPackage(const std::string& resourceDir, const std::string& fontName);

void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
bool Exists(const std::string& path);
std::vector<std::string> Lines(const std::string& text);

// A word for a test's own shell command lines, in single quotes.
std::string Sh(const std::string& word);

// Runs a shell command line; its standard output and error together.
std::string RunCommand(const std::string& command, int* status = nullptr);

// A directory holding the makepsres stand-in under both its names
// (makepsres, mkpsres), made once per test process.
const std::string& MakepsresBinDir();

// Puts that directory first on PATH, as the installers' users have it.
void PutMakepsresOnPath();

#endif

