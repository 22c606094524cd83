// Writing the user's struct in the companion's layout: the sized fields'
// unaligned forms back to back at offsets known at compile time, then the
// unsized tail.
#include <utility>

#include "../syntax/template.h"
#include "make_varule.h"

namespace make_varule {

namespace encode_detail {

inline syntax::TokenStream sized_length(const utils::FieldInfo& info) {
    static const syntax::Template t(R"(::core::mem::size_of::<<#ty as tessom::ule::AsULE>::ULE>())");
    return t.expand({{"ty", info.field->ty.tokens}});
}

// The value is taken by value: sized fields are `AsULE`, hence `Copy`.
inline syntax::TokenStream write_sized_field(const utils::FieldInfo& info, const syntax::Token& prev,
                                             const syntax::Token& size) {
    static const syntax::Template t(R"(
        #[expect(clippy::indexing_slicing)]
        let out = &mut dst[#prev..#prev + #size];
        let unaligned = <#ty as tessom::ule::AsULE>::to_unaligned(self.#accessor);
        let unaligned_slice = &[unaligned];
        let src = <<#ty as tessom::ule::AsULE>::ULE as tessom::ule::ULE>::slice_as_bytes(unaligned_slice);
        out.copy_from_slice(src);
    )");
    return t.expand({{"prev", prev}, {"size", size}, {"ty", info.field->ty.tokens}, {"accessor", info.accessor}});
}

}  // namespace encode_detail

syntax::TokenStream make_encode_impl(const std::vector<utils::FieldInfo>& sized_fields,
                                     const UnsizedFields& unsized_fields, const syntax::Token& name,
                                     const syntax::Token& ule_name, const syntax::TokenStream& maybe_lt_bound) {
    std::vector<syntax::TokenStream> lengths;
    lengths.reserve(sized_fields.size());
    for (const utils::FieldInfo& info : sized_fields) lengths.push_back(encode_detail::sized_length(info));

    utils::PerFieldOffsets writes =
        utils::generate_per_field_offsets(sized_fields, true, encode_detail::write_sized_field);

    // The trait's methods are called by their full path: the trait is not in
    // scope in the user's module.
    static const syntax::Template t(R"(
        unsafe impl #maybe_lt_bound tessom::ule::EncodeAsVarULE<#ule_name> for #name #maybe_lt_bound {
            fn encode_var_ule_as_slices<__R>(&self, cb: impl ::core::ops::FnOnce(&[&[u8]]) -> __R) -> __R {
                ::core::unreachable!("other two methods implemented")
            }
            fn encode_var_ule_len(&self) -> usize {
                #( #lengths + )* #encode_len
            }
            fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
                ::core::debug_assert_eq!(
                    <Self as tessom::ule::EncodeAsVarULE<#ule_name>>::encode_var_ule_len(self),
                    dst.len()
                );
                #writes
                #[expect(clippy::indexing_slicing)]
                let out = &mut dst[#last_offset..];
                #encode_write
            }
        }
        unsafe impl #maybe_lt_bound tessom::ule::EncodeAsVarULE<#ule_name> for &'_ #name #maybe_lt_bound {
            fn encode_var_ule_as_slices<__R>(&self, cb: impl ::core::ops::FnOnce(&[&[u8]]) -> __R) -> __R {
                ::core::unreachable!("other two methods implemented")
            }
            fn encode_var_ule_len(&self) -> usize {
                <#name #maybe_lt_bound as tessom::ule::EncodeAsVarULE<#ule_name>>::encode_var_ule_len(*self)
            }
            fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
                <#name #maybe_lt_bound as tessom::ule::EncodeAsVarULE<#ule_name>>::encode_var_ule_write(*self, dst)
            }
        }
    )");
    return t.expand({{"maybe_lt_bound", maybe_lt_bound},
                     {"ule_name", ule_name},
                     {"name", name},
                     {"lengths", std::move(lengths)},
                     {"encode_len", unsized_fields.encode_len()},
                     {"writes", std::move(writes.code)},
                     {"last_offset", writes.last_offset},
                     {"encode_write", unsized_fields.encode_write(syntax::ident("out"))}});
}

}  // namespace make_varule
