// Process-wide objects with explicit lifetimes. Each program's main makes them in a fixed order
// with cLifetime scopes (media/ProcessObjects.h holds the engine's) and they end in reverse;
// Instance() only hands out what exists.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace core {

template <class T>
class cLifetime;

template <class T>
class iSingleton {
public:
    // The instance; asked for before it was made or after it ended, the program stops with a
    // message naming the type, in every build: that call has no object to work on.
    static T* Instance() {
        if (!s_instance) Missing("does not exist");
        return s_instance;
    }
    // The instance when it exists, else null: for code that may run while the objects end.
    static T* Existing() { return s_instance; }

private:
    friend class cLifetime<T>;

    // "T = cName" out of the compiler's signature of this function, so the message names the
    // type without run-time type information.
    [[noreturn]] static void Missing(const char* what) {
        std::string_view name = __PRETTY_FUNCTION__;
        const size_t from = name.find("T = ");
        if (from != std::string_view::npos) {
            name.remove_prefix(from + 4);
            name = name.substr(0, name.find_first_of(";]"));
        }
        std::fprintf(stderr, "corvane: the process-wide %.*s %s\n", static_cast<int>(name.size()),
                     name.data(), what);
        std::fflush(stderr);
        std::abort();
    }

    // Constant-initialised and never destroyed itself, so it can be read at any time.
    static inline T* s_instance = nullptr;
};

// Makes the process's one T and publishes it for as long as the scope lives. The instance is
// published once its constructor has returned and withdrawn before its destructor runs, so
// Existing() is null inside both. A second scope of the same type while one lives is a
// programming error and stops the program.
template <class T>
class cLifetime {
public:
    cLifetime() {
        if (iSingleton<T>::s_instance) iSingleton<T>::Missing("was made twice");
        m_object = std::make_unique<T>();
        iSingleton<T>::s_instance = m_object.get();
    }
    ~cLifetime() {
        iSingleton<T>::s_instance = nullptr;
        m_object.reset();
    }
    cLifetime(const cLifetime&) = delete;
    cLifetime& operator=(const cLifetime&) = delete;

    T* Get() const { return m_object.get(); }

private:
    std::unique_ptr<T> m_object;
};

}  // namespace core
