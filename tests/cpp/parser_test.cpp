// The item parser: what it reads into the tree, that printing gives the
// input back exactly, where its errors point, and that no input crashes it.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/optional.h"
#include "syntax/parser.h"
#include "syntax/token.h"
#include "syntax/vector.h"

namespace {

using syntax::Attribute;
using syntax::Delimiter;
using syntax::Fields;
using syntax::GenericArgument;
using syntax::GenericParam;
using syntax::Item;
using syntax::PathArguments;
using syntax::Span;
using syntax::SpanRange;
using syntax::Token;
using syntax::TokenKind;
using syntax::TokenStream;
using syntax::TokenView;
using syntax::Type;
using test_support::compact;
using test_support::tokens;

// Equal as the compiler would see them: kinds, texts, spacing, delimiters,
// spans and group lengths.
::testing::AssertionResult identical(TokenView actual, TokenView expected) {
    // The shared prefix is compared first, so a failure names the first token that differs, with
    // both streams in full, before any difference in length is looked at.
    for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
        const Token& a = actual[i];
        const Token& e = expected[i];
        // Spans are compared as well as texts, so a printer that rebuilt a token with the same
        // text but a new span would fail here. For group tokens `aux` holds the delimiter, and
        // `group_len` catches a group whose stored length does not fit its contents.
        if (a.kind != e.kind || a.aux != e.aux || a.span != e.span || a.text != e.text ||
            a.group_len != e.group_len) {
            return ::testing::AssertionFailure()
                   << "token " << i << " differs: got `" << a.text << "` span " << a.span << ", expected `" << e.text
                   << "` span " << e.span << "\n  got:      " << compact(actual) << "\n  expected: " << compact(expected);
        }
    }
    // Reaching this point means one stream is a prefix of the other, so the counts alone decide.
    // Without this check, output cut short after a correct start would pass.
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << "got " << actual.size() << " tokens, expected " << expected.size()
                                             << "\n  got:      " << compact(actual)
                                             << "\n  expected: " << compact(expected);
    }
    return ::testing::AssertionSuccess();
}

// What the token with span `span` is, for reading error and node spans.
std::string token_with_span(const TokenStream& stream, Span span) {
    // Tested before the search because `call_site` stands for a span with no token to point at, as
    // in an error about empty input.
    if (span == syntax::call_site) return "<call site>";
    // The first token with the span wins, so the answer is clear only while the tokens of the
    // stream have distinct spans. Callers must pass the same stream that the parser read, or the
    // lookup ends in `<unknown span>`.
    for (const Token& t : stream.tokens()) {
        if (t.span != span) continue;
        if (t.kind == TokenKind::Open || t.kind == TokenKind::Close) {
            // Both tables are indexed by the numeric value of the delimiter, so their order has to
            // follow the enum: parenthesis, bracket, brace, none. The names are needed because a
            // group token is told apart by its kind and delimiter, not by its text.
            static const char* const open[] = {"(", "[", "{", "<open>"};
            static const char* const close[] = {")", "]", "}", "<close>"};
            return (t.kind == TokenKind::Open ? open : close)[static_cast<int>(t.delimiter())];
        }
        return std::string(t.text);
    }
    return "<unknown span>";
}

// Parses an item that is expected to be valid. A parse error is recorded as a non-fatal failure
// and an empty item is returned, so the calling test runs on; callers that index into lists check
// the size with ASSERT first.
syntax::Item parse(const TokenStream& input) {
    auto result = syntax::parse_item(input.view());
    if (!result) {
        ADD_FAILURE() << "parse failed: " << result.error().message;
        return {};
    }
    return std::move(result.value());
}

// `«...»` marks an invisible group, as macro_rules wraps a fragment.
TokenStream with_groups(std::string_view source) {
    std::string marked;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source.substr(i).starts_with("«")) {
            marked += " __open ";
            i += std::string_view("«").size() - 1;
        } else if (source.substr(i).starts_with("»")) {
            marked += " __close ";
            i += std::string_view("»").size() - 1;
        } else {
            marked += source[i];
        }
    }
    syntax::Vector<Token> flat = tokens(marked).tokens();
    for (Token& t : flat) {
        if (t.is_ident("__open") || t.is_ident("__close")) {
            t.kind = t.text == "__open" ? TokenKind::Open : TokenKind::Close;
            t.aux = static_cast<std::uint8_t>(Delimiter::None);
            t.text = {};
        }
    }
    TokenStream out;
    EXPECT_TRUE(out.assign(std::move(flat))) << source;
    return out;
}

