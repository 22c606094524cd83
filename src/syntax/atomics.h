// The three atomic operations the core needs, on plain members: publishing
// a template built once, reading it, and the lasting arena's spin lock.
// <atomic> would cost every translation unit that sees it about a tenth of
// a second to compile, and the core is compiled in every user's build; the
// compilers' own builtins are what that header is made of.
#pragma once

#if defined(_MSC_VER) && !defined(__clang__)
#include <atomic>
#endif

namespace syntax::atomics {

template <class T>
T* load_acquire(T* const& slot) {
#if defined(_MSC_VER) && !defined(__clang__)
    return std::atomic_ref<T*>(const_cast<T*&>(slot)).load(std::memory_order_acquire);
#else
    return __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
#endif
}

// Sets an empty `slot` to `desired`; returns what the slot holds after,
// which is another thread's value if that thread was first.
template <class T>
T* publish(T*& slot, T* desired) {
    T* expected = nullptr;
#if defined(_MSC_VER) && !defined(__clang__)
    const bool set = std::atomic_ref<T*>(slot).compare_exchange_strong(expected, desired, std::memory_order_acq_rel,
                                                                         std::memory_order_acquire);
#else
    const bool set = __atomic_compare_exchange_n(&slot, &expected, desired, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
#endif
    return set ? desired : expected;
}

// A spin lock on a flag that starts false.
inline void lock(bool& flag) {
#if defined(_MSC_VER) && !defined(__clang__)
    while (std::atomic_ref<bool>(flag).exchange(true, std::memory_order_acquire)) {
    }
#else
    while (__atomic_test_and_set(&flag, __ATOMIC_ACQUIRE)) {
    }
#endif
}

inline void unlock(bool& flag) {
#if defined(_MSC_VER) && !defined(__clang__)
    std::atomic_ref<bool>(flag).store(false, std::memory_order_release);
#else
    __atomic_clear(&flag, __ATOMIC_RELEASE);
#endif
}

}  // namespace syntax::atomics
