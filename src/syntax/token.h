// Tokens as the compiler hands them over: a flat vector in which a group is
// an Open token, its contents, and a Close token. Puncts are single
// characters, as in the compiler's own token trees; multi-character
// operators are Joint puncts followed by their last character.
//
// A token is a small plain record whose text is a view: into the compiler's
// text buffer for input tokens, into a template's own source for the tokens
// a template emits, and into the text arena of the running expansion for
// any text a generator forms. Copying tokens between streams never copies
// or allocates text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "vector.h"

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

// Where texts that are neither input nor template source are kept: a bump
// allocator whose views stay valid until it is destroyed.
class TextArena {
public:
    TextArena() = default;
    ~TextArena();
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    std::string_view store(std::string_view text);

private:
    // Each block starts with the link to the one before it.
    struct Block;
    Block* newest_ = nullptr;
    std::size_t blocks_ = 0;
    char* free_ = nullptr;
    std::size_t left_ = 0;
};

// Makes `arena` the one this thread's generated texts go to, until the
// scope ends. The boundary opens one per macro call, so that every text of
// an expansion is freed with it. Without a scope (or with nullptr: what
// lives for the whole process, such as a template's tokens) texts go to an
// arena that lasts as long as the process.
class ArenaScope {
public:
    explicit ArenaScope(TextArena* arena);
    ~ArenaScope();
    ArenaScope(const ArenaScope&) = delete;
    ArenaScope& operator=(const ArenaScope&) = delete;

private:
    TextArena* previous_;
};

// A copy of `text` in the arena in scope.
std::string_view store_text(std::string_view text);

// The lasting one-character text of a punctuation character; aborts for any
// other character.
std::string_view punct_text(char c);

struct Token {
    TokenKind kind = TokenKind::Ident;
    // Punct: a Spacing; Open and Close: a Delimiter. Read through
    // delimiter() and spacing(), which check the kind.
    std::uint8_t aux = 0;
    Span span = call_site;
    // Open: number of tokens up to and including its Close, so a group can be
    // skipped in one step. Kept by TokenStream.
    std::uint32_t group_len = 0;
    // Ident: the name, `r#` included for a raw identifier. Punct: the
    // character. Literal: its source text. Open and Close: empty. Never owned
    // by the token (see above).
    std::string_view text;

    bool is_ident() const { return kind == TokenKind::Ident; }
    bool is_ident(std::string_view name) const { return kind == TokenKind::Ident && text == name; }
    bool is_punct() const { return kind == TokenKind::Punct; }
    bool is_punct(char c) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == c; }
    bool is_literal() const { return kind == TokenKind::Literal; }
    bool is_open() const { return kind == TokenKind::Open; }
    bool is_open(Delimiter d) const { return kind == TokenKind::Open && delimiter() == d; }
    bool is_close() const { return kind == TokenKind::Close; }
    // Abort unless the token is a group's Open or Close, or a Punct.
    Delimiter delimiter() const;
    Spacing spacing() const;
    void set_spacing(Spacing spacing);
    bool joint() const { return kind == TokenKind::Punct && aux == static_cast<std::uint8_t>(Spacing::Joint); }
    // The identifier without a raw prefix: what name comparisons look at.
    std::string_view ident_name() const;
};
static_assert(std::is_trivially_copyable_v<Token>);
static_assert(sizeof(Token) <= 32);

using TokenView = std::span<const Token>;

// The compiler's rules about token texts, written once for the lexer, the
// parser, the printer, the boundary and the viewer.

// The characters a Punct token may hold, as the compiler defines them.
bool is_punct_char(char c);
// Strict and reserved keywords: never a name, only `r#` makes them one.
// `async`, `await`, `dyn`, `try` and `gen` are not among them: they became
// keywords in a later edition, the tokens do not say which edition wrote
// them, and older crates use them as names (`gen: Gen`, `struct dyn;`).
bool is_keyword(std::string_view name);
// The keywords that may stand as a path segment: `crate`, `self`, `Self`,
// `super`.
bool is_path_keyword(std::string_view name);
// Every name but `_` and the path keywords may be written raw.
bool can_be_raw(std::string_view name);
// The operators of more than one character (`::`, `->`, `..=`, ...).
bool is_operator(std::string_view chars);
bool is_ascii_ident_start(char c);
bool is_ascii_ident_continue(char c);
bool is_hex_digit(char c);
unsigned hex_value(char c);  // of a hex digit

// Tokens of a group's contents: `view` must start at an Open token.
TokenView group_contents(TokenView view);
// The whole group starting at `view[0]`, Open and Close included.
TokenView whole_group(TokenView view);
// From the first token's span to the last's; call_site for no tokens.
SpanRange span_range(TokenView view);

// The puncts from `view[i]` on spell `chars`, each but the last Joint:
// `puncts_at(view, i, "->")`. A single character matches any spacing.
bool puncts_at(TokenView view, std::size_t i, std::string_view chars);
// The `>` at `view[i]` ends `->` or `=>`, so closes no angle bracket.
bool is_arrow_tip(TokenView view, std::size_t i);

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

    TokenView view() const { return TokenView(tokens_.data(), tokens_.size()); }
    const Vector<Token>& tokens() const { return tokens_; }
    std::size_t size() const { return tokens_.size(); }
    bool empty() const { return tokens_.empty(); }
    const Token& operator[](std::size_t i) const { return tokens_[i]; }
    // True when every opened group is closed.
    bool balanced() const { return open_groups_.empty(); }

    // Builds a stream from a flat, balanced vector, computing group lengths.
    // Returns false (and leaves the stream empty) for unbalanced input.
    bool assign(Vector<Token> tokens);

private:
    Vector<Token> tokens_;
    Vector<std::size_t> open_groups_;
};

// Literal texts that emitted code uses.
std::string usize_literal(std::size_t value);   // 2usize
std::string u8_literal(unsigned value);          // 3u8
std::string unsuffixed_literal(std::size_t value);  // 0
// A Rust string literal holding `text`, escaped.
std::string string_literal(std::string_view text);

}  // namespace syntax
