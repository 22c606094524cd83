// The core is built at -Og, where the compiler inlines next to nothing: a
// one-line accessor is a call. The few that every loop of the core goes
// through (a vector's size and elements, an optional's value) are always
// inlined, so that they cost what a raw pointer does.
#pragma once

#if defined(_MSC_VER) && !defined(__clang__)
#define TSD_ALWAYS_INLINE __forceinline
#else
#define TSD_ALWAYS_INLINE inline __attribute__((always_inline))
#endif