// Items covering the whole input grammar; each must print back as written.
const syntax::Vector<std::string> grammar_items = {
    R"(#[derive(Clone)] #[repr(C, packed)] pub struct Foo { pub a: u8, pub(crate) b: [u16; 4], c: &'static str, })",
    R"(/// Documentation.
       #[doc = "more"] #![inner] #[::a::b(x = 1)] #[path[1, 2]] #[brace{x}] #[unsafe(no_mangle)]
       pub(in crate::a) struct Tuple(pub u8, pub(self) i32, pub (u8, u16), #[x] pub(super) T,) where u8: Copy;)",
    R"(pub(super) struct Unit<T> where T: Copy;)",
    R"(pub(crate) struct Plain;)",
    R"(struct Empty {})",
    R"(struct EmptyTuple();)",
    R"(struct G<'a, 'b: 'a + 'c, 'd:, T: Trait + ?Sized + 'a + for<'x> Fn(&'x u8), U = Vec<T>, W:, const N: usize = 3,
           const M: u8 = { 1 + 2 }, const L: i8 = -1, const K: bool = B, #[cfg(x)] V,>
       where T: A, 'a: 'b + 'c, for<'c> &'c T: B, Vec<T>: Clone + , U:,
       { x: PhantomData<(&'a T, U, V)> })",
    R"(enum E<T> where T: Copy { A = 1, B(u8, T) = 2 + 3, C { x: u8 } = foo::<u8, u16>(), #[doc = "d"] D, E = { 1 }, })",
    R"(#[repr(u8)] enum Empty {})",
    R"(pub union U<T: Copy> where T: Clone { a: u32, pub b: f32 })",
    // Names that only later editions reserve; visibility on variants, which
    // the compiler rejects only after expansion.
    R"(struct dyn<gen> { gen: gen::Gen, async: u8, await: u8, try: fn(try: u8), r#gen: u8 })",
    R"(enum V { pub A, pub(crate) B(u8) = 1, #[a] pub(in self::m) C {} })",
    R"(struct Types<'a, T> {
        a: <T as Trait>::Assoc, b: <T>::X, c: ::std::vec::Vec<u8>, d: Vec::<u8>, e: Foo<'a, T, 3, -1, { N + 1 }, M>,
        f: Iter<Item = T>, g: Iter<Item: Bound + 'a>, h: Gat<Item<'a> = T>, i: Box<dyn Fn(A, B) -> C + Send>,
        j: Box<dyn FnMut()>, k: &'a mut T, l: *const T, m: *mut T, n: [T], o: [T; N * 2], p: (), q: (A,), r: (A),
        s: (A, B), t: !, u: _, v: for<'b> unsafe extern "C" fn(x: u8, _: i8, ...) -> u8, w: fn(), x: impl Trait + 'a,
        y: Box<dyn Trait + Send + ?Sized>, z: Box<(dyn A)>, aa: m!(a b), ab: a::b![x], ac: Box<Trait + Send>,
        ad: &&T, ae: Vec<Vec<u8>>, af: <<T as A>::B as C>::D, ag: Self, ah: crate::X, ai: Foo<true>,
        aj: Box<dyn for<'b> Fn(&'b u8) + 'a>, ak: Box<dyn Iterator<Item = u8, Item2: Copy> + '_>,
        al: impl Trait + use<'a, T>, am: Vec<<T as A>::B>, an: fn(#[attr] u8), ao: extern fn(),
        ap: r#type::r#struct, aq: Foo<N = 3>, ar: [u8; { 4 }], at: Box<dyn (Fn(u8)) + Send> })",
};

TEST(ParseItem, PrintsEveryGrammarFormBackExactly) {
    // The trace adds the source to each failure message, which matters because the loop goes on to
    // the next source after a mismatch.
    for (const std::string& source : grammar_items) {
        SCOPED_TRACE(source);
        TokenStream input = tokens(source);
        Item item = parse(input);
        // The comparison is with the input stream itself and not with its text, so the printed
        // tokens must carry the original spans and group lengths too.
        EXPECT_TRUE(identical(item.to_tokens().view(), input.view()));
    }
}

// --- the tree ---

TEST(ParseItem, ReadsAttributes) {
    struct Case {
        const char* attr;
        bool inner, leading_colon;
        syntax::Vector<std::string> segments;
        Attribute::Args args_kind;
        Delimiter delimiter;
        const char* args;
        const char* args_start;
        const char* args_end;
    };
    using A = Attribute::Args;
    const syntax::Vector<Case> cases = {
        {"#[inline]", false, false, {"inline"}, A::None, Delimiter::Parenthesis, "", "<call site>", "<call site>"},
        {"#[repr(C, packed)]", false, false, {"repr"}, A::Delimited, Delimiter::Parenthesis, "C , packed", "(", ")"},
        {"#[a::b[x]]", false, false, {"a", "b"}, A::Delimited, Delimiter::Bracket, "x", "[", "]"},
        {"#[::a::b{}]", false, true, {"a", "b"}, A::Delimited, Delimiter::Brace, "", "{", "}"},
        {"#[doc = \"text\"]", false, false, {"doc"}, A::NameValue, Delimiter::Parenthesis, "\"text\"", "\"text\"",
         "\"text\""},
        {"#[path = a + b]", false, false, {"path"}, A::NameValue, Delimiter::Parenthesis, "a + b", "a", "b"},
        {"#![allow(x)]", true, false, {"allow"}, A::Delimited, Delimiter::Parenthesis, "x", "(", ")"},
        {"/// Doc line", false, false, {"doc"}, A::NameValue, Delimiter::Parenthesis, "\" Doc line\"",
         "\" Doc line\"", "\" Doc line\""},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.attr);
        TokenStream input = tokens(std::string(tc.attr) + "\nstruct S;");
        Item item = parse(input);
        ASSERT_EQ(item.attrs.size(), 1u);
        const Attribute& attr = item.attrs[0];
        EXPECT_EQ(attr.inner, tc.inner);
        EXPECT_EQ(attr.leading_colon, tc.leading_colon);
        syntax::Vector<std::string> segments;
        for (const Token& t : attr.segments) segments.emplace_back(t.text);
        EXPECT_EQ(segments, tc.segments);
        EXPECT_EQ(attr.args_kind, tc.args_kind);
        if (tc.args_kind == A::Delimited) { EXPECT_EQ(attr.delimiter, tc.delimiter); }
        EXPECT_TOKENS(attr.args, tc.args);
        EXPECT_EQ(token_with_span(input, attr.args_span.start), tc.args_start);
        EXPECT_EQ(token_with_span(input, attr.args_span.end), tc.args_end);
        EXPECT_EQ(token_with_span(input, attr.span().start), "#");
        EXPECT_EQ(token_with_span(input, attr.span().end), "]");
    }
    Item item = test_support::item("#[repr(C)] #[a::repr(C)] #[::repr(C)] struct S;");
    EXPECT_TRUE(item.attrs[0].path_is("repr"));
    EXPECT_FALSE(item.attrs[1].path_is("repr"));
    EXPECT_FALSE(item.attrs[2].path_is("repr"));
}

TEST(ParseItem, ReadsVisibilities) {
    struct Case {
        const char* source;
        const char* item_vis;
        syntax::Vector<std::string> field_vis;
    };
    const syntax::Vector<Case> cases = {
        {"struct S(u8);", "", {""}},
        {"pub struct S { pub a: u8, b: u8 }", "pub", {"pub", ""}},
        {"pub(crate) struct S(pub(crate) u8);", "pub ( crate )", {"pub ( crate )"}},
        {"pub(self) struct S(pub(self) u8);", "pub ( self )", {"pub ( self )"}},
        {"pub(super) struct S(pub(super) u8);", "pub ( super )", {"pub ( super )"}},
        {"pub(in a::b) struct S(pub(in crate::x) u8);", "pub ( in a :: b )", {"pub ( in crate :: x )"}},
        // Only `crate`, `self`, `super` alone or `in path` restrict; any
        // other parenthesis is the tuple field's type.
        {"struct S(pub (u8, u16), pub (crate::X), pub (self::Y));", "", {"pub", "pub", "pub"}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.source);
        Item item = test_support::item(tc.source);
        EXPECT_TOKENS(item.vis.tokens, tc.item_vis);
        ASSERT_EQ(item.fields.size(), tc.field_vis.size());
        for (std::size_t i = 0; i < tc.field_vis.size(); ++i) {
            EXPECT_TOKENS(item.fields.fields[i].vis.tokens, tc.field_vis[i]);
        }
    }
    Item item = test_support::item("struct S(pub (u8, u16), pub (crate::X));");
    EXPECT_EQ(item.fields.fields[0].ty.kind, Type::Kind::Tuple);
    EXPECT_EQ(item.fields.fields[1].ty.kind, Type::Kind::Paren);
}

TEST(ParseItem, ReadsGenericsAndWhereClauses) {
    struct Case {
        const char* source;
        syntax::Vector<GenericParam::Kind> kinds;
        syntax::Vector<std::string> names;
        const char* where_clause;
    };
    using K = GenericParam::Kind;
    const syntax::Vector<Case> cases = {
        {"struct S;", {}, {}, ""},
        {"struct S<>;", {}, {}, ""},
        {"struct S<'a, T, const N: usize>(u8);", {K::Lifetime, K::Type, K::Const}, {"a", "T", "N"}, ""},
        {"struct S<T: A = B, #[x] 'b: 'c>;", {K::Type, K::Lifetime}, {"T", "b"}, ""},
        {"struct S<T> where T: A { x: T }", {K::Type}, {"T"}, "where T : A"},
        {"struct S<T>(T) where T: A, 'a: 'b,;", {K::Type}, {"T"}, "where T : A , 'a : 'b ,"},
        {"struct S<T> where T: A;", {K::Type}, {"T"}, "where T : A"},
        {"struct S<T> where for<'c> &'c T: B {}", {K::Type}, {"T"}, "where for < 'c > & 'c T : B"},
        {"enum E<T> where T: A { X }", {K::Type}, {"T"}, "where T : A"},
        {"union U<T> where T: A { x: T }", {K::Type}, {"T"}, "where T : A"},
        {"struct S where {}", {}, {}, "where"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.source);
        Item item = test_support::item(tc.source);
        syntax::Vector<K> kinds;
        syntax::Vector<std::string> names;
        for (const GenericParam& p : item.generics.params) {
            kinds.push_back(p.kind);
            names.emplace_back(p.name.text);
        }
        EXPECT_EQ(kinds, tc.kinds);
        EXPECT_EQ(names, tc.names);
        EXPECT_TOKENS(item.generics.where_clause, tc.where_clause);
    }

    Item item = test_support::item("struct S<#[a] T: Copy + 'a = u8, const N: usize = { 3 }> where T: A;");
    ASSERT_EQ(item.generics.params.size(), 2u);
    EXPECT_TOKENS(item.generics.params[0].tokens, "# [ a ] T : Copy + 'a = u8");
    EXPECT_TOKENS(item.generics.params[1].tokens, "const N : usize = { 3 }");
    EXPECT_TOKENS(item.generics.params_tokens, "< # [ a ] T : Copy + 'a = u8 , const N : usize = { 3 } >");

    struct Has {
        const char* source;
        bool types, lifetimes, consts;
    };
    for (const Has& tc : syntax::Vector<Has>{{"struct S;", false, false, false},
                                          {"struct S<T>;", true, false, false},
                                          {"struct S<'a>;", false, true, false},
                                          {"struct S<const N: u8>;", false, false, true},
                                          {"struct S where u8: Copy;", false, false, false}}) {
        SCOPED_TRACE(tc.source);
        Item it = test_support::item(tc.source);
        EXPECT_EQ(it.generics.has_type_params(), tc.types);
        EXPECT_EQ(it.generics.has_lifetime_params(), tc.lifetimes);
        EXPECT_EQ(it.generics.has_const_params(), tc.consts);
    }
}

TEST(ParseItem, ReadsStructBodiesAndFields) {
    Item named = test_support::item("struct S { #[a] pub x: u8, y: Vec<u8>, }");
    EXPECT_EQ(named.kind, Item::Kind::Struct);
    EXPECT_EQ(named.fields.kind, Fields::Kind::Named);
    ASSERT_EQ(named.fields.size(), 2u);
    EXPECT_EQ(named.fields.fields[0].ident->text, "x");
    EXPECT_EQ(named.fields.fields[0].attrs.size(), 1u);
    EXPECT_TOKENS(named.fields.fields[1].ty.tokens, "Vec < u8 >");
    // `commas` runs parallel to `fields`, with one optional entry for each field. Entry 1 is set
    // here because the source has a trailing comma after `y`; the tuple struct below has two
    // fields and no trailing comma, so its entry 1 is empty. Printing needs this to give the input
    // back exactly.
    EXPECT_TRUE(named.fields.commas[1].has_value());
    // A body in braces ends the item, so there is no semicolon to store. The tuple struct below
    // must have one.
    EXPECT_FALSE(named.semi.has_value());

    Item tuple = test_support::item("struct S(u8, pub i8);");
    EXPECT_EQ(tuple.fields.kind, Fields::Kind::Tuple);
    // Tuple fields have no name. Code that reads `ident` has to test it first, as it is an empty
    // optional here.
    EXPECT_FALSE(tuple.fields.fields[0].ident.has_value());
    EXPECT_FALSE(tuple.fields.commas[1].has_value());
    EXPECT_TRUE(tuple.semi.has_value());

    Item unit = test_support::item("struct S;");
    EXPECT_EQ(unit.fields.kind, Fields::Kind::Unit);
    EXPECT_TRUE(unit.fields.empty());

    // A union is told apart by the item kind; its body is stored as named fields, just like that
    // of a struct.
    Item union_item = test_support::item("union U { a: u8 }");
    EXPECT_EQ(union_item.kind, Item::Kind::Union);
    EXPECT_EQ(union_item.fields.kind, Fields::Kind::Named);
}

TEST(ParseItem, ReadsEnumVariants) {
    TokenStream input = tokens("enum E { #[a] A = 1, B(u8), C { x: u8 }, D() = 0x2 + N::<u8, u16>, E {}, F }");
    Item item = parse(input);
    EXPECT_EQ(item.kind, Item::Kind::Enum);
    ASSERT_EQ(item.variants.size(), 6u);
    struct Expect {
        const char* ident;
        Fields::Kind kind;
        std::size_t fields;
        syntax::Optional<std::string> discriminant;
    };
    const syntax::Vector<Expect> expected = {
        {"A", Fields::Kind::Unit, 0, "1"},
        {"B", Fields::Kind::Tuple, 1, syntax::nullopt},
        {"C", Fields::Kind::Named, 1, syntax::nullopt},
        {"D", Fields::Kind::Tuple, 0, "0x2 + N :: < u8 , u16 >"},
        {"E", Fields::Kind::Named, 0, syntax::nullopt},
        {"F", Fields::Kind::Unit, 0, syntax::nullopt},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].ident);
        const syntax::Variant& v = item.variants[i];
        EXPECT_EQ(v.ident.text, expected[i].ident);
        EXPECT_EQ(v.fields.kind, expected[i].kind);
        EXPECT_EQ(v.fields.size(), expected[i].fields);
        ASSERT_EQ(v.discriminant.has_value(), expected[i].discriminant.has_value());
        if (v.discriminant) { EXPECT_TOKENS(*v.discriminant, *expected[i].discriminant); }
    }
    EXPECT_EQ(token_with_span(input, item.variants[3].discriminant_span().start), "0x2");
    EXPECT_EQ(token_with_span(input, item.variants[3].discriminant_span().end), ">");
    EXPECT_TRUE(item.variant_commas[4].has_value());
    EXPECT_FALSE(item.variant_commas[5].has_value());
}

