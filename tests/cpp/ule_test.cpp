// derive(ULE): its checks, the emitted validator, and the companion field mapping.
#include <string>

#include <gtest/gtest.h>

#include "derive_checks.h"
#include "support/test_support.h"
#include "syntax/vector.h"
#include "ule.h"

namespace {

// The validator of one field starting at `prev` with size `size`.
std::string field_check(const std::string& prev, const std::string& size, const std::string& ty,
                        const std::string& name) {
    return "if let ::core::option::Option::Some(__tessom_bytes) = __tessom_bytes_one.get(" + prev + ".." + prev +
           " + " + size + ") {" + "<" + ty +
           " as tessom::ule::ULE>::validate_bytes(__tessom_bytes).map_err(|__tessom_error| "
           "__tessom_error.in_field::<Self>(\"" +
           name + "\"))?;" +
           "} else { return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>()); }";
}

// The offsets and checks of consecutive fields of the given types and names.
std::string validators_for(const syntax::Vector<std::string>& types, const syntax::Vector<std::string>& names) {
    std::string code = "let __tessom_zero: ::core::primitive::usize = 0;";
    std::string prev = "__tessom_zero";
    for (std::size_t i = 0; i < types.size(); ++i) {
        std::string size = "__tessom_size_" + std::to_string(i);
        std::string offset = "__tessom_offset_" + std::to_string(i);
        code += "; let " + size + ": ::core::primitive::usize = const { ::core::mem::size_of::<" + types[i] + ">() };";
        code += "let " + offset + ": ::core::primitive::usize = " + prev + " + " + size + ";";
        code += field_check(prev, size, types[i], names[i]) + ";";
        prev = offset;
    }
    return code;
}

// The refusal of a zero-sized struct; outside the impl only without a
// where-clause, inside it always.
std::string nonzero_size_assertion(const std::string& name) {
    // The text is a bare assertion that needs a const context around it to run at compile time.
    // ule_impl supplies two: the `const _` item outside the impl and the `const` block that
    // computes `__tessom_size`.
    return "::core::assert!(::core::mem::size_of::<" + name +
           ">() != 0, \"derive(ULE) cannot be applied to a zero-sized struct: a ULE type must have at least one "
           "byte\");";
}

std::string ule_impl(const std::string& name, const std::string& where_clause, const std::string& validators,
                     const std::string& last_offset, const std::string& layout_parts) {
    const std::string outside = where_clause.empty() ? "const _: () = {" + nonzero_size_assertion(name) + "};" : "";
    return "unsafe impl tessom::ule::ULE for " + name + " " + where_clause + R"( {
        const __TESSOM_LAYOUT_PARTS: &'static [&'static ::core::primitive::str] = &[)" + layout_parts + R"(];
        #[inline]
        fn validate_bytes(__tessom_bytes_all: &[::core::primitive::u8]) -> ::core::result::Result<(), tessom::ule::UleError> {
            let __tessom_size: ::core::primitive::usize = const { )" +
           nonzero_size_assertion(name) + "::core::mem::size_of::<" + name + R"(>() };
            #[expect(clippy::modulo_one)]
            if __tessom_bytes_all.len() % __tessom_size != 0 {
                return ::core::result::Result::Err(tessom::ule::UleError::length::<Self>(__tessom_bytes_all.len()));
            }
            #[expect(clippy::indexing_slicing)]
            for __tessom_bytes_one in __tessom_bytes_all.chunks_exact(__tessom_size) {
                )" +
           validators + "::core::debug_assert_eq!(" + last_offset + R"(, __tessom_size);
            }
            ::core::result::Result::Ok(())
        }
    })" + outside;
}

TEST(UleDerive, ChecksInOrderAtTheirNodes) {
    // The cases live in a helper shared with the VarULE test. The first argument names the derive
    // under test, and the callback runs it on a parsed item.
    derive_checks::run_cases("derive(ULE)", [](const syntax::Item& item) { return ule::derive_impl(item); });
}

TEST(UleDerive, ValidatorsAreExactlyTheFieldChecksBetweenOffsets) {
    auto item = test_support::item("#[repr(C, packed)] struct Foo { a: A, b: B }");
    auto validators = ule::generate_ule_validators(utils::FieldInfo::make_list(item.fields.fields));
    EXPECT_TOKENS(validators.code, R"(
        let __tessom_zero: ::core::primitive::usize = 0;
        ;
        let __tessom_size_0: ::core::primitive::usize = const { ::core::mem::size_of::<A>() };
        let __tessom_offset_0: ::core::primitive::usize = __tessom_zero + __tessom_size_0;
        if let ::core::option::Option::Some(__tessom_bytes) = __tessom_bytes_one.get(__tessom_zero..__tessom_zero + __tessom_size_0) {
            <A as tessom::ule::ULE>::validate_bytes(__tessom_bytes)
                .map_err(|__tessom_error| __tessom_error.in_field::<Self>("a"))?;
        } else {
            return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>());
        }
        ;
        ;
        let __tessom_size_1: ::core::primitive::usize = const { ::core::mem::size_of::<B>() };
        let __tessom_offset_1: ::core::primitive::usize = __tessom_offset_0 + __tessom_size_1;
        if let ::core::option::Option::Some(__tessom_bytes) = __tessom_bytes_one.get(__tessom_offset_0..__tessom_offset_0 + __tessom_size_1) {
            <B as tessom::ule::ULE>::validate_bytes(__tessom_bytes)
                .map_err(|__tessom_error| __tessom_error.in_field::<Self>("b"))?;
        } else {
            return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>());
        }
        ;
    )");
    EXPECT_TRUE(validators.last_offset.is_ident("__tessom_offset_1"));
}

