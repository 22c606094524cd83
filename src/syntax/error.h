// Expected user errors are values with a place; they are rendered once, at
// the edge, as compile_error! invocations. Only an inconsistency that an
// earlier check rules out aborts.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "optional.h"
#include "token.h"
#include "vector.h"

namespace syntax {

// Joins message pieces into one string. Out of line, so that each call
// costs a list of views rather than a join of its own. (Prepending a literal
// to a temporary, `"`" + std::string(name)`, also makes g++ 12 at -O3
// report a false -Wrestrict inside libstdc++, GCC PR 105651, which fails
// the Release build.)
std::string concat_views(std::initializer_list<std::string_view> pieces);
template <class... Pieces>
std::string concat(const Pieces&... pieces) {
    return concat_views({std::string_view(pieces)...});
}

struct Error {
    std::string message;
    SpanRange span;
};

inline Error error_at(SpanRange span, std::string message) { return Error{std::move(message), span}; }
inline Error error_at(Span span, std::string message) { return Error{std::move(message), SpanRange{span, span}}; }

// `compile_error! { "message" }`: the leading tokens carry the start
// span, the braces and the string the end span, so the compiler underlines
// the whole node.
TokenStream render(const Error& error);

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
    Optional<T> value_;
    Error error_;
};

// A macro's answer before it is rendered: its tokens in order, each user
// error standing where it is reported. An attribute macro may keep the
// user's item next to its error, and a piece that cannot be generated may
// stand in for itself alone while the rest of the output stays.
class Output {
public:
    Output() = default;
    Output(TokenStream tokens) : tokens_(std::move(tokens)) {}
    Output(Error error) { push(std::move(error)); }
    Output(Result<TokenStream> result) { push(std::move(result)); }

    void push(TokenStream tokens);
    void push(Error error);
    // The piece's tokens, or its error in their place.
    void push(Result<TokenStream> piece);

private:
    // Errors are kept apart, each with the number of tokens before it, so
    // that an answer without one is handed on without a copy.
    TokenStream tokens_;
    Vector<std::pair<std::size_t, Error>> errors_;
    friend TokenStream render(Output output);
};

// The answer's tokens with every error rendered at its place.
TokenStream render(Output output);

}  // namespace syntax
