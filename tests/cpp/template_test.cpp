#include "syntax/template.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "lib.h"
#include "support/test_support.h"
#include "syntax/error.h"
#include "syntax/vector.h"

namespace {

using syntax::call_site;
using syntax::Span;
using syntax::Template;
using syntax::Token;
using syntax::TokenStream;
using test_support::tokens;

syntax::Vector<TokenStream> list(std::initializer_list<const char*> sources) {
    syntax::Vector<TokenStream> out;
    for (const char* source : sources) out.push_back(tokens(source));
    return out;
}

// The message of the Abort that `run` throws, or "" if it does not throw.
template <class F>
std::string abort_message(F&& run) {
    // Catches `syntax::Abort` alone; any other exception goes on to the test framework and fails
    // the test there. A run that does not throw gives "", which differs from every message the
    // callers expect, so a missing abort fails their comparison too.
    try {
        run();
    } catch (const syntax::Abort& abort) {
        return abort.message;
    }
    return "";
}

TEST(Template, WithoutHolesGivesItsOwnTokens) {
    // The bindings must match the declaration exactly, so a template that declares no holes is
    // expanded with an empty list.
    const Template t({}, "impl core::fmt::Debug for X { fn f(&self) -> u8 { 0 } }");
    EXPECT_TOKENS(t.expand({}), "impl core::fmt::Debug for X { fn f(&self) -> u8 { 0 } }");
}

TEST(Template, HolesInterpolateAndKeepTheirSpans) {
    const Template t({"ule_name", "ordering"}, R"(
        impl core::cmp::PartialOrd for #ule_name {
            fn partial_cmp(&self, other: &Self) -> Option<#ordering> { Some(self.cmp(other)) }
        }
    )");
    // A lone identifier is token 0. In `core::cmp::Ordering` the two colons of each `::` count
    // separately, so `core` is 0, `cmp` is 3 and `Ordering` is 6, which are the spans looked for
    // below.
    const TokenStream name = tokens("FooULE");
    const TokenStream ordering = tokens("core::cmp::Ordering");
    const TokenStream out = t.expand({{"ule_name", name}, {"ordering", ordering}});
    EXPECT_TOKENS(out, R"(
        impl core::cmp::PartialOrd for FooULE {
            fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> { Some(self.cmp(other)) }
        }
    )");
    // `cmp` occurs twice in the output: the one from the binding has span 3, the one in
    // `self.cmp(other)` is the template's own and has the call site. `core` and `:` also come from
    // both sides and are left out of the check; every other token must carry the call site.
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
    const Template t({"ty"}, R"(<#ty as tessom::ule::ULE>::validate_bytes(x))");
    // `[`, `u8` and `]` get spans 0, 1 and 2, all different from the location 4 that the expansion
    // is given, so the two sources cannot be confused.
    const TokenStream ty = tokens("[u8]");
    const TokenStream out = t.expand_spanned(Span{4}, {{"ty", ty}});
    EXPECT_TOKENS(out, "<[u8] as tessom::ule::ULE>::validate_bytes(x)");
    for (const Token& token : out.tokens()) {
        if (token.is_ident("u8")) {
            EXPECT_EQ(token.span, 1u);
        } else if (token.is_open(syntax::Delimiter::Bracket) || token.is_close()) {
            // Brackets come only from the binding, but a closing token may also be the template's
            // own `)`. The check accepts either origin: 0 or 2 for the bound group, or a span
            // located at 4 for the template's.
            EXPECT_TRUE(token.span == 0u || token.span == 2u || syntax::location_of(token.span) == 4u);
        } else {
            EXPECT_EQ(token.span, syntax::located_at(Span{4})) << token.text;
            EXPECT_EQ(syntax::location_of(token.span), 4u);
        }
    }
    // Locating the call site at itself changes nothing, so a spanned expansion at `call_site`
    // gives the same spans as a plain one. The token looked at next is the template's leading `<`.
    EXPECT_EQ(syntax::located_at(call_site), call_site);
    EXPECT_EQ(t.expand_spanned(call_site, {{"ty", ty}})[0].span, call_site);
}

