#include "support/test_support.h"

#include <algorithm>

#include "syntax/lexer.h"
#include "syntax/parser.h"
#include "syntax/printer.h"
#include "syntax/utf8.h"
#include "syntax/vector.h"
#include "syntax/optional.h"

namespace test_support {
namespace {

using syntax::Token;
using syntax::TokenKind;
using syntax::TokenStream;
using syntax::TokenView;

// The caller must pass a hex digit. Setting bit 0x20 folds upper case to lower, so `F` becomes `f`
// and gives 15.
unsigned hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// The value of a (raw or escaped) string literal's text; the lexer has
// validated it, so this does not check.
std::string unescape_string(std::string_view text) {
    if (text.starts_with('r')) {
        // The opening quote's index less one is the number of hashes. For `r##"a"#b"##` the quotes
        // found are at 3 and 8, so hashes is 2 and the substring takes 4 characters from index 4:
        // `a"#b`. Searching from the back skips the inner quote.
        const std::size_t hashes = text.find('"') - 1;
        return std::string(text.substr(hashes + 2, text.rfind('"') - hashes - 2));
    }
    const std::size_t begin = text.find('"') + 1;
    const std::size_t end = text.rfind('"');
    std::string out;
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        const char e = text[++i];
        switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '0': out += '\0'; break;
            case 'x':
                // `\x41` gives 4 * 16 + 1 = 65, the letter `A`.
                out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
                i += 2;
                break;
            case 'u': {
                char32_t code_point = 0;
                for (i += 2; text[i] != '}'; ++i)
                    if (text[i] != '_') code_point = code_point * 16 + hex_digit(text[i]);
                syntax::utf8::encode(code_point, out);
                break;
            }
            case '\n':
                // A backslash before a line break drops the break and the whitespace after it.
                // Looking one ahead leaves i on the last skipped character, ready for the outer
                // increment.
                while (i + 1 < end && (text[i + 1] == ' ' || text[i + 1] == '\t' || text[i + 1] == '\n' ||
                                       text[i + 1] == '\r'))
                    ++i;
                break;
            default: out += e;  // \\ \' \"
        }
    }
    return out;
}

// Invisible groups have no text, so the Rust an expected output is written
// in cannot show them: they are compared by their contents.
syntax::Vector<Token> visible_tokens(TokenView tokens) {
    syntax::Vector<Token> out;
    for (const Token& token : tokens)
        if (!((token.is_open() || token.is_close()) && token.delimiter() == syntax::Delimiter::None))
            out.push_back(token);
    return out;
}

// Leaves out aux, group_len and span, so `::` equals `: :`. The group_len of a kept token still
// comes from the unfiltered stream and would be misleading here.
bool same_token(const Token& a, const Token& b) {
    if (a.kind != b.kind) return false;
    if (a.is_open() || a.is_close()) return a.delimiter() == b.delimiter();
    return a.text == b.text;
}

std::string describe(const syntax::Vector<Token>& tokens, std::size_t i) {
    if (i >= tokens.size()) return "end of tokens";
    return "`" + syntax::to_compact(TokenView(&tokens[i], 1)) + "`";
}

}  // namespace

std::string headline(std::string_view message) {
    // A marker that is absent gives npos, the largest value, so min picks the earlier one present.
    // With neither, the whole message is returned.
    std::size_t end = std::min(message.find("\nhelp: "), message.find("\nnote: "));
    return std::string(message.substr(0, end));
}

TokenStream tokens(std::string_view source) {
    auto lexed = syntax::lex(source, true);
    if (!lexed) {
        ADD_FAILURE() << "does not lex: " << lexed.error().message << "\n  source: " << source;
        return {};
    }
    return std::move(lexed->tokens);
}

syntax::Item item(std::string_view source) {
    // If the source does not lex, tokens has already recorded that and the parser is given an
    // empty stream.
    const TokenStream input = tokens(source);
    auto parsed = syntax::parse_item(input.view());
    if (!parsed) {
        ADD_FAILURE() << "does not parse as an item: " << parsed.error().message << "\n  source: " << source;
        return {};
    }
    return std::move(parsed.value());
}

std::string compact(TokenView tokens) { return syntax::to_compact(tokens); }

