// What every generator shares for looking at a struct and its fields, and
// the `#[tessom::...]` helper attributes of the attribute macros.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "../syntax/ast.h"
#include "../syntax/error.h"
#include "../syntax/optional.h"
#include "../syntax/template.h"
#include "../syntax/token.h"
#include "../syntax/vector.h"

namespace utils {

using syntax::Attribute;
using syntax::Field;
using syntax::Fields;
using syntax::Result;
using syntax::Span;
using syntax::SpanRange;
using syntax::Token;
using syntax::TokenStream;
using syntax::TokenView;

struct IdentListAttribute {
    syntax::Vector<Token> idents;
    // `inner` is the tokens inside the attribute's delimiters.
    static Result<IdentListAttribute> parse(TokenView inner);
    // Parses the delimited arguments of `attr`; an attribute without them fails.
    static Result<IdentListAttribute> parse_attribute(const Attribute& attr);
};

struct ReprInfo {
    bool c = false;
    bool transparent = false;
    bool u8 = false;
    bool packed = false;

    static ReprInfo compute(const syntax::Vector<Attribute>& attrs);
    bool cpacked_or_transparent() const;
};

struct FieldInfo {
    TokenStream accessor;
    const Field* field = nullptr;
    std::size_t index = 0;

    static FieldInfo new_for_field(const Field& field, std::size_t index);
    static syntax::Vector<FieldInfo> make_list(const syntax::Vector<Field>& fields, std::size_t count);
    static syntax::Vector<FieldInfo> make_list(const syntax::Vector<Field>& fields) {
        return make_list(fields, fields.size());
    }