// A discriminant ends at the first comma that is not inside its groups or
// its generic arguments, wherever the grammar puts them.
TEST(ParseItem, DiscriminantsWithCommasInGenericArguments) {
    // The rows mix angle brackets that enclose arguments with ones that compare. In `a < b` the
    // sign follows an operand, so it must not open a list, or the `, B = 2` after it would be
    // swallowed. In `a > <T as X<u8, u8>>::Y` the second sign starts an operand and does open a
    // qualified path. After `as` comes a type, so `Wide<u8, u16>` has arguments without `::`. In
    // `Fn(u8, u8) -> u8` the `>` of the arrow must not close the list.
    const char* cases[] = {
        "<HashMap<u8, u8> as Code>::CODE",
        "1 + <(u8, u16) as Code>::CODE",
        "<<A<B, C> as X<D, E>>::Y as Z>::W",
        "N::<u8, u16>::f::<A, B>()",
        "x as <Pair<u8, u8> as Code>::Ty",
        "1 as Wide<u8, u16> + 1",
        "a < b",
        "a > <T as X<u8, u8>>::Y",
        "f(<T<A, B>>::C, 2)",
        "(a < b) as u8",
        "<F as Fn(u8, u8) -> u8>::X",
    };
    for (const char* expression : cases) {
        SCOPED_TRACE(expression);
        // The second variant shows where the expression ended: if a comma was taken wrongly, the
        // count, the tokens or the name `B` below will not match. The token stream is a temporary
        // that is gone after this statement, so the checks rely on the item not pointing into it.
        auto item = syntax::parse_item(tokens(std::string("enum E { A = ") + expression + ", B = 2 }").view());
        ASSERT_TRUE(item) << item.error().message;
        ASSERT_EQ(item->variants.size(), 2u);
        ASSERT_TRUE(item->variants[0].discriminant.has_value());
        EXPECT_TOKENS(*item->variants[0].discriminant, expression);
        EXPECT_EQ(item->variants[1].ident.text, "B");
    }
    // A cast's target is a type: its errors are the type grammar's.
    auto bad = syntax::parse_item(tokens("enum E { A = 1 as , B }").view());
    // `as` must be followed by a type, and the comma is not one. If the cast were skipped as loose
    // tokens, `1 as` would pass for a full expression.
    ASSERT_FALSE(bad);
}

