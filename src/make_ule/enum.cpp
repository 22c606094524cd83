// #[make_ule] on a #[repr(u8)] enum: a one-byte companion whose validator
// accepts exactly the enum's discriminants.
#include <array>
#include <string>

#include "../syntax/error.h"
#include "../syntax/parser.h"
#include "../syntax/template.h"
#include "../syntax/vector.h"
#include "../utils/layout.h"
#include "make_ule.h"

namespace make_ule {

namespace enum_detail {

const syntax::Template ule_type_template({"byte_module", "ordering_derives", "doc", "vis", "ule_name", "valid_arms",
                                          "name", "guard", "layout"},
                                         R"tpl(
    #[allow(non_snake_case)]
    mod #byte_module {
        #[repr(transparent)]
        #[derive(
            ::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq,
            ::core::cmp::PartialOrd, ::core::cmp::Ord
        )]
        pub struct Discriminant(::core::primitive::u8);
        impl Discriminant {
            /// # Safety
            /// `byte` is the discriminant of a variant of the enum.
            #[inline]
            pub const unsafe fn new_unchecked(byte: ::core::primitive::u8) -> Self {
                Self(byte)
            }
            #[inline]
            pub const fn get(self) -> ::core::primitive::u8 {
                self.0
            }
        }
    }
    #[repr(transparent)]
    #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #ordering_derives
    #[doc = #doc]
    #vis struct #ule_name(#byte_module::Discriminant);
    unsafe impl tessom::ule::ULE for #ule_name {
        const __TESSOM_LAYOUT_PARTS: &'static [&'static ::core::primitive::str] = #layout;
        #[inline]
        fn validate_bytes(__tessom_bytes: &[::core::primitive::u8]) -> ::core::result::Result<(), tessom::ule::UleError> {
            for __tessom_byte in __tessom_bytes {
                match *__tessom_byte {
                    #(#valid_arms)*
                    #[allow(unreachable_patterns)]
                    _ => return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>()),
                }
            }
            ::core::result::Result::Ok(())
        }
    }
    impl tessom::ule::AsULE for #name #guard {
        type ULE = #ule_name;
        fn to_unaligned(self) -> Self::ULE {
            #ule_name(unsafe { #byte_module::Discriminant::new_unchecked(self as ::core::primitive::u8) })
        }
        fn from_unaligned(__tessom_other: Self::ULE) -> Self {
            unsafe { ::core::mem::transmute::<::core::primitive::u8, Self>(__tessom_other.0.get()) }
        }
    }
    impl #name #guard {
        #[doc = r" Attempt to construct the value from its corresponding integer,"]
        #[doc = r" returning `None` if not possible"]
        pub(crate) fn new_from_u8(__tessom_value: ::core::primitive::u8) -> ::core::option::Option<Self> {
            // Safe code only: clippy's `unsafe_derive_deserialize` looks for
            // `unsafe` in the enum's inherent impls, and a user who derives
            // `Deserialize` wrote none.
            match <#ule_name as tessom::ule::ULE>::parse_bytes_to_slice(&[__tessom_value]) {
                ::core::result::Result::Ok(&[__tessom_valid]) => {
                    ::core::option::Option::Some(<Self as tessom::ule::AsULE>::from_unaligned(__tessom_valid))
                }
                _ => ::core::option::Option::None,
            }
        }
    }
)tpl");

// The companion's byte is a `Discriminant` of a module of its own, which
// only `unsafe` code can build: safe code anywhere, the enum's own module
// included, cannot make a companion that holds no variant, so
// `from_unaligned` transmutes as it always did. (A checked conversion, a
// match over the variants, cost 2 to 5 times the transmute in a bulk loop:
// its panic branch keeps the loop from being vectorised.)
inline syntax::TokenStream ule_type(const syntax::Item& input, const syntax::Token& name, const syntax::Token& ule_name,
                                    const syntax::Visibility& vis, const syntax::Vector<syntax::TokenStream>& valid_arms,
                                    syntax::TokenStream ordering_derives, const syntax::TokenStream& layout,
                                    bool for_docs) {
    std::string doc = syntax::runtime_doc_link("ULE", "ule::ULE") + " type for " + std::string(name.text) +
                      utils::ule_companion_doc(name, ule_name);
    return ule_type_template.expand(
        {{"name", name},
         {"ule_name", ule_name},
         {"byte_module", utils::generated_ident("byte_of_" + std::string(ule_name.ident_name()))},
         {"vis", vis.tokens},
         {"doc", syntax::literal(syntax::string_literal(doc))},
         {"valid_arms", valid_arms},
         {"ordering_derives", std::move(ordering_derives)},
         {"guard", for_docs ? syntax::TokenStream() : item_guard(input)},
         {"layout", layout}});
}

// Kept apart from the fixed derives so that it can be left out. The derived order is that of the
// wrapped byte, so a variant with discriminant 2 sorts before one with 10, wherever they were
// declared. `Discriminant` derives its own ordering in every case, which these derives need.
const syntax::Template ordering_derives_template({}, R"(#[derive(::core::cmp::Ord, ::core::cmp::PartialOrd)])");

inline syntax::TokenStream ordering_derives() {
    return ordering_derives_template.expand({});
}

