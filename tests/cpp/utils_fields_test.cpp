// Representation flags, field descriptors and the offsets code.
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "syntax/error.h"
#include "syntax/parser.h"
#include "syntax/vector.h"
#include "utils/utils.h"

namespace {

using syntax::Token;
using syntax::TokenStream;
using test_support::compact;
using utils::FieldInfo;
using utils::ReprInfo;

// One attribute text with the flags it should give. The first four are read one by one from the
// arguments, while the last is derived: it holds for `transparent`, or for `C` and `packed`
// together, but not for either of those two alone.
struct ReprCase {
    const char* attrs;
    bool c, transparent, u8, packed;
    bool cpacked_or_transparent;
};

TEST(ReprInfo, ReadsOnlyWellFormedReprLists) {
    const syntax::Vector<ReprCase> cases = {
        {"#[repr(C, packed)]", true, false, false, true, true},
        {"#[repr(packed, C)]", true, false, false, true, true},
        {"#[repr(c, packed)]", true, false, false, true, true},
        {"#[repr(C, packed,)]", true, false, false, true, true},
        {"#[repr[C, packed]]", true, false, false, true, true},
        {"#[repr(C)] #[repr(packed)]", true, false, false, true, true},
        {"#[repr(transparent)]", false, true, false, false, true},
        {"#[derive(Clone)] #[repr(transparent)] #[doc = \"x\"]", false, true, false, false, true},
        {"#[repr(C)]", true, false, false, false, false},
        {"#[repr(packed)]", false, false, false, true, false},
        {"#[repr(u8)]", false, false, true, false, false},
        {"#[repr(Rust, u16, i8, align)]", false, false, false, false, false},
        // A list with a non-identifier argument counts for nothing at all.
        {"#[repr(C, packed(1))]", false, false, false, false, false},
        {"#[repr(C, align(4), packed)]", false, false, false, false, false},
        {"#[repr(C)] #[repr(packed(2))]", true, false, false, false, false},
        {"#[repr(\"C\")]", false, false, false, false, false},
        {"#[repr]", false, false, false, false, false},
        {"#[repr = C]", false, false, false, false, false},
        // Only a path that is exactly `repr` is read.
        {"#[foo::repr(C, packed)]", false, false, false, false, false},
        {"#[::repr(transparent)]", false, false, false, false, false},
        {"#[reprs(transparent)]", false, false, false, false, false},
        {"", false, false, false, false, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.attrs);
        auto item = test_support::item(std::string(tc.attrs) + " struct S { a: u8 }");
        ReprInfo info = ReprInfo::compute(item.attrs);
        EXPECT_EQ(info.c, tc.c);
        EXPECT_EQ(info.transparent, tc.transparent);
        EXPECT_EQ(info.u8, tc.u8);
        EXPECT_EQ(info.packed, tc.packed);
        EXPECT_EQ(info.cpacked_or_transparent(), tc.cpacked_or_transparent);
    }
}

TEST(IdentListAttribute, ParsesCommaSeparatedIdentifiers) {
    struct Case {
        const char* inner;
        bool ok;
        syntax::Vector<std::string> idents;
    };
    const syntax::Vector<Case> cases = {
        {"", true, {}},
        {"Debug", true, {"Debug"}},
        {"Debug, Hash,", true, {"Debug", "Hash"}},
        {"Debug Hash", false, {}},
        {"a::b", false, {}},
        {"align(4)", false, {}},
        {"1", false, {}},
        {",", false, {}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.inner);
        auto parsed = utils::IdentListAttribute::parse(test_support::tokens(tc.inner).view());
        ASSERT_EQ(parsed.ok(), tc.ok);
        if (!tc.ok) continue;
        syntax::Vector<std::string> names;
        for (const Token& ident : parsed->idents) names.emplace_back(ident.text);
        EXPECT_EQ(names, tc.idents);
    }
}

TEST(IdentListAttribute, AttributeWithoutDelimitedArgumentsFails) {
    for (const char* attrs : {"#[derive]", "#[derive = x]"}) {
        SCOPED_TRACE(attrs);
        auto item = test_support::item(std::string(attrs) + " struct S;");
        ASSERT_EQ(item.attrs.size(), 1u);
        EXPECT_FALSE(utils::IdentListAttribute::parse_attribute(item.attrs[0]).ok());
    }
    auto item = test_support::item("#[derive{A, B}] struct S;");
    auto parsed = utils::IdentListAttribute::parse_attribute(item.attrs[0]);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->idents.size(), 2u);
}

