// Outer and inner attributes, and visibilities, as items, fields,
// variants and generic parameters carry them.
#include "parser_detail.h"

namespace syntax::parser_detail {

// Pure lookahead for `#[` or `#![`; the cursor stays put. Anything else after the `#` is no
// attribute and is left to the caller.
bool Parser::attribute_at(const Cursor& c) const {
    std::size_t i = c.pos;
    if (!punct_at(c, i, '#')) return false;
    if (punct_at(c, i + 1, '!')) ++i;
    return open_at(c, i + 1, Delimiter::Bracket);
}

bool Parser::attributes(Cursor& c, Vector<Attribute>& out) {
    while (attribute_at(c)) {
        Attribute attr;
        std::size_t start = c.pos++;
        if (t_[c.pos].is_punct('!')) {
            attr.inner = true;
            ++c.pos;
        }
        Cursor body = enter(c);
        if (!attribute_body(body, attr)) return false;
        attr.tokens = slice(start, c.pos);
        out.push_back(std::move(attr));
    }
    return true;
}

// Reads a path and then one of three endings: nothing as in `#[test]`, a group as in
// `#[derive(Debug)]`, or `=` and a value as in `#[doc = "x"]`. The cursor is a copy, so the
// caller's is not moved from here.
bool Parser::attribute_body(Cursor body, Attribute& attr) {
    // `#[$meta]`: a meta fragment arrives wrapped in an invisible group.
    while (body.pos < body.end && t_[body.pos].is_open(Delimiter::None) && next_tree(body.pos) == body.end) {
        body = enter(body);
    }
    if (double_colon_at(body, body.pos)) {
        attr.leading_colon = true;
        body.pos += 2;
    }
    // At least one segment is required, and a trailing `::` fails because the loop comes back for
    // an identifier.
    for (;;) {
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
    // An invisible group is not an argument list, so after the path it ends in the error below.
    if (tok.is_open() && tok.delimiter() != Delimiter::None) {
        attr.args_kind = Attribute::Args::Delimited;
        attr.delimiter = tok.delimiter();
        attr.args_span = range(body.pos);
        Cursor args = enter(body);
        attr.args = slice(args.pos, args.end);
        return finish(body);
    }
    if (eq_at(body, body.pos)) {
        ++body.pos;
        if (body.pos >= body.end) return expected(body, "expression");
        attr.args_kind = Attribute::Args::NameValue;
        // The value is not parsed; all tokens up to the end of the body are kept as they are.
        attr.args = slice(body.pos, body.end);
        attr.args_span = span_range(t_.subspan(body.pos, body.end - body.pos));
        return true;
    }
    return fail(range(body.pos), "unexpected token");
}

// An invisible group standing for a `$vis` fragment: empty, or holding
// a visibility (possibly itself wrapped).
bool Parser::visibility_group_at(const Cursor& c, std::size_t i) const {
    while (open_at(c, i, Delimiter::None)) {
        std::size_t first = i + 1;
        // group_len counts both delimiters. For an invisible group at 5 around a lone `pub` it is
        // 3, so `first` is 6 and `close` is 7; an empty group has length 2 and both are 6.
        std::size_t close = i + t_[i].group_len - 1;
        if (first == close || t_[first].is_ident("pub")) return true;
        // An inner group must fill the outer one completely; with anything beside it, this is some
        // other fragment.
        if (!t_[first].is_open(Delimiter::None) || next_tree(first) != close) return false;
        i = first;
    }
    return false;
}

// A missing visibility is not an error: the result is true, with the cursor and `vis` untouched.
bool Parser::visibility(Cursor& c, Visibility& vis) {
    std::size_t start = c.pos;
    if (visibility_group_at(c, c.pos)) {
        Nested nested(*this, t_[c.pos].span);
        if (!nested) return false;
        Cursor inner = enter(c);
        // The recursive call just checks the contents. `vis` gets the tokens from `start`, the
        // invisible group included.
        Visibility inner_vis;
        if (!visibility(inner, inner_vis) || !finish(inner)) return false;
        vis.tokens = slice(start, c.pos);
        return true;
    }
    if (!ident_at(c, c.pos, "pub")) return true;
    ++c.pos;
    // `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`; any other
    // parenthesis after `pub` belongs to what follows (a tuple field's type).
    if (open_at(c, c.pos, Delimiter::Parenthesis)) {
        std::size_t first = c.pos + 1;
        std::size_t close = c.pos + t_[c.pos].group_len - 1;
        bool restricted = false;
        if (first < close) {
            const Token& head = t_[first];
            // `crate`, `self` and `super` must stand alone, so in `pub (crate::A)` the parenthesis
            // is a type. `in` is enough by itself, being a keyword that starts no type.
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
            if (!finish(inner)) return false;
        }
    }
    vis.tokens = slice(start, c.pos);
    return true;
}

// `a::b::c`, for `pub(in ...)`.
bool Parser::simple_path(Cursor& c) {
    // A leading `::` is optional, but an identifier must follow it.
    if (double_colon_at(c, c.pos)) c.pos += 2;
    for (;;) {
        if (c.pos >= c.end || !t_[c.pos].is_ident()) return expected(c, "identifier");
        ++c.pos;
        if (!double_colon_at(c, c.pos)) return true;
        c.pos += 2;
    }
}

}  // namespace syntax::parser_detail
