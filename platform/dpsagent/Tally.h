#ifndef DPSAGENT_TALLY_H
#define DPSAGENT_TALLY_H

// How many inputs and ready notices each context's process has run, kept in
// memory the agent shares with the zygote and every process forked from it.
// The agent reads a context's status there (GetStatus) instead of being woken
// by a message after every batch. Context ids beyond the map's slots, or a
// map that could not be made, fall back to those messages.

#include <cstdint>

namespace dpsagent {

class Tally {
  public:
    // Maps the counters: in the agent, before the zygote is forked.
    static bool map();
    // Whether context `id` has a counter here.
    static bool counts(uint32_t id);
    // In a context's process: one more input or notice has run.
    static void add(uint32_t id);
    // In the agent: what context `id` has run so far.
    static uint64_t ran(uint32_t id);

    static constexpr uint32_t kSlots = 1u << 16;
};

}  // namespace dpsagent

#endif
