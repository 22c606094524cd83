// Shared by the C++ tests: Rust text in, tokens out, and comparison of
// emitted tokens against the Rust they stand for.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/token.h"

namespace test_support {

// Lexes `source`; every token gets a distinct span (its index), so tests can
// tell which input token an output token came from. Fails the test on a lex error.
syntax::TokenStream tokens(std::string_view source);
// Parses `source` as an item; fails the test when it does not parse.
syntax::Item item(std::string_view source);
// Single-spaced token text, for comparisons.
std::string compact(syntax::TokenView tokens);
inline std::string compact(const syntax::TokenStream& tokens) { return compact(tokens.view()); }

// Token-for-token equality with `expected_rust`, spacing ignored.
::testing::AssertionResult same_tokens(const syntax::TokenStream& actual, std::string_view expected_rust);

// The first compile_error! message in `tokens`, or "" if there is none.
std::string error_message(const syntax::TokenStream& tokens);
// A message without the `help:` and `note:` lines after what is wrong.
std::string headline(std::string_view message);
inline std::string headline(const syntax::TokenStream& tokens) { return headline(error_message(tokens)); }

// The output as a build compiles it: each item's `#[cfg(not(doc))]` taken
// off, and the documentation's copies (`#[cfg(doc)]` items) left out.
syntax::TokenStream as_built(const syntax::TokenStream& output);
// The documentation's copies alone, without their `#[cfg(doc)]`.
syntax::TokenStream as_documented(const syntax::TokenStream& output);

// What a generator that must succeed made; its error fails the test.
syntax::TokenStream generated(syntax::Result<syntax::TokenStream> result);

// An identifier without a span, such as a companion's name.
syntax::Token ident(const char* name);
// `rust` lexed and spaced as `compact` spaces it.
std::string normalized(std::string_view rust);
// Whether `output` holds the tokens of `piece`, spacing ignored.
bool contains(const syntax::TokenStream& output, std::string_view piece);
// The source tokens the first rendered error points at: its leading tokens
// carry the start span, its message the end span (spans of `tokens(source)`
// are token indexes). "<no error>", "<call site>" or "<bad span>" otherwise.
std::string error_points_at(std::string_view source, const syntax::TokenStream& output);

}  // namespace test_support

#define EXPECT_TOKENS(actual, expected) EXPECT_TRUE(::test_support::same_tokens((actual), (expected)))
