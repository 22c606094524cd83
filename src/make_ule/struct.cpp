// #[make_ule] on a struct: a packed companion of the fields' unaligned
// forms, validated by derive(ULE) run on the generated struct itself.
#include <string>
#include <utility>

#include "../syntax/error.h"
#include "../syntax/optional.h"
#include "../syntax/parser.h"
#include "../syntax/template.h"
#include "../syntax/vector.h"
#include "../ule.h"
#include "make_ule.h"

namespace make_ule {

namespace struct_detail {

const syntax::Template companion_struct_template({"repr", "doc", "vis", "ule_name", "named_guard", "field_decls",
                                                  "tuple_guard", "semi"},
                                                 R"(
    #[repr(#repr)]
    #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[doc = #doc]
    #[allow(missing_docs)]
    #vis struct #ule_name #named_guard #field_decls #tuple_guard #semi
)");

// The guard goes before named fields and after tuple fields, as the
// grammar has it; the derives copy it onto their impls.
inline syntax::TokenStream companion_struct(const syntax::Token& name, const syntax::Token& ule_name,
                                            const syntax::Visibility& vis, const syntax::Fields& fields,
                                            const syntax::TokenStream& guard) {
    syntax::Vector<syntax::TokenStream> ule_fields = ule::make_ule_fields(utils::FieldInfo::make_list(fields.fields));
    std::string doc = syntax::runtime_doc_link("ULE", "ule::ULE") + " type for [`" + std::string(name.text) + "`]" +
                      utils::ule_companion_doc(name, ule_name);
    const bool tuple = fields.kind == syntax::Fields::Kind::Tuple;
    return companion_struct_template.expand({{"repr", utils::repr_for(fields)},
                                             {"doc", syntax::literal(syntax::string_literal(doc))},
                                             {"vis", vis.tokens},
                                             {"ule_name", ule_name},
                                             {"named_guard", tuple ? syntax::TokenStream() : guard},
                                             {"field_decls", utils::wrap_field_inits(ule_fields, fields)},
                                             {"tuple_guard", tuple ? guard : syntax::TokenStream()},
                                             {"semi", utils::semi_for(fields)}});
}

const syntax::Template to_unaligned_part_convert({"ty"}, R"(<#ty as tessom::ule::AsULE>::to_unaligned)");

const syntax::Template to_unaligned_part_template({"cfg", "setter", "convert", "accessor"}, R"(
    #cfg #setter #convert(self.#accessor)
)");

// `setter` is `name:` for a named field and nothing for a tuple field, and
// `accessor` the name or the position, so one template serves both kinds.
// A field of a struct expression may carry `#[cfg]`, which a conditional
// field needs; tuple structs cannot have one (checked before).
inline syntax::TokenStream to_unaligned_part(const utils::FieldInfo& info) {
    return to_unaligned_part_template.expand(
        {{"cfg", info.cfg()},
         {"setter", info.setter()},
         {"convert", to_unaligned_part_convert.expand_spanned(info.type_span(), {{"ty", info.field->ty.tokens}})},
         {"accessor", info.accessor}});
}

const syntax::Template from_unaligned_part_convert({"ty"}, R"(<#ty as tessom::ule::AsULE>::from_unaligned)");

const syntax::Template from_unaligned_part_template({"cfg", "setter", "convert", "accessor"}, R"(
    #cfg #setter #convert(__tessom_unaligned.#accessor)
)");

inline syntax::TokenStream from_unaligned_part(const utils::FieldInfo& info) {
    return from_unaligned_part_template.expand(
        {{"cfg", info.cfg()},
         {"setter", info.setter()},
         {"convert", from_unaligned_part_convert.expand_spanned(info.type_span(), {{"ty", info.field->ty.tokens}})},
         {"accessor", info.accessor}});
}

const syntax::Template as_ule_impl_template({"name", "guard", "ule_name", "to_unaligned_body", "from_unaligned_body"},
                                            R"(
    impl tessom::ule::AsULE for #name #guard {
        type ULE = #ule_name;
        fn to_unaligned(self) -> Self::ULE {
            #ule_name #to_unaligned_body
        }
        fn from_unaligned(__tessom_unaligned: Self::ULE) -> Self {
            Self #from_unaligned_body
        }
    }
)");

inline syntax::TokenStream as_ule_impl(const syntax::Token& name, const syntax::Token& ule_name,
                                       const syntax::TokenStream& guard, syntax::TokenStream to_unaligned_body,
                                       syntax::TokenStream from_unaligned_body) {
    return as_ule_impl_template.expand({{"name", name},
                                        {"ule_name", ule_name},
                                        {"guard", guard},
                                        {"to_unaligned_body", std::move(to_unaligned_body)},
                                        {"from_unaligned_body", std::move(from_unaligned_body)}});
}

const syntax::Template ordering_impls_template({"ule_name", "guard", "name"}, R"(
    impl ::core::cmp::PartialOrd for #ule_name #guard {
        fn partial_cmp(&self, __tessom_other: &Self) -> ::core::option::Option<::core::cmp::Ordering> {
            ::core::option::Option::Some(<Self as ::core::cmp::Ord>::cmp(self, __tessom_other))
        }
    }
    impl ::core::cmp::Ord for #ule_name #guard {
        fn cmp(&self, __tessom_other: &Self) -> ::core::cmp::Ordering {
            let __tessom_this = <#name as tessom::ule::AsULE>::from_unaligned(*self);
            let __tessom_other = <#name as tessom::ule::AsULE>::from_unaligned(*__tessom_other);
            <#name as ::core::cmp::Ord>::cmp(&__tessom_this, &__tessom_other)
        }
    }
)");

