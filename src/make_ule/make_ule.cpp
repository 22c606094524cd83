// #[make_ule(Name)]: checks the item, strips its helper attributes, and
// wraps the struct or enum body with the pieces both kinds share.
#include "make_ule.h"

#include <utility>

#include "../syntax/error.h"
#include "../syntax/template.h"

namespace make_ule {

namespace driver_detail {

// Turns a struct or enum into the token stream that replaces it: the item itself, its generated
// companion body, an optional Debug impl and map impl, and compile-time checks. make_ule_impl
// drives this: it refuses generics, takes the helper attributes, lets the struct or enum generator
// build the body, then computes one guard for the optional impls. The functions in driver_detail
// fill templates and decide little themselves. Attributes must be extracted before the item is
// printed, because the item is emitted again next to the generated code.
const syntax::Template map_kv_impl_template({"name", "guard", "ule_name"}, R"(
    impl<'a> tessom::maps::TessomMapKV<'a> for #name #guard {
        type Container = tessom::Tessom<'a, #name>;
        type Slice = tessom::TessomSlice<#name>;
        type GetType = #ule_name;
        type OwnedType = #name;
    }
)");

inline syntax::TokenStream map_kv_impl(const syntax::Token& name, const syntax::Token& ule_name,
                                       const syntax::TokenStream& guard) {
    return map_kv_impl_template.expand({{"name", name}, {"ule_name", ule_name}, {"guard", guard}});
}

// Debug goes through the item: the companion is copied out with `*self`, converted back by
// from_unaligned and printed by the item's own impl. This relies on the companion being Copy.
const syntax::Template debug_impl_template({"ule_name", "guard", "name"}, R"(
    impl ::core::fmt::Debug for #ule_name #guard {
        fn fmt(&self, __tessom_f: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
            let __tessom_this = <#name as tessom::ule::AsULE>::from_unaligned(*self);
            <#name as ::core::fmt::Debug>::fmt(&__tessom_this, __tessom_f)
        }
    }
)");

inline syntax::TokenStream debug_impl(const syntax::Token& name, const syntax::Token& ule_name,
                                      const syntax::TokenStream& guard) {
    return debug_impl_template.expand({{"name", name}, {"ule_name", ule_name}, {"guard", guard}});
}

// A stream left empty for maybe_debug or maybe_kv expands to nothing, so output needs no separate
// case for a piece that was skipped.
const syntax::Template output_template({"input", "body", "maybe_debug", "maybe_kv", "item_checks"}, R"(
    #input
    #body
    #maybe_debug
    #maybe_kv
    #item_checks
)");

// For an item Foo this gives a call such as `__tessom_converts::<Foo>();`. The called function is
// empty; naming it with Foo is what makes rustc prove the bound.
const syntax::Template item_check_template({"function", "name"}, R"(#function::<#name>();)");

// The closure is turned into a fn pointer in an unnamed const and is not called. Type checking its
// body is enough to test the bounds, so the checks cost nothing at run time.
const syntax::Template item_checks_template({"checks"}, R"(
    const _: fn() = || {
        fn __tessom_converts<__TessomT: tessom::requirements::ConvertsByValue>() {}
        fn __tessom_orders<__TessomT: ?::core::marker::Sized + tessom::requirements::OrdersCompanion>() {}
        fn __tessom_prints<__TessomT: ?::core::marker::Sized + tessom::requirements::PrintsCompanion>() {}
        #(#checks)*
    };
)");

// What the companion needs of the item itself, each checked once and
// reported at the item's name; the impls that need it are guarded by it.
// A struct's ordering goes through its `Ord`, an enum's compares the bytes.
inline syntax::TokenStream item_checks(const syntax::Item& input, const utils::TessomAttrs& attrs) {
    const syntax::Span at = input.ident.span;
    syntax::Vector<syntax::TokenStream> checks;
    auto check = [&](const char* function) {
        checks.push_back(item_check_template.expand_spanned(at, {{"function", syntax::ident(function)},
                                                                 {"name", input.ident}}));
    };
    check("__tessom_converts");
    if (input.kind == syntax::Item::Kind::Struct && !attrs.skip_ord) check("__tessom_orders");
    if (attrs.derive_debug) check("__tessom_prints");
    return item_checks_template.expand({{"checks", std::move(checks)}});
}

inline syntax::TokenStream output(const syntax::Item& input, syntax::TokenStream body, syntax::TokenStream maybe_debug,
                                  syntax::TokenStream maybe_kv, syntax::TokenStream item_checks) {
    return output_template.expand({{"input", input.to_tokens()},
                                   {"body", std::move(body)},
                                   {"maybe_debug", std::move(maybe_debug)},
                                   {"maybe_kv", std::move(maybe_kv)},
                                   {"item_checks", std::move(item_checks)}});
}

}  // namespace driver_detail

