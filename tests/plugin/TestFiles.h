// Files of the plug-in's tests: a temporary directory removed with what it
// holds, and whole files read and written.
#ifndef NETLACE_TESTS_TESTFILES_H
#define NETLACE_TESTS_TESTFILES_H

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Harness.h"

class TempDir {
 public:
  // /tmp/<prefix>-XXXXXX; path() is empty when it could not be made.
  explicit TempDir(const std::string &prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(&pattern[0]) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    if (!path_.empty()) harness::runChild({"rm", "-rf", path_});
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return path_; }
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

#endif
