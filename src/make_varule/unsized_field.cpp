// Which fields of a #[make_varule] struct hold variable-length data, decided
// from how their types are written: names are never resolved, so a type is
// recognised by its name, written alone (`Cow`, not `std::borrow::Cow`), and
// the shape of its arguments.
#include <string>
#include <utility>

#include "../syntax/optional.h"
#include "../syntax/printer.h"
#include "../syntax/template.h"
#include "../syntax/vector.h"
#include "unsized_fields.h"

namespace make_varule {

namespace classify_detail {

// Also serves a recognised name whose arguments do not fit it, such as a bare `Vec` or `Cow<str>`
// without its lifetime. In that case classify_path adds a help line with the right form.
constexpr std::string_view path_type_identity_error =
    "Can only automatically detect corresponding VarULE types for path types that are Cow, Tessom, VarTessom, Box, "
    "String, or Vec";

// A container with too many arguments, or arguments of the wrong kind.
// `VarTessom` takes a second type, its format, and has a message of its own.
constexpr std::string_view path_type_generics_error =
    "Can only automatically detect corresponding VarULE types for path types with at most one lifetime and at most "
    "one generic parameter";

constexpr std::string_view var_tessom_generics_error =
    "Can only automatically detect corresponding VarULE types for `VarTessom` with one lifetime, one type and at most "
    "one format";

// Errors built here carry only text, and the second member stays empty. That is why classify_path
// can take just the message out of one error and wrap it in another without losing anything.
inline syntax::Error message(std::string text) { return syntax::Error{std::move(text), {}}; }

// Joined rather than replaced in place: string::replace makes g++ 12 at -O3
// report a false -Wrestrict (GCC PR 105651), as concat's note says.
inline std::string formatted(std::string_view pattern, std::string_view context) {
    const std::size_t hole = pattern.find("{}");
    return syntax::concat(pattern.substr(0, hole), context, pattern.substr(hole + 2));
}

// The names a field's type is recognised by, and how each is written.
inline syntax::Optional<std::string_view> known_form(std::string_view name) {
    if (name == "Cow") return "Cow<'a, str>` or `Cow<'a, [T]>";
    if (name == "VarTessomCow") return "VarTessomCow<'a, T>";
    if (name == "Tessom") return "Tessom<'a, T>";
    if (name == "VarTessom") return "VarTessom<'a, T>` or `VarTessom<'a, T, F>";
    if (name == "Vec") return "Vec<T>";
    if (name == "Box") return "Box<str>` or `Box<[T]>";
    if (name == "String") return "String";
    if (name == "TessomMap") return "TessomMap<'a, K, V>` or `TessomMap<'a, K, V, F>";
    return syntax::nullopt;
}

inline std::string with_forms(std::string text) {
    return utils::with_note(std::move(text), unsized_forms());
}

// A path type that names none of the containers: most often another
// #[make_varule] struct, which says what stands for it itself; a collection
// of std's, which has a stored form of its own.
inline std::string needs_varule(std::string text, std::string_view name, const syntax::Type& ty) {
    if (syntax::Optional<std::string> instead = stored_form_instead(ty)) {
        return with_forms(utils::with_help(std::move(text), *instead));
    }
    // Lowercase names are the primitives, which are sized: the struct has
    // no variable-size data at all.
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') {
        return with_forms(utils::with_help(
            std::move(text), syntax::concat("`", name, "` is sized; a struct without unsized fields takes #[make_ule] "
                                            "instead")));
    }
    return with_forms(utils::with_help(std::move(text),
                                       syntax::concat("a field whose type is a #[make_varule] struct needs "
                                                      "`#[tessom::varule(",
                                                      name, "ULE)]`, naming that struct's companion")));
}

// The path without arguments, for a `use`, and its last segment as written.
inline std::string use_path(const syntax::Path& path) {
    // Generic arguments are dropped because a `use` item cannot carry them, while a leading `::`
    // is kept: `::std::borrow::Cow<'a, str>` gives `::std::borrow::Cow`.
    std::string out = path.leading_colon ? "::" : "";
    for (std::size_t i = 0; i < path.segments.size(); ++i) {
        if (i > 0) out += "::";
        out += path.segments[i].ident.text;
    }
    return out;
}

// Finds the last identifier outside angle brackets and returns the source from there to the end,
// arguments included. For `std::borrow::Cow<'a, str>` the identifiers at depth 0 are `std`,
// `borrow` and `Cow`, while `str` sits at depth 1 and is skipped, so the result is `Cow<'a, str>`.
inline std::string last_segment_source(const syntax::Type& ty) {
    syntax::TokenView tokens = ty.tokens.view();
    std::size_t last = 0;
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].is_punct('<')) ++depth;
        if (tokens[i].is_punct('>')) --depth;
        if (depth == 0 && tokens[i].is_ident()) last = i;
    }
    return utils::type_text(tokens.subspan(last));
}

