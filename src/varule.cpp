// derive(VarULE): validation and reference construction for a packed struct
// whose last field is unsized.
#include "varule.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "syntax/error.h"
#include "syntax/template.h"
#include "ule.h"
#include "utils/utils.h"

namespace varule {

namespace varule_detail {

// The first failed check, in the order users see them reported.
std::optional<syntax::Error> check_input(const syntax::Item& input) {
    if (!utils::ReprInfo::compute(input.attrs).cpacked_or_transparent()) {
        return syntax::error_at(input.span(),
                                "derive(VarULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type");
    }
    const syntax::Generics& generics = input.generics;
    if (generics.has_type_params() || generics.has_lifetime_params() || generics.has_const_params()) {
        return syntax::error_at(generics.params_span(),
                                "derive(VarULE) must be applied to a struct without any generics");
    }
    if (input.kind != syntax::Item::Kind::Struct) {
        return syntax::error_at(input.span(), "derive(VarULE) must be applied to a struct");
    }
    if (input.fields.empty()) {
        return syntax::error_at(input.span(), "derive(VarULE) must be applied to a non-empty struct");
    }
    return std::nullopt;
}

// Named after the struct so that two derives in one module do not clash. A
// raw identifier contributes its bare name: `r#` inside an identifier would
// not be one.
syntax::TokenStream size_const_ident(const syntax::Token& name) {
    return syntax::ident("__IMPL_VarULE_FOR_" + std::string(name.ident_name()) + "_ULE_SIZE");
}

syntax::TokenStream default_last_validation(const syntax::TokenStream& last_field_type) {
    static const syntax::Template t(R"(
        <#last_field_type as tessom::ule::VarULE>::validate_bytes(last_field_bytes)?;
    )");
    return t.expand({{"last_field_type", last_field_type}});
}

}  // namespace varule_detail

syntax::TokenStream derive_impl(const syntax::Item& input,
                                const std::optional<syntax::TokenStream>& last_field_validator) {
    if (auto error = varule_detail::check_input(input)) return syntax::render(*error);

    const std::vector<syntax::Field>& fields = input.fields.fields;
    if (fields.empty()) syntax::abort_with("Already verified that struct is not empty");
    const syntax::Field& last_field = fields.back();

    auto prefix = utils::FieldInfo::make_list(fields, fields.size() - 1);
    // For a struct that is all tail this is just `const ZERO` and `ZERO`.
    auto validators = ule::generate_ule_validators(prefix);

    std::vector<syntax::TokenStream> prefix_types;
    prefix_types.reserve(prefix.size());
    for (const utils::FieldInfo& info : prefix) prefix_types.push_back(info.field->ty.tokens);

    const syntax::TokenStream& last_field_type = last_field.ty.tokens;
    syntax::TokenStream last_validation =
        last_field_validator ? *last_field_validator : varule_detail::default_last_validation(last_field_type);

    static const syntax::Template t(R"tpl(
        const #size_const: usize = 0 #( + ::core::mem::size_of::<#prefix_type>() )*;
        unsafe impl tessom::ule::VarULE for #name {
            #[inline]
            fn validate_bytes(bytes_one: &[u8]) -> Result<(), tessom::ule::UleError> {
                debug_assert_eq!(#last_offset, #size_const);
                let Some(last_field_bytes) = bytes_one.get(#last_offset..) else {
                    return Err(tessom::ule::UleError::parse::<Self>());
                };
                #validators
                #last_validation
                Ok(())
            }
            #[inline]
            #[allow(clippy::transmute_undefined_repr, reason = "This is the only way to do this until ptr metadata stabilizes")]
            unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
                #[repr(C)]
                struct FatPtr {
                    ptr: usize,
                    metadata: usize
                }
                const {
                    assert!(::core::mem::size_of::<FatPtr>() == ::core::mem::size_of::<&#last_field_type>());
                    assert!(::core::mem::align_of::<FatPtr>() == ::core::mem::align_of::<&#last_field_type>());
                }
                let unsized_bytes = bytes.get_unchecked(#size_const..);
                let unsized_ref = <#last_field_type as tessom::ule::VarULE>::from_bytes_unchecked(unsized_bytes);
                let FatPtr { metadata, .. } = ::core::mem::transmute::<&#last_field_type, FatPtr>(unsized_ref);
                let entire_struct_as_slice: *const [u8] = ::core::ptr::slice_from_raw_parts(bytes.as_ptr(), metadata);
                &*(entire_struct_as_slice as *const Self)
            }
        }
    )tpl");
    return t.expand({
        {"size_const", varule_detail::size_const_ident(input.ident)},
        {"prefix_type", std::move(prefix_types)},
        {"name", input.ident},
        {"last_offset", validators.last_offset},
        {"validators", std::move(validators.code)},
        {"last_validation", std::move(last_validation)},
        {"last_field_type", last_field_type},
    });
}

}  // namespace varule