TEST(ParseItem, NodeSpansRunFromFirstRemainingAttribute) {
    TokenStream input = tokens(
        "#[a] #[b] pub struct S { #[c] pub x: u8, y: Vec<u8>, #[d] z: () }\n"
        "enum E { #[e] A = 1 + 2, B(u8), pub C }\n"
        "struct T(u8);");
    // Parse each item from its own slice of the shared token stream, so
    // spans stay distinct.
    syntax::Vector<Item> items;
    for (std::size_t start = 0, i = 0; i < input.size(); i = (input[i].is_open() ? i + input[i].group_len : i + 1)) {
        bool last = input[i].is_punct(';') || (input[i].is_open(Delimiter::Brace));
        if (!last) continue;
        std::size_t end = input[i].is_open() ? i + input[i].group_len : i + 1;
        auto parsed = syntax::parse_item(input.view().subspan(start, end - start));
        ASSERT_TRUE(parsed) << parsed.error().message;
        items.push_back(std::move(parsed.value()));
        start = end;
    }
    ASSERT_EQ(items.size(), 3u);
    auto text = [&](SpanRange r) { return token_with_span(input, r.start) + ".." + token_with_span(input, r.end); };

    Item& s = items[0];
    EXPECT_EQ(text(s.span()), "#..}");
    EXPECT_EQ(text(s.fields.fields[0].span()), "#..u8");
    EXPECT_EQ(text(s.fields.fields[1].span()), "y..>");
    EXPECT_EQ(text(s.fields.fields[2].span()), "#..)");
    s.attrs.erase(s.attrs.begin(), s.attrs.end());
    s.fields.fields[0].attrs.clear();
    EXPECT_EQ(text(s.span()), "pub..}");
    EXPECT_EQ(text(s.fields.fields[0].span()), "pub..u8");

    Item& e = items[1];
    EXPECT_EQ(text(e.span()), "enum..}");
    EXPECT_EQ(text(e.variants[0].span()), "#..2");
    EXPECT_EQ(text(e.variants[0].discriminant_span()), "1..2");
    EXPECT_EQ(text(e.variants[1].span()), "B..)");
    EXPECT_EQ(text(e.variants[2].span()), "pub..C");
    e.variants[0].attrs.clear();
    EXPECT_EQ(text(e.variants[0].span()), "A..2");

    EXPECT_EQ(text(items[2].span()), "struct..;");
}

