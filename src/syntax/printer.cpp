#include "printer.h"
#include "vector.h"


namespace syntax {
namespace {
namespace printing {

// Invisible groups (from macro_rules fragments) have no text of their own:
// their contents are printed bare, the closest text form there is. Lexing
// that text gives the contents without the group.
bool invisible(const Token& token) {
    return (token.is_open() || token.is_close()) && token.delimiter() == Delimiter::None;
}

std::string_view open_text(Delimiter delimiter) {
    switch (delimiter) {
        case Delimiter::Parenthesis: return "(";
        case Delimiter::Bracket: return "[";
        case Delimiter::Brace: return "{";
        case Delimiter::None: break;
    }
    return "";
}

std::string_view close_text(Delimiter delimiter) {
    switch (delimiter) {
        case Delimiter::Parenthesis: return ")";
        case Delimiter::Bracket: return "]";
        case Delimiter::Brace: return "}";
        case Delimiter::None: break;
    }
    return "";
}

std::string_view text_of(const Token& token) {
    if (token.is_open()) return open_text(token.delimiter());
    if (token.is_close()) return close_text(token.delimiter());
    return token.text;
}

bool is_word(const Token& token) { return token.is_ident() || token.is_literal(); }

// `//` and `/*` would start a comment.
bool forms_comment(const Token& a, const Token& b) { return a.is_punct('/') && (b.is_punct('/') || b.is_punct('*')); }

// Side by side, these two lex as one token (or as a Joint punct).
bool must_separate(const Token& a, const Token& b) {
    if (a.is_punct() && b.is_punct()) return !a.joint() || forms_comment(a, b);
    if (is_word(a) && is_word(b)) return true;
    if (a.is_literal() && b.is_punct('.')) return true;                        // `1 .` is not `1.`
    if (a.is_ident() && (b.is_punct('#') || b.is_punct('\''))) return true;   // `r #x`, `b 'x`
    return false;
}

// Apart, these lex differently: a Joint punct and the punct after it, and
// the quote of a lifetime and its name (which has no other text form, even
// when a generator left the quote Alone).
bool must_join(const Token& a, const Token& b) {
    if (a.joint() && b.is_punct()) return !forms_comment(a, b);
    return a.is_punct('\'') && b.is_ident();
}

bool is_keyword(const Token& token) {
    static constexpr std::string_view keywords[] = {"if", "while", "match", "in", "return", "for", "as",
                                                    "let", "else", "mut", "move", "where", "impl", "dyn",
                                                    "unsafe", "ref", "break", "yield", "await", "const", "pub"};
    for (std::string_view keyword : keywords)
        if (token.text == keyword) return true;
    return false;
}

// What the printer knows about the tokens around a gap.
struct Context {
    const Token* after_b = nullptr;
    bool a_ends_path_sep = false;  // `a` is the second colon of `::`
    bool a_opened_generics = false;
    bool a_is_prefix_operator = false;  // `&x`, `*p`, `-1`, `!b`, `&&x`
    bool b_opens_generics = false;
    bool b_closes_generics = false;
};

// Spacing for people; `must_separate` has already been honoured.
bool wants_space(const Token& a, const Token& b, const Context& context) {
    if (a.is_open(Delimiter::Brace) || (b.is_close() && b.delimiter() == Delimiter::Brace))
        return !(a.is_open() && b.is_close());  // `{ a }`, `{}`
    if (a.is_open() || b.is_close()) return false;
    if (b.is_punct(',') || b.is_punct(';') || b.is_punct('.') || b.is_punct('?')) return false;
    if (a.is_punct('.') || a.is_punct('#') || a.is_punct('\'') || context.a_is_prefix_operator) return false;
    // `if <T as X>::f()`, `pub <u8 as Y>::Z`, but `impl<T>` and `for<'a>`.
    if (context.b_opens_generics && a.is_ident() && is_keyword(a)) return !(a.is_ident("impl") || a.is_ident("for"));
    if (context.a_ends_path_sep || context.b_opens_generics || context.b_closes_generics) return false;
    if (context.a_opened_generics) return false;
    // `return ::core::...`, `as ::core::...`: a keyword before a leading `::`.
    if (b.is_punct(':') && b.joint() && a.is_ident() && is_keyword(a)) return true;
    if (b.is_punct(':')) return !(a.is_ident() || a.is_close() || a.is_punct('>') || a.is_literal());
    if (b.is_open(Delimiter::Parenthesis) || b.is_open(Delimiter::Bracket)) {
        if (a.is_ident()) return is_keyword(a) && !a.is_ident("pub");  // `pub(crate)`
        if (a.is_close() || a.is_punct('>') || a.is_punct('!')) return false;
    }
    if (b.is_punct('!') && a.is_ident() && context.after_b != nullptr && context.after_b->is_open()) return false;
    return true;
}

class Printer {
public:
    Printer(TokenView tokens, bool pretty) : tokens_(tokens), pretty_(pretty) {}