// Under a runtime root, each path of the template's own that starts with
// `tessom` starts with the root instead, whose tokens keep their spans; the
// user's tokens and every other `tessom` stay. The root is the thread's
// own and ends with its scope.
TEST(Template, ARuntimeRootReplacesTheTemplatesOwnTessomPaths) {
    const Template t({"ty", "items"}, R"(
        impl tessom::ule::ULE for #ty where a::tessom::B: tessom::X { #( fn f() -> tessom::Y<#items> {} )* }
        const tessom: u8 = 0;
    )");
    const TokenStream ty = tokens("tessom::ule::CharULE");
    const syntax::Vector<TokenStream> items = list({"u8", "tessom::Z"});
    const std::string as_written = test_support::normalized(R"(
        impl tessom::ule::ULE for tessom::ule::CharULE where a::tessom::B: tessom::X {
            fn f() -> tessom::Y<u8> {} fn f() -> tessom::Y<tessom::Z> {}
        }
        const tessom: u8 = 0;
    )");
    EXPECT_EQ(test_support::compact(t.expand({{"ty", ty}, {"items", items}})), as_written);

    const TokenStream root = tokens("::fw::tessom");
    {
        const syntax::RuntimeRootScope scope(&root);
        const TokenStream out = t.expand({{"ty", ty}, {"items", items}});
        EXPECT_TOKENS(out, R"(
            impl ::fw::tessom::ule::ULE for tessom::ule::CharULE where a::tessom::B: ::fw::tessom::X {
                fn f() -> ::fw::tessom::Y<u8> {} fn f() -> ::fw::tessom::Y<tessom::Z> {}
            }
            const tessom: u8 = 0;
        )");
        EXPECT_EQ(out[0].text, "impl");
        EXPECT_EQ(out[1].span, 0u);  // the root's own `::`
        EXPECT_TRUE(out[3].is_ident("fw") && out[3].span == 2u);
        // Another thread's expansions run under their own root, or none.
        std::string elsewhere;
        std::thread([&] { elsewhere = test_support::compact(t.expand({{"ty", ty}, {"items", items}})); }).join();
        EXPECT_EQ(elsewhere, as_written);
    }
    EXPECT_EQ(test_support::compact(t.expand({{"ty", ty}, {"items", items}})), as_written);
}

// Docs of generated items link the runtime's traits through the root too.
TEST(Template, RuntimeDocLinksFollowTheRoot) {
    EXPECT_EQ(syntax::runtime_doc_link("ULE", "ule::ULE"), "[`ULE`](tessom::ule::ULE)");
    const TokenStream root = tokens("::fw::tessom");
    const syntax::RuntimeRootScope scope(&root);
    EXPECT_EQ(syntax::runtime_doc_link("VarULE", "ule::VarULE"), "[`VarULE`](::fw::tessom::ule::VarULE)");
    // A macro_rules! `$crate`, as the compiler hands it over, means nothing
    // to the documentation.
    TokenStream dollar_crate;
    // The token is built by hand and pushed as it is, since `$crate` is not something Rust source
    // text spells as an ordinary identifier.
    dollar_crate.push(Token{syntax::TokenKind::Ident, 0, call_site, 0, "$crate"});
    dollar_crate.puncts("::");
    dollar_crate.ident("tessom");
    // Nested in the scope of `::fw::tessom`, the inner root is the one that counts. The link is
    // then dropped and only the code-formatted name is left.
    const syntax::RuntimeRootScope inner(&dollar_crate);
    EXPECT_EQ(syntax::runtime_doc_link("ULE", "ule::ULE"), "`ULE`");
}

TEST(Template, TheSameHoleMayAppearSeveralTimes) {
    // `#a` is declared and bound once but used twice, so an expansion must copy a binding into
    // each place rather than consume it at the first.
    const Template t({"a", "b"}, "#a + #a * #b");
    EXPECT_TOKENS(t.expand({{"a", tokens("x")}, {"b", tokens("(y)")}}), "x + x * (y)");
}

