#include <cstddef>
#include <cstdio>
#include <exception>
#include <new>

#include "optional.h"
#include "vector.h"

namespace syntax {

namespace vector_detail {

void* allocate(std::size_t bytes) { return ::operator new(bytes); }

void deallocate(void* data) noexcept { ::operator delete(data); }

// The boundary reports it as running out of memory, like any allocation
// that fails.
void too_large() { throw std::bad_alloc(); }

void index_out_of_range() {
    std::fputs("tessom-derive internal error: index out of range\n", stderr);
    std::terminate();
}

}  // namespace vector_detail

namespace optional_detail {

void empty_access() {
    std::fputs("tessom-derive internal error: an empty optional read\n", stderr);
    std::terminate();
}

}  // namespace optional_detail

}  // namespace syntax
