// Recursive-descent parser for one type-definition item over the flat token
// form. Decisions are made by bounded lookahead, never by backtracking, so a
// hostile input cannot make the parser retry its way into exponential time;
// recursion is counted against max_nesting_depth.
//
// The first error wins: every parse function returns false once an error is
// recorded, and callers return at once, so the reported error is always the
// one at the offending token and not a consequence of it.
#include "parser.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace syntax::parser_detail {

// A position inside one group's contents (or the whole input).
struct Cursor {
    // Both indexes count from the start of the parser's whole token view, not from the group, so a
    // cursor from inside a group can be used for lookups and slices directly. An empty group has
    // pos equal to end.
    std::size_t pos = 0;
    // Exclusive bound. For a group it is the index of the Close token, so helpers that test
    // against it stop short of the delimiter.
    std::size_t end = 0;
    // Where "unexpected end of input" points: the enclosing group's Close
    // token, or the last input token at top level.
    Span eof = call_site;
};

// Grammar functions take a cursor by reference, move it past what they consumed and fill an out
// parameter, which may be half filled when they return false. Group steps trust group_len without
// testing it, so check_balanced has to succeed on the view before the grammar functions run. The
// parser keeps one error and one depth counter, so a fresh instance is needed for each input.
class Parser {
public:
    explicit Parser(TokenView tokens, int max_depth = max_nesting_depth) : t_(tokens), max_depth_(max_depth) {}

    // The last token's span stands in for the end of input; an empty view has no token to point at
    // and falls back to call_site.
    Cursor top() const { return Cursor{0, t_.size(), t_.empty() ? call_site : t_.back().span}; }
    // Dereferences the optional, so it may be called only after a parse function has returned
    // false. It moves the error out and is meant to be called once.
    Error take_error() { return std::move(*error_); }

    // Rejects views whose group lengths do not describe matching Open and
    // Close tokens, so that every later group step stays in bounds.
    bool check_balanced() {
        // Stack of indexes of the Open tokens still waiting for their Close; the innermost is at
        // the back.
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < t_.size(); ++i) {
            const Token& tok = t_[i];
            if (tok.is_open()) {
                open.push_back(i);
            } else if (tok.is_close()) {
                if (open.empty()) return fail(tok.span, "unexpected closing delimiter");
                // A group_len counts both delimiters. For `( [ ] )` the stored lengths must be 4
                // and 2: the `]` at index 2 pops 1 and needs 2 - 1 + 1 = 2, and the `)` at index 3
                // pops 0 and needs 4.
                std::size_t start = open.back();
                open.pop_back();
                if (t_[start].group_len != i - start + 1 || t_[start].delimiter() != tok.delimiter())
                    return fail(t_[start].span, "mismatched delimiters");
            }
        }
        // The back of the stack is the Open that came last, so the innermost unclosed group is the
        // one reported.
        if (!open.empty()) return fail(t_[open.back()].span, "unclosed delimiter");
        return true;
    }

    // Callers run this after a construct that must fill its cursor; without it, trailing tokens
    // would be silently accepted.
    bool finish(const Cursor& c) {
        if (c.pos < c.end) return fail(range(c.pos), "unexpected token");
        return true;
    }

    // --- items ---

    bool item(Cursor& c, Item& it) {
        // A whole item handed over as one `$item` fragment.
        while (c.pos < c.end && t_[c.pos].is_open(Delimiter::None) && next_tree(c.pos) == c.end) {
            // Replaces the caller's own cursor with the group's contents. Nothing is lost, since
            // the loop condition requires the group to reach the end, and the caller's later
            // finish then checks the contents.
            c = enter(c);
        }
        // Both may match nothing and still return true, leaving their outputs empty.
        if (!attributes(c, it.attrs) || !visibility(c, it.vis)) return false;
        if (c.pos >= c.end) return expected(c, "`struct`, `enum` or `union`");
        const Token& keyword = t_[c.pos];
        if (keyword.is_ident("struct")) {
            it.kind = Item::Kind::Struct;
        } else if (keyword.is_ident("enum")) {
            it.kind = Item::Kind::Enum;
        } else if (keyword.is_ident("union")) {
            it.kind = Item::Kind::Union;
        } else {
            return fail(range(c.pos), "expected `struct`, `enum` or `union`");
        }
        it.keyword = keyword;
        ++c.pos;
        // From here each piece is optional until the body, and the order is fixed: name, generics,
        // where-clause, body.
        if (!name(c, it.ident)) return false;
        if (punct_at(c, c.pos, '<') && !generics(c, it.generics)) return false;

        // Remembered because it changes what may follow: once a where-clause has been read, the
        // error messages stop offering `where`, and struct_body no longer accepts a tuple body.
        bool has_where = ident_at(c, c.pos, "where");
        if (has_where && !where_clause(c, it.generics)) return false;
        switch (it.kind) {
        case Item::Kind::Struct:
            return struct_body(c, it, has_where);
        case Item::Kind::Enum:
            // variants reads the token at the cursor as an Open without testing it, so the brace
            // has to be confirmed here first. The union case below does the same for named_fields.
            if (!open_at(c, c.pos, Delimiter::Brace)) return expected(c, has_where ? "`{`" : "`where` or `{`");
            return variants(c, it);
        case Item::Kind::Union:
            if (!open_at(c, c.pos, Delimiter::Brace)) return expected(c, has_where ? "`{`" : "`where` or `{`");
            return named_fields(c, it.fields);
        }
        // Not reached, since kind was set to one of the three cases above.
        return false;
    }

    // --- single pieces for the public helpers ---

    // One identifier, looking through invisible groups.
    bool plain_ident(Cursor& c, Token& out) {
        if (c.pos >= c.end) return expected(c, "identifier");
        if (t_[c.pos].is_open(Delimiter::None)) {
            // Each wrapping group costs one level of recursion, so a long chain of groups runs
            // into the depth limit instead of the stack.
            Nested nested(*this, t_[c.pos].span);
            if (!nested) return false;
            Cursor inner = enter(c);
            // The group must hold exactly one identifier; the outer cursor already stands behind
            // it because enter moved it.
            return plain_ident(inner, out) && finish(inner);
        }
        return name(c, out);
    }

    // Reads one type and records the tokens it covers. With allow_plus false a following `+ B` is
    // left for the caller, which matters after `&`, `*` and `->` and before the `:` of a where
    // predicate. Nested types come back through here, so this is where type nesting is counted.
    bool type(Cursor& c, Type& out, bool allow_plus) {
        if (c.pos >= c.end) return expected(c, "type");
        // The end check above must come first, because this reads the token at the cursor for the
        // span of a possible depth error.
        Nested nested(*this, t_[c.pos].span);
        if (!nested) return false;
        std::size_t start = c.pos;
        if (!type_inner(c, out, allow_plus)) return false;
        // Taken after the parse, when the extent is known. `&'a T` starting at index 4 is four
        // tokens, so the cursor ends at 8 and the slice is [4, 8).
        out.tokens = slice(start, c.pos);
        return true;
    }

    // `a, b, c,`: the separator of an identifier list.
    bool list_comma(Cursor& c) {
        // The caller asks for a comma only while tokens remain, so a list may end with or without
        // one.
        if (!punct_at(c, c.pos, ',')) return expected(c, "`,`");
        ++c.pos;
        return true;
    }

    bool fail(Span at, std::string message) { return fail(SpanRange{at, at}, std::move(message)); }
    bool fail_too_deep(Span at) {
        // Set only when no error is recorded yet, so the flag describes the error that is actually
        // kept and not a later one.
        if (!error_) too_deep_ = true;
        return fail(at, "nesting too deep");
    }
    bool too_deep() const { return too_deep_; }
    bool fail(SpanRange at, std::string message) {
        // Returning false unconditionally lets callers write `return fail(...)` even when the
        // message is dropped.
        if (!error_) error_.emplace(Error{std::move(message), at});
        return false;
    }

