// Tokens as the compiler hands them over: a flat vector in which a group is
// an Open token, its contents, and a Close token. Puncts are single
// characters, as in the compiler's own token trees; multi-character
// operators are Joint puncts followed by their last character.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace syntax {

// A handle into the span table that the Rust side keeps; the core never sees
// a compiler object.
using Span = std::uint32_t;
inline constexpr Span call_site = 0xFFFFFFFFu;
// A handle with this bit set is the call site, shown where the token of the
// rest of the handle is: code the library emits about a user's type is
// reported at the type yet stays the macro's own code, for name resolution
// and for the lints that leave macro output alone.
inline constexpr Span located_flag = 0x80000000u;
inline constexpr Span located_at(Span span) { return span == call_site ? call_site : (span | located_flag); }
// The token a span is shown at.
inline constexpr Span location_of(Span span) { return span == call_site ? call_site : (span & ~located_flag); }

// What the compiler underlines: from the first token of a node to its last.
struct SpanRange {
    Span start = call_site;
    Span end = call_site;
};

enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Open, Close };
enum class Delimiter : std::uint8_t { Parenthesis, Bracket, Brace, None };
enum class Spacing : std::uint8_t { Alone, Joint };

struct Token {
    TokenKind kind = TokenKind::Ident;
    // Punct: a Spacing; Open and Close: a Delimiter.
    std::uint8_t aux = 0;
    Span span = call_site;
    // Open: number of tokens up to and including its Close, so a group can be
    // skipped in one step. Kept by TokenStream.
    std::uint32_t group_len = 0;
    // Ident: the name, `r#` included for a raw identifier. Punct: the
    // character. Literal: its source text. Open and Close: empty.
    std::string text;

    bool is_ident() const { return kind == TokenKind::Ident; }
    bool is_ident(std::string_view name) const { return kind == TokenKind::Ident && text == name; }
    bool is_punct() const { return kind == TokenKind::Punct; }
    bool is_punct(char c) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == c; }
    bool is_literal() const { return kind == TokenKind::Literal; }
    bool is_open() const { return kind == TokenKind::Open; }
    bool is_open(Delimiter d) const { return kind == TokenKind::Open && delimiter() == d; }
    bool is_close() const { return kind == TokenKind::Close; }
    Delimiter delimiter() const { return static_cast<Delimiter>(aux); }
    Spacing spacing() const { return static_cast<Spacing>(aux); }
    bool joint() const { return kind == TokenKind::Punct && spacing() == Spacing::Joint; }
    // The identifier without a raw prefix: what name comparisons look at.
    std::string_view ident_name() const;
};

using TokenView = std::span<const Token>;

// The characters a Punct token may hold, as the compiler defines them.
bool is_punct_char(char c);

// Tokens of a group's contents: `view` must start at an Open token.
TokenView group_contents(TokenView view);
// The whole group starting at `view[0]`, Open and Close included.
TokenView whole_group(TokenView view);
// From the first token's span to the last's; call_site for no tokens.
SpanRange span_range(TokenView view);

class TokenStream {
public:
    TokenStream() = default;

    void ident(std::string_view name, Span span = call_site);
    void punct(char c, Spacing spacing = Spacing::Alone, Span span = call_site);
    // A run such as "::" or "->": every character but the last is Joint.
    void puncts(std::string_view chars, Span span = call_site);
    void literal(std::string_view text, Span span = call_site);
    void open(Delimiter delimiter, Span span = call_site);
    // Closes the innermost open group; aborts if none is open.
    void close();
    void group(Delimiter delimiter, const TokenStream& contents, Span span = call_site);

    // Appends whole groups only: `view` must be balanced.
    void append(TokenView view);
    void append(const TokenStream& other) { append(other.view()); }
    void push(const Token& token);

    TokenView view() const { return tokens_; }
    const std::vector<Token>& tokens() const { return tokens_; }
    std::size_t size() const { return tokens_.size(); }
    bool empty() const { return tokens_.empty(); }
    const Token& operator[](std::size_t i) const { return tokens_[i]; }
    // True when every opened group is closed.
    bool balanced() const { return open_groups_.empty(); }

    // Builds a stream from a flat, balanced vector, computing group lengths.
    // Returns false (and leaves the stream empty) for unbalanced input.
    bool assign(std::vector<Token> tokens);

private:
    std::vector<Token> tokens_;
    std::vector<std::size_t> open_groups_;
};

// Literal texts that emitted code uses.
std::string usize_literal(std::size_t value);   // 2usize
std::string u8_literal(unsigned value);          // 3u8
std::string unsuffixed_literal(std::size_t value);  // 0
// A Rust string literal holding `text`, escaped.
std::string string_literal(std::string_view text);

}  // namespace syntax
