#include "token.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "atomics.h"
#include "error.h"
#include "utf8.h"

namespace syntax {
namespace {
namespace token_detail {


// is_keyword tests the length before it looks here: an entry shorter than two or longer than eight
// characters would not be found unless those bounds change with it.
constexpr std::string_view keywords[] = {
    "as",     "break",   "const",  "continue", "crate",  "else",     "enum",   "extern", "false",
    "fn",     "for",     "if",     "impl",     "in",     "let",      "loop",   "match",  "mod",
    "move",   "mut",     "pub",    "ref",      "return", "self",     "Self",   "static", "struct",
    "super",  "trait",   "true",   "type",     "unsafe", "use",      "where",  "while",  "abstract",
    "become", "box",     "do",     "final",    "macro",  "override", "priv",   "typeof", "unsized",
    "virtual", "yield",
};

// Compared as whole strings, so the order carries no meaning: `..` does not hide `..=`.
constexpr std::string_view operators[] = {
    "::", "->", "=>", "==", "!=", "<=", ">=", "&&", "||", "+=", "-=",  "*=",
    "/=", "%=", "^=", "&=", "|=", "<<", ">>", "..", "...", "..=", "<<=", ">>=",
};

// Generators form identifiers from fixed rules and user names, and the Rust
// side builds them unchecked: a malformed one must stop here.
bool is_identifier(std::string_view name) {
    // The prefix goes before the rules are applied: `r#type` is checked as `type`, and `r#self` is
    // refused. A bare `r#` leaves an empty name, which can_be_raw accepts and the empty check
    // below stops.
    if (name.starts_with("r#")) {
        name.remove_prefix(2);
        if (!can_be_raw(name)) return false;
    }
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size();) {
        const char c = name[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const std::size_t length = utf8::decode(name, i).length;
            // Must return here: adding a length of zero to `i` would loop forever.
            if (length == 0) return false;
            i += length;
            continue;
        }
        // Digits count only after the first character: `a1` passes, `1a` does not.
        if (!(i == 0 ? syntax::is_ascii_ident_start(c) : syntax::is_ascii_ident_continue(c))) return false;
        ++i;
    }
    return true;
}

void append_unicode_escape(char32_t code_point, std::string& out) {
    // The longest output is three characters of prefix, eight hex digits, a brace and the
    // terminator, 13 bytes in all, so nothing is cut off.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(code_point));
    out += buffer;
}

[[noreturn]] void unbalanced(std::string_view what) {
    abort_with("TokenStream::" + std::string(what) + ": unbalanced delimiters");
}

constexpr std::string_view punct_chars = "=<>!~+-*/%^&|@.,;:#$?'";

// Not owned. ArenaScope sets and restores it, and null sends store_text to the lasting arena.
thread_local TextArena* current_arena = nullptr;

// Shared by every thread that runs outside a scope, so it takes a lock; a
// spin lock, as <mutex> costs every unit of the core a tenth of a second
// to compile, and the lock is held for a memcpy of a template's text.
bool lasting_lock = false;
TextArena& lasting_arena() {
    // Never destroyed: static templates keep views into it until exit.
    static TextArena* arena = new TextArena;
    return *arena;
}

}  // namespace token_detail
}  // namespace

bool is_ascii_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ascii_ident_continue(char c) { return is_ascii_ident_start(c) || (c >= '0' && c <= '9'); }
// Setting bit 0x20 folds upper case onto lower case: `A` is 0x41 and becomes 0x61, `a`. No
// character outside the letters lands between `a` and `f` this way.
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// Expects a character that is_hex_digit accepts; others give a meaningless number. `B` becomes
// `b`, one past `a`, hence 11.
unsigned hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

bool is_keyword(std::string_view name) {
    // Asked of every name the parser reads; most are no keyword and fail on
    // their length or first letter.
    if (name.size() < 2 || name.size() > 8) return false;
    for (std::string_view keyword : token_detail::keywords)
        if (keyword[0] == name[0] && keyword == name) return true;
    return false;
}