inline syntax::Error several_segments(const syntax::Type& ty) {
    std::string text =
        "Can only automatically detect corresponding VarULE types for path types with a single path segment";
    std::string_view name = ty.path.segments.back().ident.ident_name();
    if (ty.has_qself || !known_form(name)) return message(needs_varule(std::move(text), name, ty));
    return message(utils::with_help(std::move(text),
                                    syntax::concat("import the type (`use ", use_path(ty.path),
                                                   ";`) and write it by its last segment: `", last_segment_source(ty),
                                                   "`")));
}

// The single lifetime and the type arguments of `Name<'a, T>`; a second
// type argument is the format of `VarTessom<'a, T, F>`.
struct AngleArgs {
    // The pointers borrow from the parsed field type and own nothing, so that type must outlive
    // them. A format is recorded only after a type, hence a non-null format implies a non-null
    // type.
    bool has_lifetime = false;
    const syntax::Type* type = nullptr;
    const syntax::Type* format = nullptr;
};

// The message for `VarTessom` already spells out its lifetime, type and format, so it covers a
// missing type as well as a surplus argument, and lacks_type makes no difference to it.
inline std::string generics_error(std::string_view name, bool lacks_type) {
    if (name == "VarTessom") return std::string(var_tessom_generics_error);
    if (lacks_type) {
        return syntax::concat("Can only automatically detect corresponding VarULE types for `", name,
                              "` with a type argument");
    }
    return std::string(path_type_generics_error);
}

// Sorts the arguments by kind, not by position. A second lifetime, a third type or an argument of
// another kind falls through to the error. Two types are accepted here whatever the name;
// classify_path then turns the second one down for all but `VarTessom`.
inline syntax::Result<AngleArgs> angle_args(const syntax::PathArguments& arguments, std::string_view name) {
    AngleArgs found;
    for (const syntax::GenericArgument& arg : arguments.args) {
        const bool is_type = arg.kind == syntax::GenericArgument::Kind::Type && arg.type;
        if (arg.kind == syntax::GenericArgument::Kind::Lifetime && !found.has_lifetime) {
            found.has_lifetime = true;
        } else if (is_type && found.type == nullptr) {
            found.type = arg.type.get();
        } else if (is_type && found.format == nullptr) {
            found.format = arg.type.get();
        } else {
            return message(generics_error(name, false));
        }
    }
    // Reached by `Vec<>` and by `Cow<'a>`. Past this check the type is non-null, which lets
    // classify_path dereference it without a test of its own.
    if (found.type == nullptr) return message(generics_error(name, true));
    return found;
}

// For kinds whose data is `str` or `[T]`. Only own is filled in, and varule_ty, own_ty and debug
// read that member for these kinds, not ty.
inline UnsizedFieldKind with_own(UnsizedFieldKind::Kind kind, OwnULETy own) {
    UnsizedFieldKind result;
    result.kind = kind;
    result.own = own;
    return result;
}

// The counterpart of with_own for Tessom, VarTessom and Custom, which read ty. The pointer is
// stored as given, so the type must stay alive and in place as long as the result is used.
inline UnsizedFieldKind with_type(UnsizedFieldKind::Kind kind, const syntax::Type* ty) {
    UnsizedFieldKind result;
    result.kind = kind;
    result.ty = ty;
    return result;
}

// The context is more than a label for messages: OwnULETy::new_ also chooses the suggested
// spelling by it, so it has to be the container's name or "reference".
inline syntax::Result<UnsizedFieldKind> own_kind(UnsizedFieldKind::Kind kind, const syntax::Type& ty,
                                                 std::string_view context) {
    auto own = OwnULETy::new_(ty, context);
    if (!own) return own.take_error();
    return with_own(kind, *own);
}

