// #[make_ule]: the generated pieces for structs and enums, the checks with
// their messages and spans, and whether the item survives a failed check.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "make_ule/make_ule.h"
#include "support/test_support.h"
#include "syntax/optional.h"
#include "syntax/parser.h"
#include "syntax/token.h"
#include "syntax/vector.h"

namespace {

using test_support::compact;
using test_support::contains;
using test_support::error_points_at;
using test_support::ident;
using test_support::normalized;

// The output as a build compiles it; the documentation's copy is tested
// on its own.
syntax::TokenStream expand(std::string_view source) {
    return test_support::as_built(syntax::render(make_ule::make_ule_impl(ident("FooULE"), test_support::item(source))));
}

// What the companion's documentation says after its first line, escaped as
// in the literal.
const std::string ule_doc_tail =
    R"(\n\nA `Foo` as little-endian, unaligned bytes, which any byte slice of the right length may hold once )"
    R"(validated. `Foo::to_unaligned` and `Foo::from_unaligned` ([`AsULE`](tessom::ule::AsULE)) convert; )"
    R"(`FooULE::parse_bytes_to_slice(bytes)` ([`ULE`](tessom::ule::ULE)) checks bytes and views them as a )"
    R"(`&[FooULE]`; a [`Tessom`](tessom::Tessom)`<Foo>` keeps many and reads them as `Foo` values.)";

// The guard of a companion of fields of these types, closed by the item's
// own `Copy`.
std::string guard(const syntax::Vector<std::string>& types) {
    std::string out = "where";
    for (const std::string& ty : types) {
        out += (out == "where" ? " " : ", ") + std::string("for<'__tessom> ") + ty +
               ": tessom::ule::AsULE, for<'__tessom> <" + ty + " as tessom::ule::AsULE>::ULE: ::core::cmp::Eq";
    }
    out += (out == "where" ? " " : ", ") + std::string("for<'__tessom> Foo: ::core::marker::Copy");
    return out;
}

// What the companion needs of `Foo` itself, checked at its name.
std::string item_checks(bool ordered, bool printed) {
    // All three helper functions are declared in every case, but only the conversion check is
    // always called. The flags add a call for ordering and for printing, which a struct companion
    // does through `Foo`. The enum output passes false for both: its ordering is derived on the
    // companion itself, and no `Debug` was asked for.
    return std::string(R"(
    const _: fn() = || {
        fn __tessom_converts<__TessomT: tessom::requirements::ConvertsByValue>() {}
        fn __tessom_orders<__TessomT: ?::core::marker::Sized + tessom::requirements::OrdersCompanion>() {}
        fn __tessom_prints<__TessomT: ?::core::marker::Sized + tessom::requirements::PrintsCompanion>() {}
        __tessom_converts::<Foo>();
    )") + (ordered ? "__tessom_orders::<Foo>();" : "") + (printed ? "__tessom_prints::<Foo>();" : "") + "};";
}

std::string rendered(const std::string& message) {
    std::string escaped;
    for (char c : message) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    return "compile_error! { \"" + escaped + "\" }";
}

// The guard goes between the type and the opening brace, so it must be a complete `where` clause.
// Structs pass their field predicates, enums only the one on `Copy`.
std::string map_kv_impl(const std::string& guard) {
    return R"(
    impl<'a> tessom::maps::TessomMapKV<'a> for Foo )" + guard + R"( {
        type Container = tessom::Tessom<'a, Foo>;
        type Slice = tessom::TessomSlice<Foo>;
        type GetType = FooULE;
        type OwnedType = Foo;
    }
)";
}

// The impls under a bound no type meets, for a `Debug` or `Hash` not asked
// for (their error names the attribute that asks).
std::string unrequested_debug(const std::string& guard) {
    return R"(
    #[doc(hidden)]
    impl ::core::fmt::Debug for FooULE )" + guard + R"(, for<'__tessom> FooULE: tessom::requirements::TessomDeriveDebug {
        fn fmt(&self, _: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result {
            ::core::unreachable!("no type meets the bound")
        }
    }
)";
}

std::string unrequested_hash(const std::string& guard) {
    return R"(
    #[doc(hidden)]
    impl ::core::hash::Hash for FooULE )" + guard + R"(, for<'__tessom> FooULE: tessom::requirements::TessomDeriveHash {
        fn hash<__TessomH: ::core::hash::Hasher>(&self, _: &mut __TessomH) {
            ::core::unreachable!("no type meets the bound")
        }
    }
)";
}

