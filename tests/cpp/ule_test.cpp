// derive(ULE): its checks, the emitted validator, and the companion field mapping.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "derive_checks.h"
#include "support/test_support.h"
#include "ule.h"

namespace {

// The validator of one field starting at `prev` with size `size`.
std::string field_check(const std::string& prev, const std::string& size, const std::string& ty) {
    return "if let ::core::option::Option::Some(__tessom_bytes) = __tessom_bytes_one.get(" + prev + ".." + prev +
           " + " + size + ") {" + "<" + ty + " as tessom::ule::ULE>::validate_bytes(__tessom_bytes)?;" +
           "} else { return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>()); }";
}

// The offsets and checks of consecutive fields of the given types.
std::string validators_for(const std::vector<std::string>& types) {
    std::string code = "const __TESSOM_ZERO: ::core::primitive::usize = 0;";
    std::string prev = "__TESSOM_ZERO";
    for (std::size_t i = 0; i < types.size(); ++i) {
        std::string size = "__TESSOM_SIZE_" + std::to_string(i);
        std::string offset = "__TESSOM_OFFSET_" + std::to_string(i);
        code += "; const " + size + ": ::core::primitive::usize = ::core::mem::size_of::<" + types[i] + ">();";
        code += "const " + offset + ": ::core::primitive::usize = " + prev + " + " + size + ";";
        code += field_check(prev, size, types[i]) + ";";
        prev = offset;
    }
    return code;
}

std::string ule_impl(const std::string& name, const std::string& validators, const std::string& last_offset) {
    return "unsafe impl tessom::ule::ULE for " + name + R"( {
        #[inline]
        fn validate_bytes(__tessom_bytes_all: &[::core::primitive::u8]) -> ::core::result::Result<(), tessom::ule::UleError> {
            const __TESSOM_SIZE: ::core::primitive::usize = ::core::mem::size_of::<)" +
           name + R"(>();
            #[expect(clippy::modulo_one)]
            if __tessom_bytes_all.len() % __TESSOM_SIZE != 0 {
                return ::core::result::Result::Err(tessom::ule::UleError::length::<Self>(__tessom_bytes_all.len()));
            }
            #[expect(clippy::indexing_slicing)]
            for __tessom_bytes_one in __tessom_bytes_all.chunks_exact(__TESSOM_SIZE) {
                )" +
           validators + "::core::debug_assert_eq!(" + last_offset + R"(, __TESSOM_SIZE);
            }
            ::core::result::Result::Ok(())
        }
    })";
}

TEST(UleDerive, ChecksInOrderAtTheirNodes) {
    derive_checks::run_cases("derive(ULE)", [](const syntax::Item& item) { return ule::derive_impl(item); });
}

TEST(UleDerive, ValidatorsAreExactlyTheFieldChecksBetweenOffsets) {
    auto item = test_support::item("#[repr(C, packed)] struct Foo { a: A, b: B }");
    auto validators = ule::generate_ule_validators(utils::FieldInfo::make_list(item.fields.fields));
    EXPECT_TOKENS(validators.code, R"(
        const __TESSOM_ZERO: ::core::primitive::usize = 0;
        ;
        const __TESSOM_SIZE_0: ::core::primitive::usize = ::core::mem::size_of::<A>();
        const __TESSOM_OFFSET_0: ::core::primitive::usize = __TESSOM_ZERO + __TESSOM_SIZE_0;
        if let ::core::option::Option::Some(__tessom_bytes) = __tessom_bytes_one.get(__TESSOM_ZERO..__TESSOM_ZERO + __TESSOM_SIZE_0) {
            <A as tessom::ule::ULE>::validate_bytes(__tessom_bytes)?;
        } else {
            return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>());
        }
        ;
        ;
        const __TESSOM_SIZE_1: ::core::primitive::usize = ::core::mem::size_of::<B>();
        const __TESSOM_OFFSET_1: ::core::primitive::usize = __TESSOM_OFFSET_0 + __TESSOM_SIZE_1;
        if let ::core::option::Option::Some(__tessom_bytes) = __tessom_bytes_one.get(__TESSOM_OFFSET_0..__TESSOM_OFFSET_0 + __TESSOM_SIZE_1) {
            <B as tessom::ule::ULE>::validate_bytes(__tessom_bytes)?;
        } else {
            return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>());
        }
        ;
    )");
    EXPECT_TRUE(validators.last_offset.is_ident("__TESSOM_OFFSET_1"));
}

