#ifndef DPSAGENT_INPUTSCANNER_H
#define DPSAGENT_INPUTSCANNER_H

// Ghostscript reads binary object sequences, but has no table of user names:
// a name sent by its index (after "N /name defineusername") is unknown to it.
// The scanner follows a context's input the way the PostScript scanner does
// (comments, strings, binary tokens), cuts out every binary object sequence
// and user-name token that refers to user names, and the context rewrites
// those with the names' text just before they are executed, once everything
// before them (the definitions included) has run.
//
// It also knows the line that ends every font download: whatever a font
// program left open (a procedure, a string, a binary token), the download
// ends there, and so does a piece of input, so that the context reads on
// after it as after any other line.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dpsagent {

class InputScanner {
  public:
    struct Piece {
        enum Kind {
            Text,          // pass on as it is
            Sequence,      // a binary object sequence holding user names
            UserNameToken  // binary token 147 or 148
        };
        Kind kind;
        std::string bytes;
        bool endsDownload = false;  // Text that ends with the end-of-data line
    };

    // The line the library's font download ends with (without its newline).
    static const std::string kEndOfData;

    // The name of a user-name index, or null when it has none.
    using NameLookup = std::function<const std::string*(uint32_t index)>;

    // Appends the pieces of `size` more bytes of input to `out`, in order.
    // A token that is not complete yet is kept until more input comes.
    void scan(const char* data, size_t size, std::vector<Piece>* out);

    // Forgets everything about the input so far (the context was reset).
    void reset();

    // True between two tokens of plain text, where more text may be put in.
    bool atTokenBoundary() const;

    // A copy of a binary object sequence with every user name replaced by a
    // name given by its text (an unknown index by a name nobody defines).
    // False (and the sequence left alone) when it is not well formed, holds
    // no user name, or would grow too large.
    static bool rewriteSequence(const std::string& sequence, const NameLookup& names,
                                std::string* out);

    // The text form of a user-name token ("/name " or "name "), or the token
    // itself when the name is unknown or cannot be written as plain text.
    static std::string rewriteToken(const std::string& token, const NameLookup& names);

    // Whether a complete binary object sequence refers to user names.
    static bool sequenceHasUserNames(const std::string& sequence);
    // Whether it executes flush: the end of a wrap the client waits for.
    static bool sequenceFlushes(const std::string& sequence);
    // How many such sequences the input held so far.
    size_t flushingSequences() const { return _flushingSequences; }

  private:
    enum class State { Text, Comment, String, AfterLess, HexString, Ascii85, Ascii85Tilde, Binary,
                       PassThrough };

    void scanText(unsigned char c, std::vector<Piece>* out);
    void binaryByte(unsigned char c, std::vector<Piece>* out);
    void appendText(const char* data, size_t size, std::vector<Piece>* out);
    // True when `c` is the newline of an end-of-data line that began a line.
    bool endsDataLine(unsigned char c);

    State _state = State::Text;
    int _stringDepth = 0;
    bool _escape = false;
    bool _inToken = false;
    std::string _binary;       // the binary token being collected
    size_t _binaryLength = 0;  // its length once known, else 0
    uint64_t _passRemaining = 0;
    size_t _flushingSequences = 0;
    bool _lineStart = true;     // the next byte begins a line
    size_t _endMatched = 0;     // bytes of the end-of-data line seen so far
    bool _cut = false;          // the next text begins a piece of its own
};

// Length of the binary token that starts `have` bytes of `p`: the total once
// enough bytes are there, 0 while more are needed.
uint64_t binaryTokenLength(const uint8_t* p, size_t have);

}  // namespace dpsagent

#endif
