// The `#[tessom::...]` helper attributes of the attribute macros: found,
// stripped from the item before it is emitted again, then validated.
#include <string>
#include <utility>

#include "../syntax/printer.h"
#include "../syntax/vector.h"
#include "utils.h"

namespace utils {

namespace attrs_detail {

// The second path segment. The lists handed in hold helper attributes, but
// a stray ordinary one must not be read past its end.
inline std::string_view kind_of(const Attribute& attr) {
    // An ordinary attribute yields an empty kind, which equals none of the names the extractors
    // ask for, so it stays in their lists.
    return is_tessom_attribute(attr) ? std::string_view(attr.segments[1].text) : std::string_view();
}

inline std::string_view macro_name(bool is_varule) {
    return is_varule ? "make_varule" : "make_ule";
}

// How each kind of helper attribute is written correctly, for the message
// that refuses a malformed one.
inline std::string_view example_of(std::string_view kind) {
    if (kind == "derive") return "#[tessom::derive(Debug, Hash)]";
    if (kind == "skip_derive") return "#[tessom::skip_derive(Ord)]";
    if (kind == "varule") return "#[tessom::varule(NameULE)]";
    // `format` is the fallback, so a new kind of helper attribute needs its own line above or its
    // messages will show this example.
    return "#[tessom::format(tessom::vecs::Index32)]";
}

inline std::string takes_ident_list(std::string_view name) {
    return with_help(syntax::concat("#[tessom::", name, "(..)] takes in a comma separated list of identifiers"),
                     syntax::concat("write it as `", example_of(name), "`"));
}

// What each macro accepts, in the order its documentation lists them.
inline syntax::Vector<std::string_view> item_kinds(bool is_varule) {
    if (is_varule) return {"derive", "skip_derive", "format"};
    return {"derive", "skip_derive"};
}

inline syntax::Vector<std::string_view> derive_names(bool is_varule) {
    if (is_varule) return {"Serialize", "Deserialize", "Debug", "Hash"};
    return {"Debug", "Hash"};
}

inline syntax::Vector<std::string_view> skip_names(bool is_varule) {
    if (is_varule) return {"TessomMapKV", "Ord", "ToOwned", "From", "Debug", "Hash"};
    return {"TessomMapKV", "Ord", "Debug", "Hash"};
}

inline bool contains(const syntax::Vector<std::string_view>& names, std::string_view name) {
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

inline std::string unknown_kind(bool is_varule, std::string_view kind) {
    const std::string macro = syntax::concat("#[", macro_name(is_varule), "]");
    std::string message = syntax::concat("Found unknown or duplicate attribute for ", macro);
    // Comes before the search for a similar name: `varule` is spelled correctly and merely stands
    // in the wrong place.
    if (kind == "varule") {
        message = with_help(std::move(message), is_varule ? "`#[tessom::varule(..)]` goes on a field, not on the item"
                                                          : "`#[tessom::varule(..)]` is for the fields of a "
                                                            "#[make_varule] struct");
    } else if (auto meant = nearest_name(kind, item_kinds(is_varule))) {
        message = with_help(std::move(message), syntax::concat("did you mean `#[tessom::", *meant, "(..)]`?"));
    }
    std::string takes =
        syntax::concat(macro, " takes ", name_list(item_kinds(is_varule), "#[tessom::", "(..)]"), " on the item");
    if (is_varule) takes += ", and `#[tessom::varule(..)]` on a field";
    return with_note(std::move(message), takes);
}

inline std::string unknown_derive(bool is_varule, std::string_view kind, std::string_view args) {
    return syntax::concat("Found unknown derive attribute for #[", macro_name(is_varule), "]: #[tessom::", kind, "(",
                          args, ")]");
}

// An identifier that a `derive` or `skip_derive` list refuses: the name it
// likely misspells, or where the name it is does belong.
inline std::string unknown_list_name(bool is_varule, std::string_view kind, std::string_view ident) {
    const bool derive = kind == "derive";
    const syntax::Vector<std::string_view> accepted = derive ? derive_names(is_varule) : skip_names(is_varule);
    const std::string name(ident);
    std::string message = unknown_derive(is_varule, kind, ident);
    if (auto meant = nearest_name(ident, accepted)) {
        message = with_help(std::move(message), syntax::concat("did you mean `", *meant, "`?"));
    } else if (derive && contains(skip_names(true), ident) && (is_varule || contains(skip_names(false), ident))) {
        message = with_help(std::move(message), syntax::concat("the companion gets `", name,
                                                               "` by default; `#[tessom::skip_derive(", name,
                                                               ")]` turns it off"));
    } else if (!derive && contains(derive_names(is_varule), ident)) {
        message = with_help(std::move(message), syntax::concat("the companion gets no `", name,
                                                               "` unless asked: `#[tessom::derive(", name,
                                                               ")]` turns it on"));
    } else if (!derive && !is_varule && contains(skip_names(true), ident)) {
        message = with_help(std::move(message), syntax::concat("#[make_ule] generates no `", name, "` impl to skip"));
    }
    return with_note(std::move(message), syntax::concat("#[tessom::", kind, "(..)] takes ", name_list(accepted),
                                                        " under #[", macro_name(is_varule), "]"));
}

// The format's tokens, and where to point when they are refused: the tokens
// themselves, or the empty delimiters when there are none.
struct FormatArgs {
    TokenStream tokens;
    SpanRange span;
};

inline Result<syntax::Optional<FormatArgs>> extract_single_tt_attr_spanned(syntax::Vector<Attribute>& helper_list,
                                                                        std::string_view name) {
    syntax::Optional<FormatArgs> value;
    syntax::Optional<syntax::Error> error;
    syntax::Vector<Attribute> kept;
    for (Attribute& attr : helper_list) {
        if (kind_of(attr) != name) {
            kept.push_back(std::move(attr));
            continue;
        }
        if (value) {
            error = syntax::error_at(
                attr.span(), with_help("Can only specify a single VarTessomFormat via #[tessom::format(..)]",
                                       "keep one: `tessom::vecs::Index8`, `Index16` (the default) or `Index32`"));
        } else if (attr.args_kind != Attribute::Args::Delimited) {
            error = syntax::error_at(attr.span(), takes_ident_list(name));
        } else {
            SpanRange span = attr.args.empty() ? attr.args_span : syntax::span_range(attr.args.view());
            value = FormatArgs{attr.args, span};
        }
    }
    helper_list = std::move(kept);
    if (error) return std::move(*error);
    return value;
}

// The comma-separated parts of an attribute list, commas inside groups
// being part of a part.
inline syntax::Vector<TokenView> split_at_commas(TokenView view) {
    syntax::Vector<TokenView> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < view.size();) {
        if (view[i].is_open()) {
            i += view[i].group_len;
            continue;
        }
        if (view[i].is_punct(',')) {
            parts.push_back(view.subspan(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    if (start < view.size()) parts.push_back(view.subspan(start));
    return parts;
}

// `name(...)` with nothing after the parentheses: the contents, else nothing.
inline syntax::Optional<TokenView> call_args(TokenView meta, std::string_view name) {
    if (meta.size() < 3 || !meta[0].is_ident(name) || !meta[1].is_open(syntax::Delimiter::Parenthesis) ||
        meta[1].group_len != meta.size() - 1) {
        return syntax::nullopt;
    }
    return syntax::group_contents(meta.subspan(1));
}

inline void push(syntax::Vector<Token>& out, syntax::TokenKind kind, std::string text = {}, std::uint8_t aux = 0) {
    Token token;
    token.kind = kind;
    token.aux = aux;
    token.text = syntax::store_text(text);
    out.push_back(std::move(token));
}

inline void push_group_edge(syntax::Vector<Token>& out, bool open) {
    push(out, open ? syntax::TokenKind::Open : syntax::TokenKind::Close, {},
         static_cast<std::uint8_t>(syntax::Delimiter::Parenthesis));
}

// `cfg_attr(p, a, b, ...)`: when `p` holds, `a, b, ...` are the attributes,
// so their conditions hold only under `p`: `any(not(p), all(...))`, or
// nothing when none of them is a condition. Attribute arguments are not
// bounded by the parser's nesting limit, so nested `cfg_attr`s are followed
// with a stack of their own, and the predicate is written out once, front to
// back, a `cfg_attr` without conditions being taken back out.
inline syntax::Optional<TokenStream> cfg_attr_condition(TokenView args) {
    struct Frame {
        syntax::Vector<TokenView> parts;  // the predicate, then the attributes
        std::size_t next = 1;
        std::size_t start = 0;         // where its output begins
        std::size_t conditions = 0;
    };
    syntax::Vector<Token> out;
    syntax::Vector<Frame> frames;
    // A condition inside `all(...)` after the first one needs a comma.
    auto separate = [&] {
        if (!frames.empty() && frames.back().conditions > 0) push(out, syntax::TokenKind::Punct, ",");
    };
    auto begin = [&](TokenView cfg_attr_args) {
        Frame frame{split_at_commas(cfg_attr_args), 1, out.size(), 0};
        separate();
        if (frame.parts.size() >= 2) {
            push(out, syntax::TokenKind::Ident, "any");
            push_group_edge(out, true);
            push(out, syntax::TokenKind::Ident, "not");
            push_group_edge(out, true);
            out.insert(out.end(), frame.parts[0].begin(), frame.parts[0].end());
            push_group_edge(out, false);
            push(out, syntax::TokenKind::Punct, ",");
            push(out, syntax::TokenKind::Ident, "all");
            push_group_edge(out, true);
        }
        frames.push_back(std::move(frame));
    };
    begin(args);
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next < frame.parts.size()) {
            TokenView meta = frame.parts[frame.next++];
            if (auto cfg = call_args(meta, "cfg")) {
                separate();
                out.insert(out.end(), cfg->begin(), cfg->end());
                ++frames.back().conditions;
            } else if (auto nested = call_args(meta, "cfg_attr")) {
                begin(*nested);
            }
            continue;
        }
        const bool holds_any = frame.conditions > 0;
        if (holds_any) {
            push_group_edge(out, false);
            push_group_edge(out, false);
        } else {
            out.resize(frame.start);
        }
        frames.pop_back();
        if (holds_any && !frames.empty()) ++frames.back().conditions;
    }
    if (out.empty()) return syntax::nullopt;
    TokenStream condition;
    if (!condition.assign(std::move(out))) syntax::abort_with("cfg_attr condition: unbalanced output");
    return condition;
}

}  // namespace attrs_detail

const syntax::Template cfg_predicate_all({"conditions"}, R"(all(#(#conditions),*))");

syntax::Optional<TokenStream> cfg_predicate(const syntax::Vector<Attribute>& attrs) {
    syntax::Vector<TokenStream> conditions;
    for (const Attribute& attr : attrs) {
        if (attr.inner || attr.args_kind != Attribute::Args::Delimited ||
            attr.delimiter != syntax::Delimiter::Parenthesis) {
            continue;
        }
        if (attr.path_is("cfg")) {
            conditions.push_back(attr.args);
        } else if (attr.path_is("cfg_attr")) {
            if (auto condition = attrs_detail::cfg_attr_condition(attr.args.view()))
                conditions.push_back(std::move(*condition));
        }
    }
    if (conditions.empty()) return syntax::nullopt;
    if (conditions.size() == 1) return std::move(conditions.front());
    return cfg_predicate_all.expand({{"conditions", std::move(conditions)}});
}

const Attribute* first_cfg_attribute(const syntax::Vector<Attribute>& attrs) {
    if (!cfg_predicate(attrs)) return nullptr;
    for (const Attribute& attr : attrs) {
        if (attr.path_is("cfg") || attr.path_is("cfg_attr")) return &attr;
    }
    return nullptr;
}

const syntax::Template cfg_attributes_template({"predicate"}, R"(#[cfg(#predicate)])");

TokenStream cfg_attributes(const syntax::Vector<Attribute>& attrs) {
    syntax::Optional<TokenStream> predicate = cfg_predicate(attrs);
    if (!predicate) return {};
    return cfg_attributes_template.expand({{"predicate", std::move(*predicate)}});
}

bool is_tessom_attribute(const Attribute& attr) {
    // Exactly two segments: `tessom::a::b` is not a helper and stays on the item.
    return attr.segments.size() == 2 && attr.segments[0].text == "tessom";
}

syntax::Output refused_item(syntax::Item& item, syntax::Error error) {
    syntax::Output out = item_as_written(item);
    out.push(std::move(error));
    return out;
}

syntax::Output item_as_written(syntax::Item& item) {
    auto strip = [](syntax::Vector<Attribute>& attrs) {
        syntax::Vector<Attribute> kept;
        for (Attribute& attr : attrs) {
            if (!is_tessom_attribute(attr) && !is_crate_path_attribute(attr)) kept.push_back(std::move(attr));
        }
        attrs = std::move(kept);
    };
    strip(item.attrs);
    for (syntax::Field& field : item.fields.fields) strip(field.attrs);
    for (syntax::Variant& variant : item.variants) {
        strip(variant.attrs);
        for (syntax::Field& field : variant.fields.fields) strip(field.attrs);
    }
    return syntax::Output(item.to_tokens());
}

syntax::Vector<Attribute> extract_tessom_attributes(syntax::Vector<Attribute>& attrs) {
    syntax::Vector<Attribute> helpers;
    syntax::Vector<Attribute> kept;
    for (Attribute& attr : attrs) {
        (is_tessom_attribute(attr) ? helpers : kept).push_back(std::move(attr));
    }
    attrs = std::move(kept);
    return helpers;
}

Result<syntax::Vector<Token>> extract_parenthetical_tessom_attrs(syntax::Vector<Attribute>& helper_list,
                                                              std::string_view name) {
    syntax::Vector<Token> idents;
    syntax::Optional<syntax::Error> error;
    syntax::Vector<Attribute> kept;
    for (Attribute& attr : helper_list) {
        if (attrs_detail::kind_of(attr) != name) {
            kept.push_back(std::move(attr));
            continue;
        }
        Result<IdentListAttribute> list = IdentListAttribute::parse_attribute(attr);
        if (list) {
            idents.insert(idents.end(), list->idents.begin(), list->idents.end());
        } else {
            error = syntax::error_at(attr.span(), attrs_detail::takes_ident_list(name));
        }
    }
    helper_list = std::move(kept);
    if (error) return std::move(*error);
    return idents;
}

Result<syntax::Optional<TokenStream>> extract_single_tt_attr(syntax::Vector<Attribute>& helper_list, std::string_view name) {
    auto found = attrs_detail::extract_single_tt_attr_spanned(helper_list, name);
    if (!found) return found.take_error();
    if (!found.value()) return syntax::Optional<TokenStream>();
    return syntax::Optional<TokenStream>(std::move(found.value()->tokens));
}

Result<TessomAttrs> extract_attributes_common(syntax::Vector<Attribute>& attrs, SpanRange span, bool is_varule) {
    syntax::Vector<Attribute> helper_list = extract_tessom_attributes(attrs);

    auto derives = extract_parenthetical_tessom_attrs(helper_list, "derive");
    if (!derives) return derives.take_error();
    auto skips = extract_parenthetical_tessom_attrs(helper_list, "skip_derive");
    if (!skips) return skips.take_error();
    auto format = attrs_detail::extract_single_tt_attr_spanned(helper_list, "format");
    if (!format) return format.take_error();

    if (!helper_list.empty()) {
        const Attribute& first = helper_list.front();
        return syntax::error_at(first.span(), attrs_detail::unknown_kind(is_varule, attrs_detail::kind_of(first)));
    }

    TessomAttrs result;
    for (const Token& ident : *derives) {
        if (ident.text == "Serialize" || ident.text == "Deserialize") {
            if (!result.derive_serialize && !result.derive_deserialize) result.serde_span = ident.span;
            (ident.text == "Serialize" ? result.derive_serialize : result.derive_deserialize) = true;
        } else if (ident.text == "Debug") {
            result.derive_debug = true;
        } else if (ident.text == "Hash") {
            result.derive_hash = true;
        } else {
            return syntax::error_at(ident.span, attrs_detail::unknown_list_name(is_varule, "derive", ident.text));
        }
    }
    for (const Token& ident : *skips) {
        if (ident.text == "TessomMapKV") {
            result.skip_map_kv = true;
        } else if (ident.text == "Ord") {
            result.skip_ord = true;
        } else if (is_varule && ident.text == "ToOwned") {
            result.skip_to_owned = true;
        } else if (is_varule && ident.text == "From") {
            result.skip_from = true;
        } else if (ident.text == "Debug") {
            result.skip_debug = true;
        } else if (ident.text == "Hash") {
            result.skip_hash = true;
        } else {
            return syntax::error_at(ident.span, attrs_detail::unknown_list_name(is_varule, "skip_derive", ident.text));
        }
    }

    if (format.value()) {
        attrs_detail::FormatArgs& found = *format.value();
        if (!is_varule) {
            return syntax::error_at(
                found.span,
                with_help(attrs_detail::unknown_derive(is_varule, "format", syntax::to_source(found.tokens.view())),
                          "only #[make_varule] has an index to format: remove the attribute"));
        }
        result.format = std::move(found.tokens);
        result.format_span = found.span;
    }

    if (!is_varule && (result.derive_serialize || result.derive_deserialize)) {
        return syntax::error_at(
            span, with_help("#[make_ule] does not support #[tessom::derive(Serialize, Deserialize)]",
                            "derive `Serialize` and `Deserialize` on the type itself: its companion is never "
                            "serialized, and a `Tessom<'a, T>` serializes through `T`"));
    }
    return result;
}

Result<syntax::Optional<Token>> extract_field_attributes(syntax::Vector<Attribute>& attrs) {
    syntax::Vector<Attribute> helper_list = extract_tessom_attributes(attrs);

    auto varules = extract_parenthetical_tessom_attrs(helper_list, "varule");
    if (!varules) return varules.take_error();
    if (varules->size() > 1) {
        return syntax::error_at((*varules)[1].span,
                                with_help("Found multiple #[tessom::varule()] on one field",
                                          "a field is stored as one VarULE type: keep the name of its companion"));
    }
    if (!helper_list.empty()) {
        const Attribute& first = helper_list.front();
        std::string message = "Found unusable #[tessom::] attrs on field, only #[tessom::varule()] supported";
        std::string_view kind = attrs_detail::kind_of(first);
        if (attrs_detail::contains(attrs_detail::item_kinds(true), kind)) {
            message = with_help(std::move(message),
                                syntax::concat("`#[tessom::", kind, "(..)]` goes on the item, not on a field"));
        } else if (nearest_name(kind, {"varule"})) {
            message = with_help(std::move(message), "did you mean `#[tessom::varule(..)]`?");
        }
        return syntax::error_at(first.span(), std::move(message));
    }
    if (varules->empty()) return syntax::Optional<Token>();
    return syntax::Optional<Token>(varules->front());
}

}  // namespace utils