namespace {

// `#[cfg(not(doc))]` (`doc` false) or `#[cfg(doc)]` at `tokens[i]`.
bool doc_cfg_at(TokenView tokens, std::size_t i, bool doc) {
    if (i + 1 >= tokens.size() || !tokens[i].is_punct('#') || !tokens[i + 1].is_open(syntax::Delimiter::Bracket)) {
        return false;
    }
    const std::string attr = syntax::to_compact(syntax::group_contents(tokens.subspan(i + 1)));
    return attr == (doc ? "cfg ( doc )" : "cfg ( not ( doc ) )");
}

// The end of the item at `i`, as the generators' items end: a `;`, or a
// body that no `;` follows, outside angle brackets and before any `=`.
std::size_t item_end(TokenView tokens, std::size_t i) {
    int angles = 0;
    bool value = false;
    while (i < tokens.size()) {
        const Token& token = tokens[i];
        if (token.is_open()) {
            const bool body = token.is_open(syntax::Delimiter::Brace) && angles == 0 && !value;
            i += token.group_len;
            if (body) return i < tokens.size() && tokens[i].is_punct(';') ? i + 1 : i;
            continue;
        }
        if (token.is_punct('<')) ++angles;
        if (token.is_punct('>') && angles > 0 && !syntax::is_arrow_tip(tokens, i)) --angles;
        if (token.is_punct('=') && angles == 0 && !syntax::puncts_at(tokens, i, "=>")) value = true;
        if (token.is_punct(';') && angles == 0) return i + 1;
        ++i;
    }
    return i;
}

TokenStream doc_part(const TokenStream& output, bool doc) {
    TokenView tokens = output.view();
    TokenStream out;
    std::size_t i = 0;
    while (i < tokens.size()) {
        const std::size_t item = i + 1 < tokens.size() && tokens[i + 1].is_open() ? i + 1 + tokens[i + 1].group_len : i;
        if (doc_cfg_at(tokens, i, !doc)) {
            i = item_end(tokens, item);
        } else if (doc_cfg_at(tokens, i, doc)) {
            const std::size_t end = item_end(tokens, item);
            out.append(tokens.subspan(item, end - item));
            i = end;
        } else {
            const std::size_t end = tokens[i].is_open() ? i + tokens[i].group_len : i + 1;
            if (!doc) out.append(tokens.subspan(i, end - i));
            i = end;
        }
    }
    return out;
}

}  // namespace

TokenStream as_built(const TokenStream& output) { return doc_part(output, false); }
TokenStream as_documented(const TokenStream& output) { return doc_part(output, true); }

::testing::AssertionResult same_tokens(const TokenStream& actual, std::string_view expected_rust) {
    auto lexed = syntax::lex(expected_rust);
    if (!lexed)
        return ::testing::AssertionFailure() << "the expected Rust does not lex: " << lexed.error().message
                                             << "\n  expected: " << expected_rust;
    const syntax::Vector<Token> got = visible_tokens(actual.view());
    const syntax::Vector<Token> want = visible_tokens(lexed->tokens.view());
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && same_token(got[i], want[i])) ++i;
    if (i == got.size() && i == want.size()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "tokens differ at token " << i << ": got " << describe(got, i)
                                         << ", expected " << describe(want, i)
                                         << "\n  actual:   " << syntax::to_compact(got)
                                         << "\n  expected: " << syntax::to_compact(want);
}

std::string error_message(const TokenStream& tokens) {
    const TokenView view = tokens.view();
    // Writing the bound as i + 2 avoids unsigned underflow for streams shorter than three tokens.
    for (std::size_t i = 0; i + 2 < view.size(); ++i) {
        if (!view[i].is_ident("compile_error") || !view[i + 1].is_punct('!') || !view[i + 2].is_open()) continue;
        // The view starts at the opening token. Only the first matching call is examined, and its
        // first literal is the message. An empty result can mean no call, no literal or an empty
        // message.
        for (const Token& token : syntax::group_contents(view.subspan(i + 2)))
            if (token.is_literal()) return unescape_string(token.text);
        return "";
    }
    return "";
}

TokenStream generated(syntax::Result<TokenStream> result) {
    if (!result) {
        ADD_FAILURE() << "unexpected error: " << result.error().message;
        return {};
    }
    return std::move(result.value());
}

syntax::Token ident(const char* name) {
    Token token;
    token.kind = TokenKind::Ident;
    token.text = name;
    return token;
}

std::string normalized(std::string_view rust) { return compact(tokens(rust)); }

bool contains(const TokenStream& output, std::string_view piece) {
    // Both sides are in compact form, so spacing in the piece does not matter. The match is on
    // text and not on token borders, and an empty piece is always found.
    return compact(output).find(normalized(piece)) != std::string::npos;
}

std::string error_points_at(std::string_view source, const TokenStream& output) {
    syntax::Optional<syntax::SpanRange> span;
    for (std::size_t i = 0; i < output.size() && !span; ++i) {
        if (!output[i].is_ident("compile_error")) continue;
        for (std::size_t j = i; j < output.size(); ++j) {
            if (output[j].is_literal()) {
                span = syntax::SpanRange{output[i].span, output[j].span};
                break;
            }
        }
    }
    if (!span) return "<no error>";
    TokenStream lexed = tokens(source);
    if (span->start == syntax::call_site) return "<call site>";
    if (span->end < span->start || span->end >= lexed.size()) return "<bad span>";
    return compact(lexed.view().subspan(span->start, span->end - span->start + 1));
}

}  // namespace test_support
