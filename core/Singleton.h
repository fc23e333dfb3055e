// Process-wide objects, created on first use and deleted when the process exits.
#pragma once

#include <new>

namespace core {

template <class T>
class iSingleton {
public:
    // Creates the instance on the first call. Not guarded: every singleton is first reached
    // on the main thread, before any thread that uses it exists.
    static T* Instance() {
        if (!s_instance) {
            EnsureHolder();
            s_instance = new (std::nothrow) T();
        }
        return s_instance;
    }
    // The instance when it exists, without creating it; null once it has been destroyed at
    // exit, so a singleton destroyed later never reaches a freed one.
    static T* Existing() { return s_instance; }

private:
    // Deletes the instance at exit. Holders are destroyed in the reverse order of their
    // making, so a singleton made while another one is being made goes first.
    struct Holder {
        ~Holder() {
            T* instance = s_instance;
            s_instance = nullptr;
            delete instance;
        }
    };
    static void EnsureHolder() { static Holder holder; }

    // Constant-initialised and never destroyed itself, so it can be read at any time.
    static inline T* s_instance = nullptr;
};

}  // namespace core
