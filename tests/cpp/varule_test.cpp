// derive(VarULE): its checks and the emitted prefix size, validator and
// reference construction.
#include <string>

#include <gtest/gtest.h>

#include "derive_checks.h"
#include "support/test_support.h"
#include "syntax/optional.h"
#include "varule.h"

namespace {

struct Expected {
    std::string name;
    std::string size_const;
    std::string size_init;  // the prefix size expression
    std::string last_offset;
    std::string validators;
    std::string last_validation;
    std::string last_type;
    std::string layout;  // the description's parts
};

std::string varule_impl(const Expected& e) {
    return "const " + e.size_const + ": ::core::primitive::usize = " + e.size_init + ";" +
           "unsafe impl tessom::ule::VarULE for " + e.name + R"( {
        const __TESSOM_LAYOUT_PARTS: &'static [&'static ::core::primitive::str] = )" + e.layout + R"(;
        #[inline]
        fn validate_bytes(__tessom_bytes_one: &[::core::primitive::u8]) -> ::core::result::Result<(), tessom::ule::UleError> {
            <Self as tessom::ule::VarULE>::validate_bytes_at_depth(__tessom_bytes_one, 0)
        }
        #[inline]
        fn validate_bytes_at_depth(
            __tessom_bytes_one: &[::core::primitive::u8],
            __tessom_depth: ::core::primitive::usize,
        ) -> ::core::result::Result<(), tessom::ule::UleError> {
            if __tessom_depth >= tessom::ule::MAX_VALIDATION_DEPTH {
                return ::core::result::Result::Err(tessom::ule::UleError::too_deep::<Self>());
            }
            let ::core::option::Option::Some(__tessom_last_field_bytes) = __tessom_bytes_one.get()" +
           e.size_const + R"(..) else {
                return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>());
            };
            )" +
           e.validators + "::core::debug_assert_eq!(" + e.last_offset + ", " + e.size_const + ");" +
           e.last_validation + R"(
            ::core::result::Result::Ok(())
        }
        #[inline]
        #[allow(clippy::transmute_undefined_repr, reason = "This is the only way to do this until ptr metadata stabilizes")]
        unsafe fn from_bytes_unchecked(__tessom_bytes: &[::core::primitive::u8]) -> &Self {
            #[repr(C)]
            struct __TessomFatPtr {
                ptr: ::core::primitive::usize,
                metadata: ::core::primitive::usize,
            }
            const {
                ::core::assert!(::core::mem::size_of::<__TessomFatPtr>() == ::core::mem::size_of::<&)" +
           e.last_type + R"(>());
                ::core::assert!(::core::mem::align_of::<__TessomFatPtr>() == ::core::mem::align_of::<&)" +
           e.last_type + R"(>());
            }
            let __tessom_unsized_bytes = __tessom_bytes.get_unchecked()" +
           e.size_const + R"(..);
            let __tessom_unsized_ref = <)" +
           e.last_type + R"( as tessom::ule::VarULE>::from_bytes_unchecked(__tessom_unsized_bytes);
            let __TessomFatPtr { metadata: __tessom_metadata, .. } = ::core::mem::transmute::<&)" +
           e.last_type + R"(, __TessomFatPtr>(__tessom_unsized_ref);
            let __tessom_entire_struct_as_slice: *const [::core::primitive::u8] = ::core::ptr::slice_from_raw_parts(__tessom_bytes.as_ptr(), __tessom_metadata);
            &*(__tessom_entire_struct_as_slice as *const Self)
        }
    }
    impl tessom::layout::__HasLayout for )" + e.name + R"( {
        type __Source = tessom::layout::__FromVarULE;
    })";
}

std::string default_tail(const std::string& ty, const std::string& name) {
    return "<" + ty +
           " as tessom::ule::VarULE>::validate_bytes_at_depth(__tessom_last_field_bytes, __tessom_depth + 1)"
           ".map_err(|__tessom_error| __tessom_error.in_field::<Self>(\"" +
           name + "\"))?;";
}

