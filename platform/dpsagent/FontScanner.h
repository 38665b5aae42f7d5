#ifndef DPSAGENT_FONTSCANNER_H
#define DPSAGENT_FONTSCANNER_H

// The tokens of a font program, for the font reader (FontReader.h): strings,
// hexadecimal strings, procedures, names and numbers (radix numbers
// included), read from the program and from the eexec sections within it
// (Eexec.h), one inside another.

#include "FontObjects.h"

#include <functional>
#include <string>
#include <vector>

namespace dpsagent {

class FontScanner {
  public:
    // What an immediately evaluated name (//name) stands for.
    using Lookup = std::function<Object(const std::string&)>;

    FontScanner(const std::string& program, FontHeap& heap, Lookup lookup);
    FontScanner(const FontScanner&) = delete;
    FontScanner& operator=(const FontScanner&) = delete;

    // The next token, or false at the program's end.
    bool next(Object* token);

    // eexec on the current file: reading goes on in the section that follows.
    void enterEexec();
    // closefile on the current file: an eexec section ends, and reading goes
    // on after it; the program itself closed, nothing follows (Stop).
    void closeFile();
    // readstring on the current file: its next bytes, as many as `into` holds.
    void read(std::string* into);

  private:
    struct Source {
        const std::string* text;
        std::string owned;  // the decrypted part of an eexec section
        size_t at;
        size_t resume;  // in the source below: where reading goes on after it
    };

    Source& source() { return _sources.back(); }
    int peek();
    bool scan(Object* out, int depth);
    void leaveEexec();

    FontHeap& _heap;
    Lookup _lookup;
    std::vector<Source> _sources;
};

}  // namespace dpsagent

#endif
