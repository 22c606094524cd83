// Reading `#[repr]`, describing fields, and the small pieces of a companion
// struct declaration that the generators share.
#include <string>
#include <utility>

#include "../syntax/parser.h"
#include "../syntax/printer.h"
#include "utils.h"

namespace utils {

namespace fields_detail {

// A tuple field has no identifier. The FieldInfo methods below branch on this to choose between a
// name and a position.
bool is_named(const Field& field) { return field.ident.has_value(); }

// The by-value string ends with this call, so the token takes its text from store_text instead of
// pointing into it.
Token make_ident(std::string text, Span span) {
    Token token;
    token.kind = syntax::TokenKind::Ident;
    token.span = span;
    token.text = syntax::store_text(text);
    return token;
}

TokenStream single(const Token& token) {
    TokenStream out;
    out.push(token);
    return out;
}

}  // namespace fields_detail

Result<IdentListAttribute> IdentListAttribute::parse(TokenView inner) {
    auto idents = syntax::parse_ident_list(inner);
    if (!idents) return idents.take_error();
    return IdentListAttribute{std::move(*idents)};
}

// Only the delimited form, as in `#[repr(C)]`, reaches the list parser. A bare `#[repr]` or a
// `#[repr = ..]` gives an error that covers the whole attribute.
Result<IdentListAttribute> IdentListAttribute::parse_attribute(const Attribute& attr) {
    if (attr.args_kind != Attribute::Args::Delimited) {
        return syntax::error_at(attr.span(), "expected a parenthesized list of identifiers");
    }
    return parse(attr.args.view());
}

ReprInfo ReprInfo::compute(const syntax::Vector<Attribute>& attrs) {
    ReprInfo info;
    for (const Attribute& attr : attrs) {
        if (!attr.path_is("repr")) continue;
        // `align(8)` or `packed(2)` make the whole list unreadable as bare
        // names; such an attribute counts for nothing rather than half, and
        // the caller's flag check reports the problem.
        auto list = IdentListAttribute::parse_attribute(attr);
        if (!list) continue;
        for (const Token& ident : list->idents) {
            if (ident.text == "C" || ident.text == "c") {
                info.c = true;
            } else if (ident.text == "transparent") {
                info.transparent = true;
            } else if (ident.text == "packed") {
                info.packed = true;
            } else if (ident.text == "u8") {
                info.u8 = true;
            }
        }
    }
    return info;
}

// `packed` counts only together with `C`, since Rust leaves the field order of a merely packed
// struct unspecified. `transparent` is enough alone.
bool ReprInfo::cpacked_or_transparent() const { return (c && packed) || transparent; }

// The result keeps a pointer to the field, not a copy. The field must therefore outlive the
// FieldInfo and stay at the same address; growing the vector that holds it would leave the pointer
// dangling.
FieldInfo FieldInfo::new_for_field(const Field& field, std::size_t index) {
    FieldInfo info;
    if (fields_detail::is_named(field)) {
        info.accessor.push(*field.ident);
    } else {
        // The index must be unsuffixed because it follows a dot: `self.0` is a field access, while
        // `self.0usize` is rejected by Rust.
        info.accessor.literal(syntax::unsuffixed_literal(index));
    }
    info.field = &field;
    info.index = index;
    return info;
}

syntax::Vector<FieldInfo> FieldInfo::make_list(const syntax::Vector<Field>& fields, std::size_t count) {
    if (count > fields.size()) count = fields.size();
    syntax::Vector<FieldInfo> list;
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i) list.push_back(new_for_field(fields[i], i));
    return list;
}

// A number cannot name a method or variable, so the tuple field at index 2 becomes `field_2`, with
// the span of the field's start.
TokenStream FieldInfo::getter() const {
    if (fields_detail::is_named(*field)) return fields_detail::single(*field->ident);
    return fields_detail::single(suffixed_ident("field", index, field->span().start));
}

const syntax::Template setter_template({"name"}, R"(#name :)");

// Gives the `name :` that precedes a value in a braced initializer. It is empty for a tuple field,
// whose value is matched by position, so the result can be put before either kind.
TokenStream FieldInfo::setter() const {
    if (!fields_detail::is_named(*field)) return {};
    return setter_template.expand({{"name", *field->ident}});
}

