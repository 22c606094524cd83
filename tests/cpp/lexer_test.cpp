#include "syntax/lexer.h"

#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "syntax/printer.h"
#include "syntax/vector.h"

namespace {

using syntax::Delimiter;
using syntax::lex;
using syntax::Spacing;
using syntax::Token;
using syntax::TokenKind;
using syntax::TokenView;

// A failed lex is reported with its source and error, and an empty stream is returned. A test that
// goes on to index tokens therefore has to assert their number first.
syntax::TokenStream lex_ok(std::string_view source) {
    auto lexed = lex(source);
    EXPECT_TRUE(lexed.ok()) << "source: " << source << "\nerror: " << (lexed ? "" : lexed.error().message);
    return lexed ? lexed->tokens : syntax::TokenStream{};
}

// One letter a token: Ident, Punct, Literal, Open, Close.
std::string kinds(TokenView tokens) {
    // The kind's numeric value picks the letter, so the string depends on the enumerators' order.
    // Reordering TokenKind would change the letters without a compile error.
    std::string out;
    for (const Token& token : tokens) out += "IPL()"[static_cast<int>(token.kind)];
    return out;
}

// One letter a punct: Joint or Alone.
std::string spacings(TokenView tokens) {
    std::string out;
    for (const Token& token : tokens)
        if (token.is_punct()) out += token.joint() ? 'J' : 'A';
    return out;
}

// --- literals ---

class WholeLiteral : public ::testing::TestWithParam<const char*> {};

// The token keeps the literal exactly as written, with quotes, prefix, escapes and suffix; nothing
// is unescaped or normalized at this stage.
TEST_P(WholeLiteral, LexesAsOneLiteralWithItsSourceText) {
    const std::string source = GetParam();
    const auto tokens = lex_ok(source);
    ASSERT_EQ(tokens.size(), 1u) << test_support::compact(tokens);
    EXPECT_EQ(tokens[0].kind, TokenKind::Literal);
    EXPECT_EQ(tokens[0].text, source);
}

// Some forms are here because they could end too early. In `r##"a"#b"##` the inner `"#` has one
// hash where two are needed, so the string runs on. `1.` keeps its dot because nothing follows it,
// while `1.foo` further down gives the dot up. `0b1e3` has to stay a single token although `e3` is
// not made of binary digits.
INSTANTIATE_TEST_SUITE_P(
    EveryForm, WholeLiteral,
    ::testing::Values(
        // strings
        R"("")", R"("abc")", R"("a\"b")", R"("\n\t\r\0\\\'\"")", R"("\x7f\x00")", R"("\u{1F600}")",
        R"("\u{10_FFFF}")", R"("\u{e9}")", "\"line \\\n    continued\"", "\"multi\nline\"", "\"crlf\r\n\"",
        R"("héllo 😀")",
        // raw strings
        R"(r"raw \n")", R"(r#"has "quote""#)", R"(r##"a"#b"##)", R"(r"")", R"(r#""#)",
        // byte and C strings
        R"(b"bytes\xff\0")", R"(br"raw bytes")", R"(br#"x"y"#)", R"(c"cstr")", R"(c"\u{e9}\xff")",
        R"(c"é")", R"(cr"raw c")", R"(cr#"x"#)",
        // chars and bytes
        "'a'", R"('\n')", R"('\'')", R"('"')", R"('\u{1F600}')", "'é'", "'😀'", "' '", R"('\\')",
        R"('\x41')", "b'a'", R"(b'\xff')", R"(b'\'')", R"(b'\0')",
        // integers
        "0", "42", "1_000", "0x1F", "0xdead_BEEF", "0o17", "0b1010", "0b_1", "3u8", "2usize", "0xffu32",
        "1i128", "0b1e3",
        // floats
        "1.0", "1.", "1e10", "1E+3", "1e-3", "2.5E-3f64", "1_0.5_0", "1f32", "1.0e5_f32", "1e_3",
        // suffixes on every form
        R"("suffix"sfx)", "'c'suffix", R"(b"x"_y)", R"(r"x"q)", "1.5suffix"));

