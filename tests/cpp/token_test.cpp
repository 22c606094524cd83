#include "syntax/token.h"

#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/vector.h"

namespace {

using syntax::call_site;
using syntax::Delimiter;
using syntax::Error;
using syntax::Span;
using syntax::SpanRange;
using syntax::Spacing;
using syntax::Token;
using syntax::TokenKind;
using syntax::TokenStream;

// The output is `f`, `(`, `1u8`, `[`, `x`, `:`, `:`, `r#type`, `]`, `)`. The parenthesis at 1
// closes at 9 and has length 9; the bracket at 3 closes at 8 and has length 6. The first colon of
// `::` is joint and the second is not, and `ident_name` drops the `r#`.
TEST(TokenStream, BuildsGroupsWithTheirLengths) {
    TokenStream inner;
    inner.ident("x", Span{1});
    inner.puncts("::", Span{2});
    inner.ident("r#type");
    TokenStream out;
    out.ident("f");
    out.open(Delimiter::Parenthesis, Span{5});
    out.literal("1u8");
    out.group(Delimiter::Bracket, inner, Span{6});
    out.close();
    EXPECT_TOKENS(out, "f(1u8 [x::r#type])");
    EXPECT_TRUE(out.balanced());
    EXPECT_EQ(out[1].group_len, 9u);
    EXPECT_EQ(out[3].group_len, 6u);
    EXPECT_EQ(out[3].span, 6u);
    EXPECT_EQ(out[8].span, 6u);  // a Close carries its group's span
    EXPECT_EQ(out[9].span, 5u);
    EXPECT_TRUE(out[5].joint());
    EXPECT_FALSE(out[6].joint());
    EXPECT_EQ(out[7].ident_name(), "type");
}

TEST(TokenStream, CloseWithoutAnOpenGroupAborts) {
    TokenStream out;
    out.ident("x");
    EXPECT_THROW(out.close(), syntax::Abort);
}

TEST(TokenStream, RejectsMalformedIdentsAndPuncts) {
    TokenStream out;
    EXPECT_THROW(out.ident(""), syntax::Abort);
    EXPECT_THROW(out.ident("a b"), syntax::Abort);
    EXPECT_THROW(out.ident("1x"), syntax::Abort);
    EXPECT_THROW(out.ident("r#"), syntax::Abort);
    // The Rust side builds names unchecked: these may never be raw.
    for (const char* name : {"r#_", "r#crate", "r#self", "r#Self", "r#super"})
        EXPECT_THROW(out.ident(name), syntax::Abort) << name;
    // Delimiters are not puncts; they enter a stream through `open`, `close` or `group`, which
    // keep track of the nesting.
    EXPECT_THROW(out.punct('('), syntax::Abort);
    EXPECT_THROW(out.literal(""), syntax::Abort);
    out.ident("_");
    out.ident("héllo");
    out.ident("r#fn");
    // Only the three valid names are there, so each rejected call left the stream as it was.
    EXPECT_EQ(out.size(), 3u);
}

TEST(TokenStream, AppendingAPartOfAnotherStreamKeepsGroupLengths) {
    const TokenStream source = test_support::tokens("a { b (c) [d e] }");
    // The subspan makes the view start at `{`, because `group_contents` needs an opening token
    // first.
    const syntax::TokenView contents = syntax::group_contents(source.view().subspan(1));
    EXPECT_EQ(test_support::compact(contents), "b ( c ) [ d e ]");
    TokenStream out;
    out.open(Delimiter::Brace);
    out.append(contents);
    out.append(source);
    out.close();
    // The opening tokens have moved: `(` was at 3 in the source and is at 2 here, `[` was at 6 and
    // is at 5. Lengths are counted from the opening token itself, so they stay 3 and 4 wherever
    // the group lands.
    EXPECT_EQ(out[2].group_len, 3u);
    EXPECT_EQ(out[5].group_len, 4u);
    EXPECT_EQ(out[0].group_len, out.size());
    EXPECT_EQ(out[2].span, 3u);  // appended tokens keep their spans
}

TEST(TokenStream, AppendingAnUnbalancedViewAborts) {
    const TokenStream source = test_support::tokens("(a) b");
    TokenStream out;
    out.ident("x");
    // The first two tokens are `(` and `a`, a group cut before its end. The append is refused as a
    // whole, and the stream still holds just `x`.
    EXPECT_THROW(out.append(source.view().first(2)), syntax::Abort);
    EXPECT_EQ(out.size(), 1u);
}

TEST(TokenStream, PushTracksGroups) {
    TokenStream out;
    const TokenStream source = test_support::tokens("[x]");
    // `push` treats opening and closing tokens as `open` and `close` do. After the loop no group
    // is open, so pushing the `]` once more aborts.
    for (const Token& token : source.tokens()) out.push(token);
    EXPECT_EQ(out[0].group_len, 3u);
    EXPECT_TRUE(out.balanced());
    EXPECT_THROW(out.push(source[2]), syntax::Abort);
}

TEST(TokenStream, AssignChecksBalance) {
    const TokenStream source = test_support::tokens("f(a, [b])");
    syntax::Vector<Token> flat = source.tokens();
    for (Token& token : flat) token.group_len = 0;
    TokenStream rebuilt;
    ASSERT_TRUE(rebuilt.assign(flat));
    EXPECT_EQ(rebuilt[1].group_len, 7u);
    EXPECT_EQ(rebuilt[4].group_len, 3u);

    struct Case {
        syntax::Vector<Token> tokens;
    };
    const Token open{TokenKind::Open, static_cast<std::uint8_t>(Delimiter::Parenthesis), call_site, 0, {}};
    const Token close_paren{TokenKind::Close, static_cast<std::uint8_t>(Delimiter::Parenthesis), call_site, 0, {}};
    const Token close_brace{TokenKind::Close, static_cast<std::uint8_t>(Delimiter::Brace), call_site, 0, {}};
    const syntax::Vector<Case> unbalanced = {{{open}}, {{close_paren}}, {{open, close_brace}}, {{open, open, close_paren}}};
    for (const Case& c : unbalanced) {
        TokenStream stream = source;
        EXPECT_FALSE(stream.assign(c.tokens));
        EXPECT_TRUE(stream.empty());
    }
}

TEST(TokenRules, PunctsAtSpellsJointRunsAndArrowsCloseNoAngle) {
    struct Case {
        const char* source;
        std::size_t at;
        const char* chars;
        bool spelled;
    };
    const Case cases[] = {
        {"a -> b", 1, "->", true},   {"a - > b", 1, "->", false}, {"x => y", 1, "=>", true},
        {"a ..= b", 1, "..=", true}, {"a .. = b", 1, "..=", false}, {"a ::", 1, "::", true},
        {"a :", 1, "::", false},     {"- >", 0, ">", false},      {"a", 0, "", false},
        {"a", 5, "-", false},
    };
    for (const Case& c : cases) {
        const TokenStream tokens = test_support::tokens(c.source);
        EXPECT_EQ(syntax::puncts_at(tokens.view(), c.at, c.chars), c.spelled) << c.source << " at " << c.at;
    }
    const TokenStream arrows = test_support::tokens("f -> T > => >> - >");
    syntax::Vector<bool> tips;
    for (std::size_t i = 0; i < arrows.size(); ++i)
        if (arrows[i].is_punct('>')) tips.push_back(syntax::is_arrow_tip(arrows.view(), i));
    EXPECT_EQ(tips, (syntax::Vector<bool>{true, false, true, false, false, false}));
}

TEST(TokenRules, KeywordsAndRawNames) {
    for (const char* keyword : {"as", "fn", "Self", "virtual", "yield", "unsized", "struct"})
        EXPECT_TRUE(syntax::is_keyword(keyword)) << keyword;
    // Later editions' keywords stay names: old crates use them as such.
    for (const char* name : {"async", "await", "dyn", "try", "gen", "u8", "Struct", "selfish", "_", ""})
        EXPECT_FALSE(syntax::is_keyword(name)) << name;
    // Being a keyword is not enough to be written raw: `Self` is one too, yet Rust has no
    // `r#Self`.
    EXPECT_TRUE(syntax::can_be_raw("fn"));
    EXPECT_FALSE(syntax::can_be_raw("Self"));
    EXPECT_TRUE(syntax::is_operator("<<="));
    EXPECT_FALSE(syntax::is_operator("<-"));
}

// A token's text is a view: what a generator forms must outlive the
// string it came from, until the expansion's arena goes.
TEST(TextArena, FormedTextsLiveAsLongAsTheArenaInScope) {
    // Declared outside the block, so the arena outlives the scope that makes it current. The texts
    // are read after that scope has ended.
    syntax::TextArena arena;
    TokenStream out;
    {
        const syntax::ArenaScope scope(&arena);
        std::string name = "formed_name";
        out.ident(name);
        // Overwrites the string in place with the same length. A token that still viewed the
        // buffer of `name` would read as a row of `x` in the check after the block.
        name.assign(name.size(), 'x');
        const std::string big(100000, 'q');
        EXPECT_EQ(syntax::store_text(big), big);  // larger than a block
        {
            // While the nested scope lasts, texts go to the inner arena, which is destroyed with
            // this block. The literal formed afterwards from a temporary must land in the outer
            // arena again, or its text would not survive until it is read.
            syntax::TextArena inner;
            const syntax::ArenaScope nested(&inner);
            EXPECT_EQ(syntax::store_text("inner"), "inner");
        }
        out.literal(std::string("7u8"));
    }
    EXPECT_EQ(out[0].text, "formed_name");
    EXPECT_EQ(out[1].text, "7u8");
    // No arena is in scope any more at this point, so the text of a punct must not depend on one.
    EXPECT_EQ(syntax::punct_text(';'), ";");
    EXPECT_THROW(syntax::punct_text('('), syntax::Abort);
}

TEST(TokenView, GroupHelpersAndSpanRanges) {
    const TokenStream source = test_support::tokens("x (a b) y");
    // `(a b)` takes up tokens 1 to 4: the whole group has 4 tokens and its contents 2. The full
    // view starts with `x`, not with a group, so asking for its contents aborts. An empty view has
    // no tokens to take spans from and gives the call site at both ends.
    EXPECT_EQ(syntax::whole_group(source.view().subspan(1)).size(), 4u);
    EXPECT_EQ(syntax::group_contents(source.view().subspan(1)).size(), 2u);
    EXPECT_THROW(syntax::group_contents(source.view()), syntax::Abort);
    const SpanRange range = syntax::span_range(source.view().subspan(1, 4));
    EXPECT_EQ(range.start, 1u);
    EXPECT_EQ(range.end, 4u);
    const SpanRange empty = syntax::span_range({});
    EXPECT_EQ(empty.start, call_site);
    EXPECT_EQ(empty.end, call_site);
}

TEST(Literals, NumbersForEmittedCode) {
    EXPECT_EQ(syntax::usize_literal(2), "2usize");
    EXPECT_EQ(syntax::usize_literal(0), "0usize");
    EXPECT_EQ(syntax::u8_literal(3), "3u8");
    EXPECT_EQ(syntax::u8_literal(255), "255u8");
    // Without a suffix the number can also name a tuple field, as in `self.0`.
    EXPECT_EQ(syntax::unsuffixed_literal(0), "0");
    EXPECT_EQ(syntax::unsuffixed_literal(17), "17");
}

TEST(Literals, StringsAreEscapedAndReadBack) {
    struct Case {
        std::string text;
        const char* literal;
    };
    const syntax::Vector<Case> cases = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"a\"b", R"("a\"b")"},
        {"back\\slash", R"("back\\slash")"},
        {"\n\t\r", R"("\n\t\r")"},
        {std::string("nul\0", 4), R"("nul\0")"},
        {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
        {"\xC2\x85", R"("\u{85}")"},
        {"it's", R"("it's")"},
        {"é 😀", R"("é 😀")"},
        {"bad \xFF", R"("bad \u{fffd}")"},
    };
    for (const Case& c : cases) {
        const std::string literal = syntax::string_literal(c.text);
        EXPECT_EQ(literal, c.literal);
        auto lexed = syntax::lex(literal);
        ASSERT_TRUE(lexed.ok()) << literal;
        ASSERT_EQ(lexed->tokens.size(), 1u);
        if (c.text.find('\xFF') != std::string::npos) continue;
        EXPECT_EQ(test_support::error_message(syntax::render(syntax::error_at(call_site, c.text))), c.text);
    }
}

TEST(Errors, RenderAsACompileErrorSpanningTheNode) {
    const TokenStream out = syntax::render(syntax::error_at(SpanRange{3, 8}, "derive(ULE) needs \"repr\""));
    EXPECT_TOKENS(out, R"(compile_error! { "derive(ULE) needs \"repr\"" })");
    ASSERT_EQ(out.size(), 5u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(out[i].span, 3u) << "token " << i;
    for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(out[i].span, 8u) << "token " << i;
    EXPECT_FALSE(out[1].joint());
    EXPECT_TRUE(out[2].is_open(Delimiter::Brace));
    EXPECT_EQ(test_support::error_message(out), "derive(ULE) needs \"repr\"");
}

// Each error stands between the pieces pushed around it; groups before and
// after it stay whole.
TEST(Errors, AnOutputRendersEachErrorAtItsPlace) {
    syntax::Output out(test_support::tokens("struct A { x: u8 }"));
    out.push(syntax::Result<TokenStream>(syntax::error_at(Span{1}, "first")));
    out.push(syntax::Result<TokenStream>(test_support::tokens("impl A {}")));
    out.push(syntax::error_at(Span{2}, "second"));
    const TokenStream rendered = syntax::render(std::move(out));
    EXPECT_TOKENS(rendered, R"(struct A { x: u8 } compile_error! { "first" } impl A {}
                               compile_error! { "second" })");
    EXPECT_TRUE(rendered.balanced());
    EXPECT_EQ(rendered[2].group_len, 5u);
    EXPECT_TOKENS(syntax::render(syntax::Output(test_support::tokens("fn f() {}"))), "fn f() {}");
}

TEST(Errors, AbortWithThrowsItsMessage) {
    try {
        syntax::abort_with("internal: fields checked before");
        // Reached only if `abort_with` returns. The test catches by hand because it also compares
        // the message, which `EXPECT_THROW` alone would not.
        FAIL() << "abort_with returned";
    } catch (const syntax::Abort& abort) {
        EXPECT_EQ(abort.message, "internal: fields checked before");
    }
}

TEST(Errors, ResultHoldsAValueOrAnError) {
    syntax::Result<int> value = 3;
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(*value, 3);
    syntax::Result<int> error = syntax::error_at(Span{4}, "nope");
    ASSERT_FALSE(error);
    EXPECT_EQ(error.error().message, "nope");
    // The error was made from a single span, which stands for a range that starts and ends there.
    EXPECT_EQ(error.error().span.end, 4u);
}

TEST(TestSupport, SameTokensReportsBothForms) {
    // The streams differ only at index 1, counted from 0, and the failure text must give that
    // place as well as both full forms.
    const ::testing::AssertionResult result = test_support::same_tokens(test_support::tokens("a + b"), "a - b");
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("token 1: got `+`, expected `-`"), std::string::npos) << message;
    EXPECT_NE(message.find("actual:   a + b"), std::string::npos) << message;
    EXPECT_NE(message.find("expected: a - b"), std::string::npos) << message;
    EXPECT_FALSE(test_support::same_tokens(test_support::tokens("(a)"), "[a]"));
    EXPECT_FALSE(test_support::same_tokens(test_support::tokens("a"), "a b"));
    EXPECT_TRUE(test_support::same_tokens(test_support::tokens("a::b"), "a :: b"));
    // Equality ignores whether puncts are joint, so `::` equals `: :`. A test that cares about
    // spacing has to ask `joint()` itself, as several above do.
    EXPECT_TRUE(test_support::same_tokens(test_support::tokens("a::b"), "a : : b"));
}

TEST(TestSupport, ErrorMessageIsEmptyWithoutACompileError) {
    // The name alone does not make an error: without the `!` it is no macro call, and the result
    // is empty as for any other tokens.
    EXPECT_EQ(test_support::error_message(test_support::tokens("compile_error (x)")), "");
    EXPECT_EQ(test_support::error_message(test_support::tokens("a b")), "");
}

}  // namespace
