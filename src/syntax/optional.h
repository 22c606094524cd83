// The core's optional value, in place of std::optional, for the same reason
// as its Vector (vector.h): std's layers of storage bases cost every unit
// that instantiates them, a dozen and a half types each. This one keeps
// std::optional's names for what the core uses. An Optional of a trivially
// copyable type is trivially copyable, so that it copies as bytes.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "inline.h"

// Like the vector's indices (vector.h), checked in the project's own
// builds only.
#ifdef TSD_CHECK_BOUNDS
#define TSD_CHECK_VALUE(has_value) \
    if (!(has_value)) ::syntax::optional_detail::empty_access()
#else
#define TSD_CHECK_VALUE(has_value) static_cast<void>(0)
#endif

namespace syntax {

struct nullopt_t {
    explicit constexpr nullopt_t(int) {}
};
inline constexpr nullopt_t nullopt{0};

namespace optional_detail {

[[noreturn]] void empty_access();

// The value and whether it is there; copying and destroying written out
// only for the types that need it.
template <class T, bool = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>>
struct Storage {
    // An empty one holds zeros: g++ 12 at -O3 otherwise loses track of
    // `has_` across a move and reports the absent value as read
    // uninitialized (as it does for std::optional, GCC PR 80635).
    union {
        unsigned char none_[sizeof(T)];
        T value_;
    };
    bool has_ = false;

    Storage() noexcept : none_() {}
    Storage(const Storage& other) : none_() {
        if (other.has_) construct(other.value_);
    }
    Storage(Storage&& other) noexcept : none_() {
        if (other.has_) construct(std::move(other.value_));
    }
    Storage& operator=(const Storage& other) {
        if (this != &other) {
            if (other.has_) {
                assign(other.value_);
            } else {
                reset();
            }
        }
        return *this;
    }
    Storage& operator=(Storage&& other) noexcept {
        if (this != &other) {
            if (other.has_) {
                assign(std::move(other.value_));
            } else {
                reset();
            }
        }
        return *this;
    }
    ~Storage() { reset(); }

    template <class... Args>
    void construct(Args&&... args) {
        ::new (static_cast<void*>(&value_)) T(std::forward<Args>(args)...);
        has_ = true;
    }
    template <class U>
    void assign(U&& value) {
        if (has_) {
            value_ = std::forward<U>(value);
        } else {
            construct(std::forward<U>(value));
        }
    }
    void reset() noexcept {
        if (has_) {
            value_.~T();
            has_ = false;
        }
    }
};

template <class T>
struct Storage<T, true> {
    union {
        char none_;
        T value_;
    };
    bool has_ = false;

    Storage() noexcept : none_() {}

    template <class... Args>
    void construct(Args&&... args) {
        ::new (static_cast<void*>(&value_)) T(std::forward<Args>(args)...);
        has_ = true;
    }
    template <class U>
    void assign(U&& value) {
        construct(std::forward<U>(value));
    }
    void reset() noexcept { has_ = false; }
};

}  // namespace optional_detail

template <class T>
class Optional : private optional_detail::Storage<T> {
    using Storage = optional_detail::Storage<T>;

public:
    Optional() noexcept = default;
    Optional(nullopt_t) noexcept {}
    // What a T can be made from, as std::optional takes it.
    template <class U = T>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Optional> &&
                 !std::is_same_v<std::remove_cvref_t<U>, nullopt_t>)
    Optional(U&& value) {
        Storage::construct(std::forward<U>(value));
    }

    Optional& operator=(nullopt_t) noexcept {
        Storage::reset();
        return *this;
    }
    template <class U = T>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Optional> &&
                 !std::is_same_v<std::remove_cvref_t<U>, nullopt_t>)
    Optional& operator=(U&& value) {
        Storage::assign(std::forward<U>(value));
        return *this;
    }

    TSD_ALWAYS_INLINE bool has_value() const { return this->has_; }
    TSD_ALWAYS_INLINE explicit operator bool() const { return this->has_; }

    TSD_ALWAYS_INLINE T& operator*() {
        TSD_CHECK_VALUE(this->has_);
        return this->value_;
    }
    TSD_ALWAYS_INLINE const T& operator*() const {
        TSD_CHECK_VALUE(this->has_);
        return this->value_;
    }
    TSD_ALWAYS_INLINE T* operator->() {
        TSD_CHECK_VALUE(this->has_);
        return &this->value_;
    }
    TSD_ALWAYS_INLINE const T* operator->() const {
        TSD_CHECK_VALUE(this->has_);
        return &this->value_;
    }
    TSD_ALWAYS_INLINE T& value() {
        TSD_CHECK_VALUE(this->has_);
        return this->value_;
    }
    TSD_ALWAYS_INLINE const T& value() const {
        TSD_CHECK_VALUE(this->has_);
        return this->value_;
    }

    template <class... Args>
    T& emplace(Args&&... args) {
        Storage::reset();
        Storage::construct(std::forward<Args>(args)...);
        return this->value_;
    }
    void reset() noexcept { Storage::reset(); }
};

template <class T>
bool operator==(const Optional<T>& a, const Optional<T>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || *a == *b;
}
template <class T>
bool operator==(const Optional<T>& a, nullopt_t) {
    return !a.has_value();
}
template <class T, class U>
    requires(!std::is_same_v<U, nullopt_t>)
bool operator==(const Optional<T>& a, const U& b) {
    return a.has_value() && *a == b;
}

}  // namespace syntax
