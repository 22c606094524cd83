// #[make_varule(Name)]: checks the struct, splits its fields into sized and
// unsized ones, and assembles the companion and everything around it.
#include "make_varule.h"

#include <string>
#include <utility>

#include "../syntax/error.h"
#include "../syntax/parser.h"
#include "../syntax/printer.h"
#include "../syntax/template.h"
#include "../varule.h"
#include "../ule.h"

namespace make_varule {

namespace driver_detail {

using syntax::Error;

// Step order matters: users see only the first failure, and the generics
// check runs before the item is known to be a struct.
inline syntax::Optional<Error> check_generics(const syntax::Generics& generics) {
    std::size_t lifetimes = 0;
    for (const syntax::GenericParam& param : generics.params) {
        if (param.kind == syntax::GenericParam::Kind::Lifetime) ++lifetimes;
    }
    if (generics.has_type_params() || generics.has_const_params() || lifetimes > 1) {
        return syntax::error_at(
            generics.params_span(),
            "#[make_varule] must be applied to a struct without any type or const parameters and at most one lifetime");
    }
    return syntax::nullopt;
}

// The lifetime alone (`'a`), or an error for any bound, an empty `'a:`
// included.
inline syntax::Result<syntax::Optional<syntax::TokenStream>> lifetime_of(const syntax::Generics& generics) {
    for (const syntax::GenericParam& param : generics.params) {
        if (param.kind != syntax::GenericParam::Kind::Lifetime) continue;
        syntax::TokenView tokens = param.tokens.view();
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (!tokens[i].is_punct('\'') || i + 1 >= tokens.size()) continue;
            for (std::size_t j = i + 2; j < tokens.size(); ++j) {
                if (tokens[j].is_punct(':')) {
                    return syntax::error_at(generics.params_span(),
                                            "#[make_varule] must be applied to a struct without lifetime bounds");
                }
            }
            syntax::TokenStream lt;
            lt.push(tokens[i]);
            lt.push(tokens[i + 1]);
            return syntax::Optional<syntax::TokenStream>(std::move(lt));
        }
    }
    return syntax::Optional<syntax::TokenStream>();
}

// `Self` in a field's type is the struct, but the code around the
// companion names the field's type outside it, where `Self` is something
// else or nothing: there it is written as the struct (`Vec<Self>` in
// `Node<'a>` is `Vec<Node<'a>>`).
inline syntax::Optional<Error> name_self(syntax::Field& field, const syntax::Token& name,
                                      const syntax::Optional<syntax::TokenStream>& lt) {
    syntax::TokenView tokens = field.ty.tokens.view();
    bool found = false;
    for (const syntax::Token& token : tokens) found = found || token.is_ident("Self");
    if (!found) return syntax::nullopt;
    syntax::TokenStream named;
    for (const syntax::Token& token : tokens) {
        if (!token.is_ident("Self")) {
            named.push(token);
            continue;
        }
        syntax::Token written = name;
        written.span = token.span;
        named.push(written);
        if (!lt) continue;
        named.punct('<', syntax::Spacing::Alone, token.span);
        for (syntax::Token part : lt->view()) {
            part.span = token.span;
            named.push(part);
        }
        named.punct('>', syntax::Spacing::Alone, token.span);
    }
    syntax::Result<syntax::Type> ty = syntax::parse_type(named.view());
    if (!ty) return ty.take_error();
    field.ty = std::move(ty.value());
    return syntax::nullopt;
}

struct FieldSplit {
    syntax::Vector<utils::FieldInfo> sized;
    syntax::Vector<UnsizedField> unsized;
};

inline FieldSplit split_fields(const syntax::Vector<syntax::Field>& fields,
                               const syntax::Vector<syntax::Optional<syntax::Token>>& custom_varules) {
    FieldSplit split;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto field = UnsizedField::new_(fields[i], i, custom_varules[i]);
        if (field) {
            split.unsized.push_back(std::move(*field));
        } else {
            split.sized.push_back(utils::FieldInfo::new_for_field(fields[i], i));
        }
    }
    return split;
}

inline bool mentions_lifetime(syntax::TokenView tokens, const syntax::Optional<syntax::TokenStream>& lt);

// Only reached when no field classified: the last field's own message says
// what would have made it unsized, unless an earlier field names the
// struct's lifetime, which no sized field can: that is the one meant.
inline Error no_unsized_field(const syntax::Vector<syntax::Field>& fields,
                              const syntax::Vector<syntax::Optional<syntax::Token>>& custom_varules,
                              const syntax::Optional<syntax::TokenStream>& lt) {
    std::size_t meant = fields.size() - 1;
    for (std::size_t i = 0; i < meant; ++i) {
        if (mentions_lifetime(fields[i].ty.tokens.view(), lt)) {
            meant = i;
            break;
        }
    }
    auto again = UnsizedField::new_(fields[meant], meant, custom_varules[meant]);
    if (again) {
        syntax::abort_with("assertion failed: second classification of the last field succeeded: " + again->debug());
    }
    return syntax::error_at(fields[meant].span(), again.error().message);
}

inline syntax::Optional<Error> check_tuple_order(const syntax::Fields& fields, const syntax::Vector<UnsizedField>& unsized) {
    const UnsizedField& first = unsized.front();
    if (first.field.index != fields.size() - unsized.size() && !first.field.field->ident) {
        return syntax::error_at(first.field.field->span(),
                                "#[make_varule] requires its unsized fields to be at the end for tuple structs");
    }
    return syntax::nullopt;
}

// An attribute macro sees fields before the compiler strips `#[cfg]`. A
// sized field may be compiled out: its pieces carry its condition and it
// counts 0 bytes. An unsized field may not: the number of fields in the
// tail, and so its type, would depend on the condition; nor may a field of
// a tuple struct, whose positions would shift.
inline syntax::Optional<Error> check_cfg(const syntax::Fields& fields, const syntax::Vector<UnsizedField>& unsized) {
    if (fields.kind == syntax::Fields::Kind::Tuple) {
        for (const syntax::Field& field : fields.fields) {
            if (const syntax::Attribute* attr = utils::first_cfg_attribute(field.attrs)) {
                return syntax::error_at(attr->span(),
                                        "#[make_varule] does not support #[cfg] on the fields of a tuple struct");
            }
        }
    }
    for (const UnsizedField& field : unsized) {
        if (const syntax::Attribute* attr = utils::first_cfg_attribute(field.field.field->attrs)) {
            return syntax::error_at(attr->span(), "#[make_varule] does not support #[cfg] on unsized fields");
        }
    }
    return syntax::nullopt;
}

inline bool mentions_lifetime(syntax::TokenView tokens, const syntax::Optional<syntax::TokenStream>& lt) {
    if (!lt) return false;
    std::string_view name = (*lt)[1].ident_name();
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].is_punct('\'') && tokens[i + 1].is_ident() && tokens[i + 1].ident_name() == name) return true;
    }
    return false;
}

