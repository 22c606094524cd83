// Types, and the paths, generic arguments and bounds inside them.
#include "parser_detail.h"

namespace syntax::parser_detail {

// --- bounds ---

bool Parser::bound_start_at(const Cursor& c, std::size_t i) const {
    // Looks ahead without moving the cursor. A true result says only that a bound may begin here;
    // bound decides whether it is well formed, including what a group contains.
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
bool Parser::bounds(Cursor& c, bool allow_plus, std::size_t* count) {
    // Finding no bound is a success with a count of 0, and callers that need one check the count.
    // On failure `count` is not written.
    std::size_t n = 0;
    while (bound_start_at(c, c.pos)) {
        if (!bound(c)) return false;
        ++n;
        // Without `allow_plus` the cursor stays on the `+`, which then belongs to whoever called.
        // After a consumed `+` the loop condition decides whether another bound follows.
        if (!allow_plus || !punct_at(c, c.pos, '+')) break;
        ++c.pos;
    }
    if (count) *count = n;
    return true;
}

// Checks one bound and moves past it, keeping nothing of what it read. It looks at t_[c.pos] at
// once, so callers first make sure with bound_start_at that a token is there.
bool Parser::bound(Cursor& c) {
    Nested nested(*this, t_[c.pos].span);
    if (!nested) return false;
    if (lifetime_at(c, c.pos)) {
        // A lifetime takes two tokens, the mark and its name.
        c.pos += 2;
        return true;
    }
    if (open_at(c, c.pos, Delimiter::Parenthesis)) {
        // Parentheses hold exactly one bound: in `(A + B)` the inner call stops at the `+` and
        // finish refuses the rest.
        Cursor inner = enter(c);
        if (!bound_start_at(inner, inner.pos)) return expected_found(inner, "bound");
        return bound(inner) && finish(inner);
    }
    if (open_at(c, c.pos, Delimiter::None)) {
        // Unlike parentheses, an invisible group may hold a whole list such as `A + B`, but not an
        // empty one.
        Cursor inner = enter(c);
        std::size_t n = 0;
        if (!bounds(inner, true, &n)) return false;
        if (n == 0) return expected_found(inner, "bound");
        return finish(inner);
    }
    // The modifiers are optional and read in a fixed order: `~const`, then `const` or `async`,
    // then `?`, then `for<...>`. One out of order is left for the path parser, which has to accept
    // or refuse it.
    if (punct_at(c, c.pos, '~') && ident_at(c, c.pos + 1, "const")) c.pos += 2;
    if (ident_at(c, c.pos, "const") || ident_at(c, c.pos, "async")) ++c.pos;
    if (punct_at(c, c.pos, '?')) ++c.pos;
    if (ident_at(c, c.pos, "for") && punct_at(c, c.pos + 1, '<') && !for_lifetimes(c)) return false;
    if (ident_at(c, c.pos, "use") && punct_at(c, c.pos + 1, '<')) {
        // Precise capturing, `use<'a, T>`.
        ++c.pos;
        // The arguments are read only to move past them. angle_arguments expects the cursor on the
        // `<`, hence the step over `use` just before.
        PathArguments args;
        return angle_arguments(c, args);
    }
    Path trait_path;
    // Parentheses are allowed so that bounds such as `Fn(A) -> B` are read in full.
    return path(c, trait_path, true);
}

// --- paths ---

// `[::] seg (:: seg)*`, each segment with optional `<...>`, `::<...>`
// or, where `parenthesized` allows, `(A, B) -> C`.
bool Parser::path(Cursor& c, Path& out, bool parenthesized) {
    // Kept so that the stored tokens cover the leading `::` as well as the segments.
    std::size_t start = c.pos;
    if (double_colon_at(c, c.pos)) {
        out.leading_colon = true;
        c.pos += 2;
    }
    if (!path_segments(c, out, parenthesized)) return false;
    out.tokens = slice(start, c.pos);
    return true;
}

// Appends to out.segments and leaves out.tokens alone. Callers that continue a path already begun
// rely on the first, and set the tokens themselves because their start differs.
bool Parser::path_segments(Cursor& c, Path& out, bool parenthesized) {
    for (;;) {
        if (open_at(c, c.pos, Delimiter::None)) {
            // A `$path` or `$ident`-like fragment standing for segments.
            Nested nested(*this, t_[c.pos].span);
            if (!nested) return false;
            Cursor inner = enter(c);
            Path spliced;
            if (!path(inner, spliced, parenthesized) || !finish(inner)) return false;
            // The inner segments join the outer list in order, so a group holding `a::b` followed
            // by `::c` gives a, b, c.
            for (PathSegment& segment : spliced.segments) out.segments.push_back(std::move(segment));
        } else {
            if (c.pos >= c.end) return expected(c, "identifier");
            const Token& tok = t_[c.pos];
            if (!tok.is_ident()) return fail(range(c.pos), "expected identifier");
            if (is_keyword(tok.text) && !is_path_keyword(tok.text)) return expected_found(c, "identifier");
            PathSegment segment;
            segment.ident = tok;
            ++c.pos;
            if (punct_at(c, c.pos, '<')) {
                if (!angle_arguments(c, segment.arguments)) return false;
            } else if (double_colon_at(c, c.pos) && punct_at(c, c.pos + 2, '<')) {
                c.pos += 2;
                if (!angle_arguments(c, segment.arguments)) return false;
            } else if (parenthesized && open_at(c, c.pos, Delimiter::Parenthesis)) {
                // When `parenthesized` is false a `(` is left unread for the caller to deal with.
                if (!parenthesized_arguments(c, segment.arguments)) return false;
            }
            out.segments.push_back(std::move(segment));
        }
        if (!double_colon_at(c, c.pos)) return true;
        // A further segment is now compulsory, so a path ending in `::` fails in the next round.
        c.pos += 2;
    }
}

// Expects the cursor on the `<` and steps over it unchecked. `<>` and a trailing comma as in
// `<A,>` are accepted, both through the `>` test at the top of the loop. Each call consumes a
// single `>`, so in `A<B<C>>` the inner list leaves the last one to the outer.
bool Parser::angle_arguments(Cursor& c, PathArguments& out) {
    out.kind = PathArguments::Kind::AngleBracketed;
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
Optional<std::size_t> Parser::after_angles(const Cursor& c, std::size_t i) const {
    int depth = 0;
    for (std::size_t j = i; j < c.end; j = next_tree(j)) {
        if (t_[j].is_punct('<')) {
            ++depth;
        } else if (t_[j].is_punct('>') && !(j > i && is_arrow_tip(t_, j))) {
            if (--depth == 0) return j + 1;
        }
    }
    return nullopt;
}

bool Parser::generic_argument(Cursor& c, GenericArgument& arg) {
    std::size_t start = c.pos;
    const Token& tok = t_[c.pos];
    if (lifetime_at(c, c.pos)) {
        arg.kind = GenericArgument::Kind::Lifetime;
        c.pos += 2;
    } else if (const_arg_at(c, c.pos) || const_group_at(c, c.pos)) {
        arg.kind = GenericArgument::Kind::Const;
        if (!const_value(c)) return false;
    } else if (tok.is_ident() && !is_keyword(tok.text)) {
        Optional<std::size_t> after = c.pos + 1;
        if (punct_at(c, c.pos + 1, '<')) after = after_angles(c, c.pos + 1);
        if (after && eq_at(c, *after)) {
            // `Item = T`, `N = 3`, `Item<'a> = T`
            ++c.pos;
            PathArguments gat;
            if (punct_at(c, c.pos, '<') && !angle_arguments(c, gat)) return false;
            if (!eq_at(c, c.pos)) return expected(c, "`=`");
            ++c.pos;
            if (const_arg_at(c, c.pos)) {
                arg.kind = GenericArgument::Kind::AssocConst;
                if (!const_value(c)) return false;
            } else {
                arg.kind = GenericArgument::Kind::AssocType;
                if (!type(c, arg.type.emplace(), true)) return false;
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
            arg.kind = GenericArgument::Kind::Type;
        }
    }
    if (c.pos == start) {
        arg.kind = GenericArgument::Kind::Type;
        if (!type(c, arg.type.emplace(), true)) return false;
    }
    arg.tokens = slice(start, c.pos);
    return true;
}

// Reads `(A, B) -> C` with the cursor on the `(`. Empty parentheses and a trailing comma are
// accepted, and without an arrow `output` stays empty.
bool Parser::parenthesized_arguments(Cursor& c, PathArguments& out) {
    out.kind = PathArguments::Kind::Parenthesized;
    Cursor inner = enter(c);
    while (inner.pos < inner.end) {
        Type input;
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
        // No `+` in the result type: in `F: Fn() -> A + B` the `+ B` is a second bound on F, not
        // part of what is returned.
        if (!type(c, out.output.emplace(), false)) return false;
    }
    return true;
}

// --- types ---

bool Parser::type(Cursor& c, Type& out, bool allow_plus) {
    // This test lets type_inner and the functions it calls read the first token without checking
    // again.
    if (c.pos >= c.end) return expected(c, "type");
    Nested nested(*this, t_[c.pos].span);
    if (!nested) return false;
    std::size_t start = c.pos;
    if (!type_inner(c, out, allow_plus)) return false;
    // Set here for every kind of type, so parts that the kind-specific functions read and drop,
    // such as array lengths or function parameters, are still present in the tokens.
    out.tokens = slice(start, c.pos);
    return true;
}

bool Parser::type_inner(Cursor& c, Type& out, bool allow_plus) {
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
        if (tok.text == "_") {
            out.kind = Type::Kind::Infer;
            ++c.pos;
            return true;
        }
        if (tok.text == "fn" || tok.text == "unsafe" || tok.text == "extern") return bare_fn_type(c, out);
        if (tok.text == "for" && punct_at(c, c.pos + 1, '<')) {
            Optional<std::size_t> after = after_angles(c, c.pos + 1);
            if (after && (ident_at(c, *after, "fn") || ident_at(c, *after, "unsafe") ||
                          ident_at(c, *after, "extern")))
                return bare_fn_type(c, out);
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

// Turns the zero that bounds allows into an error, for places such as `impl` where at least one
// bound must follow.
bool Parser::required_bounds(Cursor& c, bool allow_plus) {
    std::size_t n = 0;
    if (!bounds(c, allow_plus, &n)) return false;
    if (n == 0) return expected_found(c, "trait bound");
    return true;
}

// `A + B` in old-style trait objects, after a first bound already read.
bool Parser::more_bounds(Cursor& c, Type& out, bool allow_plus) {
    // Having no `+`, or not being allowed one, is success: the type already read stands as it is.
    if (!allow_plus || !punct_at(c, c.pos, '+')) return true;
    ++c.pos;
    // Replaces the kind set by the caller, so callers must set theirs first. The first bound stays
    // where they stored it, in `path` or `elems`.
    out.kind = Type::Kind::TraitObject;
    return bounds(c, true, nullptr);
}

bool Parser::path_type(Cursor& c, Type& out, bool allow_plus) {
    if (!path(c, out.path, true)) return false;
    // A macro type needs `!` and a visible group right behind it, as in `m!(x)`. The group is
    // skipped whole and no `+` is read after it.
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
bool Parser::group_type(Cursor& c, Type& out, bool allow_plus) {
    // Marks the group itself, so a path extended after it gets tokens that begin with the group.
    std::size_t start = c.pos;
    Cursor inner = enter(c);
    Type elem;
    if (!type(inner, elem, true) || !finish(inner)) return false;
    // With a group holding `A` followed by `::B`, the segments become A, B. An inner type that is
    // not a path cannot be extended, so its `::` is left unread.
    if (elem.kind == Type::Kind::Path && double_colon_at(c, c.pos)) {
        out.kind = Type::Kind::Path;
        // Carried over so that a fragment such as `<T as A>::B` is still known as qualified after
        // it has been extended.
        out.has_qself = elem.has_qself;
        out.path = std::move(elem.path);
        c.pos += 2;
        if (!path_segments(c, out.path, true)) return false;
        out.path.tokens = slice(start, c.pos);
        return more_bounds(c, out, allow_plus);
    }
    // Read before `elem` is moved away. Only a path or a trait object can be the first bound of `A
    // + B`; after another type the `+` is left to the caller.
    bool bound_like = elem.kind == Type::Kind::Path || elem.kind == Type::Kind::TraitObject;
    out.kind = Type::Kind::Group;
    out.elems.push_back(std::move(elem));
    return !bound_like || more_bounds(c, out, allow_plus);
}

bool Parser::paren_type(Cursor& c, Type& out, bool allow_plus) {
    Cursor inner = enter(c);
    // Separates `(A)`, a type in parentheses, from `(A,)`, a tuple of one. `()` has no elements
    // and becomes an empty tuple.
    bool trailing_comma = false;
    while (inner.pos < inner.end) {
        Type elem;
        if (!type(inner, elem, true)) return false;
        out.elems.push_back(std::move(elem));
        trailing_comma = punct_at(inner, inner.pos, ',');
        if (trailing_comma) {
            ++inner.pos;
        } else if (inner.pos < inner.end) {
            return expected(inner, "`,`");
        }
    }
    if (out.elems.size() == 1 && !trailing_comma) {
        out.kind = Type::Kind::Paren;
        Type::Kind inside = out.elems[0].kind;
        bool bound_like = inside == Type::Kind::Path || inside == Type::Kind::TraitObject;
        return !bound_like || more_bounds(c, out, allow_plus);
    }
    out.kind = Type::Kind::Tuple;
    return true;
}

// `[A]` is a slice and `[A; 3]` an array. Of the length it is checked only that something follows
// the `;`; its tokens are not parsed here. `[]` fails because a type is due.
bool Parser::bracket_type(Cursor& c, Type& out) {
    Cursor inner = enter(c);
    Type elem;
    if (!type(inner, elem, true)) return false;
    out.elems.push_back(std::move(elem));
    if (inner.pos >= inner.end) {
        out.kind = Type::Kind::Slice;
        return true;
    }
    if (!punct_at(inner, inner.pos, ';')) return expected(inner, "`;` or `]`");
    ++inner.pos;
    if (inner.pos >= inner.end) return expected(inner, "expression");
    out.kind = Type::Kind::Array;
    return true;
}

bool Parser::reference_type(Cursor& c, Type& out) {
    out.kind = Type::Kind::Reference;
    ++c.pos;
    if (lifetime_at(c, c.pos)) {
        out.lifetime = Lifetime{t_[c.pos], t_[c.pos + 1]};
        c.pos += 2;
    }
    if (ident_at(c, c.pos, "mut")) {
        out.mutability = true;
        ++c.pos;
    }
    Type elem;
    // Without `+`, so `&dyn A + B` stops after `A`. A doubled `&&T` comes back through type and
    // gives a reference to a reference.
    if (!type(c, elem, false)) return false;
    out.elems.push_back(std::move(elem));
    return true;
}

bool Parser::pointer_type(Cursor& c, Type& out) {
    out.kind = Type::Kind::Ptr;
    ++c.pos;
    if (ident_at(c, c.pos, "mut")) {
        out.mutability = true;
    } else if (!ident_at(c, c.pos, "const")) {
        return expected(c, "`mut` or `const` keyword in raw pointer type");
    }
    ++c.pos;
    Type elem;
    if (!type(c, elem, false)) return false;
    out.elems.push_back(std::move(elem));
    return true;
}

// `<T as Trait>::Assoc`, `<T>::X`. `path` keeps what follows the `>`.
bool Parser::qualified_path_type(Cursor& c, Type& out) {
    ++c.pos;
    // The self type and the trait are parsed to check them and find the `>`, then dropped. For `<T
    // as A>::B::C` the path holds only B and C, and has_qself records that something stood before
    // them.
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
    // `<T>` alone is no type, so the `::` and at least one segment must follow.
    if (!double_colon_at(c, c.pos)) return expected(c, "`::`");
    // Taken before the colons are passed, so the path's tokens include the leading `::`.
    std::size_t path_start = c.pos;
    c.pos += 2;
    if (!path_segments(c, out.path, true)) return false;
    out.path.tokens = slice(path_start, c.pos);
    out.kind = Type::Kind::Path;
    out.has_qself = true;
    return true;
}

// `for<'a> unsafe extern "C" fn(x: u8, ...) -> R`
bool Parser::bare_fn_type(Cursor& c, Type& out) {
    out.kind = Type::Kind::BareFn;
    if (ident_at(c, c.pos, "for") && !for_lifetimes(c)) return false;
    if (ident_at(c, c.pos, "unsafe")) ++c.pos;
    if (ident_at(c, c.pos, "extern")) {
        ++c.pos;
        if (literal_at(c, c.pos)) ++c.pos;
    }
    if (!ident_at(c, c.pos, "fn")) return expected_found(c, "`fn`");
    ++c.pos;
    if (!open_at(c, c.pos, Delimiter::Parenthesis)) return expected(c, "`(`");
    Cursor args = enter(c);
    while (args.pos < args.end) {
        Vector<Attribute> attrs;
        if (!attributes(args, attrs)) return false;
        bool named = (underscore_at(args, args.pos) ||
                      (args.pos < args.end && t_[args.pos].is_ident() && !is_keyword(t_[args.pos].text))) &&
                     single_colon_at(args, args.pos + 1);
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
        Type output;
        if (!type(c, output, false)) return false;
    }
    return true;
}

}  // namespace syntax::parser_detail
