/*
 * Wraps mmap, munmap and malloc_trim, turning mmap's failure value into null so that callers need
 * only one test.
 */
#include "platform/Memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

size_t PageSize() {
    // Asked of the system once, on the first call, and kept for later ones.
    static const size_t size = [] {
        long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<size_t>(page) : size_t{4096};
    }();
    return size;
}

void* MapPages(size_t size) {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void UnmapPages(void* pages, size_t size) {
    if (pages) munmap(pages, size);
}

void ReturnFreeMemory() {
    malloc_trim(0);
}

}  // namespace platform