TEST(UleDerive, EmitsTheUleImplementation) {
    struct Case {
        const char* source;
        const char* name;
        std::vector<std::string> types;
    };
    const std::vector<Case> cases = {
        {"#[repr(C, packed)] struct Foo { a: A, b: B }", "Foo", {"A", "B"}},
        {"#[repr(transparent)] pub struct Wrapper { x: T }", "Wrapper", {"T"}},
        // Tuple structs only differ in accessors, which the validator does not use.
        {"#[repr(C, packed)] pub(crate) struct Triple(u8, [u16; 4], crate::ule::CharULE);",
         "Triple",
         {"u8", "[u16; 4]", "crate::ule::CharULE"}},
        // Flags may be spread over several attributes between others; a
        // where-clause without parameters is not a generic.
        {"/// Docs.\n#[repr(C)] #[derive(Copy, Clone)] #[repr(packed)] struct Odd where u8: Copy { pub a: <X as Y>::Z }",
         "Odd",
         {"<X as Y>::Z"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.source);
        auto item = test_support::item(tc.source);
        std::string last_offset = "__TESSOM_OFFSET_" + std::to_string(tc.types.size() - 1);
        EXPECT_TOKENS(ule::derive_impl(item), ule_impl(tc.name, validators_for(tc.types), last_offset));
    }
}

TEST(UleDerive, NamesAndTypesKeepTheirInputSpans) {
    auto item = test_support::item("#[repr(transparent)] struct Foo { x: Bar }");
    auto out = ule::derive_impl(item);
    std::size_t names = 0;
    for (const syntax::Token& token : out.tokens()) {
        if (token.is_ident("Foo")) {
            EXPECT_EQ(token.span, item.ident.span);
            ++names;
        }
        if (token.is_ident("Bar")) {
            EXPECT_EQ(token.span, item.fields.fields[0].ty.tokens[0].span);
        }
        if (token.is_ident("impl")) {
            EXPECT_EQ(token.span, syntax::call_site);
        }
    }
    EXPECT_EQ(names, 2u);
}

TEST(MakeUleFields, MapsEachFieldToItsUnalignedForm) {
    struct Case {
        const char* source;
        std::vector<std::string> decls;
    };
    const std::vector<Case> cases = {
        {"struct S { pub a: u32 }", {"pub a: <u32 as tessom::ule::AsULE>::ULE"}},
        {"struct S(char);", {"<char as tessom::ule::AsULE>::ULE"}},
        {"struct S(pub(crate) u8, Option<char>);",
         {"pub(crate) <u8 as tessom::ule::AsULE>::ULE", "<Option<char> as tessom::ule::AsULE>::ULE"}},
        // Field attributes, doc comments included, stay behind.
        {"struct S { /// The a.\n #[serde(rename = \"x\")] pub(super) a: [u8; 2], b: &'static str }",
         {"pub(super) a: <[u8; 2] as tessom::ule::AsULE>::ULE", "b: <&'static str as tessom::ule::AsULE>::ULE"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.source);
        auto item = test_support::item(tc.source);
        auto decls = ule::make_ule_fields(utils::FieldInfo::make_list(item.fields.fields));
        ASSERT_EQ(decls.size(), tc.decls.size());
        for (std::size_t i = 0; i < decls.size(); ++i) EXPECT_TOKENS(decls[i], tc.decls[i]);
    }
}

}  // namespace