TEST(Template, HolesTakeTokensIdentsAndLiterals) {
    const Template t({"name", "value", "index"}, "const #name: usize = #value; let _ = self.#index;");
    // A binding can be given as a stream of one token or as a bare `Token`. The index must be the
    // unsuffixed literal `0`, as Rust names tuple fields without a suffix, while the array length
    // keeps its `usize`.
    const TokenStream out = t.expand({{"name", syntax::ident("SIZE_0", Span{7})},
                                      {"value", syntax::literal(syntax::usize_literal(2))},
                                      {"index", Token{syntax::TokenKind::Literal, 0, Span{9}, 0, "0"}}});
    EXPECT_TOKENS(out, "const SIZE_0: usize = 2usize; let _ = self.0;");
    EXPECT_EQ(out[1].span, 7u);
    EXPECT_EQ(out.tokens().back().span, call_site);
    // The output ends in `self`, `.`, `0`, `;`, so the last token is the template's own semicolon
    // and the one before it is the interpolated index with its span 9.
    EXPECT_EQ(out[out.size() - 2].span, 9u);
}

TEST(Template, HoleInsideGroupsKeepsGroupLengthsRight) {
    const Template t({"a", "b"}, "f(#a, [#b]) { #a }");
    // The lengths in the template's text cannot be reused, since `#a` grows to five tokens and
    // `#b` to none. A group's length counts both of its delimiters: `(` at 1 closes at 10, which
    // makes 10, and `{` at 11 closes at 17, which makes 7.
    const TokenStream out = t.expand({{"a", tokens("x + (y)")}, {"b", tokens("")}});
    EXPECT_TOKENS(out, "f(x + (y), []) { x + (y) }");
    EXPECT_EQ(out[1].group_len, 10u);
    EXPECT_EQ(out[11].group_len, 7u);
    EXPECT_TRUE(out.balanced());
}

struct RepetitionCase {
    const char* source;
    syntax::Vector<const char*> items;
    const char* expected;
};

class Repetition : public ::testing::TestWithParam<RepetitionCase> {};

TEST_P(Repetition, RepeatsOverTheListWithItsSeparator) {
    const RepetitionCase& c = GetParam();
    syntax::Vector<TokenStream> items;
    for (const char* item : c.items) items.push_back(tokens(item));
    if (std::string_view(c.source).find("#ty") == std::string_view::npos) {
        const Template t({"item"}, c.source);
        EXPECT_TOKENS(t.expand({{"item", items}}), c.expected);
    } else {
        const Template t({"item", "ty"}, c.source);
        EXPECT_TOKENS(t.expand({{"item", items}, {"ty", tokens("Foo")}}), c.expected);
    }
}

// The separator goes between items and not after the last, so `#(#item);* ;` owes its final `;` to
// the text behind the repetition. An empty list leaves nothing, not even a separator. In the last
// row the first `*` ends the repetition without a separator and the second is ordinary text,
// giving `a b *`.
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
    // In the text the comma touches the `*`, so it is lexed as joint. The `*` does not reach the
    // output, and a separator that stayed joint would claim to be glued to the next item.
    const Template t({"x"}, "#(#x),*");
    const TokenStream out = t.expand({{"x", list({"a", "b"})}});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(out[1].is_punct(','));
    EXPECT_FALSE(out[1].joint());
    EXPECT_EQ(out[1].span, call_site);
}

TEST(Template, ListsInOneRepetitionGoInLockstep) {
    // The three lists advance together, one element of each per round. Two rounds come out here,
    // not the eight combinations of the lists.
    const Template t({"name", "ty", "value"}, "#( #name: #ty = #value ),*");
    const TokenStream out =
        t.expand({{"name", list({"a", "b"})}, {"ty", list({"u8", "u16"})}, {"value", list({"1", "2"})}});
    EXPECT_TOKENS(out, "a: u8 = 1, b: u16 = 2");
}

