#include "syntax/template.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "syntax/error.h"

namespace {

using syntax::Binding;
using syntax::call_site;
using syntax::Span;
using syntax::Template;
using syntax::Token;
using syntax::TokenStream;
using test_support::tokens;

std::vector<TokenStream> list(std::initializer_list<const char*> sources) {
    std::vector<TokenStream> out;
    for (const char* source : sources) out.push_back(tokens(source));
    return out;
}

// The message of the Abort that `run` throws, or "" if it does not throw.
template <class F>
std::string abort_message(F&& run) {
    try {
        run();
    } catch (const syntax::Abort& abort) {
        return abort.message;
    }
    return "";
}

TEST(Template, WithoutHolesGivesItsOwnTokens) {
    const Template t("impl core::fmt::Debug for X { fn f(&self) -> u8 { 0 } }");
    EXPECT_TOKENS(t.expand({}), "impl core::fmt::Debug for X { fn f(&self) -> u8 { 0 } }");
}

TEST(Template, HolesInterpolateAndKeepTheirSpans) {
    static const Template t(R"(
        impl core::cmp::PartialOrd for #ule_name {
            fn partial_cmp(&self, other: &Self) -> Option<#ordering> { Some(self.cmp(other)) }
        }
    )");
    const TokenStream name = tokens("FooULE");
    const TokenStream ordering = tokens("core::cmp::Ordering");
    const TokenStream out = t.expand({{"ule_name", name}, {"ordering", ordering}});
    EXPECT_TOKENS(out, R"(
        impl core::cmp::PartialOrd for FooULE {
            fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> { Some(self.cmp(other)) }
        }
    )");
    for (const Token& token : out.tokens()) {
        if (token.is_ident("FooULE")) {
            EXPECT_EQ(token.span, 0u);
        } else if (token.is_ident("Ordering")) {
            EXPECT_EQ(token.span, 6u);
        } else if (token.is_ident("cmp") && token.span != call_site) {
            EXPECT_EQ(token.span, 3u);  // the interpolated `core::cmp::`
        } else if (!token.is_ident("core") && !token.is_punct(':')) {
            EXPECT_EQ(token.span, call_site) << token.text;
        }
    }
}

// A spanned expansion locates its own tokens, groups included, at the given
// token while they stay the call site; interpolated tokens keep their spans.
TEST(Template, SpannedExpansionLocatesItsOwnTokens) {
    static const Template t(R"(<#ty as tessom::ule::ULE>::validate_bytes(x))");
    const TokenStream ty = tokens("[u8]");
    const TokenStream out = t.expand_spanned(Span{4}, {{"ty", ty}});
    EXPECT_TOKENS(out, "<[u8] as tessom::ule::ULE>::validate_bytes(x)");
    for (const Token& token : out.tokens()) {
        if (token.is_ident("u8")) {
            EXPECT_EQ(token.span, 1u);
        } else if (token.is_open(syntax::Delimiter::Bracket) || token.is_close()) {
            EXPECT_TRUE(token.span == 0u || token.span == 2u || syntax::location_of(token.span) == 4u);
        } else {
            EXPECT_EQ(token.span, syntax::located_at(Span{4})) << token.text;
            EXPECT_EQ(syntax::location_of(token.span), 4u);
        }
    }
    EXPECT_EQ(syntax::located_at(call_site), call_site);
    EXPECT_EQ(t.expand_spanned(call_site, {{"ty", ty}})[0].span, call_site);
}

TEST(Template, TheSameHoleMayAppearSeveralTimes) {
    const Template t("#a + #a * #b");
    EXPECT_TOKENS(t.expand({{"a", tokens("x")}, {"b", tokens("(y)")}}), "x + x * (y)");
}

TEST(Template, HolesTakeTokensIdentsAndLiterals) {
    const Template t("const #name: usize = #value; let _ = self.#index;");
    const TokenStream out = t.expand({{"name", syntax::ident("SIZE_0", Span{7})},
                                      {"value", syntax::literal(syntax::usize_literal(2))},
                                      {"index", Token{syntax::TokenKind::Literal, 0, Span{9}, 0, "0"}}});
    EXPECT_TOKENS(out, "const SIZE_0: usize = 2usize; let _ = self.0;");
    EXPECT_EQ(out[1].span, 7u);
    EXPECT_EQ(out.tokens().back().span, call_site);
    EXPECT_EQ(out[out.size() - 2].span, 9u);
}