bool is_path_keyword(std::string_view name) {
    return name == "crate" || name == "self" || name == "Self" || name == "super";
}

bool can_be_raw(std::string_view name) { return name != "_" && !is_path_keyword(name); }

bool is_operator(std::string_view chars) {
    for (std::string_view op : token_detail::operators)
        if (op == chars) return true;
    return false;
}

bool puncts_at(TokenView view, std::size_t i, std::string_view chars) {
    // `i` is compared first so that the subtraction cannot wrap below zero. Empty `chars` match
    // nowhere, not everywhere.
    if (chars.empty() || i > view.size() || chars.size() > view.size() - i) return false;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const Token& token = view[i + k];
        if (!token.is_punct(chars[k])) return false;
        // The last character's spacing is not looked at, so `=` also matches the first half of
        // `==`. A caller that needs the operator to end there has to check that itself.
        if (k + 1 < chars.size() && !token.joint()) return false;
    }
    return true;
}

bool is_arrow_tip(TokenView view, std::size_t i) {
    // `i > 0` guards the look at the token before. In `- >` the minus is Alone, so that `>` is not
    // a tip.
    return i > 0 && i < view.size() && view[i].is_punct('>') && (puncts_at(view, i - 1, "->") || puncts_at(view, i - 1, "=>"));
}

bool is_punct_char(char c) {
    return c != '\0' && token_detail::punct_chars.find(c) != std::string_view::npos;
}

// The view points into the constant string, so a punct's text takes no arena room and outlives any
// scope.
std::string_view punct_text(char c) {
    const std::size_t at = c == '\0' ? std::string_view::npos : token_detail::punct_chars.find(c);
    if (at == std::string_view::npos) abort_with("not a punctuation character: `" + std::string(1, c) + "`");
    return token_detail::punct_chars.substr(at, 1);
}

// Allocated uncleared, with the texts after it: an arena is where the
// core's memory is managed by hand, so that nothing else has to be.
struct TextArena::Block {
    Block* previous;
};

TextArena::~TextArena() {
    while (newest_ != nullptr) {
        // Read before the block is freed, because the link lives inside the block.
        Block* previous = newest_->previous;
        ::operator delete(newest_);
        newest_ = previous;
    }
}

std::string_view TextArena::store(std::string_view text) {
    if (text.empty()) return {};
    // What is left of the old block is given up, not reused. Old blocks stay where they are, which
    // keeps earlier views valid.
    if (text.size() > left_) {
        // Blocks grow with the expansion, so a large one takes few of them.
        std::size_t size = blocks_ * std::size_t{8192};
        // With no block yet the product is zero, so the first block has 4096 bytes, the second
        // 8192 and the third 16384. A text longer than that gets a block of exactly its own size.
        if (size < 4096) size = 4096;
        if (size < text.size()) size = text.size();
        // Header and text bytes share one allocation. The old `newest_` is read into the link
        // before it is overwritten, and if the allocation throws, the arena is unchanged.
        newest_ = new (::operator new(sizeof(Block) + size)) Block{newest_};
        ++blocks_;
        free_ = reinterpret_cast<char*>(newest_ + 1);
        left_ = size;
    }
    std::memcpy(free_, text.data(), text.size());
    const std::string_view stored(free_, text.size());
    free_ += text.size();
    left_ -= text.size();
    return stored;
}

// Scopes nest by remembering what was current, so they must end in reverse order and on the thread
// that opened them.
ArenaScope::ArenaScope(TextArena* arena) : previous_(token_detail::current_arena) {
    token_detail::current_arena = arena;
}

ArenaScope::~ArenaScope() { token_detail::current_arena = previous_; }

std::string_view store_text(std::string_view text) {
    // No lock on this path: an arena must not be in scope on two threads at once.
    if (token_detail::current_arena != nullptr) return token_detail::current_arena->store(text);
    // Released by the destructor, also when storing throws bad_alloc.
    struct Locked {
        Locked() {
            atomics::lock(token_detail::lasting_lock);
        }
        ~Locked() { atomics::unlock(token_detail::lasting_lock); }
    } const locked;
    return token_detail::lasting_arena().store(text);
}