TEST(Template, NestedRepetitionsIterateTheirOwnLists) {
    // The lists have lengths 2 and 3, yet this is no mismatch: a repetition compares only the
    // lists of its own level, and `#field` belongs to the inner one. The inner list starts afresh
    // in each outer round.
    const Template t({"name", "field"}, "#( #name: [ #( #field ),* ] );*");
    const TokenStream out = t.expand({{"name", list({"A", "B"})}, {"field", list({"x", "y", "z"})}});
    EXPECT_TOKENS(out, "A: [x, y, z]; B: [x, y, z]");
}

TEST(Template, AnOuterListIsFixedInsideANestedRepetition) {
    // Both lists have two items on purpose. If the inner repetition also advanced `#outer`, the
    // lengths would agree and nothing would abort, but each round would give `(1, a) (2, b)` in
    // place of one fixed outer value.
    const Template t({"outer", "inner"}, "#( #outer: #( (#outer, #inner) )* )|*");
    const TokenStream out = t.expand({{"outer", list({"1", "2"})}, {"inner", list({"a", "b"})}});
    EXPECT_TOKENS(out, "1: (1, a) (1, b) | 2: (2, a) (2, b)");
}

TEST(Template, HashBeforeBracketOrBangIsLiteral) {
    // A `#` starts a hole only before a name and a repetition only before `(`. Before `[` or `!`
    // it is an attribute's own token, even with a space between, while `#doc` inside the brackets
    // is still filled.
    const Template t({"doc", "a"}, "#[doc = #doc] #![allow(x)] # [inline] #a");
    const TokenStream out = t.expand({{"doc", syntax::literal("\" hi\"", Span{5})}, {"a", tokens("x")}});
    EXPECT_TOKENS(out, "#[doc = \" hi\"] #![allow(x)] #[inline] x");
    EXPECT_EQ(out[4].span, 5u);
}

TEST(Template, APunctBeforeAHoleIsNotGluedToTheInterpolation) {
    // Left Joint, `&` and `=` would merge with the interpolated `&`, `=`.
    const Template t({"a", "b"}, "&#a =#b");
    // The output is `&`, `&`, `x`, `=`, `=`, `y`, so indexes 0 and 3 are the template's own
    // puncts, each directly before an interpolated one.
    const TokenStream out = t.expand({{"a", tokens("&x")}, {"b", tokens("= y")}});
    ASSERT_TRUE(out[0].is_punct('&'));
    EXPECT_FALSE(out[0].joint());
    ASSERT_TRUE(out[3].is_punct('='));
    EXPECT_FALSE(out[3].joint());
}

TEST(Template, ExpandIntoAppendsToAnOpenStream) {
    const Template t({"x"}, "#x,");
    TokenStream out;
    // The group stays open across both expansions, and its length is known only at `close`. That
    // length covers all eight tokens, the parentheses included, which here is the whole stream.
    out.open(syntax::Delimiter::Parenthesis);
    t.expand_into(out, {{"x", tokens("a")}});
    t.expand_into(out, {{"x", tokens("[b]")}});
    out.close();
    EXPECT_TOKENS(out, "(a, [b],)");
    EXPECT_EQ(out[0].group_len, out.size());
}

