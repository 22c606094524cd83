// The item parser's own interface, shared by the files that parse each
// area of the grammar (parse_items.cpp, parse_attributes.cpp,
// parse_generics.cpp, parse_types.cpp); parser.h is the public one.
//
// Recursive-descent parser for one type-definition item over the flat token
// form. Decisions are made by bounded lookahead, never by backtracking, so a
// hostile input cannot make the parser retry its way into exponential time;
// recursion is counted against max_nesting_depth.
//
// The first error wins: every parse function returns false once an error is
// recorded, and callers return at once, so the reported error is always the
// one at the offending token and not a consequence of it.
#pragma once

#include "optional.h"
#include "parser.h"
#include "vector.h"

#include <string>
#include <string_view>
#include <utility>

namespace syntax::parser_detail {

// A position inside one group's contents (or the whole input).
struct Cursor {
    std::size_t pos = 0;
    std::size_t end = 0;
    // Where "unexpected end of input" points: the enclosing group's Close
    // token, or the last input token at top level.
    Span eof = call_site;
};

class Parser {
public:
    explicit Parser(TokenView tokens, int max_depth = max_nesting_depth) : t_(tokens), max_depth_(max_depth) {}

    Cursor top() const { return Cursor{0, t_.size(), t_.empty() ? call_site : t_.back().span}; }
    Error take_error() { return std::move(*error_); }

    bool check_balanced();

    bool finish(const Cursor& c) {
        if (c.pos < c.end) return fail(range(c.pos), "unexpected token");
        return true;
    }

    bool item(Cursor& c, Item& it);
    bool plain_ident(Cursor& c, Token& out);
    bool type(Cursor& c, Type& out, bool allow_plus);
    bool list_comma(Cursor& c);

    bool fail(Span at, std::string message) { return fail(SpanRange{at, at}, std::move(message)); }
    bool fail_too_deep(Span at) {
        if (!error_) too_deep_ = true;
        return fail(at, "nesting too deep");
    }
    bool too_deep() const { return too_deep_; }
    bool fail(SpanRange at, std::string message) {
        if (!error_) error_.emplace(Error{std::move(message), at});
        return false;
    }

private:
    // Counts one level of recursion for as long as it lives.
    class Nested {
    public:
        Nested(Parser& parser, Span at) : parser_(parser) {
            ok_ = ++parser_.depth_ <= parser_.max_depth_ || parser_.fail_too_deep(at);
        }
        ~Nested() { --parser_.depth_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
        explicit operator bool() const { return ok_; }

    private:
        Parser& parser_;
        bool ok_ = false;
    };

    // --- token helpers ---

    std::size_t next_tree(std::size_t i) const { return t_[i].is_open() ? i + t_[i].group_len : i + 1; }

    // Steps `c` over the group at its position and returns its contents.
    Cursor enter(Cursor& c) const {
        std::size_t open = c.pos;
        std::size_t close = open + t_[open].group_len - 1;
        c.pos = close + 1;
        return Cursor{open + 1, close, t_[close].span};
    }

    // A token, or a whole group from its Open to its Close.
    SpanRange range(std::size_t i) const {
        if (t_[i].is_open()) return SpanRange{t_[i].span, t_[i + t_[i].group_len - 1].span};
        return SpanRange{t_[i].span, t_[i].span};
    }

    TokenStream slice(std::size_t from, std::size_t to) const {
        TokenStream out;
        out.append(t_.subspan(from, to - from));
        return out;
    }

    bool punct_at(const Cursor& c, std::size_t i, char ch) const { return i < c.end && t_[i].is_punct(ch); }
    bool ident_at(const Cursor& c, std::size_t i, std::string_view name) const {
        return i < c.end && t_[i].is_ident(name);
    }
    bool open_at(const Cursor& c, std::size_t i, Delimiter d) const { return i < c.end && t_[i].is_open(d); }
    // The puncts at `i` spell `chars` within the cursor's range.
    bool puncts_at(const Cursor& c, std::size_t i, std::string_view chars) const {
        return syntax::puncts_at(t_.first(c.end), i, chars);
    }
    bool double_colon_at(const Cursor& c, std::size_t i) const { return puncts_at(c, i, "::"); }
    bool single_colon_at(const Cursor& c, std::size_t i) const {
        return punct_at(c, i, ':') && !double_colon_at(c, i);
    }
    bool arrow_at(const Cursor& c, std::size_t i) const { return puncts_at(c, i, "->"); }
    // `=` that does not begin `==` or `=>`.
    bool eq_at(const Cursor& c, std::size_t i) const {
        return punct_at(c, i, '=') && !puncts_at(c, i, "==") && !puncts_at(c, i, "=>");
    }
    bool ellipsis_at(const Cursor& c, std::size_t i) const { return puncts_at(c, i, "..."); }
    bool lifetime_at(const Cursor& c, std::size_t i) const {
        return punct_at(c, i, '\'') && i + 1 < c.end && t_[i + 1].is_ident();
    }
    // `_` arrives as an identifier from the compiler; tolerate a punct too.
    bool underscore_at(const Cursor& c, std::size_t i) const {
        return i < c.end && (t_[i].is_ident("_") || t_[i].is_punct('_'));
    }
    bool literal_at(const Cursor& c, std::size_t i) const { return i < c.end && t_[i].is_literal(); }
    // The first token of a const generic argument or default.
    bool const_arg_at(const Cursor& c, std::size_t i) const {
        return literal_at(c, i) || (punct_at(c, i, '-') && literal_at(c, i + 1)) || open_at(c, i, Delimiter::Brace) ||
               ident_at(c, i, "true") || ident_at(c, i, "false");
    }
    bool const_group_at(const Cursor& c, std::size_t i) const {
        if (!open_at(c, i, Delimiter::None)) return false;
        Cursor inner{i + 1, i + t_[i].group_len - 1, call_site};
        return inner.pos == inner.end || const_arg_at(inner, inner.pos);
    }