// Another predicate is appended directly after the guard with a comma, so the guard must be
// non-empty and must not end in a comma. The companion prints by converting a copy of itself back
// to `Foo` and handing that to `Foo`'s own `Debug`, so both print the same.
std::string debug_impl(const std::string& guard) {
    return R"(
    impl ::core::fmt::Debug for FooULE )" + guard + R"(, for<'__tessom> Foo: ::core::fmt::Debug {
        fn fmt(&self, __tessom_f: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
            let __tessom_this = <Foo as tessom::ule::AsULE>::from_unaligned(*self);
            <Foo as ::core::fmt::Debug>::fmt(&__tessom_this, __tessom_f)
        }
    }
)";
}

// Ordering goes through `Foo` as well: `cmp` converts both sides back and compares the results, so
// the order is that of `Foo` and not of the stored bytes. `partial_cmp` only wraps `cmp` in
// `Some`, which keeps the two from disagreeing. As with the `Debug` piece, the guard is extended
// with a comma and must not be empty.
std::string ordering_impls(const std::string& guard) {
    return R"(
    impl ::core::cmp::PartialOrd for FooULE )" + guard + R"(, for<'__tessom> Foo: ::core::cmp::Ord {
        fn partial_cmp(&self, __tessom_other: &Self) -> ::core::option::Option<::core::cmp::Ordering> {
            ::core::option::Option::Some(<Self as ::core::cmp::Ord>::cmp(self, __tessom_other))
        }
    }
    impl ::core::cmp::Ord for FooULE )" + guard + R"(, for<'__tessom> Foo: ::core::cmp::Ord {
        fn cmp(&self, __tessom_other: &Self) -> ::core::cmp::Ordering {
            let __tessom_this = <Foo as tessom::ule::AsULE>::from_unaligned(*self);
            let __tessom_other = <Foo as tessom::ule::AsULE>::from_unaligned(*__tessom_other);
            <Foo as ::core::cmp::Ord>::cmp(&__tessom_this, &__tessom_other)
        }
    }
)";
}

// Hashing, unlike printing and ordering, does not convert back. The companion is viewed as a slice
// of one element and its bytes go to the hasher in a single write, so no bound on `Foo`'s own
// `Hash` is needed.
std::string hash_impl(const std::string& guard = "") {
    return R"(
    #[expect(clippy::derive_hash_xor_eq)]
    impl ::core::hash::Hash for FooULE )" + guard + R"( {
        fn hash<__TessomH>(&self, __tessom_state: &mut __TessomH) where __TessomH: ::core::hash::Hasher {
            ::core::hash::Hasher::write(__tessom_state, <FooULE as tessom::ule::ULE>::slice_as_bytes(&[*self]));
        }
    }
)";
}

