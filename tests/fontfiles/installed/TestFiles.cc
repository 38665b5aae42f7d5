/*
 * Helpers that build real font packages in private temporary directories and run shell tools on
 * them. Most of the external work goes through RunCommand, with Sh quoting the paths, and failures
 * are reported to the running test. MakepsresBinDir keeps one directory for the whole process, and
 * PutMakepsresOnPath changes the environment that later child processes inherit.
 */
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TempDir::TempDir(const char* tag)
{
    const char* base = getenv("QEN_BINARY_DIR");
    std::string root = std::string(base ? base : "/tmp") + "/test-tmp";
    // The result is ignored because the directory usually exists already; if it could not be made,
    // mkdtemp fails next. Only the last level is created, so the base must exist.
    mkdir(root.c_str(), 0755);
    std::string pattern = root + "/" + tag + ".XXXXXX";
    // mkdtemp replaces the X's in place, hence the writable buffer. ADD_FAILURE is used because
    // the ASSERT macros return a value-less statement that a constructor does not allow.
    if (!mkdtemp(&pattern[0]))
        ADD_FAILURE() << "mkdtemp " << pattern;
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::string command = "rm -rf " + Sh(path_);
    if (system(command.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", path_.c_str());
}

std::string UrwPfb(const std::string& fontName)
{
    return "/usr/share/fonts/X11/Type1/" + fontName + ".pfb";
}

std::string UrwAfm(const std::string& fontName)
{
    return "/usr/share/fonts/type1/urw-base35/" + fontName + ".afm";
}

std::vector<std::string> UrwFontNames()
{
    std::vector<std::string> names;
    std::string list = RunCommand("cd /usr/share/fonts/X11/Type1 && ls *.pfb");
    // Cutting four characters turns "D050000L.pfb" into "D050000L". An error line from ls can
    // appear in the list too, but it names no metrics file and drops out at the Exists test.
    for (std::string& file : Lines(list)) {
        std::string name = file.substr(0, file.size() - 4);
        if (Exists(UrwAfm(name)))
            names.push_back(name);
    }
    return names;
}

void WriteUrwPfa(const std::string& fontName, const std::string& path)
{
    int status = 0;
    std::string out = RunCommand("t1ascii " + Sh(UrwPfb(fontName)) + " " + Sh(path), &status);
    // A failed assertion returns from this function only; the caller carries on.
    ASSERT_EQ(status, 0) << out;
}

void InstallUrwPackage(const std::string& resourceDir, const std::string& fontName)
{
    std::string package = resourceDir + "/fonts/" + fontName + ".font";
    // Fails harmlessly for the second and later packages in the same directory.
    mkdir((resourceDir + "/fonts").c_str(), 0755);
    mkdir(package.c_str(), 0755);
    WriteUrwPfa(fontName, package + "/" + fontName + ".pfa");
    WriteText(package + "/" + fontName + ".afm", ReadText(UrwAfm(fontName)));
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

std::string ReadText(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, with no failure reported.
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // A final newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a",
    // "" and "b".
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string Sh(const std::string& word)
{
    std::string out = "'";
    // A quote cannot be escaped inside single quotes, so each one closes the word, adds an escaped
    // quote and reopens it: it's becomes 'it'\''s'. An empty word becomes ''.
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string RunCommand(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    // Reads to end of file before pclose, since closing early could stop a child that is still
    // writing and change its status.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int rc = pclose(pipe);
    // Exit code 3 gives 3; a shell ended by a signal gives -1, which no exit code can equal.
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return output;
}

const std::string& MakepsresBinDir()
{
    static TempDir dir("bin");
    static bool made = false;
    if (!made) {
        // Set before the work, so a failed setup is reported once and not retried.
        made = true;
        const char* tool = getenv("MAKEPSRES_TOOL");
        if (!tool) {
            ADD_FAILURE() << "MAKEPSRES_TOOL is not set";
            tool = "/nonexistent";
        }
        for (const char* name : {"makepsres", "mkpsres"}) {
            // Both links lead to one program, which can tell them apart only by the name it is
            // started under. symlink accepts a missing target, so with the fallback path it is the
            // later runs that fail.
            if (symlink(tool, (dir / name).c_str()) != 0)
                ADD_FAILURE() << "symlink " << name;
        }
    }
    return dir.path();
}

void PutMakepsresOnPath()
{
    const char* old = getenv("PATH");
    std::string bin = MakepsresBinDir();
    // The colon in the comparison demands a whole first entry, so repeated calls do not lengthen
    // PATH.
    if (old && std::string(old).compare(0, bin.size() + 1, bin + ":") == 0)
        return;
    setenv("PATH", (bin + ":" + (old ? old : "/usr/bin:/bin")).c_str(), 1);
}
