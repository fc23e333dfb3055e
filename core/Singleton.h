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
        Holder& holder = GetHolder();
        if (!holder.instance) holder.instance = new (std::nothrow) T();
        return holder.instance;
    }
    // The instance when it exists, without creating it.
    static T* Existing() { return GetHolder().instance; }

private:
    struct Holder {
        T* instance = nullptr;
        ~Holder() { delete instance; }
    };
    static Holder& GetHolder() {
        static Holder holder;
        return holder;
    }
};

}  // namespace core
