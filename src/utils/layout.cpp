// Descriptions of generated types' bytes, assembled by the runtime when the
// user's crate is built: the core knows the fields, not their types' texts.
#include "layout.h"

#include <string>
#include <utility>

#include "../syntax/template.h"

namespace utils {

namespace layout_detail {

// The parts, for the runtime to put together where the description is
// used. A constant that they name is evaluated wherever the code is checked,
// which costs little (each field type's text is made once in a crate), and
// a promoted array is the cheapest body there is.
const syntax::Template parts_template({"parts"}, R"(&[#(#parts),*])");

// Parts that name a description through a call stay calls only if the array
// is not promoted, which a block around it prevents: a promoted array is
// evaluated, calls and all, wherever the code is checked.
const syntax::Template lazy_parts_template({"parts"}, R"(&{
    let __tessom_parts = [#(#parts),*];
    __tessom_parts
})");

// A conditional part: the text where it is compiled, "" where it is not,
// so that its type is named only under its condition.
const syntax::Template conditional_part_template({"predicate", "text"}, R"({
    #[cfg(#predicate)]
    let __tessom_part: &'static ::core::primitive::str = #text;
    #[cfg(not(#predicate))]
    let __tessom_part: &'static ::core::primitive::str = "";
    __tessom_part
})");

const syntax::Template any_template({"predicates"}, R"(any(#(#predicates),*))");

TokenStream text_literal(std::string_view text) { return syntax::literal(syntax::string_literal(text)); }

TokenStream conditional(const TokenStream& predicate, const TokenStream& text) {
    return conditional_part_template.expand({{"predicate", predicate}, {"text", text}});
}

// The token before the top-level `>` that closes `<`, and the position
// after it, or none. `as` at the top level is reported in `as_at`.
bool split_qualified_self(TokenView tokens, std::size_t& as_at, std::size_t& close_at) {
    if (tokens.empty() || !tokens[0].is_punct('<')) return false;
    std::size_t depth = 0;
    as_at = 0;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const syntax::Token& token = tokens[i];
        if (token.is_open()) {
            i += token.group_len - 1;
            continue;
        }
        if (token.is_punct('<')) {
            ++depth;
        } else if (token.is_punct('>') && !syntax::is_arrow_tip(tokens, i)) {
            if (depth == 0) {
                close_at = i;
                return as_at != 0;
            }
            --depth;
        } else if (depth == 0 && token.is_ident("as") && as_at == 0) {
            as_at = i;
        }
    }
    return false;
}

// For `<X as P::AsULE>::ULE`, the tokens of X: the field is described as
// its type X reads it.
syntax::Optional<TokenStream> as_ule_self_type(const syntax::Type& ty) {
    if (ty.kind != syntax::Type::Kind::Path || !ty.has_qself || ty.path.segments.size() != 1) return syntax::nullopt;
    const syntax::PathSegment& assoc = ty.path.segments[0];
    if (!assoc.ident.is_ident("ULE") || assoc.arguments.kind != syntax::PathArguments::Kind::None) return syntax::nullopt;
    TokenView tokens = ty.tokens.view();
    std::size_t as_at = 0;
    std::size_t close_at = 0;
    if (!split_qualified_self(tokens, as_at, close_at) || close_at < as_at + 2 || as_at < 2) return syntax::nullopt;
    if (!tokens[close_at - 1].is_ident("AsULE")) return syntax::nullopt;
    TokenStream self_type;
    self_type.append(tokens.subspan(1, as_at - 1));
    return self_type;
}

// Whether `tokens` name one of `names`: a field of a type that holds its
// own struct, whose description would never end.
bool mentions(TokenView tokens, const syntax::Vector<std::string_view>& names) {
    for (const syntax::Token& token : tokens) {
        if (!token.is_ident()) continue;
        for (std::string_view name : names) {
            if (token.ident_name() == name) return true;
        }
    }
    return false;
}