const syntax::Template as_ule_bound_template({}, R"(tessom::ule::AsULE)");

syntax::TokenStream as_ule_bound() {
    return as_ule_bound_template.expand({});
}

// The item has no generics, and rustc rejects a false where clause that involves none right at the
// impl. The `for<'__tessom>` binder avoids that, so an unmet predicate makes the impl not apply
// instead of adding another error.
const syntax::Template item_guard_predicates({"ty"}, R"(
    for<'__tessom> #ty: tessom::ule::AsULE,
    for<'__tessom> <#ty as tessom::ule::AsULE>::ULE: ::core::cmp::Eq
)");

// The companion derives `PartialEq` and `Eq`, which compare its fields.
syntax::TokenStream item_guard(const syntax::Token& name, const syntax::Vector<utils::FieldInfo>& fields) {
    syntax::TokenStream guard = utils::guard_where_clause(fields, [](const utils::FieldInfo& info) {
        return item_guard_predicates.expand_spanned(info.type_span(), {{"ty", info.field->ty.tokens}});
    });
    return utils::guard_with(guard, name, utils::TypeBound::Copy);
}

syntax::TokenStream item_guard(const syntax::Item& input) {
    // An enum has no field types to constrain, so its guard starts empty and gains just the item's
    // Copy bound.
    if (input.kind != syntax::Item::Kind::Struct) return utils::guard_with({}, input.ident, utils::TypeBound::Copy);
    return item_guard(input.ident, utils::FieldInfo::make_list(input.fields.fields));
}

syntax::Output make_ule_impl(syntax::Token ule_name, syntax::Item input) {
    // A refused item stays, so that nothing else fails for want of it.
    auto refused = [&input](syntax::Error error) { return utils::refused_item(input, std::move(error)); };
    const syntax::Generics& generics = input.generics;
    if (generics.has_type_params() || generics.has_lifetime_params() || generics.has_const_params()) {
        return refused(
            syntax::error_at(generics.params_span(), "#[make_ule] must be applied to a struct without any generics"));
    }

    // The refusal of Serialize/Deserialize points at the item as the user
    // wrote it, helper attributes included.
    syntax::SpanRange item_span = input.span();
    syntax::Result<utils::TessomAttrs> extracted = utils::extract_attributes_common(input.attrs, item_span, false);
    if (!extracted) return refused(extracted.take_error());
    const utils::TessomAttrs& attrs = extracted.value();

    const syntax::Token& name = input.ident;
    if (input.kind == syntax::Item::Kind::Union) {
        return refused(syntax::error_at(input.span(), "#[make_ule] must be applied to a struct"));
    }
    // Everything generated for the item; `for_docs`, the documentation's
    // copy, without guards or checks.
    auto generate = [&](bool for_docs) -> syntax::Result<syntax::TokenStream> {
        syntax::Result<syntax::TokenStream> body =
            input.kind == syntax::Item::Kind::Struct
                ? make_ule_struct_impl(name, ule_name, input, input.fields, attrs, for_docs)
                : make_ule_enum_impl(name, ule_name, input, input.variants, attrs, for_docs);
        if (!body) return body;
        const syntax::TokenStream guard = for_docs ? syntax::TokenStream() : item_guard(input);
        syntax::TokenStream out = std::move(body.value());
        // An enum's companion has no `Hash` to ask for.
        out.append(utils::unrequested_trait_impls(ule_name, guard, attrs, input.kind == syntax::Item::Kind::Struct));
        if (attrs.derive_debug) {
            out.append(driver_detail::debug_impl(
                name, ule_name, for_docs ? guard : utils::guard_with(guard, name, utils::TypeBound::Debug)));
        }
        if (!attrs.skip_map_kv) out.append(driver_detail::map_kv_impl(name, ule_name, guard));
        return out;
    };
    syntax::Result<syntax::TokenStream> built = generate(false);
    // The pieces that would name the missing companion go with it.
    if (!built) return refused(built.take_error());
    syntax::Result<syntax::TokenStream> documented = generate(true);
    syntax::TokenStream generated = utils::unless_doc(built.value().view());
    if (documented) generated.append(utils::doc_variant(documented.value().view()));
    return driver_detail::output(input, std::move(generated), {}, {}, driver_detail::item_checks(input, attrs));
}

}  // namespace make_ule
