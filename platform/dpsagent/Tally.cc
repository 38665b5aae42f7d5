#include "Tally.h"

#include <atomic>
#include <sys/mman.h>

namespace dpsagent {

namespace {

// One counter a context id, written by that context's process alone.
std::atomic<uint64_t>* counters = nullptr;

}  // namespace

bool Tally::map()
{
    if (counters)
        return true;
    void* memory = mmap(nullptr, kSlots * sizeof(std::atomic<uint64_t>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    // Fresh pages are zero: every counter starts at nothing run.
    counters = static_cast<std::atomic<uint64_t>*>(memory);
    return true;
}

bool Tally::counts(uint32_t id)
{
    return counters && id > 0 && id < kSlots;
}

void Tally::add(uint32_t id)
{
    if (counts(id))
        counters[id].fetch_add(1, std::memory_order_release);
}

uint64_t Tally::ran(uint32_t id)
{
    return counts(id) ? counters[id].load(std::memory_order_acquire) : 0;
}

}  // namespace dpsagent