    std::string describe(std::size_t i) const {
        const Token& tok = t_[i];
        switch (tok.kind) {
        case TokenKind::Ident:
            if (tok.text == "_") return "reserved identifier `_`";
            if (is_keyword(tok.text)) return concat("keyword `", tok.text, "`");
            return concat("`", tok.text, "`");
        case TokenKind::Punct: {
            // Name the operator the joint puncts spell, as the user wrote it.
            std::string run(tok.text);
            for (std::size_t j = i; run.size() < 3 && j + 1 < t_.size() && t_[j].joint() && t_[j + 1].is_punct(); ++j) {
                run += t_[j + 1].text;
            }
            while (run.size() > 1 && !is_operator(run)) run.pop_back();
            return "`" + run + "`";
        }
        case TokenKind::Literal:
            return concat("`", tok.text, "`");
        case TokenKind::Open:
        case TokenKind::Close:
            switch (tok.delimiter()) {
            case Delimiter::Parenthesis: return tok.is_open() ? "`(`" : "`)`";
            case Delimiter::Bracket: return tok.is_open() ? "`[`" : "`]`";
            case Delimiter::Brace: return tok.is_open() ? "`{`" : "`}`";
            case Delimiter::None: return "invisible group";
            }
        }
        return "token";
    }

    bool expected(const Cursor& c, std::string_view what) {
        if (c.pos >= c.end) return fail(c.eof, "unexpected end of input, expected " + std::string(what));
        return fail(range(c.pos), "expected " + std::string(what));
    }
    bool expected_found(const Cursor& c, std::string_view what) {
        if (c.pos >= c.end) return fail(c.eof, "unexpected end of input, expected " + std::string(what));
        return fail(range(c.pos), "expected " + std::string(what) + ", found " + describe(c.pos));
    }

    // --- items, fields and variants (parse_items.cpp) ---

    bool name(Cursor& c, Token& out);
    bool struct_body(Cursor& c, Item& it, bool has_where);
    void open_fields(Cursor& c, Fields& fields, Fields::Kind kind) const;
    bool separator(Cursor& c, Vector<Optional<Token>>& commas);
    bool named_fields(Cursor& c, Fields& fields);
    bool tuple_fields(Cursor& c, Fields& fields);
    bool variants(Cursor& c, Item& it);
    bool skip_expression(Cursor& c);

    // --- attributes and visibility (parse_attributes.cpp) ---

    bool attribute_at(const Cursor& c) const;
    bool attributes(Cursor& c, Vector<Attribute>& out);
    bool attribute_body(Cursor body, Attribute& attr);
    bool visibility_group_at(const Cursor& c, std::size_t i) const;
    bool visibility(Cursor& c, Visibility& vis);
    bool simple_path(Cursor& c);

    // --- generics and where-clauses (parse_generics.cpp) ---

    bool generics(Cursor& c, Generics& g);
    bool generic_param(Cursor& c, GenericParam& param);
    bool const_value(Cursor& c);
    void lifetime_bounds(Cursor& c);
    bool where_clause(Cursor& c, Generics& g);
    bool for_lifetimes(Cursor& c);

    // --- bounds, paths and types (parse_types.cpp) ---

    bool bound_start_at(const Cursor& c, std::size_t i) const;
    bool bounds(Cursor& c, bool allow_plus, std::size_t* count);
    bool bound(Cursor& c);
    bool path(Cursor& c, Path& out, bool parenthesized);
    bool path_segments(Cursor& c, Path& out, bool parenthesized);
    bool angle_arguments(Cursor& c, PathArguments& out);
    Optional<std::size_t> after_angles(const Cursor& c, std::size_t i) const;
    bool generic_argument(Cursor& c, GenericArgument& arg);
    bool parenthesized_arguments(Cursor& c, PathArguments& out);
    bool type_inner(Cursor& c, Type& out, bool allow_plus);
    bool required_bounds(Cursor& c, bool allow_plus);
    bool more_bounds(Cursor& c, Type& out, bool allow_plus);
    bool path_type(Cursor& c, Type& out, bool allow_plus);
    bool group_type(Cursor& c, Type& out, bool allow_plus);
    bool paren_type(Cursor& c, Type& out, bool allow_plus);
    bool bracket_type(Cursor& c, Type& out);
    bool reference_type(Cursor& c, Type& out);
    bool pointer_type(Cursor& c, Type& out);
    bool qualified_path_type(Cursor& c, Type& out);
    bool bare_fn_type(Cursor& c, Type& out);

    TokenView t_;
    Optional<Error> error_;
    int max_depth_;
    int depth_ = 0;
    bool too_deep_ = false;
};

}  // namespace syntax::parser_detail