// The element of a list written by a name of its own: a ULE type or a
// #[make_varule] struct, which only the compiler can tell apart. The
// primitives are neither, and a container written slightly wrong keeps the
// message the slice of it has always had.
inline bool named_element(const syntax::Type& elem) {
    if (elem.kind != syntax::Type::Kind::Path || elem.has_qself || elem.path.segments.empty()) return false;
    const syntax::PathSegment& last = elem.path.segments.back();
    if (last.arguments.kind == syntax::PathArguments::Kind::Parenthesized) return false;
    static constexpr std::string_view primitives[] = {"u8",  "u16",  "u32", "u64", "u128", "usize", "i8",
                                                      "i16", "i32",  "i64", "i128", "isize", "bool", "char",
                                                      "f32", "f64", "str"};
    std::string_view name = last.ident.ident_name();
    for (std::string_view primitive : primitives) {
        if (name == primitive) return false;
    }
    // An optional record: its list names the record's form behind a tag
    // through the same trait.
    if (name == "Option") {
        if (last.arguments.args.size() != 1 || last.arguments.args.front().kind != syntax::GenericArgument::Kind::Type ||
            !last.arguments.args.front().type) {
            return false;
        }
        const syntax::Type& value = *last.arguments.args.front().type;
        return named_element(value) && !(value.kind == syntax::Type::Kind::Path && !value.path.segments.empty() &&
                                         value.path.segments.back().ident.is_ident("Option"));
    }
    return !known_form(name);
}

// A list of values that are no ULE types, `[X]` in a `Vec`, `Box`,
// reference or `Cow`: kept as a list of their own forms. A list of anything
// else is the `[T]` it has always been.
inline syntax::Optional<UnsizedFieldKind> list_of(const syntax::Type& elem, std::string_view shape,
                                                const syntax::Type& whole) {
    UnsizedFieldKind list;
    list.kind = UnsizedFieldKind::Kind::List;
    list.ty = &elem;
    list.written = &whole;
    list.list_shape = shape;
    auto element = UnsizedFieldKind::new_(elem, syntax::nullopt);
    if (element) {
        list.inner.emplace() = std::move(*element);
        return list;
    }
    if (named_element(elem)) return list;
    return syntax::nullopt;
}

// `Box<X>`, `Cow<'a, X>` or `&'a X`: a list when `X` is a slice of
// elements that are no ULE types, the container's own `str` or `[T]`
// otherwise.
inline syntax::Result<UnsizedFieldKind> own_or_list(UnsizedFieldKind::Kind kind, const syntax::Type& ty,
                                                    std::string_view context, std::string_view shape,
                                                    const syntax::Type& whole) {
    if (ty.kind == syntax::Type::Kind::Slice && !ty.elems.empty()) {
        if (auto list = list_of(ty.elems.front(), shape, whole)) return std::move(*list);
    }
    return own_kind(kind, ty, context);
}

// `Option<X>`, by its name alone: the one type argument, or none.
inline const syntax::Type* option_value(const syntax::Type& ty) {
    if (ty.has_qself || ty.path.segments.size() != 1) return nullptr;
    const syntax::PathSegment& segment = ty.path.segments.front();
    if (!segment.ident.is_ident("Option") ||
        segment.arguments.kind != syntax::PathArguments::Kind::AngleBracketed ||
        segment.arguments.args.size() != 1) {
        return nullptr;
    }
    const syntax::GenericArgument& arg = segment.arguments.args.front();
    if (arg.kind != syntax::GenericArgument::Kind::Type || !arg.type) return nullptr;
    return arg.type.get();
}

constexpr std::string_view map_generics_error =
    "Can only automatically detect corresponding VarULE types for `TessomMap` with one lifetime, a key type, a "
    "value type and at most one format";

inline syntax::Result<UnsizedFieldKind> classify_map(const syntax::PathArguments& arguments) {
    bool has_lifetime = false;
    syntax::Vector<const syntax::Type*> types;
    for (const syntax::GenericArgument& arg : arguments.args) {
        if (arg.kind == syntax::GenericArgument::Kind::Lifetime && !has_lifetime && types.empty()) {
            has_lifetime = true;
        } else if (arg.kind == syntax::GenericArgument::Kind::Type && arg.type && types.size() < 3) {
            types.push_back(arg.type.get());
        } else {
            types.clear();
            break;
        }
    }
    if (!has_lifetime || types.size() < 2) {
        return message(with_forms(utils::with_help(std::string(map_generics_error),
                                                   "write `TessomMap<'a, K, V>` or `TessomMap<'a, K, V, F>`")));
    }
    UnsizedFieldKind map = with_type(UnsizedFieldKind::Kind::Map, types[0]);
    map.value = types[1];
    if (types.size() == 3) map.format = types[2];
    return map;
}

