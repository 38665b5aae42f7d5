// Turns a wrap's PostScript, written as text, into the binary object
// sequence the wrap sends: built once per process, then patched with the
// arguments of each call. Every wrap of the library is made this way, and a
// program defines its own wraps the same way (with DPSWrapCall.h), so the
// byte layout of a template is decided in one place.
#ifndef DPS_DPSWRAPBUILDER_H
#define DPS_DPSWRAPBUILDER_H

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "dpsclient.h"

namespace dps {

// How an argument is written into its objects.
enum class WrapArg {
    Int,  // integer object
    Real, // real object (a double sent as a 32-bit real)
    Bool, // boolean object (non-zero sends true)
    Text, // (NAME) a string or /NAME a literal name, its characters after the template
    Array // [NAME] a literal array, its elements as objects after the template
};

// An argument as it stands in the text (an upper-case word by convention).
struct WrapParameter {
    const char *name;
    WrapArg kind;
};

/*
 * The text is PostScript tokens separated by blanks: integers, reals, true
 * and false, (strings) with \ escapes, /literal and executable names, and
 * { } and [ ] for executable and literal arrays. Names in the system-name
 * tables are sent by index, every other name as a user name. A word that
 * names an argument is replaced by the argument's object. A fault in the
 * text is a fault of the library and goes to DPSCantHappen.
 */
class WrapTemplate {
public:
    explicit WrapTemplate(const char *postscript, std::initializer_list<WrapParameter> args = {});

    // The fixed part of the sequence: header, objects and constant strings.
    const unsigned char *bytes() const { return bytes_.data(); }
    unsigned char *bytes() { return bytes_.data(); }
    size_t length() const { return bytes_.size(); }
    size_t headerLength() const { return headerLength_; }

    // Offsets (from the start of the sequence) of argument i's objects, in text order.
    const std::vector<size_t> &slots(size_t arg) const { return argSlots_[arg]; }
    WrapArg kind(size_t arg) const { return argKinds_[arg]; }
    // A text argument's occurrence written /NAME rather than (NAME).
    bool isNameSlot(size_t slot) const;
    size_t argumentCount() const { return argKinds_.size(); }

    // One entry per occurrence of a user name: the name and its object's offset.
    const std::vector<const char *> &userNames() const { return userNames_; }
    const std::vector<size_t> &userNameSlots() const { return userNameSlots_; }

    // The index of each occurrence's user name, -1 until the names are mapped:
    // the only part of a template that the calls of a re-entrant wrap write.
    int *userNameIndices() const { return userNameIndices_.data(); }
    // Where DPSMapNames stores each occurrence's index (into the slots above).
    int *const *userNameIndexPointers() const { return userNameIndexPointers_.data(); }

private:
    std::vector<unsigned char> bytes_;
    size_t headerLength_ = 4;
    std::vector<std::vector<size_t>> argSlots_;
    std::vector<WrapArg> argKinds_;
    std::vector<size_t> nameSlots_;
    std::vector<const char *> userNames_;
    std::vector<size_t> userNameSlots_;
    mutable std::vector<int> userNameIndices_;
    std::vector<int *> userNameIndexPointers_;
};

// The index of a system name, or -1 when the tables do not hold it.
int systemNameIndex(const char *name, size_t length);

} // namespace dps

#endif