TEST(Lexer, StringLiteralsUnescapeToTheirValue) {
    struct Case {
        const char* source;
        const char* value;
    };
    const syntax::Vector<Case> cases = {
        {R"("a\"b")", "a\"b"},          {R"("\n\t\\")", "\n\t\\"},    {R"("\u{e9}")", "é"},
        {R"("\x41")", "A"},             {"\"a\\\n    b\"", "ab"},     {R"(r#"x "y""#)", "x \"y\""},
    };
    for (const Case& c : cases) {
        syntax::TokenStream call;
        call.ident("compile_error");
        call.punct('!');
        call.group(Delimiter::Brace, lex_ok(c.source));
        EXPECT_EQ(test_support::error_message(call), c.value) << c.source;
    }
}

// --- token boundaries ---

struct Boundaries {
    const char* source;
    const char* compact;
    const char* kinds;
};

class TokenBoundaries : public ::testing::TestWithParam<Boundaries> {};

// The two comparisons complement each other: the compact text shows where the source was cut, and
// the kinds show what each piece was taken for, such as `'a` being a punct and an identifier while
// `'a'` is one literal.
TEST_P(TokenBoundaries, SplitAsTheCompilerDoes) {
    const auto tokens = lex_ok(GetParam().source);
    EXPECT_EQ(test_support::compact(tokens), GetParam().compact);
    EXPECT_EQ(kinds(tokens.view()), GetParam().kinds);
}

// Whether a dot belongs to a number depends on both sides of it. In `1..2` the next character is
// another dot, so the literal ends at `1`; in `1.0.foo()` one fraction is taken and the second dot
// stands alone. After a field access dot the digits are an index, so `x.0.1` gives `0` and `1` and
// not the float `0.1`.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenBoundaries,
    ::testing::Values(
        // ranges and field access do not swallow dots into floats
        Boundaries{"1..2", "1 . . 2", "LPPL"}, Boundaries{"1..=2", "1 . . = 2", "LPPPL"},
        Boundaries{"x.0.1", "x . 0 . 1", "IPLPL"}, Boundaries{"x.0 .1", "x . 0 . 1", "IPLPL"},
        Boundaries{"1.foo", "1 . foo", "LPI"}, Boundaries{"1._x", "1 . _x", "LPI"},
        Boundaries{"1.0.foo()", "1.0 . foo ( )", "LPI()"}, Boundaries{"a..1.5", "a . . 1.5", "IPPL"},
        Boundaries{"t.0.e1", "t . 0 . e1", "IPLPI"},
        // identifiers
        Boundaries{"r#type r#fn", "r#type r#fn", "II"}, Boundaries{"héllo Σx _ _x", "héllo Σx _ _x", "IIII"},
        Boundaries{"b br c cr r", "b br c cr r", "IIIII"}, Boundaries{"self::x", "self : : x", "IPPI"},
        Boundaries{"$crate", "$ crate", "PI"},
        // lifetimes, labels and chars
        Boundaries{"'a", "' a", "PI"}, Boundaries{"'static", "' static", "PI"}, Boundaries{"'r#a", "' r#a", "PI"},
        Boundaries{"&'a T", "& ' a T", "PPII"}, Boundaries{"'a: loop {}", "' a : loop { }", "PIPI()"},
        Boundaries{"'a'", "'a'", "L"}, Boundaries{"<'a, 'b'>", "< ' a , 'b' >", "PPIPLP"},
        Boundaries{"f('x', 'y)", "f ( 'x' , ' y )", "I(LPPI)"},
        // literal suffixes and prefixes
        Boundaries{"1u8+2", "1u8 + 2", "LPL"}, Boundaries{"b'x' b\"y\"", "b'x' b\"y\"", "LL"},
        Boundaries{"x+\"a\"", "x + \"a\"", "IPL"},
        // white space and comments separate tokens
        Boundaries{"a/*x*/b", "a b", "II"}, Boundaries{"a//x\nb", "a b", "II"},
        Boundaries{"a\u00a0b", "a\u00a0b", "I"}, Boundaries{"a\u2028b", "a b", "II"},
        Boundaries{"\xEF\xBB\xBF" "a", "a", "I"}));

