// An owned UTF-16 text that can live in a cLinkList.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/LinkList.h"

namespace core {

class cTextBuffer;

class cString : public iLinkable {
public:
    cString() = default;
    explicit cString(const char16_t* text);
    explicit cString(const cTextBuffer& buffer);
    explicit cString(std::u16string_view text);
    cString(const cString& other);
    cString& operator=(const cString& other);
    ~cString() override;

    const char16_t* Set(const char16_t* text);
    const char16_t* Set(const cTextBuffer& buffer);
    const char16_t* Set(std::u16string_view text);
    // Invalid UTF-8 stores the empty text.
    const char16_t* SetUtf8(const char* bytes);
    const char16_t* SetUtf8(std::string_view bytes);

    const char16_t* Text() const { return m_text; }
    // Never null: the empty text when nothing is set.
    const char16_t* TextOrEmpty() const { return m_text ? m_text : u""; }
    uint32_t Length() const { return m_length; }
    std::u16string_view View() const { return m_text ? std::u16string_view(m_text, m_length) : u""; }

    bool Equals(const char16_t* text) const;
    bool Equals(const cString& other) const;
    bool Differs(const cString& other) const { return !Equals(other); }
    void Free();

private:
    uint32_t m_length = 0;
    char16_t* m_text = nullptr;
};

// A fresh heap copy of text (null for null), freeing old first when given.
char16_t* DuplicateText(char16_t* old, const char16_t* text);
void FreeText(char16_t* text);

}  // namespace core
