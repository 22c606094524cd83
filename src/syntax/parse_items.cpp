// The item itself, its fields and variants (with the discriminant
// expressions they skip), and the entry points of parser.h.
#include "parser_detail.h"

#include <cstdint>
#include <limits>

namespace syntax::parser_detail {

// Rejects views whose group lengths do not describe matching Open and
// Close tokens, so that every later group step stays in bounds.
bool Parser::check_balanced() {
    Vector<std::size_t> open;
    for (std::size_t i = 0; i < t_.size(); ++i) {
        const Token& tok = t_[i];
        if (tok.is_open()) {
            open.push_back(i);
        } else if (tok.is_close()) {
            if (open.empty()) return fail(tok.span, "unexpected closing delimiter");
            std::size_t start = open.back();
            open.pop_back();
            if (t_[start].group_len != i - start + 1 || t_[start].delimiter() != tok.delimiter())
                return fail(t_[start].span, "mismatched delimiters");
        }
    }
    if (!open.empty()) return fail(t_[open.back()].span, "unclosed delimiter");
    return true;
}

// Reads one item from attributes to body and fills `it` as it goes, so after a false return `it`
// may be half filled. Tokens left behind the item are not looked at here; parse_item calls finish
// for that.
bool Parser::item(Cursor& c, Item& it) {
    // A whole item handed over as one `$item` fragment.
    while (c.pos < c.end && t_[c.pos].is_open(Delimiter::None) && next_tree(c.pos) == c.end) {
        // Replacing the cursor loses nothing, because the loop condition requires the group to
        // reach c.end. Nested wrappers are peeled one per round.
        c = enter(c);
    }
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
    if (!name(c, it.ident)) return false;
    if (punct_at(c, c.pos, '<') && !generics(c, it.generics)) return false;

    // Remembered because the clause changes which bodies may follow: a tuple struct takes its
    // `where` after the fields, and the error texts stop offering `where` once one has been read.
    bool has_where = ident_at(c, c.pos, "where");
    if (has_where && !where_clause(c, it.generics)) return false;
    switch (it.kind) {
    case Item::Kind::Struct:
        return struct_body(c, it, has_where);
    case Item::Kind::Enum:
        if (!open_at(c, c.pos, Delimiter::Brace)) return expected(c, has_where ? "`{`" : "`where` or `{`");
        return variants(c, it);
    case Item::Kind::Union:
        if (!open_at(c, c.pos, Delimiter::Brace)) return expected(c, has_where ? "`{`" : "`where` or `{`");
        return named_fields(c, it.fields);
    }
    // The three kinds set above each return inside the switch.
    return false;
}

// One identifier, looking through invisible groups.
bool Parser::plain_ident(Cursor& c, Token& out) {
    if (c.pos >= c.end) return expected(c, "identifier");
    if (t_[c.pos].is_open(Delimiter::None)) {
        // One guard is taken per invisible layer, since each layer costs one recursive call.
        Nested nested(*this, t_[c.pos].span);
        if (!nested) return false;
        Cursor inner = enter(c);
        // The group has to contain the identifier and nothing more, so a group holding `a b` is
        // refused even though `a` was read.
        return plain_ident(inner, out) && finish(inner);
    }
    return name(c, out);
}

// `a, b, c,`: the separator of an identifier list.
bool Parser::list_comma(Cursor& c) {
    if (!punct_at(c, c.pos, ',')) return expected(c, "`,`");
    ++c.pos;
    return true;
}

// A name being declared: an identifier that is not a keyword.
bool Parser::name(Cursor& c, Token& out) {
    if (c.pos >= c.end) return expected(c, "identifier");
    const Token& tok = t_[c.pos];
    if (!tok.is_ident()) return fail(range(c.pos), "expected identifier");
    // `_` can arrive as an identifier token, so it is ruled out by its text. `out` is written only
    // after this test and stays untouched on failure.
    if (tok.text == "_" || is_keyword(tok.text)) return expected_found(c, "identifier");
    out = tok;
    ++c.pos;
    return true;
}

// --- bodies ---

bool Parser::struct_body(Cursor& c, Item& it, bool has_where) {
    // A braced struct ends with its group, so it.semi is not set on this path, while the unit and
    // tuple forms both require and store a `;`.
    if (open_at(c, c.pos, Delimiter::Brace)) return named_fields(c, it.fields);
    if (punct_at(c, c.pos, ';')) {
        it.fields.kind = Fields::Kind::Unit;
        it.semi = t_[c.pos++];
        return true;
    }
    // A `(` after a `where` clause ends here: `struct S<T> where T: A (T);` is refused, while
    // `struct S<T>(T) where T: A;` is read further down.
    if (has_where) return expected(c, "`{` or `;`");
    if (!open_at(c, c.pos, Delimiter::Parenthesis)) return expected(c, "`where`, `{`, `(` or `;`");
    if (!tuple_fields(c, it.fields)) return false;
    // The late clause goes into the same it.generics as an early one, so users of the item need
    // not know where it stood.
    if (ident_at(c, c.pos, "where") && !where_clause(c, it.generics)) return false;
    if (!punct_at(c, c.pos, ';')) return expected(c, "`;`");
    it.semi = t_[c.pos++];
    return true;
}

// Expects c.pos to be on the Open token and does not move the cursor, so it has to run before
// enter. With the Open at 5 and a group_len of 4, the Close is at 5 + 4 - 1 = 8.
void Parser::open_fields(Cursor& c, Fields& fields, Fields::Kind kind) const {
    fields.kind = kind;
    fields.open = t_[c.pos];
    fields.close = t_[c.pos + t_[c.pos].group_len - 1];
}

// After one field or variant: `,`, or the end of the group.
bool Parser::separator(Cursor& c, Vector<Optional<Token>>& commas) {
    if (punct_at(c, c.pos, ',')) {
        commas.push_back(t_[c.pos++]);
        return true;
    }
    commas.push_back(nullopt);
    return c.pos >= c.end || expected(c, "`,`");
}

// Expects `c` on the `{`. An empty group yields the Named kind with no fields. Each round reads at
// least a name or fails, so the loop ends.
bool Parser::named_fields(Cursor& c, Fields& fields) {
    open_fields(c, fields, Fields::Kind::Named);
    Cursor body = enter(c);
    while (body.pos < body.end) {
        Field field;
        if (!attributes(body, field.attrs) || !visibility(body, field.vis)) return false;
        Token ident;
        if (!name(body, ident)) return false;
        field.ident = ident;
        // Only a lone colon counts, so `a::B` is not read as a field `a`.
        if (!single_colon_at(body, body.pos)) return expected(body, "`:`");
        field.colon = t_[body.pos++];
        if (!type(body, field.ty, true)) return false;
        // Stored before the separator is read, so that fields and commas grow in step.
        fields.fields.push_back(std::move(field));
        if (!separator(body, fields.commas)) return false;
    }
    return true;
}

// Works like named_fields, but the type follows directly after the visibility. `()` gives the
// Tuple kind with no fields, which stays distinct from Unit.
bool Parser::tuple_fields(Cursor& c, Fields& fields) {
    open_fields(c, fields, Fields::Kind::Tuple);
    Cursor body = enter(c);
    while (body.pos < body.end) {
        Field field;
        if (!attributes(body, field.attrs) || !visibility(body, field.vis)) return false;
        if (!type(body, field.ty, true)) return false;
        fields.fields.push_back(std::move(field));
        if (!separator(body, fields.commas)) return false;
    }
    return true;
}

// Expects `c` on the enum's `{`. A variant without a group keeps the default state of its
// `fields`.
bool Parser::variants(Cursor& c, Item& it) {
    it.brace = t_[c.pos];
    it.brace_close = t_[c.pos + t_[c.pos].group_len - 1];
    Cursor body = enter(c);
    while (body.pos < body.end) {
        Variant variant;
        if (!attributes(body, variant.attrs) || !visibility(body, variant.vis) || !name(body, variant.ident))
            return false;
        if (open_at(body, body.pos, Delimiter::Brace)) {
            if (!named_fields(body, variant.fields)) return false;
        } else if (open_at(body, body.pos, Delimiter::Parenthesis)) {
            if (!tuple_fields(body, variant.fields)) return false;
        }
        // Tested after the fields, so `A = 1` and `A(u8) = 1` are both accepted.
        if (eq_at(body, body.pos)) {
            variant.eq = t_[body.pos++];
            std::size_t start = body.pos;
            if (!skip_expression(body)) return false;
            // skip_expression succeeds without moving when it starts on a comma or at the end, so
            // the empty expression in `A = ,` has to be caught here.
            if (body.pos == start) return expected_found(body, "expression");
            // The slice leaves out both the `=` and the comma that follows.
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
bool Parser::skip_expression(Cursor& c) {
    // Counts the generic `<` still open; a comma ends the expression only while this is 0.
    int angles = 0;
    bool operand_due = true;
    while (c.pos < c.end) {
        const Token& tok = t_[c.pos];
        if (angles == 0 && tok.is_punct(',')) return true;
        // Inside angle brackets `as` belongs to a qualified path, not to a cast, and is stepped
        // over like any other token.
        if (angles == 0 && tok.is_ident("as")) {
            ++c.pos;
            Type target;
            // Without `+`, so in `x as u8 + 1` the type stops after `u8` and the sum stays part of
            // the expression.
            if (!type(c, target, false)) return false;
            operand_due = false;
            continue;
        }
        if (double_colon_at(c, c.pos) && punct_at(c, c.pos + 2, '<')) {
            c.pos += 3;
            ++angles;
            operand_due = true;
            continue;
        }
        bool closes = false;
        // In `a < b, c` the name `a` has cleared operand_due, so `<` is a comparison and the comma
        // ends the expression. In `<A<B, C> as T>::X` the count goes 1, 2, 1, 0 and the comma is
        // passed at 2.
        if (tok.is_punct('<') && (angles > 0 || operand_due)) {
            ++angles;
        } else if (angles > 0 && tok.is_punct('>') && !is_arrow_tip(t_, c.pos)) {
            --angles;
            closes = true;
        }
        // After an operator an operand is due; after `?`, `.` and the end
        // of generic arguments it is not.
        operand_due = tok.is_punct() && !tok.is_punct('?') && !tok.is_punct('.') && !closes;
        // A group is skipped whole, so the comma in `f(a, b)` is not seen by this loop.
        c.pos = next_tree(c.pos);
    }
    return true;
}

// Peels invisible groups that wrap the whole view.
inline TokenView unwrap_invisible(TokenView view) {
    while (!view.empty() && view[0].is_open(Delimiter::None) && view[0].group_len == view.size()) {
        // Dropping both ends needs at least two tokens, which holds for a group that passed
        // check_balanced. An empty group leaves an empty view and ends the loop.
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

// Anything that is not a hexadecimal digit gives 99, which is above every base used here, so one
// comparison with the base finds the end of the digits.
inline int digit_value(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return 99;
}

}  // namespace syntax::parser_detail

namespace syntax {

// check_balanced has to come first, because the later steps trust group_len. The first failing
// step ends the chain. `too_deep` is written only on failure, so a caller that reads it after
// success must have set it beforehand.
Result<Item> parse_item(TokenView tokens, int max_depth, bool* too_deep) {
    parser_detail::Parser parser(tokens, max_depth);
    parser_detail::Cursor c = parser.top();
    Item item;
    if (!parser.check_balanced() || !parser.item(c, item) || !parser.finish(c)) {
        if (too_deep != nullptr) *too_deep = parser.too_deep();
        return parser.take_error();
    }
    return item;
}

Result<Token> parse_single_ident(TokenView tokens, SpanRange empty_span) {
    // An empty view has no token to take a position from, so the caller supplies the one to
    // report.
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
    if (!parser.check_balanced() || !parser.type(c, type, true) || !parser.finish(c)) return parser.take_error();
    return type;
}

Result<Vector<Token>> parse_ident_list(TokenView tokens) {
    parser_detail::Parser parser(tokens);
    parser_detail::Cursor c = parser.top();
    if (!parser.check_balanced()) return parser.take_error();
    Vector<Token> idents;
    while (c.pos < c.end) {
        Token ident;
        if (!parser.plain_ident(c, ident)) return parser.take_error();
        idents.push_back(std::move(ident));
        if (c.pos < c.end && !parser.list_comma(c)) return parser.take_error();
    }
    return idents;
}

Optional<std::string> parse_single_literal(TokenView tokens) {
    parser_detail::Parser parser(tokens);
    if (!parser.check_balanced()) return nullopt;
    TokenView view = parser_detail::unwrap_invisible(tokens);
    std::string sign;
    if (!view.empty() && view[0].is_punct('-')) {
        sign = "-";
        view = parser_detail::unwrap_invisible(view.subspan(1));
    }
    if (view.size() != 1 || !view[0].is_literal()) return nullopt;
    const std::string_view text = view[0].text;
    // Only numbers take a sign.
    if (!sign.empty() && (text.empty() || text[0] < '0' || text[0] > '9')) return nullopt;
    return sign + std::string(text);
}

Optional<std::uint64_t> integer_literal_value(std::string_view text) {
    unsigned base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
        base = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
        text.remove_prefix(2);
    } else if (text.empty() || text[0] < '0' || text[0] > '9') {
        return nullopt;
    }
    std::uint64_t value = 0;
    bool any_digit = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '_') continue;
        int digit = parser_detail::digit_value(ch);
        // In base 10, `e`/`E` start an exponent and the literal is a float.
        if (digit >= static_cast<int>(base) || (base == 10 && digit >= 10)) break;
        if (value > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(digit)) / base)
            return nullopt;
        value = value * base + static_cast<unsigned>(digit);
        any_digit = true;
    }
    if (!any_digit) return nullopt;
    std::string_view suffix = text.substr(i);
    if (!suffix.empty() && !parser_detail::is_integer_suffix(suffix)) return nullopt;
    return value;
}

}  // namespace syntax
