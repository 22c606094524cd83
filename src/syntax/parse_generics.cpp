// Generic parameters, where-clauses, and the lifetime lists and const
// values they share with the types.
#include "parser_detail.h"

namespace syntax::parser_detail {

// The caller must stand on the `<`, which is skipped unchecked. Since `>` is tested before each
// parameter, both `<>` and a trailing comma are accepted.
bool Parser::generics(Cursor& c, Generics& g) {
    std::size_t start = c.pos++;
    for (;;) {
        if (c.pos >= c.end) return expected(c, "`>`");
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
    // Covers both angle brackets.
    g.params_tokens = slice(start, c.pos);
    return true;
}

bool Parser::generic_param(Cursor& c, GenericParam& param) {
    std::size_t start = c.pos;
    Vector<Attribute> attrs;
    if (!attributes(c, attrs)) return false;
    if (lifetime_at(c, c.pos)) {
        param.kind = GenericParam::Kind::Lifetime;
        param.name = t_[c.pos + 1];
        c.pos += 2;
        if (single_colon_at(c, c.pos)) {
            ++c.pos;
            lifetime_bounds(c);
        }
    } else if (ident_at(c, c.pos, "const")) {
        param.kind = GenericParam::Kind::Const;
        ++c.pos;
        if (!name(c, param.name)) return false;
        if (!single_colon_at(c, c.pos)) return expected(c, "`:`");
        ++c.pos;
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
bool Parser::const_value(Cursor& c) {
    // Keywords other than `true` and `false` are refused. Blocks and invisible groups are stepped
    // over whole further down, without looking at their contents.
    if (literal_at(c, c.pos) || (c.pos < c.end && t_[c.pos].is_ident() && !is_keyword(t_[c.pos].text)) ||
        ident_at(c, c.pos, "true") || ident_at(c, c.pos, "false")) {
        ++c.pos;
    } else if (punct_at(c, c.pos, '-') && literal_at(c, c.pos + 1)) {
        c.pos += 2;
    } else if (open_at(c, c.pos, Delimiter::Brace) || open_at(c, c.pos, Delimiter::None)) {
        c.pos = next_tree(c.pos);
    } else {
        return expected_found(c, "const expression");
    }
    return true;
}

// Cannot fail: an empty list and a trailing `+` are both fine. It stops at the first token that
// does not fit, as at the comma in `'b + 'c,`, and leaves the caller to judge it.
void Parser::lifetime_bounds(Cursor& c) {
    while (lifetime_at(c, c.pos)) {
        c.pos += 2;
        if (!punct_at(c, c.pos, '+')) return;
        ++c.pos;
    }
}

// The caller must stand on the `where`. The list may be empty or end in a comma, and a `{`, a `;`
// or the end of the range stops it without being consumed.
bool Parser::where_clause(Cursor& c, Generics& g) {
    std::size_t start = c.pos++;
    while (c.pos < c.end && !open_at(c, c.pos, Delimiter::Brace) && !punct_at(c, c.pos, ';')) {
        if (lifetime_at(c, c.pos)) {
            c.pos += 2;
            if (!single_colon_at(c, c.pos)) return expected(c, "`:`");
            ++c.pos;
            lifetime_bounds(c);
        } else {
            // The order matters: for_lifetimes() moves the cursor, so it may run only once both
            // `for` and `<` have been seen. A `for` without `<` goes on to type().
            if (ident_at(c, c.pos, "for") && punct_at(c, c.pos + 1, '<') && !for_lifetimes(c)) return false;
            Type bounded;
            if (!type(c, bounded, false)) return false;
            if (!single_colon_at(c, c.pos)) return expected(c, "`:`");
            ++c.pos;
            if (!bounds(c, true, nullptr)) return false;
        }
        // Without a comma the clause ends here, and the next token is left for the caller.
        if (!punct_at(c, c.pos, ',')) break;
        ++c.pos;
    }
    g.where_clause = slice(start, c.pos);
    return true;
}

// `for<'a, 'b: 'a>`
bool Parser::for_lifetimes(Cursor& c) {
    c.pos += 2;
    for (;;) {
        if (punct_at(c, c.pos, '>')) {
            ++c.pos;
            return true;
        }
        Vector<Attribute> attrs;
        if (!attributes(c, attrs)) return false;
        if (!lifetime_at(c, c.pos)) return expected_found(c, "lifetime");
        c.pos += 2;
        if (single_colon_at(c, c.pos)) {
            ++c.pos;
            lifetime_bounds(c);
        }
        if (punct_at(c, c.pos, ',')) {
            ++c.pos;
        } else if (!punct_at(c, c.pos, '>')) {
            return expected(c, "`,` or `>`");
        }
    }
}

}  // namespace syntax::parser_detail
