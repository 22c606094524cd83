// The companion's unsized tail: its declaration, its validation, the
// accessors into it, how it is encoded and how the user's fields are rebuilt
// from it. Only these functions know whether the tail is one field's own
// VarULE type or a multi-field container.
#include <utility>

#include "../syntax/template.h"
#include "unsized_fields.h"

namespace make_varule {

namespace group_detail {

inline syntax::TokenStream usize_literal(std::size_t value) { return syntax::literal(syntax::usize_literal(value)); }

inline syntax::TokenStream conversion_trait() {
    static const syntax::Template t(R"(tessom::__tessom_internal_reexport::TessomFrom)");
    return t.expand({});
}

}  // namespace group_detail

UnsizedFields UnsizedFields::new_(std::vector<UnsizedField> fields, std::optional<syntax::TokenStream> format) {
    if (fields.empty()) syntax::abort_with("Must have at least one unsized field");
    static const syntax::Template index16(R"(tessom::vecs::Index16)");
    syntax::TokenStream format_param = format ? std::move(*format) : index16.expand({});
    return UnsizedFields{std::move(fields), std::move(format_param)};
}

syntax::TokenStream UnsizedFields::multi_ty() const {
    static const syntax::Template t(R"(tessom::ule::MultiFieldsULE::<#len, #format_param>)");
    return t.expand({{"len", group_detail::usize_literal(fields.size())}, {"format_param", format_param}});
}

syntax::TokenStream UnsizedFields::varule_ty() const {
    if (multi()) return multi_ty();
    return fields.front().kind.varule_ty();
}

syntax::TokenStream UnsizedFields::varule_vis() const {
    if (multi()) return {};
    return fields.front().field.field->vis.tokens;
}

syntax::TokenStream UnsizedFields::varule_setter() const {
    static const syntax::Template t(R"(unsized_fields:)");
    if (!multi()) return fields.front().field.setter();
    if (fields.front().field.field->ident) return t.expand({});
    return {};
}

syntax::TokenStream UnsizedFields::varule_accessor() const {
    // In a tuple struct the container sits where the first unsized field
    // was: the driver requires the unsized fields to come last there.
    if (multi() && fields.front().field.field->ident) return syntax::ident("unsized_fields");
    return fields.front().field.accessor;
}

std::optional<syntax::TokenStream> UnsizedFields::varule_validator() const {
    if (!multi()) return std::nullopt;
    static const syntax::Template t(R"(
        let __tessom_multi = #multi_ty::parse_bytes(__tessom_last_field_bytes)?;
        unsafe {
            #( __tessom_multi.validate_field::<#varule_ty>(#i)?; )*
        }
    )");
    std::vector<syntax::TokenStream> varule_tys;
    std::vector<syntax::TokenStream> positions;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        varule_tys.push_back(fields[i].kind.varule_ty());
        positions.push_back(group_detail::usize_literal(i));
    }
    return t.expand({{"multi_ty", multi_ty()}, {"varule_ty", std::move(varule_tys)}, {"i", std::move(positions)}});
}

std::optional<syntax::TokenStream> UnsizedFields::maybe_multi_getters() const {
    if (!multi()) return std::nullopt;
    static const syntax::Template t(R"(
        #[doc = #doc]
        pub fn #getter<'__tessom_a>(&'__tessom_a self) -> &'__tessom_a #varule_ty {
            unsafe {
                self.#multi_accessor.get_field::<#varule_ty>(#i)
            }
        }
    )");
    syntax::TokenStream multi_accessor = varule_accessor();
    syntax::TokenStream getters;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const utils::FieldInfo& info = fields[i].field;
        std::string doc = "Access the VarULE type behind " + info.getter_doc_name();
        getters.append(t.expand({{"doc", syntax::literal(syntax::string_literal(doc))},
                                 {"getter", info.getter()},
                                 {"varule_ty", fields[i].kind.varule_ty()},
                                 {"multi_accessor", multi_accessor},
                                 {"i", group_detail::usize_literal(i)}}));
    }
    return getters;
}

bool UnsizedFields::has_tf() const {
    for (const UnsizedField& field : fields) {
        if (!field.kind.has_tf()) return false;
    }
    return true;
}

std::vector<syntax::TokenStream> UnsizedFields::field_lengths() const {
    std::vector<syntax::TokenStream> lengths;
    lengths.reserve(fields.size());
    for (const UnsizedField& field : fields) lengths.push_back(field.encode_func("encode_var_ule_len", {}));
    return lengths;
}

syntax::TokenStream UnsizedFields::encode_len() const {
    if (!multi()) return fields.front().encode_func("encode_var_ule_len", {});
    static const syntax::Template t(R"(#multi_ty::compute_encoded_len_for([#(#lengths),*]))");
    return t.expand({{"multi_ty", multi_ty()}, {"lengths", field_lengths()}});
}

syntax::TokenStream UnsizedFields::encode_write(const syntax::TokenStream& out) const {
    if (!multi()) return fields.front().encode_func("encode_var_ule_write", out);
    // The lengths handed to the index and the values written after it come
    // from the same expressions, in the same order: the runtime checks each
    // write against the length it was given.
    static const syntax::Template t(R"(
        let __tessom_lengths = [#(#lengths),*];
        let __tessom_multi = #multi_ty::new_from_lengths_partially_initialized(__tessom_lengths, #out);
        unsafe {
            #( __tessom_multi.set_field_at::<#varule_ty, #encodeable_ty>(#i, #encodeable_value); )*
        }
    )");
    std::vector<syntax::TokenStream> varule_tys;
    std::vector<syntax::TokenStream> encodeable_tys;
    std::vector<syntax::TokenStream> positions;
    std::vector<syntax::TokenStream> values;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto [encodeable_ty, encodeable_value] = fields[i].encodeable_tokens();
        varule_tys.push_back(fields[i].kind.varule_ty());
        encodeable_tys.push_back(std::move(encodeable_ty));
        positions.push_back(group_detail::usize_literal(i));
        values.push_back(std::move(encodeable_value));
    }
    return t.expand({{"lengths", field_lengths()},
                     {"multi_ty", multi_ty()},
                     {"out", out},
                     {"varule_ty", std::move(varule_tys)},
                     {"encodeable_ty", std::move(encodeable_tys)},
                     {"i", std::move(positions)},
                     {"encodeable_value", std::move(values)}});
}

void UnsizedFields::push_tf_setters(const syntax::TokenStream& lt, std::vector<syntax::TokenStream>& inits) const {
    static const syntax::Template single(R"(
        #setter <#field_ty as #conversion_trait<#lt, #varule_ty>>::tessom_from(&__tessom_other.#accessor)
    )");
    static const syntax::Template from_getter(R"(
        #setter <#field_ty as #conversion_trait<#lt, #varule_ty>>::tessom_from(&__tessom_other.#getter())
    )");
    syntax::TokenStream conversion_trait = group_detail::conversion_trait();
    for (const UnsizedField& field : fields) {
        const utils::FieldInfo& info = field.field;
        std::vector<syntax::Binding> bindings{{"setter", info.setter()},
                                              {"field_ty", info.field->ty.tokens},
                                              {"conversion_trait", conversion_trait},
                                              {"lt", lt},
                                              {"varule_ty", field.kind.varule_ty()}};
        if (multi()) {
            bindings.push_back({"getter", info.getter()});
            inits.push_back(from_getter.expand(bindings));
        } else {
            bindings.push_back({"accessor", info.accessor});
            inits.push_back(single.expand(bindings));
        }
    }
}

}  // namespace make_varule
