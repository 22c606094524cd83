// Expected user errors are values with a place; they are rendered once, at
// the edge, as compile_error! invocations. Only an inconsistency that an
// earlier check rules out aborts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "token.h"

namespace syntax {

struct Error {
    std::string message;
    SpanRange span;
};

inline Error error_at(SpanRange span, std::string message) { return Error{std::move(message), span}; }
inline Error error_at(Span span, std::string message) { return Error{std::move(message), SpanRange{span, span}}; }

// `::core::compile_error! { "message" }`: the leading tokens carry the start
// span, the braces and the string the end span, so the compiler underlines
// the whole node.
TokenStream render(const Error& error);
TokenStream render(const std::vector<Error>& errors);

// Thrown for internal inconsistencies; caught at the C boundary and raised
// on the Rust side as a panic with this message.
struct Abort {
    std::string message;
};
[[noreturn]] void abort_with(std::string message);

// A value or an error. Small on purpose: std::expected is C++23.
template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    T& value() { return *value_; }
    const T& value() const { return *value_; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    const Error& error() const { return error_; }
    Error take_error() { return std::move(error_); }

private:
    std::optional<T> value_;
    Error error_;
};

}  // namespace syntax