// The kind has to be checked because `aux` is shared: the value 1 is Bracket on an Open token but
// Joint on a Punct.
Delimiter Token::delimiter() const {
    if (kind != TokenKind::Open && kind != TokenKind::Close) abort_with("Token::delimiter: not a group token");
    return static_cast<Delimiter>(aux);
}

Spacing Token::spacing() const {
    if (kind != TokenKind::Punct) abort_with("Token::spacing: not a punct");
    return static_cast<Spacing>(aux);
}

void Token::set_spacing(Spacing spacing) {
    if (kind != TokenKind::Punct) abort_with("Token::set_spacing: not a punct");
    aux = static_cast<std::uint8_t>(spacing);
}

std::string_view Token::ident_name() const {
    std::string_view name = text;
    // Limited to identifiers, since a raw string literal may also start with `r#` and must stay
    // whole.
    if (kind == TokenKind::Ident && name.starts_with("r#")) name.remove_prefix(2);
    return name;
}

TokenView group_contents(TokenView view) {
    // A length below two marks an Open token whose Close has not come yet; one beyond the view
    // means the group was cut.
    if (view.empty() || !view[0].is_open() || view[0].group_len < 2 || view[0].group_len > view.size())
        abort_with("group_contents: the view does not start at a whole group");
    // For `( a b )` the length is 4, so this takes two tokens from index 1.
    return view.subspan(1, view[0].group_len - 2);
}

TokenView whole_group(TokenView view) {
    if (view.empty() || !view[0].is_open() || view[0].group_len < 2 || view[0].group_len > view.size())
        abort_with("whole_group: the view does not start at a whole group");
    return view.first(view[0].group_len);
}

SpanRange span_range(TokenView view) {
    if (view.empty()) return {};
    return {view.front().span, view.back().span};
}

void TokenStream::ident(std::string_view name, Span span) {
    // Checks the spelling alone: keywords and `_` pass, `r#_` does not.
    if (!token_detail::is_identifier(name)) abort_with("not an identifier: `" + std::string(name) + "`");
    tokens_.push_back(Token{TokenKind::Ident, 0, span, 0, store_text(name)});
}

void TokenStream::punct(char c, Spacing spacing, Span span) {
    tokens_.push_back(Token{TokenKind::Punct, static_cast<std::uint8_t>(spacing), span, 0, punct_text(c)});
}

void TokenStream::puncts(std::string_view chars, Span span) {
    // `..=` becomes two Joint dots and an Alone `=`. Whether the run is a real operator is not
    // checked.
    for (std::size_t i = 0; i < chars.size(); ++i)
        punct(chars[i], i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone, span);
}

void TokenStream::literal(std::string_view text, Span span) {
    if (text.empty()) abort_with("TokenStream::literal: empty literal text");
    tokens_.push_back(Token{TokenKind::Literal, 0, span, 0, store_text(text)});
}

void TokenStream::open(Delimiter delimiter, Span span) {
    // The index of the Open token pushed next. Indices survive the vector's growth, pointers would
    // not.
    open_groups_.push_back(tokens_.size());
    tokens_.push_back(Token{TokenKind::Open, static_cast<std::uint8_t>(delimiter), span, 0, {}});
}

void TokenStream::close() {
    if (open_groups_.empty()) abort_with("TokenStream::close: no open group");
    const std::size_t open_index = open_groups_.back();
    open_groups_.pop_back();
    const Token& opening = tokens_[open_index];
    // The Close repeats the delimiter and span of its Open. Both are read before the push, which
    // may move the tokens and leave `opening` dangling; the length is therefore written through
    // the index.
    tokens_.push_back(Token{TokenKind::Close, opening.aux, opening.span, 0, {}});
    // An Open at index 3 whose Close lands at index 6 gets 7 - 3 = 4.
    tokens_[open_index].group_len = static_cast<std::uint32_t>(tokens_.size() - open_index);
}

