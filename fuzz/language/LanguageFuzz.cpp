// Parses a language pack made of arbitrary bytes: nothing may crash, and whatever a lookup
// finds is a non-empty text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/Language.h"

namespace {

void ExpectText(const char16_t* text) {
    if (text && !*text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::cLanguagePack pack;
    bool usable = pack.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    size_t entries = pack.StringCount() + pack.DialogTextCount() + pack.MenuTextCount();
    if (usable != (entries != 0)) std::abort();
    if (entries > size) std::abort();  // every entry takes bytes of its own
    for (unsigned id : {0u, 1u, 113u, 150u, 211u, 65535u, 0xFFFFFFFFu}) ExpectText(pack.String(id));
    for (unsigned dialog : {0u, 129u, 148u, 150u, 180u, 0xFFFFFFFFu}) {
        for (int control : {0, 1, 2, 1016, -1, -2, 0x7FFFFFFF}) {
            for (int ordinal : {0, 1, 3, 9, -1}) ExpectText(pack.DialogText(dialog, control, ordinal));
        }
    }
    for (unsigned item : {0u, 32780u, 32782u, 32783u, 32786u, 32791u}) ExpectText(pack.MenuText(131, item));
    return 0;
}
