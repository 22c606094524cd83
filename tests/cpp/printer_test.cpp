#include "syntax/printer.h"

#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/vector.h"

namespace {

using syntax::Delimiter;
using syntax::lex;
using syntax::Spacing;
using syntax::to_compact;
using syntax::to_source;
using syntax::Token;
using syntax::TokenStream;
using syntax::TokenView;

// Everything the round trip must keep, one token a line, so that a failure
// shows where the streams part.
std::string dump(TokenView tokens) {
    std::string out;
    for (const Token& token : tokens) {
        // The numeric value of the kind indexes this string, so its letters must stay in the
        // enum's order: value 0 prints `I`, value 4 prints `)`. Spans are left out of the dump, so
        // a difference in spans alone does not fail a comparison.
        out += "IPL()"[static_cast<int>(token.kind)];
        out += ' ';
        out += std::to_string(token.aux);
        out += ' ';
        out += token.text;
        if (token.is_open()) out += " len " + std::to_string(token.group_len);
        out += '\n';
    }
    return out;
}

// EXPECT_TRUE does not end the test, so after a failed lex the caller carries on with an empty
// stream and may report a second mismatch. Look at the first failure.
TokenStream lex_ok(std::string_view source) {
    auto lexed = lex(source);
    EXPECT_TRUE(lexed.ok()) << source << "\n" << (lexed ? "" : lexed.error().message);
    return lexed ? lexed->tokens : TokenStream{};
}

// Real Rust, covering every literal form and the spacing that matters.
const char* const round_trip_snippets[] = {
    R"(#[derive(Clone, Copy)] #[repr(C, packed)] pub struct Foo<'a, T: ?Sized + 'a> where T: Copy { pub a: u8, b: &'a T, }
)",
    R"(impl<T> ::core::cmp::PartialOrd for FooULE<T> { fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> { Some(self.cmp(other)) } })",
    R"(unsafe impl tessom::ule::ULE for X { fn validate_bytes(bytes: &[u8]) -> Result<(), tessom::ule::UleError> {
        if bytes.len() % 4usize != 0 { return Err(tessom::ule::UleError::length::<Self>(bytes.len())); }
        for chunk in bytes.chunks_exact(4usize) { let _ = chunk; }
        Ok(())
    } })",
    R"(let s = "str \" \\ \n \u{1F600}"; let r = r#"raw "q""#; let rr = r##"a"#b"##; let b = b"by\xff"; let br = br"raw";)",
    R"(let c = c"cstr"; let cr = cr#"x"#; let ch = 'a'; let e = '\''; let u = '\u{e9}'; let by = b'\n'; let q = '"';)",
    R"(let n = [0, 42, 1_000, 0x1F, 0o17, 0b1010, 3u8, 2usize, 1.0, 1e10, 2.5E-3f64, 1f32, 7i128, "s"suffix];)",
    R"(let f = 1.; let g = x.0.1; let h = 1..2; let i = ..=5; let j = a.. b; let k = 1.0.max(2.0); let l = t.0 .1;)",
    R"('outer: loop { 'inner: while x { break 'outer; continue 'inner; } } fn l<'r#a>(x: &'r#a u8) {})",
    R"(a: :b; ::c; a::b::<C>::d(); <T as Trait>::X; x: ::y::Z)",
    R"(x += 1; y -= 2; z <<= 3; w >>= 4; a && b || !c; a != b && a >= b && a <= c; p -> q => r; x?; &&x; &mut *y;)",
    R"(|x| x + 1; |a, b| -> u8 { a | b }; move || {}; a / *b; a/-1; x * /* c */ y;)",
    R"(macro_rules! m { ($x:expr, $($y:tt),*) => { $x + $crate::f($($y),*) }; } m!(1, 2, 3); vec![0; 4];)",
    R"(#![allow(dead_code)] /// outer doc
    //! inner doc
    /** block doc */ struct D; /*! inner block */ //// not doc
    /* plain /* nested */ */)",
    R"(match x { Some(ref v @ 1..=5) => v, None | Some(_) => 0, } if let Ok(r#type) = y {} else {})",
    R"(enum E { A = 1, B(u8, u16), C { x: [u8; 4] } } type F = fn(u8) -> !; type G = dyn for<'a> Fn(&'a u8) + Send;)",
    R"(const X: usize = core::mem::size_of::<u32>() * 2 - -1; static Y: &str = "héllo"; let é = Σ + _x;)",
    R"(x.f().g()?.h[0].0 .1; self.0; (1,).0; a<b; c>d; e<-f; g>=h;)",
    R"(#[doc = "x"] #[cfg(any(unix, windows))] fn f() -> impl Iterator<Item = Vec<Vec<u8>>> { core::iter::empty() })",
};

// The parameter is one snippet's source text. Both tests below run for each entry of
// round_trip_snippets.
class RoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(RoundTrip, PlainTextLexesBackToTheSameTokens) {
    const TokenStream original = lex_ok(GetParam());
    const std::string text = to_source(original.view());
    auto again = lex(text);
    // ASSERT rather than EXPECT, because the next line dereferences `again` and must not run when
    // the printed text fails to lex.
    ASSERT_TRUE(again.ok()) << again.error().message << "\ntext: " << text;
    EXPECT_EQ(dump(again->tokens.view()), dump(original.view())) << "text: " << text;
}

