// The wrap convention: user names mapped once per process, arguments
// written into the template, the sequence sent with the array elements and
// characters that follow it, then either a wait for the results or, when
// the context asks for it, a wait for the server to catch up. The library's
// wraps and a program's own are called through these.
#ifndef DPS_DPSWRAPCALL_H
#define DPS_DPSWRAPCALL_H

#include "DPSWrapBuilder.h"

namespace dps {

// Room on the stack for the copy a re-entrant wrap patches; larger
// templates are a fault of the wrap. A call sends at most WRAP_MAX_TEXTS
// texts (a row of 22 glyph names is the longest).
enum { WRAP_COPY_BYTES = 4096, WRAP_MAX_TEXTS = 22, WRAP_MAX_ARGS = 12, WRAP_MAX_RESULTS = 3 };

/*
 * One call of a wrap. Holds no resources, so a raise may pass through it.
 * Text arguments are sent in the order addText is called, each call filling
 * the next occurrence of that argument in the template.
 */
class WrapCall {
public:
    // Sends the template as it is (no arguments, no user names).
    WrapCall(DPSContext ctx, const WrapTemplate &t);
    // Patches the template's own bytes (a wrap that is not re-entrant).
    WrapCall(DPSContext ctx, WrapTemplate &t);
    // Patches a copy in the caller's storage (a re-entrant wrap).
    WrapCall(DPSContext ctx, const WrapTemplate &t, unsigned char *copy, size_t capacity);

    void setInt(size_t arg, long value);
    void setReal(size_t arg, double value);
    void setBool(size_t arg, int value);
    // Elements of a DPSDefinedType; at most 65535 are sent (an array's length field).
    void setArray(size_t arg, int type, const void *elements, unsigned int count);
    // At most 65535 characters are sent (a string's length field).
    void addText(size_t arg, const char *text);

    // A wrap without results: sends, then waits when any context flag is set.
    void send();
    // The same, the sequence and its texts in one write when they fit in
    // WRAP_COPY_BYTES and no array goes with them: an agent runs each
    // write it receives as a batch of its own, so a wrap sent often without
    // waiting costs one batch instead of one per text.
    void sendInOneWrite();
    // A wrap with results: installs the table, sends and waits until the
    // final tag, an error report or a dead context ends the wait.
    void ask(DPSResultRecord *results, unsigned int count);

private:
    void mapUserNames();
    void transmit();

    DPSContext ctx_;
    const WrapTemplate &t_;
    unsigned char *bytes_; // null when the template goes out unchanged
    int arrayType_ = -1;
    const void *arrayElements_ = nullptr;
    unsigned int arrayCount_ = 0;
    struct Text {
        size_t slot;
        const char *chars;
        unsigned int length;
    } texts_[WRAP_MAX_TEXTS];
    unsigned int textCount_ = 0;
    unsigned char textsUsed_[WRAP_MAX_ARGS] = {};
    bool oneWrite_ = false;
};

// Sets one record of a result table.
inline void setResult(DPSResultRecord *r, int type, void *value, int count = -1)
{
    r->type = type;
    r->count = count;
    r->value = static_cast<char *>(value);
}

/*
 * A wrap whose template and result table are shared by all its calls and
 * patched in place, so it must not be called again while a call of it is
 * filling the template or waiting. Debug builds of the library report such
 * a nested call and drop it.
 */
class SharedWrap {
public:
    SharedWrap(const char *wrapName, const char *postscript,
               std::initializer_list<WrapParameter> args = {})
        : name_(wrapName), template_(postscript, args)
    {
    }

    // Runs body (WrapCall &, DPSResultRecord *table) for one call.
    template <typename Body>
    void call(DPSContext ctx, Body body)
    {
        run(ctx, [](void *b, WrapCall &c, DPSResultRecord *table) {
            (*static_cast<Body *>(b))(c, table);
        }, &body);
    }

private:
    typedef void (*Runner)(void *body, WrapCall &call, DPSResultRecord *table);
    void run(DPSContext ctx, Runner runner, void *body);

    // Only debug builds of the library name the wrap and watch for a nested
    // call; the fields stay in every build, so that a program and the
    // library agree on the layout whichever way each was built.
    [[maybe_unused]] const char *name_;
    WrapTemplate template_;
    DPSResultRecord results_[WRAP_MAX_RESULTS] = {};
    [[maybe_unused]] bool active_ = false;
};

} // namespace dps

#endif
