/*
 * Keeps one slot per id in anonymous shared memory, so that what a process writes after a fork can
 * be read in the process that made the mapping. map has to run before that fork, because the slots
 * pointer is an ordinary variable that the child inherits. Until then, and for id 0 or ids from
 * kSlots up, writes do nothing and reads give 0.
 */
#include "FontWatch.h"

#include <atomic>
#include <ctime>
#include <sys/mman.h>

namespace dpsagent {

namespace {

struct Slot {
    std::atomic<long long> since;
    std::atomic<uint64_t> work;
};

Slot* slots = nullptr;

}  // namespace

bool FontWatch::map()
{
    if (slots)
        return true;
    void* memory = mmap(nullptr, kSlots * sizeof(Slot), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    // Fresh pages are zero: no font work runs anywhere.
    slots = static_cast<Slot*>(memory);
    return true;
}

bool FontWatch::watches(uint32_t id)
{
    return slots && id > 0 && id < kSlots;
}

long long FontWatch::now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void FontWatch::begin(uint32_t id, uint64_t work)
{
    if (!watches(id))
        return;
    // The number goes in first and the time is released after it, so that a reader who loads a
    // nonzero time through since, and only then the number, does not get the number of earlier
    // work.
    slots[id].work.store(work, std::memory_order_relaxed);
    // Never 0, which says that nothing runs.
    long long at = now();
    slots[id].since.store(at > 0 ? at : 1, std::memory_order_release);
}

void FontWatch::end(uint32_t id)
{
    if (watches(id))
        slots[id].since.store(0, std::memory_order_release);
}

long long FontWatch::since(uint32_t id)
{
    return watches(id) ? slots[id].since.load(std::memory_order_acquire) : 0;
}

uint64_t FontWatch::work(uint32_t id)
{
    return watches(id) ? slots[id].work.load(std::memory_order_acquire) : 0;
}

void FontWatch::clear(uint32_t id)
{
    if (!watches(id))
        return;
    slots[id].since.store(0, std::memory_order_release);
    slots[id].work.store(0, std::memory_order_relaxed);
}

}  // namespace dpsagent