// A lifetime a field names that the struct does not declare (`'a` in a
// struct without one). A field with `for<..>` binds lifetimes of its own and
// is left to the compiler either way.
inline bool names_undeclared_lifetime(const syntax::Fields& fields, const syntax::Optional<syntax::TokenStream>& lt) {
    for (const syntax::Field& field : fields.fields) {
        const syntax::TokenView tokens = field.ty.tokens.view();
        bool binds_its_own = false;
        for (const syntax::Token& token : tokens) binds_its_own = binds_its_own || token.is_ident("for");
        if (binds_its_own) continue;
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
            if (!tokens[i].is_punct('\'') || !tokens[i + 1].is_ident()) continue;
            const std::string_view name = tokens[i + 1].ident_name();
            if (name == "static" || name == "_") continue;
            if (lt && name == (*lt)[1].ident_name()) continue;
            return true;
        }
    }
    return false;
}

inline bool mentions_any_lifetime(syntax::TokenView tokens) {
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].is_punct('\'') && tokens[i + 1].is_ident()) return true;
    }
    return false;
}

// A #[make_varule] struct written where its companion belongs: in a
// container of VarULE values, or named by the attribute that names a
// field's VarULE type. The compiler would see a lifetime the companion does
// not declare, or a type that is no VarULE type, far from the fix.
inline syntax::Optional<Error> check_companion_names(const UnsizedFieldKind& kind) {
    using Kind = UnsizedFieldKind::Kind;
    if (kind.kind == Kind::Custom) {
        const syntax::Token& named = *kind.varule_ident;
        const syntax::Token& own = kind.ty->path.segments.back().ident;
        if (kind.ty->has_qself || named.ident_name() != own.ident_name()) return syntax::nullopt;
        return syntax::error_at(
            kind.ty->span(),
            utils::with_help(syntax::concat("#[tessom::varule(", named.ident_name(),
                                            ")] names the field's own type; it names the VarULE type that stands for "
                                            "it"),
                             syntax::concat("write `#[tessom::varule(", named.ident_name(), "ULE)]`, naming the "
                                            "companion that #[make_varule(..)] generates for `",
                                            named.ident_name(), "`")));
    }
    if ((kind.kind == Kind::Tessom || kind.kind == Kind::VarTessom) && mentions_any_lifetime(kind.ty->tokens.view()) &&
        kind.ty->kind == syntax::Type::Kind::Path && !kind.ty->has_qself &&
        !is_container_name(kind.ty->path.segments.back().ident.ident_name())) {
        std::string_view container = kind.kind == Kind::Tessom ? "Tessom" : "VarTessom";
        std::string_view held = kind.kind == Kind::Tessom ? "fixed-size values" : "VarULE values";
        std::string_view name = kind.ty->path.segments.back().ident.ident_name();
        std::string format = kind.format ? ", " + utils::type_text(kind.format->tokens.view()) : "";
        return syntax::error_at(
            kind.ty->span(),
            utils::with_help(syntax::concat("`", container, "` holds ", held, ", which borrow nothing: `",
                                            utils::type_text(kind.ty->tokens.view()),
                                            "` is a struct, not its companion"),
                             syntax::concat("write `VarTessom<'a, ", name, "ULE", format,
                                            ">`, naming the companion that #[make_varule(..)] generates for `", name,
                                            "`")));
    }
    if (kind.inner) return check_companion_names(*kind.inner);
    return syntax::nullopt;
}

// The one type argument of `Name<..>` written by its name alone, else none.
inline const syntax::Type* single_type_arg(const syntax::Type& ty, std::string_view name) {
    if (ty.kind != syntax::Type::Kind::Path || ty.has_qself || ty.path.segments.size() != 1) return nullptr;
    const syntax::PathSegment& segment = ty.path.segments.front();
    if (!segment.ident.is_ident(name)) return nullptr;
    const syntax::Type* found = nullptr;
    for (const syntax::GenericArgument& arg : segment.arguments.args) {
        if (arg.kind != syntax::GenericArgument::Kind::Type || !arg.type) continue;
        if (found) return nullptr;
        found = arg.type.get();
    }
    return found;
}

// `Sub<'a>`: a path whose arguments are all lifetimes, and there are some.
// Nothing else borrows by such a name but a #[make_varule] struct.
inline bool names_a_record(const syntax::Type& ty) {
    if (ty.kind != syntax::Type::Kind::Path || ty.has_qself || ty.path.segments.empty()) return false;
    const syntax::PathSegment& last = ty.path.segments.back();
    if (last.arguments.kind != syntax::PathArguments::Kind::AngleBracketed || last.arguments.args.empty()) return false;
    for (const syntax::GenericArgument& arg : last.arguments.args) {
        if (arg.kind != syntax::GenericArgument::Kind::Lifetime) return false;
    }
    return !is_container_name(last.ident.ident_name());
}

inline std::string record_name(const syntax::Type& ty) {
    return std::string(ty.path.segments.back().ident.ident_name());
}

// The element of a list written `Vec<X>`, `Box<[X]>` or `Cow<'a, [X]>`.
inline const syntax::Type* list_element_of(const syntax::Type& ty) {
    if (const syntax::Type* elem = single_type_arg(ty, "Vec")) return elem;
    const syntax::Type* held = single_type_arg(ty, "Box");
    if (!held) held = single_type_arg(ty, "Cow");
    if (held && held->kind == syntax::Type::Kind::Slice && !held->elems.empty()) return &held->elems.front();
    return nullptr;
}

inline bool is_text(const syntax::Type& ty) {
    if (ty.kind == syntax::Type::Kind::Reference && !ty.elems.empty()) return ty.elems.front().path.is_ident("str");
    if (ty.kind != syntax::Type::Kind::Path || ty.has_qself) return false;
    if (ty.path.is_ident("String")) return true;
    const syntax::Type* held = single_type_arg(ty, "Box");
    if (!held) held = single_type_arg(ty, "Cow");
    return held && held->kind == syntax::Type::Kind::Path && held->path.is_ident("str");
}

