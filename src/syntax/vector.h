// The core's growable array, in place of std::vector. Every unit of the core
// is compiled in each user's build, and std::vector with its helpers and
// allocator was a third of the code the compiler had to work through for
// each of the twenty-odd element types a unit uses. This one has the part of
// std::vector's interface the core needs, std's growth (twice the size, or
// the size plus what is added if that is more) and an unchecked `[]`, as
// std's is; the project's own builds define TSD_CHECK_BOUNDS, so that the
// unit tests and the fuzzers trap on any index past the end.
//
// Elements must move without throwing (every type of the core does), which
// keeps growth a plain move of each element. The element type may be
// incomplete where a Vector of it is declared, as a syntax node holds
// nodes of its own kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "inline.h"

#ifdef TSD_CHECK_BOUNDS
#define TSD_CHECK_INDEX(in_bounds) \
    if (!(in_bounds)) ::syntax::vector_detail::index_out_of_range()
#else
#define TSD_CHECK_INDEX(in_bounds) static_cast<void>(0)
#endif

namespace syntax {

namespace vector_detail {

// Out of line and shared by every element type: only the moves are the
// element type's own.
void* allocate(std::size_t bytes);
void deallocate(void* data) noexcept;
// More elements than an address space holds: an allocation failure.
[[noreturn]] void too_large();
[[noreturn]] void index_out_of_range();

}  // namespace vector_detail

template <class T>
class Vector {
public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;

    Vector() noexcept = default;
    explicit Vector(std::size_t size) { resize(size); }
    Vector(std::size_t size, const T& value) {
        make_room(size);
        for (; size_ < size; ++size_) ::new (static_cast<void*>(data_ + size_)) T(value);
    }
    Vector(std::initializer_list<T> values) { append(values.begin(), values.end()); }
    template <class Iterator>
        requires(!std::is_integral_v<Iterator>)
    Vector(Iterator first, Iterator last) {
        append(first, last);
    }
    Vector(const Vector& other) { append(other.begin(), other.end()); }
    Vector(Vector&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    ~Vector() { release(); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            clear();
            append(other.begin(), other.end());
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            release();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }

    TSD_ALWAYS_INLINE std::size_t size() const { return size_; }
    TSD_ALWAYS_INLINE bool empty() const { return size_ == 0; }
    TSD_ALWAYS_INLINE std::size_t capacity() const { return capacity_; }
    TSD_ALWAYS_INLINE T* data() { return data_; }
    TSD_ALWAYS_INLINE const T* data() const { return data_; }
    TSD_ALWAYS_INLINE T* begin() { return data_; }
    TSD_ALWAYS_INLINE T* end() { return data_ + size_; }
    TSD_ALWAYS_INLINE const T* begin() const { return data_; }
    TSD_ALWAYS_INLINE const T* end() const { return data_ + size_; }

    TSD_ALWAYS_INLINE T& operator[](std::size_t i) {
        TSD_CHECK_INDEX(i < size_);
        return data_[i];
    }
    TSD_ALWAYS_INLINE const T& operator[](std::size_t i) const {
        TSD_CHECK_INDEX(i < size_);
        return data_[i];
    }
    TSD_ALWAYS_INLINE T& front() {
        TSD_CHECK_INDEX(size_ != 0);
        return data_[0];
    }
    TSD_ALWAYS_INLINE const T& front() const {
        TSD_CHECK_INDEX(size_ != 0);
        return data_[0];
    }
    TSD_ALWAYS_INLINE T& back() {
        TSD_CHECK_INDEX(size_ != 0);
        return data_[size_ - 1];
    }
    TSD_ALWAYS_INLINE const T& back() const {
        TSD_CHECK_INDEX(size_ != 0);
        return data_[size_ - 1];
    }

    void push_back(const T& value) {
        if (size_ == capacity_) {
            emplace_back_grown(value);
        } else {
            ::new (static_cast<void*>(data_ + size_)) T(value);
            ++size_;
        }
    }
    void push_back(T&& value) {
        if (size_ == capacity_) {
            emplace_back_grown(std::move(value));
        } else {
            ::new (static_cast<void*>(data_ + size_)) T(std::move(value));
            ++size_;
        }
    }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == capacity_) {
            emplace_back_grown(std::forward<Args>(args)...);
        } else {
            ::new (static_cast<void*>(data_ + size_)) T(std::forward<Args>(args)...);
            ++size_;
        }
        return data_[size_ - 1];
    }
    void pop_back() {
        TSD_CHECK_INDEX(size_ != 0);
        data_[--size_].~T();
    }