    std::string run() {
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            if (invisible(tokens_[i])) continue;
            print(i);
        }
        if (pretty_ && !out_.empty()) out_ += '\n';
        return std::move(out_);
    }

private:
    struct Frame {
        Delimiter delimiter;
        bool attribute;  // `#[...]` or `#![...]`
        bool indented;
    };

    TokenView tokens_;
    bool pretty_;
    std::string out_;
    Vector<Frame> frames_;
    const Token* prev_ = nullptr;
    const Token* prev_prev_ = nullptr;
    bool newline_pending_ = false;
    std::size_t indent_ = 0;
    // Generic `<` still open in the current group, and saved for the
    // enclosing groups.
    std::size_t angle_depth_ = 0;
    Vector<std::size_t> depths_;
    bool prev_opened_generics_ = false;
    bool prev_is_prefix_operator_ = false;

    const Token* visible_after(std::size_t i) const {
        for (++i; i < tokens_.size(); ++i)
            if (!invisible(tokens_[i])) return &tokens_[i];
        return nullptr;
    }

    bool at_block_level() const { return frames_.empty() || frames_.back().delimiter == Delimiter::Brace; }

    void print(std::size_t i) {
        const Token& token = tokens_[i];
        const Token* next = visible_after(i);
        if (token.is_close() && !frames_.empty()) {
            if (frames_.back().indented) {
                --indent_;
                newline_pending_ = true;
            }
        }
        const Context context = context_for(i, next);
        write_gap(token, context);
        out_ += text_of(token);
        track_operators(i, context);
        if (pretty_) plan_line_break(token, next);
        prev_prev_ = prev_;
        prev_ = &token;
    }

    Context context_for(std::size_t i, const Token* next) const {
        const Token& token = tokens_[i];
        Context context;
        context.after_b = next;
        if (prev_ == nullptr) return context;
        const Token& a = *prev_;
        context.a_ends_path_sep =
            a.is_punct(':') && prev_prev_ != nullptr && prev_prev_->is_punct(':') && prev_prev_->joint();
        context.a_opened_generics = prev_opened_generics_;
        context.a_is_prefix_operator = prev_is_prefix_operator_;
        // `Vec<u8>`, `f::<T>`, `impl<T>`, `&<T as X>::Y`, but not `a <= b`,
        // `n < 4usize` or `f() < x`; a comparison between names reads as
        // generics, which only costs a space.
        const bool comparison = next != nullptr && (next->is_literal() || (token.joint() && (next->is_punct('=') ||
                                                                                          next->is_punct('<'))));
        context.b_opens_generics =
            token.is_punct('<') && ((!comparison && !a.is_literal() && !a.is_close()) || names_a_type(a));
        context.b_closes_generics = token.is_punct('>') && angle_depth_ > 0 && !is_arrow_tip(tokens_, i);
        return context;
    }