TEST(FieldInfo, NamedFieldsUseTheirIdentifier) {
    // The second field has an attribute and a raw name, to show that neither disturbs the index or
    // the naming.
    auto item = test_support::item("struct S { pub a: u32, #[doc = \"x\"] r#type: char }");
    auto infos = FieldInfo::make_list(item.fields.fields);
    ASSERT_EQ(infos.size(), 2u);

    const FieldInfo& a = infos[0];
    // The addresses are compared, not the contents: a descriptor refers to the parsed field
    // itself. The item therefore has to outlive its descriptors, and its field list must not be
    // reallocated while they are in use.
    EXPECT_EQ(a.field, &item.fields.fields[0]);
    EXPECT_EQ(a.index, 0u);
    EXPECT_TOKENS(a.accessor, "a");
    // The accessor is made from the field's own identifier and keeps its span, so a message about
    // generated code that uses it points at the field.
    EXPECT_EQ(a.accessor[0].span, item.fields.fields[0].ident->span);
    EXPECT_TOKENS(a.getter(), "a");
    EXPECT_EQ(a.getter()[0].span, item.fields.fields[0].ident->span);
    // The colon belongs to the setter, so a caller can put a value straight after it to get a
    // struct initialiser such as `a: value`.
    EXPECT_TOKENS(a.setter(), "a :");
    EXPECT_EQ(a.getter_doc_name(), "the unsized `a` field");
    // The field is printed as spaced tokens, hence `a : u32`.
    EXPECT_EQ(a.debug(), "FieldInfo { accessor: a, field: pub a : u32, index: 0 }");

    EXPECT_EQ(infos[1].index, 1u);
    // The `r#` prefix stays, because `type` on its own is a keyword and would not be a valid field
    // name in the generated code.
    EXPECT_TOKENS(infos[1].setter(), "r#type :");
    EXPECT_EQ(infos[1].getter_doc_name(), "the unsized `r#type` field");
}

TEST(FieldInfo, TupleFieldsUseTheirPosition) {
    auto item = test_support::item("struct T(u8, u16, u32, pub u64);");
    const syntax::Field& fourth = item.fields.fields[3];
    // The position has to be passed in, since a tuple field has no name from which to build its
    // accessor and getter.
    FieldInfo info = FieldInfo::new_for_field(fourth, 3);

    EXPECT_EQ(info.field, &fourth);
    EXPECT_EQ(info.index, 3u);
    EXPECT_TOKENS(info.accessor, "3");
    ASSERT_EQ(info.accessor.size(), 1u);
    // Access by position, as in `self.3`, needs a number token and not an identifier. The number
    // does not occur in the input, so its span is the call site.
    EXPECT_TRUE(info.accessor[0].is_literal());
    EXPECT_EQ(info.accessor[0].span, syntax::call_site);
    TokenStream getter = info.getter();
    // A method cannot be called `3`, so the getter puts `field_` before the index. Its span is the
    // start of the field's declaration, the nearest thing in the input to a name.
    EXPECT_TOKENS(getter, "field_3");
    EXPECT_EQ(getter[0].span, fourth.span().start);
    // Tuple initialisers are positional, so there is no name or colon to write before the value.
    EXPECT_TRUE(info.setter().empty());
    EXPECT_EQ(info.getter_doc_name(), "tuple struct field #3");
    EXPECT_EQ(info.debug(), "FieldInfo { accessor: 3, field: pub u64, index: 3 }");

    // The index is whatever the caller gives, not the field's place in the struct.
    EXPECT_TOKENS(FieldInfo::new_for_field(item.fields.fields[0], 7).getter(), "field_7");
}