// Values 1, 3 and 7 become one arm with three alternatives. Its empty body lets the validator's
// loop go on to the next byte.
const syntax::Template valid_arms_combined({"discriminants"}, R"(#(#discriminants)|* => {})");

// The validator's arms: the unconditional discriminants in one pattern, each
// once and in ascending order whatever the declaration order, then one arm
// per conditional variant, compiled with it.
inline syntax::Vector<syntax::TokenStream> valid_arms(const std::array<bool, 256>& unconditional,
                                                   const syntax::Vector<syntax::TokenStream>& conditional) {
    syntax::Vector<syntax::TokenStream> discriminants;
    for (unsigned value = 0; value < unconditional.size(); ++value) {
        if (unconditional[value]) discriminants.push_back(syntax::literal(syntax::u8_literal(value)));
    }
    syntax::Vector<syntax::TokenStream> arms;
    if (!discriminants.empty())
        arms.push_back(valid_arms_combined.expand({{"discriminants", std::move(discriminants)}}));
    arms.insert(arms.end(), conditional.begin(), conditional.end());
    return arms;
}

// `enum Name { A = 0, B = 1 }`, by discriminant: the order of the
// declarations does not change the bytes, so it does not change the text.
inline syntax::TokenStream enum_layout(const syntax::Token& name,
                                       const syntax::Vector<std::pair<unsigned, utils::LayoutEntry>>& variants) {
    syntax::Vector<utils::LayoutEntry> entries;
    entries.reserve(variants.size());
    for (unsigned value = 0; value < 256; ++value) {
        for (const auto& variant : variants) {
            if (variant.first == value) entries.push_back(variant.second);
        }
    }
    return utils::layout_text("enum " + std::string(name.ident_name()) + " { ", entries, " }");
}

}  // namespace enum_detail

syntax::Optional<std::uint64_t> get_expr_int(const syntax::TokenStream& expression) {
    syntax::Optional<std::string> literal = syntax::parse_single_literal(expression.view());
    if (!literal) return syntax::nullopt;
    return syntax::integer_literal_value(*literal);
}

// The variant's attributes stand before the pattern, so the arm disappears together with the
// variant. Otherwise the validator would accept a byte that the transmute turns into a variant
// that does not exist.
const syntax::Template make_ule_enum_impl_valid_arm({"cfg", "value"}, R"(#cfg #value => {})");

syntax::Result<syntax::TokenStream> make_ule_enum_impl(const syntax::Token& name, const syntax::Token& ule_name,
                                       const syntax::Item& input, const syntax::Vector<syntax::Variant>& enum_data,
                                       const utils::TessomAttrs& attrs, bool for_docs) {
    if (!utils::ReprInfo::compute(input.attrs).u8) {
        return syntax::error_at(input.span(), "#[make_ule] can only be applied to #[repr(u8)] enums");
    }
    if (enum_data.empty()) {
        return syntax::error_at(input.span(), "#[make_ule] cannot be applied to empty enums");
    }

    // Indexed by value: the validator's pattern lists each discriminant once,
    // in ascending order, whatever order the variants were declared in.
    std::array<bool, 256> unconditional{};
    syntax::Vector<syntax::TokenStream> conditional_arms;
    syntax::Vector<std::pair<unsigned, utils::LayoutEntry>> layout_variants;
    for (const syntax::Variant& variant : enum_data) {
        if (variant.fields.kind != syntax::Fields::Kind::Unit) {
            return syntax::error_at(variant.span(), "#[make_ule] can only be applied to enums with dataless variants");
        }
        if (!variant.discriminant) {
            return syntax::error_at(variant.span(), "#[make_ule] must be applied to enums with explicit discriminants");
        }
        syntax::Optional<std::uint64_t> value = get_expr_int(*variant.discriminant);
        if (!value) {
            return syntax::error_at(variant.discriminant_span(),
                                 "#[make_ule] must be applied to enums with explicit integer discriminants");
        }
        if (*value > 255) {
            return syntax::error_at(variant.span(), "#[make_ule] only supports discriminants from 0 to 255");
        }
        utils::LayoutEntry layout;
        layout.label = std::string(variant.ident.ident_name()) + " = " + std::to_string(*value);
        layout.predicate = utils::cfg_predicate(variant.attrs);
        layout_variants.emplace_back(static_cast<unsigned>(*value), std::move(layout));
        syntax::TokenStream cfg = utils::cfg_attributes(variant.attrs);
        syntax::TokenStream literal = syntax::literal(syntax::u8_literal(static_cast<unsigned>(*value)));
        if (cfg.empty()) {
            unconditional[*value] = true;
        } else {
            conditional_arms.push_back(make_ule_enum_impl_valid_arm.expand({{"cfg", cfg}, {"value", literal}}));
        }
    }

    syntax::TokenStream ordering = attrs.skip_ord ? syntax::TokenStream() : enum_detail::ordering_derives();
    return enum_detail::ule_type(input, name, ule_name, input.vis, enum_detail::valid_arms(unconditional, conditional_arms),
                                 std::move(ordering), enum_detail::enum_layout(name, layout_variants), for_docs);
}

}  // namespace make_ule