inline syntax::TokenStream ordering_impls(const syntax::Token& name, const syntax::Token& ule_name,
                                          const syntax::TokenStream& guard) {
    return ordering_impls_template.expand({{"name", name}, {"ule_name", ule_name}, {"guard", guard}});
}

const syntax::Template hash_impl_template({"ule_name", "guard"}, R"(
    #[expect(clippy::derive_hash_xor_eq)]
    impl ::core::hash::Hash for #ule_name #guard {
        fn hash<__TessomH>(&self, __tessom_state: &mut __TessomH) where __TessomH: ::core::hash::Hasher {
            ::core::hash::Hasher::write(__tessom_state, <#ule_name as tessom::ule::ULE>::slice_as_bytes(&[*self]));
        }
    }
)");

inline syntax::TokenStream hash_impl(const syntax::Token& ule_name, const syntax::TokenStream& guard) {
    return hash_impl_template.expand({{"ule_name", ule_name}, {"guard", guard}});
}

const syntax::Template output_template({"as_ule_impl", "ule_struct", "derived", "ordering_impls", "hash_impl",
                                        "checks"},
                                       R"(
    #as_ule_impl
    #ule_struct
    #derived
    #ordering_impls
    #hash_impl
    #checks
)");

inline syntax::TokenStream output(syntax::TokenStream as_ule_impl, syntax::TokenStream ule_struct,
                                  syntax::TokenStream derived, syntax::TokenStream ordering_impls,
                                  syntax::TokenStream hash_impl, syntax::TokenStream checks) {
    return output_template.expand({{"as_ule_impl", std::move(as_ule_impl)},
                                   {"ule_struct", std::move(ule_struct)},
                                   {"derived", std::move(derived)},
                                   {"ordering_impls", std::move(ordering_impls)},
                                   {"hash_impl", std::move(hash_impl)},
                                   {"checks", std::move(checks)}});
}

const syntax::Template zero_size_refusal_template({"predicates", "error"}, R"(
    #[cfg(not(any(#(#predicates),*)))]
    #error
)");

// A ULE type is never zero-sized: its validator and every slice of it divide
// by its size. When every field is conditional, the configuration in which
// none is compiled in is refused, at the first condition; any other is fine.
inline syntax::TokenStream zero_size_refusal(const syntax::Vector<syntax::Field>& fields) {
    syntax::Vector<syntax::TokenStream> predicates;
    for (const syntax::Field& field : fields) {
        syntax::Optional<syntax::TokenStream> predicate = utils::cfg_predicate(field.attrs);
        if (!predicate) return {};
        predicates.push_back(std::move(*predicate));
    }
    const syntax::Error error = syntax::error_at(
        utils::first_cfg_attribute(fields.front().attrs)->span(),
        "#[make_ule] cannot make a zero-sized companion: every field of the struct is compiled out here, and a ULE "
        "type must have at least one byte");
    return zero_size_refusal_template.expand({{"predicates", std::move(predicates)}, {"error", syntax::render(error)}});
}

}  // namespace struct_detail