// A sized field's description, a constant: a sized type cannot hold the
// struct again, so evaluating it where the code is checked is no cycle. In
// a derive on the user's own struct nothing guards the field's type, and a
// type that is not `ULE` is reported by the validator in the same words at
// the same place, which the compiler reports once.
const syntax::Template as_ule_layout_template({"ty"}, R"(<#ty as tessom::ule::AsULE>::LAYOUT)");

const syntax::Template ule_layout_template({"ty"}, R"(<#ty as tessom::ule::ULE>::LAYOUT)");

// An unsized tail made of the runtime's and the language's types only holds
// no type of the user's, so it cannot hold the struct again either: a
// constant too, reported once with the tail's own checks.
const syntax::Template varule_layout_constant_template({"ty"}, R"(<#ty as tessom::ule::VarULE>::LAYOUT)");

// A tail naming other types may hold the struct again, through them: named
// by a call, evaluated only where the description is used.
const syntax::Template varule_layout_template({"ty"}, R"(tessom::layout::__varule_layout::<#ty>())");

// The same in a derive on the user's own struct, named first the way the
// tail's own check names it: a type of one token is then reported once.
const syntax::Template varule_layout_unguarded_template({"ty"}, R"({
    let _ = <#ty as tessom::ule::VarULE>::validate_bytes_at_depth;
    tessom::layout::__varule_layout::<#ty>()
})");

// Names a tail may be made of without holding a user's type.
bool only_known_names(TokenView tokens) {
    static constexpr std::string_view known[] = {
        "str", "u8", "i8", "u16", "i16", "u32", "i32", "u64", "i64", "u128", "i128", "usize", "isize", "f32", "f64",
        "bool", "char", "Vec", "String", "Box", "Cow", "Option", "VarTessomSlice", "TessomSlice", "VarTessom",
        "Tessom", "VarTessomCow", "MultiFieldsULE", "RawBytesULE", "CharULE", "NonZeroULE", "OptionULE",
        "Tuple2ULE", "Tuple3ULE", "Index8", "Index16", "Index32", "tessom", "ule", "vecs", "core", "std", "alloc",
        "primitive", "borrow", "boxed", "string", "vec", "AsULE", "ULE"};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const syntax::Token& token = tokens[i];
        if (!token.is_ident()) continue;
        if (i > 0 && tokens[i - 1].is_punct('\'')) continue;  // a lifetime
        bool found = false;
        for (std::string_view name : known) found = found || token.ident_name() == name;
        if (!found) return false;
    }
    return true;
}

}  // namespace layout_detail

// The parts of a text as they are collected: literal text joins the
// literal before it, so that a description costs one literal per field.
class PartList {
public:
    void text(std::string_view text) {
        if (text.empty()) return;
        if (parts_.empty() || parts_.back().expression) parts_.emplace_back();
        parts_.back().text += text;
    }
    void expression(const TokenStream& expression) { parts_.push_back(Part{{}, expression}); }
    void lazy() { lazy_ = true; }
    void append(const PartList& other) {
        lazy_ = lazy_ || other.lazy_;
        for (const Part& part : other.parts_) {
            if (part.expression) {
                expression(*part.expression);
            } else {
                text(part.text);
            }
        }
    }
    // `other`'s parts, each compiled only under `predicate`.
    void append_conditional(const TokenStream& predicate, const PartList& other) {
        lazy_ = lazy_ || other.lazy_;
        for (const Part& part : other.parts_) {
            expression(layout_detail::conditional(
                predicate, part.expression ? *part.expression : layout_detail::text_literal(part.text)));
        }
    }
    TokenStream to_text() const {
        syntax::Vector<TokenStream> parts;
        parts.reserve(parts_.size());
        for (const Part& part : parts_) {
            parts.push_back(part.expression ? *part.expression : layout_detail::text_literal(part.text));
        }
        if (lazy_) return layout_detail::lazy_parts_template.expand({{"parts", parts}});
        return layout_detail::parts_template.expand({{"parts", parts}});
    }

private:
    struct Part {
        std::string text;
        syntax::Optional<TokenStream> expression;
    };
    syntax::Vector<Part> parts_;
    bool lazy_ = false;
};