inline syntax::Result<UnsizedFieldKind> classify_path(const syntax::Type& ty) {
    using Kind = UnsizedFieldKind::Kind;
    const syntax::Path& path = ty.path;
    if (path.segments.size() != 1) return several_segments(ty);
    const syntax::PathSegment& segment = path.segments.front();
    std::string_view name = segment.ident.ident_name();
    // An unknown name is refused before its arguments are looked at: the
    // fix is the attribute, whatever the arguments.
    if (segment.arguments.kind == syntax::PathArguments::Kind::Parenthesized) {
        return message(with_forms("Can only automatically detect corresponding VarULE types for path types with none "
                                  "or angle bracketed generics"));
    }
    const syntax::Optional<std::string_view> form = known_form(name);
    if (!form) return message(needs_varule(std::string(path_type_identity_error), name, ty));
    if (name == "TessomMap") {
        UnsizedFieldKind map;
        if (segment.arguments.kind == syntax::PathArguments::Kind::AngleBracketed) {
            auto classified = classify_map(segment.arguments);
            if (!classified) return classified.take_error();
            map = std::move(*classified);
        } else {
            return message(
                with_forms(utils::with_help(std::string(map_generics_error), syntax::concat("write `", *form, "`"))));
        }
        map.written = &ty;
        return map;
    }
    auto misshapen = [&](std::string text) {
        return message(with_forms(utils::with_help(std::move(text), syntax::concat("write `", *form, "`"))));
    };
    if (segment.arguments.kind == syntax::PathArguments::Kind::None) {
        if (name == "String") return with_own(Kind::Growable, OwnULETy{OwnULETy::Kind::Str, nullptr});
        return misshapen(std::string(path_type_identity_error));
    }
    auto args = angle_args(segment.arguments, name);
    if (!args) return misshapen(args.take_error().message);
    const syntax::Type& arg = *args->type;
    // Only the variable-width container takes a format: its slice does too.
    if (args->format) {
        if (!args->has_lifetime || name != "VarTessom") return misshapen(generics_error(name, false));
        UnsizedFieldKind kind = with_type(Kind::VarTessom, &arg);
        kind.format = args->format;
        return kind;
    }
    if (args->has_lifetime) {
        if (name == "Tessom") return with_type(Kind::Tessom, &arg);
        if (name == "VarTessom") return with_type(Kind::VarTessom, &arg);
        if (name == "Cow") return own_or_list(Kind::Cow, arg, "Cow", "Cow", ty);
        if (name == "VarTessomCow") return own_kind(Kind::VarTessomCow, arg, "VarTessomCow");
        return misshapen(std::string(path_type_identity_error));
    }
    // The element type of a vector is taken as it is: whether it is a ULE
    // type is for the compiler to say.
    if (name == "Vec") {
        if (auto list = list_of(arg, "Vec", ty)) return std::move(*list);
        return with_own(Kind::Growable, OwnULETy{OwnULETy::Kind::Slice, &arg});
    }
    if (name == "Box") return own_or_list(Kind::Boxed, arg, "Box", "Box", ty);
    return misshapen(std::string(path_type_identity_error));
}

inline std::string kind_name(UnsizedFieldKind::Kind kind) {
    switch (kind) {
        case UnsizedFieldKind::Kind::Cow: return "Cow";
        case UnsizedFieldKind::Kind::VarTessomCow: return "VarTessomCow";
        case UnsizedFieldKind::Kind::Tessom: return "Tessom";
        case UnsizedFieldKind::Kind::VarTessom: return "VarTessom";
        case UnsizedFieldKind::Kind::Custom: return "Custom";
        case UnsizedFieldKind::Kind::Growable: return "Growable";
        case UnsizedFieldKind::Kind::Boxed: return "Boxed";
        case UnsizedFieldKind::Kind::Ref: return "Ref";
        case UnsizedFieldKind::Kind::Optional: return "Optional";
        case UnsizedFieldKind::Kind::List: return "List";
        case UnsizedFieldKind::Kind::Map: return "Map";
    }
    return "?";
}

}  // namespace classify_detail