TEST(FieldInfo, MakeListCoversTheFirstCountFields) {
    auto item = test_support::item("struct T(u8, u16, u32);");
    const auto& fields = item.fields.fields;
    // Zero gives an empty list, and a count equal to the number of fields gives the full one. A
    // smaller count keeps the leading fields, with indices that match their places in the struct.
    for (std::size_t count : {0u, 2u, 3u}) {
        auto infos = FieldInfo::make_list(fields, count);
        ASSERT_EQ(infos.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(infos[i].field, &fields[i]);
            EXPECT_EQ(infos[i].index, i);
        }
    }
    // Without a count the whole list is covered, and a count beyond the end is cut down to the
    // three fields that exist.
    EXPECT_EQ(FieldInfo::make_list(fields).size(), 3u);
    EXPECT_EQ(FieldInfo::make_list(fields, 10).size(), 3u);
}

TEST(StructPieces, ReprAndSemiFollowTheFieldShape) {
    struct Case {
        const char* source;
        const char* repr;
        const char* semi;
    };
    const syntax::Vector<Case> cases = {
        {"struct S;", "C, packed", ""},
        {"struct S {}", "C, packed", ""},
        {"struct S();", "C, packed", ";"},
        {"struct S { a: u8 }", "transparent", ""},
        {"struct S(u8);", "transparent", ";"},
        {"struct S { a: u8, b: u16 }", "C, packed", ""},
        {"struct S(u8, u16, u32);", "C, packed", ";"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.source);
        auto item = test_support::item(tc.source);
        EXPECT_TOKENS(utils::repr_for(item.fields), tc.repr);
        EXPECT_TOKENS(utils::semi_for(item.fields), tc.semi);
    }
}

TEST(StructPieces, SuffixedIdentCarriesTheGivenSpan) {
    // The number is joined on with an underscore, and the span is passed through as given,
    // whatever its value.
    Token ident = utils::suffixed_ident("OFFSET", 2, 17);
    EXPECT_TRUE(ident.is_ident("OFFSET_2"));
    EXPECT_EQ(ident.span, 17u);
    EXPECT_TRUE(utils::suffixed_ident("field", 10, syntax::call_site).is_ident("field_10"));
}

TEST(StructPieces, WrapFieldInitsDelimitsByFieldKind) {
    const syntax::Vector<TokenStream> inits = {test_support::tokens("a: x"), test_support::tokens("b: y.z()")};
    auto named = test_support::item("struct S { a: u8, b: u8 }");
    auto tuple = test_support::item("struct S(u8, u8);");
    EXPECT_TOKENS(utils::wrap_field_inits(inits, named.fields), "{ a: x, b: y.z() }");
    EXPECT_TOKENS(utils::wrap_field_inits(inits, tuple.fields), "( a: x, b: y.z() )");
    EXPECT_TOKENS(utils::wrap_field_inits({}, tuple.fields), "()");
}

// A unit struct has neither braces nor parentheses to choose from, so the call throws
// syntax::Abort instead of returning tokens.
TEST(StructPieces, WrapFieldInitsAbortsOnUnitStruct) {
    auto unit = test_support::item("struct S;");
    try {
        utils::wrap_field_inits({test_support::tokens("a")}, unit.fields);
        // Reached only when the call returns normally, so a missing exception fails the test
        // instead of passing unnoticed.
        FAIL() << "expected an abort";
    } catch (const syntax::Abort& abort) {
        EXPECT_EQ(abort.message,
                  "internal error: entered unreachable code: #[make_(var)ule] should have already checked that "
                  "there are fields");
    }
}

// One call of the per-field code. The names are copied into strings, so they can be compared after
// the generator has returned and its tokens are gone.
struct PerFieldCall {
    std::size_t index;
    std::string prev_offset;
    std::string size_ident;
};

// Records what the generator hands to the per-field code, and marks each
// field's code so its placement is visible in the output.
struct Recorder {
    syntax::Vector<PerFieldCall>* calls;
    TokenStream operator()(const FieldInfo& info, const Token& prev_offset, const Token& size_ident) const {
        // The index comes from the descriptor, so it is the field's place in the struct, which can
        // differ from the number at the end of the size name.
        calls->push_back({info.index, std::string(prev_offset.text), std::string(size_ident.text)});
        return test_support::tokens("visit(self." + compact(info.accessor) + ", " + std::string(prev_offset.text) +
                                    ", " + std::string(size_ident.text) + ")");
    }
};

