/*
 * Scratch directories, shell commands, whole-file access and timing; a failed directory creation
 * or write ends the program, while an unreadable file just reads as empty text.
 */
#include "BenchFiles.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

std::string MakeScratchDirectory(const char* tag)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp ? tmp : "/tmp") + "/bench-" + tag + ".XXXXXX";
    // mkdtemp fills in the X's in place, so pattern then holds the real path.
    if (!mkdtemp(&pattern[0])) {
        perror(pattern.c_str());
        exit(1);
    }
    return pattern;
}

void RemoveTree(const std::string& path)
{
    Run("rm -rf " + Quote(path));
}

std::string Quote(const std::string& word)
{
    std::string out = "'";
    // A single quote cannot stand inside single quotes, so each closes, escapes and reopens them:
    // it's becomes 'it'\''s'.
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int Run(const std::string& command)
{
    int status = system(command.c_str());
    // -1 when the shell was killed by a signal or could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path)
{
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    fclose(f);
    return text;
}

void WriteFile(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    // Buffered bytes may reach the disk only at fclose, so its result counts too.
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) {
        perror(path.c_str());
        exit(1);
    }
}


double BestMilliseconds(int rounds, const std::function<void()>& prepare,
                        const std::function<void()>& work)
{
    // Returned unchanged if rounds is 0.
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        auto start = std::chrono::steady_clock::now();
        work();
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best)
            best = took.count();
    }
    return best;
}

