#ifndef DPSAGENT_FONTWATCH_H
#define DPSAGENT_FONTWATCH_H

// How long each context's process has been running font work: a font
// program it reads from its input, or glyphs of a font its client made
// (not one of the interpreter's own). Kept in memory the agent shares with
// the zygote and every process forked from it, written by the context's
// process alone; the agent, which cannot interrupt a running interpreter,
// ends and replaces a context whose font work runs too long.
//
// Font work is counted: the agent tells the replacement which piece of it
// to give up, the one that ran too long.

#include <cstdint>

namespace dpsagent {

class FontWatch {
  public:
    // Maps the board: in the agent, before the zygote is forked.
    static bool map();
    static bool watches(uint32_t id);

    // In a context's process: font work number `work` runs from now on.
    static void begin(uint32_t id, uint64_t work);
    // ... and no longer runs (it ended, or the process waits for input).
    static void end(uint32_t id);

    // In the agent: since when the context's font work has run (a steady
    // clock's milliseconds), 0 when none runs; the number of that work.
    static long long since(uint32_t id);
    static uint64_t work(uint32_t id);
    // Forgets what a process that was ended left.
    static void clear(uint32_t id);

    // The steady clock the board is written in, in milliseconds.
    static long long now();

    static constexpr uint32_t kSlots = 1u << 16;
};

}  // namespace dpsagent

#endif