    void reserve(std::size_t capacity) {
        if (capacity > capacity_) {
            Vector grown;
            grown.reserve_exactly(capacity);
            grown.move_from(*this);
            *this = std::move(grown);
        }
    }
    // Shrinking destroys the elements past `size`; growing adds
    // value-initialised ones.
    void resize(std::size_t size) {
        if (size < size_) {
            truncate(size);
            return;
        }
        make_room(size - size_);
        for (; size_ < size; ++size_) ::new (static_cast<void*>(data_ + size_)) T();
    }
    void clear() { truncate(0); }

    // Copies of `[first, last)`, which must not be in this vector, before
    // `position`.
    template <class Iterator>
    void insert(const T* position, Iterator first, Iterator last) {
        const std::size_t at = static_cast<std::size_t>(position - data_);
        TSD_CHECK_INDEX(at <= size_);
        const std::size_t old_size = size_;
        append(first, last);
        rotate_tail(at, old_size);
    }
    // Removes `[first, last)`, moving the elements after it forward.
    void erase(const T* first, const T* last) {
        const std::size_t from = static_cast<std::size_t>(first - data_);
        const std::size_t to = static_cast<std::size_t>(last - data_);
        TSD_CHECK_INDEX(from <= to && to <= size_);
        for (std::size_t i = to; i < size_; ++i) data_[from + i - to] = std::move(data_[i]);
        truncate(size_ - (to - from));
    }
    void erase(const T* position) { erase(position, position + 1); }
    template <class Iterator>
    void assign(Iterator first, Iterator last) {
        clear();
        append(first, last);
    }

private:
    // std::vector's growth, on which the generators' speed depends (growing
    // by less made the longest expansions half again as slow): twice the
    // size, or the size and what is added if that is more.
    static std::size_t grown_capacity(std::size_t size, std::size_t added) {
        constexpr std::size_t max = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(T);
        if (max - size < added) vector_detail::too_large();
        const std::size_t grown = size + (size > added ? size : added);
        return grown < size || grown > max ? max : grown;
    }

    // `args` may refer to an element: the new one is built in the new
    // buffer before the old one goes.
    template <class... Args>
    void emplace_back_grown(Args&&... args) {
        Vector grown;
        grown.reserve_exactly(grown_capacity(size_, 1));
        ::new (static_cast<void*>(grown.data_ + size_)) T(std::forward<Args>(args)...);
        grown.move_from(*this);
        ++grown.size_;
        *this = std::move(grown);
    }

    // Element by element, through pointers held in registers, even where
    // the bytes could be copied at once: glibc's memcpy writes large runs
    // with `rep movsb`, and its page faults on fresh memory (most of a long
    // expansion's growth) cost the kernel more than the same faults taken
    // by plain stores; the generators ran 4 % slower that way.
    template <class Iterator>
    void append(Iterator first, Iterator last) {
        make_room(static_cast<std::size_t>(last - first));
        T* to = data_ + size_;
        for (; first != last; ++first, ++to) ::new (static_cast<void*>(to)) T(*first);
        size_ = static_cast<std::size_t>(to - data_);
    }

    // Room for `added` more elements, grown as push_back would.
    void make_room(std::size_t added) {
        if (capacity_ - size_ < added) reserve(grown_capacity(size_, added));
    }

    // Only on an empty vector that owns nothing.
    void reserve_exactly(std::size_t capacity) {
        if (capacity > static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(T)) vector_detail::too_large();
        data_ = static_cast<T*>(vector_detail::allocate(capacity * sizeof(T)));
        capacity_ = capacity;
    }

    // Moves `other`'s elements to the front of this vector's empty buffer,
    // leaving `other` with none (element by element, as `append` copies).
    void move_from(Vector& other) noexcept {
        static_assert(std::is_nothrow_move_constructible_v<T>, "the core's vectors hold types that move without throwing");
        T* to = data_;
        for (T *from = other.data_, *end = other.data_ + other.size_; from != end; ++from, ++to) {
            ::new (static_cast<void*>(to)) T(std::move(*from));
            if constexpr (!std::is_trivially_destructible_v<T>) from->~T();
        }
        size_ = std::exchange(other.size_, 0);
    }

    // Turns `[at, from) [from, size)` into `[from, size) [at, from)`.
    void rotate_tail(std::size_t at, std::size_t from) {
        if (at == from || from == size_) return;
        reverse(at, from);
        reverse(from, size_);
        reverse(at, size_);
    }
    void reverse(std::size_t first, std::size_t last) {
        for (; first + 1 < last; ++first, --last) std::swap(data_[first], data_[last - 1]);
    }

    void truncate(std::size_t size) {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (std::size_t i = size; i < size_; ++i) data_[i].~T();
        }
        if (size < size_) size_ = size;
    }

    void release() noexcept {
        if (data_ == nullptr) return;
        truncate(0);
        vector_detail::deallocate(data_);
        data_ = nullptr;
        capacity_ = 0;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

template <class T>
bool operator==(const Vector<T>& a, const Vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

}  // namespace syntax