TEST(PerFieldOffsets, EmptyListIsJustZero) {
    syntax::Vector<PerFieldCall> calls;
    auto offsets = utils::generate_per_field_offsets({}, false, Recorder{&calls});
    EXPECT_TOKENS(offsets.code, "let __tessom_zero: ::core::primitive::usize = 0;");
    EXPECT_TRUE(offsets.last_offset.is_ident("__tessom_zero"));
    EXPECT_EQ(offsets.last_offset.span, syntax::call_site);
    EXPECT_TRUE(calls.empty());
}

TEST(PerFieldOffsets, ChainsSizesAndOffsetsThroughTheFields) {
    auto item = test_support::item("struct S { a: A, b: B }");
    auto infos = FieldInfo::make_list(item.fields.fields);
    syntax::Vector<PerFieldCall> calls;
    auto offsets = utils::generate_per_field_offsets(infos, false, Recorder{&calls});
    EXPECT_TOKENS(offsets.code, R"(
        let __tessom_zero: ::core::primitive::usize = 0;
        ;
        let __tessom_size_0: ::core::primitive::usize = const { ::core::mem::size_of::<A>() };
        let __tessom_offset_0: ::core::primitive::usize = __tessom_zero + __tessom_size_0;
        visit(self.a, __tessom_zero, __tessom_size_0);
        ;
        let __tessom_size_1: ::core::primitive::usize = const { ::core::mem::size_of::<B>() };
        let __tessom_offset_1: ::core::primitive::usize = __tessom_offset_0 + __tessom_size_1;
        visit(self.b, __tessom_offset_0, __tessom_size_1);
    )");
    EXPECT_TRUE(offsets.last_offset.is_ident("__tessom_offset_1"));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].index, 0u);
    EXPECT_EQ(calls[0].prev_offset, "__tessom_zero");
    EXPECT_EQ(calls[0].size_ident, "__tessom_size_0");
    EXPECT_EQ(calls[1].index, 1u);
    EXPECT_EQ(calls[1].prev_offset, "__tessom_offset_0");
    EXPECT_EQ(calls[1].size_ident, "__tessom_size_1");

    // The numbered locals point at their field's declaration.
    syntax::Span b_start = item.fields.fields[1].span().start;
    EXPECT_EQ(offsets.last_offset.span, b_start);
    const auto& code = offsets.code.tokens();
    std::size_t declarations = 0;
    for (std::size_t i = 1; i < code.size(); ++i) {
        if (code[i - 1].is_ident("let") &&
            (code[i].is_ident("__tessom_size_1") || code[i].is_ident("__tessom_offset_1"))) {
            EXPECT_EQ(code[i].span, b_start);
            ++declarations;
        }
    }
    EXPECT_EQ(declarations, 2u);
}

TEST(PerFieldOffsets, NumbersByListPositionAndCanUseUleTypes) {
    // Sized fields between unsized ones keep their struct index; the
    // constants still count the list.
    auto item = test_support::item("struct S(Vec<u8>, u32, String, char);");
    const auto& fields = item.fields.fields;
    syntax::Vector<FieldInfo> infos = {FieldInfo::new_for_field(fields[1], 1), FieldInfo::new_for_field(fields[3], 3)};
    syntax::Vector<PerFieldCall> calls;
    auto offsets = utils::generate_per_field_offsets(infos, true, Recorder{&calls});
    EXPECT_TOKENS(offsets.code, R"(
        let __tessom_zero: ::core::primitive::usize = 0;
        ;
        let __tessom_size_0: ::core::primitive::usize = const { ::core::mem::size_of::<<u32 as tessom::ule::AsULE>::ULE>() };
        let __tessom_offset_0: ::core::primitive::usize = __tessom_zero + __tessom_size_0;
        visit(self.1, __tessom_zero, __tessom_size_0);
        ;
        let __tessom_size_1: ::core::primitive::usize = const { ::core::mem::size_of::<<char as tessom::ule::AsULE>::ULE>() };
        let __tessom_offset_1: ::core::primitive::usize = __tessom_offset_0 + __tessom_size_1;
        visit(self.3, __tessom_offset_0, __tessom_size_1);
    )");
    EXPECT_TRUE(offsets.last_offset.is_ident("__tessom_offset_1"));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].index, 3u);
}

}  // namespace