TEST(ParseItem, RemovedAttributesDropOutOfThePrintedItem) {
    TokenStream input = tokens(
        "#[a] /// doc\n #[tessom::derive(Debug)] pub struct S<#[p] T> { #[b] #[c] pub x: T, #[d] y: u8 }");
    Item item = parse(input);
    syntax::Vector<Span> removed;
    auto drop = [&](syntax::Vector<Attribute>& attrs, std::size_t i) {
        for (const Token& t : attrs[i].tokens.tokens()) removed.push_back(t.span);
        attrs.erase(attrs.begin() + static_cast<std::ptrdiff_t>(i));
    };
    drop(item.attrs, 2);
    drop(item.attrs, 0);
    drop(item.fields.fields[0].attrs, 1);
    drop(item.fields.fields[1].attrs, 0);

    syntax::Vector<Token> rest;
    for (const Token& t : input.tokens()) {
        bool gone = false;
        for (Span s : removed) gone = gone || s == t.span;
        if (!gone) rest.push_back(t);
    }
    TokenStream expected;
    ASSERT_TRUE(expected.assign(rest));
    EXPECT_TRUE(identical(item.to_tokens().view(), expected.view()));
    EXPECT_TOKENS(item.to_tokens(), "# [ doc = \" doc\" ] pub struct S < # [ p ] T > { # [ b ] pub x : T , y : u8 }");

    TokenStream enum_input = tokens("enum E { #[a] A = 1, #[b] B(#[c] u8) }");
    Item e = parse(enum_input);
    e.variants[0].attrs.clear();
    e.variants[1].fields.fields[0].attrs.clear();
    EXPECT_TOKENS(e.to_tokens(), "enum E { A = 1 , # [ b ] B ( u8 ) }");
    EXPECT_TOKENS(e.variants[1].to_tokens(), "# [ b ] B ( u8 )");
    EXPECT_TOKENS(e.variants[1].fields.to_tokens(), "( u8 )");
}

// --- types ---

TEST(ParseType, ClassifiesEveryTypeForm) {
    struct Case {
        const char* source;
        Type::Kind kind;
    };
    using K = Type::Kind;
    const syntax::Vector<Case> cases = {
        {"u8", K::Path},
        {"::std::vec::Vec<u8>", K::Path},
        {"<T as Trait>::Assoc", K::Path},
        {"<T>::X", K::Path},
        {"Self", K::Path},
        {"&'a mut T", K::Reference},
        {"&&T", K::Reference},
        {"*const T", K::Ptr},
        {"*mut T", K::Ptr},
        {"[T]", K::Slice},
        {"[T; N + 1]", K::Array},
        {"()", K::Tuple},
        {"(A,)", K::Tuple},
        {"(A, B)", K::Tuple},
        {"(A)", K::Paren},
        {"!", K::Never},
        {"_", K::Infer},
        {"fn()", K::BareFn},
        {"for<'a> unsafe extern \"C\" fn(x: &'a u8, ...) -> u8", K::BareFn},
        {"extern fn(_: u8)", K::BareFn},
        {"impl Trait + 'a", K::ImplTrait},
        {"impl for<'a> Fn(&'a u8) -> u8", K::ImplTrait},
        {"dyn Trait + Send", K::TraitObject},
        {"dyn ?Sized + (Trait)", K::TraitObject},
        {"Trait + Send", K::TraitObject},
        {"for<'a> Trait<'a>", K::TraitObject},
        {"(dyn A) + Send", K::TraitObject},
        {"m!(x)", K::Macro},
        {"a::b![x]", K::Macro},
        {"c!{}", K::Macro},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.source);
        TokenStream input = tokens(tc.source);
        auto ty = syntax::parse_type(input.view());
        ASSERT_TRUE(ty) << ty.error().message;
        EXPECT_EQ(ty->kind, tc.kind);
        EXPECT_TRUE(identical(ty->tokens.view(), input.view()));
    }
}