private:
    // Counts one level of recursion for as long as it lives.
    class Nested {
    public:
        Nested(Parser& parser, Span at) : parser_(parser) {
            // The counter goes up whether or not the limit is passed. With a limit of 2, the third
            // live guard makes the depth 3, records the error and converts to false; the caller
            // must test it and return.
            ok_ = ++parser_.depth_ <= parser_.max_depth_ || parser_.fail_too_deep(at);
        }
        // Undoes the increment even for a guard that failed, which keeps the counter equal to the
        // number of live guards.
        ~Nested() { --parser_.depth_; }
        // A copy would decrement a second time for a single increment.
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
        // With an Open at 3 and group_len 4, the Close is at 6, the outer cursor moves to 7 and
        // the contents are [4, 6). The returned end of input span is that of the Close, so a
        // missing token is reported at the delimiter that cut it off.
        std::size_t close = open + t_[open].group_len - 1;
        c.pos = close + 1;
        return Cursor{open + 1, close, t_[close].span};
    }

    // A token, or a whole group from its Open to its Close.
    SpanRange range(std::size_t i) const {
        // An error on a group therefore underlines it from delimiter to delimiter.
        if (t_[i].is_open()) return SpanRange{t_[i].span, t_[i + t_[i].group_len - 1].span};
        return SpanRange{t_[i].span, t_[i].span};
    }

    // Appends the half-open range [from, to) to a new stream; equal indexes give an empty one.
    TokenStream slice(std::size_t from, std::size_t to) const {
        TokenStream out;
        out.append(t_.subspan(from, to - from));
        return out;
    }

    // Lookahead helpers accept an index beyond the end and answer false. The test is against the
    // cursor's end, not the view's size, so a lookahead cannot see past the group being parsed.
    bool punct_at(const Cursor& c, std::size_t i, char ch) const { return i < c.end && t_[i].is_punct(ch); }
    bool ident_at(const Cursor& c, std::size_t i, std::string_view name) const {
        return i < c.end && t_[i].is_ident(name);
    }
    bool open_at(const Cursor& c, std::size_t i, Delimiter d) const { return i < c.end && t_[i].is_open(d); }
    // The puncts at `i` spell `chars` within the cursor's range.
    bool puncts_at(const Cursor& c, std::size_t i, std::string_view chars) const {
        // The view is cut at the cursor's end so that an operator cannot be completed by tokens
        // outside the group.
        return syntax::puncts_at(t_.first(c.end), i, chars);
    }
    bool double_colon_at(const Cursor& c, std::size_t i) const { return puncts_at(c, i, "::"); }
    bool single_colon_at(const Cursor& c, std::size_t i) const {
        // Separates the colon of a field, bound or named argument from the path separator, so in
        // `a::b` the first colon does not count.
        return punct_at(c, i, ':') && !double_colon_at(c, i);
    }
    bool arrow_at(const Cursor& c, std::size_t i) const { return puncts_at(c, i, "->"); }
    // `=` that does not begin `==` or `=>`.
    bool eq_at(const Cursor& c, std::size_t i) const {
        return punct_at(c, i, '=') && !puncts_at(c, i, "==") && !puncts_at(c, i, "=>");
    }
    bool ellipsis_at(const Cursor& c, std::size_t i) const { return puncts_at(c, i, "..."); }
    bool lifetime_at(const Cursor& c, std::size_t i) const {
        // A lifetime is two tokens, the quote and the name, which is why its readers advance by 2.
        return punct_at(c, i, '\'') && i + 1 < c.end && t_[i + 1].is_ident();
    }
    // `_` arrives as an identifier from the compiler; tolerate a punct too.
    bool underscore_at(const Cursor& c, std::size_t i) const {
        return i < c.end && (t_[i].is_ident("_") || t_[i].is_punct('_'));
    }
    bool literal_at(const Cursor& c, std::size_t i) const { return i < c.end && t_[i].is_literal(); }
    // The first token of a const generic argument or default.
    bool const_arg_at(const Cursor& c, std::size_t i) const {
        // A plain identifier is left out on purpose: `N` may name a type or a constant, and
        // generic_argument then reads it as a type.
        return literal_at(c, i) || (punct_at(c, i, '-') && literal_at(c, i + 1)) || open_at(c, i, Delimiter::Brace) ||
               ident_at(c, i, "true") || ident_at(c, i, "false");
    }
    bool const_group_at(const Cursor& c, std::size_t i) const {
        if (!open_at(c, i, Delimiter::None)) return false;
        // Built by hand because enter would move the cursor, and this is lookahead. Its end of
        // input span is a placeholder, as nothing is reported through it.
        Cursor inner{i + 1, i + t_[i].group_len - 1, call_site};
        // An empty group counts as a const argument, and otherwise the first token inside decides.
        return inner.pos == inner.end || const_arg_at(inner, inner.pos);
    }

    std::string describe(std::size_t i) const {
        const Token& tok = t_[i];
        switch (tok.kind) {
        case TokenKind::Ident:
            // Tested before the keyword check so that `_` gets its own wording.
            if (tok.text == "_") return "reserved identifier `_`";
            if (is_keyword(tok.text)) return "keyword `" + std::string(tok.text) + "`";
            return "`" + std::string(tok.text) + "`";
        case TokenKind::Punct: {
            // Name the operator the joint puncts spell, as the user wrote it.
            std::string run(tok.text);
            // Gathers up to three characters. The bound is the whole view, yet the run cannot
            // leave its group, since a delimiter is not a punct. The loop after it shortens the
            // run until it is an operator or a single character.
            for (std::size_t j = i; run.size() < 3 && j + 1 < t_.size() && t_[j].joint() && t_[j + 1].is_punct(); ++j) {
                run += t_[j + 1].text;
            }
            while (run.size() > 1 && !is_operator(run)) run.pop_back();
            return "`" + run + "`";
        }
        case TokenKind::Literal:
            return "`" + std::string(tok.text) + "`";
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

    // Used when the message needs no hint of what was found. At the cursor's end the error goes to
    // the eof span, otherwise to the whole token or group at the cursor.
    bool expected(const Cursor& c, std::string_view what) {
        if (c.pos >= c.end) return fail(c.eof, "unexpected end of input, expected " + std::string(what));
        return fail(range(c.pos), "expected " + std::string(what));
    }
    bool expected_found(const Cursor& c, std::string_view what) {
        if (c.pos >= c.end) return fail(c.eof, "unexpected end of input, expected " + std::string(what));
        return fail(range(c.pos), "expected " + std::string(what) + ", found " + describe(c.pos));
    }

    // A name being declared: an identifier that is not a keyword.
    bool name(Cursor& c, Token& out) {
        if (c.pos >= c.end) return expected(c, "identifier");
        const Token& tok = t_[c.pos];
        if (!tok.is_ident()) return fail(range(c.pos), "expected identifier");
        // `_` is an identifier token but cannot name a declaration, so it is refused together with
        // the keywords.
        if (tok.text == "_" || is_keyword(tok.text)) return expected_found(c, "identifier");
        // Written only on success, just before the cursor moves; a failed call leaves both as they
        // were.
        out = tok;
        ++c.pos;
        return true;
    }

    // --- attributes and visibility ---

    bool attribute_at(const Cursor& c) const {
        // Checks the full prefix, `#[` or `#![`, without consuming. A true result is what allows
        // attributes to step through these tokens without bounds checks.
        std::size_t i = c.pos;
        if (!punct_at(c, i, '#')) return false;
        if (punct_at(c, i + 1, '!')) ++i;
        return open_at(c, i + 1, Delimiter::Bracket);
    }

    bool attributes(Cursor& c, std::vector<Attribute>& out) {
        while (attribute_at(c)) {
            Attribute attr;
            // Remembers the `#`, so the recorded tokens run from there through the closing
            // bracket.
            std::size_t start = c.pos++;
            if (t_[c.pos].is_punct('!')) {
                attr.inner = true;
                ++c.pos;
            }
            Cursor body = enter(c);
            // The body cursor is passed by value: the outer cursor is already past the bracket,
            // and nobody needs to know where the body parse stopped.
            if (!attribute_body(body, attr)) return false;
            attr.tokens = slice(start, c.pos);
            out.push_back(std::move(attr));
        }
        return true;
    }

    bool attribute_body(Cursor body, Attribute& attr) {
        // `#[$meta]`: a meta fragment arrives wrapped in an invisible group.
        while (body.pos < body.end && t_[body.pos].is_open(Delimiter::None) && next_tree(body.pos) == body.end) {
            // Peeled in a loop because fragments handed on through several macros can be wrapped
            // more than once.
            body = enter(body);
        }
        if (double_colon_at(body, body.pos)) {
            attr.leading_colon = true;
            body.pos += 2;
        }
        for (;;) {
            // Keywords pass here, unlike in type paths. In `#[a::b(c)]` the loop collects `a` and
            // `b` and stops at the parenthesis.
            if (body.pos >= body.end || !t_[body.pos].is_ident()) return expected(body, "identifier");
            attr.segments.push_back(t_[body.pos++]);
            if (!double_colon_at(body, body.pos)) break;
            body.pos += 2;
        }
        if (body.pos >= body.end) {
            attr.args_kind = Attribute::Args::None;
            return true;
        }
        const Token& tok = t_[body.pos];
        // An invisible group is not an argument list; it falls through to the error at the end.
        if (tok.is_open() && tok.delimiter() != Delimiter::None) {
            attr.args_kind = Attribute::Args::Delimited;
            attr.delimiter = tok.delimiter();
            // The span includes the delimiters while args below holds just what is between them.
            // It must be taken before enter moves the cursor.
            attr.args_span = range(body.pos);
            Cursor args = enter(body);
            attr.args = slice(args.pos, args.end);
            // Refuses tokens after the argument list, as in `#[a(b) c]`.
            return finish(body);
        }
        if (eq_at(body, body.pos)) {
            ++body.pos;
            if (body.pos >= body.end) return expected(body, "expression");
            attr.args_kind = Attribute::Args::NameValue;
            // The value is kept as raw tokens up to the end of the attribute and is not parsed, so
            // there is nothing left for finish to check.
            attr.args = slice(body.pos, body.end);
            attr.args_span = span_range(t_.subspan(body.pos, body.end - body.pos));
            return true;
        }
        return fail(range(body.pos), "unexpected token");
    }

    // An invisible group standing for a `$vis` fragment: empty, or holding
    // a visibility (possibly itself wrapped).
    bool visibility_group_at(const Cursor& c, std::size_t i) const {
        // Walks inward without consuming. The answer must be no for a group holding a type,
        // because tuple fields look for a visibility first and a `$ty` group must stay in place
        // for the type parser.
        while (open_at(c, i, Delimiter::None)) {
            std::size_t first = i + 1;
            std::size_t close = i + t_[i].group_len - 1;
            // The empty test comes first: in an empty group the first index is the Close itself.
            if (first == close || t_[first].is_ident("pub")) return true;
            // A nested group counts only if it fills the outer one; otherwise this is some other
            // fragment.
            if (!t_[first].is_open(Delimiter::None) || next_tree(first) != close) return false;
            i = first;
        }
        return false;
    }

    bool visibility(Cursor& c, Visibility& vis) {
        std::size_t start = c.pos;
        if (visibility_group_at(c, c.pos)) {
            Nested nested(*this, t_[c.pos].span);
            if (!nested) return false;
            Cursor inner = enter(c);
            // Parsed for validation and then dropped. The recorded tokens are those of the outer
            // group, wrapper included, so an empty `$vis` yields the two invisible delimiters.
            Visibility inner_vis;
            if (!visibility(inner, inner_vis) || !finish(inner)) return false;
            vis.tokens = slice(start, c.pos);
            return true;
        }
        // Having no visibility is valid; the output stays untouched.
        if (!ident_at(c, c.pos, "pub")) return true;
        ++c.pos;
        // `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`; any other
        // parenthesis after `pub` belongs to what follows (a tuple field's type).
        if (open_at(c, c.pos, Delimiter::Parenthesis)) {
            std::size_t first = c.pos + 1;
            // Index of the closing parenthesis, used to see whether a lone word fills the group.
            // `(crate)` has it right after the first token, while in `(crate::T)` it lies four
            // tokens after, so that one is left as a tuple field's type.
            std::size_t close = c.pos + t_[c.pos].group_len - 1;
            bool restricted = false;
            if (first < close) {
                const Token& head = t_[first];
                // `in` needs no such length check, because no type begins with it.
                restricted = head.is_ident("in") || ((head.is_ident("crate") || head.is_ident("self") ||
                                                       head.is_ident("super")) &&
                                                      first + 1 == close);
            }
            if (restricted) {
                Cursor inner = enter(c);
                if (t_[inner.pos].is_ident("in")) {
                    ++inner.pos;
                    if (!simple_path(inner)) return false;
                } else {
                    ++inner.pos;
                }
                // Reports whatever remains inside the parentheses after the path.
                if (!finish(inner)) return false;
            }
        }
        vis.tokens = slice(start, c.pos);
        return true;
    }

    // `a::b::c`, for `pub(in ...)`.
    bool simple_path(Cursor& c) {
        if (double_colon_at(c, c.pos)) c.pos += 2;
        for (;;) {
            // Accepts keywords, so `crate` and `super` work as segments. A trailing `::` comes
            // back here and fails for want of an identifier.
            if (c.pos >= c.end || !t_[c.pos].is_ident()) return expected(c, "identifier");
            ++c.pos;
            if (!double_colon_at(c, c.pos)) return true;
            c.pos += 2;
        }
    }

    // --- generics and where-clauses ---

    bool generics(Cursor& c, Generics& g) {
        // The caller has already seen the `<` at the cursor; start keeps it so that the recorded
        // tokens include both angle brackets.
        std::size_t start = c.pos++;
        for (;;) {
            if (c.pos >= c.end) return expected(c, "`>`");
            // Tested at the top of each round, which accepts both an empty list and a trailing
            // comma.
            if (punct_at(c, c.pos, '>')) {
                ++c.pos;
                break;
            }
            GenericParam param;
            if (!generic_param(c, param)) return false;
            g.params.push_back(std::move(param));
            if (punct_at(c, c.pos, ',')) {
                ++c.pos;
                continue;
            }
            if (punct_at(c, c.pos, '>')) {
                ++c.pos;
                break;
            }
            return expected(c, "`,` or `>`");
        }
        g.params_tokens = slice(start, c.pos);
        return true;
    }

    bool generic_param(Cursor& c, GenericParam& param) {
        std::size_t start = c.pos;
        // Attributes on a parameter are checked and dropped here, but they remain in the
        // parameter's tokens because start lies before them.
        std::vector<Attribute> attrs;
        if (!attributes(c, attrs)) return false;
        if (lifetime_at(c, c.pos)) {
            param.kind = GenericParam::Kind::Lifetime;
            // The name is the identifier alone, without the quote token.
            param.name = t_[c.pos + 1];
            c.pos += 2;
            if (single_colon_at(c, c.pos)) {
                ++c.pos;
                lifetime_bounds(c);
            }
        } else if (ident_at(c, c.pos, "const")) {
            // This branch has to precede the one for type parameters, since `const` is an
            // identifier token too.
            param.kind = GenericParam::Kind::Const;
            ++c.pos;
            if (!name(c, param.name)) return false;
            if (!single_colon_at(c, c.pos)) return expected(c, "`:`");
            ++c.pos;
            // Read to check it and find where it ends. The parameter keeps the type just as part
            // of its tokens.
            Type ty;
            if (!type(c, ty, false)) return false;
            if (eq_at(c, c.pos)) {
                ++c.pos;
                if (!const_value(c)) return false;
            }
        } else if (c.pos < c.end && t_[c.pos].is_ident()) {
            param.kind = GenericParam::Kind::Type;
            if (!name(c, param.name)) return false;
            if (single_colon_at(c, c.pos)) {
                ++c.pos;
                // Zero bounds are fine here, so `T:` is accepted.
                if (!bounds(c, true, nullptr)) return false;
            }
            if (eq_at(c, c.pos)) {
                ++c.pos;
                Type ty;
                if (!type(c, ty, true)) return false;
            }
        } else {
            return expected_found(c, "generic parameter");
        }
        param.tokens = slice(start, c.pos);
        return true;
    }

    // A const generic default or argument: literal, `-literal`, block,
    // identifier, or an expression fragment in an invisible group.
    bool const_value(Cursor& c) {
        // `true` and `false` are listed separately so that they pass whether or not they count as
        // keywords.
        if (literal_at(c, c.pos) || (c.pos < c.end && t_[c.pos].is_ident() && !is_keyword(t_[c.pos].text)) ||
            ident_at(c, c.pos, "true") || ident_at(c, c.pos, "false")) {
            ++c.pos;
        } else if (punct_at(c, c.pos, '-') && literal_at(c, c.pos + 1)) {
            c.pos += 2;
        } else if (open_at(c, c.pos, Delimiter::Brace) || open_at(c, c.pos, Delimiter::None)) {
            // Steps over the block or fragment as one tree without looking inside.
            c.pos = next_tree(c.pos);
        } else {
            return expected_found(c, "const expression");
        }
        return true;
    }

    // Cannot fail: it stops at the first token that does not fit and leaves the caller to
    // complain. A trailing `+` is accepted.
    void lifetime_bounds(Cursor& c) {
        while (lifetime_at(c, c.pos)) {
            c.pos += 2;
            if (!punct_at(c, c.pos, '+')) return;
            ++c.pos;
        }
    }

    bool where_clause(Cursor& c, Generics& g) {
        std::size_t start = c.pos++;
        // The clause has no closing token of its own, so it ends before the body's brace, the
        // semicolon or the end of input. An empty clause is accepted.
        while (c.pos < c.end && !open_at(c, c.pos, Delimiter::Brace) && !punct_at(c, c.pos, ';')) {
            if (lifetime_at(c, c.pos)) {
                c.pos += 2;
                if (!single_colon_at(c, c.pos)) return expected(c, "`:`");
                ++c.pos;
                lifetime_bounds(c);
            } else {
                // The binder must be consumed before the type: given `for<'a> F: Fn(&'a u8)`, type
                // would otherwise read `for<'a> F` as a trait object.
                if (ident_at(c, c.pos, "for") && punct_at(c, c.pos + 1, '<') && !for_lifetimes(c)) return false;
                Type bounded;
                if (!type(c, bounded, false)) return false;
                if (!single_colon_at(c, c.pos)) return expected(c, "`:`");
                ++c.pos;
                if (!bounds(c, true, nullptr)) return false;
            }
            // With no comma the clause is over, and the caller reports a token that cannot follow
            // it.
            if (!punct_at(c, c.pos, ',')) break;
            ++c.pos;
        }
        // Holds `where` and a trailing comma if there was one, but not the brace or semicolon
        // behind it.
        g.where_clause = slice(start, c.pos);
        return true;
    }

    // `for<'a, 'b: 'a>`
    bool for_lifetimes(Cursor& c) {
        // Skips `for` and `<` unseen, so callers must have checked both. With `for` at index 0,
        // the example above has its `>` at 10 and leaves the cursor at 11.
        c.pos += 2;
        for (;;) {
            if (punct_at(c, c.pos, '>')) {
                ++c.pos;
                return true;
            }
            std::vector<Attribute> attrs;
            if (!attributes(c, attrs)) return false;
            if (!lifetime_at(c, c.pos)) return expected_found(c, "lifetime");
            c.pos += 2;
            if (single_colon_at(c, c.pos)) {
                ++c.pos;
                lifetime_bounds(c);
            }
            // After a comma the loop's first test may still find `>`, which allows a trailing
            // comma; without a comma, `>` must be next.
            if (punct_at(c, c.pos, ',')) {
                ++c.pos;
            } else if (!punct_at(c, c.pos, '>')) {
                return expected(c, "`,` or `>`");
            }
        }
    }

    // --- bounds ---

    bool bound_start_at(const Cursor& c, std::size_t i) const {
        // Lets bounds stop quietly where no bound can begin. It has to agree with bound: a start
        // accepted there but missing here would end the list early.
        if (i >= c.end) return false;
        const Token& tok = t_[i];
        if (lifetime_at(c, i) || tok.is_punct('?') || tok.is_punct('~') || double_colon_at(c, i)) return true;
        if (tok.is_open(Delimiter::Parenthesis) || tok.is_open(Delimiter::None)) return true;
        if (!tok.is_ident()) return false;
        return !is_keyword(tok.text) || is_path_keyword(tok.text) || tok.text == "for" || tok.text == "use" ||
               tok.text == "const" || tok.text == "async";
    }

    // Zero or more bounds joined by `+` (one when `allow_plus` is false). A
    // trailing `+` is accepted, as in `T: A +,`.
    bool bounds(Cursor& c, bool allow_plus, std::size_t* count) {
        std::size_t n = 0;
        while (bound_start_at(c, c.pos)) {
            if (!bound(c)) return false;
            ++n;
            // When `+` is not allowed it stays unread, for an outer list that may own it.
            if (!allow_plus || !punct_at(c, c.pos, '+')) break;
            ++c.pos;
        }
        // Callers that accept an empty list pass null.
        if (count) *count = n;
        return true;
    }

    bool bound(Cursor& c) {
        // The token exists because callers test bound_start_at first, or, in the parenthesized
        // case below, test it on the inner cursor.
        Nested nested(*this, t_[c.pos].span);
        if (!nested) return false;
        if (lifetime_at(c, c.pos)) {
            c.pos += 2;
            return true;
        }
        if (open_at(c, c.pos, Delimiter::Parenthesis)) {
            Cursor inner = enter(c);
            if (!bound_start_at(inner, inner.pos)) return expected_found(inner, "bound");
            // Parentheses hold exactly one bound, so `(A + B)` fails in finish at the `+`. An
            // invisible group may hold several, which is why the next case calls bounds.
            return bound(inner) && finish(inner);
        }
        if (open_at(c, c.pos, Delimiter::None)) {
            Cursor inner = enter(c);
            std::size_t n = 0;
            if (!bounds(inner, true, &n)) return false;
            // bounds accepts an empty list, so the count is needed to refuse an empty group.
            if (n == 0) return expected_found(inner, "bound");
            return finish(inner);
        }
        // Modifiers are read in a fixed order: `~const`, then `const` or `async`, then `?`, then a
        // `for<...>` binder, then the path.
        if (punct_at(c, c.pos, '~') && ident_at(c, c.pos + 1, "const")) c.pos += 2;
        if (ident_at(c, c.pos, "const") || ident_at(c, c.pos, "async")) ++c.pos;
        if (punct_at(c, c.pos, '?')) ++c.pos;
        if (ident_at(c, c.pos, "for") && punct_at(c, c.pos + 1, '<') && !for_lifetimes(c)) return false;
        if (ident_at(c, c.pos, "use") && punct_at(c, c.pos + 1, '<')) {
            // Precise capturing, `use<'a, T>`.
            ++c.pos;
            PathArguments args;
            return angle_arguments(c, args);
        }
        // Discarded after checking; bounds survive just as tokens of the construct around them.
        Path trait_path;
        return path(c, trait_path, true);
    }

    // --- paths ---

    // `[::] seg (:: seg)*`, each segment with optional `<...>`, `::<...>`
    // or, where `parenthesized` allows, `(A, B) -> C`.
    bool path(Cursor& c, Path& out, bool parenthesized) {
        // Taken before the leading `::`, so the recorded tokens include it.
        std::size_t start = c.pos;
        if (double_colon_at(c, c.pos)) {
            out.leading_colon = true;
            c.pos += 2;
        }
        if (!path_segments(c, out, parenthesized)) return false;
        out.tokens = slice(start, c.pos);
        return true;
    }

    // Appends to the segments already in `out` and leaves its tokens alone, which lets group_type
    // extend an existing path and qualified_path_type begin after its own `::`.
    bool path_segments(Cursor& c, Path& out, bool parenthesized) {
        for (;;) {
            if (open_at(c, c.pos, Delimiter::None)) {
                // A `$path` or `$ident`-like fragment standing for segments.
                Nested nested(*this, t_[c.pos].span);
                if (!nested) return false;
                Cursor inner = enter(c);
                Path spliced;
                if (!path(inner, spliced, parenthesized) || !finish(inner)) return false;
                // The fragment's segments join the outer list, so a group holding `a::b` followed
                // by `::c` yields a, b and c.
                for (PathSegment& segment : spliced.segments) out.segments.push_back(std::move(segment));
            } else {
                if (c.pos >= c.end) return expected(c, "identifier");
                const Token& tok = t_[c.pos];
                if (!tok.is_ident()) return fail(range(c.pos), "expected identifier");
                // Keywords are refused except those that may stand in a path.
                if (is_keyword(tok.text) && !is_path_keyword(tok.text)) return expected_found(c, "identifier");
                PathSegment segment;
                segment.ident = tok;
                ++c.pos;
                if (punct_at(c, c.pos, '<')) {
                    if (!angle_arguments(c, segment.arguments)) return false;
                } else if (double_colon_at(c, c.pos) && punct_at(c, c.pos + 2, '<')) {
                    // The turbofish must be handled before the loop's own `::` test, which would
                    // go on to demand an identifier. Skipping the two colons puts the cursor on
                    // the `<`, where angle_arguments expects it.
                    c.pos += 2;
                    if (!angle_arguments(c, segment.arguments)) return false;
                } else if (parenthesized && open_at(c, c.pos, Delimiter::Parenthesis)) {
                    // Parenthesized arguments are switched off for the trait in `<T as Trait>::X`
                    // and allowed in the other paths.
                    if (!parenthesized_arguments(c, segment.arguments)) return false;
                }
                out.segments.push_back(std::move(segment));
            }
            if (!double_colon_at(c, c.pos)) return true;
            c.pos += 2;
        }
    }

    bool angle_arguments(Cursor& c, PathArguments& out) {
        out.kind = PathArguments::Kind::AngleBracketed;
        // Steps over the `<` the caller has seen. Each `>` is a token of its own, so in `A<B<C>>`
        // the inner call takes the first and the outer call the second.
        ++c.pos;
        for (;;) {
            if (c.pos >= c.end) return expected(c, "`>`");
            if (punct_at(c, c.pos, '>')) {
                ++c.pos;
                return true;
            }
            GenericArgument arg;
            if (!generic_argument(c, arg)) return false;
            out.args.push_back(std::move(arg));
            if (punct_at(c, c.pos, ',')) {
                ++c.pos;
            } else if (punct_at(c, c.pos, '>')) {
                ++c.pos;
                return true;
            } else {
                return expected(c, "`,` or `>`");
            }
        }
    }

    // Index after the `>` that closes the `<` at `i`, or nothing. Skips
    // groups whole; the `>` of `->` closes nothing.
    std::optional<std::size_t> after_angles(const Cursor& c, std::size_t i) const {
        // Pure lookahead. In `Item<'a> = T` with the `<` at index 1, the depth returns to 0 at
        // index 4 and the result is 5, the position of the `=`.
        int depth = 0;
        for (std::size_t j = i; j < c.end; j = next_tree(j)) {
            if (t_[j].is_punct('<')) {
                ++depth;
            } else if (t_[j].is_punct('>') && !(j > i && is_arrow_tip(t_, j))) {
                if (--depth == 0) return j + 1;
            }
        }
        return std::nullopt;
    }

    bool generic_argument(Cursor& c, GenericArgument& arg) {
        std::size_t start = c.pos;
        // Readable because angle_arguments tests for the end of input before calling.
        const Token& tok = t_[c.pos];
        if (lifetime_at(c, c.pos)) {
            arg.kind = GenericArgument::Kind::Lifetime;
            c.pos += 2;
        } else if (const_arg_at(c, c.pos) || const_group_at(c, c.pos)) {
            arg.kind = GenericArgument::Kind::Const;
            if (!const_value(c)) return false;
        } else if (tok.is_ident() && !is_keyword(tok.text)) {
            // Index of the token after the name and its own `<...>`, where an `=` or `:` marks a
            // binding. If the angles never close it is empty, and the argument is read as a type,
            // which reports the problem.
            std::optional<std::size_t> after = c.pos + 1;
            if (punct_at(c, c.pos + 1, '<')) after = after_angles(c, c.pos + 1);
            if (after && eq_at(c, *after)) {
                // `Item = T`, `N = 3`, `Item<'a> = T`
                ++c.pos;
                PathArguments gat;
                if (punct_at(c, c.pos, '<') && !angle_arguments(c, gat)) return false;
                if (!eq_at(c, c.pos)) return expected(c, "`=`");
                ++c.pos;
                // A bare identifier is not recognised as a constant here, so `N = M` is recorded
                // as an associated type.
                if (const_arg_at(c, c.pos)) {
                    arg.kind = GenericArgument::Kind::AssocConst;
                    if (!const_value(c)) return false;
                } else {
                    arg.kind = GenericArgument::Kind::AssocType;
                    // The type is held by pointer because a Type contains a path, whose arguments
                    // can contain types again.
                    arg.type = std::make_shared<Type>();
                    if (!type(c, *arg.type, true)) return false;
                }
            } else if (after && single_colon_at(c, *after)) {
                // `Item: Bound`
                arg.kind = GenericArgument::Kind::Constraint;
                ++c.pos;
                PathArguments gat;
                if (punct_at(c, c.pos, '<') && !angle_arguments(c, gat)) return false;
                if (!single_colon_at(c, c.pos)) return expected(c, "`:`");
                ++c.pos;
                if (!bounds(c, true, nullptr)) return false;
            } else {
                // Consumes nothing; the position test below sees that and reads the type. The same
                // test serves arguments that matched no branch at all.
                arg.kind = GenericArgument::Kind::Type;
            }
        }
        if (c.pos == start) {
            arg.kind = GenericArgument::Kind::Type;
            arg.type = std::make_shared<Type>();
            if (!type(c, *arg.type, true)) return false;
        }
        arg.tokens = slice(start, c.pos);
        return true;
    }

    bool parenthesized_arguments(Cursor& c, PathArguments& out) {
        out.kind = PathArguments::Kind::Parenthesized;
        Cursor inner = enter(c);
        while (inner.pos < inner.end) {
            Type input;
            // Commas separate the inputs inside their own group, so a `+` cannot be mistaken for
            // part of an outer list and is allowed.
            if (!type(inner, input, true)) return false;
            out.inputs.push_back(std::move(input));
            if (punct_at(inner, inner.pos, ',')) {
                ++inner.pos;
            } else if (inner.pos < inner.end) {
                return expected(inner, "`,`");
            }
        }
        if (arrow_at(c, c.pos)) {
            c.pos += 2;
            out.output = std::make_shared<Type>();
            // In `Fn() -> A + Send` the output is `A`; the `+ Send` stays for the bound list that
            // contains the `Fn`.
            if (!type(c, *out.output, false)) return false;
        }
        return true;
    }

    // --- types ---

    bool type_inner(Cursor& c, Type& out, bool allow_plus) {
        // The leading token alone picks the form, apart from a few cases that look a little
        // further ahead. The caller has checked that the token exists.
        const Token& tok = t_[c.pos];
        switch (tok.kind) {
        case TokenKind::Open:
            switch (tok.delimiter()) {
            case Delimiter::None: return group_type(c, out, allow_plus);
            case Delimiter::Parenthesis: return paren_type(c, out, allow_plus);
            case Delimiter::Bracket: return bracket_type(c, out);
            case Delimiter::Brace: return expected_found(c, "type");
            }
            break;
        case TokenKind::Punct:
            if (tok.is_punct('&')) return reference_type(c, out);
            if (tok.is_punct('*')) return pointer_type(c, out);
            if (tok.is_punct('<')) return qualified_path_type(c, out);
            // A leading `::` starts a path although its first token is a punct.
            if (double_colon_at(c, c.pos)) return path_type(c, out, allow_plus);
            if (tok.is_punct('!')) {
                out.kind = Type::Kind::Never;
                ++c.pos;
                return true;
            }
            if (tok.is_punct('_')) {
                out.kind = Type::Kind::Infer;
                ++c.pos;
                return true;
            }
            return expected_found(c, "type");
        case TokenKind::Ident:
            // Has to come before the keyword and path cases, which would not read it as an
            // inferred type.
            if (tok.text == "_") {
                out.kind = Type::Kind::Infer;
                ++c.pos;
                return true;
            }
            if (tok.text == "fn" || tok.text == "unsafe" || tok.text == "extern") return bare_fn_type(c, out);
            if (tok.text == "for" && punct_at(c, c.pos + 1, '<')) {
                // A `for<...>` binder begins either a function pointer or a trait object, and the
                // word behind the `>` tells which.
                std::optional<std::size_t> after = after_angles(c, c.pos + 1);
                if (after && (ident_at(c, *after, "fn") || ident_at(c, *after, "unsafe") ||
                              ident_at(c, *after, "extern")))
                    return bare_fn_type(c, out);
                // The cursor still stands on `for`, because bound reads the binder itself.
                out.kind = Type::Kind::TraitObject;
                return required_bounds(c, allow_plus);
            }
            if (tok.text == "impl") {
                out.kind = Type::Kind::ImplTrait;
                ++c.pos;
                return required_bounds(c, allow_plus);
            }
            if (tok.text == "dyn" && !double_colon_at(c, c.pos + 1)) {
                out.kind = Type::Kind::TraitObject;
                ++c.pos;
                return required_bounds(c, allow_plus);
            }
            if (is_keyword(tok.text) && !is_path_keyword(tok.text)) return expected_found(c, "type");
            return path_type(c, out, allow_plus);
        case TokenKind::Literal:
        case TokenKind::Close:
            return expected_found(c, "type");
        }
        return expected_found(c, "type");
    }

    bool required_bounds(Cursor& c, bool allow_plus) {
        std::size_t n = 0;
        if (!bounds(c, allow_plus, &n)) return false;
        // Tells `impl` or `dyn` with nothing after it from a proper list, as bounds reports
        // success for both.
        if (n == 0) return expected_found(c, "trait bound");
        return true;
    }

    // `A + B` in old-style trait objects, after a first bound already read.
    bool more_bounds(Cursor& c, Type& out, bool allow_plus) {
        if (!allow_plus || !punct_at(c, c.pos, '+')) return true;
        ++c.pos;
        // Changes the kind chosen by the caller. The path or element already stored describes just
        // the first bound; the whole sum is in the type's tokens.
        out.kind = Type::Kind::TraitObject;
        return bounds(c, true, nullptr);
    }

    bool path_type(Cursor& c, Type& out, bool allow_plus) {
        if (!path(c, out.path, true)) return false;
        // Needs both the `!` and a visible group after it. The macro's input is skipped as one
        // tree and is not examined.
        if (punct_at(c, c.pos, '!') && c.pos + 1 < c.end && t_[c.pos + 1].is_open() &&
            t_[c.pos + 1].delimiter() != Delimiter::None) {
            out.kind = Type::Kind::Macro;
            c.pos = next_tree(c.pos + 1);
            return true;
        }
        out.kind = Type::Kind::Path;
        return more_bounds(c, out, allow_plus);
    }

    // A `$ty` fragment. `$ty::Assoc`-like continuations extend it as a path.
    bool group_type(Cursor& c, Type& out, bool allow_plus) {
        std::size_t start = c.pos;
        Cursor inner = enter(c);
        Type elem;
        // A `+` inside the fragment cannot affect what surrounds the group, so it is allowed
        // whatever the caller asked for.
        if (!type(inner, elem, true) || !finish(inner)) return false;
        if (elem.kind == Type::Kind::Path && double_colon_at(c, c.pos)) {
            out.kind = Type::Kind::Path;
            // Carried over because the extended path may begin with a `<T as Trait>` part that the
            // segments do not show.
            out.has_qself = elem.has_qself;
            out.path = std::move(elem.path);
            c.pos += 2;
            if (!path_segments(c, out.path, true)) return false;
            out.path.tokens = slice(start, c.pos);
            return more_bounds(c, out, allow_plus);
        }
        // Only a path or trait object can be the first bound of a sum. For other types a following
        // `+` is left alone.
        bool bound_like = elem.kind == Type::Kind::Path || elem.kind == Type::Kind::TraitObject;
        out.kind = Type::Kind::Group;
        out.elems.push_back(std::move(elem));
        return !bound_like || more_bounds(c, out, allow_plus);
    }

    bool paren_type(Cursor& c, Type& out, bool allow_plus) {
        Cursor inner = enter(c);
        bool trailing_comma = false;
        while (inner.pos < inner.end) {
            Type elem;
            if (!type(inner, elem, true)) return false;
            out.elems.push_back(std::move(elem));
            // Overwritten on each round, so after the loop it tells whether the last element had a
            // comma.
            trailing_comma = punct_at(inner, inner.pos, ',');
            if (trailing_comma) {
                ++inner.pos;
            } else if (inner.pos < inner.end) {
                return expected(inner, "`,`");
            }
        }
        // The comma makes the difference: `(A)` is a parenthesized type, `(A,)` a tuple of one,
        // and `()` and `(A, B)` are tuples as well.
        if (out.elems.size() == 1 && !trailing_comma) {
            out.kind = Type::Kind::Paren;
            Type::Kind inside = out.elems[0].kind;
            bool bound_like = inside == Type::Kind::Path || inside == Type::Kind::TraitObject;
            return !bound_like || more_bounds(c, out, allow_plus);
        }
        out.kind = Type::Kind::Tuple;
        return true;
    }

    bool bracket_type(Cursor& c, Type& out) {
        Cursor inner = enter(c);
        Type elem;
        // An empty `[]` fails here, with the error placed on the closing bracket.
        if (!type(inner, elem, true)) return false;
        out.elems.push_back(std::move(elem));
        if (inner.pos >= inner.end) {
            out.kind = Type::Kind::Slice;
            return true;
        }
        if (!punct_at(inner, inner.pos, ';')) return expected(inner, "`;` or `]`");
        ++inner.pos;
        // The length is checked for presence and not parsed; its tokens remain available in the
        // type's own tokens.
        if (inner.pos >= inner.end) return expected(inner, "expression");
        out.kind = Type::Kind::Array;
        return true;
    }

    bool reference_type(Cursor& c, Type& out) {
        out.kind = Type::Kind::Reference;
        ++c.pos;
        if (lifetime_at(c, c.pos)) {
            // Keeps both tokens, the quote and the name, and the cursor moves by the same two.
            out.lifetime = Lifetime{t_[c.pos], t_[c.pos + 1]};
            c.pos += 2;
        }
        if (ident_at(c, c.pos, "mut")) {
            out.mutability = true;
            ++c.pos;
        }
        Type elem;
        // No `+` is allowed, so `&A + B` is not read as a reference to `A + B`. For `&&T` this
        // call finds the second `&` and yields a reference to a reference.
        if (!type(c, elem, false)) return false;
        out.elems.push_back(std::move(elem));
        return true;
    }

    bool pointer_type(Cursor& c, Type& out) {
        out.kind = Type::Kind::Ptr;
        ++c.pos;
        if (ident_at(c, c.pos, "mut")) {
            out.mutability = true;
        } else if (!ident_at(c, c.pos, "const")) {
            // Unlike a reference, a raw pointer must spell out one of the two words.
            return expected(c, "`mut` or `const` keyword in raw pointer type");
        }
        ++c.pos;
        Type elem;
        if (!type(c, elem, false)) return false;
        out.elems.push_back(std::move(elem));
        return true;
    }

    // `<T as Trait>::Assoc`, `<T>::X`. `path` keeps what follows the `>`.
    bool qualified_path_type(Cursor& c, Type& out) {
        ++c.pos;
        // Checked and dropped, as is the trait. For `<T as A>::B::C` the result has segments B and
        // C, and has_qself tells readers that the path is incomplete without the tokens.
        Type self_type;
        if (!type(c, self_type, true)) return false;
        if (ident_at(c, c.pos, "as")) {
            ++c.pos;
            Path trait_path;
            if (!path(c, trait_path, false)) return false;
        } else if (!punct_at(c, c.pos, '>')) {
            return expected(c, "`as` or `>`");
        }
        if (!punct_at(c, c.pos, '>')) return expected(c, "`>`");
        ++c.pos;
        if (!double_colon_at(c, c.pos)) return expected(c, "`::`");
        // Marks the `::` itself, so the path's tokens start with it although the segments do not.
        std::size_t path_start = c.pos;
        c.pos += 2;
        if (!path_segments(c, out.path, true)) return false;
        out.path.tokens = slice(path_start, c.pos);
        out.kind = Type::Kind::Path;
        out.has_qself = true;
        return true;
    }

    // `for<'a> unsafe extern "C" fn(x: u8, ...) -> R`
    bool bare_fn_type(Cursor& c, Type& out) {
        out.kind = Type::Kind::BareFn;
        // for_lifetimes skips the `<` unchecked; type_inner has seen it before choosing this
        // function.
        if (ident_at(c, c.pos, "for") && !for_lifetimes(c)) return false;
        if (ident_at(c, c.pos, "unsafe")) ++c.pos;
        if (ident_at(c, c.pos, "extern")) {
            ++c.pos;
            // The ABI string is optional after `extern`.
            if (literal_at(c, c.pos)) ++c.pos;
        }
        if (!ident_at(c, c.pos, "fn")) return expected_found(c, "`fn`");
        ++c.pos;
        if (!open_at(c, c.pos, Delimiter::Parenthesis)) return expected(c, "`(`");
        Cursor args = enter(c);
        while (args.pos < args.end) {
            std::vector<Attribute> attrs;
            if (!attributes(args, attrs)) return false;
            // An argument name needs a single colon right behind it, so `x: u8` is named while
            // `a::B` is a type.
            bool named = (underscore_at(args, args.pos) ||
                          (args.pos < args.end && t_[args.pos].is_ident() && !is_keyword(t_[args.pos].text))) &&
                         single_colon_at(args, args.pos + 1);
            // Skipping the name before the `...` test makes a named variadic such as `args: ...`
            // work too.
            if (named) args.pos += 2;
            if (ellipsis_at(args, args.pos)) {
                args.pos += 3;
            } else {
                Type arg;
                if (!type(args, arg, true)) return false;
            }
            if (punct_at(args, args.pos, ',')) {
                ++args.pos;
            } else if (args.pos < args.end) {
                return expected(args, "`,`");
            }
        }
        if (arrow_at(c, c.pos)) {
            c.pos += 2;
            // Arguments and return type are parsed for errors and extent; the result records no
            // more than the kind and, through type, the tokens.
            Type output;
            if (!type(c, output, false)) return false;
        }
        return true;
    }

    // --- bodies ---

    bool struct_body(Cursor& c, Item& it, bool has_where) {
        // The where-clause sits before the body of a braced struct but after the fields of a tuple
        // struct, which is why it is looked for in two places.
        if (open_at(c, c.pos, Delimiter::Brace)) return named_fields(c, it.fields);
        if (punct_at(c, c.pos, ';')) {
            it.fields.kind = Fields::Kind::Unit;
            it.semi = t_[c.pos++];
            return true;
        }
        // A tuple body cannot follow a where-clause, so `(` is an error here and the message does
        // not offer it.
        if (has_where) return expected(c, "`{` or `;`");
        if (!open_at(c, c.pos, Delimiter::Parenthesis)) return expected(c, "`where`, `{`, `(` or `;`");
        if (!tuple_fields(c, it.fields)) return false;
        if (ident_at(c, c.pos, "where") && !where_clause(c, it.generics)) return false;
        if (!punct_at(c, c.pos, ';')) return expected(c, "`;`");
        it.semi = t_[c.pos++];
        return true;
    }

    // Must be called before enter, while the cursor is still on the Open token; it reads both
    // delimiters and moves nothing.
    void open_fields(Cursor& c, Fields& fields, Fields::Kind kind) const {
        fields.kind = kind;
        fields.open = t_[c.pos];
        fields.close = t_[c.pos + t_[c.pos].group_len - 1];
    }

    // After one field or variant: `,`, or the end of the group.
    bool separator(Cursor& c, std::vector<std::optional<Token>>& commas) {
        if (punct_at(c, c.pos, ',')) {
            commas.push_back(t_[c.pos++]);
            return true;
        }
        commas.push_back(std::nullopt);
        // A missing comma is fine just at the end of the group.
        return c.pos >= c.end || expected(c, "`,`");
    }

    bool named_fields(Cursor& c, Fields& fields) {
        open_fields(c, fields, Fields::Kind::Named);
        Cursor body = enter(c);
        // Runs until the group is used up, so an empty body is valid and no finish is needed
        // afterwards.
        while (body.pos < body.end) {
            Field field;
            if (!attributes(body, field.attrs) || !visibility(body, field.vis)) return false;
            Token ident;
            if (!name(body, ident)) return false;
            field.ident = ident;
            if (!single_colon_at(body, body.pos)) return expected(body, "`:`");
            field.colon = t_[body.pos++];
            if (!type(body, field.ty, true)) return false;
            fields.fields.push_back(std::move(field));
            if (!separator(body, fields.commas)) return false;
        }
        return true;
    }

    bool tuple_fields(Cursor& c, Fields& fields) {
        open_fields(c, fields, Fields::Kind::Tuple);
        Cursor body = enter(c);
        while (body.pos < body.end) {
            Field field;
            // The visibility is tried before the type, and it leaves a parenthesis that is part of
            // the type unread, as in `pub (A, B)`.
            if (!attributes(body, field.attrs) || !visibility(body, field.vis)) return false;
            if (!type(body, field.ty, true)) return false;
            fields.fields.push_back(std::move(field));
            if (!separator(body, fields.commas)) return false;
        }
        return true;
    }

    bool variants(Cursor& c, Item& it) {
        it.brace = t_[c.pos];
        it.brace_close = t_[c.pos + t_[c.pos].group_len - 1];
        Cursor body = enter(c);
        while (body.pos < body.end) {
            Variant variant;
            if (!attributes(body, variant.attrs) || !visibility(body, variant.vis) || !name(body, variant.ident))
                return false;
            // When neither delimiter follows, the variant's fields keep their default state.
            if (open_at(body, body.pos, Delimiter::Brace)) {
                if (!named_fields(body, variant.fields)) return false;
            } else if (open_at(body, body.pos, Delimiter::Parenthesis)) {
                if (!tuple_fields(body, variant.fields)) return false;
            }
            if (eq_at(body, body.pos)) {
                variant.eq = t_[body.pos++];
                std::size_t start = body.pos;
                if (!skip_expression(body)) return false;
                // skip_expression also succeeds on nothing, as in `A = ,`, so the missing value is
                // caught by comparing positions.
                if (body.pos == start) return expected_found(body, "expression");
                variant.discriminant = slice(start, body.pos);
            }
            it.variants.push_back(std::move(variant));
            if (!separator(body, it.variant_commas)) return false;
        }
        return true;
    }

    // Up to the next `,` that ends the expression. Commas inside groups
    // belong to it, and so do those of generic arguments: after a turbofish
    // `::<`, in a qualified path `<A<B, C> as T>::X` (a `<` where an operand
    // is due, which cannot be a comparison), and in a cast's target type,
    // which the type grammar reads.
    bool skip_expression(Cursor& c) {
        // Number of generic argument lists now open. In `<A<B, C> as T>::X, Y` it goes 1, 2, back
        // to 1 after `C`, and 0 after `T`, so the comma after `B` is skipped and the one after `X`
        // ends the expression.
        int angles = 0;
        bool operand_due = true;
        while (c.pos < c.end) {
            const Token& tok = t_[c.pos];
            if (angles == 0 && tok.is_punct(',')) return true;
            // In `x as A<B, C>` the type parser consumes the comma. Since `+` is not allowed for
            // it, `1 as u8 + 2` resumes at the `+`. Inside open angles `as` is an ordinary token.
            if (angles == 0 && tok.is_ident("as")) {
                ++c.pos;
                Type target;
                if (!type(c, target, false)) return false;
                operand_due = false;
                continue;
            }
            if (double_colon_at(c, c.pos) && punct_at(c, c.pos + 2, '<')) {
                // Passes both colons and the `<` at once, so the bracket is counted a single time.
                c.pos += 3;
                ++angles;
                operand_due = true;
                continue;
            }
            bool closes = false;
            if (tok.is_punct('<') && (angles > 0 || operand_due)) {
                ++angles;
            } else if (angles > 0 && tok.is_punct('>') && !is_arrow_tip(t_, c.pos)) {
                --angles;
                closes = true;
            }
            // After an operator an operand is due; after `?`, `.` and the end
            // of generic arguments it is not.
            operand_due = tok.is_punct() && !tok.is_punct('?') && !tok.is_punct('.') && !closes;
            // Groups are stepped over whole, which hides the commas inside them.
            c.pos = next_tree(c.pos);
        }
        return true;
    }

    // A view, not a copy: the tokens must outlive the parser.
    TokenView t_;
    std::optional<Error> error_;
    int max_depth_;
    // Number of Nested guards alive at this moment.
    int depth_ = 0;
    bool too_deep_ = false;
};

// Peels invisible groups that wrap the whole view.
inline TokenView unwrap_invisible(TokenView view) {
    // A length equal to the whole view means that the first group ends at the last token. Three
    // tokens, Open, literal and Close, shrink to the literal. Needs balanced input, since the
    // length is trusted.
    while (!view.empty() && view[0].is_open(Delimiter::None) && view[0].group_len == view.size()) {
        view = view.subspan(1, view.size() - 2);
    }
    return view;
}

inline bool is_integer_suffix(std::string_view s) {
    constexpr std::string_view suffixes[] = {"u8",  "u16", "u32", "u64", "u128", "usize",
                                                           "i8",  "i16", "i32", "i64", "i128", "isize"};
    for (std::string_view k : suffixes) {
        if (k == s) return true;
    }
    return false;
}

inline int digit_value(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    // Larger than any base in use, so a non-digit stops the number loop by the same comparison as
    // a digit too big for the base.
    return 99;
}

}  // namespace syntax::parser_detail

