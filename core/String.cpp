/*
 * Keeps a text as a heap copy with its length, and offers the same copying for bare pointers. The
 * setters end in the view overload of Set, which makes the new copy and then releases the old one.
 * Unset (null) and empty text are distinct in storage, yet Equals treats two such strings as
 * equal.
 */
#include "core/String.h"

#include <cstring>

#include "core/TextBuffer.h"
#include "platform/Text.h"

namespace core {
namespace {

char16_t* CopyOf(std::u16string_view text) {
    auto* copy = new char16_t[text.size() + 1];
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
    copy[text.size()] = 0;
    return copy;
}

}  // namespace

cString::cString(const char16_t* text) {
    Set(text);
}
cString::cString(const cTextBuffer& buffer) {
    Set(buffer);
}
cString::cString(std::u16string_view text) {
    Set(text);
}
cString::cString(const cString& other) {
    // An unset source leaves the copy unset instead of turning it into an empty text.
    if (other.m_text) Set(other.View());
}

cString& cString::operator=(const cString& other) {
    if (this != &other) {
        if (other.m_text)
            Set(other.View());
        else
            Free();
    }
    return *this;
}

cString::~cString() {
    Free();
}

const char16_t* cString::Set(const char16_t* text) {
    if (!text) {
        Free();
        return nullptr;
    }
    return Set(std::u16string_view(text, platform::TextLength(text)));
}

const char16_t* cString::Set(const cTextBuffer& buffer) {
    return Set(buffer.Text());
}

const char16_t* cString::Set(std::u16string_view text) {
    char16_t* copy = CopyOf(text);  // before freeing: text may point into our own storage
    Free();
    m_text = copy;
    m_length = static_cast<uint32_t>(text.size());
    return m_text;
}

const char16_t* cString::SetUtf8(const char* bytes) {
    // Null bytes store the empty text here, whereas Set with a null pointer leaves the string
    // unset.
    return SetUtf8(bytes ? std::string_view(bytes) : std::string_view());
}

const char16_t* cString::SetUtf8(std::string_view bytes) {
    std::u16string wide;
    platform::Utf8ToUtf16(bytes, wide);  // invalid bytes leave it empty
    return Set(std::u16string_view(wide));
}

bool cString::Equals(const char16_t* text) const {
    // Null equals nothing, not even an unset string; an unset string does equal u"", since both
    // have length 0.
    if (!text) return false;
    if (platform::TextLength(text) != m_length) return false;
    return m_length == 0 || std::memcmp(text, m_text, m_length * sizeof(char16_t)) == 0;
}

bool cString::Equals(const cString& other) const {
    if (other.m_length != m_length) return false;
    // The length test comes first because m_text may be null when the length is 0.
    return m_length == 0 || std::memcmp(other.m_text, m_text, m_length * sizeof(char16_t)) == 0;
}

void cString::Free() {
    delete[] m_text;
    m_text = nullptr;
    m_length = 0;
}

char16_t* DuplicateText(char16_t* old, const char16_t* text) {
    // Copied before old is freed, so text may be old itself or point into it.
    char16_t* copy = text ? CopyOf(std::u16string_view(text, platform::TextLength(text))) : nullptr;
    delete[] old;
    return copy;
}

void FreeText(char16_t* text) {
    delete[] text;
}

}  // namespace core