TEST(ParseType, FillsWhatGeneratorsInspect) {
    auto type = [](const char* source) {
        auto ty = syntax::parse_type(tokens(source).view());
        EXPECT_TRUE(ty) << source << ": " << ty.error().message;
        return ty ? ty.value() : Type{};
    };
    using GK = GenericArgument::Kind;

    Type path = type("Foo<'a, T, 3, -1, { N }, true, Item = u8, Item: Copy + 'a, Gat<'b> = T, N = 3>");
    ASSERT_EQ(path.path.segments.size(), 1u);
    const PathArguments& args = path.path.segments[0].arguments;
    EXPECT_EQ(args.kind, PathArguments::Kind::AngleBracketed);
    syntax::Vector<GK> kinds;
    for (const GenericArgument& a : args.args) kinds.push_back(a.kind);
    EXPECT_EQ(kinds, (syntax::Vector<GK>{GK::Lifetime, GK::Type, GK::Const, GK::Const, GK::Const, GK::Const,
                                      GK::AssocType, GK::Constraint, GK::AssocType, GK::AssocConst}));
    EXPECT_TOKENS(args.args[1].type->tokens, "T");
    EXPECT_TOKENS(args.args[6].type->tokens, "u8");
    EXPECT_TOKENS(args.args[7].tokens, "Item : Copy + 'a");

    Type global = type("::std::vec::Vec::<u8>");
    EXPECT_TRUE(global.path.leading_colon);
    ASSERT_EQ(global.path.segments.size(), 3u);
    EXPECT_EQ(global.path.segments[2].ident.text, "Vec");
    EXPECT_EQ(global.path.segments[2].arguments.kind, PathArguments::Kind::AngleBracketed);
    EXPECT_EQ(global.path.segments[0].arguments.kind, PathArguments::Kind::None);
    EXPECT_FALSE(global.path.is_ident("Vec"));

    Type qself = type("<T as Trait>::Assoc");
    EXPECT_TRUE(qself.has_qself);
    ASSERT_EQ(qself.path.segments.size(), 1u);
    EXPECT_EQ(qself.path.segments[0].ident.text, "Assoc");

    Type fn_trait = type("Fn(A, B) -> C");
    const PathArguments& paren = fn_trait.path.segments[0].arguments;
    EXPECT_EQ(paren.kind, PathArguments::Kind::Parenthesized);
    EXPECT_EQ(paren.inputs.size(), 2u);
    ASSERT_TRUE(paren.output);
    EXPECT_TOKENS(paren.output->tokens, "C");
    EXPECT_EQ(type("FnMut()").path.segments[0].arguments.inputs.size(), 0u);

    Type reference = type("&'a mut [u8]");
    ASSERT_TRUE(reference.lifetime);
    EXPECT_EQ(reference.lifetime->name.text, "a");
    EXPECT_TRUE(reference.mutability);
    ASSERT_EQ(reference.elems.size(), 1u);
    EXPECT_EQ(reference.elems[0].kind, Type::Kind::Slice);
    EXPECT_TRUE(reference.elems[0].elems[0].path.is_ident("u8"));
    Type shared = type("&str");
    EXPECT_FALSE(shared.lifetime);
    EXPECT_FALSE(shared.mutability);

    EXPECT_TRUE(type("*mut T").mutability);
    EXPECT_FALSE(type("*const T").mutability);
    EXPECT_TOKENS(type("[u8; 4]").elems[0].tokens, "u8");
    EXPECT_TOKENS(type("(A)").elems[0].tokens, "A");
    EXPECT_EQ(type("(A, B<C>,)").elems.size(), 2u);
    EXPECT_TRUE(type("r#str").path.is_ident("str"));
    EXPECT_FALSE(type("str<T>").path.is_ident("str"));
}

// --- invisible groups, as macro_rules hands fragments over ---

TEST(ParseItem, LooksThroughInvisibleGroups) {
    TokenStream ty_field = with_groups("struct S(«Vec<u8>»);");
    Item item = parse(ty_field);
    ASSERT_EQ(item.fields.size(), 1u);
    const Type& group = item.fields.fields[0].ty;
    EXPECT_EQ(group.kind, Type::Kind::Group);
    ASSERT_EQ(group.elems.size(), 1u);
    EXPECT_EQ(group.elems[0].kind, Type::Kind::Path);
    EXPECT_TOKENS(group.elems[0].tokens, "Vec<u8>");
    EXPECT_TRUE(identical(item.to_tokens().view(), ty_field.view()));

    const syntax::Vector<const char*> cases = {
        "«pub(crate)» struct S;",                 // $vis
        "struct S { «» x: u8 }",                  // empty $vis
        "struct S(«» u8);",                       // empty $vis, tuple field
        "#[«repr(C)»] struct S;",                 // $meta
        "enum E { A = «1 + 2», B }",              // $expr discriminant
        "struct S(«std::vec»::Vec<u8>);",         // $path continued
        "struct S<T> where T: «Copy»;",           // $path bound
        "struct S(A<«3», «u8»>);",                // $expr and $ty arguments
        "struct S(««&'a u8»»);",                  // nested fragments
        "struct S<T = «u8», const N: u8 = «3»>;", // defaults
        "enum E { «» A, «pub» B(u8) }",           // $vis on variants
    };
    for (const char* source : cases) {
        SCOPED_TRACE(source);
        TokenStream input = with_groups(source);
        Item parsed = parse(input);
        EXPECT_TRUE(identical(parsed.to_tokens().view(), input.view()));
    }

    Item meta = parse(with_groups(cases[3]));
    EXPECT_TRUE(meta.attrs[0].path_is("repr"));
    EXPECT_TOKENS(meta.attrs[0].args, "C");
    EXPECT_TOKENS(parse(with_groups(cases[0])).vis.tokens, "pub(crate)");
    Item continued = parse(with_groups(cases[5]));
    EXPECT_EQ(continued.fields.fields[0].ty.kind, Type::Kind::Path);
    EXPECT_EQ(continued.fields.fields[0].ty.path.segments.size(), 3u);
    Item args_item = parse(with_groups(cases[7]));
    const auto& args = args_item.fields.fields[0].ty.path.segments[0].arguments.args;
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0].kind, GenericArgument::Kind::Const);
    EXPECT_EQ(args[1].kind, GenericArgument::Kind::Type);
    EXPECT_EQ(args[1].type->kind, Type::Kind::Group);

    // A whole `$item`: the item inside is parsed and printed.
    Item whole = parse(with_groups("«struct S(u8);»"));
    EXPECT_EQ(whole.ident.text, "S");
    EXPECT_TOKENS(whole.to_tokens(), "struct S(u8);");
}

// --- errors ---

