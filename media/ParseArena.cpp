#include "media/ParseArena.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>

#include <pugixml.hpp>

#include "platform/Memory.h"

// The sanitizer does not see memory that does not come from malloc: a block's uncut bytes are
// marked unusable, so that an overrun of an allocation is reported as it would be on the heap.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ARENA_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define ARENA_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define ARENA_POISON(address, size) ((void)(address), (void)(size))
#define ARENA_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace media {

namespace {

// An ordinary block holds many of the parser's 32 KB pages; a larger request gets a block of
// its own. Parts of a block never cut are never touched, so they cost no resident memory.
constexpr size_t kBlockBytes = size_t{4} << 20;
constexpr size_t kAlignment = alignof(std::max_align_t);

size_t RoundUp(size_t value, size_t unit) {
    return (value + unit - 1) / unit * unit;
}

}  // namespace

// Sits at the start of its mapping.
struct cParseArena::cBlock {
    cParseArena* arena;
    size_t size;  // of the whole mapping
    size_t used;  // bytes cut so far, this header included
    size_t live;  // allocations not yet freed
};

namespace {

constexpr size_t kHeaderBytes = (sizeof(cParseArena::cBlock) + kAlignment - 1) / kAlignment * kAlignment;

// Every block of every arena by its start address, so that a free finds its block whichever
// thread makes it. Also guards the arenas' counters. Never destroyed: documents that live in
// static objects may be freed after the end of main.
struct cRegistry {
    std::mutex lock;
    std::map<uintptr_t, cParseArena::cBlock*> blocks;
    std::atomic<size_t> mappedBytes{0};
};

cRegistry& Registry() {
    alignas(cRegistry) static unsigned char storage[sizeof(cRegistry)];
    static cRegistry* registry = new (storage) cRegistry;
    return *registry;
}

thread_local cParseArena* t_arena = nullptr;

// Before main, while only one thread runs, so no parse can see the functions change.
const bool g_installed = [] {
    Registry();
    pugi::set_memory_management_functions(&cParseArena::Allocate, &cParseArena::Free);
    return true;
}();

}  // namespace

cParseArena::~cParseArena() {
    cRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    // Whatever is left was never freed by the parser; its document is gone, so is its use.
    for (auto it = registry.blocks.begin(); it != registry.blocks.end();) {
        cBlock* block = it->second;
        ++it;
        if (block->arena == this) Release(block);
    }
}

cParseArena::cScope::cScope(cParseArena& arena) : m_previous(t_arena) {
    t_arena = &arena;
}

cParseArena::cScope::~cScope() {
    t_arena = m_previous;
}

size_t cParseArena::Blocks() const {
    std::lock_guard guard(Registry().lock);
    return m_blocks;
}

size_t cParseArena::MappedBytes() const {
    std::lock_guard guard(Registry().lock);
    return m_mappedBytes;
}

size_t cParseArena::LiveAllocations() const {
    std::lock_guard guard(Registry().lock);
    return m_live;
}

size_t cParseArena::TotalMappedBytes() {
    return Registry().mappedBytes.load();
}

void* cParseArena::Allocate(size_t size) {
    (void)g_installed;
    if (cParseArena* arena = t_arena) return arena->AllocateHere(size);
    return std::malloc(size);
}

void* cParseArena::AllocateHere(size_t size) {
    const size_t need = RoundUp(size ? size : 1, kAlignment);
    cRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    cBlock* block = m_current;
    if (!block || block->size - block->used < need) {
        // A request larger than an ordinary block (a copy of a whole file) gets one of its own
        // and leaves the current block as it is.
        const bool own = kHeaderBytes + need > kBlockBytes;
        const size_t bytes = RoundUp(own ? kHeaderBytes + need : kBlockBytes, platform::PageSize());
        void* pages = platform::MapPages(bytes);
        if (!pages) return nullptr;
        block = new (pages) cBlock{this, bytes, kHeaderBytes, 0};
        ARENA_POISON(static_cast<unsigned char*>(pages) + kHeaderBytes, bytes - kHeaderBytes);
        registry.blocks.emplace(reinterpret_cast<uintptr_t>(pages), block);
        registry.mappedBytes += bytes;
        ++m_blocks;
        m_mappedBytes += bytes;
        // A block that stops being current goes once its last allocation is freed.
        if (!own) m_current = block;
    }
    void* pointer = reinterpret_cast<unsigned char*>(block) + block->used;
    ARENA_UNPOISON(pointer, size);
    block->used += need;
    ++block->live;
    ++m_live;
    return pointer;
}

void cParseArena::Free(void* pointer) {
    if (!pointer) return;
    cRegistry& registry = Registry();
    {
        std::lock_guard guard(registry.lock);
        const auto address = reinterpret_cast<uintptr_t>(pointer);
        auto it = registry.blocks.upper_bound(address);
        if (it != registry.blocks.begin()) {
            --it;
            cBlock* block = it->second;
            if (address < it->first + block->size) {
                cParseArena* arena = block->arena;
                --block->live;
                --arena->m_live;
                if (block->live == 0) arena->Release(block);
                return;
            }
        }
    }
    std::free(pointer);
}

// With the registry's lock held.
void cParseArena::Release(cBlock* block) {
    cRegistry& registry = Registry();
    const size_t bytes = block->size;
    registry.blocks.erase(reinterpret_cast<uintptr_t>(block));
    registry.mappedBytes -= bytes;
    --m_blocks;
    m_mappedBytes -= bytes;
    if (m_current == block) m_current = nullptr;
    // The marks stay with the addresses, which a later mapping may reuse.
    ARENA_UNPOISON(block, bytes);
    platform::UnmapPages(block, bytes);
}

}  // namespace media