// The checks of two prefix fields of types A and B, named as errors name
// them.
std::string two_prefix_validators(const std::string& a = "a", const std::string& b = "b") {
    return R"(
    let __tessom_zero: ::core::primitive::usize = 0;
    ;
    let __tessom_size_0: ::core::primitive::usize = const { ::core::mem::size_of::<A>() };
    let __tessom_offset_0: ::core::primitive::usize = __tessom_zero + __tessom_size_0;
    if let ::core::option::Option::Some(__tessom_bytes) = __tessom_bytes_one.get(__tessom_zero..__tessom_zero + __tessom_size_0) {
        <A as tessom::ule::ULE>::validate_bytes(__tessom_bytes)
            .map_err(|__tessom_error| __tessom_error.in_field::<Self>(")" + a + R"("))?;
    } else {
        return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>());
    }
    ;
    ;
    let __tessom_size_1: ::core::primitive::usize = const { ::core::mem::size_of::<B>() };
    let __tessom_offset_1: ::core::primitive::usize = __tessom_offset_0 + __tessom_size_1;
    if let ::core::option::Option::Some(__tessom_bytes) = __tessom_bytes_one.get(__tessom_offset_0..__tessom_offset_0 + __tessom_size_1) {
        <B as tessom::ule::ULE>::validate_bytes(__tessom_bytes)
            .map_err(|__tessom_error| __tessom_error.in_field::<Self>(")" + b + R"("))?;
    } else {
        return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>());
    }
    ;
)";
}

TEST(VarUleDerive, ChecksInOrderAtTheirNodes) {
    derive_checks::run_cases("derive(VarULE)",
                             [](const syntax::Item& item) { return varule::derive_impl(item, syntax::nullopt); });
}