// A key or value of a map as the map holds it, where it is written as the
// user's struct holds it (`String`, `Vec<u8>`, `Sub<'a>`); none where it is
// written as held or the compiler is better placed to say.
inline syntax::Optional<std::string> map_held_form(const syntax::Type& ty) {
    if (is_text(ty)) return std::string("str");
    if (names_a_record(ty)) return record_name(ty) + "ULE";
    const syntax::Type* elem = nullptr;
    if (ty.kind == syntax::Type::Kind::Reference && !ty.elems.empty() &&
        ty.elems.front().kind == syntax::Type::Kind::Slice && !ty.elems.front().elems.empty()) {
        elem = &ty.elems.front().elems.front();
    } else if (ty.kind == syntax::Type::Kind::Path) {
        elem = list_element_of(ty);
    }
    if (elem) {
        if (is_text(*elem)) return std::string("VarTessomSlice<str>");
        if (names_a_record(*elem)) return syntax::concat("VarTessomSlice<", record_name(*elem), "ULE>");
        const std::string elem_text = utils::type_text(elem->tokens.view());
        // Bytes are ULE values; every other primitive is kept unaligned.
        for (std::string_view primitive : {"u16", "u32", "u64", "u128", "i16", "i32", "i64", "i128", "f32", "f64",
                                           "char"}) {
            if (elem_text == primitive) return syntax::concat("TessomSlice<", elem_text, ">");
        }
        return syntax::concat("[", elem_text, "]");
    }
    for (std::string_view container : {"Tessom", "VarTessom"}) {
        if (const syntax::Type* held = single_type_arg(ty, container)) {
            return syntax::concat(container, "Slice<", utils::type_text(held->tokens.view()), ">");
        }
    }
    return syntax::nullopt;
}

inline std::string lifetime_text(syntax::TokenView tokens) {
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].is_punct('\'') && tokens[i + 1].is_ident()) return syntax::concat("'", tokens[i + 1].ident_name());
    }
    return "'a";
}

constexpr std::string_view list_element_forms =
    "the elements of a list field are texts, byte lists, ULE values, the containers and maps, `Option`s and lists "
    "of these, and #[make_varule] structs written by their own name (`Vec<Sub<'a>>`)";

// An element of a list that names a lifetime but is none of the forms: no
// ULE type borrows, and the compiler would report the lifetime where the
// companion does not declare it.
inline syntax::Optional<Error> borrowing_element(const syntax::Type& elem) {
    if (!mentions_any_lifetime(elem.tokens.view())) return syntax::nullopt;
    std::string help;
    const bool reference = elem.kind == syntax::Type::Kind::Reference && !elem.elems.empty();
    if (const syntax::Type* boxed = single_type_arg(elem, "Box"); boxed && names_a_record(*boxed)) {
        help = syntax::concat("write the records themselves: `Vec<", utils::type_text(boxed->tokens.view()), ">`");
    } else if (reference && names_a_record(elem.elems.front())) {
        help = syntax::concat("write the records themselves: `Vec<", utils::type_text(elem.elems.front().tokens.view()),
                              ">`");
    } else if (reference && elem.elems.front().kind == syntax::Type::Kind::Path) {
        help = syntax::concat("a list of VarULE values borrowed from the bytes is `VarTessom<'a, ",
                              utils::type_text(elem.elems.front().tokens.view()), ">`");
    }
    std::string text = syntax::concat("`", utils::type_text(elem.tokens.view()),
                                      "` can't be an element of a list field: it borrows, so it is no ULE type, and "
                                      "it is none of the element forms");
    if (!help.empty()) text = utils::with_help(std::move(text), help);
    return syntax::error_at(elem.span(), utils::with_note(std::move(text), list_element_forms));
}

// Field types that are none of the forms, or a form spelled as the user's
// struct would hold it, which the compiler would report as a cascade far
// from the field: refused here, by how they are written, with what to write.
inline syntax::Optional<Error> check_written_forms(const UnsizedFieldKind& kind) {
    using Kind = UnsizedFieldKind::Kind;
    if (kind.kind == Kind::Custom) {
        // `#[tessom::varule(SubULE)] Vec<Sub<'a>>`: a list of records is a
        // form of its own, stored as it is.
        const syntax::Type* elem = list_element_of(*kind.ty);
        const syntax::Token& named = *kind.varule_ident;
        if (elem && elem->kind == syntax::Type::Kind::Path && !elem->path.segments.empty() &&
            syntax::concat(record_name(*elem), "ULE") == named.ident_name()) {
            return syntax::error_at(
                named.span,
                utils::with_help(syntax::concat("`", utils::type_text(kind.ty->tokens.view()), "` is a list of `",
                                                record_name(*elem), "`, which needs no #[tessom::varule(..)]: it is "
                                                "stored as a `VarTessomSlice<", named.ident_name(), ">` by itself"),
                                 syntax::concat("remove `#[tessom::varule(", named.ident_name(), ")]`")));
        }
        return syntax::nullopt;
    }
    if (kind.kind == Kind::List && !kind.inner) {
        const syntax::Type& elem = *kind.ty;
        if (syntax::Optional<std::string> instead = stored_form_instead(elem)) {
            return syntax::error_at(
                elem.span(),
                utils::with_help(syntax::concat("`", utils::type_text(elem.tokens.view()),
                                                "` can't be an element of a list field: it is not stored as written"),
                                 syntax::concat(*instead, "; a list of them is a `Vec` of that form")));
        }
        const syntax::Type* optional = single_type_arg(elem, "Option");
        if (!names_a_record(elem) && !(optional && names_a_record(*optional))) return borrowing_element(elem);
        return syntax::nullopt;
    }
    // A slice of ULE values that borrow is no slice of ULE values.
    if (const OwnULETy* own = kind.own_ty(); own && own->kind == OwnULETy::Kind::Slice) {
        return borrowing_element(*own->elem);
    }
    if (kind.kind == Kind::Map) {
        syntax::Optional<std::string> key = map_held_form(*kind.ty);
        syntax::Optional<std::string> value = map_held_form(*kind.value);
        if (key || value) {
            const syntax::Type& wrong = key ? *kind.ty : *kind.value;
            const std::string& held = key ? *key : *value;
            std::string format = kind.format ? ", " + utils::type_text(kind.format->tokens.view()) : "";
            std::string fixed = syntax::concat(
                "TessomMap<", lifetime_text(kind.written->tokens.view()), ", ",
                key ? *key : utils::type_text(kind.ty->tokens.view()), ", ",
                value ? *value : utils::type_text(kind.value->tokens.view()), format, ">");
            return syntax::error_at(
                wrong.span(),
                utils::with_help(syntax::concat("a map field holds its ", key ? "keys" : "values",
                                                " as they are stored, read in place: `",
                                                utils::type_text(wrong.tokens.view()), "` is stored as `", held, "`"),
                                 syntax::concat("write `", fixed, "`")));
        }
        return syntax::nullopt;
    }
    if (kind.inner) return check_written_forms(*kind.inner);
    return syntax::nullopt;
}

// A sized field is stored in its unaligned form, which is `Copy` and holds
// no borrow. A type that borrows or owns variable-size data somewhere
// inside (`Option<String>`, `Name<'a>`) can never have one: the compiler
// would report that deep in the runtime, far from the fix, and an
// undeclared lifetime in the companion on top.
inline bool holds_variable_size_data(syntax::TokenView tokens, const syntax::Optional<syntax::TokenStream>& lt) {
    if (mentions_lifetime(tokens, lt)) return true;
    for (const syntax::Token& token : tokens) {
        if (token.is_punct('&')) return true;
        if (!token.is_ident()) continue;
        if (token.ident_name() == "str" || is_container_name(token.ident_name())) return true;
    }
    return false;
}

