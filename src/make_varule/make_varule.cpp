// #[make_varule(Name)]: checks the struct, splits its fields into sized and
// unsized ones, and assembles the companion and everything around it.
#include "make_varule.h"

#include <string>
#include <utility>

#include "../syntax/error.h"
#include "../syntax/parser.h"
#include "../syntax/template.h"
#include "../varule.h"
#include "../ule.h"

namespace make_varule {

namespace driver_detail {

using syntax::Error;

struct Lifetime {
    std::optional<syntax::TokenStream> lt;  // `'a`, without bounds
};

// Step order matters: users see only the first failure, and the generics
// check runs before the item is known to be a struct.
inline std::optional<Error> check_generics(const syntax::Generics& generics) {
    std::size_t lifetimes = 0;
    for (const syntax::GenericParam& param : generics.params) {
        if (param.kind == syntax::GenericParam::Kind::Lifetime) ++lifetimes;
    }
    if (generics.has_type_params() || generics.has_const_params() || lifetimes > 1) {
        return syntax::error_at(
            generics.params_span(),
            "#[make_varule] must be applied to a struct without any type or const parameters and at most one lifetime");
    }
    return std::nullopt;
}

// The lifetime alone, or an error for any bound, an empty `'a:` included.
inline syntax::Result<Lifetime> lifetime_of(const syntax::Generics& generics) {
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
            return Lifetime{std::move(lt)};
        }
    }
    return Lifetime{};
}

struct FieldSplit {
    std::vector<utils::FieldInfo> sized;
    std::vector<UnsizedField> unsized;
};

inline FieldSplit split_fields(const std::vector<syntax::Field>& fields,
                               const std::vector<std::optional<syntax::Token>>& custom_varules) {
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

// Only reached when no field classified: the last field's own message says
// what would have made it unsized.
inline Error no_unsized_field(const std::vector<syntax::Field>& fields,
                              const std::vector<std::optional<syntax::Token>>& custom_varules) {
    std::size_t last = fields.size() - 1;
    auto again = UnsizedField::new_(fields[last], last, custom_varules[last]);
    if (again) {
        syntax::abort_with("assertion failed: second classification of the last field succeeded: " + again->debug());
    }
    return syntax::error_at(fields[last].span(), again.error().message);
}

inline std::optional<Error> check_tuple_order(const syntax::Fields& fields, const std::vector<UnsizedField>& unsized) {
    const UnsizedField& first = unsized.front();
    if (first.field.index != fields.size() - unsized.size() && !first.field.field->ident) {
        return syntax::error_at(first.field.field->span(),
                                "#[make_varule] requires its unsized fields to be at the end for tuple structs");
    }
    return std::nullopt;
}

inline syntax::TokenStream companion_struct(const syntax::Item& input, const syntax::Token& ule_name,
                                            const std::vector<utils::FieldInfo>& sized,
                                            const UnsizedFields& unsized) {
    static const syntax::Template tail(R"(#tail_vis #tail_name #tail_ty)");
    static const syntax::Template t(R"(
        #[repr(#repr_args)]
        #[doc = #doc]
        #[allow(missing_docs)]
        #vis struct #ule_name #field_list #semi
    )");
    std::vector<syntax::TokenStream> entries = ule::make_ule_fields(sized);
    entries.push_back(tail.expand({{"tail_vis", unsized.varule_vis()},
                                   {"tail_name", unsized.varule_setter()},
                                   {"tail_ty", unsized.varule_ty()}}));
    std::string name(input.ident.ident_name());
    std::string doc = "[`VarULE`](tessom::ule::VarULE) type for [`" + name + "`]. See [`" + name +
                      "`] for documentation.";
    return t.expand({{"repr_args", utils::repr_for(input.fields)},
                     {"doc", syntax::literal(syntax::string_literal(doc))},
                     {"vis", input.vis.tokens},
                     {"ule_name", ule_name},
                     {"field_list", utils::wrap_field_inits(entries, input.fields)},
                     {"semi", utils::semi_for(input.fields)}});
}

inline syntax::TokenStream accessor_block(const syntax::Token& ule_name, const UnsizedFields& unsized) {
    std::optional<syntax::TokenStream> getters = unsized.maybe_multi_getters();
    if (!getters) return {};
    static const syntax::Template t(R"(
        impl #ule_name {
            #getters
        }
    )");
    return t.expand({{"ule_name", ule_name}, {"getters", std::move(*getters)}});
}

