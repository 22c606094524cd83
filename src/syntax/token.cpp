#include "token.h"

#include <cstdio>

#include "error.h"
#include "utf8.h"

namespace syntax {
namespace {
namespace token_detail {


bool is_ascii_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ascii_ident_continue(char c) { return is_ascii_ident_start(c) || (c >= '0' && c <= '9'); }

// Generators form identifiers from fixed rules and user names; a malformed
// one would make the compiler side panic with a less helpful message.
bool is_identifier(std::string_view name) {
    if (name.starts_with("r#")) name.remove_prefix(2);
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size();) {
        const char c = name[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const std::size_t length = utf8::decode(name, i).length;
            if (length == 0) return false;
            i += length;
            continue;
        }
        if (!(i == 0 ? is_ascii_ident_start(c) : is_ascii_ident_continue(c))) return false;
        ++i;
    }
    return true;
}

void append_unicode_escape(char32_t code_point, std::string& out) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(code_point));
    out += buffer;
}

[[noreturn]] void unbalanced(std::string_view what) {
    abort_with("TokenStream::" + std::string(what) + ": unbalanced delimiters");
}

}  // namespace token_detail
}  // namespace

bool is_punct_char(char c) {
    constexpr std::string_view punct_chars = "=<>!~+-*/%^&|@.,;:#$?'";
    return c != '\0' && punct_chars.find(c) != std::string_view::npos;
}

std::string_view Token::ident_name() const {
    std::string_view name = text;
    if (kind == TokenKind::Ident && name.starts_with("r#")) name.remove_prefix(2);
    return name;
}

TokenView group_contents(TokenView view) {
    if (view.empty() || !view[0].is_open() || view[0].group_len < 2 || view[0].group_len > view.size())
        abort_with("group_contents: the view does not start at a whole group");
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
    if (!token_detail::is_identifier(name)) abort_with("not an identifier: `" + std::string(name) + "`");
    tokens_.push_back(Token{TokenKind::Ident, 0, span, 0, std::string(name)});
}

void TokenStream::punct(char c, Spacing spacing, Span span) {
    if (!is_punct_char(c))
        abort_with("not a punctuation character: `" + std::string(1, c) + "`");
    tokens_.push_back(Token{TokenKind::Punct, static_cast<std::uint8_t>(spacing), span, 0, std::string(1, c)});
}

void TokenStream::puncts(std::string_view chars, Span span) {
    for (std::size_t i = 0; i < chars.size(); ++i)
        punct(chars[i], i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone, span);
}

void TokenStream::literal(std::string_view text, Span span) {
    if (text.empty()) abort_with("TokenStream::literal: empty literal text");
    tokens_.push_back(Token{TokenKind::Literal, 0, span, 0, std::string(text)});
}

void TokenStream::open(Delimiter delimiter, Span span) {
    open_groups_.push_back(tokens_.size());
    tokens_.push_back(Token{TokenKind::Open, static_cast<std::uint8_t>(delimiter), span, 0, {}});
}

void TokenStream::close() {
    if (open_groups_.empty()) abort_with("TokenStream::close: no open group");
    const std::size_t open_index = open_groups_.back();
    open_groups_.pop_back();
    const Token& opening = tokens_[open_index];
    tokens_.push_back(Token{TokenKind::Close, opening.aux, opening.span, 0, {}});
    tokens_[open_index].group_len = static_cast<std::uint32_t>(tokens_.size() - open_index);
}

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
    tokens_.insert(tokens_.end(), view.begin(), view.end());
    std::vector<std::size_t> opens;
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

bool TokenStream::assign(std::vector<Token> tokens) {
    tokens_.clear();
    open_groups_.clear();
    std::vector<std::size_t> opens;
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
                ++i;
            } else if (decoded.code_point < 0xA0) {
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