TEST(VarUleDerive, EmitsPrefixSizeValidatorAndReferenceConstruction) {
    struct Case {
        const char* source;
        Expected expected;
    };
    const syntax::Vector<Case> cases = {
        {"#[repr(C, packed)] struct Foo { tail: [u8] }",
         {"Foo", "__IMPL_VarULE_FOR_Foo_ULE_SIZE", "0", "__tessom_zero", "let __tessom_zero: ::core::primitive::usize = 0;", default_tail("[u8]", "tail"),
          "[u8]", R"(&["struct Foo { tail: ", <[u8] as tessom::ule::VarULE>::LAYOUT, " }"])"}},
        {"#[repr(C, packed)] pub struct FooULE { a: A, pub b: B, tail: tessom::VarTessomSlice<str> }",
         {"FooULE", "__IMPL_VarULE_FOR_FooULE_ULE_SIZE",
          "0 + ::core::mem::size_of::<A>() + ::core::mem::size_of::<B>()", "__tessom_offset_1", two_prefix_validators(),
          default_tail("tessom::VarTessomSlice<str>", "tail"), "tessom::VarTessomSlice<str>",
          R"(&["struct FooULE { a: ", <A as tessom::ule::ULE>::LAYOUT, ", b: ", <B as tessom::ule::ULE>::LAYOUT, ", tail: ", <tessom::VarTessomSlice<str> as tessom::ule::VarULE>::LAYOUT, " }"])"}},
        {"#[repr(C, packed)] struct Pair(A, B, str);",
         {"Pair", "__IMPL_VarULE_FOR_Pair_ULE_SIZE",
          "0 + ::core::mem::size_of::<A>() + ::core::mem::size_of::<B>()", "__tessom_offset_1",
          two_prefix_validators("0", "1"), default_tail("str", "2"), "str",
          R"(&["struct Pair { 0: ", <A as tessom::ule::ULE>::LAYOUT, ", 1: ", <B as tessom::ule::ULE>::LAYOUT, ", 2: ", <str as tessom::ule::VarULE>::LAYOUT, " }"])"}},
        // A raw name gives its bare text to the constant, which must stay one identifier.
        {"#[repr(transparent)] struct r#Type(str);",
         {"r#Type", "__IMPL_VarULE_FOR_Type_ULE_SIZE", "0", "__tessom_zero", "let __tessom_zero: ::core::primitive::usize = 0;", default_tail("str", "0"),
          "str", R"(&["struct Type { 0: ", <str as tessom::ule::VarULE>::LAYOUT, " }"])"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.source);
        auto item = test_support::item(tc.source);
        EXPECT_TOKENS(test_support::generated(varule::derive_impl(item, syntax::nullopt)), varule_impl(tc.expected));
    }
}

TEST(VarUleDerive, ReplacementValidatorTakesThePlaceOfTheTailCheck) {
    auto item = test_support::item("#[repr(C, packed)] struct FooULE { a: A, b: B, unsized_fields: Multi }");
    const char* replacement =
        "let multi = <Multi as tessom::ule::VarULE>::parse_bytes(__tessom_last_field_bytes)?; unsafe { multi.check()?; }";
    // A companion is described by the name of the struct it stands for, and
    // a tail that packs several fields by the entry its generator gives.
    utils::LayoutEntry tail;
    tail.value = test_support::tokens("FIELDS");
    auto out = test_support::generated(varule::derive_impl(item, test_support::tokens(replacement),
                                                           utils::LayoutNaming{test_support::tokens("Foo")[0], tail}));
    EXPECT_TOKENS(out, varule_impl({"FooULE", "__IMPL_VarULE_FOR_FooULE_ULE_SIZE",
                                    "0 + ::core::mem::size_of::<A>() + ::core::mem::size_of::<B>()", "__tessom_offset_1",
                                    two_prefix_validators(), replacement, "Multi",
                                    R"(&["struct Foo { a: ", <A as tessom::ule::ULE>::LAYOUT, ", b: ",
                                       <B as tessom::ule::ULE>::LAYOUT, ", ", FIELDS, " }"])"}));

    // An empty replacement is still a replacement: nothing validates the tail.
    auto bare = test_support::generated(varule::derive_impl(item, syntax::TokenStream{}));
    EXPECT_TOKENS(bare, varule_impl({"FooULE", "__IMPL_VarULE_FOR_FooULE_ULE_SIZE",
                                     "0 + ::core::mem::size_of::<A>() + ::core::mem::size_of::<B>()", "__tessom_offset_1",
                                     two_prefix_validators(), "", "Multi",
                                     // A tail of another type of the user's is named by a call,
                                     // in an array that is not promoted.
                                     R"(&{ let __tessom_parts = ["struct FooULE { a: ", <A as tessom::ule::ULE>::LAYOUT, ", b: ",
                                        <B as tessom::ule::ULE>::LAYOUT, ", unsized_fields: ",
                                        { let _ = <Multi as tessom::ule::VarULE>::validate_bytes_at_depth; tessom::layout::__varule_layout::<Multi>() },
                                        " }"]; __tessom_parts })"}));
}

TEST(VarUleDerive, EmittedNamesKeepTheirSpans) {
    auto item = test_support::item("#[repr(C, packed)] struct Foo { a: A, tail: Tail }");
    auto out = test_support::generated(varule::derive_impl(item, syntax::nullopt));
    for (const syntax::Token& token : out.tokens()) {
        if (token.is_ident("Foo")) {
            EXPECT_EQ(token.span, item.ident.span);
        }
        if (token.is_ident("Tail")) {
            EXPECT_EQ(token.span, item.fields.fields[1].ty.tokens[0].span);
        }
        if (token.is_ident("__IMPL_VarULE_FOR_Foo_ULE_SIZE")) {
            EXPECT_EQ(token.span, syntax::call_site);
        }
        if (token.is_ident("__tessom_offset_0")) {
            EXPECT_EQ(token.span, item.fields.fields[0].span().start);
        }
    }
}

}  // namespace