// --- spacing ---

struct SpacingCase {
    const char* source;
    const char* spacing;  // one letter a punct
};

// Spacing tells a consumer whether neighbouring puncts can form one operator, so it has to reflect
// what directly follows in the source, not merely the next token.
class PunctSpacing : public ::testing::TestWithParam<SpacingCase> {};

TEST_P(PunctSpacing, JointWhenTheNextTokenIsAPunctWithNothingBetween) {
    EXPECT_EQ(spacings(lex_ok(GetParam().source).view()), GetParam().spacing) << GetParam().source;
}

// White space or a comment between two puncts breaks the joint: `a.. =b` gives J, A, A. A
// delimiter or a literal is not a punct, so `#[a]` and `&'a'` give A. The quote of a lifetime is
// the exception, joint although a name follows it. The last punct of a source has nothing after it
// and is alone, as in `@#~^%|`.
INSTANTIATE_TEST_SUITE_P(
    Cases, PunctSpacing,
    ::testing::Values(SpacingCase{"->", "JA"}, SpacingCase{"::", "JA"}, SpacingCase{"a: :b", "AA"},
                      SpacingCase{"a::b", "JA"}, SpacingCase{"'a", "J"}, SpacingCase{"&'a", "JJ"},
                      SpacingCase{"&'a'", "A"}, SpacingCase{"+=", "JA"}, SpacingCase{"a + = b", "AA"},
                      SpacingCase{"x+(y)", "A"}, SpacingCase{"+/*c*/+", "AA"}, SpacingCase{"+//c\n+", "AA"},
                      SpacingCase{"a.. =b", "JAA"}, SpacingCase{"<<=", "JJA"}, SpacingCase{"x?;", "JA"},
                      SpacingCase{"#![a]", "JA"}, SpacingCase{"#[a]", "A"}, SpacingCase{"=>", "JA"},
                      SpacingCase{"-1", "A"}, SpacingCase{"a ,b", "A"}, SpacingCase{"$x", "A"},
                      SpacingCase{"@#~^%|", "JJJJJA"}));

// --- doc comments ---

struct DocCase {
    const char* source;
    const char* compact;
};

class DocComments : public ::testing::TestWithParam<DocCase> {};

TEST_P(DocComments, BecomeDocAttributes) {
    EXPECT_EQ(test_support::compact(lex_ok(GetParam().source)), GetParam().compact) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocComments,
    ::testing::Values(
        DocCase{"/// hi", R"(# [ doc = " hi" ])"}, DocCase{"///hi\nx", R"(# [ doc = "hi" ] x)"},
        DocCase{"///", R"(# [ doc = "" ])"}, DocCase{"/// a\r\n", R"(# [ doc = " a" ])"},
        DocCase{"//! inner", R"(# ! [ doc = " inner" ])"}, DocCase{"/** block */", R"(# [ doc = " block " ])"},
        DocCase{"/*! in */", R"(# ! [ doc = " in " ])"}, DocCase{"/** a\n b */", R"(# [ doc = " a\n b " ])"},
        DocCase{R"(/// say "x" \ y)", R"(# [ doc = " say \"x\" \\ y" ])"},
        DocCase{"/**\tt */", R"(# [ doc = "\tt " ])"}, DocCase{"/** /* nested */ */", R"(# [ doc = " /* nested */ " ])"},
        // ordinary comments
        DocCase{"//// not doc", ""}, DocCase{"/***/", ""}, DocCase{"/**/", ""}, DocCase{"/*** x */", ""},
        DocCase{"// plain", ""}, DocCase{"/* a /* b */ c */", ""}, DocCase{"a /* x /* y */ z */ b", "a b"}));

