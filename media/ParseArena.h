// Where the XML parser's memory comes from while a library is read: blocks of pages taken from
// the system and given back to it as soon as nothing in them is in use, at the latest when the
// arena goes. A library's document is a few hundred thousand small nodes; from the ordinary
// heap, their pages would stay with the allocator long after the reader has gone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

class cParseArena {
public:
    cParseArena() = default;
    // Gives back every block that is still held. The documents parsed into the arena must be
    // gone by then.
    ~cParseArena();
    cParseArena(const cParseArena&) = delete;
    cParseArena& operator=(const cParseArena&) = delete;

    // While a scope lives, the parser's allocations on its thread come from the arena; the
    // previous arena of the thread (or the ordinary heap) comes back when it ends. Frees may
    // happen on any thread and find their block by address, so a document made on one thread
    // may be destroyed on another.
    class cScope {
    public:
        explicit cScope(cParseArena& arena);
        ~cScope();
        cScope(const cScope&) = delete;
        cScope& operator=(const cScope&) = delete;

    private:
        cParseArena* m_previous;
    };

    // The arena's own counters: blocks mapped now, their bytes, and allocations not yet freed.
    size_t Blocks() const;
    size_t MappedBytes() const;
    size_t LiveAllocations() const;
    // Bytes that all arenas of the process hold now.
    static size_t TotalMappedBytes();

    // The parser's allocation functions. They are installed once, before main, for the whole
    // process: an allocation outside any scope comes from the ordinary heap and a free that
    // finds no block goes back there, so other users of the parser are not affected.
    static void* Allocate(size_t size);
    static void Free(void* pointer);

    struct cBlock;  // the head of one mapping; known to the arena's own file only

private:
    void* AllocateHere(size_t size);
    void Release(cBlock* block);

    cBlock* m_current = nullptr;  // the block allocations are cut from, null when none
    size_t m_blocks = 0;
    size_t m_mappedBytes = 0;
    size_t m_live = 0;
};

}  // namespace media