TEST(MakeUleStruct, NamedFieldsGiveTheWholeOutputInOrder) {
    syntax::TokenStream output = expand(R"(
        #[tessom::derive(Debug)]
        #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Foo {
            /// The a.
            pub a: u32,
            b: char,
        }
    )");
    const std::string fields_guard = guard({"u32", "char"});
    std::string expected = std::string(R"(
        #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Foo {
            /// The a.
            pub a: u32,
            b: char,
        }
        impl tessom::ule::AsULE for Foo )") + fields_guard + R"( {
            type ULE = FooULE;
            fn to_unaligned(self) -> Self::ULE {
                FooULE {
                    a: <u32 as tessom::ule::AsULE>::to_unaligned(self.a),
                    b: <char as tessom::ule::AsULE>::to_unaligned(self.b)
                }
            }
            fn from_unaligned(__tessom_unaligned: Self::ULE) -> Self {
                Self {
                    a: <u32 as tessom::ule::AsULE>::from_unaligned(__tessom_unaligned.a),
                    b: <char as tessom::ule::AsULE>::from_unaligned(__tessom_unaligned.b)
                }
            }
        }
        #[repr(C, packed)]
        #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
        #[doc = "[`ULE`](tessom::ule::ULE) type for [`Foo`])" + ule_doc_tail + R"("]
        #[allow(missing_docs)]
        pub struct FooULE )" + fields_guard + R"( {
            pub a: <u32 as tessom::ule::AsULE>::ULE,
            b: <char as tessom::ule::AsULE>::ULE
        }
        unsafe impl tessom::ule::ULE for FooULE )" + fields_guard + R"( {
            const __TESSOM_LAYOUT_PARTS: &'static [&'static ::core::primitive::str] = &[
                "struct Foo { a: ", <u32 as tessom::ule::AsULE>::LAYOUT, ", b: ",
                <char as tessom::ule::AsULE>::LAYOUT, " }"
            ];
            #[inline]
            fn validate_bytes(__tessom_bytes_all: &[::core::primitive::u8]) -> ::core::result::Result<(), tessom::ule::UleError> {
                let __tessom_size: ::core::primitive::usize = const {
                    ::core::assert!(
                        ::core::mem::size_of::<FooULE>() != 0,
                        "derive(ULE) cannot be applied to a zero-sized struct: a ULE type must have at least one byte"
                    );
                    ::core::mem::size_of::<FooULE>()
                };
                #[expect(clippy::modulo_one)]
                if __tessom_bytes_all.len() % __tessom_size != 0 {
                    return ::core::result::Result::Err(tessom::ule::UleError::length::<Self>(__tessom_bytes_all.len()));
                }
                #[expect(clippy::indexing_slicing)]
                for __tessom_bytes_one in __tessom_bytes_all.chunks_exact(__tessom_size) {
                    let __tessom_zero: ::core::primitive::usize = 0;
                    ;
                    let __tessom_size_0: ::core::primitive::usize = const { ::core::mem::size_of::<<u32 as tessom::ule::AsULE>::ULE>() };
                    let __tessom_offset_0: ::core::primitive::usize = __tessom_zero + __tessom_size_0;
                    if let ::core::option::Option::Some(__tessom_bytes) = __tessom_bytes_one.get(__tessom_zero..__tessom_zero + __tessom_size_0) {
                        <<u32 as tessom::ule::AsULE>::ULE as tessom::ule::ULE>::validate_bytes(__tessom_bytes)
                            .map_err(|__tessom_error| __tessom_error.in_field::<Self>("a"))?;
                    } else {
                        return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>());
                    }
                    ;
                    ;
                    let __tessom_size_1: ::core::primitive::usize = const { ::core::mem::size_of::<<char as tessom::ule::AsULE>::ULE>() };
                    let __tessom_offset_1: ::core::primitive::usize = __tessom_offset_0 + __tessom_size_1;
                    if let ::core::option::Option::Some(__tessom_bytes) = __tessom_bytes_one.get(__tessom_offset_0..__tessom_offset_0 + __tessom_size_1) {
                        <<char as tessom::ule::AsULE>::ULE as tessom::ule::ULE>::validate_bytes(__tessom_bytes)
                            .map_err(|__tessom_error| __tessom_error.in_field::<Self>("b"))?;
                    } else {
                        return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>());
                    }
                    ;
                    ::core::debug_assert_eq!(__tessom_offset_1, __tessom_size);
                }
                ::core::result::Result::Ok(())
            }
        }
    )" + ordering_impls(fields_guard) + R"(
        const _: fn() = || {
            fn __tessom_check<__TessomT: ?::core::marker::Sized + tessom::ule::AsULE>() {}
            __tessom_check::<u32>();
            __tessom_check::<char>();
        };
    )" + unrequested_hash(fields_guard) + debug_impl(fields_guard) + map_kv_impl(fields_guard) +
                                 item_checks(true, true);
    EXPECT_TOKENS(output, expected);
}