// `Name<'a>`, `a::Name`: arguments, if any, are lifetimes.
inline bool lifetimes_only(const syntax::Path& path) {
    for (const syntax::PathSegment& segment : path.segments) {
        if (segment.arguments.kind == syntax::PathArguments::Kind::Parenthesized) return false;
        for (const syntax::GenericArgument& arg : segment.arguments.args) {
            if (arg.kind != syntax::GenericArgument::Kind::Lifetime) return false;
        }
    }
    return true;
}

inline std::string with_stored_form(std::string message, const syntax::Optional<std::string>& instead) {
    return instead ? utils::with_help(std::move(message), *instead) : message;
}

inline syntax::Optional<Error> check_sized_fields(const syntax::Vector<utils::FieldInfo>& sized,
                                               const syntax::Vector<syntax::Optional<syntax::Token>>& custom_varules,
                                               const syntax::Optional<syntax::TokenStream>& lt) {
    for (const utils::FieldInfo& info : sized) {
        const syntax::Type& ty = info.field->ty;
        // A collection of std's is variable-size whatever it holds
        // (`BTreeSet<u32>`), and has a stored form to name.
        const syntax::Optional<std::string> instead = stored_form_instead(ty);
        if (!instead && !holds_variable_size_data(ty.tokens.view(), lt)) continue;
        // A container written slightly wrong (`Box<String>`), or a path type
        // by a name of its own, most likely another #[make_varule] struct:
        // its classification says how to write it, or which attribute it
        // needs.
        if (!instead && ty.kind == syntax::Type::Kind::Path && !ty.has_qself &&
            (lifetimes_only(ty.path) || is_container_name(ty.path.segments.back().ident.ident_name()) ||
             ty.path.segments.back().ident.is_ident("Option"))) {
            auto classified = UnsizedField::new_(*info.field, info.index, custom_varules[info.index]);
            if (!classified) return syntax::error_at(info.field->span(), classified.error().message);
        }
        return syntax::error_at(
            info.field->span(),
            utils::with_note(utils::with_note(with_stored_form(syntax::concat("#[make_varule] cannot store `",
                                                                              utils::type_text(ty.tokens.view()),
                                                                              "`: it holds variable-size data, but "
                                                                              "is not one of the unsized forms"),
                                                               instead),
                                              unsized_forms()),
                             "a sized field is stored in its unaligned form: integers, floats, `bool`, `char`, "
                             "arrays, `Option`s and tuples of these, and types with #[make_ule]"));
    }
    return syntax::nullopt;
}

// The companion and every impl around it hold only under bounds that the
// field types must meet (a `where` under `for<>` is not checked where it is
// written): a field type that misses one is then reported once, at the
// field, by `field_checks`, instead of at every impl that uses it. The
// companion has no lifetime, so predicates that name the struct's lifetime
// stay out of its guard.
struct Guards {
    syntax::Vector<syntax::TokenStream> companion;  // on the companion and its own impls
    syntax::Vector<syntax::TokenStream> encoding;   // also on the impls for the user's struct
    syntax::Vector<syntax::TokenStream> rebuild;    // also on the conversions back to it
};

const syntax::Template guards_as_ule({"ty"}, R"(for<'__tessom> #ty: tessom::ule::AsULE)");

const syntax::Template guards_varule({"ty"}, R"(for<'__tessom> #ty: tessom::ule::VarULE)");

const syntax::Template guards_list_element({"elem"}, R"(for<'__tessom> #elem: tessom::ListElement)");

// The elements of lists that name their form by a trait, wherever they sit.
inline void named_list_elements(const UnsizedFieldKind& kind, syntax::Vector<syntax::TokenStream>& out) {
    if (kind.kind == UnsizedFieldKind::Kind::List && !kind.inner) {
        // As the VarULE type names it: with its lifetimes `'static`.
        out.push_back(guards_list_element.expand_spanned(kind.ty->span().start,
                                                         {{"elem", without_lifetimes(kind.ty->tokens)}}));
        return;
    }
    if (kind.inner) named_list_elements(*kind.inner, out);
}

const syntax::Template guards_encodes({"encodeable_ty", "varule_ty"},
                                      R"(for<'__tessom> #encodeable_ty: tessom::ule::EncodeAsVarULE<#varule_ty>)");

const syntax::Template guards_rebuilds({"written", "lt", "varule_ty"}, R"(
    for<'__tessom> #written: tessom::__tessom_internal_reexport::TessomFrom<#lt, #varule_ty>
)");

inline Guards guards(const syntax::Vector<utils::FieldInfo>& sized, const UnsizedFields& unsized,
                     const syntax::Optional<syntax::TokenStream>& lt, const syntax::Token& name,
                     const syntax::Token& ule_name) {
    Guards out;
    for (const utils::FieldInfo& info : sized) {
        if (utils::cfg_predicate(info.field->attrs) || mentions_lifetime(info.field->ty.tokens.view(), lt)) continue;
        out.companion.push_back(guards_as_ule.expand_spanned(info.type_span(), {{"ty", info.field->ty.tokens}}));
    }
    const syntax::Vector<std::string_view> own_names{name.ident_name(), ule_name.ident_name()};
    for (const UnsizedField& field : unsized.fields) {
        // A field that holds the struct again (a tree: `Vec<Node>`,
        // `TessomMap<'a, str, NodeULE>`, `VarTessom<'a, NodeULE>`) can only
        // be proven through the impls that these guards would guard: the
        // compiler would go round in circles. Its element is checked by the
        // field checks.
        if (utils::mentions_any(field.field.field->ty.tokens.view(), own_names)) continue;
        syntax::TokenStream varule_ty = field.kind.varule_ty();
        named_list_elements(field.kind, out.companion);
        if (!mentions_lifetime(varule_ty.view(), lt)) {
            out.companion.push_back(guards_varule.expand_spanned(field.field.type_span(), {{"ty", varule_ty}}));
        }
        // An optional value's reads need its value's VarULE impl, which
        // the option's impl stands on but does not give.
        for (const UnsizedFieldKind* optional = &field.kind; optional->kind == UnsizedFieldKind::Kind::Optional;
             optional = optional->inner.get()) {
            syntax::TokenStream value_ty = optional->inner->varule_ty();
            if (mentions_lifetime(value_ty.view(), lt)) continue;
            out.companion.push_back(guards_varule.expand_spanned(field.field.type_span(), {{"ty", value_ty}}));
        }
        out.encoding.push_back(guards_encodes.expand_spanned(
            field.field.type_span(), {{"encodeable_ty", field.kind.encodeable_ty()}, {"varule_ty", varule_ty}}));
    }
    out.encoding.insert(out.encoding.begin(), out.companion.begin(), out.companion.end());
    out.rebuild = out.encoding;
    // `&'a [X]` borrows its bytes back when `X` is a ULE type and cannot
    // when it is a #[make_varule] struct: the conversions hold for the one
    // and, never used, stand unmet for the other.
    for (const UnsizedField& field : unsized.fields) {
        const UnsizedFieldKind* list = field.kind.rebuilt_if_ule();
        if (!list || !lt) continue;
        out.rebuild.push_back(guards_rebuilds.expand_spanned(
            list->written->span().start,
            {{"written", list->written->tokens}, {"lt", *lt}, {"varule_ty", list->varule_ty()}}));
    }
    return out;
}