TEST(UleDerive, EmitsTheUleImplementation) {
    struct Case {
        const char* source;
        const char* name;
        syntax::Vector<std::string> types;
        // What errors call the fields: their names, a tuple field's position.
        syntax::Vector<std::string> names;
        // The description's parts: names, then each type's own.
        const char* layout;
        const char* where_clause = "";
    };
    const syntax::Vector<Case> cases = {
        {"#[repr(C, packed)] struct Foo { a: A, b: B }", "Foo", {"A", "B"}, {"a", "b"},
         R"("struct Foo { a: ", <A as tessom::ule::ULE>::LAYOUT, ", b: ", <B as tessom::ule::ULE>::LAYOUT, " }")"},
        {"#[repr(transparent)] pub struct Wrapper { x: T }", "Wrapper", {"T"}, {"x"},
         R"("struct Wrapper { x: ", <T as tessom::ule::ULE>::LAYOUT, " }")"},
        // Tuple structs only differ in accessors, which the validator does
        // not use, and in the description, which numbers the fields.
        {"#[repr(C, packed)] pub(crate) struct Triple(u8, [u16; 4], crate::ule::CharULE);",
         "Triple",
         {"u8", "[u16; 4]", "crate::ule::CharULE"},
         {"0", "1", "2"},
         R"("struct Triple { 0: ", <u8 as tessom::ule::ULE>::LAYOUT, ", 1: ", <[u16; 4] as tessom::ule::ULE>::LAYOUT,
            ", 2: ", <crate::ule::CharULE as tessom::ule::ULE>::LAYOUT, " }")"},
        // Flags may be spread over several attributes between others; a
        // where-clause without parameters is not a generic, and the impl
        // keeps it. A field written as a type's unaligned form is described
        // as that type.
        {"/// Docs.\n#[repr(C)] #[derive(Copy, Clone)] #[repr(packed)] struct Odd where u8: Copy { pub a: <X as Y>::Z, "
         "b: <u32 as tessom::ule::AsULE>::ULE, c: <W as AsULE>::ULE }",
         "Odd",
         {"<X as Y>::Z", "<u32 as tessom::ule::AsULE>::ULE", "<W as AsULE>::ULE"},
         {"a", "b", "c"},
         R"("struct Odd { a: ", <<X as Y>::Z as tessom::ule::ULE>::LAYOUT, ", b: ",
            <u32 as tessom::ule::AsULE>::LAYOUT, ", c: ", <W as tessom::ule::AsULE>::LAYOUT, " }")",
         "where u8: Copy"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.source);
        auto item = test_support::item(tc.source);
        std::string last_offset = "__tessom_offset_" + std::to_string(tc.types.size() - 1);
        EXPECT_TOKENS(test_support::generated(ule::derive_impl(item)),
                      ule_impl(tc.name, tc.where_clause, validators_for(tc.types, tc.names), last_offset, tc.layout));
    }
}

TEST(UleDerive, NamesAndTypesKeepTheirInputSpans) {
    auto item = test_support::item("#[repr(transparent)] struct Foo { x: Bar }");
    auto out = test_support::generated(ule::derive_impl(item));
    std::size_t names = 0;
    for (const syntax::Token& token : out.tokens()) {
        // Names copied from the input must keep their place in it, so that compiler messages about
        // them point at the user's struct. The count makes sure that the comparison really ran.
        if (token.is_ident("Foo")) {
            EXPECT_EQ(token.span, item.ident.span);
            ++names;
        }
        if (token.is_ident("Bar")) {
            EXPECT_EQ(token.span, item.fields.fields[0].ty.tokens[0].span);
        }
        // This keyword has no counterpart in the input, so it carries the call site instead of a
        // position in the struct.
        if (token.is_ident("impl")) {
            EXPECT_EQ(token.span, syntax::call_site);
        }
    }
    // The impl, the size and the two refusals of a zero-sized struct.
    EXPECT_EQ(names, 4u);
}

TEST(MakeUleFields, MapsEachFieldToItsUnalignedForm) {
    struct Case {
        const char* source;
        syntax::Vector<std::string> decls;
    };
    const syntax::Vector<Case> cases = {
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