TEST(ParseItem, ReportsErrorsAtTheOffendingToken) {
    struct Case {
        const char* source;
        const char* message;
        const char* start;
        const char* end;
    };
    const syntax::Vector<Case> cases = {
        {"fn f() {}", "expected `struct`, `enum` or `union`", "fn", "fn"},
        {"impl A {}", "expected `struct`, `enum` or `union`", "impl", "impl"},
        {"pub(crate) type A = u8;", "expected `struct`, `enum` or `union`", "type", "type"},
        {"#[a] pub", "unexpected end of input, expected `struct`, `enum` or `union`", "pub", "pub"},
        {"struct", "unexpected end of input, expected identifier", "struct", "struct"},
        {"struct fn {}", "expected identifier, found keyword `fn`", "fn", "fn"},
        {"struct 3 {}", "expected identifier", "3", "3"},
        {"struct A", "unexpected end of input, expected `where`, `{`, `(` or `;`", "A", "A"},
        {"struct A = 3;", "expected `where`, `{`, `(` or `;`", "=", "="},
        {"struct A(u8)", "unexpected end of input, expected `;`", ")", ")"},
        {"struct A(u8) x", "expected `;`", "x", "x"},
        {"struct A<T> where T: Copy = 3;", "expected `{` or `;`", "=", "="},
        {"struct A {} ;", "unexpected token", ";", ";"},
        {"struct A; struct B;", "unexpected token", "struct", "struct"},
        {"struct A { x u8 }", "expected `:`", "u8", "u8"},
        {"struct A { x: u8 y: u8 }", "expected `,`", "y", "y"},
        {"struct A { x: = }", "expected type, found `=`", "=", "="},
        {"struct A { x: }", "unexpected end of input, expected type", "}", "}"},
        {"struct A { x: where }", "expected type, found keyword `where`", "where", "where"},
        {"struct A { x: 3 }", "expected type, found `3`", "3", "3"},
        {"struct A { pub(foo) x: u8 }", "expected identifier", "(", ")"},
        {"struct A(u8 u8);", "expected `,`", "u8", "u8"},
        {"struct A<T { }", "expected `,` or `>`", "{", "}"},
        {"struct A<T", "unexpected end of input, expected `,` or `>`", "T", "T"},
        {"struct A<3>;", "expected generic parameter, found `3`", "3", "3"},
        {"struct A<const N = 3>;", "expected `:`", "=", "="},
        {"struct A<const N: u8 = +>;", "expected const expression, found `+`", "+", "+"},
        {"struct A<T> where T {}", "expected `:`", "{", "}"},
        {"struct A<T> where 'a {}", "expected `:`", "{", "}"},
        {"enum E { A = }", "unexpected end of input, expected expression", "}", "}"},
        {"enum E { A = , B }", "expected expression, found `,`", ",", ","},
        {"enum E { A B }", "expected `,`", "B", "B"},
        {"enum E { pub }", "unexpected end of input, expected identifier", "}", "}"},
        {"enum E;", "expected `where` or `{`", ";", ";"},
        {"enum E where {}", "", "", ""},
        {"union U(u8);", "expected `where` or `{`", "(", ")"},
        {"union U where T: Copy;", "expected `{`", ";", ";"},
        {"struct A { x: [u8; ] }", "unexpected end of input, expected expression", "]", "]"},
        {"struct A { x: [u8 u16] }", "expected `;` or `]`", "u16", "u16"},
        {"struct A { x: *u8 }", "expected `mut` or `const` keyword in raw pointer type", "u8", "u8"},
        {"struct A { x: Vec<u8 }", "unexpected end of input, expected `,` or `>`", "}", "}"},
        {"struct A { x: <T as Trait> }", "unexpected end of input, expected `::`", "}", "}"},
        {"struct A { x: <T Trait>::X }", "expected `as` or `>`", "Trait", "Trait"},
        {"struct A { x: dyn }", "unexpected end of input, expected trait bound", "}", "}"},
        {"struct A { x: fn(u8 u8) }", "expected `,`", "u8", "u8"},
        {"struct A { x: unsafe u8 }", "expected `fn`, found `u8`", "u8", "u8"},
        {"struct A { x: a::fn }", "expected identifier, found keyword `fn`", "fn", "fn"},
        {"struct A { x: Vec<Item = > }", "expected type, found `>`", ">", ">"},
        {"#[a b] struct A;", "unexpected token", "b", "b"},
        {"#[a(b) c] struct A;", "unexpected token", "c", "c"},
        {"#[a = ] struct A;", "unexpected end of input, expected expression", "]", "]"},
        {"#[3] struct A;", "expected identifier", "3", "3"},
        {"#[] struct A;", "unexpected end of input, expected identifier", "]", "]"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.source);
        TokenStream input = tokens(tc.source);
        auto result = syntax::parse_item(input.view());
        if (tc.message[0] == '\0') {
            EXPECT_TRUE(result) << result.error().message;
            continue;
        }
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, tc.message);
        EXPECT_EQ(token_with_span(input, result.error().span.start), tc.start);
        EXPECT_EQ(token_with_span(input, result.error().span.end), tc.end);
    }

    auto empty = syntax::parse_item({});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message, "unexpected end of input, expected `struct`, `enum` or `union`");
    EXPECT_EQ(empty.error().span.start, syntax::call_site);
}

TEST(ParseItem, BoundsNestingDepth) {
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const int deep = 10000;
    const syntax::Vector<std::string> sources = {
        "struct A(" + repeat("&", deep) + "u8);",
        "struct A(" + repeat("(", deep) + "u8" + repeat(")", deep) + ");",
        "struct A(" + repeat("[", deep) + "u8" + repeat("]", deep) + ");",
        "struct A { x: " + repeat("Vec<", deep) + "u8" + repeat(">", deep) + " }",
        "struct A<T: " + repeat("(", deep) + "Copy" + repeat(")", deep) + ">;",
        "struct A { x: " + repeat("<", deep) + "T" + repeat(">::X", deep) + " }",
        "struct A { x: " + repeat("fn() -> ", deep) + "u8 }",
    };
    for (const std::string& source : sources) {
        SCOPED_TRACE(source.substr(0, 20));
        auto result = syntax::parse_item(tokens(source).view());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, "nesting too deep");
    }

    TokenStream nested;
    for (int i = 0; i < deep; ++i) nested.open(Delimiter::None);
    nested.ident("u8");
    for (int i = 0; i < deep; ++i) nested.close();
    auto ty = syntax::parse_type(nested.view());
    ASSERT_FALSE(ty);
    EXPECT_EQ(ty.error().message, "nesting too deep");

    // Real types stay well inside the bound.
    std::string ok = "struct A { x: " + repeat("Vec<", 60) + "u8" + repeat(">", 60) + " }";
    EXPECT_TRUE(syntax::parse_item(tokens(ok).view()));
}

// Dropping any one token of a rich item must give an item or an error,
// never a crash or a read out of bounds (run under the sanitizers).
TEST(ParseItem, SurvivesEveryTokenDeletion) {
    for (const std::string& source : grammar_items) {
        TokenStream input = tokens(source);
        for (std::size_t skip = 0; skip < input.size(); ++skip) {
            if (input[skip].is_open() || input[skip].is_close()) continue;
            syntax::Vector<Token> rest(input.tokens().begin(), input.tokens().end());
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(skip));
            TokenStream damaged;
            ASSERT_TRUE(damaged.assign(rest));
            auto result = syntax::parse_item(damaged.view());
            if (result) { EXPECT_TRUE(identical(result->to_tokens().view(), damaged.view())); }
        }
    }
}