TEST(Template, ManyExpansionsOfOneTemplateStayIndependent) {
    const Template t({"name", "n", "byte"}, "const #name: [u8; #n] = [#(#byte),*];");
    for (std::size_t n = 0; n < 50; ++n) {
        syntax::Vector<TokenStream> bytes;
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
    // The message names each list with its length. The shorter list is neither padded nor used to
    // cut the longer one.
    const Template t({"a", "b"}, "#( #a = #b ),*");
    const std::string message = abort_message([&] { t.expand({{"a", list({"x", "y"})}, {"b", list({"1"})}}); });
    EXPECT_EQ(message, "template: a repetition iterates lists of different lengths: `#a` has 2, `#b` has 1");
}

// The bindings must name exactly the declared holes, whatever path of the
// text a given expansion would take.
TEST(Template, BindingsThatAreNotTheDeclaredHolesAbort) {
    // The three calls break the rule in one way each: a hole left unbound, a binding for an
    // unknown name, and a hole bound twice although every hole has a value.
    const Template t({"present", "missing"}, "#present #missing");
    EXPECT_EQ(abort_message([&] { t.expand({{"present", tokens("x")}}); }),
              "template: hole `#missing` has no binding");
    EXPECT_EQ(abort_message([&] {
                  t.expand({{"present", tokens("x")}, {"missing", tokens("y")}, {"extra", tokens("z")}});
              }),
              "template: binding `extra` names no declared hole");
    EXPECT_EQ(abort_message([&] {
                  t.expand({{"present", tokens("x")}, {"missing", tokens("y")}, {"present", tokens("z")}});
              }),
              "template: hole `#present` is bound twice");
}

TEST(Template, AListOutsideARepetitionAborts) {
    // The list has just one item, and still it is not taken for a single value. Otherwise a misuse
    // would pass until the list had another length.
    const Template t({"fields"}, "#fields");
    EXPECT_EQ(abort_message([&] { t.expand({{"fields", list({"a"})}}); }),
              "template: `#fields` is bound to a list but is not inside a repetition `#( ... )*`");
}

TEST(Template, ARepetitionWithoutAListAborts) {
    // A repetition takes its count from its lists. With single values only there is no count, and
    // the expansion aborts rather than choose one.
    const Template t({"a", "b"}, "#( #a #b ),*");
    EXPECT_EQ(abort_message([&] { t.expand({{"a", tokens("x")}, {"b", tokens("y")}}); }),
              "template: a repetition has no list to iterate; its holes `#a`, `#b` are single values");
}

// A defect is found without expanding, and the first expansion aborts with it.
TEST(Template, MalformedTemplatesAreDefective) {
    struct Case {
        const char* source;
        const char* message;
    };
    const syntax::Vector<Case> cases = {
        {"#(#a)", "template: `#( # a )` must be followed by `*` or by one punctuation separator and `*`"},
        {"#(#a),", "template: `#( # a )` must be followed by `*` or by one punctuation separator and `*`"},
        {"#(#a)::*", "template: `#( # a )` must be followed by `*` or by one punctuation separator and `*`"},
        {"#(#a)(x)*", "template: `#( # a )` must be followed by `*` or by one punctuation separator and `*`"},
        {"#(a, b),* #a", "template: `#( a , b )` names no hole of its own to repeat over"},
        {"#(#(#a)*)*", "template: `#( # ( # a ) * )` names no hole of its own to repeat over"},
        {"#a #b", "template: hole `#b` is not declared"},
        {"a", "template: declared hole `#a` is not in the text"},
        {"fn f() { \"unterminated } #a",
         "template does not lex: unterminated double quote string\n"
         "fn f() { \"unterminated } #a"},
        {"fn f() { ) #a", "template does not lex: mismatched closing delimiter: `)`\nfn f() { ) #a"},
    };
    for (const Case& c : cases) {
        const Template t({"a"}, c.source);
        EXPECT_EQ(t.defect(), c.message) << c.source;
        EXPECT_EQ(abort_message([&] { t.expand({{"a", tokens("x")}}); }), c.message) << c.source;
    }
    EXPECT_EQ(Template({"a", "a"}, "#a").defect(), "template: hole `#a` is declared twice");
}

// Every template of the library, checked without running the generator
// that uses it.
TEST(Template, EveryTemplateOfTheLibraryMatchesItsDeclaration) {
    const syntax::Vector<const Template*> all = Template::registered();
    ASSERT_FALSE(all.empty());
    for (const Template* t : all) EXPECT_EQ(t->defect(), "") << t->source();
}

// --- the library's call sites, read from its sources ---

// Just enough of C++ to find templates and their call sites: words,
// one-character puncts and string literals (raw ones included), without
// comments and character literals.
struct CppToken {
    // `String` is kept apart from `Word` so that text inside quotes can never pass for code.
    // `line` is where the token starts, also for a raw string that runs over many lines, and is
    // used in failure messages.
    enum class Kind { Word, Punct, String } kind;
    std::string text;
    std::size_t line;
};

syntax::Vector<CppToken> cpp_tokens(const std::string& text) {
    syntax::Vector<CppToken> out;
    std::size_t line = 1;
    auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t start_line = line;
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i);
            line += static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
                                                        text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
            i = end + 2;
        } else if (text.compare(i, 2, "R\"") == 0) {
            const std::size_t open = text.find('(', i);
            const std::string close = syntax::concat(")", text.substr(i + 2, open - i - 2), "\"");
            const std::size_t end = text.find(close, open);
            const std::string body = text.substr(open + 1, end - open - 1);
            line += static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n'));
            out.push_back({CppToken::Kind::String, body, start_line});
            i = end + close.size();
        } else if (c == '"' || c == '\'') {
            std::string body;
            for (++i; text[i] != c; ++i) {
                if (text[i] == '\\') ++i;
                body += text[i];
            }
            ++i;
            if (c == '"') out.push_back({CppToken::Kind::String, body, start_line});
        } else if (is_word(c)) {
            const std::size_t start = i;
            while (i < text.size() && is_word(text[i])) ++i;
            out.push_back({CppToken::Kind::Word, text.substr(start, i - start), start_line});
        } else {
            out.push_back({CppToken::Kind::Punct, std::string(1, c), start_line});
            ++i;
        }
    }
    return out;
}