TEST(MakeUleStruct, TupleFieldsUsePositionsAndASemicolon) {
    syntax::TokenStream one = expand("pub(crate) struct Foo(u32);");
    EXPECT_TRUE(contains(one, R"(
        #[repr(transparent)]
        #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
        #[doc = "[`ULE`](tessom::ule::ULE) type for [`Foo`])" + ule_doc_tail + R"("]
        #[allow(missing_docs)]
        pub(crate) struct FooULE(<u32 as tessom::ule::AsULE>::ULE) )" + guard({"u32"}) + R"(;
    )")) << compact(one);
    EXPECT_TRUE(contains(one, R"(
        impl tessom::ule::AsULE for Foo )" + guard({"u32"}) + R"( {
            type ULE = FooULE;
            fn to_unaligned(self) -> Self::ULE {
                FooULE(<u32 as tessom::ule::AsULE>::to_unaligned(self.0))
            }
            fn from_unaligned(__tessom_unaligned: Self::ULE) -> Self {
                Self(<u32 as tessom::ule::AsULE>::from_unaligned(__tessom_unaligned.0))
            }
        }
    )")) << compact(one);

    syntax::TokenStream two = expand("struct Foo(u8, #[doc = \"x\"] char);");
    EXPECT_TRUE(contains(two, R"(
        #[repr(C, packed)]
        #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
        #[doc = "[`ULE`](tessom::ule::ULE) type for [`Foo`])" + ule_doc_tail + R"("]
        #[allow(missing_docs)]
        struct FooULE(<u8 as tessom::ule::AsULE>::ULE, <char as tessom::ule::AsULE>::ULE) )" +
                               guard({"u8", "char"}) + ";")) << compact(two);
    EXPECT_TRUE(contains(two,
                         "FooULE(<u8 as tessom::ule::AsULE>::to_unaligned(self.0), "
                         "<char as tessom::ule::AsULE>::to_unaligned(self.1))"));
    EXPECT_TRUE(contains(two,
                         "Self(<u8 as tessom::ule::AsULE>::from_unaligned(__tessom_unaligned.0), "
                         "<char as tessom::ule::AsULE>::from_unaligned(__tessom_unaligned.1))"));
}

// The companion wraps each field type one level deeper than the user wrote
// it; a type right at the parser's nesting limit still gets its companion
// (it once aborted the macro), one level more is the user's parse error.
TEST(MakeUleStruct, FieldTypeAtTheNestingLimit) {
    // The final `u8` counts as one level, so limit minus one references in front of it reach the
    // limit exactly. Were the limit 4, the type would be `&&&u8`. Deriving the length from the
    // constant keeps the test on the boundary when the limit changes.
    const std::string at_limit(syntax::max_nesting_depth - 1, '&');
    syntax::TokenStream output = expand("struct Foo { a: " + at_limit + "u8 }");
    EXPECT_EQ(test_support::error_message(output), "");
    EXPECT_TRUE(contains(output, "{ a: <" + at_limit + "u8 as tessom::ule::AsULE>::ULE }"));
    EXPECT_TRUE(contains(output, "unsafe impl tessom::ule::ULE for FooULE"));

    // One more `&` crosses the limit. The parser is called directly because the rejection belongs
    // to it: the item never becomes something the macro could expand.
    auto too_deep = syntax::parse_item(test_support::tokens("struct Foo { a: &" + at_limit + "u8 }").view());
    // This has to be an assertion that ends the test, because the next line reads the error, which
    // exists only if parsing failed.
    ASSERT_FALSE(too_deep);
    EXPECT_EQ(too_deep.error().message, "nesting too deep");
}

const std::string enum_ule_type = R"(
    #[allow(non_snake_case)]
    mod __tessom_byte_of_FooULE {
        #[repr(transparent)]
        #[derive(
            ::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq,
            ::core::cmp::PartialOrd, ::core::cmp::Ord
        )]
        pub struct Discriminant(::core::primitive::u8);
        impl Discriminant {
            /// # Safety
            /// `byte` is the discriminant of a variant of the enum.
            #[inline]
            pub const unsafe fn new_unchecked(byte: ::core::primitive::u8) -> Self {
                Self(byte)
            }
            #[inline]
            pub const fn get(self) -> ::core::primitive::u8 {
                self.0
            }
        }
    }
    #[repr(transparent)]
    #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[derive(::core::cmp::Ord, ::core::cmp::PartialOrd)]
    #[doc = "[`ULE`](tessom::ule::ULE) type for Foo)" + ule_doc_tail + R"("]
    pub struct FooULE(__tessom_byte_of_FooULE::Discriminant);
)";

TEST(MakeUleEnum, WholeOutputInOrder) {
    syntax::TokenStream output = expand(R"(
        #[repr(u8)]
        #[tessom::derive(Hash)]
        pub enum Foo { A = 0, B = 1, C = 5 }
    )");
    std::string expected = std::string(R"(
        #[repr(u8)]
        pub enum Foo { A = 0, B = 1, C = 5 }
    )") + enum_ule_type + R"(
        unsafe impl tessom::ule::ULE for FooULE {
            const __TESSOM_LAYOUT_PARTS: &'static [&'static ::core::primitive::str] = &["enum Foo { A = 0, B = 1, C = 5 }"];
            #[inline]
            fn validate_bytes(__tessom_bytes: &[::core::primitive::u8]) -> ::core::result::Result<(), tessom::ule::UleError> {
                for __tessom_byte in __tessom_bytes {
                    match *__tessom_byte {
                        0u8 | 1u8 | 5u8 => {}
                        #[allow(unreachable_patterns)]
                        _ => return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>()),
                    }
                }
                ::core::result::Result::Ok(())
            }
        }
        impl tessom::ule::AsULE for Foo where for<'__tessom> Foo: ::core::marker::Copy {
            type ULE = FooULE;
            fn to_unaligned(self) -> Self::ULE {
                FooULE(unsafe { __tessom_byte_of_FooULE::Discriminant::new_unchecked(self as ::core::primitive::u8) })
            }
            fn from_unaligned(__tessom_other: Self::ULE) -> Self {
                unsafe { ::core::mem::transmute::<::core::primitive::u8, Self>(__tessom_other.0.get()) }
            }
        }
        impl Foo where for<'__tessom> Foo: ::core::marker::Copy {
            #[doc = r" Attempt to construct the value from its corresponding integer,"]
            #[doc = r" returning `None` if not possible"]
            pub(crate) fn new_from_u8(__tessom_value: ::core::primitive::u8) -> ::core::option::Option<Self> {
                match <FooULE as tessom::ule::ULE>::parse_bytes_to_slice(&[__tessom_value]) {
                    ::core::result::Result::Ok(&[__tessom_valid]) => {
                        ::core::option::Option::Some(<Self as tessom::ule::AsULE>::from_unaligned(__tessom_valid))
                    }
                    _ => ::core::option::Option::None,
                }
            }
        }
    )" + unrequested_debug("where for<'__tessom> Foo: ::core::marker::Copy") +
                                 map_kv_impl("where for<'__tessom> Foo: ::core::marker::Copy") + item_checks(false, false);
    EXPECT_TOKENS(output, expected);
}