TEST_P(RoundTrip, PrettyTextLexesBackToTheSameTokens) {
    const TokenStream original = lex_ok(GetParam());
    // The `true` turns on pretty mode. Added line breaks and indentation may change the text but
    // not the dump, which includes each token's aux value and the length of each group.
    const std::string text = to_source(original.view(), true);
    auto again = lex(text);
    ASSERT_TRUE(again.ok()) << again.error().message << "\ntext:\n" << text;
    EXPECT_EQ(dump(again->tokens.view()), dump(original.view())) << "text:\n" << text;
}

// A snippet added to the array is picked up here without further registration.
INSTANTIATE_TEST_SUITE_P(RealRust, RoundTrip, ::testing::ValuesIn(round_trip_snippets));

TEST(Printer, SpacingKeepsPunctsApartOrTogether) {
    struct Case {
        const char* source;
        const char* printed;
    };
    const syntax::Vector<Case> cases = {
        {"a: :b", "a: : b"},
        {"a::b", "a::b"},
        {"&'a T", "&'a T"},
        {"x -> y", "x -> y"},
        {"x.0.1", "x.0 .1"},
        {"r #x", "r #x"},
        {"b 'x'", "b 'x'"},
        {"1 .max", "1 .max"},
        {"f(a, b)", "f(a, b)"},
        {"# [doc]", "#[doc]"},
        {"vec ! [1]", "vec![1]"},
        {"a / / b", "a / / b"},
        {"{}", "{}"},
        {"{ x }", "{ x }"},
    };
    for (const Case& c : cases) EXPECT_EQ(to_source(lex_ok(c.source).view()), c.printed) << c.source;
}

TEST(Printer, PrettyModeBreaksLinesAndIndentsBlocks) {
    // The source has no line breaks, so the whole layout below comes from the tokens.
    const TokenStream tokens = lex_ok(
        "#[inline] impl A { const N: usize = 1; fn f(&self, x: [u8; 4]) -> u8 { let y = x[0]; if y > 1 { y } "
        "else { 0 } } } struct S { a: u8, b: u16 }");
    // A `;` or `,` ends a line directly inside braces, but not inside `[u8; 4]` or the parameter
    // list. `else` stays on the line of the closing brace, and the last field gets no comma added.
    // The text ends with a newline.
    EXPECT_EQ(to_source(tokens.view(), true),
              "#[inline]\n"
              "impl A {\n"
              "    const N: usize = 1;\n"
              "    fn f(&self, x: [u8; 4]) -> u8 {\n"
              "        let y = x[0];\n"
              "        if y > 1 {\n"
              "            y\n"
              "        } else {\n"
              "            0\n"
              "        }\n"
              "    }\n"
              "}\n"
              "struct S {\n"
              "    a: u8,\n"
              "    b: u16\n"
              "}\n");
}

TEST(Printer, PrettyModeNeverBreaksAJointPunct) {
    // `;#` is Joint: a line break there would make it Alone.
    const TokenStream tokens = lex_ok("{ a;#[x] b }");
    const std::string text = to_source(tokens.view(), true);
    // Checks the text directly; the dump comparison after it then shows that the tokens survive as
    // well.
    EXPECT_NE(text.find(";#"), std::string::npos) << text;
    EXPECT_EQ(dump(lex_ok(text).view()), dump(tokens.view()));
}

TEST(Printer, RenderedErrorReadsAsACompileErrorCall) {
    const TokenStream rendered = syntax::render(syntax::error_at(syntax::Span{3}, "bad \"x\""));
    EXPECT_EQ(to_source(rendered.view()), R"(compile_error! { "bad \"x\"" })");
}

TEST(Printer, GeneratedStreamsPrintTheirJointRuns) {
    TokenStream tokens;
    tokens.ident("a");
    // puncts yields a run that prints unbroken, whereas the two separate punct calls below use the
    // default spacing and print as `: :`.
    tokens.puncts("::");
    tokens.ident("b");
    tokens.punct(':');
    tokens.punct(':');
    tokens.ident("c");
    tokens.punct('\'', Spacing::Joint);
    tokens.ident("d");
    tokens.punct('\'');  // Alone, yet `' e` would not lex
    tokens.ident("e");
    EXPECT_EQ(to_source(tokens.view()), "a::b: : c 'd 'e");
}

TEST(Printer, InvisibleGroupsPrintTheirContents) {
    TokenStream inner = lex_ok("u8 + 1");
    TokenStream tokens;
    tokens.ident("x");
    // A None group prints no delimiters, so its borders are lost in the text: lexing `x u8 + 1;`
    // gives a flat stream. same_tokens still accepts it because it skips such groups on both
    // sides.
    tokens.group(Delimiter::None, inner);
    tokens.punct(';');
    EXPECT_EQ(to_source(tokens.view()), "x u8 + 1;");
    EXPECT_EQ(to_compact(tokens.view()), "x u8 + 1 ;");
    EXPECT_TRUE(test_support::same_tokens(tokens, "x u8 + 1;"));
}

TEST(Printer, CompactSeparatesEveryTokenBySingleSpaces) {
    struct Case {
        const char* source;
        const char* compact;
    };
    const syntax::Vector<Case> cases = {
        {"::core::mem::size_of::<u8>()", ": : core : : mem : : size_of : : < u8 > ( )"},
        {"fn f(x: &'a [u8]) {}", "fn f ( x : & ' a [ u8 ] ) { }"},
        {"\"a b\"", "\"a b\""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(to_compact(lex_ok(c.source).view()), c.compact) << c.source;
}

}  // namespace