std::string FieldInfo::getter_doc_name() const {
    if (fields_detail::is_named(*field)) return "the unsized `" + std::string(field->ident->text) + "` field";
    return "tuple struct field #" + std::to_string(index);
}

TokenStream FieldInfo::name_literal() const {
    std::string name = fields_detail::is_named(*field) ? std::string(field->ident->ident_name()) : std::to_string(index);
    return syntax::literal(syntax::string_literal(name));
}

TokenStream FieldInfo::cfg() const { return cfg_attributes(field->attrs); }

Span FieldInfo::type_span() const { return field->ty.span().start; }

// Accepts a null `field`, printed as `None`; the methods above dereference it unconditionally.
std::string FieldInfo::debug() const {
    std::string field_text = field ? syntax::to_compact(field->to_tokens().view()) : "None";
    return "FieldInfo { accessor: " + syntax::to_compact(accessor.view()) + ", field: " + field_text +
           ", index: " + std::to_string(index) + " }";
}

const syntax::Template repr_for_transparent({}, R"(transparent)");

const syntax::Template repr_for_c_packed({}, R"(C, packed)");

// A single field can be wrapped transparently and keeps that field's layout. Any other count, zero
// included, gets `C, packed`: declaration order without padding. Both results are forms that
// cpacked_or_transparent accepts.
TokenStream repr_for(const Fields& fields) {
    return fields.size() == 1 ? repr_for_transparent.expand({}) : repr_for_c_packed.expand({});
}

const syntax::Template semi_for_template({}, R"(;)");

// A tuple struct declaration ends in a semicolon after its parentheses, while a braced one takes
// none.
TokenStream semi_for(const Fields& fields) {
    return fields.kind == Fields::Kind::Tuple ? semi_for_template.expand({}) : TokenStream{};
}

Token suffixed_ident(std::string_view name, std::size_t suffix, Span span) {
    std::string text(name);
    text += '_';
    text += std::to_string(suffix);
    return fields_detail::make_ident(std::move(text), span);
}

// The prefix follows the case style of the name, so that the result still fits Rust's naming
// lints: `zero` becomes `__tessom_zero`, `Foo` becomes `__TessomFoo` and `MAX` becomes
// `__TESSOM_MAX`. The test for lowercase letters comes first, so a name without any, even an empty
// one, takes the all-capitals prefix.
Token generated_ident(std::string_view name, Span span) {
    bool has_lower = false;
    for (char c : name) has_lower = has_lower || (c >= 'a' && c <= 'z');
    const bool type_like = !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
    std::string text = !has_lower ? "__TESSOM_" : type_like ? "__Tessom" : "__tessom_";
    text += name;
    return fields_detail::make_ident(std::move(text), span);
}

// The suffix is added before the prefix is chosen. As it consists of an underscore and digits, it
// cannot change the choice: `size` with 2 gives `__tessom_size_2`.
Token generated_suffixed_ident(std::string_view name, std::size_t suffix, Span span) {
    return generated_ident(suffixed_ident(name, suffix, span).text, span);
}

const syntax::Template cfg_size_of_unconditional({"ty"}, R"(::core::mem::size_of::<#ty>())");

// The two `let` lines have opposite conditions, so exactly one survives and the block always has a
// value. The field's type is named only under its own condition, as it may not exist otherwise.
const syntax::Template cfg_size_of_conditional({"predicate", "ty"}, R"({
    #[cfg(#predicate)]
    let __tessom_size: ::core::primitive::usize = ::core::mem::size_of::<#ty>();
    #[cfg(not(#predicate))]
    let __tessom_size: ::core::primitive::usize = 0;
    __tessom_size
})");

TokenStream cfg_size_of(const syntax::Vector<Attribute>& attrs, const TokenStream& ty, Span span) {
    syntax::Optional<TokenStream> predicate = cfg_predicate(attrs);
    if (!predicate) return cfg_size_of_unconditional.expand_spanned(span, {{"ty", ty}});
    return cfg_size_of_conditional.expand_spanned(span, {{"predicate", *predicate}, {"ty", ty}});
}

const syntax::Template guard_where_clause_template({"predicates"}, R"(where #(#predicates),*)");

