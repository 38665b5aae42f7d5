// Files of the plug-in's tests: a temporary directory removed with what it
// holds, whole files read and written, and PDF files made of objects.
#ifndef NETLACE_TESTS_TESTFILES_H
#define NETLACE_TESTS_TESTFILES_H

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "ScratchDirectory.h"

// /tmp/<prefix>-XXXXXX (below $TMPDIR when it is set).
using TempDir = harness::ScratchDirectory;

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

// A PDF of the given objects (numbered from 1, the first the catalog) with
// a correct cross-reference table, so that only its content matters.
inline std::string MakePdf(const std::vector<std::string> &objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); i++) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

#endif
