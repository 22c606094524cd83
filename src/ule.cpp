// derive(ULE): a byte validator for a struct whose fields follow each other
// without gaps.
#include "ule.h"

#include <utility>

#include "syntax/error.h"
#include "syntax/optional.h"
#include "syntax/template.h"

namespace ule {

namespace ule_detail {

// The first failed check, in the order users see them reported.
syntax::Optional<syntax::Error> check_input(const syntax::Item& input) {
    if (!utils::ReprInfo::compute(input.attrs).cpacked_or_transparent()) {
        return syntax::error_at(input.span(),
                                "derive(ULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type");
    }
    const syntax::Generics& generics = input.generics;
    if (generics.has_type_params() || generics.has_lifetime_params() || generics.has_const_params()) {
        return syntax::error_at(generics.params_span(), "derive(ULE) must be applied to a struct without any generics");
    }
    if (input.kind != syntax::Item::Kind::Struct) {
        return syntax::error_at(input.span(), "derive(ULE) must be applied to a struct");
    }
    if (input.fields.empty()) {
        return syntax::error_at(input.span(), "derive(ULE) must be applied to a non-empty struct");
    }
    return syntax::nullopt;
}

const syntax::Template field_validator_validate({"field_type"}, R"(<#field_type as tessom::ule::ULE>::validate_bytes)");

// A refused field is named in the error on the way out, out of line: the
// check that passes pays nothing for it.
const syntax::Template field_validator_template({"prev_offset", "size_ident", "validate", "field_name"}, R"(
    if let ::core::option::Option::Some(__tessom_bytes) =
        __tessom_bytes_one.get(#prev_offset..#prev_offset + #size_ident)
    {
        #validate(__tessom_bytes).map_err(|__tessom_error| __tessom_error.in_field::<Self>(#field_name))?;
    } else {
        return ::core::result::Result::Err(tessom::ule::UleError::parse::<Self>());
    }
)");

// Only the call that names the field's type carries its span: the locals
// around it stay at the call site, where they were declared.
syntax::TokenStream field_validator(const utils::FieldInfo& info, const syntax::Token& prev_offset,
                                    const syntax::Token& size_ident) {
    return field_validator_template.expand(
        {{"prev_offset", prev_offset},
         {"size_ident", size_ident},
         {"field_name", info.name_literal()},
         {"validate",
          field_validator_validate.expand_spanned(info.type_span(), {{"field_type", info.field->ty.tokens}})}});
}

}  // namespace ule_detail

// A ULE type has at least one byte: the validator below and every slice of
// the type divide by its size. The size is only known to the compiler, so
// the check is a constant assertion, at the struct. The one inside the impl
// holds under its where-clause but is evaluated only when code is generated;
// the free one is seen by `cargo check` too, and is left out when there is
// a where-clause, because naming the type outside it would report a bound
// the companion's guard keeps quiet.
const syntax::Template nonzero_size_assertion({"name"}, R"(
    ::core::assert!(
        ::core::mem::size_of::<#name>() != 0,
        "derive(ULE) cannot be applied to a zero-sized struct: a ULE type must have at least one byte"
    );
)");

const syntax::Template nonzero_size_item_template({"assertion"}, R"(
    const _: () = { #assertion };
)");

const syntax::Template derive_impl_template({"nonzero_size_item", "name", "where_clause", "assertion", "validators",
                                             "last_offset", "layout"},
                                            R"(
    unsafe impl tessom::ule::ULE for #name #where_clause {
        const __TESSOM_LAYOUT_PARTS: &'static [&'static ::core::primitive::str] = #layout;
        #[inline]
        fn validate_bytes(__tessom_bytes_all: &[::core::primitive::u8]) -> ::core::result::Result<(), tessom::ule::UleError> {
            let __tessom_size: ::core::primitive::usize = const {
                #assertion
                ::core::mem::size_of::<#name>()
            };
            #[expect(clippy::modulo_one)]
            if __tessom_bytes_all.len() % __tessom_size != 0 {
                return ::core::result::Result::Err(tessom::ule::UleError::length::<Self>(__tessom_bytes_all.len()));
            }
            #[expect(clippy::indexing_slicing)]
            for __tessom_bytes_one in __tessom_bytes_all.chunks_exact(__tessom_size) {
                #validators
                ::core::debug_assert_eq!(#last_offset, __tessom_size);
            }
            ::core::result::Result::Ok(())
        }
    }
    #nonzero_size_item
)");

syntax::Result<syntax::TokenStream> derive_impl(const syntax::Item& input, bool zero_size_checked,
                                                const utils::LayoutNaming& naming) {
    if (auto error = ule_detail::check_input(input)) return std::move(*error);

    auto fields = utils::FieldInfo::make_list(input.fields.fields);
    auto validators = generate_ule_validators(fields);
    syntax::Vector<utils::LayoutEntry> layout_entries;
    layout_entries.reserve(fields.size());
    for (const utils::FieldInfo& info : fields) layout_entries.push_back(utils::field_layout_entry(info, "ULE", {}, naming.name.has_value()));

    syntax::TokenStream assertion = nonzero_size_assertion.expand_spanned(input.ident.span, {{"name", input.ident}});
    syntax::TokenStream nonzero_size_item;
    if (!zero_size_checked && input.generics.where_clause.empty()) {
        nonzero_size_item = nonzero_size_item_template.expand({{"assertion", assertion}});
    }
    return derive_impl_template.expand({
        {"nonzero_size_item", std::move(nonzero_size_item)},
        {"name", input.ident},
        {"where_clause", input.generics.where_clause},
        {"assertion", std::move(assertion)},
        {"validators", std::move(validators.code)},
        {"last_offset", validators.last_offset},
        {"layout", utils::struct_layout(naming.name ? *naming.name : input.ident, layout_entries)},
    });
}

utils::PerFieldOffsets generate_ule_validators(const syntax::Vector<utils::FieldInfo>& fields) {
    return utils::generate_per_field_offsets(fields, false, ule_detail::field_validator);
}

const syntax::Template make_ule_fields_ule_type({"field_type"}, R"(<#field_type as tessom::ule::AsULE>::ULE)");

const syntax::Template make_ule_fields_template({"cfg", "vis", "setter", "ule_type"}, R"(#cfg #vis #setter #ule_type)");

syntax::Vector<syntax::TokenStream> make_ule_fields(const syntax::Vector<utils::FieldInfo>& fields) {
    syntax::Vector<syntax::TokenStream> decls;
    decls.reserve(fields.size());
    for (const utils::FieldInfo& info : fields) {
        decls.push_back(make_ule_fields_template.expand({
            {"cfg", info.cfg()},
            {"vis", info.field->vis.tokens},
            {"setter", info.setter()},
            {"ule_type",
             make_ule_fields_ule_type.expand_spanned(info.type_span(), {{"field_type", info.field->ty.tokens}})},
        }));
    }
    return decls;
}

}  // namespace ule