namespace syntax {

Result<Item> parse_item(TokenView tokens, int max_depth, bool* too_deep) {
    parser_detail::Parser parser(tokens, max_depth);
    parser_detail::Cursor c = parser.top();
    Item item;
    // The order matters: the balance check guards item, and finish runs on the cursor that item
    // left, possibly inside an unwrapped group. Any of the three returning false has recorded the
    // error taken below.
    if (!parser.check_balanced() || !parser.item(c, item) || !parser.finish(c)) {
        // Written on failure only; on success the caller's flag keeps its earlier value.
        if (too_deep != nullptr) *too_deep = parser.too_deep();
        return parser.take_error();
    }
    return item;
}

Result<Token> parse_single_ident(TokenView tokens, SpanRange empty_span) {
    // Handled before the parser exists, because the caller supplies the span to blame for an empty
    // input.
    if (tokens.empty()) return error_at(empty_span, "unexpected end of input, expected identifier");
    parser_detail::Parser parser(tokens);
    parser_detail::Cursor c = parser.top();
    Token ident;
    if (!parser.check_balanced() || !parser.plain_ident(c, ident) || !parser.finish(c)) return parser.take_error();
    return ident;
}

Result<Type> parse_type(TokenView tokens) {
    parser_detail::Parser parser(tokens);
    parser_detail::Cursor c = parser.top();
    Type type;
    // Sums such as `A + B` are allowed at the top level.
    if (!parser.check_balanced() || !parser.type(c, type, true) || !parser.finish(c)) return parser.take_error();
    return type;
}

Result<std::vector<Token>> parse_ident_list(TokenView tokens) {
    parser_detail::Parser parser(tokens);
    parser_detail::Cursor c = parser.top();
    if (!parser.check_balanced()) return parser.take_error();
    std::vector<Token> idents;
    // Empty input yields an empty list, and a trailing comma is accepted because the loop ends
    // right after it.
    while (c.pos < c.end) {
        Token ident;
        if (!parser.plain_ident(c, ident)) return parser.take_error();
        idents.push_back(std::move(ident));
        if (c.pos < c.end && !parser.list_comma(c)) return parser.take_error();
    }
    return idents;
}

std::optional<std::string> parse_single_literal(TokenView tokens) {
    parser_detail::Parser parser(tokens);
    // Needed before unwrapping, which trusts the group lengths. The error itself is dropped, as
    // callers get only a value or nothing.
    if (!parser.check_balanced()) return std::nullopt;
    TokenView view = parser_detail::unwrap_invisible(tokens);
    std::string sign;
    if (!view.empty() && view[0].is_punct('-')) {
        sign = "-";
        // The number may sit in an invisible group of its own behind the sign, so the rest is
        // unwrapped again.
        view = parser_detail::unwrap_invisible(view.subspan(1));
    }
    // Exactly one literal must remain, so `- - 5` or `1 + 2` yields nothing.
    if (view.size() != 1 || !view[0].is_literal()) return std::nullopt;
    const std::string_view text = view[0].text;
    // Only numbers take a sign.
    if (!sign.empty() && (text.empty() || text[0] < '0' || text[0] > '9')) return std::nullopt;
    return sign + std::string(text);
}

std::optional<std::uint64_t> integer_literal_value(std::string_view text) {
    unsigned base = 10;
    // Prefix letters are lower case; with `0X1` the text is read in base 10, stops at `X` and
    // fails as an unknown suffix.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
        base = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
        text.remove_prefix(2);
    } else if (text.empty() || text[0] < '0' || text[0] > '9') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    bool any_digit = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        char ch = text[i];
        // Underscores may stand anywhere among the digits but are not digits themselves, so `0x_`
        // yields nothing.
        if (ch == '_') continue;
        int digit = parser_detail::digit_value(ch);
        // In base 10, `e`/`E` start an exponent and the literal is a float.
        if (digit >= static_cast<int>(base) || (base == 10 && digit >= 10)) break;
        // Tests for overflow before multiplying, so value * base + digit cannot wrap. The largest
        // 64-bit value, ending in 5, passes with the quotient exactly equal; the same digits
        // ending in 6 fail.
        if (value > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(digit)) / base)
            return std::nullopt;
        value = value * base + static_cast<unsigned>(digit);
        any_digit = true;
    }
    if (!any_digit) return std::nullopt;
    // Whatever stopped the loop must be a known integer suffix or nothing. `1_000u16` gives 1000,
    // `1f32` and `1.5` give nothing, and `0x1f32` has no suffix because `f` is a hex digit, giving
    // 7986.
    std::string_view suffix = text.substr(i);
    if (!suffix.empty() && !parser_detail::is_integer_suffix(suffix)) return std::nullopt;
    // The suffix does not limit the result: `300u8` returns 300.
    return value;
}

}  // namespace syntax