const syntax::Template where_clause_template({"predicates"}, R"(where #(#predicates),*)");

inline syntax::TokenStream where_clause(const syntax::Vector<syntax::TokenStream>& predicates) {
    if (predicates.empty()) return {};
    return where_clause_template.expand({{"predicates", predicates}});
}

const syntax::Template field_checks_slice_element({"elem"}, R"(__tessom_slice_element::<#elem>();)");

// The struct named where its lifetime is not declared. Written out even
// there: a bare `Name` hides the lifetime, which `rust_2018_idioms` refuses.
const syntax::Template elided_lifetime_type_template({"name"}, R"(#name<'_>)");

inline syntax::TokenStream struct_type(const syntax::Token& name, const syntax::Optional<syntax::TokenStream>& lt) {
    if (!lt) {
        syntax::TokenStream bare;
        bare.push(name);
        return bare;
    }
    return elided_lifetime_type_template.expand({{"name", name}});
}

const syntax::Template bound_struct_type_template({"name"}, R"(#name<'__tessom>)");

inline syntax::TokenStream bound_struct_type(const syntax::Token& name, const syntax::Optional<syntax::TokenStream>& lt) {
    if (!lt) return struct_type(name, lt);
    return bound_struct_type_template.expand({{"name", name}});
}

const syntax::Template deserialized_struct_type_template({"name"}, R"(#name<'__tessom_de>)");

inline syntax::TokenStream deserialized_struct_type(const syntax::Token& name,
                                                    const syntax::Optional<syntax::TokenStream>& lt) {
    if (!lt) return struct_type(name, lt);
    return deserialized_struct_type_template.expand({{"name", name}});
}

const syntax::Template struct_check_template({"function", "name"}, R"(#function::<#name>();)");

// `function::<Name>()`, a check of what the impls that go through the
// struct need of it, reported at the struct's name: every token of the type
// argument is located there, so the compiler can join their spans (the
// user's own name token and the macro's `<'_>` would not join).
inline syntax::TokenStream struct_check(const char* function, const syntax::Token& name, bool has_lifetime) {
    syntax::Token located = name;
    located.span = syntax::located_at(name.span);
    syntax::TokenStream ty;
    if (has_lifetime) {
        ty = elided_lifetime_type_template.expand_spanned(name.span, {{"name", located}});
    } else {
        ty.push(located);
    }
    return struct_check_template.expand_spanned(name.span, {{"function", syntax::ident(function)}, {"name", ty}});
}

const syntax::Template field_checks_varule({"varule_ty"}, R"(__tessom_varule::<#varule_ty>();)");

const syntax::Template field_checks_encodes({"encodeable_ty", "varule_ty"},
                                            R"(__tessom_encodes::<#encodeable_ty, #varule_ty>();)");

const syntax::Template field_checks_list_element({"elem"}, R"(__tessom_list_element::<#elem>();)");

const syntax::Template field_checks_tessom_element({"elem"}, R"(__tessom_tessom_element::<#elem>();)");

const syntax::Template field_checks_var_tessom_element({"elem"}, R"(__tessom_var_tessom_element::<#elem>();)");

// The checks of one form, and of the forms inside it: an optional value is
// checked as its value, a list of forms as its element.
inline void kind_checks(const UnsizedFieldKind& kind, syntax::Vector<syntax::TokenStream>& checks) {
    // A slice's elements are checked as what they must be, so that the
    // message speaks of elements (and of `Tessom` for integers), not of
    // the slice.
    const OwnULETy* own = kind.own_ty();
    if (own && own->kind == OwnULETy::Kind::Slice) {
        checks.push_back(
            field_checks_slice_element.expand_spanned(own->elem->span().start, {{"elem", own->elem->tokens}}));
        return;
    }
    if (kind.kind == UnsizedFieldKind::Kind::Optional) return kind_checks(*kind.inner, checks);
    if (kind.kind == UnsizedFieldKind::Kind::List) {
        if (kind.inner) return kind_checks(*kind.inner, checks);
        checks.push_back(field_checks_list_element.expand_spanned(kind.ty->span().start, {{"elem", kind.ty->tokens}}));
        return;
    }
    // A container's values are checked as what it holds, where a struct
    // written in place of its companion is most often the mistake.
    if (kind.kind == UnsizedFieldKind::Kind::Tessom || kind.kind == UnsizedFieldKind::Kind::VarTessom) {
        const syntax::Span at = kind.ty->span().start;
        checks.push_back(kind.kind == UnsizedFieldKind::Kind::Tessom
                             ? field_checks_tessom_element.expand_spanned(at, {{"elem", kind.ty->tokens}})
                             : field_checks_var_tessom_element.expand_spanned(at, {{"elem", kind.ty->tokens}}));
        return;
    }
    syntax::TokenStream varule_ty = kind.varule_ty();
    checks.push_back(field_checks_varule.expand({{"varule_ty", varule_ty}}));
    // Only a custom type can fail to encode where its VarULE type is one:
    // every other kind encodes as itself.
    if (kind.kind == UnsizedFieldKind::Kind::Custom) {
        checks.push_back(
            field_checks_encodes.expand({{"encodeable_ty", kind.encodeable_ty()}, {"varule_ty", varule_ty}}));
    }
}

const syntax::Template field_checks_template({"maybe_lt_bound", "checks"}, R"(
    const _: () = {
        #[allow(dead_code)]
        fn __tessom_field_checks #maybe_lt_bound () {
            fn __tessom_slice_element<__TessomT: tessom::requirements::SliceElement>() {}
            fn __tessom_list_element<__TessomT: ?::core::marker::Sized + tessom::ListElement>() {}
            fn __tessom_tessom_element<__TessomT: tessom::requirements::TessomElement>() {}
            fn __tessom_var_tessom_element<
                __TessomT: ?::core::marker::Sized + tessom::requirements::VarTessomElement,
            >() {}
            fn __tessom_orders<__TessomT: ?::core::marker::Sized + tessom::requirements::OrdersCompanion>() {}
            fn __tessom_prints<__TessomT: ?::core::marker::Sized + tessom::requirements::PrintsCompanion>() {}
            fn __tessom_varule<__TessomT: ?::core::marker::Sized + tessom::ule::VarULE>() {}
            fn __tessom_encodes<
                __TessomT: ?::core::marker::Sized + tessom::ule::EncodeAsVarULE<__TessomV>,
                __TessomV: ?::core::marker::Sized + tessom::ule::VarULE,
            >() {}
            #(#checks)*
        }
    };
)");

