#ifndef DPSAGENT_FONTREADER_H
#define DPSAGENT_FONTREADER_H

// The reader of font programs (FontData.h): an interpreter of the operators a
// Type 1 font file uses (FontOperators.cc), over the objects of FontObjects.h
// and the tokens of FontScanner.h, that runs nothing else: no file but its
// own program, no other dictionaries than those it made. Whatever it does not
// do, and whatever passes what the program's size allows it to take (steps,
// memory, nesting), ends reading; the fonts defined before stay.

#include "FontObjects.h"
#include "FontScanner.h"

#include <string>
#include <vector>

namespace dpsagent {

class FontReader;

// An operator: its name in systemdict, and what it does to the reader.
struct FontOperator {
    const char* name;
    void (*run)(FontReader& reader, int depth);
};

// The operators the reader knows, in FontOperators.cc.
extern const FontOperator kFontOperators[];
extern const size_t kFontOperatorCount;

class FontReader {
  public:
    explicit FontReader(const std::string& program);
    FontReader(const FontReader&) = delete;
    FontReader& operator=(const FontReader&) = delete;

    struct Defined {
        std::string key;
        DictData* font;
    };
    // Reads the whole program; the fonts it defined, in order.
    std::vector<Defined> read();

    // ---- What the operators work on ----
    FontHeap& heap() { return _heap; }
    FontScanner& scanner() { return _scanner; }

    void push(const Object& o);
    Object pop();
    Object pop(Kind kind);
    long long popInt();
    double popNumber();
    bool popBool();
    // An integer when it is one and fits, else a real; a number that is
    // not finite ends reading.
    void pushNumber(double v, bool integral);
    std::vector<Object>& stack() { return _stack; }
    // Where the topmost mark is.
    size_t markAt();
    // A dictionary key: a name's or a string's text.
    static std::string keyOf(const Object& key);

    Object lookup(const std::string& key);
    void execute(const Object& o, int depth);
    void runProc(const Object& proc, int depth);
    // Runs proc as a loop's body; true when it said exit.
    bool loopBody(const Object& proc, int depth);
    void exitLoop() { _exiting = true; }

    std::vector<DictData*>& dictStack() { return _dictStack; }
    DictData* systemDict() { return _system; }
    DictData* userDict() { return _user; }
    DictData* fontDirectory() { return _fontDirectory; }
    // definefont: the font under its key, in the reader's font directory.
    void defineFont(const std::string& key, DictData* font);

  private:
    FontHeap _heap;
    FontScanner _scanner;
    std::vector<Object> _stack;
    std::vector<DictData*> _dictStack;
    DictData* _system;
    DictData* _user;
    DictData* _fontDirectory;
    std::vector<Defined> _defined;
    bool _exiting = false;
};

}  // namespace dpsagent

#endif