bool is_container_name(std::string_view name) { return classify_detail::known_form(name).has_value(); }

namespace stored_form_detail {

// A map's key or value as the map stores it: text and bytes unsized, the
// rest as written.
inline std::string stored_kv(const syntax::Type& ty) {
    const std::string text = utils::type_text(ty.tokens.view());
    auto ends_with = [&](std::string_view end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    const bool reference = !text.empty() && text[0] == '&';
    const bool cow = text.rfind("Cow<", 0) == 0;
    if (text == "String" || text == "Box<str>" || (reference && ends_with("str")) || (cow && ends_with(" str>"))) {
        return "str";
    }
    if (text == "Vec<u8>" || text == "Box<[u8]>" || (reference && ends_with("[u8]")) || (cow && ends_with("[u8]>"))) {
        return "[u8]";
    }
    return text;
}

}  // namespace stored_form_detail

syntax::Optional<std::string> stored_form_instead(const syntax::Type& ty) {
    if (ty.kind != syntax::Type::Kind::Path || ty.path.segments.empty()) return syntax::nullopt;
    const syntax::PathSegment& segment = ty.path.segments.back();
    const std::string_view name = segment.ident.ident_name();
    syntax::Vector<const syntax::Type*> types;
    for (const syntax::GenericArgument& arg : segment.arguments.args) {
        if (arg.kind == syntax::GenericArgument::Kind::Type && arg.type) types.push_back(arg.type.get());
    }
    // `Option<X>` is stored as `X` is, behind a tag.
    if (name == "Option" && types.size() == 1) return stored_form_instead(*types[0]);
    if (name == "HashMap" || name == "BTreeMap" || name == "IndexMap") {
        std::string stored = "TessomMap<'a, K, V>";
        if (types.size() >= 2) {
            stored = syntax::concat("TessomMap<'a, ", stored_form_detail::stored_kv(*types[0]), ", ",
                                    stored_form_detail::stored_kv(*types[1]), ">");
        }
        return syntax::concat("a map is stored as `", stored,
                              "`, its keys sorted beside their values and looked up in place (it borrows for the "
                              "struct's lifetime `'a`); build it from the map's entries with `collect()`");
    }
    if (name == "HashSet" || name == "BTreeSet" || name == "IndexSet") {
        return std::string("a set is stored as a sorted list, searched in place with `binary_search`: "
                           "`Tessom<'a, T>` of fixed-size values (`Tessom<'a, u32>`), `VarTessom<'a, str>` of texts");
    }
    if (name == "VecDeque" || name == "LinkedList" || name == "BinaryHeap") {
        return std::string("a sequence is stored as a list: `Vec<T>` of ULE values, `Tessom<'a, T>` of other "
                           "fixed-size values, `Vec<String>` or `VarTessom<'a, str>` of texts");
    }
    if (name == "Rc" || name == "Arc") {
        return std::string("a shared value is stored as what it points to: `String` or `Cow<'a, str>` for a `str`, "
                           "`Vec<T>` or `Cow<'a, [T]>` for a `[T]`");
    }
    return syntax::nullopt;
}

std::string_view unsized_forms() {
    return "#[make_varule] stores as unsized a field written `&'a str`, `&'a [T]`, `String`, `Vec<T>`, `Box<str>`, "
           "`Box<[T]>`, `Cow<'a, str>`, `Cow<'a, [T]>`, `VarTessomCow<'a, T>`, `Tessom<'a, T>`, `VarTessom<'a, T>`, "
           "`VarTessom<'a, T, F>`, `TessomMap<'a, K, V>` or `TessomMap<'a, K, V, F>` (as the field's whole type, by "
           "the type's name alone, not a path), `Option<X>` of any of these, a list of texts, byte lists, options or "
           "#[make_varule] structs (`Vec<String>`, `&'a [Sub<'a>]`, ...), or any path type with "
           "`#[tessom::varule(ItsULE)]`";
}

// Accepts exactly the two unsized shapes, `str` and `[T]`. For a slice the result points at the
// element inside ty, which must therefore outlive it.
syntax::Result<OwnULETy> OwnULETy::new_(const syntax::Type& ty, std::string_view context) {
    // The container holds its data's unsized form itself: `str` or `[T]`.
    const std::string_view lifetime = context == "Box" ? "" : "'a, ";
    // Built up front because both errors below use it. With context "Box" the lifetime is empty
    // and the text reads "write `Box<str>` or `Box<[T]>`"; with "Cow" it reads "write `Cow<'a,
    // str>` or `Cow<'a, [T]>`".
    std::string help = context == "reference"
                           ? std::string("write `&'a str` or `&'a [T]`")
                           : syntax::concat("write `", context, "<", lifetime, "str>` or `", context, "<", lifetime,
                                            "[T]>`");
    if (ty.kind == syntax::Type::Kind::Path) {
        if (!ty.has_qself && ty.path.is_ident("str")) return OwnULETy{Kind::Str, nullptr};
        return classify_detail::message(utils::with_help(
            classify_detail::formatted(
                "Cannot automatically detect corresponding VarULE type for non-str path type inside a {}", context),
            help));
    }
    if (ty.kind == syntax::Type::Kind::Slice && !ty.elems.empty()) return OwnULETy{Kind::Slice, &ty.elems.front()};
    return classify_detail::message(utils::with_help(
        classify_detail::formatted(
            "Cannot automatically detect corresponding VarULE type for non-slice/path type inside a {}", context),
        help));
}

// The full path keeps the generated code pointing at the primitive even where the user's module
// defines something else called `str`.
const syntax::Template varule_ty_str({}, R"(::core::primitive::str)");

const syntax::Template varule_ty_slice({"elem"}, R"([#elem])");

// Types built around the user's element type carry its span, so that the
// compiler points at the element when it is not a ULE type.
syntax::TokenStream OwnULETy::varule_ty() const {
    if (kind == Kind::Str) return varule_ty_str.expand({});
    return varule_ty_slice.expand_spanned(elem->span().start, {{"elem", elem->tokens}});
}

// Reads elem only for a slice, since the pointer is null for `str`.
std::string OwnULETy::debug() const {
    if (kind == Kind::Str) return "Str";
    return "Slice(" + syntax::to_source(elem->tokens.view()) + ")";
}

syntax::Result<UnsizedFieldKind> UnsizedFieldKind::new_(const syntax::Type& ty,
                                                        syntax::Optional<syntax::Token> custom_varule_ident) {
    if (ty.kind == syntax::Type::Kind::Path) {
        // An optional value is one of the forms behind a tag; the field's
        // `#[tessom::varule(..)]` names the value's companion.
        if (const syntax::Type* value = classify_detail::option_value(ty)) {
            auto inner = new_(*value, std::move(custom_varule_ident));
            if (!inner) return inner.take_error();
            UnsizedFieldKind optional = classify_detail::with_type(Kind::Optional, value);
            optional.written = &ty;
            optional.inner.emplace() = std::move(*inner);
            return optional;
        }
        if (custom_varule_ident) {
            UnsizedFieldKind custom = classify_detail::with_type(Kind::Custom, &ty);
            custom.varule_ident = std::move(custom_varule_ident);
            return custom;
        }
        return classify_detail::classify_path(ty);
    }
    if (ty.kind == syntax::Type::Kind::Reference && !ty.elems.empty()) {
        return classify_detail::own_or_list(Kind::Ref, ty.elems.front(), "reference", "Ref", ty);
    }
    return classify_detail::message(classify_detail::with_forms(
        "Can only automatically detect corresponding VarULE types for path and reference types"));
}

const syntax::Template varule_ty_tessom({"ty"}, R"(tessom::TessomSlice<#ty>)");

const syntax::Template varule_ty_var_tessom({"ty"}, R"(tessom::VarTessomSlice<#ty>)");

// A separate template is needed because the format is optional: when the user wrote none, the
// shorter one leaves the second argument to the default of VarTessomSlice.
const syntax::Template varule_ty_var_tessom_format({"ty", "format"}, R"(tessom::VarTessomSlice<#ty, #format>)");

const syntax::Template varule_ty_optional({"value"}, R"(tessom::ule::OptionVarULE<#value>)");

const syntax::Template varule_ty_named_list({"elem", "format"}, R"(<#elem as tessom::ListElement>::List<#format>)");

const syntax::Template default_list_format({}, R"(tessom::vecs::Index16)");

const syntax::Template varule_ty_map({"key", "value"}, R"(tessom::TessomMapSlice<#key, #value>)");

const syntax::Template varule_ty_map_format({"key", "value", "format"},
                                            R"(tessom::TessomMapSlice<#key, #value, #format>)");

syntax::TokenStream without_lifetimes(const syntax::TokenStream& tokens) {
    syntax::TokenStream out;
    syntax::TokenView view = tokens.view();
    for (std::size_t i = 0; i < view.size(); ++i) {
        out.push(view[i]);
        if (view[i].is_punct('\'') && i + 1 < view.size() && view[i + 1].is_ident()) {
            syntax::Token name = view[i + 1];
            name.text = "static";
            out.push(name);
            ++i;
        }
    }
    return out;
}

syntax::TokenStream UnsizedFieldKind::varule_ty() const {
    switch (kind) {
        case Kind::Tessom: return varule_ty_tessom.expand_spanned(ty->span().start, {{"ty", ty->tokens}});
        case Kind::VarTessom:
            if (format) {
                return varule_ty_var_tessom_format.expand_spanned(ty->span().start,
                                                                  {{"ty", ty->tokens}, {"format", format->tokens}});
            }
            return varule_ty_var_tessom.expand_spanned(ty->span().start, {{"ty", ty->tokens}});
        case Kind::Custom: {
            syntax::TokenStream name;
            name.push(*varule_ident);
            return name;
        }
        case Kind::Optional: return varule_ty_optional.expand({{"value", inner->varule_ty()}});
        case Kind::List:
            if (inner && list_format.empty()) return varule_ty_var_tessom.expand({{"ty", inner->varule_ty()}});
            if (inner) {
                return varule_ty_var_tessom_format.expand({{"ty", inner->varule_ty()}, {"format", list_format}});
            }
            return varule_ty_named_list.expand_spanned(
                ty->span().start,
                {{"elem", without_lifetimes(ty->tokens)},
                 {"format", list_format.empty() ? default_list_format.expand({}) : list_format}});
        case Kind::Map:
            if (format) {
                return varule_ty_map_format.expand_spanned(written->span().start,
                                                           {{"key", without_lifetimes(ty->tokens)},
                                                            {"value", without_lifetimes(value->tokens)},
                                                            {"format", format->tokens}});
            }
            return varule_ty_map.expand_spanned(
                written->span().start,
                {{"key", without_lifetimes(ty->tokens)}, {"value", without_lifetimes(value->tokens)}});
        case Kind::Cow:
        case Kind::VarTessomCow:
        case Kind::Growable:
        case Kind::Boxed:
        case Kind::Ref: return own.varule_ty();
    }
    syntax::abort_with("unknown unsized field kind");
}

const syntax::Template encodeable_ty_list({"elem"}, R"([#elem])");

syntax::TokenStream UnsizedFieldKind::encodeable_ty() const {
    // A custom field encodes itself into the type it names, and an optional
    // value or a map encodes itself as written; a list encodes its elements;
    // every other kind encodes its target, which is its own VarULE type.
    switch (kind) {
        case Kind::Custom: return ty->tokens;
        case Kind::Optional:
        case Kind::Map: return written->tokens;
        case Kind::List: return encodeable_ty_list.expand_spanned(ty->span().start, {{"elem", ty->tokens}});
        default: return varule_ty();
    }
}

const syntax::Template encodeable_value_by_ref({"value"}, R"(&#value)");

// Dereferencing first reaches the target that encodeable_ty names: for a `String` field
// `&*self.name` is a `&str`, matching `str`. A custom field is encoded as its own type and so is
// borrowed as it stands.
const syntax::Template encodeable_value_deref({"value"}, R"(&*#value)");

syntax::TokenStream UnsizedFieldKind::encodeable_value(const syntax::TokenStream& value) const {
    const bool by_ref = kind == Kind::Custom || kind == Kind::Optional || kind == Kind::Map;
    return (by_ref ? encodeable_value_by_ref : encodeable_value_deref).expand({{"value", value}});
}

const OwnULETy* UnsizedFieldKind::own_ty() const {
    switch (kind) {
        case Kind::Cow:
        case Kind::VarTessomCow:
        case Kind::Growable:
        case Kind::Boxed:
        case Kind::Ref: return &own;
        case Kind::Tessom:
        case Kind::VarTessom:
        case Kind::Custom:
        case Kind::Optional:
        case Kind::List:
        case Kind::Map: return nullptr;
    }
    return nullptr;
}

void UnsizedFieldKind::set_list_format(const syntax::TokenStream& format) {
    if (kind == Kind::List) list_format = format;
    if (!inner) return;
    UnsizedFieldKind held = *inner;
    held.set_list_format(format);
    inner.emplace() = std::move(held);
}

// A list of texts, byte lists, options or records owns or borrows element
// by element, which the companion's one run of bytes cannot give back
// without building it anew. A borrowed list of ULE values is that run of
// bytes itself, as it has always been.
bool UnsizedFieldKind::has_tf() const {
    switch (kind) {
        case Kind::Growable:
        case Kind::Boxed: return false;
        case Kind::List: return rebuilt_if_ule() != nullptr;
        case Kind::Optional: return inner->has_tf();
        default: return true;
    }
}

const UnsizedFieldKind* UnsizedFieldKind::rebuilt_if_ule() const {
    if (kind == Kind::Optional) return inner->rebuilt_if_ule();
    const bool borrowed = list_shape == "Ref" || list_shape == "Cow";
    return kind == Kind::List && !inner && borrowed ? this : nullptr;
}

std::string UnsizedFieldKind::debug() const {
    std::string name = classify_detail::kind_name(kind);
    switch (kind) {
        case Kind::Tessom:
        case Kind::VarTessom: {
            std::string args = syntax::to_source(ty->tokens.view());
            if (format) args += ", " + syntax::to_source(format->tokens.view());
            return name + "(" + args + ")";
        }
        case Kind::Custom:
            return name + "(" + syntax::to_source(ty->tokens.view()) + ", " + std::string(varule_ident->text) + ")";
        case Kind::Optional: return name + "(" + inner->debug() + ")";
        case Kind::List:
            return name + "(" + std::string(list_shape) + ", " +
                   (inner ? inner->debug() : "Named(" + syntax::to_source(ty->tokens.view()) + ")") + ")";
        case Kind::Map: {
            std::string args = syntax::to_source(ty->tokens.view()) + ", " + syntax::to_source(value->tokens.view());
            if (format) args += ", " + syntax::to_source(format->tokens.view());
            return name + "(" + args + ")";
        }
        default: return name + "(" + own.debug() + ")";
    }
}

syntax::Result<UnsizedField> UnsizedField::new_(const syntax::Field& field, std::size_t index,
                                                syntax::Optional<syntax::Token> custom_varule_ident) {
    auto kind = UnsizedFieldKind::new_(field.ty, std::move(custom_varule_ident));
    if (!kind) return kind.take_error();
    return UnsizedField{std::move(*kind), utils::FieldInfo::new_for_field(field, index)};
}

const syntax::Template encodeable_tokens_self_field({"accessor"}, R"(self.#accessor)");

// The type comes first and the value second. Both callers unpack the pair by position, and
// swapping the two would still compile here because they have the same C++ type.
std::pair<syntax::TokenStream, syntax::TokenStream> UnsizedField::encodeable_tokens() const {
    syntax::TokenStream value = encodeable_tokens_self_field.expand({{"accessor", field.accessor}});
    return {kind.encodeable_ty(), kind.encodeable_value(value)};
}

// Naming the trait in full means that the user's module need not import it. When args is empty the
// call ends in a trailing comma, as in `encode_var_ule_len(&*self.name, )`, which Rust accepts.
const syntax::Template encode_func_template({"encodeable_ty", "varule_ty", "method", "encodeable_value", "args"}, R"(
    <#encodeable_ty as tessom::ule::EncodeAsVarULE<#varule_ty>>::#method(#encodeable_value, #args)
)");

syntax::TokenStream UnsizedField::encode_func(std::string_view method, const syntax::TokenStream& args) const {
    auto [encodeable_ty, encodeable_value] = encodeable_tokens();
    return encode_func_template.expand({{"encodeable_ty", std::move(encodeable_ty)},
                                        {"varule_ty", kind.varule_ty()},
                                        {"method", syntax::ident(method)},
                                        {"encodeable_value", std::move(encodeable_value)},
                                        {"args", args}});
}

std::string UnsizedField::debug() const { return "UnsizedField { kind: " + kind.debug() + ", field: " + field.debug() + " }"; }

}  // namespace make_varule