// --- the small parsers ---

TEST(ParseSingleIdent, AcceptsExactlyOneIdentifier) {
    struct Case {
        const char* source;
        const char* ident;  // or the error message
        bool ok;
        const char* at;
    };
    const syntax::Vector<Case> cases = {
        {"FooULE", "FooULE", true, ""},
        {"r#type", "r#type", true, ""},
        {"", "unexpected end of input, expected identifier", false, "<call site>"},
        {"A, B", "unexpected token", false, ","},
        {"A B", "unexpected token", false, "B"},
        {"a::b", "unexpected token", false, ":"},
        {"3", "expected identifier", false, "3"},
        {"\"A\"", "expected identifier", false, "\"A\""},
        {"struct", "expected identifier, found keyword `struct`", false, "struct"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.source);
        TokenStream input = tokens(tc.source);
        auto result = syntax::parse_single_ident(input.view(), SpanRange{});
        ASSERT_EQ(result.ok(), tc.ok);
        if (tc.ok) {
            EXPECT_EQ(result->text, tc.ident);
        } else {
            EXPECT_EQ(result.error().message, tc.ident);
            EXPECT_EQ(token_with_span(input, result.error().span.start), tc.at);
        }
    }
    auto empty = syntax::parse_single_ident({}, SpanRange{7, 9});
    EXPECT_EQ(empty.error().span.start, 7u);
    EXPECT_EQ(empty.error().span.end, 9u);

    auto grouped = syntax::parse_single_ident(with_groups("««A»»").view(), SpanRange{});
    ASSERT_TRUE(grouped);
    EXPECT_EQ(grouped->text, "A");
    TokenStream extra = with_groups("«A» B");
    auto trailing = syntax::parse_single_ident(extra.view(), SpanRange{});
    ASSERT_FALSE(trailing);
    EXPECT_EQ(trailing.error().message, "unexpected token");
    EXPECT_EQ(token_with_span(extra, trailing.error().span.start), "B");
    auto empty_group = syntax::parse_single_ident(with_groups("«»").view(), SpanRange{});
    EXPECT_EQ(empty_group.error().message, "unexpected end of input, expected identifier");
}

TEST(ParseIdentList, ReadsCommaSeparatedIdentifiers) {
    struct Case {
        const char* source;
        syntax::Vector<std::string> idents;
        const char* error;
        const char* at;
    };
    const syntax::Vector<Case> cases = {
        {"", {}, "", ""},
        {"C", {"C"}, "", ""},
        {"C, packed", {"C", "packed"}, "", ""},
        {"C, packed,", {"C", "packed"}, "", ""},
        {"align(8)", {}, "expected `,`", "("},
        {"C packed", {}, "expected `,`", "packed"},
        {"3", {}, "expected identifier", "3"},
        {", C", {}, "expected identifier", ","},
        {"C,,", {}, "expected identifier", ","},
        {"a::b", {}, "expected `,`", ":"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.source);
        TokenStream input = tokens(tc.source);
        auto result = syntax::parse_ident_list(input.view());
        if (tc.error[0] == '\0') {
            ASSERT_TRUE(result) << result.error().message;
            syntax::Vector<std::string> got;
            for (const Token& t : *result) got.emplace_back(t.text);
            EXPECT_EQ(got, tc.idents);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message, tc.error);
            EXPECT_EQ(token_with_span(input, result.error().span.start), tc.at);
        }
    }
}

TEST(ParseSingleLiteral, ReadsOneLiteralWithOptionalSign) {
    struct Case {
        const char* source;
        syntax::Optional<std::string> literal;
    };
    const syntax::Vector<Case> cases = {
        {"3", "3"},          {"0x1Fu8", "0x1Fu8"}, {"-3", "-3"},   {"- 2.5", "-2.5"}, {"\"s\"", "\"s\""},
        {"'c'", "'c'"},      {"", syntax::nullopt},   {"a", syntax::nullopt}, {"true", syntax::nullopt},
        {"1 2", syntax::nullopt}, {"-\"s\"", syntax::nullopt}, {"-", syntax::nullopt}, {"(3)", syntax::nullopt},
        {"1 + 2", syntax::nullopt},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.source);
        EXPECT_EQ(syntax::parse_single_literal(tokens(tc.source).view()), tc.literal);
    }
    EXPECT_EQ(syntax::parse_single_literal(with_groups("««5»»").view()), "5");
    EXPECT_EQ(syntax::parse_single_literal(with_groups("-«5»").view()), "-5");
    EXPECT_EQ(syntax::parse_single_literal(with_groups("«-5»").view()), "-5");
}

TEST(IntegerLiteralValue, ReadsEveryBaseAndSuffix) {
    struct Case {
        const char* text;
        syntax::Optional<std::uint64_t> value;
    };
    const syntax::Vector<Case> cases = {
        {"0", 0},
        {"42", 42},
        {"1_000", 1000},
        {"1_", 1},
        {"0xff", 255},
        {"0xFF_u8", 255},
        {"0xffu8", 255},
        {"0o17", 15},
        {"0b1010", 10},
        {"0b_1", 1},
        {"7u8", 7},
        {"7_usize", 7},
        {"3i64", 3},
        {"255u128", 255},
        {"18446744073709551615", UINT64_MAX},
        {"0xffff_ffff_ffff_ffff", UINT64_MAX},
        {"18446744073709551616", syntax::nullopt},
        {"0x1_0000_0000_0000_0000", syntax::nullopt},
        {"1.0", syntax::nullopt},
        {"1e3", syntax::nullopt},
        {"1f32", syntax::nullopt},
        {"3u7", syntax::nullopt},
        {"0b102", syntax::nullopt},
        {"0o8", syntax::nullopt},
        {"0x", syntax::nullopt},
        {"0x_", syntax::nullopt},
        {"-1", syntax::nullopt},
        {"abc", syntax::nullopt},
        {"\"3\"", syntax::nullopt},
        {"'3'", syntax::nullopt},
        {"", syntax::nullopt},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.text);
        EXPECT_EQ(syntax::integer_literal_value(tc.text), tc.value);
    }
}

}  // namespace
