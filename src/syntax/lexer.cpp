#include "lexer.h"

#include <cstdio>
#include <string>

#include "optional.h"
#include "utf8.h"

namespace syntax {
namespace {
namespace lexing {

// A plain ASCII range test: no locale is involved, and a negative char is simply not a digit.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What the literal's quotes allow: escapes and characters differ between
// chars, strings, byte forms and C strings.
enum class Mode { Char, Str, Byte, ByteStr, CStr };

bool is_byte_mode(Mode mode) { return mode == Mode::Byte || mode == Mode::ByteStr; }

std::string describe_char(std::string_view source, std::size_t pos) {
    const unsigned char c = static_cast<unsigned char>(source[pos]);
    if (c > 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
    char buffer[16];
    const char32_t code_point = c < 0x80 ? c : utf8::decode(source, pos).code_point;
    std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(code_point));
    return buffer;
}

class Lexer {
public:
    // Tokens are views into the text, so it is kept once in the arena in scope.
    Lexer(std::string_view source, bool record_positions) : src_(store_text(source)), record_(record_positions) {}

    Result<LexedSource> run(SourcePos* error_position) {
        // Without this skip the byte order mark would count as a letter, like other non-ASCII
        // characters, and stick to the first word.
        if (src_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
        // Must come before valid_utf8(), whose failure already looks up a line in line_starts_.
        if (record_) index_lines();
        // Later scans advance by the length utf8::decode returns. Malformed input has length 0 and
        // would leave them stuck in place, so nothing is scanned until the whole text has passed.
        if (valid_utf8()) {
            while (pos_ < src_.size() && step()) {
            }
        }
        // The innermost unclosed group is reported: in `(a [b` it is the `[`. Its existing span is
        // reused, so no extra position is recorded.
        if (!error_ && !open_.empty()) {
            error_ = error_at(out_[open_.back()].span, "this file contains an unclosed delimiter");
        }
        if (error_) {
            const Span span = error_->span.start;
            // Without recorded positions the vector is empty, so the bounds test fails and the
            // caller's value stays as it was.
            if (error_position && span < positions_.size()) *error_position = positions_[span];
            return std::move(*error_);
        }
        LexedSource result;
        // close_group() has matched each closer and open_ is empty here, so a refusal means a bug
        // in this class and not bad input.
        if (!result.tokens.assign(std::move(out_))) abort_with("lex: produced unbalanced tokens");
        result.positions = std::move(positions_);
        return result;
    }

private:
    std::string_view src_;
    bool record_;
    std::size_t pos_ = 0;
    Vector<std::size_t> line_starts_;
    std::size_t column_line_start_ = 0;  // where the last column was counted
    std::size_t column_offset_ = 0;
    std::size_t column_ = 1;
    Vector<Token> out_;
    Vector<SourcePos> positions_;
    Vector<std::size_t> open_;  // indexes of unclosed Open tokens in out_
    // The last token is a punct with nothing between it and pos_: a punct
    // lexed now makes it Joint.
    bool glued_ = false;
    Optional<Error> error_;

    // Reading past the end gives '\0', so lookahead needs no bounds checks. A NUL in the text
    // looks the same; code that must tell them apart compares the index with src_.size().
    char at(std::size_t i) const { return i < src_.size() ? src_[i] : '\0'; }

    // --- positions and errors ---

    void index_lines() {
        // Only '\n' ends a line, so "a\nb" gives 0 and 2, and a '\r' before the newline belongs to
        // the line it ends.
        line_starts_.push_back(0);
        for (std::size_t i = 0; i < src_.size(); ++i)
            if (src_[i] == '\n') line_starts_.push_back(i + 1);
    }

    // The line holding `offset`: the last line start at or before it.
    std::size_t line_index(std::size_t offset) const {
        // Throughout, line `low` starts at or before `offset`, and `high` is the end or a line
        // starting after it. With starts 0, 5, 9 and offset 6: mid 1 raises low to 1, mid 2 lowers
        // high to 2, and the result is 1.
        std::size_t low = 0, high = line_starts_.size();  // line_starts_[0] == 0 <= offset
        while (high - low > 1) {
            const std::size_t mid = low + (high - low) / 2;
            if (line_starts_[mid] <= offset) low = mid; else high = mid;
        }
        return low;
    }

    // Columns count characters, as the compiler's do, not bytes. Tokens come
    // in source order, so each count goes on from the previous one on the
    // same line; a long line is not scanned again for every token on it.
    Span span_at(std::size_t offset) {
        // No line table exists in this case, so the lookup below must not be reached.
        if (!record_) return call_site;
        const auto line = line_starts_.begin() + static_cast<std::ptrdiff_t>(line_index(offset));
        // The cached count helps only further along the same line; otherwise counting restarts at
        // the line start with column 1.
        if (*line != column_line_start_ || offset < column_offset_) {
            column_line_start_ = *line;
            column_offset_ = *line;
            column_ = 1;
        }
        // Continuation bytes (10xxxxxx) add nothing. In `é = 1` the `=` is at byte 3: the bytes
        // before it are a lead byte, a continuation byte and a space, so its column is 3. The `1`
        // at byte 5 then adds just two bytes and gets column 5.
        for (; column_offset_ < offset; ++column_offset_) {
            if ((static_cast<unsigned char>(src_[column_offset_]) & 0xC0) != 0x80) ++column_;
        }
        // Each call appends an entry and returns its index, so a second call for the same token
        // would shift the numbers of all later spans.
        positions_.push_back(SourcePos{static_cast<std::uint32_t>(line - line_starts_.begin() + 1),
                                       static_cast<std::uint32_t>(column_)});
        return static_cast<Span>(positions_.size() - 1);
    }

    // An error's span is the index its position would have had in
    // `positions`: the tokens before it are numbered as on success.
    bool fail(std::size_t offset, std::string message) {
        // The false result lets a scanner end with `return fail(...)`, which travels up through
        // step() and stops the loop.
        error_ = error_at(span_at(offset), std::move(message));
        return false;
    }

    bool valid_utf8() {
        // Starts at pos_, past any byte order mark. ASCII bytes skip the decoder.
        for (std::size_t i = pos_; i < src_.size();) {
            if (static_cast<unsigned char>(src_[i]) < 0x80) {
                ++i;
                continue;
            }
            const std::size_t length = utf8::decode(src_, i).length;
            if (length == 0) return fail(i, "source is not valid UTF-8");
            i += length;
        }
        return true;
    }

    // --- character classes ---

    // Pattern_White_Space, as the compiler's lexer uses it.
    std::size_t whitespace_length(std::size_t p) const {
        const char c = at(p);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') return 1;
        const unsigned char b0 = static_cast<unsigned char>(c);
        // at() gives '\0' past the end, so a sequence cut short matches neither pattern below.
        const unsigned char b1 = static_cast<unsigned char>(at(p + 1));
        const unsigned char b2 = static_cast<unsigned char>(at(p + 2));
        if (b0 == 0xC2 && b1 == 0x85) return 2;  // U+0085
        // E2 80 followed by 8E, 8F, A8 or A9 is U+200E, U+200F, U+2028 or U+2029.
        if (b0 == 0xE2 && b1 == 0x80 && (b2 == 0x8E || b2 == 0x8F || b2 == 0xA8 || b2 == 0xA9)) return 3;
        return 0;
    }

    // Any non-ASCII character other than white space counts as a letter:
    // the compiler has checked identifiers before a macro sees them, and
    // templates are our own text.
    std::size_t ident_char_length(std::size_t p, bool first) const {
        if (p >= src_.size()) return 0;
        const char c = src_[p];
        if (static_cast<unsigned char>(c) < 0x80)
            return (first ? is_ascii_ident_start(c) : is_ascii_ident_continue(c)) ? 1 : 0;
        // Keeps non-ASCII white space out of names: U+2028 ends an identifier as a space would.
        if (whitespace_length(p) != 0) return 0;
        return utf8::decode(src_, p).length;
    }
    bool ident_start(std::size_t p) const { return ident_char_length(p, true) != 0; }

    // The caller must have checked that an identifier starts at `p`. The loop accepts continuing
    // characters regardless, so on `9a` it would run over both.
    std::size_t scan_ident(std::size_t p) const {
        p += ident_char_length(p, true);
        while (std::size_t length = ident_char_length(p, false)) p += length;
        return p;
    }

    // `p` must be inside the text. The result is above 0 because the text has been validated.
    std::size_t char_length(std::size_t p) const {
        return static_cast<unsigned char>(src_[p]) < 0x80 ? 1 : utf8::decode(src_, p).length;
    }

    // --- emitting ---

    void emit(TokenKind kind, std::uint8_t aux, std::string_view text, std::size_t offset) {
        // `aux` depends on the kind: the delimiter for Open and Close, 0 for identifiers and
        // literals. Clearing glued_ keeps a punct after this token from marking an earlier one
        // Joint.
        out_.push_back(Token{kind, aux, span_at(offset), 0, text});
        glued_ = false;
    }

    void emit_punct(char c, std::size_t offset) {
        // The earlier punct has to be changed before the new one is pushed, while it is still
        // out_.back(). `+=` gives a Joint `+` and an Alone `=`; in `+ =` the space cleared glued_,
        // so both are Alone.
        if (glued_) out_.back().set_spacing(Spacing::Joint);
        out_.push_back(Token{TokenKind::Punct, static_cast<std::uint8_t>(Spacing::Alone), span_at(offset), 0,
                             punct_text(c)});
        glued_ = true;
    }

    void emit_open(Delimiter delimiter, std::size_t offset) {
        // Taken before emit(), when the size of out_ is the index the Open token is about to get.
        open_.push_back(out_.size());
        emit(TokenKind::Open, static_cast<std::uint8_t>(delimiter), {}, offset);
    }

    void emit_close(std::size_t offset) {
        // The kind comes from the matching Open token, so a pair cannot disagree. open_ must not
        // be empty; close_group() checks that, and emit_doc() has just opened its own group.
        const std::uint8_t delimiter = out_[open_.back()].aux;
        open_.pop_back();
        emit(TokenKind::Close, delimiter, {}, offset);
    }

    // `/// text` is `# [doc = " text"]`, `//! text` is `# ! [doc = " text"]`,
    // all at the comment's position.
    void emit_doc(std::string_view body, bool inner, std::size_t offset) {
        glued_ = false;
        // The outer form makes six tokens and the inner form seven. In the inner form `#` comes
        // out Joint, since `!` follows with glued_ still set.
        emit_punct('#', offset);
        if (inner) emit_punct('!', offset);
        emit_open(Delimiter::Bracket, offset);
        emit(TokenKind::Ident, 0, "doc", offset);
        emit_punct('=', offset);
        // This text does not occur in the source, and the token holds just a view, so the literal
        // must be stored where it outlives the temporary.
        emit(TokenKind::Literal, 0, store_text(string_literal(body)), offset);
        emit_close(offset);
    }

    // --- the main loop ---

    bool step() {
        // White space is taken one character per call. It emits nothing but clears glued_, which
        // is how `< <` differs from `<<`.
        if (const std::size_t length = whitespace_length(pos_)) {
            pos_ += length;
            glued_ = false;
            return true;
        }
        const char c = src_[pos_];
        // Comments must be tried before punctuation, or `//` would come out as two `/` puncts.
        if (c == '/' && at(pos_ + 1) == '/') return line_comment();
        if (c == '/' && at(pos_ + 1) == '*') return block_comment();
        switch (c) {
            case '(': return open_group(Delimiter::Parenthesis);
            case '[': return open_group(Delimiter::Bracket);
            case '{': return open_group(Delimiter::Brace);
            case ')': return close_group(Delimiter::Parenthesis, ')');
            case ']': return close_group(Delimiter::Bracket, ']');
            case '}': return close_group(Delimiter::Brace, '}');
            case '\'': return quote();
            case '"': return quoted(pos_, pos_, Mode::Str);
            default: break;
        }
        if (is_digit(c)) return number();
        if (ident_start(pos_)) return word();
        if (is_punct_char(c)) {
            emit_punct(c, pos_);
            ++pos_;
            return true;
        }
        // What is left is ASCII that starts no token: non-ASCII characters were already taken as
        // white space or as letters.
        return fail(pos_, "unknown start of token: " + describe_char(src_, pos_));
    }

    bool line_comment() {
        const std::size_t start = pos_;
        std::size_t end = src_.find('\n', start);
        if (end == std::string_view::npos) end = src_.size();
        glued_ = false;
        // `///` starts a doc comment but `////` does not, so rows of slashes stay ordinary
        // comments.
        const bool outer = at(start + 2) == '/' && at(start + 3) != '/';
        const bool inner = at(start + 2) == '!';
        if (outer || inner) {
            std::string_view body = src_.substr(start + 3, end - start - 3);
            // On a line ending in CRLF the '\r' is part of the line end, not of the doc text.
            if (body.ends_with('\r')) body.remove_suffix(1);
            emit_doc(body, inner, start);
        }
        // The newline itself is left for step(), which treats it as white space.
        pos_ = end;
        return true;
    }

    bool block_comment() {
        const std::size_t start = pos_;
        std::size_t depth = 0;
        std::size_t p = start;
        while (p < src_.size()) {
            if (src_[p] == '/' && at(p + 1) == '*') {
                ++depth;
                p += 2;
            } else if (src_[p] == '*' && at(p + 1) == '/') {
                p += 2;
                if (--depth == 0) break;
            } else {
                ++p;
            }
        }
        if (depth != 0) return fail(start, "unterminated block comment");
        glued_ = false;
        // `/**/` and `/***...` are ordinary comments.
        const bool outer = at(start + 2) == '*' && at(start + 3) != '*' && p - start > 4;
        const bool inner = at(start + 2) == '!';
        if (outer || inner) emit_doc(src_.substr(start + 3, p - 2 - (start + 3)), inner, start);
        pos_ = p;
        return true;
    }

    bool open_group(Delimiter delimiter) {
        emit_open(delimiter, pos_);
        ++pos_;
        return true;
    }

    bool close_group(Delimiter delimiter, char c) {
        if (open_.empty()) return fail(pos_, std::string("unexpected closing delimiter: `") + c + "`");
        // Just the innermost group may close: in `([)` the `)` is refused even though a
        // parenthesis is open.
        if (out_[open_.back()].delimiter() != delimiter)
            return fail(pos_, std::string("mismatched closing delimiter: `") + c + "`");
        emit_close(pos_);
        ++pos_;
        return true;
    }

    // An identifier, a raw identifier, or a literal with a prefix letter.
    bool word() {
        const std::size_t start = pos_;
        const char c = src_[start];
        const char next = at(start + 1);
        // `r##` goes to raw_quoted() whatever follows, so a missing quote is reported there. `r#a`
        // is a raw identifier, and `r#` before anything else falls through to the plain name `r`.
        if (c == 'r' && (next == '"' || (next == '#' && (at(start + 2) == '"' || at(start + 2) == '#'))))
            return raw_quoted(start, start, Mode::Str);
        if (c == 'r' && next == '#' && ident_start(start + 2)) return raw_identifier(start);
        // These tests must precede the plain identifier scan, which would take the prefix as a
        // name. `c'` is no prefix: `c` becomes an identifier and the quote is lexed by itself.
        if (c == 'b' || c == 'c') {
            const Mode mode = c == 'b' ? Mode::ByteStr : Mode::CStr;
            if (next == '"') return quoted(start, start + 1, mode);
            if (c == 'b' && next == '\'') return char_literal(start, start + 1, Mode::Byte);
            if (next == 'r' && (at(start + 2) == '"' || at(start + 2) == '#'))
                return raw_quoted(start, start + 1, mode);
        }
        const std::size_t end = scan_ident(start);
        emit(TokenKind::Ident, 0, src_.substr(start, end - start), start);
        pos_ = end;
        return true;
    }

    bool raw_identifier(std::size_t start) {
        const std::size_t end = scan_ident(start + 2);
        // The check sees the bare name, but the token keeps the prefix: `r#match` is tested as
        // `match` and emitted as `r#match`.
        const std::string_view name = src_.substr(start + 2, end - start - 2);
        if (!can_be_raw(name)) {
            return fail(start, concat("`", name, "` cannot be a raw identifier"));
        }
        emit(TokenKind::Ident, 0, src_.substr(start, end - start), start);
        pos_ = end;
        return true;
    }

    // `'` starts a char literal or a lifetime (or label): `'a'` and `'\n'`
    // are chars, `'a` and `'r#a` lifetimes.
    bool quote() {
        const std::size_t start = pos_;
        const std::size_t p = start + 1;
        if (p >= src_.size()) return fail(start, "unterminated character literal");
        const char c = src_[p];
        if (c == '\\') return char_literal(start, start, Mode::Char);
        if (c == '\'') return fail(start, "empty character literal");
        // One whole character followed by a quote is a char, which settles `'a'` against `'a`. The
        // step is in bytes: in `'é'` the closing quote is two bytes after `p`.
        if (at(p + char_length(p)) == '\'') return char_literal(start, start, Mode::Char);
        std::size_t name_end = 0;
        if (c == 'r' && at(p + 1) == '#' && ident_start(p + 2))
            name_end = scan_ident(p + 2);
        else if (ident_start(p))
            name_end = scan_ident(p);
        else if (is_digit(c))
            return fail(start, "lifetimes cannot start with a number");
        else
            return fail(start, "unterminated character literal");
        // A name running straight into a quote, as in `'ab'`, is an overlong char and not a
        // lifetime with a stray quote after it.
        if (at(name_end) == '\'') return fail(start, "character literal may only contain one codepoint");
        emit_punct('\'', start);
        // Set by hand, because emit_punct() makes a punct Joint only when another punct follows,
        // and here an identifier does.
        out_.back().aux = static_cast<std::uint8_t>(Spacing::Joint);
        emit(TokenKind::Ident, 0, src_.substr(p, name_end - p), p);
        pos_ = name_end;
        return true;
    }

    // Validates the escape at `p` (a backslash) and moves past it.
    bool escape(std::size_t& p, Mode mode) {
        // `p` moves only on success, so errors point at the backslash.
        const std::size_t start = p;
        const char e = at(p + 1);
        if (p + 1 >= src_.size()) return fail(start, "unterminated escape");
        switch (e) {
            case 'n':
            case 'r':
            case 't':
            case '\\':
            case '\'':
            case '"': p += 2; return true;
            case '0':
                if (mode == Mode::CStr) return fail(start, "null characters in C string literals are not supported");
                p += 2;
                return true;
            case 'x': return hex_escape(p, mode);
            case 'u': return unicode_escape(p, mode);
            case '\n':
            case '\r':
                // A line continuation: the newline and the leading white
                // space of the next line are not part of the string.
                if (mode == Mode::Char || mode == Mode::Byte) return fail(start, "unknown character escape: `\\n`");
                if (e == '\r' && at(p + 2) != '\n') return fail(start, "bare CR not allowed in string, use \\r instead");
                // Steps over the backslash alone. The loop then takes the newline together with
                // any blank lines and indentation after it.
                p += 1;
                while (at(p) == ' ' || at(p) == '\t' || at(p) == '\n' || at(p) == '\r') ++p;
                return true;
            default: return fail(start, "unknown character escape: `" + describe_char(src_, p + 1) + "`");
        }
    }

    bool hex_escape(std::size_t& p, Mode mode) {
        const std::size_t start = p;
        // Past the end at() yields '\0', which is no hex digit, so the direct reads below stay in
        // bounds.
        if (!is_hex_digit(at(p + 2)) || !is_hex_digit(at(p + 3)))
            return fail(start, "numeric character escape is too short: `\\x` needs two hex digits");
        const unsigned value = hex_value(src_[p + 2]) * 16 + hex_value(src_[p + 3]);
        // `\x41` is 4 * 16 + 1 = 65 and fits each mode. `\xff` is 255: refused in chars and
        // strings, where an escape must be ASCII, and accepted in byte forms and C strings.
        if ((mode == Mode::Char || mode == Mode::Str) && value > 0x7F)
            return fail(start, "out of range hex escape: must be a character in the range [\\x00-\\x7f]");
        if (mode == Mode::CStr && value == 0)
            return fail(start, "null characters in C string literals are not supported");
        p += 4;
        return true;
    }

    bool unicode_escape(std::size_t& p, Mode mode) {
        const std::size_t start = p;
        if (is_byte_mode(mode)) return fail(start, "unicode escape in byte string");
        if (at(p + 2) != '{') return fail(start, "incorrect unicode escape sequence");
        std::size_t q = p + 3;
        if (at(q) == '_') return fail(start, "invalid start of unicode escape: `_`");
        unsigned long value = 0;
        int digits = 0;
        for (; q < src_.size() && src_[q] != '}'; ++q) {
            const char c = src_[q];
            if (c == '_') continue;
            if (!is_hex_digit(c)) {
                if (c == '\'' || c == '"' || c == '\n') return fail(start, "unterminated unicode escape");
                return fail(start, "invalid character in unicode escape: `" + describe_char(src_, q) + "`");
            }
            // Six digits hold at most 0xFFFFFF, so `value` cannot overflow before the range check
            // below.
            if (++digits > 6) return fail(start, "overlong unicode escape: must have at most 6 hex digits");
            value = value * 16 + hex_value(c);
        }
        if (q >= src_.size()) return fail(start, "unterminated unicode escape");
        if (digits == 0) return fail(start, "empty unicode escape");
        if (value > 0x10FFFF) return fail(start, "invalid unicode character escape: must be at most 10FFFF");
        if (value >= 0xD800 && value <= 0xDFFF) return fail(start, "invalid unicode character escape: must not be a surrogate");
        if (mode == Mode::CStr && value == 0)
            return fail(start, "null characters in C string literals are not supported");
        p = q + 1;
        return true;
    }

    // Any identifier directly after a literal becomes part of it, so `1u8` is one token; which
    // suffixes make sense is not judged here.
    std::size_t suffix_end(std::size_t p) const { return ident_start(p) ? scan_ident(p) : p; }

    // `start` is the first byte of any prefix and `end` is just past the closing quote or last
    // digit. For `b"x"u8` these are 0 and 4, and the suffix moves the end to 6.
    bool finish_literal(std::size_t start, std::size_t end) {
        end = suffix_end(end);
        emit(TokenKind::Literal, 0, src_.substr(start, end - start), start);
        pos_ = end;
        return true;
    }

    // `'a'`, `'\n'`, `b'a'`; `quote_pos` is the opening quote.
    bool char_literal(std::size_t start, std::size_t quote_pos, Mode mode) {
        std::size_t p = quote_pos + 1;
        if (p >= src_.size()) return fail(start, "unterminated character literal");
        if (src_[p] == '\\') {
            if (!escape(p, mode)) return false;
        } else if (src_[p] == '\'') {
            return fail(start, "empty character literal");
        } else {
            const char c = src_[p];
            if (c == '\n' || c == '\r' || c == '\t')
                return fail(p, std::string("character constant must be escaped: `") +
                                   (c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t") + "`");
            // Looking at the first byte is enough, as every byte of a multi-byte character is 0x80
            // or above.
            if (mode == Mode::Byte && static_cast<unsigned char>(c) >= 0x80)
                return fail(p, "non-ASCII character in byte literal");
            p += char_length(p);
        }
        if (p >= src_.size()) return fail(start, "unterminated character literal");
        // quote() has already seen the closing quote of an unescaped char, so this catches cases
        // such as `b'ab'` and `'\nx'`.
        if (src_[p] != '\'') return fail(start, "character literal may only contain one codepoint");
        return finish_literal(start, p + 1);
    }

    // `"..."`, `b"..."`, `c"..."`; `quote_pos` is the opening quote.
    bool quoted(std::size_t start, std::size_t quote_pos, Mode mode) {
        std::size_t p = quote_pos + 1;
        for (;;) {
            if (p >= src_.size()) {
                return fail(start, mode == Mode::ByteStr ? "unterminated double quote byte string"
                                   : mode == Mode::CStr  ? "unterminated C string"
                                                         : "unterminated double quote string");
            }
            const char c = src_[p];
            // escape() moves past both characters of `\"`, so a quote met here really ends the
            // literal.
            if (c == '"') break;
            if (c == '\\') {
                if (!escape(p, mode)) return false;
                continue;
            }
            if (!plain_string_char(p, mode)) return false;
            p += char_length(p);
        }
        return finish_literal(start, p + 1);
    }

    // A character written as itself inside string quotes.
    bool plain_string_char(std::size_t p, Mode mode) {
        // Only checks; the callers advance. Raw and ordinary strings share these rules, and a
        // newline, alone or after '\r', is allowed in them.
        const char c = src_[p];
        if (c == '\r' && at(p + 1) != '\n') return fail(p, "bare CR not allowed in string, use \\r instead");
        if (mode == Mode::ByteStr && static_cast<unsigned char>(c) >= 0x80)
            return fail(p, "non-ASCII character in byte string literal");
        if (mode == Mode::CStr && c == '\0')
            return fail(p, "null characters in C string literals are not supported");
        return true;
    }

    // `r"..."`, `r#"..."#`, `br##"..."##`, `cr"..."`; `r_pos` is the `r`.
    bool raw_quoted(std::size_t start, std::size_t r_pos, Mode mode) {
        std::size_t p = r_pos + 1;
        std::size_t hashes = 0;
        while (at(p) == '#') ++hashes, ++p;
        if (hashes > 255)
            return fail(start, "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols");
        if (p >= src_.size()) return fail(start, "unterminated raw string");
        if (src_[p] != '"')
            return fail(p, "found invalid character; only `#` is allowed in raw string delimitation: " +
                               describe_char(src_, p));
        const std::size_t content = p + 1;
        // A quote closes the string only with enough hashes after it. In `r##"a"#b"##` the quote
        // at 5 has one hash, so the search goes on from 6; the quote at 8 has two, and the literal
        // ends at 11. Hashes beyond the needed number are left for the next token.
        for (std::size_t q = content;;) {
            const std::size_t quote = src_.find('"', q);
            if (quote == std::string_view::npos) return fail(start, "unterminated raw string");
            std::size_t closing = 0;
            while (closing < hashes && at(quote + 1 + closing) == '#') ++closing;
            if (closing == hashes) {
                // The content is checked once its end is known, so a missing terminator is
                // reported ahead of a bad character.
                for (std::size_t i = content; i < quote; i += char_length(i))
                    if (!plain_string_char(i, mode)) return false;
                return finish_literal(start, quote + 1 + hashes);
            }
            q = quote + 1;
        }
    }

    // The token before is a single `.` (not the end of `..`): a number here
    // is a tuple index, so `x.0.1` is `x . 0 . 1` and never the float `0.1`.
    bool after_field_dot() const {
        const std::size_t n = out_.size();
        if (n == 0 || !out_[n - 1].is_punct('.')) return false;
        // In `0..1.5` the first dot is Joint, so the number after the range is still read as the
        // float `1.5`.
        return !(n >= 2 && out_[n - 2].is_punct('.') && out_[n - 2].joint());
    }

    std::size_t skip_decimal_digits(std::size_t p) const {
        while (is_digit(at(p)) || at(p) == '_') ++p;
        return p;
    }

    bool number() {
        const std::size_t start = pos_;
        std::size_t p = start;
        const char base_char = at(p + 1);
        if (src_[p] == '0' && (base_char == 'x' || base_char == 'o' || base_char == 'b')) {
            const unsigned base = base_char == 'x' ? 16 : base_char == 'o' ? 8 : 2;
            p += 2;
            bool any_digit = false;
            for (;; ++p) {
                const char c = at(p);
                if (c == '_') continue;
                // For bases 2 and 8 all decimal digits reach the next test, so `0b12` fails at the
                // `2` instead of ending early. A letter such as the `u` in `0b1u8` stops the loop
                // and becomes the suffix.
                if (base == 16 ? !is_hex_digit(c) : !is_digit(c)) break;
                if (hex_value(c) >= base)
                    return fail(p, "invalid digit for a base " + std::to_string(base) + " literal");
                any_digit = true;
            }
            // Catches `0x` and `0x_`, where no digit was read.
            if (!any_digit) return fail(start, "no valid digits found for number");
            return finish_literal(start, p);
        }
        p = skip_decimal_digits(p);
        // Must precede the fraction test, which would take the second dot of `x.0.1` into a float.
        if (after_field_dot()) return finish_literal(start, p);
        // `1.0` and `1.` are floats; `1..2`, `1.foo` and `1._x` are not.
        if (at(p) == '.' && at(p + 1) != '.' && !ident_start(p + 1)) {
            ++p;
            // A float ending in its dot, as in `1.)`, is complete here; no exponent is looked for.
            if (!is_digit(at(p))) return finish_literal(start, p);
            p = skip_decimal_digits(p);
        }
        if (at(p) == 'e' || at(p) == 'E') {
            std::size_t q = p + 1;
            if (at(q) == '+' || at(q) == '-') ++q;
            // Remembered for the error, which points after the `e` and sign even when underscores
            // follow. `1e_5` is accepted and `1e+` is not.
            const std::size_t digits = q;
            while (at(q) == '_') ++q;
            if (!is_digit(at(q))) return fail(digits, "expected at least one digit in exponent");
            p = skip_decimal_digits(q);
        }
        return finish_literal(start, p);
    }
};

}  // namespace lexing
}  // namespace

// The tokens view the arena's copy of the text, so `source` itself need not outlive the call.
Result<LexedSource> lex(std::string_view source, bool record_positions, SourcePos* error_position) {
    return lexing::Lexer(source, record_positions).run(error_position);
}

}  // namespace syntax
