// Lookup in the program's own string table (the English texts; language packs come first, elsewhere).
#pragma once

#include <cstddef>

namespace resources {

struct StringEntry {
    unsigned id;
    const char* name;
    const char16_t* text;
};

// Every entry of the program's own (English) string table, ordered by id.
const StringEntry* StringTable(size_t* count);

// The English text of id, or nullptr when the table has no such entry.
const char16_t* FindString(unsigned id);

}  // namespace resources
