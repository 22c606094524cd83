// Rebuilding the user's struct from a reference to its companion, borrowing
// the unsized data instead of copying it. Only possible when every unsized
// field borrows and the struct has a lifetime to borrow for.
#include <string>
#include <utility>

#include "../syntax/error.h"
#include "../syntax/template.h"
#include "make_varule.h"

namespace make_varule {

namespace conversions_detail {

// Builds the impl that turns a companion reference into the user's struct, and a standard From
// impl that forwards to it. make_tf_and_from_impl gathers one initializer per sized field, lets
// UnsizedFields append those for the tail, and wraps the list in the form the struct's fields call
// for. The result is an empty stream when the unsized fields do not support the conversion.
const syntax::Template sized_init_convert({"ty"}, R"(<#ty as tessom::ule::AsULE>::from_unaligned)");

// A named field `a: u16` becomes `a: <u16 as
// tessom::ule::AsULE>::from_unaligned(__tessom_other.a)`, and a tuple field drops the `a:`. The
// field is read by value through a shared reference, which Rust accepts because its unaligned form
// is Copy.
const syntax::Template sized_init_template({"cfg", "setter", "convert", "accessor"}, R"(
    #cfg #setter #convert(__tessom_other.#accessor)
)");

inline syntax::TokenStream sized_init(const utils::FieldInfo& info) {
    return sized_init_template.expand(
        {{"cfg", info.cfg()},
         {"setter", info.setter()},
         {"convert", sized_init_convert.expand_spanned(info.type_span(), {{"ty", info.field->ty.tokens}})},
         {"accessor", info.accessor}});
}

const syntax::Template from_impl_template({"lt", "ule_name", "name", "guard"}, R"(
    impl<#lt> ::core::convert::From<&#lt #ule_name> for #name<#lt> #guard {
        fn from(__tessom_other: &#lt #ule_name) -> Self {
            <Self as tessom::__tessom_internal_reexport::TessomFrom<#lt, #ule_name>>::tessom_from(__tessom_other)
        }
    }
)");

inline syntax::TokenStream from_impl(const syntax::Token& name, const syntax::Token& ule_name,
                                     const syntax::TokenStream& lt, const syntax::TokenStream& guard) {
    return from_impl_template.expand({{"lt", lt}, {"ule_name", ule_name}, {"name", name}, {"guard", guard}});
}

// The conversions back borrow every unsized field from the companion; the
// help names the first field that would, as the user wrote it.
inline std::string no_lifetime_message(const UnsizedFields& unsized_fields) {
    const UnsizedField& first = unsized_fields.fields.front();
    std::string field = utils::type_text(first.field.field->ty.tokens.view());
    if (first.field.field->ident) field = syntax::concat(first.field.field->ident->ident_name(), ": ", field);
    return utils::with_help(
        utils::with_note("Can only generate TessomFrom impls for types with lifetimes",
                         syntax::concat("its unsized fields all borrow (as `", field,
                                        "` does), so the companion converts back into the struct without "
                                        "copying, lending its bytes for a lifetime that the struct must declare")),
        "give the struct a lifetime and borrow for it (`struct Name<'a>` with `&'a str` or `Cow<'a, str>`), or use "
        "an owning form such as `String` or `Box<str>`, or go without the conversions back and the ordering "
        "that goes through them: #[tessom::skip_derive(From, Ord)]");
}

}  // namespace conversions_detail

// The same lifetime is on the companion reference and on the struct, so the rebuilt value cannot
// outlive the bytes it borrows. `#name<#lt>` fits a struct whose single parameter is that
// lifetime.
const syntax::Template make_tf_and_from_impl_template({"lt", "ule_name", "name", "guard", "field_inits", "maybe_from"},
                                                      R"(
    impl<#lt> tessom::__tessom_internal_reexport::TessomFrom<#lt, #ule_name> for #name<#lt> #guard {
        fn tessom_from(__tessom_other: &#lt #ule_name) -> Self {
            Self #field_inits
        }
    }
    #maybe_from
)");

syntax::Result<syntax::TokenStream> make_tf_and_from_impl(const syntax::Vector<utils::FieldInfo>& sized_fields,
                                                          const UnsizedFields& unsized_fields,
                                                          const syntax::Fields& fields, const syntax::Token& name,
                                                          const syntax::Token& ule_name,
                                                          const syntax::Optional<syntax::TokenStream>& lt,
                                                          syntax::SpanRange input_span, bool skip_from,
                                                          const syntax::TokenStream& guard) {
    if (!unsized_fields.has_tf()) return syntax::TokenStream();
    if (!lt) {
        // There is nothing to borrow for: turning the conversion to the
        // struct off turns off the one it stands on too.
        if (skip_from) return syntax::TokenStream();
        return syntax::error_at(input_span, conversions_detail::no_lifetime_message(unsized_fields));
    }

    syntax::Vector<syntax::TokenStream> inits;
    inits.reserve(sized_fields.size() + unsized_fields.fields.size());
    for (const utils::FieldInfo& info : sized_fields) inits.push_back(conversions_detail::sized_init(info));
    unsized_fields.push_tf_setters(*lt, inits);

    syntax::TokenStream maybe_from = skip_from ? syntax::TokenStream() : conversions_detail::from_impl(name, ule_name, *lt, guard);
    return make_tf_and_from_impl_template.expand({{"lt", *lt},
                                                  {"guard", guard},
                                                  {"ule_name", ule_name},
                                                  {"name", name},
                                                  {"field_inits", utils::wrap_field_inits(inits, fields)},
                                                  {"maybe_from", std::move(maybe_from)}});
}

}  // namespace make_varule