TEST(Template, HoleInsideGroupsKeepsGroupLengthsRight) {
    const Template t("f(#a, [#b]) { #a }");
    const TokenStream out = t.expand({{"a", tokens("x + (y)")}, {"b", tokens("")}});
    EXPECT_TOKENS(out, "f(x + (y), []) { x + (y) }");
    EXPECT_EQ(out[1].group_len, 10u);
    EXPECT_EQ(out[11].group_len, 7u);
    EXPECT_TRUE(out.balanced());
}

struct RepetitionCase {
    const char* source;
    std::vector<const char*> items;
    const char* expected;
};

class Repetition : public ::testing::TestWithParam<RepetitionCase> {};

TEST_P(Repetition, RepeatsOverTheListWithItsSeparator) {
    const RepetitionCase& c = GetParam();
    const Template t(c.source);
    std::vector<TokenStream> items;
    for (const char* item : c.items) items.push_back(tokens(item));
    EXPECT_TOKENS(t.expand({{"item", items}, {"ty", tokens("Foo")}}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Repetition,
    ::testing::Values(
        RepetitionCase{"[#(#item),*]", {"a", "b", "c"}, "[a, b, c]"},
        RepetitionCase{"[#(#item),*]", {}, "[]"},
        RepetitionCase{"[#(#item),*]", {"a"}, "[a]"},
        RepetitionCase{"match x { #(#ty::#item)|* => 1 }", {"A", "B"}, "match x { Foo::A | Foo::B => 1 }"},
        RepetitionCase{"#(let _ = #item;)*", {"1", "2"}, "let _ = 1; let _ = 2;"},
        RepetitionCase{"#( #item: #ty ),*", {"a", "b"}, "a: Foo, b: Foo"},
        RepetitionCase{"#(#item)+*", {"1", "2", "3"}, "1 + 2 + 3"},
        RepetitionCase{"#(#item);* ;", {"x", "y"}, "x; y;"},
        RepetitionCase{"{ #( { #item } )* }", {"a", "b"}, "{ { a } { b } }"},
        RepetitionCase{"#(#item)**", {"a", "b"}, "a b *"}));

TEST(Template, SeparatorIsAnAlonePunct) {
    const Template t("#(#x),*");
    const TokenStream out = t.expand({{"x", list({"a", "b"})}});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(out[1].is_punct(','));
    EXPECT_FALSE(out[1].joint());
    EXPECT_EQ(out[1].span, call_site);
}

TEST(Template, ListsInOneRepetitionGoInLockstep) {
    const Template t("#( #name: #ty = #value ),*");
    const TokenStream out =
        t.expand({{"name", list({"a", "b"})}, {"ty", list({"u8", "u16"})}, {"value", list({"1", "2"})}});
    EXPECT_TOKENS(out, "a: u8 = 1, b: u16 = 2");
}

TEST(Template, NestedRepetitionsIterateTheirOwnLists) {
    const Template t("#( #name: [ #( #field ),* ] );*");
    const TokenStream out = t.expand({{"name", list({"A", "B"})}, {"field", list({"x", "y", "z"})}});
    EXPECT_TOKENS(out, "A: [x, y, z]; B: [x, y, z]");
}

TEST(Template, AnOuterListIsFixedInsideANestedRepetition) {
    const Template t("#( #outer: #( (#outer, #inner) )* )|*");
    const TokenStream out = t.expand({{"outer", list({"1", "2"})}, {"inner", list({"a", "b"})}});
    EXPECT_TOKENS(out, "1: (1, a) (1, b) | 2: (2, a) (2, b)");
}

TEST(Template, HashBeforeBracketOrBangIsLiteral) {
    const Template t("#[doc = #doc] #![allow(x)] # [inline] #a");
    const TokenStream out = t.expand({{"doc", syntax::literal("\" hi\"", Span{5})}, {"a", tokens("x")}});
    EXPECT_TOKENS(out, "#[doc = \" hi\"] #![allow(x)] #[inline] x");
    EXPECT_EQ(out[4].span, 5u);
}

TEST(Template, APunctBeforeAHoleIsNotGluedToTheInterpolation) {
    // Left Joint, `&` and `=` would merge with the interpolated `&`, `=`.
    const Template t("&#a =#b");
    const TokenStream out = t.expand({{"a", tokens("&x")}, {"b", tokens("= y")}});
    ASSERT_TRUE(out[0].is_punct('&'));
    EXPECT_FALSE(out[0].joint());
    ASSERT_TRUE(out[3].is_punct('='));
    EXPECT_FALSE(out[3].joint());
}

TEST(Template, ExpandIntoAppendsToAnOpenStream) {
    const Template t("#x,");
    TokenStream out;
    out.open(syntax::Delimiter::Parenthesis);
    const std::vector<Binding> first = {{"x", tokens("a")}};
    const std::vector<Binding> second = {{"x", tokens("[b]")}};
    t.expand_into(out, first);
    t.expand_into(out, second);
    out.close();
    EXPECT_TOKENS(out, "(a, [b],)");
    EXPECT_EQ(out[0].group_len, out.size());
}

TEST(Template, UnusedBindingsAreIgnored) {
    const Template t("#a");
    EXPECT_TOKENS(t.expand({{"b", tokens("y")}, {"a", tokens("x")}}), "x");
}

TEST(Template, ManyExpansionsOfOneTemplateStayIndependent) {
    static const Template t("const #name: [u8; #n] = [#(#byte),*];");
    for (std::size_t n = 0; n < 50; ++n) {
        std::vector<TokenStream> bytes;
        std::string expected_bytes;
        for (std::size_t i = 0; i < n; ++i) {
            bytes.push_back(syntax::literal(syntax::u8_literal(static_cast<unsigned>(i))));
            expected_bytes += (i ? ", " : "") + syntax::u8_literal(static_cast<unsigned>(i));
        }
        const TokenStream out = t.expand({{"name", syntax::ident("N_" + std::to_string(n))},
                                          {"n", syntax::literal(syntax::usize_literal(n))},
                                          {"byte", bytes}});
        EXPECT_TOKENS(out, "const N_" + std::to_string(n) + ": [u8; " + syntax::usize_literal(n) + "] = [" +
                               expected_bytes + "];");
    }
}

// --- aborts ---

TEST(Template, MismatchedListLengthsAbort) {
    const Template t("#( #a = #b ),*");
    const std::string message = abort_message([&] { t.expand({{"a", list({"x", "y"})}, {"b", list({"1"})}}); });
    EXPECT_EQ(message, "template: a repetition iterates lists of different lengths: `#a` has 2, `#b` has 1");
}

TEST(Template, AMissingBindingAbortsNamingTheHole) {
    const Template t("#present #missing");
    EXPECT_EQ(abort_message([&] { t.expand({{"present", tokens("x")}}); }),
              "template: hole `#missing` has no binding");
}

TEST(Template, AListOutsideARepetitionAborts) {
    const Template t("#fields");
    EXPECT_EQ(abort_message([&] { t.expand({{"fields", list({"a"})}}); }),
              "template: `#fields` is bound to a list but is not inside a repetition `#( ... )*`");
}

TEST(Template, ARepetitionWithoutAListAborts) {
    const Template t("#( #a #b ),*");
    EXPECT_EQ(abort_message([&] { t.expand({{"a", tokens("x")}, {"b", tokens("y")}}); }),
              "template: a repetition has no list to iterate; its holes `#a`, `#b` are single values");
}

TEST(Template, MalformedTemplatesAbortWhenBuilt) {
    struct Case {
        const char* source;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"#(#a)", "template: `#( # a )` must be followed by `*` or by one punctuation separator and `*`"},
        {"#(#a),", "template: `#( # a )` must be followed by `*` or by one punctuation separator and `*`"},
        {"#(#a)::*", "template: `#( # a )` must be followed by `*` or by one punctuation separator and `*`"},
        {"#(#a)(x)*", "template: `#( # a )` must be followed by `*` or by one punctuation separator and `*`"},
        {"#(a, b),*", "template: `#( a , b )` names no hole of its own to repeat over"},
        {"#(#(#a)*)*", "template: `#( # ( # a ) * )` names no hole of its own to repeat over"},
        {"fn f() { \"unterminated }", "template does not lex: unterminated double quote string\n"
                                      "fn f() { \"unterminated }"},
        {"fn f() { )", "template does not lex: mismatched closing delimiter: `)`\nfn f() { )"},
    };
    for (const Case& c : cases) EXPECT_EQ(abort_message([&] { Template t(c.source); }), c.message) << c.source;
}

TEST(Template, IdentAndLiteralHelpersMakeOneTokenStreams) {
    const TokenStream name = syntax::ident("r#type", Span{4});
    ASSERT_EQ(name.size(), 1u);
    EXPECT_TRUE(name[0].is_ident("r#type"));
    EXPECT_EQ(name[0].span, 4u);
    const TokenStream value = syntax::literal("3u8");
    ASSERT_EQ(value.size(), 1u);
    EXPECT_TRUE(value[0].is_literal());
    EXPECT_EQ(value[0].text, "3u8");
    EXPECT_EQ(value[0].span, call_site);
}

}  // namespace