// `contents` must be another stream: the Open pushed first would make this stream's own tokens
// unbalanced.
void TokenStream::group(Delimiter delimiter, const TokenStream& contents, Span span) {
    open(delimiter, span);
    append(contents.view());
    close();
}

// Group lengths are relative to their Open token, so copied tokens keep
// correct lengths; they are recomputed anyway, which also checks balance for
// views that were not built by a TokenStream.
void TokenStream::append(TokenView view) {
    const std::size_t base = tokens_.size();
    // Growing may move the stream's own tokens, which `view` may show.
    if (!view.empty() && view.data() >= tokens_.data() && view.data() < tokens_.data() + tokens_.size()) {
        const Vector<Token> copy(view.data(), view.data() + view.size());
        append(copy);
        return;
    }
    tokens_.insert(tokens_.end(), view.data(), view.data() + view.size());
    Vector<std::size_t> opens;
    for (std::size_t i = base; i < tokens_.size(); ++i) {
        Token& token = tokens_[i];
        if (token.is_open()) {
            opens.push_back(i);
        } else if (token.is_close()) {
            if (opens.empty() || tokens_[opens.back()].aux != token.aux) {
                tokens_.resize(base);
                token_detail::unbalanced("append");
            }
            tokens_[opens.back()].group_len = static_cast<std::uint32_t>(i - opens.back() + 1);
            opens.pop_back();
        }
    }
    if (!opens.empty()) {
        tokens_.resize(base);
        token_detail::unbalanced("append");
    }
}

void TokenStream::push(const Token& token) {
    if (token.is_open()) {
        open_groups_.push_back(tokens_.size());
        tokens_.push_back(token);
        // A token copied from elsewhere brings the length of its old group; zero marks it as open
        // until its Close is pushed.
        tokens_.back().group_len = 0;
    } else if (token.is_close()) {
        if (open_groups_.empty() || tokens_[open_groups_.back()].aux != token.aux) token_detail::unbalanced("push");
        const std::size_t open_index = open_groups_.back();
        open_groups_.pop_back();
        tokens_.push_back(token);
        tokens_[open_index].group_len = static_cast<std::uint32_t>(tokens_.size() - open_index);
    } else {
        tokens_.push_back(token);
    }
}

bool TokenStream::assign(Vector<Token> tokens) {
    tokens_.clear();
    open_groups_.clear();
    Vector<std::size_t> opens;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].is_open()) {
            opens.push_back(i);
        } else if (tokens[i].is_close()) {
            if (opens.empty() || tokens[opens.back()].aux != tokens[i].aux) return false;
            tokens[opens.back()].group_len = static_cast<std::uint32_t>(i - opens.back() + 1);
            opens.pop_back();
        }
    }
    if (!opens.empty()) return false;
    tokens_ = std::move(tokens);
    return true;
}

std::string usize_literal(std::size_t value) { return std::to_string(value) + "usize"; }
std::string u8_literal(unsigned value) { return std::to_string(value) + "u8"; }
std::string unsuffixed_literal(std::size_t value) { return std::to_string(value); }

// Escapes as Rust's `escape_debug` does for the characters that matter in a
// literal: quotes, backslashes, the usual controls by name and every other
// control character as `\u{..}`. Ill-formed UTF-8 becomes U+FFFD.
std::string string_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const utf8::Decoded decoded = utf8::decode(text, i);
            if (decoded.length == 0) {
                token_detail::append_unicode_escape(0xFFFD, out);
                // Steps one byte, so every ill-formed byte gets its own replacement: E2 82
                // followed by `a` gives two of them, then the `a`.
                ++i;
            } else if (decoded.code_point < 0xA0) {
                // U+0080 to U+009F are control characters too, although they take two bytes.
                token_detail::append_unicode_escape(decoded.code_point, out);
                i += decoded.length;
            } else {
                out.append(text.substr(i, decoded.length));
                i += decoded.length;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            // Rust has no octal escapes, so a digit that follows is not drawn into `\0`.
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F)
                    token_detail::append_unicode_escape(c, out);
                else
                    out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
    return out;
}

}  // namespace syntax
