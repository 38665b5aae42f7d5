// Files that other processes of a test write a line at a time.

#include <chrono>
#include <fstream>
#include <thread>

#include "Harness.h"

namespace harness {

std::vector<std::string> fileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> waitForFileLine(const std::string& path, const std::string& line, int ms)
{
    for (int waited = 0;; waited += 10) {
        std::vector<std::string> lines = fileLines(path);
        for (const std::string& l : lines)
            if (l == line) return lines;
        if (waited >= ms) return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace harness