// A string never matches, whatever its text, so a string holding `(` or `,` neither opens a group
// nor separates parts.
bool is(const CppToken& token, std::string_view text) {
    return token.kind != CppToken::Kind::String && token.text == text;
}

// The index just past the group opened at `open`.
std::size_t past_group(const syntax::Vector<CppToken>& tokens, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < tokens.size(); ++i) {
        if (is(tokens[i], "(") || is(tokens[i], "{") || is(tokens[i], "[")) ++depth;
        if ((is(tokens[i], ")") || is(tokens[i], "}") || is(tokens[i], "]")) && --depth == 0) return i + 1;
    }
    return tokens.size();
}

// The starts of the comma-separated parts of the group opened at `open`.
syntax::Vector<std::size_t> group_parts(const syntax::Vector<CppToken>& tokens, std::size_t open) {
    syntax::Vector<std::size_t> parts;
    const std::size_t end = past_group(tokens, open) - 1;
    for (std::size_t i = open + 1; i < end;) {
        if (parts.empty() || is(tokens[i - 1], ",")) parts.push_back(i);
        const bool opens = is(tokens[i], "(") || is(tokens[i], "{") || is(tokens[i], "[");
        i = opens ? past_group(tokens, i) : i + 1;
    }
    return parts;
}

using Holes = syntax::Vector<std::string>;

// Puts declared and bound names in the same order before they are compared, since a call may list
// its bindings in any order. Duplicates are kept, so a name bound twice still makes a difference.
Holes sorted(Holes holes) {
    std::sort(holes.begin(), holes.end());
    return holes;
}

