// Rebuilding the user's struct from a reference to its companion, borrowing
// the unsized data instead of copying it. Only possible when every unsized
// field borrows and the struct has a lifetime to borrow for.
#include <utility>

#include "../syntax/error.h"
#include "../syntax/template.h"
#include "make_varule.h"

namespace make_varule {

namespace conversions_detail {

inline syntax::TokenStream sized_init(const utils::FieldInfo& info) {
    static const syntax::Template convert(R"(<#ty as tessom::ule::AsULE>::from_unaligned)");
    static const syntax::Template t(R"(
        #cfg #setter #convert(__tessom_other.#accessor)
    )");
    return t.expand({{"cfg", info.cfg()},
                     {"setter", info.setter()},
                     {"convert", convert.expand_spanned(info.type_span(), {{"ty", info.field->ty.tokens}})},
                     {"accessor", info.accessor}});
}

inline syntax::TokenStream from_impl(const syntax::Token& name, const syntax::Token& ule_name,
                                     const syntax::TokenStream& lt, const syntax::TokenStream& guard) {
    static const syntax::Template t(R"(
        impl<#lt> ::core::convert::From<&#lt #ule_name> for #name<#lt> #guard {
            fn from(__tessom_other: &#lt #ule_name) -> Self {
                <Self as tessom::__tessom_internal_reexport::TessomFrom<#lt, #ule_name>>::tessom_from(__tessom_other)
            }
        }
    )");
    return t.expand({{"lt", lt}, {"ule_name", ule_name}, {"name", name}, {"guard", guard}});
}

}  // namespace conversions_detail

syntax::TokenStream make_tf_and_from_impl(const std::vector<utils::FieldInfo>& sized_fields,
                                          const UnsizedFields& unsized_fields, const syntax::Fields& fields,
                                          const syntax::Token& name, const syntax::Token& ule_name,
                                          const std::optional<syntax::TokenStream>& lt, syntax::SpanRange input_span,
                                          bool skip_from, const syntax::TokenStream& guard) {
    if (!unsized_fields.has_tf()) return {};
    if (!lt) {
        return syntax::render(syntax::error_at(input_span, "Can only generate TessomFrom impls for types with lifetimes"));
    }

    std::vector<syntax::TokenStream> inits;
    inits.reserve(sized_fields.size() + unsized_fields.fields.size());
    for (const utils::FieldInfo& info : sized_fields) inits.push_back(conversions_detail::sized_init(info));
    unsized_fields.push_tf_setters(*lt, inits);

    static const syntax::Template t(R"(
        impl<#lt> tessom::__tessom_internal_reexport::TessomFrom<#lt, #ule_name> for #name<#lt> #guard {
            fn tessom_from(__tessom_other: &#lt #ule_name) -> Self {
                Self #field_inits
            }
        }
        #maybe_from
    )");
    syntax::TokenStream maybe_from = skip_from ? syntax::TokenStream() : conversions_detail::from_impl(name, ule_name, *lt, guard);
    return t.expand({{"lt", *lt},
                     {"guard", guard},
                     {"ule_name", ule_name},
                     {"name", name},
                     {"field_inits", utils::wrap_field_inits(inits, fields)},
                     {"maybe_from", std::move(maybe_from)}});
}

}  // namespace make_varule