TEST(MakeUleEnum, PatternListsEachDiscriminantOnceInAscendingOrder) {
    struct Case {
        const char* variants;
        const char* pattern;
    };
    // Values are sorted as numbers, whatever their notation or position: `0x10`, `16u8` and `0b1`
    // read as 16, 16 and 1, and the pattern is `1u8 | 16u8` with the repeated 16 merged. The rows
    // also cover both ends of the byte range and a single value, which has no bar.
    const Case cases[] = {
        {"A = 7, B = 2", "2u8 | 7u8"},
        {"A = 0x10, B = 16u8, C = 0b1", "1u8 | 16u8"},
        {"A = 255, B = 0", "0u8 | 255u8"},
        {"A = 3", "3u8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variants);
        syntax::TokenStream output = expand(std::string("#[repr(u8)] enum Foo { ") + c.variants + " }");
        // The search text runs from the `match` to its closing brace, so an additional arm would
        // be caught. The catch-all arm carries its `allow` because it can never be reached when an
        // enum lists all 256 values.
        EXPECT_TRUE(contains(output, std::string("match *__tessom_byte { ") + c.pattern +
                                         " => {} #[allow(unreachable_patterns)] _ => return "
                                         "::core::result::Result::Err(tessom::ule::UleError::parse::<Self>()), }"))
            << compact(output);
    }
}

// A variant the compiler may drop takes its byte out of the validator with it.
TEST(MakeUleEnum, ConditionalVariantsHaveConditionalArms) {
    syntax::TokenStream output = expand("#[repr(u8)] enum Foo { A = 2, #[cfg(x)] #[doc = \"d\"] B = 1, C = 0 }");
    const std::string refused =
        " #[allow(unreachable_patterns)] _ => return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>()),";
    EXPECT_TRUE(contains(output, "match *__tessom_byte { 0u8 | 2u8 => {} #[cfg(x)] 1u8 => {}" + refused + " }"))
        << compact(output);

    // The description is by discriminant, a conditional variant under its
    // condition, with a separator only after a variant that is there.
    EXPECT_TRUE(contains(output, R"(&["enum Foo { C = 0", {
        #[cfg(x)]
        let __tessom_part: &'static ::core::primitive::str = ", B = 1";
        #[cfg(not(x))]
        let __tessom_part: &'static ::core::primitive::str = "";
        __tessom_part
    }, ", A = 2 }"])")) << compact(output);

    syntax::TokenStream all_conditional = expand("#[repr(u8)] enum Foo { #[cfg(x)] A = 1 }");
    EXPECT_TRUE(contains(all_conditional, "match *__tessom_byte { #[cfg(x)] 1u8 => {}" + refused + " }"))
        << compact(all_conditional);
}

// Every piece emitted for a conditional field is compiled with it: the
// companion's field, both conversions, and the validator's size and check.
TEST(MakeUleStruct, ConditionalFieldsAreConditionalEverywhere) {
    syntax::TokenStream output = expand("struct Foo { a: u8, #[cfg(x)] b: B, c: char }");
    // Each part of a conditional field is compiled with it.
    const std::string b_part = R"(
        #[cfg(x)]
        let __tessom_part: &'static ::core::primitive::str = )";
    const std::string b_absent = R"(;
        #[cfg(not(x))]
        let __tessom_part: &'static ::core::primitive::str = "";
        __tessom_part
    })";
    EXPECT_TRUE(contains(output, R"(&["struct Foo { a: ", <u8 as tessom::ule::AsULE>::LAYOUT, {)" +
                                     b_part + R"(", b: ")" + b_absent + ", {" + b_part +
                                     "<B as tessom::ule::AsULE>::LAYOUT" + b_absent +
                                     R"(, ", c: ", <char as tessom::ule::AsULE>::LAYOUT, " }"])"))
        << compact(output);
    // Before the first field that is surely there, a separator follows
    // whichever conditional field came first.
    syntax::TokenStream leading = expand("struct Foo { #[cfg(x)] a: A, b: u8 }");
    EXPECT_TRUE(contains(leading, R"(&["struct Foo { ", {
        #[cfg(x)]
        let __tessom_part: &'static ::core::primitive::str = "a: ";
        #[cfg(not(x))]
        let __tessom_part: &'static ::core::primitive::str = "";
        __tessom_part
    }, {
        #[cfg(x)]
        let __tessom_part: &'static ::core::primitive::str = <A as tessom::ule::AsULE>::LAYOUT;
        #[cfg(not(x))]
        let __tessom_part: &'static ::core::primitive::str = "";
        __tessom_part
    }, {
        #[cfg(any(x))]
        let __tessom_part: &'static ::core::primitive::str = ", ";
        #[cfg(not(any(x)))]
        let __tessom_part: &'static ::core::primitive::str = "";
        __tessom_part
    }, "b: ", <u8 as tessom::ule::AsULE>::LAYOUT, " }"])")) << compact(leading);
    EXPECT_TRUE(contains(output, "#[cfg(x)] b: <B as tessom::ule::AsULE>::ULE,")) << compact(output);
    EXPECT_TRUE(contains(output, "#[cfg(x)] b: <B as tessom::ule::AsULE>::to_unaligned(self.b),"));
    EXPECT_TRUE(contains(output, "#[cfg(x)] b: <B as tessom::ule::AsULE>::from_unaligned(__tessom_unaligned.b),"));
    EXPECT_TRUE(contains(output, R"(
        let __tessom_size_1: ::core::primitive::usize = const { {
            #[cfg(x)]
            let __tessom_size: ::core::primitive::usize = ::core::mem::size_of::<<B as tessom::ule::AsULE>::ULE>();
            #[cfg(not(x))]
            let __tessom_size: ::core::primitive::usize = 0;
            __tessom_size
        } };
        let __tessom_offset_1: ::core::primitive::usize = __tessom_offset_0 + __tessom_size_1;
        #[cfg(x)]
    )")) << compact(output);
    EXPECT_TRUE(
        contains(output, "<<B as tessom::ule::AsULE>::ULE as tessom::ule::ULE>::validate_bytes(__tessom_bytes)"
                         ".map_err(|__tessom_error| __tessom_error.in_field::<Self>(\"b\"))?;"));
    // Its type, which may not exist, is checked under its condition and left
    // out of the guard, which cannot carry one.
    EXPECT_TRUE(contains(output, "__tessom_check::<u8>(); #[cfg(x)] __tessom_check::<B>(); __tessom_check::<char>();"));
    EXPECT_TRUE(contains(output, "struct FooULE " + guard({"u8", "char"}) +
                                     " { a: <u8 as tessom::ule::AsULE>::ULE, #[cfg(x)] b: <B as tessom::ule::AsULE>::ULE,"
                                     " c: <char as tessom::ule::AsULE>::ULE }"))
        << compact(output);
}