// Every template the library declares, and every expansion of one: each
// call site must bind exactly the holes its template declares, so that a
// misspelt binding fails here and not on the one path that runs it. Every
// template is declared at namespace scope, so that the registry holds them
// all before any generator runs.
TEST(Template, EveryCallSiteOfTheLibraryBindsTheDeclaredHoles) {
    // The library's objects register their templates; the entry point links
    // them all in, as in the macro crate.
    ASSERT_TRUE(
        lib::expand(lib::Macro::Ule, {}, tokens("#[repr(transparent)] struct X(u8);").view(), lib::Stack::Caller));
    struct Source {
        std::string path;
        syntax::Vector<CppToken> tokens;
    };
    syntax::Vector<Source> sources;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("src")) {
        if (entry.path().extension() != ".cpp" || entry.path().parent_path().filename() == "syntax") continue;
        std::ifstream file(entry.path());
        sources.push_back({entry.path().string(), cpp_tokens(std::string((std::istreambuf_iterator<char>(file)),
                                                                         std::istreambuf_iterator<char>()))});
    }
    ASSERT_FALSE(sources.empty());

    // `syntax::Template name({"hole", ...}, R"(...)")`
    // Per file: each is used only where it is declared.
    std::map<std::string, std::map<std::string, Holes>> declared_in;
    std::size_t declarations = 0;
    for (const Source& source : sources) {
        const syntax::Vector<CppToken>& t = source.tokens;
        std::map<std::string, Holes>& declared = declared_in[source.path];
        for (std::size_t i = 0; i + 4 < t.size(); ++i) {
            if (!is(t[i], "Template") || !is(t[i - 1], ":")) continue;
            const std::string where = source.path + ":" + std::to_string(t[i].line);
            ASSERT_TRUE(t[i + 1].kind == CppToken::Kind::Word && is(t[i + 2], "(") && is(t[i + 3], "{")) << where;
            Holes holes;
            for (std::size_t part : group_parts(t, i + 3)) holes.push_back(t[part].text);
            ++declarations;
            EXPECT_TRUE(declared.emplace(t[i + 1].text, sorted(holes)).second)
                << where << ": `" << t[i + 1].text << "` is declared twice";
            EXPECT_FALSE(t[i - 3].text == "static") << where << ": declared inside a function";
        }
    }
    EXPECT_EQ(Template::registered().size(), declarations);

    // `name.expand({{"hole", value}, ...})`, `(a ? b : c).expand(...)`,
    // `expand_spanned(span, {...})`, `expand_into(out, {...})`
    for (const Source& source : sources) {
        const syntax::Vector<CppToken>& t = source.tokens;
        std::map<std::string, Holes>& declared = declared_in[source.path];
        std::map<std::string, bool> expanded;
        for (std::size_t i = 1; i + 2 < t.size(); ++i) {
            if (!is(t[i], ".") || !is(t[i + 2], "(")) continue;
            if (!is(t[i + 1], "expand") && !is(t[i + 1], "expand_spanned") && !is(t[i + 1], "expand_into")) continue;
            const std::string where = source.path + ":" + std::to_string(t[i].line);
            syntax::Vector<std::string> receivers;
            if (is(t[i - 1], ")")) {
                for (std::size_t j = i - 1, depth = 0; j > 0; --j) {
                    if (is(t[j], ")")) ++depth;
                    if (is(t[j], "(") && --depth == 0) break;
                    if (declared.count(t[j].text) != 0) receivers.push_back(t[j].text);
                }
            } else {
                receivers.push_back(t[i - 1].text);
            }
            ASSERT_FALSE(receivers.empty()) << where << ": which template does this expand?";
            const syntax::Vector<std::size_t> arguments = group_parts(t, i + 2);
            ASSERT_FALSE(arguments.empty()) << where;
            const std::size_t list = arguments.back();
            ASSERT_TRUE(is(t[list], "{")) << where << ": the bindings are not written out at the call";
            Holes bound;
            for (std::size_t binding : group_parts(t, list)) {
                ASSERT_TRUE(is(t[binding], "{") && t[binding + 1].kind == CppToken::Kind::String) << where;
                bound.push_back(t[binding + 1].text);
            }
            for (const std::string& receiver : receivers) {
                ASSERT_EQ(declared.count(receiver), 1u) << where << ": `" << receiver << "` is not a template";
                EXPECT_EQ(sorted(bound), declared[receiver]) << where << ": `" << receiver << "`";
                expanded[receiver] = true;
            }
        }
        for (const auto& [name, holes] : declared)
            EXPECT_TRUE(expanded[name]) << source.path << ": `" << name << "` is never expanded";
    }
}

TEST(Template, IdentAndLiteralHelpersMakeOneTokenStreams) {
    // The token keeps the `r#` in its text, and `is_ident` compares against that full spelling.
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
