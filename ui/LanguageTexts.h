// The language pack's texts for dialogs and menus. The pack lives in the core; until it is built
// the program's own (English) texts are used.
#pragma once

#if __has_include("core/Language.h")
#include "core/Language.h"
#else
namespace core {
inline bool SelectLanguage() {
    return false;
}
inline const char16_t* LanguageDialogText(unsigned, int, int) {
    return nullptr;
}
inline const char16_t* LanguageMenuText(unsigned, unsigned) {
    return nullptr;
}
}  // namespace core
#endif
