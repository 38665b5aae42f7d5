#include "InstalledFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

std::string UrwPfb(const std::string& fontName)
{
    return std::string(kUrwPfbDir) + "/" + fontName + ".pfb";
}

std::string UrwAfm(const std::string& fontName)
{
    return std::string(kUrwAfmDir) + "/" + fontName + ".afm";
}

void WriteUrwPfa(const std::string& fontName, const std::string& path)
{
    int status = 0;
    std::string out = RunCommand("t1ascii " + Sh(UrwPfb(fontName)) + " " + Sh(path), &status);
    ASSERT_EQ(status, 0) << out;
}

void InstallUrwPackage(const std::string& resourceDir, const std::string& fontName)
{
    std::string package = resourceDir + "/fonts/" + fontName + ".font";
    mkdir((resourceDir + "/fonts").c_str(), 0755);
    mkdir(package.c_str(), 0755);
    WriteUrwPfa(fontName, package + "/" + fontName + ".pfa");
    WriteWholeFile(package + "/" + fontName + ".afm", ReadWholeFile(UrwAfm(fontName)));
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string Sh(const std::string& word)
{
    std::string out = "'";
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
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int rc = pclose(pipe);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return output;
}

const std::string& MakepsresBinDir()
{
    static TempDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        const char* tool = getenv("MAKEPSRES_TOOL");
        if (!tool) {
            ADD_FAILURE() << "MAKEPSRES_TOOL is not set";
            tool = "/nonexistent";
        }
        for (const char* name : {"makepsres", "mkpsres"}) {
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
    if (old && std::string(old).compare(0, bin.size() + 1, bin + ":") == 0)
        return;
    setenv("PATH", (bin + ":" + (old ? old : "/usr/bin:/bin")).c_str(), 1);
}
