// Writing the user's struct in the companion's layout: the sized fields'
// unaligned forms back to back at offsets known at compile time, then the
// unsized tail. Both are written straight into the caller's memory, which
// need not be initialized: every byte is covered, the sized fields' ranges
// end to end and the tail's writer filling the rest.
#include <utility>

#include "../syntax/template.h"
#include "make_varule.h"

namespace make_varule {

namespace encode_detail {

// Generates the EncodeAsVarULE impls for the struct and for a reference to it. make_encode_impl
// walks the sized fields twice, once for their lengths and once for the code that writes them, and
// asks UnsizedFields for the tail's length and write expressions. Lengths and writes must describe
// the same layout, because a caller sizes the buffer with one method and fills it with another.
const syntax::Template sized_length_ule_ty({"ty"}, R"(<#ty as tessom::ule::AsULE>::ULE)");

// A field compiled out counts 0 bytes. Its length is a block then, which
// must not start a statement: the template puts each length in parentheses.
inline syntax::TokenStream sized_length(const utils::FieldInfo& info) {
    return utils::cfg_size_of(info.field->attrs,
                              sized_length_ule_ty.expand_spanned(info.type_span(), {{"ty", info.field->ty.tokens}}),
                              info.type_span());
}

const syntax::Template write_sized_field_to_unaligned({"ty"}, R"(<#ty as tessom::ule::AsULE>::to_unaligned)");

// The inner path picks the field's unaligned type and the outer one that type's ULE impl. It stops
// before the argument list, which the write template supplies.
const syntax::Template write_sized_field_as_bytes(
    {"ty"}, R"(<<#ty as tessom::ule::AsULE>::ULE as tessom::ule::ULE>::slice_as_bytes)");

const syntax::Template write_sized_field_template({"prev", "size", "to_unaligned", "accessor", "as_bytes"}, R"(
    #[expect(clippy::indexing_slicing)]
    let __tessom_out = &mut __tessom_dst[#prev..#prev + #size];
    let __tessom_unaligned = #to_unaligned(self.#accessor);
    let __tessom_unaligned_slice = &[__tessom_unaligned];
    let __tessom_src = #as_bytes(__tessom_unaligned_slice);
    tessom::ule::copy_to_uninit(__tessom_out, __tessom_src);
)");

// The value is taken by value: sized fields are `AsULE`, hence `Copy`.
inline syntax::TokenStream write_sized_field(const utils::FieldInfo& info, const syntax::Token& prev,
                                             const syntax::Token& size) {
    // Both conversions are expanded with the span of the field's type, so a type that lacks AsULE
    // is reported where the user wrote it.
    const syntax::TokenStream& ty = info.field->ty.tokens;
    return write_sized_field_template.expand(
        {{"prev", prev},
         {"size", size},
         {"to_unaligned", write_sized_field_to_unaligned.expand_spanned(info.type_span(), {{"ty", ty}})},
         {"as_bytes", write_sized_field_as_bytes.expand_spanned(info.type_span(), {{"ty", ty}})},
         {"accessor", info.accessor}});
}

}  // namespace encode_detail

// A tail too large for its index format panics in the runtime; the methods
// that reach it are `#[track_caller]`, so that the panic names the line
// that encodes the value rather than the struct's `#[make_varule]`.
const syntax::Template make_encode_impl_template({"maybe_lt_bound", "ule_name", "name", "guard", "lengths",
                                                  "encode_len", "try_encode_len", "writes", "last_offset",
                                                  "encode_write"},
                                                 R"(
    unsafe impl #maybe_lt_bound tessom::ule::EncodeAsVarULE<#ule_name> for #name #maybe_lt_bound #guard {
        fn encode_var_ule_as_slices<__TessomR>(
            &self,
            __tessom_cb: impl ::core::ops::FnOnce(&[&[::core::primitive::u8]]) -> __TessomR,
        ) -> __TessomR {
            ::core::unreachable!("other two methods implemented")
        }
        #[track_caller]
        fn encode_var_ule_len(&self) -> ::core::primitive::usize {
            #( (#lengths) + )* #encode_len
        }
        fn try_encode_var_ule_len(&self)
            -> ::core::result::Result<::core::primitive::usize, tessom::vecs::IndexOverflowError> {
            let __tessom_tail_len: ::core::primitive::usize = #try_encode_len;
            ::core::result::Result::Ok(#( (#lengths) + )* __tessom_tail_len)
        }
        #[track_caller]
        fn encode_var_ule_write(&self, __tessom_dst: &mut [::core::primitive::u8]) {
            tessom::ule::write_through_uninit::<#ule_name, Self>(self, __tessom_dst)
        }
        #[track_caller]
        fn encode_var_ule_write_uninit(
            &self,
            mut __tessom_dst: &mut [::core::mem::MaybeUninit<::core::primitive::u8>],
        ) {
            ::core::debug_assert_eq!(
                <Self as tessom::ule::EncodeAsVarULE<#ule_name>>::encode_var_ule_len(self),
                __tessom_dst.len()
            );
            #writes
            #[expect(clippy::indexing_slicing)]
            let __tessom_out = &mut __tessom_dst[#last_offset..];
            #encode_write
        }
    }
    unsafe impl #maybe_lt_bound tessom::ule::EncodeAsVarULE<#ule_name> for &'_ #name #maybe_lt_bound #guard {
        fn encode_var_ule_as_slices<__TessomR>(
            &self,
            __tessom_cb: impl ::core::ops::FnOnce(&[&[::core::primitive::u8]]) -> __TessomR,
        ) -> __TessomR {
            ::core::unreachable!("other two methods implemented")
        }
        #[track_caller]
        fn encode_var_ule_len(&self) -> ::core::primitive::usize {
            <#name #maybe_lt_bound as tessom::ule::EncodeAsVarULE<#ule_name>>::encode_var_ule_len(*self)
        }
        fn try_encode_var_ule_len(&self)
            -> ::core::result::Result<::core::primitive::usize, tessom::vecs::IndexOverflowError> {
            <#name #maybe_lt_bound as tessom::ule::EncodeAsVarULE<#ule_name>>::try_encode_var_ule_len(*self)
        }
        #[track_caller]
        fn encode_var_ule_write(&self, mut __tessom_dst: &mut [::core::primitive::u8]) {
            <#name #maybe_lt_bound as tessom::ule::EncodeAsVarULE<#ule_name>>::encode_var_ule_write(*self, __tessom_dst)
        }
        #[track_caller]
        fn encode_var_ule_write_uninit(
            &self,
            __tessom_dst: &mut [::core::mem::MaybeUninit<::core::primitive::u8>],
        ) {
            <#name #maybe_lt_bound as tessom::ule::EncodeAsVarULE<#ule_name>>::encode_var_ule_write_uninit(
                *self,
                __tessom_dst,
            )
        }
    }
)");

syntax::TokenStream make_encode_impl(const syntax::Vector<utils::FieldInfo>& sized_fields,
                                     const UnsizedFields& unsized_fields, const syntax::Token& name,
                                     const syntax::Token& ule_name, const syntax::TokenStream& maybe_lt_bound,
                                     const syntax::TokenStream& guard) {
    syntax::Vector<syntax::TokenStream> lengths;
    lengths.reserve(sized_fields.size());
    for (const utils::FieldInfo& info : sized_fields) lengths.push_back(encode_detail::sized_length(info));

    utils::PerFieldOffsets writes =
        utils::generate_per_field_offsets(sized_fields, true, encode_detail::write_sized_field);

    // The trait's methods are called by their full path: the trait is not in
    // scope in the user's module.
    return make_encode_impl_template.expand(
        {{"maybe_lt_bound", maybe_lt_bound},
         {"guard", guard},
         {"ule_name", ule_name},
         {"name", name},
         {"lengths", std::move(lengths)},
         {"encode_len", unsized_fields.encode_len()},
         {"try_encode_len", unsized_fields.try_encode_len()},
         {"writes", std::move(writes.code)},
         {"last_offset", writes.last_offset},
         {"encode_write", unsized_fields.encode_write(syntax::ident("__tessom_out"))}});
}

}  // namespace make_varule