syntax::Result<syntax::TokenStream> make_ule_struct_impl(const syntax::Token& name, const syntax::Token& ule_name,
                                         const syntax::Item& input, const syntax::Fields& struct_data,
                                         const utils::TessomAttrs& attrs, bool for_docs) {
    if (struct_data.empty()) {
        return syntax::error_at(input.span(), "#[make_ule] must be applied to a non-empty struct");
    }
    // A tuple field compiled out renumbers the fields after it, which no
    // conversion written before cfg-stripping could follow.
    if (struct_data.kind == syntax::Fields::Kind::Tuple) {
        for (const syntax::Field& field : struct_data.fields) {
            if (const syntax::Attribute* attr = utils::first_cfg_attribute(field.attrs)) {
                return syntax::error_at(attr->span(),
                                        "#[make_ule] does not support #[cfg] on the fields of a tuple struct");
            }
        }
    }

    const syntax::Vector<utils::FieldInfo> fields = utils::FieldInfo::make_list(struct_data.fields);
    const syntax::TokenStream bound = as_ule_bound();
    const syntax::TokenStream guard = for_docs ? syntax::TokenStream() : item_guard(name, fields);
    syntax::TokenStream companion = struct_detail::companion_struct(name, ule_name, input.vis, struct_data, guard);
    // Each field type is wrapped in `<T as AsULE>::ULE`, one level deeper
    // than the user wrote it: a type right at the nesting limit, accepted in
    // the user's item, must still parse here. The companion nests no deeper
    // than the item did plus one, so the larger limit costs no stack. A type
    // that parses alone may still not parse in that position (a bare
    // `A + B` before `as`): that is the user's type at fault, reported at it.
    syntax::Result<syntax::Item> ule_struct = syntax::parse_item(companion.view(), syntax::deep_nesting_depth + 1);
    if (!ule_struct) return ule_struct.take_error();
    // The companion is built to pass derive(ULE)'s checks. It is zero-sized
    // only when every field is compiled out, which `zero_size_refusal`
    // reports; a companion with a field that always stays has a guard.
    syntax::Result<syntax::TokenStream> derived = ule::derive_impl(ule_struct.value(), true, utils::LayoutNaming{name, {}});
    if (!derived) return derived.take_error();

    syntax::Vector<syntax::TokenStream> to_unaligned_parts;
    syntax::Vector<syntax::TokenStream> from_unaligned_parts;
    for (const utils::FieldInfo& info : fields) {
        to_unaligned_parts.push_back(struct_detail::to_unaligned_part(info));
        from_unaligned_parts.push_back(struct_detail::from_unaligned_part(info));
    }
    syntax::TokenStream as_ule =
        struct_detail::as_ule_impl(name, ule_name, guard, utils::wrap_field_inits(to_unaligned_parts, struct_data),
                                   utils::wrap_field_inits(from_unaligned_parts, struct_data));

    syntax::TokenStream ordering =
        attrs.skip_ord
            ? syntax::TokenStream()
            : struct_detail::ordering_impls(
                  name, ule_name, for_docs ? guard : utils::guard_with(guard, name, utils::TypeBound::Ord));
    syntax::TokenStream hash = attrs.derive_hash
                                   ? struct_detail::hash_impl(ule_name, guard)
                                   : syntax::TokenStream();
    syntax::TokenStream checks;
    if (!for_docs) {
        checks = struct_detail::zero_size_refusal(struct_data.fields);
        checks.append(utils::bound_checks(fields, bound));
    }
    return struct_detail::output(std::move(as_ule), ule_struct.value().to_tokens(), std::move(derived.value()),
                                 std::move(ordering), std::move(hash), std::move(checks));
}

}  // namespace make_ule