inline syntax::TokenStream lifetime_bound(const std::optional<syntax::TokenStream>& lt) {
    if (!lt) return {};
    static const syntax::Template t(R"(<#lt>)");
    return t.expand({{"lt", *lt}});
}

}  // namespace driver_detail

syntax::TokenStream make_varule_impl(syntax::Token ule_name, syntax::Item input) {
    namespace detail = driver_detail;
    if (auto error = detail::check_generics(input.generics)) return syntax::render(*error);

    // Errors about the item point at it as the user wrote it, helper
    // attributes included.
    syntax::SpanRange item_span = input.span();
    syntax::Result<utils::TessomAttrs> extracted = utils::extract_attributes_common(input.attrs, item_span, true);
    if (!extracted) return syntax::render(extracted.error());
    utils::TessomAttrs& attrs = extracted.value();

    syntax::Result<detail::Lifetime> lifetime = detail::lifetime_of(input.generics);
    if (!lifetime) return syntax::render(lifetime.error());
    const std::optional<syntax::TokenStream>& lt = lifetime->lt;

    if (input.kind != syntax::Item::Kind::Struct) {
        return syntax::render(syntax::error_at(item_span, "#[make_varule] must be applied to a struct"));
    }
    if (input.fields.empty()) {
        return syntax::render(
            syntax::error_at(item_span, "#[make_varule] must be applied to a struct with at least one field"));
    }

    std::vector<syntax::Field>& fields = input.fields.fields;
    std::vector<std::optional<syntax::Token>> custom_varules;
    custom_varules.reserve(fields.size());
    for (syntax::Field& field : fields) {
        auto custom = utils::extract_field_attributes(field.attrs);
        if (!custom) return syntax::render(custom.error());
        custom_varules.push_back(std::move(*custom));
    }

    // From here on the item's fields stay where they are: the split below
    // points into them.
    detail::FieldSplit split = detail::split_fields(fields, custom_varules);
    if (split.unsized.empty()) return syntax::render(detail::no_unsized_field(fields, custom_varules));
    if (auto error = detail::check_tuple_order(input.fields, split.unsized)) return syntax::render(*error);

    UnsizedFields unsized = UnsizedFields::new_(std::move(split.unsized), std::move(attrs.format));
    const std::vector<utils::FieldInfo>& sized = split.sized;
    const syntax::Token& name = input.ident;

    syntax::TokenStream companion = detail::companion_struct(input, ule_name, sized, unsized);
    // Sized field types are wrapped in `<T as AsULE>::ULE`, one level deeper
    // than written. The tail holds the format's tokens as the user wrote
    // them, so a companion that does not parse is a user error at those
    // tokens, not an inconsistency.
    syntax::Result<syntax::Item> ule_struct = syntax::parse_item(companion.view(), syntax::max_nesting_depth + 1);
    if (!ule_struct) return syntax::render(ule_struct.error());
    syntax::TokenStream varule_impl = varule::derive_impl(ule_struct.value(), unsized.varule_validator());

    syntax::TokenStream encode_impl =
        make_encode_impl(sized, unsized, name, ule_name, detail::lifetime_bound(lt));
    syntax::TokenStream conversions =
        make_tf_and_from_impl(sized, unsized, input.fields, name, ule_name, lt, item_span, attrs.skip_from);
    TraitImpls impls = make_trait_impls(name, ule_name, attrs);

    static const syntax::Template t(R"(
        #input
        #companion
        #accessors
        #encode_impl
        #conversions
        #varule_impl
        #ordering
        #equality
        #map_kv
        #serialize
        #deserialize
        #debug
        #to_owned
        #hash
    )");
    return t.expand({{"input", input.to_tokens()},
                     {"companion", std::move(companion)},
                     {"accessors", detail::accessor_block(ule_name, unsized)},
                     {"encode_impl", std::move(encode_impl)},
                     {"conversions", std::move(conversions)},
                     {"varule_impl", std::move(varule_impl)},
                     {"ordering", std::move(impls.ordering)},
                     {"equality", std::move(impls.equality)},
                     {"map_kv", std::move(impls.map_kv)},
                     {"serialize", std::move(impls.serialize)},
                     {"deserialize", std::move(impls.deserialize)},
                     {"debug", std::move(impls.debug)},
                     {"to_owned", std::move(impls.to_owned)},
                     {"hash", std::move(impls.hash)}});
}

}  // namespace make_varule