TEST(Lexer, DocAttributeTokensTakeTheCommentsPosition) {
    auto lexed = lex("x\n  /// d\ny", true);
    ASSERT_TRUE(lexed.ok());
    const auto& tokens = lexed->tokens;
    // The comment turns into six tokens, `#`, `[`, `doc`, `=`, the string and `]`, which take
    // indices 1 to 6 between `x` and `y`.
    ASSERT_EQ(tokens.size(), 8u);
    for (std::size_t i = 1; i < 7; ++i) {
        // The position is looked up through the token's span and not through `i`, so the check
        // holds whether or not the six tokens share an entry.
        const syntax::SourcePos pos = lexed->positions[tokens[i].span];
        EXPECT_EQ(pos.line, 2u);
        EXPECT_EQ(pos.column, 3u);
    }
    EXPECT_EQ(tokens[0].span, 0u);
    EXPECT_EQ(lexed->positions[tokens[7].span].line, 3u);
}

// --- groups ---

TEST(Lexer, GroupsKnowTheirLength) {
    const auto tokens = lex_ok("f(a, [b], {c {}})");
    ASSERT_EQ(kinds(tokens.view()), "I(IP(I)P(I()))");
    // The length counts from the opening token through its closing one, both included. The outer
    // group runs from index 1 to 13, hence 13, and the empty `{}` at index 10 is 2. Adding it to
    // the index of an Open token therefore leads just past the group.
    EXPECT_EQ(tokens[1].group_len, 13u);
    EXPECT_EQ(tokens[1].delimiter(), Delimiter::Parenthesis);
    EXPECT_EQ(tokens[4].group_len, 3u);
    EXPECT_EQ(tokens[4].delimiter(), Delimiter::Bracket);
    EXPECT_EQ(tokens[8].group_len, 5u);
    EXPECT_EQ(tokens[8].delimiter(), Delimiter::Brace);
    EXPECT_EQ(tokens[10].group_len, 2u);
    EXPECT_EQ(tokens[13].delimiter(), Delimiter::Parenthesis);
}

// A lexer that called itself for each group would risk running out of stack at this depth. The
// first token's group is the whole stream, and the last opening parenthesis, at index 99999, holds
// only itself and its partner.
TEST(Lexer, DeepNestingNeedsNoRecursion) {
    const std::string source = std::string(100000, '(') + std::string(100000, ')');
    const auto tokens = lex_ok(source);
    ASSERT_EQ(tokens.size(), 200000u);
    EXPECT_EQ(tokens[0].group_len, 200000u);
    EXPECT_EQ(tokens[99999].group_len, 2u);
}

// --- positions ---

// Columns count characters, as the compiler's `file:line:col` does.
TEST(Lexer, RecordsLineAndCharacterColumnOfEveryToken) {
    auto lexed = lex("fn f\n  (x: 'a)\r\né y", true);
    ASSERT_TRUE(lexed.ok());
    struct Expected {
        const char* text;
        std::uint32_t line;
        std::uint32_t column;
    };
    const syntax::Vector<Expected> expected = {{"fn", 1, 1}, {"f", 1, 4}, {"", 2, 3},  {"x", 2, 4}, {":", 2, 5},
                                            {"'", 2, 7},  {"a", 2, 8}, {"", 2, 9},  {"é", 3, 1}, {"y", 3, 3}};
    const auto& tokens = lexed->tokens;
    ASSERT_EQ(tokens.size(), expected.size());
    ASSERT_EQ(lexed->positions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(tokens[i].text, expected[i].text);
        EXPECT_EQ(tokens[i].span, i);
        EXPECT_EQ(lexed->positions[i].line, expected[i].line) << "token " << i;
        EXPECT_EQ(lexed->positions[i].column, expected[i].column) << "token " << i;
    }
}