// What the guards leave unchecked, checked once per field at its type: the
// compiler points an unmet bound of a generic argument at the argument.
// Inside a function with the struct's lifetime, which field types may name.
// A sized field needs no check of its own: the prefix size constant, which
// no guard can cover, names its unaligned form and reports it, once, at
// the field. The struct itself is checked for what the impls that go
// through it need, at its name.
inline syntax::TokenStream field_checks(const syntax::Token& name, const utils::TessomAttrs& attrs,
                                        const UnsizedFields& unsized, const syntax::TokenStream& maybe_lt_bound,
                                        bool prints_through_struct) {
    syntax::Vector<syntax::TokenStream> checks;
    const bool has_lifetime = !maybe_lt_bound.empty();
    if (!attrs.skip_ord) checks.push_back(struct_check("__tessom_orders", name, has_lifetime));
    if (attrs.derive_debug && prints_through_struct) {
        checks.push_back(struct_check("__tessom_prints", name, has_lifetime));
    }
    for (const UnsizedField& field : unsized.fields) kind_checks(field.kind, checks);
    return field_checks_template.expand({{"maybe_lt_bound", maybe_lt_bound}, {"checks", std::move(checks)}});
}

const syntax::Template field_read_sized({"ty", "accessor"},
                                        R"(&<#ty as tessom::ule::AsULE>::from_unaligned(self.#accessor))");

const syntax::Template field_read_label({"name"}, R"(#name,)");

inline FieldReads field_reads(const syntax::Item& input, const syntax::Vector<utils::FieldInfo>& sized,
                              const UnsizedFields& unsized) {
    FieldReads reads;
    reads.name = syntax::literal(syntax::string_literal(std::string(input.ident.ident_name())));
    reads.tuple = input.fields.kind == syntax::Fields::Kind::Tuple;
    for (std::size_t index = 0; index < input.fields.size(); ++index) {
        const utils::FieldInfo* info = nullptr;
        syntax::TokenStream value;
        for (const utils::FieldInfo& candidate : sized) {
            if (candidate.index != index) continue;
            info = &candidate;
            value = field_read_sized.expand_spanned(candidate.type_span(), {{"ty", candidate.field->ty.tokens},
                                                                            {"accessor", candidate.accessor}});
        }
        for (std::size_t i = 0; i < unsized.fields.size(); ++i) {
            if (unsized.fields[i].field.index != index) continue;
            info = &unsized.fields[i].field;
            value = unsized.read(i);
        }
        if (!info) syntax::abort_with("assertion failed: a field is neither sized nor unsized");
        reads.cfgs.push_back(info->cfg());
        reads.labels.push_back(reads.tuple ? syntax::TokenStream()
                                           : field_read_label.expand({{"name", info->name_literal()}}));
        reads.values.push_back(std::move(value));
    }
    return reads;
}

const syntax::Template companion_struct_tail({"tail_vis", "tail_name", "tail_ty"}, R"(#tail_vis #tail_name #tail_ty)");

const syntax::Template companion_struct_template({"repr_args", "doc", "vis", "ule_name", "named_guard", "field_list",
                                                  "tuple_guard", "semi"},
                                                 R"(
    #[repr(#repr_args)]
    #[doc = #doc]
    #[allow(missing_docs)]
    #vis struct #ule_name #named_guard #field_list #tuple_guard #semi
)");

// The guard goes before named fields and after tuple fields, as the
// grammar has it; derive(VarULE) copies it onto its impl.
// What the companion's documentation says after its first line: what it
// is, how it is parsed, written and rebuilt, and how each field is read.
inline std::string companion_doc(const syntax::Item& input, const syntax::Token& ule_name,
                                 const syntax::Vector<utils::FieldInfo>& sized, const UnsizedFields& unsized,
                                 bool converts_back) {
    const std::string_view n = input.ident.ident_name();
    const std::string_view u = ule_name.ident_name();
    std::string doc = syntax::concat(
        "\n\nA `", n, "` as validated, unaligned bytes, read in place without copying; like a `str`, it stands "
        "behind a reference or a box. `", u, "::parse_bytes(bytes)` (",
        syntax::runtime_doc_link("VarULE", "ule::VarULE"), ") checks bytes and views them as a `&", u, "`; ",
        syntax::runtime_doc_link("encode_varule_to_box", "ule::encode_varule_to_box"), "`(&value)` writes a `", n,
        "` as a `Box<", u, ">`, and a ", syntax::runtime_doc_link("VarTessom", "VarTessom"), "`<", u, ">` keeps many.");
    if (converts_back) {
        doc += syntax::concat(" `", n, "::from(value)`, for a `value: &", u,
                              "`, rebuilds the struct, borrowing its data from the bytes.");
    }
    syntax::Vector<std::string> reads;
    for (const utils::FieldInfo& info : sized) {
        const std::string field = utils::type_text(info.accessor.view());
        reads.push_back(syntax::concat("`", field, "`: the unaligned form of `",
                                       utils::doc_type_text(info.field->ty.tokens.view()),
                                       "`, read with `AsULE::from_unaligned(value.", field, ")`"));
    }
    for (const UnsizedField& field : unsized.fields) {
        const std::string getter = utils::type_text(field.field.getter().view());
        const bool optional = field.kind.kind == UnsizedFieldKind::Kind::Optional;
        const syntax::TokenStream varule_ty = optional ? field.kind.inner->varule_ty() : field.kind.varule_ty();
        const std::string ty = utils::doc_type_text(varule_ty.view());
        if (unsized.fields.size() == 1 && !optional) {
            reads.push_back(syntax::concat("`", utils::type_text(field.field.accessor.view()), "`: a `", ty, "`"));
        } else {
            const char* open = optional ? "Option<&" : "&";
            const char* close = optional ? ">" : "";
            reads.push_back(syntax::concat("`", getter, "()`: returns `", open, ty, close, "`"));
        }
    }
    doc += "\n\nIts fields, read in place:\n";
    for (const std::string& read : reads) doc += "\n- " + read;
    return doc;
}

inline syntax::TokenStream companion_struct(const syntax::Item& input, const syntax::Token& ule_name,
                                            const syntax::Vector<utils::FieldInfo>& sized, const UnsizedFields& unsized,
                                            const syntax::TokenStream& guard, bool converts_back) {
    const bool tuple = input.fields.kind == syntax::Fields::Kind::Tuple;
    syntax::Vector<syntax::TokenStream> entries = ule::make_ule_fields(sized);
    entries.push_back(companion_struct_tail.expand({{"tail_vis", unsized.varule_vis()},
                                                    {"tail_name", unsized.varule_setter()},
                                                    {"tail_ty", unsized.varule_ty()}}));
    std::string name(input.ident.ident_name());
    std::string doc = syntax::runtime_doc_link("VarULE", "ule::VarULE") + " type for [`" + name + "`]. See [`" + name +
                      "`] for documentation." + companion_doc(input, ule_name, sized, unsized, converts_back);
    return companion_struct_template.expand({{"repr_args", utils::repr_for(input.fields)},
                                             {"doc", syntax::literal(syntax::string_literal(doc))},
                                             {"vis", input.vis.tokens},
                                             {"ule_name", ule_name},
                                             {"named_guard", tuple ? syntax::TokenStream() : guard},
                                             {"field_list", utils::wrap_field_inits(entries, input.fields)},
                                             {"tuple_guard", tuple ? guard : syntax::TokenStream()},
                                             {"semi", utils::semi_for(input.fields)}});
}

