// #[make_ule] on a #[repr(u8)] enum: a one-byte companion whose validator
// accepts exactly the enum's discriminants.
#include <array>
#include <string>
#include <vector>

#include "../syntax/error.h"
#include "../syntax/parser.h"
#include "../syntax/template.h"
#include "make_ule.h"

namespace make_ule {

namespace enum_detail {

inline syntax::TokenStream ule_type(const syntax::Token& name, const syntax::Token& ule_name,
                                    const syntax::Visibility& vis,
                                    const std::vector<syntax::TokenStream>& discriminants,
                                    syntax::TokenStream ordering_derives) {
    static const syntax::Template t(R"tpl(
        #[repr(transparent)]
        #[derive(Copy, Clone, PartialEq, Eq)]
        #ordering_derives
        #[doc = #doc]
        #vis struct #ule_name(u8);
        unsafe impl tessom::ule::ULE for #ule_name {
            #[inline]
            fn validate_bytes(bytes: &[u8]) -> Result<(), tessom::ule::UleError> {
                for byte in bytes {
                    match *byte {
                        #(#discriminants)|* => {}
                        _ => return Err(tessom::ule::UleError::parse::<Self>())
                    }
                }
                Ok(())
            }
        }
        impl tessom::ule::AsULE for #name {
            type ULE = #ule_name;
            fn to_unaligned(self) -> Self::ULE {
                #ule_name(self as u8)
            }
            fn from_unaligned(other: Self::ULE) -> Self {
                unsafe { ::core::mem::transmute::<u8, Self>(other.0) }
            }
        }
        impl #name {
            #[doc = r" Attempt to construct the value from its corresponding integer,"]
            #[doc = r" returning `None` if not possible"]
            pub(crate) fn new_from_u8(value: u8) -> Option<Self> {
                if <#ule_name as tessom::ule::ULE>::validate_bytes(&[value]).is_ok() {
                    Some(tessom::ule::AsULE::from_unaligned(#ule_name(value)))
                } else {
                    None
                }
            }
        }
    )tpl");
    std::string doc = "[`ULE`](tessom::ule::ULE) type for " + name.text;
    return t.expand({{"name", name},
                     {"ule_name", ule_name},
                     {"vis", vis.tokens},
                     {"doc", syntax::literal(syntax::string_literal(doc))},
                     {"discriminants", discriminants},
                     {"ordering_derives", std::move(ordering_derives)}});
}

inline syntax::TokenStream ordering_derives() {
    static const syntax::Template t(R"(#[derive(Ord, PartialOrd)])");
    return t.expand({});
}

}  // namespace enum_detail

std::optional<std::uint64_t> get_expr_int(const syntax::TokenStream& expression) {
    std::optional<std::string> literal = syntax::parse_single_literal(expression.view());
    if (!literal) return std::nullopt;
    return syntax::integer_literal_value(*literal);
}

syntax::TokenStream make_ule_enum_impl(const syntax::Token& name, const syntax::Token& ule_name,
                                       const syntax::Item& input, const std::vector<syntax::Variant>& enum_data,
                                       const utils::TessomAttrs& attrs) {
    if (!utils::ReprInfo::compute(input.attrs).u8) {
        return syntax::render(syntax::error_at(input.span(), "#[make_ule] can only be applied to #[repr(u8)] enums"));
    }
    if (enum_data.empty()) {
        return syntax::render(syntax::error_at(input.span(), "#[make_ule] cannot be applied to empty enums"));
    }

    // Indexed by value: the validator's pattern lists each discriminant once,
    // in ascending order, whatever order the variants were declared in.
    std::array<bool, 256> seen{};
    for (const syntax::Variant& variant : enum_data) {
        if (variant.fields.kind != syntax::Fields::Kind::Unit) {
            return syntax::render(
                syntax::error_at(variant.span(), "#[make_ule] can only be applied to enums with dataless variants"));
        }
        if (!variant.discriminant) {
            return syntax::render(
                syntax::error_at(variant.span(), "#[make_ule] must be applied to enums with explicit discriminants"));
        }
        std::optional<std::uint64_t> value = get_expr_int(*variant.discriminant);
        if (!value) {
            return syntax::render(
                syntax::error_at(variant.discriminant_span(),
                                 "#[make_ule] must be applied to enums with explicit integer discriminants"));
        }
        if (*value > 255) {
            return syntax::render(
                syntax::error_at(variant.span(), "#[make_ule] only supports discriminants from 0 to 255"));
        }
        seen[*value] = true;
    }

    std::vector<syntax::TokenStream> discriminants;
    for (unsigned value = 0; value < seen.size(); ++value) {
        if (seen[value]) discriminants.push_back(syntax::literal(syntax::u8_literal(value)));
    }
    syntax::TokenStream ordering = attrs.skip_ord ? syntax::TokenStream() : enum_detail::ordering_derives();
    return enum_detail::ule_type(name, ule_name, input.vis, discriminants, std::move(ordering));
}

}  // namespace make_ule