// Each expected column would be larger if bytes were counted. `Äö` before `Ñ` is two characters
// but four bytes, so a byte count gives 20 and not 18. On the second line the emoji and the `ü`
// inside the comment would move `z` from 13 to 17.
TEST(Lexer, ColumnsAfterMultiByteCharacters) {
    auto lexed = lex("enum E { Äö = 1, Ñ = 2, B }\n\"🦀\" /* ü */ z", true);
    ASSERT_TRUE(lexed.ok());
    const auto& tokens = lexed->tokens;
    auto column_of = [&](std::string_view text) {
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i].text == text) return lexed->positions[tokens[i].span].column;
        // Columns start at 1, so 0 cannot be mistaken for a real one, and a token that is not
        // found fails the comparison.
        return 0u;
    };
    EXPECT_EQ(column_of("Ñ"), 18u);
    EXPECT_EQ(column_of("B"), 25u);
    EXPECT_EQ(column_of("z"), 13u);
}

TEST(Lexer, WithoutPositionsEverySpanIsTheCallSite) {
    auto lexed = lex("a (b) 'c \"d\"");
    ASSERT_TRUE(lexed.ok());
    EXPECT_TRUE(lexed->positions.empty());
    for (const Token& token : lexed->tokens.tokens()) EXPECT_EQ(token.span, syntax::call_site);
    // The error path follows the same rule: with no positions recorded there is no index to
    // report, so the error points to the call site too.
    auto failed = lex("a )");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().span.start, syntax::call_site);
}

// --- errors ---

struct ErrorCase {
    const char* source;
    const char* message;
    // The span: the index the offending position takes among the recorded
    // positions (the tokens before it are numbered first); for an unclosed
    // delimiter, the index of its Open token.
    syntax::Span span;
};

class LexErrors : public ::testing::TestWithParam<ErrorCase> {};

// The error's range is a single point, so start and end have to be the same index.
TEST_P(LexErrors, ReportTheOffendingPosition) {
    const ErrorCase& c = GetParam();
    auto lexed = lex(c.source, true);
    ASSERT_FALSE(lexed.ok()) << c.source << " lexed as " << test_support::compact(lexed->tokens);
    EXPECT_EQ(lexed.error().message, c.message) << c.source;
    EXPECT_EQ(lexed.error().span.start, c.span) << c.source;
    EXPECT_EQ(lexed.error().span.end, c.span) << c.source;
}