TokenStream guard_where_clause(const syntax::Vector<FieldInfo>& fields,
                               TokenStream (*field_predicates)(const FieldInfo&)) {
    syntax::Vector<TokenStream> predicates;
    for (const FieldInfo& info : fields) {
        if (cfg_predicate(info.field->attrs)) continue;
        predicates.push_back(field_predicates(info));
    }
    if (predicates.empty()) return {};
    return guard_where_clause_template.expand({{"predicates", std::move(predicates)}});
}

const syntax::Template guard_with_first({"predicate"}, R"(where #predicate)");

const syntax::Template guard_with_next({"guard", "predicate"}, R"(#guard, #predicate)");

// Extends a clause by one predicate. `guard` must be empty or already begin with `where`: the
// first predicate brings the keyword, and later ones are joined by a comma.
TokenStream guard_with(const TokenStream& guard, const TokenStream& predicate) {
    if (guard.empty()) return guard_with_first.expand({{"predicate", predicate}});
    return guard_with_next.expand({{"guard", guard}, {"predicate", predicate}});
}

// The lifetime `'__tessom` is unused in the bound. It makes the bound higher-ranked, which keeps
// the compiler from rejecting it outright when a concrete type lacks the trait; the impl then just
// does not apply.
const syntax::Template copy_predicate({"ty"}, R"(for<'__tessom> #ty: ::core::marker::Copy)");
const syntax::Template ord_predicate({"ty"}, R"(for<'__tessom> #ty: ::core::cmp::Ord)");
const syntax::Template debug_predicate({"ty"}, R"(for<'__tessom> #ty: ::core::fmt::Debug)");
// Serde is reached through the runtime's re-export, so the user's crate need not depend on it
// directly.
const syntax::Template serialize_predicate(
    {"ty"}, R"(for<'__tessom> #ty: tessom::__tessom_internal_reexport::serde::Serialize)");

TokenStream guard_with(const TokenStream& guard, syntax::Value ty, TypeBound bound) {
    switch (bound) {
        case TypeBound::Copy: return guard_with(guard, copy_predicate.expand({{"ty", ty}}));
        case TypeBound::Ord: return guard_with(guard, ord_predicate.expand({{"ty", ty}}));
        case TypeBound::Debug: return guard_with(guard, debug_predicate.expand({{"ty", ty}}));
        case TypeBound::Serialize: return guard_with(guard, serialize_predicate.expand({{"ty", ty}}));
    }
    // The switch has no default and each case returns, so this is reached only by a value outside
    // the listed bounds.
    syntax::abort_with("every bound is handled above");
}

const syntax::Template unrequested_debug_template({"ule_name", "guard"}, R"(
    #[doc(hidden)]
    impl ::core::fmt::Debug for #ule_name #guard {
        fn fmt(&self, _: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result {
            ::core::unreachable!("no type meets the bound")
        }
    }
)");

const syntax::Template unrequested_hash_template({"ule_name", "guard"}, R"(
    #[doc(hidden)]
    impl ::core::hash::Hash for #ule_name #guard {
        fn hash<__TessomH: ::core::hash::Hasher>(&self, _: &mut __TessomH) {
            ::core::unreachable!("no type meets the bound")
        }
    }
)");

const syntax::Template unrequested_predicate({"ule_name", "bound"},
                                             R"(for<'__tessom> #ule_name: tessom::requirements::#bound)");

TokenStream unrequested_trait_impls(const Token& ule_name, const TokenStream& guard, const TessomAttrs& attrs,
                                    bool hash_asked) {
    TokenStream out;
    auto bounded = [&](std::string_view bound) {
        return guard_with(guard,
                          unrequested_predicate.expand({{"ule_name", ule_name}, {"bound", syntax::ident(bound)}}));
    };
    if (!attrs.derive_debug && !attrs.skip_debug) {
        out.append(
            unrequested_debug_template.expand({{"ule_name", ule_name}, {"guard", bounded("TessomDeriveDebug")}}));
    }
    if (hash_asked && !attrs.derive_hash && !attrs.skip_hash) {
        out.append(
            unrequested_hash_template.expand({{"ule_name", ule_name}, {"guard", bounded("TessomDeriveHash")}}));
    }
    return out;
}

const syntax::Template bound_checks_check({"cfg", "ty"}, R"(#cfg __tessom_check::<#ty>();)");

