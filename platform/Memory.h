// Memory taken straight from the operating system, for allocations that must go back to it
// as soon as their owner is done instead of staying in the allocator's free lists.
#pragma once

#include <cstddef>

namespace platform {

// The size of one page of memory.
size_t PageSize();
// size bytes (a multiple of PageSize()) of zeroed, private memory, or null when the system
// refuses. Give it back with UnmapPages and the same size.
void* MapPages(size_t size);
void UnmapPages(void* pages, size_t size);
// Asks the allocator to hand its free memory back to the system: what was freed stays
// reserved otherwise, however long the program runs.
void ReturnFreeMemory();

}  // namespace platform
