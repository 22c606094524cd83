// Node methods. Composite nodes print from their children so that an edit
// to a child (most often a removed attribute) shows in the output while
// everything else comes back exactly as written.
#include "ast.h"

#include <utility>

#include "error.h"

namespace syntax::ast_detail {

using Tokens = Vector<Token>;

inline void add(Tokens& out, TokenView view) { out.insert(out.end(), view.begin(), view.end()); }

// Stands in for punctuation that a node was built without. The `aux` byte is shared: for
// punctuation it holds the spacing, for group tokens the delimiter. `Alone` keeps the mark from
// joining with punctuation printed after it.
inline Token punct_token(char c, Span span) {
    Token t;
    t.kind = TokenKind::Punct;
    t.aux = static_cast<std::uint8_t>(Spacing::Alone);
    t.span = span;
    t.text = punct_text(c);
    return t;
}

inline Token delimiter_token(TokenKind kind, Delimiter d, Span span) {
    Token t;
    t.kind = kind;
    t.aux = static_cast<std::uint8_t>(d);
    t.span = span;
    return t;
}

// A node built by hand may leave a group token unset; print the group the
// kind implies rather than a stray default token.
inline Token open_of(const Token& open, Delimiter fallback) {
    // An open token that is already set wins even when its delimiter differs from `fallback`. The
    // replacement keeps the old token's span.
    if (open.is_open()) return open;
    return delimiter_token(TokenKind::Open, fallback, open.span);
}

// Compares with the opening token, so the pair matches whatever `close` holds: a default token, or
// a `)` stored beside a `{`, is replaced by the matching closer at the opener's span. Code that
// prints passes the result of `open_of`, not the raw stored token, so the delimiter read here is
// one that was printed.
inline Token close_of(const Token& open, const Token& close) {
    if (close.is_close() && close.delimiter() == open.delimiter()) return close;
    return delimiter_token(TokenKind::Close, open.delimiter(), open.span);
}

inline void add_attrs(Tokens& out, const Vector<Attribute>& attrs) {
    for (const Attribute& attr : attrs) add(out, attr.tokens.view());
}

inline void add_field(Tokens& out, const Field& field) {
    add_attrs(out, field.attrs);
    add(out, field.vis.tokens.view());
    if (field.ident) {
        out.push_back(*field.ident);
        // A missing colon takes the field name's span. Tuple fields have no `ident`, and any colon
        // stored on one is not printed.
        out.push_back(field.colon ? *field.colon : punct_token(':', field.ident->span));
    }
    // The type is a leaf here: only `ty.tokens` is printed, so a change to `ty.path` or `ty.elems`
    // alone does not reach the output.
    add(out, field.ty.tokens.view());
}

inline void add_fields(Tokens& out, const Fields& fields) {
    if (fields.kind == Fields::Kind::Unit) return;
    Token open = open_of(fields.open,
                         fields.kind == Fields::Kind::Named ? Delimiter::Brace : Delimiter::Parenthesis);
    out.push_back(open);
    for (std::size_t i = 0; i < fields.fields.size(); ++i) {
        add_field(out, fields.fields[i]);
        // `commas` may be shorter than `fields` or hold empty entries. A separator is made up only
        // between fields, while a trailing comma appears only if one was stored. With two fields
        // and no stored commas, index 0 gets one (0 + 1 < 2) and index 1 gets none.
        if (i < fields.commas.size() && fields.commas[i]) {
            out.push_back(*fields.commas[i]);
        } else if (i + 1 < fields.fields.size()) {
            out.push_back(punct_token(',', open.span));
        }
    }
    out.push_back(close_of(open, fields.close));
}

inline void add_variant(Tokens& out, const Variant& variant) {
    add_attrs(out, variant.attrs);
    add(out, variant.vis.tokens.view());
    out.push_back(variant.ident);
    add_fields(out, variant.fields);
    if (variant.discriminant) {
        out.push_back(variant.eq ? *variant.eq : punct_token('=', variant.ident.span));
        add(out, variant.discriminant->view());
    }
}

// Every `to_tokens` ends here. `assign` refuses a list whose groups do not pair up, and since that
// means a broken tree and not a user's mistake, it aborts instead of returning an error.
inline TokenStream stream(Tokens tokens) {
    TokenStream out;
    if (!out.assign(std::move(tokens))) abort_with("syntax tree printed unbalanced tokens");
    return out;
}

inline Span first_span(const TokenStream& tokens, Span fallback) {
    return tokens.empty() ? fallback : tokens[0].span;
}

inline Span last_span(const TokenStream& tokens, Span fallback) {
    return tokens.empty() ? fallback : tokens[tokens.size() - 1].span;
}

// The span of the closing delimiter of a parsed group.
inline Span close_span(const Token& open, const Token& close) { return close_of(open, close).span; }

}  // namespace syntax::ast_detail