    TokenStream getter() const;
    TokenStream setter() const;
    std::string getter_doc_name() const;
    // The field as errors name it: its name without `r#`, or a tuple
    // field's position, as a string literal.
    TokenStream name_literal() const;
    // `cfg_attributes` of the field.
    TokenStream cfg() const;
    // Where emitted code that names the field's type points: the type's first
    // token, so that the compiler reports a wrong type once, at the field.
    Span type_span() const;
    std::string debug() const;
};

// --- names and conditions of emitted code ---

// Every name that emitted code introduces (a constant, a local, a parameter,
// a generic parameter, a local item) is spelt in the library's reserved
// namespace, in the case its kind wants: `SIZE` becomes `__TESSOM_SIZE`,
// `bytes` `__tessom_bytes`, `FatPtr` `__TessomFatPtr`. A user's field type
// placed next to such a name can then neither resolve to it nor be broken by
// it. Templates write the reserved spelling directly; computed names come
// from here.
Token generated_ident(std::string_view name, Span span = syntax::call_site);
// `generated_ident` of `name_suffix`: `SIZE`, 2 gives `__TESSOM_SIZE_2`.
Token generated_suffixed_ident(std::string_view name, std::size_t suffix, Span span = syntax::call_site);

// An attribute macro sees its item before the compiler strips `#[cfg]`, so
// every piece emitted for one field or variant must carry the condition the
// field or variant carries. The condition of `attrs`, as one predicate: the
// `#[cfg(p)]` attributes contribute `p`, a `#[cfg_attr(p, ...)]` that can
// yield a `cfg` contributes `any(not(p), ...)`, and the result is their
// `all(...)`; nothing when the field or variant is unconditional.
syntax::Optional<TokenStream> cfg_predicate(const syntax::Vector<Attribute>& attrs);
// The first `#[cfg]` or `#[cfg_attr]` that makes `attrs` conditional, where a
// refusal of a condition points; none when `cfg_predicate` gives nothing.
const Attribute* first_cfg_attribute(const syntax::Vector<Attribute>& attrs);
// `#[cfg(predicate)]`, or nothing: for any emitted piece that may carry an
// outer attribute (an item, a field, a statement, a match arm, a field of a
// struct expression). Other attributes of the field are not carried over: on
// a match arm or an expression they would mean something else.
TokenStream cfg_attributes(const syntax::Vector<Attribute>& attrs);

// The generated items as the build sees them, each under `#[cfg(not(doc))]`,
// and as the documentation shows them, each under `#[cfg(doc)]` with the
// reserved prefix taken off the names it would print (`doc_variant.cpp`).
// `doc_variant` is given the items generated without their guards.
TokenStream unless_doc(TokenView items);
TokenStream doc_variant(TokenView items);
// What a `#[make_ule]` companion's documentation says after its first line:
// what it is, and how it is converted, parsed and kept.
std::string ule_companion_doc(const Token& name, const Token& ule_name);
// A type as the documentation writes it: without `::core::primitive::` and
// the runtime's path.
std::string doc_type_text(TokenView tokens);
// `::core::mem::size_of::<ty>()` for an unconditional field; for a
// conditional one a block whose value is that size when the field is
// compiled and 0 when not, naming `ty` only under the condition.
TokenStream cfg_size_of(const syntax::Vector<Attribute>& attrs, const TokenStream& ty, Span span);

// A field type without the trait a companion needs (`&'static str` has no
// `AsULE`) would fail every item that names the companion, each failure
// reported at the companion's name. Instead the companion and every impl
// emitted around it are guarded by `where for<'__tessom> #ty: Bound, ...`:
// a bound under `for<>` is not checked where it is written, and an item
// whose guard fails is simply never usable, so nothing fails in it. The one
// report then comes from `bound_checks`, at the type. `predicates` gives
// the predicates for one field's type, each under `for<'__tessom>`.
// Conditional fields stay out of the guard (a where-clause cannot carry
// `#[cfg]`; their type may not even exist). Empty when no field is
// unconditional.
TokenStream guard_where_clause(const syntax::Vector<FieldInfo>& fields, TokenStream (*predicates)(const FieldInfo&));
// `guard` with one more predicate, for an impl that needs more of the
// user's type than the companion does (its `Ord`, its `Debug`).
TokenStream guard_with(const TokenStream& guard, const TokenStream& predicate);
// What such an impl needs of the user's type.
enum class TypeBound { Copy, Ord, Debug, Serialize };
// `guard` with `for<'__tessom> ty: bound`: under `for<>` the predicate is
// not checked where it is written, so an impl whose type misses the bound
// just does not hold, and the one report is the check at the type's name.
TokenStream guard_with(const TokenStream& guard, syntax::Value ty, TypeBound bound);
// `const _: fn() = || { ... };` that requires `#ty: #bound` of every field,
// each where the field's type is written (and compiled with its field).
TokenStream bound_checks(const syntax::Vector<FieldInfo>& fields, const TokenStream& bound);

TokenStream repr_for(const Fields& fields);
TokenStream semi_for(const Fields& fields);
Token suffixed_ident(std::string_view name, std::size_t suffix, Span span);
// Aborts on a unit struct: callers reject field-less structs first.
TokenStream wrap_field_inits(const syntax::Vector<TokenStream>& inits, const Fields& fields);

struct PerFieldOffsets {
    TokenStream code;
    Token last_offset;
};

// `per_field(info, prev_offset, size_ident) -> TokenStream`, once per field in order.
template <class PerField>
PerFieldOffsets generate_per_field_offsets(const syntax::Vector<FieldInfo>& fields, bool use_ule_types,
                                           PerField&& per_field);

// --- what a message adds after its first line ---

// Messages begin with what is wrong, on one line; the lines after it say what
// to do, as the compiler's own `help:` and `note:` lines do.
std::string with_help(std::string message, std::string_view help);
std::string with_note(std::string message, std::string_view note);
// The choice that `wrong` most likely misspells, if one is close enough.
syntax::Optional<std::string_view> nearest_name(std::string_view wrong, const syntax::Vector<std::string_view>& choices);
// A type as a user would write it in a message.
std::string type_text(TokenView tokens);
// "`a`, `b` and `c`", each name written between `before` and `after`.
std::string name_list(const syntax::Vector<std::string_view>& names, std::string_view before = {},
                      std::string_view after = {});

// --- helper attributes ---

struct TessomAttrs {
    syntax::Optional<TokenStream> format;
    SpanRange format_span;
    bool skip_map_kv = false;
    bool skip_ord = false;
    bool skip_to_owned = false;
    bool skip_from = false;
    bool derive_serialize = false;
    bool derive_deserialize = false;
    bool derive_debug = false;
    bool derive_hash = false;
    // No placeholder `Debug`/`Hash` (see `unrequested_trait_impls`).
    bool skip_debug = false;
    bool skip_hash = false;
    // The first `Serialize` or `Deserialize` asked for: where a refusal of
    // the serde impls as a whole points.
    Span serde_span = syntax::call_site;
};

// True for `tessom::kind` paths (two segments, the first `tessom`).
bool is_tessom_attribute(const Attribute& attr);

syntax::Vector<Attribute> extract_tessom_attributes(syntax::Vector<Attribute>& attrs);
Result<syntax::Vector<Token>> extract_parenthetical_tessom_attrs(syntax::Vector<Attribute>& helper_list,
                                                              std::string_view name);
Result<syntax::Optional<TokenStream>> extract_single_tt_attr(syntax::Vector<Attribute>& helper_list,
                                                          std::string_view name);
Result<TessomAttrs> extract_attributes_common(syntax::Vector<Attribute>& attrs, SpanRange span, bool is_varule);
Result<syntax::Optional<Token>> extract_field_attributes(syntax::Vector<Attribute>& attrs);

// Without `#[tessom::derive(Debug)]` (or `Hash`, when `hash_asked` can turn
// it on), the companion gets an impl of that trait under a bound it never
// meets (`tessom::requirements::TessomDeriveDebug`): a use of the trait is
// then an error naming the attribute, where the compiler would suggest a
// `#[derive(..)]` that the generated type cannot take.
// `#[tessom::skip_derive(Debug)]` (`Hash`) leaves it out, for an impl of
// the user's own.
TokenStream unrequested_trait_impls(const Token& ule_name, const TokenStream& guard, const TessomAttrs& attrs,
                                    bool hash_asked);

// An attribute macro's item that it refuses, emitted as the user wrote it
// beside the one error: without it, every import the item used and every
// use of it elsewhere would be a further error. Its helper attributes (on
// the item, its fields and its variants) are removed, as the compiler would
// look them up.
syntax::Output refused_item(syntax::Item& item, syntax::Error error);
// The item as the user wrote it, its helper attributes removed, and nothing
// else: for a mistake the compiler reports best on the item itself.
syntax::Output item_as_written(syntax::Item& item);

// --- the runtime's path ---

// True for `#[tessom(...)]`: one segment, `tessom`.
bool is_crate_path_attribute(const Attribute& attr);
// Removes every `#[tessom(...)]` from the item's own attributes and returns
// the path that `#[tessom(crate = path)]` gives, its tokens as written, or
// nothing. A malformed one, a second one, or one on a field or variant is
// an error at it.
Result<syntax::Optional<TokenStream>> extract_crate_path(syntax::Item& item);

// --- template implementation ---

// Takes the code so far by value and extends it in place: copying it at every
// field would make the offsets code quadratic in the number of fields.
TokenStream per_field_offsets_step(TokenStream code, const FieldInfo& info, bool use_ule_types,
                                   const Token& prev_offset, const Token& size_ident,
                                   const Token& offset_ident, const TokenStream& per_field_code);
Token zero_ident();
TokenStream zero_const();

template <class PerField>
PerFieldOffsets generate_per_field_offsets(const syntax::Vector<FieldInfo>& fields, bool use_ule_types,
                                           PerField&& per_field) {
    Token prev_offset = zero_ident();
    TokenStream code = zero_const();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        Span field_span = fields[i].field->span().start;
        Token size_ident = generated_suffixed_ident("size", i, field_span);
        Token offset_ident = generated_suffixed_ident("offset", i, field_span);
        TokenStream per_field_code = per_field(fields[i], prev_offset, size_ident);
        code = per_field_offsets_step(std::move(code), fields[i], use_ule_types, prev_offset, size_ident,
                                      offset_ident, per_field_code);
        prev_offset = offset_ident;
    }
    return PerFieldOffsets{std::move(code), std::move(prev_offset)};
}

}  // namespace utils
