// derive(VarULE): validation and reference construction for a packed struct
// whose last field is unsized.
#include "varule.h"

#include <string>
#include <utility>

#include "syntax/error.h"
#include "syntax/optional.h"
#include "syntax/template.h"
#include "syntax/vector.h"
#include "ule.h"
#include "utils/utils.h"

namespace varule {

namespace varule_detail {

// The first failed check, in the order users see them reported.
syntax::Optional<syntax::Error> check_input(const syntax::Item& input) {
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
    return syntax::nullopt;
}

// Named after the struct so that two derives in one module do not clash. A
// raw identifier contributes its bare name: `r#` inside an identifier would
// not be one.
syntax::TokenStream size_const_ident(const syntax::Token& name) {
    return syntax::ident("__IMPL_VarULE_FOR_" + std::string(name.ident_name()) + "_ULE_SIZE");
}

const syntax::Template default_last_validation_validate(
    {"last_field_type"}, R"(<#last_field_type as tessom::ule::VarULE>::validate_bytes_at_depth)");

const syntax::Template default_last_validation_template({"validate", "field_name"}, R"(
    #validate(__tessom_last_field_bytes, __tessom_depth + 1)
        .map_err(|__tessom_error| __tessom_error.in_field::<Self>(#field_name))?;
)");

// The tail is one level deeper: a type whose tail holds more of its kind
// (a tree) is validated one call per level, so the depth is bounded, not
// the input. A caller's own validation of the tail reads
// `__tessom_last_field_bytes` and passes on `__tessom_depth + 1`.
syntax::TokenStream default_last_validation(const syntax::TokenStream& last_field_type, syntax::Span span,
                                            const syntax::TokenStream& field_name) {
    return default_last_validation_template.expand(
        {{"validate", default_last_validation_validate.expand_spanned(span, {{"last_field_type", last_field_type}})},
         {"field_name", field_name}});
}

}  // namespace varule_detail

const syntax::Template derive_impl_tail_ref({"last_field_type"}, R"(&#last_field_type)");

const syntax::Template derive_impl_tail_from_bytes(
    {"last_field_type"}, R"(<#last_field_type as tessom::ule::VarULE>::from_bytes_unchecked)");

const syntax::Template derive_impl_template({"size_const", "prefix_size", "name", "where_clause", "validators",
                                             "last_offset", "last_validation", "tail_ref", "tail_from_bytes",
                                             "layout", "layout_impl"},
                                            R"tpl(
    const #size_const: ::core::primitive::usize = 0 #( + #prefix_size )*;
    unsafe impl tessom::ule::VarULE for #name #where_clause {
        const __TESSOM_LAYOUT_PARTS: &'static [&'static ::core::primitive::str] = #layout;
        #[inline]
        fn validate_bytes(__tessom_bytes_one: &[::core::primitive::u8]) -> ::core::result::Result<(), tessom::ule::UleError> {
            <Self as tessom::ule::VarULE>::validate_bytes_at_depth(__tessom_bytes_one, 0)
        }
        #[inline]
        fn validate_bytes_at_depth(
            __tessom_bytes_one: &[::core::primitive::u8],
            __tessom_depth: ::core::primitive::usize,
        ) -> ::core::result::Result<(), tessom::ule::UleError> {
            if __tessom_depth >= tessom::ule::MAX_VALIDATION_DEPTH {
                return ::core::result::Result::Err(tessom::ule::UleError::too_deep::<Self>());
            }
            let ::core::option::Option::Some(__tessom_last_field_bytes) = __tessom_bytes_one.get(#size_const..) else {
                return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>());
            };
            #validators
            ::core::debug_assert_eq!(#last_offset, #size_const);
            #last_validation
            ::core::result::Result::Ok(())
        }
        #[inline]
        #[allow(clippy::transmute_undefined_repr, reason = "This is the only way to do this until ptr metadata stabilizes")]
        unsafe fn from_bytes_unchecked(__tessom_bytes: &[::core::primitive::u8]) -> &Self {
            #[repr(C)]
            struct __TessomFatPtr {
                ptr: ::core::primitive::usize,
                metadata: ::core::primitive::usize,
            }
            const {
                ::core::assert!(::core::mem::size_of::<__TessomFatPtr>() == ::core::mem::size_of::<#tail_ref>());
                ::core::assert!(::core::mem::align_of::<__TessomFatPtr>() == ::core::mem::align_of::<#tail_ref>());
            }
            let __tessom_unsized_bytes = __tessom_bytes.get_unchecked(#size_const..);
            let __tessom_unsized_ref = #tail_from_bytes(__tessom_unsized_bytes);
            let __TessomFatPtr { metadata: __tessom_metadata, .. } =
                ::core::mem::transmute::<#tail_ref, __TessomFatPtr>(__tessom_unsized_ref);
            let __tessom_entire_struct_as_slice: *const [::core::primitive::u8] =
                ::core::ptr::slice_from_raw_parts(__tessom_bytes.as_ptr(), __tessom_metadata);
            &*(__tessom_entire_struct_as_slice as *const Self)
        }
    }
    #layout_impl
)tpl");

syntax::Result<syntax::TokenStream> derive_impl(const syntax::Item& input,
                                                const syntax::Optional<syntax::TokenStream>& last_field_validator,
                                                const utils::LayoutNaming& naming) {
    if (auto error = varule_detail::check_input(input)) return std::move(*error);

    const syntax::Vector<syntax::Field>& fields = input.fields.fields;
    if (fields.empty()) syntax::abort_with("Already verified that struct is not empty");
    const syntax::Field& last_field = fields.back();

    // An unsized type before the last field is the struct's own error, which
    // the compiler reports at that field; anything emitted here would only
    // repeat it, as an unknown size and as a missing ULE impl.
    for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
        const syntax::Type& ty = fields[i].ty;
        if (ty.kind == syntax::Type::Kind::Slice || (ty.kind == syntax::Type::Kind::Path && ty.path.is_ident("str"))) {
            return syntax::TokenStream();
        }
    }

    auto prefix = utils::FieldInfo::make_list(fields, fields.size() - 1);
    // For a struct that is all tail this is just `const ZERO` and `ZERO`.
    auto validators = ule::generate_ule_validators(prefix);

    syntax::Vector<syntax::TokenStream> prefix_sizes;
    prefix_sizes.reserve(prefix.size());
    for (const utils::FieldInfo& info : prefix)
        prefix_sizes.push_back(utils::cfg_size_of(info.field->attrs, info.field->ty.tokens, info.type_span()));

    // The offsets are locals that the validators declare, so the tail is split
    // off at the module-level prefix size, which equals the last offset.
    const syntax::TokenStream& last_field_type = last_field.ty.tokens;
    const syntax::Span last_span = last_field.ty.span().start;
    syntax::TokenStream last_validation =
        last_field_validator
            ? *last_field_validator
            : varule_detail::default_last_validation(
                  last_field_type, last_span,
                  utils::FieldInfo::new_for_field(last_field, fields.size() - 1).name_literal());
    syntax::Vector<utils::LayoutEntry> layout_entries;
    layout_entries.reserve(fields.size());
    for (const utils::FieldInfo& info : prefix) {
        layout_entries.push_back(utils::field_layout_entry(info, "ULE", {}, naming.name.has_value()));
    }
    syntax::Vector<std::string_view> own_names{input.ident.ident_name()};
    if (naming.name) own_names.push_back(naming.name->ident_name());
    layout_entries.push_back(naming.tail ? *naming.tail
                                         : utils::field_layout_entry(
                                               utils::FieldInfo::new_for_field(last_field, fields.size() - 1),
                                               "VarULE", own_names, naming.name.has_value()));

    return derive_impl_template.expand({
        {"size_const", varule_detail::size_const_ident(input.ident)},
        {"prefix_size", std::move(prefix_sizes)},
        {"name", input.ident},
        {"where_clause", input.generics.where_clause},
        {"last_offset", validators.last_offset},
        {"validators", std::move(validators.code)},
        {"last_validation", std::move(last_validation)},
        {"tail_ref", derive_impl_tail_ref.expand_spanned(last_span, {{"last_field_type", last_field_type}})},
        {"tail_from_bytes",
         derive_impl_tail_from_bytes.expand_spanned(last_span, {{"last_field_type", last_field_type}})},
        {"layout", utils::struct_layout(naming.name ? *naming.name : input.ident, layout_entries)},
        {"layout_impl", utils::varule_layout_impl(input.ident, input.generics.where_clause)},
    });
}

}  // namespace varule