const syntax::Template accessor_block_template({"ule_name", "guard", "getters"}, R"(
    impl #ule_name #guard {
        #getters
    }
)");

inline syntax::TokenStream accessor_block(const syntax::Token& ule_name, const UnsizedFields& unsized,
                                          const syntax::TokenStream& guard) {
    syntax::Optional<syntax::TokenStream> getters = unsized.maybe_multi_getters();
    if (!getters) return {};
    return accessor_block_template.expand({{"ule_name", ule_name}, {"guard", guard}, {"getters", std::move(*getters)}});
}

const syntax::Template lifetime_bound_template({"lt"}, R"(<#lt>)");

inline syntax::TokenStream lifetime_bound(const syntax::Optional<syntax::TokenStream>& lt) {
    if (!lt) return {};
    return lifetime_bound_template.expand({{"lt", *lt}});
}

const syntax::Template list_element_impl_template({"maybe_lt_bound", "name", "ule_name", "guard"}, R"(
    impl #maybe_lt_bound tessom::ListElement for #name #maybe_lt_bound #guard {
        type List<__TessomF: tessom::vecs::VarTessomFormat> = tessom::VarTessomSlice<#ule_name, __TessomF>;
    }
)");

// A list of the struct, written `Vec<Name>` in another struct, is known to
// hold its companions through this impl: that struct's macro sees the name
// alone.
inline syntax::TokenStream list_element_impl(const syntax::Token& name, const syntax::Token& ule_name,
                                             const syntax::TokenStream& maybe_lt_bound,
                                             const syntax::TokenStream& guard) {
    return list_element_impl_template.expand(
        {{"maybe_lt_bound", maybe_lt_bound}, {"name", name}, {"ule_name", ule_name}, {"guard", guard}});
}

const syntax::Template with_serde_template({"impls", "checks"}, R"(
    tessom::__tessom_with_serde! {
        #impls
        const _: () = {
            #[allow(dead_code)]
            fn __tessom_serde_checks() {
                fn __tessom_serializes<__TessomT: ?::core::marker::Sized + tessom::requirements::SerializesCompanion>() {}
                fn __tessom_deserializes<'__tessom_de, __TessomT: tessom::requirements::DeserializesCompanion<'__tessom_de>>() {}
                #checks
            }
        };
    }
)");

// The serde impls and their check, in one invocation of a runtime macro
// that keeps them when tessom's `serde` feature is on and is one clear error
// when it is off, where the paths into serde would each fail on their own.
inline syntax::TokenStream with_serde(syntax::TokenStream serialize, syntax::TokenStream deserialize,
                                      const syntax::Token& name, const utils::TessomAttrs& attrs,
                                      const syntax::TokenStream& maybe_lt_bound) {
    if (serialize.empty() && deserialize.empty()) return {};
    syntax::TokenStream impls = std::move(serialize);
    impls.append(deserialize);
    syntax::TokenStream checks;
    const bool has_lifetime = !maybe_lt_bound.empty();
    if (attrs.derive_serialize) checks.append(struct_check("__tessom_serializes", name, has_lifetime));
    if (attrs.derive_deserialize) checks.append(struct_check("__tessom_deserializes", name, has_lifetime));
    // Without the feature, the one error stands where serde was asked for.
    return with_serde_template.expand_spanned(attrs.serde_span,
                                              {{"impls", std::move(impls)}, {"checks", std::move(checks)}});
}

const syntax::Template format_name_template({"format"}, R"(<#format as tessom::vecs::VarTessomFormat>::NAME)");

// Several unsized fields are described as the container that holds them,
// `fields<Index16> { name: str, .. }`; one is its own tail's field.
// A field whose type names the struct or its companion (a tree) is `?`:
// its description would never end.
inline syntax::Optional<utils::LayoutEntry> multi_tail_layout(const UnsizedFields& unsized, const syntax::Token& name,
                                                           const syntax::Token& ule_name) {
    if (unsized.fields.size() < 2) return syntax::nullopt;
    const syntax::Vector<std::string_view> own_names{name.ident_name(), ule_name.ident_name()};
    syntax::Vector<utils::LayoutEntry> entries;
    for (const UnsizedField& field : unsized.fields) {
        const utils::FieldInfo& info = field.field;
        std::string label =
            (info.field->ident ? std::string(info.field->ident->ident_name()) : std::to_string(info.index)) + ": ";
        syntax::TokenStream varule_ty = field.kind.varule_ty();
        utils::LayoutEntry entry;
        if (utils::mentions_any(info.field->ty.tokens.view(), own_names) ||
            utils::mentions_any(varule_ty.view(), own_names)) {
            entry.label = label + "?";
        } else {
            entry = utils::varule_layout_entry(std::move(label), varule_ty, info.type_span());
        }
        entries.push_back(std::move(entry));
    }
    utils::LayoutEntry tail;
    tail.label = "fields<";
    tail.value = format_name_template.expand({{"format", unsized.format_param}});
    tail.list_open = "> { ";
    tail.list = std::move(entries);
    tail.list_close = " }";
    return tail;
}

}  // namespace driver_detail