namespace syntax {

// Matches a lone segment only: `#[a::name]` and `#[::name]` are both refused.
bool Attribute::path_is(std::string_view name) const {
    return !leading_colon && segments.size() == 1 && segments[0].ident_name() == name;
}

// Arguments count as a mismatch, so `Vec<u8>` is not the identifier `Vec`.
bool Path::is_ident(std::string_view name) const {
    return !leading_colon && segments.size() == 1 &&
           segments[0].arguments.kind == PathArguments::Kind::None && segments[0].ident.ident_name() == name;
}

bool Generics::has_type_params() const {
    for (const GenericParam& p : params) {
        if (p.kind == GenericParam::Kind::Type) return true;
    }
    return false;
}

bool Generics::has_lifetime_params() const {
    for (const GenericParam& p : params) {
        if (p.kind == GenericParam::Kind::Lifetime) return true;
    }
    return false;
}

bool Generics::has_const_params() const {
    for (const GenericParam& p : params) {
        if (p.kind == GenericParam::Kind::Const) return true;
    }
    return false;
}

// The start is moved outwards step by step, from name or type to visibility to first attribute,
// and an empty part leaves the previous answer in place. For `#[x] pub a: u8` it is the `#`, and
// once that attribute is removed, `pub`. `call_site` is used only when there is neither a name nor
// a type token.
SpanRange Field::span() const {
    Span end = ast_detail::last_span(ty.tokens, ident ? ident->span : call_site);
    Span start = ident ? ident->span : ast_detail::first_span(ty.tokens, end);
    start = ast_detail::first_span(vis.tokens, start);
    if (!attrs.empty()) start = ast_detail::first_span(attrs.front().tokens, start);
    return SpanRange{start, end};
}

TokenStream Field::to_tokens() const {
    ast_detail::Tokens out;
    ast_detail::add_field(out, *this);
    return ast_detail::stream(std::move(out));
}

TokenStream Fields::to_tokens() const {
    ast_detail::Tokens out;
    ast_detail::add_fields(out, *this);
    return ast_detail::stream(std::move(out));
}

SpanRange Variant::span() const {
    Span start = ast_detail::first_span(vis.tokens, ident.span);
    if (!attrs.empty()) start = ast_detail::first_span(attrs.front().tokens, start);
    Span end = ident.span;
    // The discriminant is tested first because it is printed last: `A(u8) = 3` ends at `3`,
    // `A(u8)` at `)`, and `A` at its name. A discriminant that is present but empty counts as
    // absent.
    if (discriminant && !discriminant->empty()) {
        end = ast_detail::last_span(*discriminant, end);
    } else if (fields.kind != Fields::Kind::Unit) {
        end = ast_detail::close_span(fields.open, fields.close);
    }
    return SpanRange{start, end};
}

SpanRange Variant::discriminant_span() const {
    // Without an expression the variant's name stands in, so a message still has a place to point
    // at.
    if (!discriminant || discriminant->empty()) return SpanRange{ident.span, ident.span};
    return span_range(discriminant->view());
}

TokenStream Variant::to_tokens() const {
    ast_detail::Tokens out;
    ast_detail::add_variant(out, *this);
    return ast_detail::stream(std::move(out));
}

SpanRange Item::span() const {
    Span start = ast_detail::first_span(vis.tokens, keyword.span);
    if (!attrs.empty()) start = ast_detail::first_span(attrs.front().tokens, start);
    Span end = ident.span;
    // A semicolon, when there is one, is the item's last token, so it goes before the closing
    // delimiter: `struct A(u8);` ends at `;`, not at `)`.
    if (semi) {
        end = semi->span;
    } else if (kind == Kind::Enum) {
        end = ast_detail::close_span(brace, brace_close);
    } else if (fields.kind != Fields::Kind::Unit) {
        end = ast_detail::close_span(fields.open, fields.close);
    }
    return SpanRange{start, end};
}

TokenStream Item::to_tokens() const {
    ast_detail::Tokens out;
    ast_detail::add_attrs(out, attrs);
    ast_detail::add(out, vis.tokens.view());
    out.push_back(keyword);
    out.push_back(ident);
    ast_detail::add(out, generics.params_tokens.view());
    if (kind == Kind::Enum) {
        // An enum's where-clause comes before its body. This branch returns by itself, so `fields`
        // and `semi` are never printed for an enum.
        ast_detail::add(out, generics.where_clause.view());
        Token open = ast_detail::open_of(brace, Delimiter::Brace);
        out.push_back(open);
        for (std::size_t i = 0; i < variants.size(); ++i) {
            ast_detail::add_variant(out, variants[i]);
            // Same comma rule as in `add_fields`: stored ones as written, missing ones only
            // between variants.
            if (i < variant_commas.size() && variant_commas[i]) {
                out.push_back(*variant_commas[i]);
            } else if (i + 1 < variants.size()) {
                out.push_back(ast_detail::punct_token(',', open.span));
            }
        }
        out.push_back(ast_detail::close_of(open, brace_close));
        return ast_detail::stream(std::move(out));
    }
    // A tuple struct's where-clause follows its fields.
    if (fields.kind != Fields::Kind::Tuple) ast_detail::add(out, generics.where_clause.view());
    ast_detail::add_fields(out, fields);
    if (fields.kind == Fields::Kind::Tuple) ast_detail::add(out, generics.where_clause.view());
    // Tuple and unit structs need a closing `;`, so one is supplied at the name's span if the node
    // lacks it. A body with named fields ends at its brace and gets none.
    if (semi) {
        out.push_back(*semi);
    } else if (fields.kind != Fields::Kind::Named) {
        out.push_back(ast_detail::punct_token(';', ident.span));
    }
    return ast_detail::stream(std::move(out));
}

}  // namespace syntax
