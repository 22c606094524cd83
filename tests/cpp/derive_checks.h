// The input checks that derive(ULE) and derive(VarULE) share: same order,
// same places, messages that differ only in the derive's name.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/vector.h"

namespace derive_checks {

// Names the part of the parsed item that the error must cover: the whole item, or just its generic
// parameters.
enum class At { Item, Generics };

struct Case {
    const char* source;
    const char* message;  // after "derive(ULE) " or "derive(VarULE) "
    At at;
};

inline const syntax::Vector<Case>& cases() {
    static const syntax::Vector<Case> table = {
        {"#[repr(C)] struct Foo { a: u8, b: u8 }", "must be applied to a #[repr(C, packed)] or #[repr(transparent)] type",
         At::Item},
        {"#[repr(packed)] struct Foo { a: u8 }", "must be applied to a #[repr(C, packed)] or #[repr(transparent)] type",
         At::Item},
        {"#[repr(C, packed(1))] struct Foo { a: u8 }",
         "must be applied to a #[repr(C, packed)] or #[repr(transparent)] type", At::Item},
        {"#[doc = \"x\"] struct Foo { a: u8 }", "must be applied to a #[repr(C, packed)] or #[repr(transparent)] type",
         At::Item},
        // The repr check comes before every other.
        {"enum Foo<T> { A(T) }", "must be applied to a #[repr(C, packed)] or #[repr(transparent)] type", At::Item},
        {"#[repr(C, packed)] struct Foo<T> { a: T }", "must be applied to a struct without any generics",
         At::Generics},
        {"#[repr(transparent)] pub struct Foo<'a> { a: &'a u8 }", "must be applied to a struct without any generics",
         At::Generics},
        {"#[repr(C, packed)] struct Foo<const N: usize> { a: [u8; N] }",
         "must be applied to a struct without any generics", At::Generics},
        {"#[repr(C, packed)] enum Foo<T> { A(T) }", "must be applied to a struct without any generics",
         At::Generics},
        {"#[repr(C, packed)] struct Foo<T>;", "must be applied to a struct without any generics", At::Generics},
        {"#[repr(C, packed)] enum Foo { A, B }", "must be applied to a struct", At::Item},
        {"#[repr(transparent)] union Foo { a: u8 }", "must be applied to a struct", At::Item},
        {"#[repr(C, packed)] struct Foo;", "must be applied to a non-empty struct", At::Item},
        {"#[repr(C, packed)] struct Foo {}", "must be applied to a non-empty struct", At::Item},
        {"#[repr(transparent)] struct Foo();", "must be applied to a non-empty struct", At::Item},
    };
    return table;
}

// The answer is that one error and nothing else, over the whole node.
inline void expect_only_error(const syntax::Result<syntax::TokenStream>& out, const std::string& message,
                              syntax::SpanRange span) {
    // A fatal assertion leaves only this helper, which keeps `error()` from being read on a
    // success while the caller's loop goes on to its next case.
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().message, message);
    // Guards the two comparisons below. If the expected span were the call site, an error that
    // carries no position at all could match it.
    EXPECT_NE(span.start, syntax::call_site);
    EXPECT_EQ(out.error().span.start, span.start);
    EXPECT_EQ(out.error().span.end, span.end);
}

// `derive` is called with the parsed item and returns a result holding either tokens or an error.
// `derive_name` is put before each message with a space, so `derive(ULE)` gives `derive(ULE) must
// be applied to a struct`.
template <class Derive>
void run_cases(const std::string& derive_name, Derive&& derive) {
    for (const Case& tc : cases()) {
        SCOPED_TRACE(tc.source);
        syntax::Item item = test_support::item(tc.source);
        // The expected span is taken before the item is handed to `derive`, so nothing done to the
        // item there can change what the error is compared with.
        syntax::SpanRange span = tc.at == At::Item ? item.span() : item.generics.params_span();
        // Checks the expectation itself: `item.span()` has to reach from the first token,
        // attributes included, to the last. Without this, a span that is too short would go
        // unnoticed as long as the derive reported the same one.
        if (tc.at == At::Item) {
            // The whole item here is every token of the input.
            syntax::SpanRange all = syntax::span_range(test_support::tokens(tc.source).view());
            EXPECT_EQ(span.start, all.start);
            EXPECT_EQ(span.end, all.end);
        }
        expect_only_error(derive(item), derive_name + " " + tc.message, span);
    }
}

}  // namespace derive_checks