// The closure is only type-checked, never called, so the checks cost nothing at run time. `?Sized`
// lets an unsized field type be tested for the bound as well.
const syntax::Template bound_checks_template({"bound", "checks"}, R"(
    const _: fn() = || {
        fn __tessom_check<__TessomT: ?::core::marker::Sized + #bound>() {}
        #(#checks)*
    };
)");

TokenStream bound_checks(const syntax::Vector<FieldInfo>& fields, const TokenStream& bound) {
    // The compiler points an unmet bound of a generic argument at the
    // argument itself, the field's type as written.
    syntax::Vector<TokenStream> checks;
    for (const FieldInfo& info : fields) {
        checks.push_back(bound_checks_check.expand({{"cfg", info.cfg()}, {"ty", info.field->ty.tokens}}));
    }
    return bound_checks_template.expand({{"bound", bound}, {"checks", std::move(checks)}});
}

const syntax::Template wrap_field_inits_named({"inits"}, R"({ #(#inits),* })");

const syntax::Template wrap_field_inits_tuple({"inits"}, R"(( #(#inits),* ))");

TokenStream wrap_field_inits(const syntax::Vector<TokenStream>& inits, const Fields& fields) {
    switch (fields.kind) {
        case Fields::Kind::Named: return wrap_field_inits_named.expand({{"inits", inits}});
        case Fields::Kind::Tuple: return wrap_field_inits_tuple.expand({{"inits", inits}});
        case Fields::Kind::Unit:
            break;
    }
    syntax::abort_with(
        "internal error: entered unreachable code: #[make_(var)ule] should have already checked that there are "
        "fields");
}

const syntax::Template per_field_offsets_step_ule_type({"field_type"}, R"(<#field_type as tessom::ule::AsULE>::ULE)");

// Sizes and offsets are locals computed in `const` blocks, not `const`
// items: an item inside a function does not see the where-clause of the
// impl around it, on which the guards rely.
// Appended to the code so far. A conditional field's own code runs in a
// block compiled with the field; its size is 0 when the field is not, so the
// offsets after it stay right.
const syntax::Template per_field_offsets_step_template({"size_ident", "size", "offset_ident", "prev_offset",
                                                        "field_code"},
                                                       R"(
    ;
    let #size_ident : ::core::primitive::usize = const { #size };
    let #offset_ident : ::core::primitive::usize = #prev_offset + #size_ident ;
    #field_code ;
)");

const syntax::Template per_field_offsets_step_conditional({"cfg", "per_field_code"}, R"(#cfg { #per_field_code })");

// The offset bound here is where the field ends, which is where the next one starts. Sizes 1, 4
// and 2 from a start of 0 give 1, 5 and 7. The caller therefore passes this step's `offset_ident`
// as the next step's `prev_offset`, and needs fresh identifiers for each step. `per_field_code`
// can use both: the field's bytes run from `prev_offset` up to `offset_ident`.
TokenStream per_field_offsets_step(TokenStream code, const FieldInfo& info, bool use_ule_types,
                                   const Token& prev_offset, const Token& size_ident, const Token& offset_ident,
                                   const TokenStream& per_field_code) {
    const TokenStream& field_type = info.field->ty.tokens;
    const TokenStream cfg = info.cfg();
    // With ULE types the size is that of the field's unaligned counterpart, not of the type as
    // written.
    TokenStream ty =
        use_ule_types ? per_field_offsets_step_ule_type.expand_spanned(info.type_span(), {{"field_type", field_type}})
                      : field_type;
    per_field_offsets_step_template.expand_into(
        code, {
                  {"size_ident", size_ident},
                  {"size", cfg_size_of(info.field->attrs, ty, info.type_span())},
                  {"offset_ident", offset_ident},
                  {"prev_offset", prev_offset},
                  {"field_code", cfg.empty() ? per_field_code
                                             : per_field_offsets_step_conditional.expand(
                                                   {{"cfg", cfg}, {"per_field_code", per_field_code}})},
              });
    return code;
}

// Must spell the same name as zero_const_template, where it is written out. It can serve as the
// `prev_offset` of the first field once the zero_const declaration has been emitted.
Token zero_ident() { return generated_ident("zero"); }

const syntax::Template zero_const_template({}, R"(let __tessom_zero: ::core::primitive::usize = 0;)");

TokenStream zero_const() {
    return zero_const_template.expand({});
}

}  // namespace utils