void append_list(PartList& parts, std::string_view open, const syntax::Vector<LayoutEntry>& entries,
                 std::string_view close) {
    using namespace layout_detail;
    parts.text(open);
    // The entries before this one that are compiled only under a
    // condition: a separator is needed when one of them is there.
    syntax::Vector<TokenStream> earlier_conditions;
    bool earlier_unconditional = false;
    for (const LayoutEntry& entry : entries) {
        PartList own;
        if (earlier_unconditional) {
            own.text(", ");
        } else if (!earlier_conditions.empty()) {
            own.expression(
                conditional(any_template.expand({{"predicates", earlier_conditions}}), text_literal(", ")));
        }
        own.text(entry.label);
        if (entry.value) own.expression(*entry.value);
        if (entry.lazy) own.lazy();
        if (!entry.list.empty() || !entry.list_open.empty()) append_list(own, entry.list_open, entry.list, entry.list_close);
        if (entry.predicate) {
            parts.append_conditional(*entry.predicate, own);
            earlier_conditions.push_back(*entry.predicate);
        } else {
            parts.append(own);
            earlier_unconditional = true;
        }
    }
    parts.text(close);
}

TokenStream layout_text(std::string_view open, const syntax::Vector<LayoutEntry>& entries, std::string_view close) {
    PartList parts;
    append_list(parts, open, entries, close);
    return parts.to_text();
}

LayoutEntry field_layout_entry(const FieldInfo& info, std::string_view trait,
                               const syntax::Vector<std::string_view>& own_names, bool guarded) {
    using namespace layout_detail;
    LayoutEntry entry;
    entry.label = info.field->ident ? std::string(info.field->ident->ident_name()) : std::to_string(info.index);
    entry.label += ": ";
    const TokenStream& ty = info.field->ty.tokens;
    if (mentions(ty.view(), own_names)) {
        entry.label += "?";
    } else if (syntax::Optional<TokenStream> self_type = as_ule_self_type(info.field->ty)) {
        entry.value = as_ule_layout_template.expand_spanned(info.type_span(), {{"ty", *self_type}});
    } else if (trait == "VarULE") {
        entry.lazy = !only_known_names(ty.view());
        if (!entry.lazy) {
            entry.value = varule_layout_constant_template.expand_spanned(info.type_span(), {{"ty", ty}});
        } else if (guarded) {
            entry.value = varule_layout_template.expand_spanned(info.type_span(), {{"ty", ty}});
        } else {
            entry.value = varule_layout_unguarded_template.expand_spanned(info.type_span(), {{"ty", ty}});
        }
    } else {
        entry.value = ule_layout_template.expand_spanned(info.type_span(), {{"ty", ty}});
    }
    entry.predicate = cfg_predicate(info.field->attrs);
    return entry;
}

bool mentions_any(TokenView tokens, const syntax::Vector<std::string_view>& names) {
    return layout_detail::mentions(tokens, names);
}

LayoutEntry varule_layout_entry(std::string label, const TokenStream& ty, Span span) {
    using namespace layout_detail;
    LayoutEntry entry;
    entry.label = std::move(label);
    entry.lazy = !only_known_names(ty.view());
    if (entry.lazy) {
        entry.value = varule_layout_template.expand_spanned(span, {{"ty", ty}});
    } else {
        entry.value = varule_layout_constant_template.expand_spanned(span, {{"ty", ty}});
    }
    return entry;
}

TokenStream struct_layout(const Token& name, const syntax::Vector<LayoutEntry>& entries) {
    return layout_text("struct " + std::string(name.ident_name()) + " { ", entries, " }");
}

const syntax::Template varule_layout_impl_template({"name", "where_clause"}, R"(
    impl tessom::layout::__HasLayout for #name #where_clause {
        type __Source = tessom::layout::__FromVarULE;
    }
)");

TokenStream varule_layout_impl(const Token& name, const TokenStream& where_clause) {
    return varule_layout_impl_template.expand({{"name", name}, {"where_clause", where_clause}});
}

}  // namespace utils