syntax::Output make_varule_impl(syntax::Token ule_name, syntax::Item input) {
    namespace detail = driver_detail;
    // A refused struct stays, so that nothing else fails for want of it.
    auto refused = [&input](syntax::Error error) { return utils::refused_item(input, std::move(error)); };
    if (auto error = detail::check_generics(input.generics)) return refused(std::move(*error));

    // Errors about the item point at it as the user wrote it, helper
    // attributes included.
    syntax::SpanRange item_span = input.span();
    syntax::Result<utils::TessomAttrs> extracted = utils::extract_attributes_common(input.attrs, item_span, true);
    if (!extracted) return refused(extracted.take_error());
    utils::TessomAttrs& attrs = extracted.value();

    syntax::Result<syntax::Optional<syntax::TokenStream>> lifetime = detail::lifetime_of(input.generics);
    if (!lifetime) return refused(lifetime.take_error());
    const syntax::Optional<syntax::TokenStream>& lt = lifetime.value();

    if (input.kind != syntax::Item::Kind::Struct) {
        return refused(syntax::error_at(item_span, "#[make_varule] must be applied to a struct"));
    }
    if (input.fields.empty()) {
        return refused(
            syntax::error_at(item_span, "#[make_varule] must be applied to a struct with at least one field"));
    }

    // The compiler reports such a lifetime once, at the struct, with the
    // declaration to add; every piece emitted from the field's type would
    // report it again, with suggestions that point into the expansion.
    if (detail::names_undeclared_lifetime(input.fields, lt)) return utils::item_as_written(input);

    syntax::Vector<syntax::Field>& fields = input.fields.fields;
    syntax::Vector<syntax::Optional<syntax::Token>> custom_varules;
    custom_varules.reserve(fields.size());
    for (syntax::Field& field : fields) {
        auto custom = utils::extract_field_attributes(field.attrs);
        if (!custom) return refused(custom.take_error());
        custom_varules.push_back(std::move(*custom));
    }
    // The struct as written, `Self` included, its helper attributes gone.
    syntax::TokenStream as_written = input.to_tokens();
    for (syntax::Field& field : fields) {
        if (auto error = detail::name_self(field, input.ident, lt)) return refused(std::move(*error));
    }

    // From here on the item's fields stay where they are: the split below
    // points into them.
    detail::FieldSplit split = detail::split_fields(fields, custom_varules);
    if (split.unsized.empty()) return refused(detail::no_unsized_field(fields, custom_varules, lt));
    // A struct named where its companion belongs (`Tessom<'a, Sub<'a>>`)
    // is no type the compiler accepts either: emitted, the struct would be
    // its errors again, so here it goes with the one error alone.
    for (const UnsizedField& field : split.unsized) {
        if (auto error = detail::check_companion_names(field.kind)) return std::move(*error);
    }
    for (const UnsizedField& field : split.unsized) {
        if (auto error = detail::check_written_forms(field.kind)) return refused(std::move(*error));
    }
    if (auto error = detail::check_sized_fields(split.sized, custom_varules, lt)) return refused(std::move(*error));
    if (auto error = detail::check_tuple_order(input.fields, split.unsized)) return refused(std::move(*error));
    if (auto error = detail::check_cfg(input.fields, split.unsized)) return refused(std::move(*error));

    UnsizedFields unsized = UnsizedFields::new_(std::move(split.unsized), std::move(attrs.format));
    // Without a lifetime the conversions back are one error, standing where
    // they would; the impls that rebuild the struct through them (ordering,
    // Debug, human-readable Serialize) would each be that error again.
    if (unsized.has_tf() && !lt && !attrs.skip_from) {
        attrs.skip_ord = true;
        attrs.derive_debug = false;
        attrs.derive_serialize = false;
    }
    const syntax::Vector<utils::FieldInfo>& sized = split.sized;
    const syntax::Token& name = input.ident;
    const syntax::TokenStream maybe_lt_bound = detail::lifetime_bound(lt);
    const detail::Guards guards = detail::guards(sized, unsized, lt, input.ident, ule_name);
    // The struct's own `Debug` is reached through the rebuild that borrows
    // from the companion; a struct that owns its data has none, and its
    // companion prints the fields it reads in place instead.
    const bool rebuilds = unsized.has_tf() && lt;
    const FieldReads reads = detail::field_reads(input, sized, unsized);

    // Everything the macro generates for the struct, in its order, under
    // `guards`; the conversions' one error stands in their place.
    using Pieces = syntax::Vector<syntax::Result<syntax::TokenStream>>;
    auto generate = [&](const detail::Guards& with, bool for_docs) -> syntax::Result<Pieces> {
        const syntax::TokenStream guard = detail::where_clause(with.companion);
        const syntax::TokenStream encoding_guard = detail::where_clause(with.encoding);
        const syntax::TokenStream rebuild_guard = detail::where_clause(with.rebuild);
        const bool converts_back = unsized.has_tf() && lt && !attrs.skip_from;
        syntax::TokenStream companion =
            detail::companion_struct(input, ule_name, sized, unsized, guard, converts_back);
        // Sized field types are wrapped in `<T as AsULE>::ULE`, one level
        // deeper than written. The tail holds the format's tokens as the
        // user wrote them, so a companion that does not parse is a user
        // error at those tokens, not an inconsistency.
        syntax::Result<syntax::Item> ule_struct =
            syntax::parse_item(companion.view(), syntax::deep_nesting_depth + 1);
        if (!ule_struct) return ule_struct.take_error();
        // The companion is built to pass derive(VarULE)'s checks.
        syntax::Result<syntax::TokenStream> varule_impl = varule::derive_impl(
            ule_struct.value(), unsized.varule_validator(),
            utils::LayoutNaming{name, detail::multi_tail_layout(unsized, name, ule_name)});
        if (!varule_impl) return varule_impl.take_error();
        TraitImpls impls =
            make_trait_impls(detail::struct_type(name, lt), detail::bound_struct_type(name, lt),
                             detail::deserialized_struct_type(name, lt), ule_name, attrs, guard,
                             rebuilds ? nullptr : &reads, for_docs);
        Pieces pieces;
        pieces.push_back(std::move(companion));
        pieces.push_back(detail::accessor_block(ule_name, unsized, guard));
        pieces.push_back(make_encode_impl(sized, unsized, name, ule_name, maybe_lt_bound, encoding_guard));
        // Without a lifetime the conversions cannot be written: their error
        // stands where they would, and everything else stays.
        pieces.push_back(make_tf_and_from_impl(sized, unsized, input.fields, name, ule_name, lt, item_span,
                                               attrs.skip_from, rebuild_guard));
        pieces.push_back(std::move(varule_impl.value()));
        pieces.push_back(detail::list_element_impl(name, ule_name, maybe_lt_bound, guard));
        pieces.push_back(std::move(impls.ordering));
        pieces.push_back(std::move(impls.equality));
        pieces.push_back(std::move(impls.map_kv));
        pieces.push_back(
            detail::with_serde(std::move(impls.serialize), std::move(impls.deserialize), name, attrs, maybe_lt_bound));
        pieces.push_back(std::move(impls.debug));
        pieces.push_back(std::move(impls.to_owned));
        pieces.push_back(std::move(impls.hash));
        pieces.push_back(std::move(impls.unrequested));
        return pieces;
    };
    syntax::Result<Pieces> built = generate(guards, false);
    if (!built) return refused(built.take_error());
    // The same items without their guards, for the documentation.
    syntax::Result<Pieces> documented = generate(detail::Guards{}, true);

    syntax::Output out(std::move(as_written));
    for (syntax::Result<syntax::TokenStream>& piece : built.value()) {
        if (piece) {
            out.push(utils::unless_doc(piece.value().view()));
        } else {
            out.push(piece.take_error());
        }
    }
    if (documented) {
        for (syntax::Result<syntax::TokenStream>& piece : documented.value()) {
            if (piece) out.push(utils::doc_variant(piece.value().view()));
        }
    }
    out.push(detail::field_checks(name, attrs, unsized, maybe_lt_bound, rebuilds));
    return out;
}

}  // namespace make_varule