TEST(MakeUleEnum, VisibilityAndReprOfTheEnum) {
    EXPECT_TRUE(contains(expand("#[repr(u8, C)] enum Foo { A = 1 }"),
                         R"(#[doc = "[`ULE`](tessom::ule::ULE) type for Foo)" + ule_doc_tail + R"("]
                            struct FooULE(__tessom_byte_of_FooULE::Discriminant);)"));
    EXPECT_TRUE(
        contains(expand("#[repr(C)] #[repr(u8)] pub(super) enum Foo { A = 1 }"),
                 "pub(super) struct FooULE(__tessom_byte_of_FooULE::Discriminant);"));
}

// Which optional pieces each helper attribute switches, for both kinds.
TEST(MakeUleOptions, HelperAttributesSwitchPieces) {
    struct Case {
        const char* source;
        bool ordering;
        bool hash;
        bool debug;
        bool map_kv;
    };
    const Case cases[] = {
        {"struct Foo { a: u8 }", true, false, false, true},
        {"#[tessom::skip_derive(Ord)] struct Foo { a: u8 }", false, false, false, true},
        {"#[tessom::derive(Hash)] struct Foo { a: u8 }", true, true, false, true},
        {"#[tessom::derive(Debug)] #[tessom::skip_derive(TessomMapKV)] struct Foo { a: u8 }", true, false, true, false},
        {"#[repr(u8)] enum Foo { A = 0 }", true, false, false, true},
        {"#[tessom::skip_derive(Ord)] #[repr(u8)] enum Foo { A = 0 }", false, false, false, true},
        {"#[tessom::derive(Hash, Debug)] #[repr(u8)] enum Foo { A = 0 }", true, false, true, true},
        {"#[tessom::skip_derive(TessomMapKV)] #[repr(u8)] enum Foo { A = 0 }", true, false, false, false},
        // Without their placeholders.
        {"#[tessom::skip_derive(Debug, Hash)] struct Foo { a: u8 }", true, false, false, true},
        {"#[tessom::skip_derive(Debug)] #[repr(u8)] enum Foo { A = 0 }", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        syntax::TokenStream output = expand(c.source);
        bool is_enum = std::string_view(c.source).find("enum") != std::string_view::npos;
        const std::string fields_guard = is_enum ? guard({}) : guard({"u8"});
        EXPECT_EQ(contains(output, is_enum ? "#[derive(::core::cmp::Ord, ::core::cmp::PartialOrd)]"
                                           : ordering_impls(fields_guard)),
                  c.ordering);
        EXPECT_EQ(contains(output, "::core::hash::Hasher::write"), c.hash);
        EXPECT_EQ(contains(output, debug_impl(fields_guard)), c.debug);
        const bool skips = std::string_view(c.source).find("skip_derive(Debug") != std::string_view::npos;
        EXPECT_EQ(contains(output, unrequested_debug(fields_guard)), !c.debug && !skips);
        EXPECT_EQ(contains(output, unrequested_hash(fields_guard)), !is_enum && !c.hash && !skips);
        EXPECT_EQ(contains(output, map_kv_impl(fields_guard)), c.map_kv);
        EXPECT_FALSE(contains(output, "tessom::derive")) << compact(output);
        EXPECT_FALSE(contains(output, "tessom::skip_derive")) << compact(output);
    }
    EXPECT_TRUE(contains(expand("#[tessom::derive(Hash)] struct Foo { a: u8 }"),
                         ordering_impls(guard({"u8"})) + hash_impl(guard({"u8"}))));
}

// The check for generics looks at parameters, so a `where` clause alone must pass, and it has to
// stay on the item as the user wrote it.
TEST(MakeUle, WhereClauseWithoutParametersIsNoGeneric) {
    syntax::TokenStream output = expand("struct Foo where u8: Copy { a: u8 }");
    EXPECT_EQ(test_support::error_message(output), "");
    EXPECT_TRUE(contains(output, "struct Foo where u8: Copy { a: u8 }")) << compact(output);
}

struct ErrorCase {
    const char* source;
    const char* message;
    const char* points_at;
    // Every refused item is kept next to the error, without its helper
    // attributes: the item as it comes back, when that is not the source.
    const char* kept;
};

const ErrorCase error_cases[] = {
    // The driver's own checks.
    {"struct Foo<T> { a: T }", "#[make_ule] must be applied to a struct without any generics", "<T>", nullptr},
    {"struct Foo<'a> { a: &'a u8 }", "#[make_ule] must be applied to a struct without any generics", "<'a>", nullptr},
    {"#[repr(u8)] enum Foo<const N: usize> { A = 0 }", "#[make_ule] must be applied to a struct without any generics",
     "<const N: usize>", nullptr},
    {"#[tessom::derive(Bar)] struct Foo<T> { a: T }", "#[make_ule] must be applied to a struct without any generics",
     "<T>", "struct Foo<T> { a: T }"},
    {"#[tessom::derive(Bar)] struct Foo { a: u8 }",
     "Found unknown derive attribute for #[make_ule]: #[tessom::derive(Bar)]", "Bar", "struct Foo { a: u8 }"},
    {"#[tessom::derive(Serialize)] struct Foo { a: u8 }",
     "#[make_ule] does not support #[tessom::derive(Serialize, Deserialize)]",
     "#[tessom::derive(Serialize)] struct Foo { a: u8 }", "struct Foo { a: u8 }"},
    {"#[repr(C)] union Foo { a: u8 }", "#[make_ule] must be applied to a struct", "#[repr(C)] union Foo { a: u8 }",
     nullptr},
    {"#[tessom::derive(Debug)] union Foo { a: u8 }", "#[make_ule] must be applied to a struct", "union Foo { a: u8 }",
     "union Foo { a: u8 }"},
    {"#[tessom::foo] union Foo { a: u8 }", "Found unknown or duplicate attribute for #[make_ule]", "#[tessom::foo]",
     "union Foo { a: u8 }"},

    // Struct bodies.
    {"struct Foo;", "#[make_ule] must be applied to a non-empty struct", "struct Foo;", nullptr},
    {"#[derive(Debug)] struct Foo {}", "#[make_ule] must be applied to a non-empty struct",
     "#[derive(Debug)] struct Foo {}", nullptr},
    {"struct Foo();", "#[make_ule] must be applied to a non-empty struct", "struct Foo();", nullptr},
    {"struct Foo(u8, #[doc = \"x\"] #[cfg_attr(a, cfg(b))] u16);",
     "#[make_ule] does not support #[cfg] on the fields of a tuple struct", "#[cfg_attr(a, cfg(b))]", nullptr},

    // Enum bodies: repr and emptiness first, then variant by variant.
    {"enum Foo { A = 0 }", "#[make_ule] can only be applied to #[repr(u8)] enums", "enum Foo { A = 0 }", nullptr},
    {"#[repr(C)] enum Foo { A(u8) }", "#[make_ule] can only be applied to #[repr(u8)] enums",
     "#[repr(C)] enum Foo { A(u8) }", nullptr},
    {"#[repr(u8)] enum Foo {}", "#[make_ule] cannot be applied to empty enums", "#[repr(u8)] enum Foo {}", nullptr},
    {"#[repr(u8)] enum Foo { A = 0, B(u8) = 1 }", "#[make_ule] can only be applied to enums with dataless variants",
     "B(u8) = 1", nullptr},
    {"#[repr(u8)] enum Foo { A() }", "#[make_ule] can only be applied to enums with dataless variants", "A()",
     nullptr},
    {"#[repr(u8)] enum Foo { A {} = 0 }", "#[make_ule] can only be applied to enums with dataless variants", "A {} = 0",
     nullptr},
    {"#[repr(u8)] enum Foo { A = 0, B }", "#[make_ule] must be applied to enums with explicit discriminants", "B",
     nullptr},
    {"#[repr(u8)] enum Foo { A, B = 256 }", "#[make_ule] must be applied to enums with explicit discriminants", "A",
     nullptr},
    {"#[repr(u8)] enum Foo { A = -1 }", "#[make_ule] must be applied to enums with explicit integer discriminants",
     "-1", nullptr},
    {"#[repr(u8)] enum Foo { A = 1 + 1 }", "#[make_ule] must be applied to enums with explicit integer discriminants",
     "1 + 1", nullptr},
    {"#[repr(u8)] enum Foo { A = SOME_CONST }",
     "#[make_ule] must be applied to enums with explicit integer discriminants", "SOME_CONST", nullptr},
    {"#[repr(u8)] enum Foo { A = 'x' }", "#[make_ule] must be applied to enums with explicit integer discriminants",
     "'x'", nullptr},
    {"#[repr(u8)] enum Foo { A = 0, B = 256, C = 1 + 1 }", "#[make_ule] only supports discriminants from 0 to 255",
     "B = 256", nullptr},
};

TEST(MakeUleErrors, MessagesSpansAndWhatIsKept) {
    for (const ErrorCase& c : error_cases) {
        SCOPED_TRACE(c.source);
        syntax::TokenStream output = expand(c.source);
        const std::string message = test_support::error_message(output);
        EXPECT_EQ(test_support::headline(message), c.message);
        EXPECT_EQ(error_points_at(c.source, output), normalized(c.points_at));
        EXPECT_TOKENS(output, std::string(c.kept ? c.kept : c.source) + rendered(message));
    }
}

// The shared pieces would name the companion that was not generated, and
// each would be one more error for the same mistake.
TEST(MakeUleErrors, NoSharedPiecesAfterABodyError) {
    // `Debug` is requested so that there is an optional piece to suppress, and the body fails for
    // lack of a `repr`. The helper attribute is stripped although the check failed, while the doc
    // attribute stays with the item.
    syntax::TokenStream output = expand("#[tessom::derive(Debug)] #[doc = \"d\"] enum Foo { A = 0 }");
    EXPECT_TOKENS(output, std::string("#[doc = \"d\"] enum Foo { A = 0 }") +
                              rendered("#[make_ule] can only be applied to #[repr(u8)] enums"));
}

TEST(GetExprInt, ReadsIntegerLiteralsOnly) {
    struct Case {
        const char* expression;
        syntax::Optional<std::uint64_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"0x10", 16},
        {"16u8", 16},
        {"0b1_0000", 16},
        {"0o20", 16},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", syntax::nullopt},
        {"-1", syntax::nullopt},
        {"-0", syntax::nullopt},
        {"1 + 1", syntax::nullopt},
        {"'x'", syntax::nullopt},
        {"1.0", syntax::nullopt},
        {"\"1\"", syntax::nullopt},
        {"SOME_CONST", syntax::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(make_ule::get_expr_int(test_support::tokens(c.expression)), c.value);
    }
}

}  // namespace