    // CamelCase names types, so `RawBytesULE<4>` is generics even though a
    // literal follows; constants are written in capitals.
    static bool names_a_type(const Token& a) {
        if (!a.is_ident()) return false;
        std::string_view name = a.ident_name();
        if (name.empty() || name[0] < 'A' || name[0] > 'Z') return false;
        for (char c : name)
            if (c >= 'a' && c <= 'z') return true;
        return false;
    }

    static bool is_operator_char(const Token& token) {
        return token.is_punct('&') || token.is_punct('*') || token.is_punct('-') || token.is_punct('!');
    }

    // An operator is a prefix one unless a name, a literal or a closing
    // delimiter stands before it (or before the run it continues, as in
    // `&&x`); `return &x` and `in &v` are prefix too.
    bool prefix_operator(const Token& token) const {
        if (!is_operator_char(token)) return false;
        if (prev_ != nullptr && prev_->joint() && is_operator_char(*prev_)) return prev_is_prefix_operator_;
        if (prev_ == nullptr) return true;
        if (prev_->is_ident()) return is_keyword(*prev_);
        return !(prev_->is_literal() || prev_->is_close());
    }

    void track_operators(std::size_t i, const Context& context) {
        const Token& token = tokens_[i];
        prev_is_prefix_operator_ = prefix_operator(token);
        prev_opened_generics_ = context.b_opens_generics;
        if (context.b_opens_generics) ++angle_depth_;
        if (token.is_punct('>') && angle_depth_ > 0 && !is_arrow_tip(tokens_, i)) --angle_depth_;
        if (token.is_punct(';')) angle_depth_ = 0;
        if (token.is_open()) {
            depths_.push_back(angle_depth_);
            angle_depth_ = 0;
        } else if (token.is_close() && !depths_.empty()) {
            angle_depth_ = depths_.back();
            depths_.pop_back();
        }
    }

    void write_gap(const Token& token, const Context& context) {
        const bool newline = newline_pending_;
        newline_pending_ = false;
        if (prev_ == nullptr || must_join(*prev_, token)) return;
        if (newline && !prev_->joint()) {
            out_ += '\n';
            out_.append(indent_ * 4, ' ');
            return;
        }
        if (must_separate(*prev_, token) || wants_space(*prev_, token, context)) out_ += ' ';
    }

    void plan_line_break(const Token& token, const Token* next) {
        if (token.is_open()) {
            const bool attribute = token.is_open(Delimiter::Bracket) && prev_ != nullptr &&
                                   (prev_->is_punct('#') || (prev_->is_punct('!') && prev_prev_ != nullptr &&
                                                             prev_prev_->is_punct('#')));
            const bool indented = token.is_open(Delimiter::Brace) && next != nullptr && !next->is_close();
            frames_.push_back(Frame{token.delimiter(), attribute, indented});
            if (indented) {
                ++indent_;
                newline_pending_ = true;
            }
            return;
        }
        if (token.is_close()) {
            if (frames_.empty()) return;
            const Frame frame = frames_.back();
            frames_.pop_back();
            if (!at_block_level() || next == nullptr) return;
            if (frame.attribute) {
                newline_pending_ = true;
            } else if (frame.delimiter == Delimiter::Brace) {
                const bool continues = next->is_punct(',') || next->is_punct(';') || next->is_punct('.') ||
                                       next->is_punct('?') || next->is_close() || next->is_ident("else");
                newline_pending_ = !continues;
            }
            return;
        }
        if (token.joint()) return;
        if (token.is_punct(';') && at_block_level()) newline_pending_ = true;
        if (token.is_punct(',') && angle_depth_ == 0 && !frames_.empty() &&
            frames_.back().delimiter == Delimiter::Brace)
            newline_pending_ = true;
    }
};

}  // namespace printing
}  // namespace

std::string to_source(TokenView tokens, bool pretty) { return printing::Printer(tokens, pretty).run(); }

std::string to_compact(TokenView tokens) {
    std::string out;
    for (const Token& token : tokens) {
        if (printing::invisible(token)) continue;
        if (!out.empty()) out += ' ';
        out += printing::text_of(token);
    }
    return out;
}

}  // namespace syntax