// In `a ( b ]` three tokens are numbered 0 to 2, so the bad delimiter is 3. In `{ ( ) [ x` two
// groups are left open and the innermost, `[` at index 3, is the one reported. The invalid byte
// after `a` is still reported at 0, because the encoding is refused for the source as a whole
// before tokens are counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, LexErrors,
    ::testing::Values(
        ErrorCase{")", "unexpected closing delimiter: `)`", 0},
        ErrorCase{"a b }", "unexpected closing delimiter: `}`", 2},
        ErrorCase{"a ( b ]", "mismatched closing delimiter: `]`", 3},
        ErrorCase{"a ( b", "this file contains an unclosed delimiter", 1},
        ErrorCase{"{ ( ) [ x", "this file contains an unclosed delimiter", 3},
        ErrorCase{"x \"abc", "unterminated double quote string", 1},
        ErrorCase{"b\"abc", "unterminated double quote byte string", 0},
        ErrorCase{"c\"abc", "unterminated C string", 0},
        ErrorCase{"x \"\\q\"", "unknown character escape: `q`", 1},
        ErrorCase{"'\\u{110000}'", "invalid unicode character escape: must be at most 10FFFF", 0},
        ErrorCase{"\"\\u{D800}\"", "invalid unicode character escape: must not be a surrogate", 0},
        ErrorCase{"\"\\u{}\"", "empty unicode escape", 0},
        ErrorCase{"\"\\u{1234567}\"", "overlong unicode escape: must have at most 6 hex digits", 0},
        ErrorCase{"\"\\u41\"", "incorrect unicode escape sequence", 0},
        ErrorCase{"'\\u{41'", "unterminated unicode escape", 0},
        ErrorCase{"\"\\x80\"", "out of range hex escape: must be a character in the range [\\x00-\\x7f]", 0},
        ErrorCase{"\"\\x4\"", "numeric character escape is too short: `\\x` needs two hex digits", 0},
        ErrorCase{"b\"é\"", "non-ASCII character in byte string literal", 0},
        ErrorCase{"br\"é\"", "non-ASCII character in byte string literal", 0},
        ErrorCase{"b'é'", "non-ASCII character in byte literal", 0},
        ErrorCase{"b'\\u{41}'", "unicode escape in byte string", 0},
        ErrorCase{"c\"\\0\"", "null characters in C string literals are not supported", 0},
        ErrorCase{"c\"\\x00\"", "null characters in C string literals are not supported", 0},
        ErrorCase{"''", "empty character literal", 0},
        ErrorCase{"'ab'", "character literal may only contain one codepoint", 0},
        ErrorCase{"'\t'", "character constant must be escaped: `\\t`", 0},
        ErrorCase{"a '1", "lifetimes cannot start with a number", 1},
        ErrorCase{"'", "unterminated character literal", 0},
        ErrorCase{"'\\n", "unterminated character literal", 0},
        ErrorCase{"r#\"x", "unterminated raw string", 0},
        ErrorCase{"r##x", "found invalid character; only `#` is allowed in raw string delimitation: x", 0},
        ErrorCase{"0x", "no valid digits found for number", 0},
        ErrorCase{"0b102", "invalid digit for a base 2 literal", 0},
        ErrorCase{"0o8", "invalid digit for a base 8 literal", 0},
        ErrorCase{"x 1e", "expected at least one digit in exponent", 1},
        ErrorCase{"2.5e+f", "expected at least one digit in exponent", 0},
        ErrorCase{"a /* x", "unterminated block comment", 1},
        ErrorCase{"/* /* */", "unterminated block comment", 0},
        ErrorCase{"a ` b", "unknown start of token: `", 1},
        ErrorCase{"a \\ b", "unknown start of token: \\", 1},
        ErrorCase{"r#self", "`self` cannot be a raw identifier", 0},
        ErrorCase{"r#_", "`_` cannot be a raw identifier", 0},
        ErrorCase{"\"a\rb\"", "bare CR not allowed in string, use \\r instead", 0},
        ErrorCase{"a \xFF", "source is not valid UTF-8", 0}));

TEST(Lexer, ErrorSpanIndexesThePositionsAsTheyWouldHaveBeenRecorded) {
    // Three tokens on the first line; the stray `)` would be the fourth.
    const std::string source = "a b c\n    )";
    auto failed = lex(source, true);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().span.start, 3u);
    auto prefix = lex("a b c\n    x", true);
    ASSERT_TRUE(prefix.ok());
    EXPECT_EQ(prefix->positions[3].line, 2u);
    EXPECT_EQ(prefix->positions[3].column, 5u);
}

// `text` keeps the spelling that has to be printed again, while `ident_name` gives the bare name
// for comparing. `is_ident` accepts the raw spelling when asked for it in full.
TEST(Lexer, RawIdentifierNameDropsThePrefix) {
    const auto tokens = lex_ok("r#type plain");
    EXPECT_EQ(tokens[0].text, "r#type");
    EXPECT_EQ(tokens[0].ident_name(), "type");
    EXPECT_EQ(tokens[1].ident_name(), "plain");
    EXPECT_TRUE(tokens[0].is_ident("r#type"));
}

}  // namespace
