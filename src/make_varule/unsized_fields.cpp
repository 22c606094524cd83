// The companion's unsized tail: its declaration, its validation, the
// accessors into it, how it is encoded and how the user's fields are rebuilt
// from it. Only these functions know whether the tail is one field's own
// VarULE type or a multi-field container.
#include <utility>

#include "../syntax/template.h"
#include "unsized_fields.h"

namespace make_varule {

namespace group_detail {

inline syntax::TokenStream usize_literal(std::size_t value) { return syntax::literal(syntax::usize_literal(value)); }

// Written as a full path so that the generated code needs no `use` for the trait.
const syntax::Template conversion_trait_template({}, R"(tessom::__tessom_internal_reexport::TessomFrom)");

inline syntax::TokenStream conversion_trait() {
    return conversion_trait_template.expand({});
}

}  // namespace group_detail

const syntax::Template index16_format({}, R"(tessom::vecs::Index16)");

UnsizedFields UnsizedFields::new_(syntax::Vector<UnsizedField> fields, syntax::Optional<syntax::TokenStream> format) {
    if (fields.empty()) syntax::abort_with("Must have at least one unsized field");
    // The struct's format is that of its lists too: a struct made wider
    // for a large table is not held back by a list of its names.
    if (format) {
        for (UnsizedField& field : fields) field.kind.set_list_format(*format);
    }
    syntax::TokenStream format_param = format ? std::move(*format) : index16_format.expand({});
    return UnsizedFields{std::move(fields), std::move(format_param)};
}

// The `::<` is required because the type also stands in expressions, as in `MultiFieldsULE::<2,
// F>::parse_bytes(...)`; Rust accepts the same spelling where a type is expected.
const syntax::Template multi_ty_template({"len", "format_param"},
                                         R"(tessom::ule::MultiFieldsULE::<#len, #format_param>)");

syntax::TokenStream UnsizedFields::multi_ty() const {
    return multi_ty_template.expand(
        {{"len", group_detail::usize_literal(fields.size())}, {"format_param", format_param}});
}

syntax::TokenStream UnsizedFields::varule_ty() const {
    if (multi()) return multi_ty();
    return fields.front().kind.varule_ty();
}

// Empty tokens mean a private field in Rust. The container is thus hidden, and its contents are
// reached through the public getters from maybe_multi_getters; a lone field keeps the visibility
// the user gave it.
syntax::TokenStream UnsizedFields::varule_vis() const {
    if (multi()) return {};
    return fields.front().field.field->vis.tokens;
}

// The multi-field tail's name is generated like every other: a sized field
// of the user's may be called `unsized_fields`.
const syntax::Template varule_setter_template({}, R"(__tessom_unsized_fields:)");

// Includes the colon, so a value can follow directly. In a tuple struct initialisers go by
// position and the setter of the container is empty. The name must match the one varule_accessor
// returns.
syntax::TokenStream UnsizedFields::varule_setter() const {
    if (!multi()) return fields.front().field.setter();
    if (fields.front().field.field->ident) return varule_setter_template.expand({});
    return {};
}

syntax::TokenStream UnsizedFields::varule_accessor() const {
    // In a tuple struct the container sits where the first unsized field
    // was: the driver requires the unsized fields to come last there.
    if (multi() && fields.front().field.field->ident) return syntax::ident("__tessom_unsized_fields");
    return fields.front().field.accessor;
}

// Errors name the companion and the field, not the tail's own type, which
// users never write.
const syntax::Template varule_validator_template({"multi_ty", "varule_ty", "i", "field_name"}, R"(
    let __tessom_multi = #multi_ty::parse_bytes(__tessom_last_field_bytes)
        .map_err(|_| tessom::ule::UleError::parse::<Self>())?;
    unsafe {
        #(
            __tessom_multi.validate_field_at_depth::<#varule_ty>(#i, __tessom_depth + 1)
                .map_err(|__tessom_error| __tessom_error.in_field::<Self>(#field_name))?;
        )*
    }
)");

syntax::Optional<syntax::TokenStream> UnsizedFields::varule_validator() const {
    if (!multi()) return syntax::nullopt;
    syntax::Vector<syntax::TokenStream> varule_tys;
    syntax::Vector<syntax::TokenStream> positions;
    syntax::Vector<syntax::TokenStream> names;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        varule_tys.push_back(fields[i].kind.varule_ty());
        positions.push_back(group_detail::usize_literal(i));
        names.push_back(fields[i].field.name_literal());
    }
    return varule_validator_template.expand({{"multi_ty", multi_ty()},
                                             {"varule_ty", std::move(varule_tys)},
                                             {"i", std::move(positions)},
                                             {"field_name", std::move(names)}});
}

const syntax::Template maybe_multi_getters_template({"doc", "getter", "varule_ty", "multi_accessor", "i"}, R"(
    #[doc = #doc]
    pub fn #getter(&self) -> &#varule_ty {
        unsafe {
            self.#multi_accessor.get_field::<#varule_ty>(#i)
        }
    }
)");

const syntax::Template optional_getter_template({"doc", "getter", "value_ty", "accessor"}, R"(
    #[doc = #doc]
    pub fn #getter(&self) -> ::core::option::Option<&#value_ty> {
        tessom::ule::OptionVarULE::<#value_ty>::get(&self.#accessor)
    }
)");

const syntax::Template optional_multi_getter_template({"doc", "getter", "varule_ty", "value_ty", "multi_accessor", "i"},
                                                      R"(
    #[doc = #doc]
    pub fn #getter(&self) -> ::core::option::Option<&#value_ty> {
        let __tessom_field = unsafe {
            self.#multi_accessor.get_field::<#varule_ty>(#i)
        };
        tessom::ule::OptionVarULE::<#value_ty>::get(__tessom_field)
    }
)");

// An optional value is read as `Option<&V>`, whether it is the tail
// itself or one field of several: its stored form only says which.
syntax::Optional<syntax::TokenStream> UnsizedFields::maybe_multi_getters() const {
    if (!multi()) {
        const UnsizedField& field = fields.front();
        if (field.kind.kind != UnsizedFieldKind::Kind::Optional) return syntax::nullopt;
        const utils::FieldInfo& info = field.field;
        std::string doc = "The value of " + info.getter_doc_name() + ", if there is one";
        return optional_getter_template.expand({{"doc", syntax::literal(syntax::string_literal(doc))},
                                                {"getter", info.getter()},
                                                {"value_ty", field.kind.inner->varule_ty()},
                                                {"accessor", info.accessor}});
    }
    syntax::TokenStream multi_accessor = varule_accessor();
    syntax::TokenStream getters;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const utils::FieldInfo& info = fields[i].field;
        if (fields[i].kind.kind == UnsizedFieldKind::Kind::Optional) {
            std::string doc = "The value of " + info.getter_doc_name() + ", if there is one";
            getters.append(optional_multi_getter_template.expand(
                {{"doc", syntax::literal(syntax::string_literal(doc))},
                 {"getter", info.getter()},
                 {"varule_ty", fields[i].kind.varule_ty()},
                 {"value_ty", fields[i].kind.inner->varule_ty()},
                 {"multi_accessor", multi_accessor},
                 {"i", group_detail::usize_literal(i)}}));
            continue;
        }
        std::string doc = "The value of " + info.getter_doc_name() + ", read in place";
        getters.append(maybe_multi_getters_template.expand({{"doc", syntax::literal(syntax::string_literal(doc))},
                                                            {"getter", info.getter()},
                                                            {"varule_ty", fields[i].kind.varule_ty()},
                                                            {"multi_accessor", multi_accessor},
                                                            {"i", group_detail::usize_literal(i)}}));
    }
    return getters;
}

// Rebuilding the struct needs a value for all its fields, so a single one that cannot be converted
// rules it out. push_tf_setters does not repeat this test.
bool UnsizedFields::has_tf() const {
    for (const UnsizedField& field : fields) {
        if (!field.kind.has_tf()) return false;
    }
    return true;
}

syntax::Vector<syntax::TokenStream> UnsizedFields::field_lengths() const {
    syntax::Vector<syntax::TokenStream> lengths;
    lengths.reserve(fields.size());
    for (const UnsizedField& field : fields) lengths.push_back(field.encode_func("encode_var_ule_len", {}));
    return lengths;
}

// The array has one entry per field and the first parameter of multi_ty is fields.size(), so the
// two lengths agree.
const syntax::Template encode_len_template({"multi_ty", "lengths"},
                                           R"(#multi_ty::compute_encoded_len_for([#(#lengths),*]))");

syntax::TokenStream UnsizedFields::encode_len() const {
    if (!multi()) return fields.front().encode_func("encode_var_ule_len", {});
    return encode_len_template.expand({{"multi_ty", multi_ty()}, {"lengths", field_lengths()}});
}

const syntax::Template try_field_length_template({"length"}, R"(#length?)");

const syntax::Template try_encode_len_template({"multi_ty", "lengths"},
                                               R"(#multi_ty::try_compute_encoded_len_for([#(#lengths),*])?)");

syntax::TokenStream UnsizedFields::try_encode_len() const {
    syntax::Vector<syntax::TokenStream> lengths;
    lengths.reserve(fields.size());
    for (const UnsizedField& field : fields) {
        lengths.push_back(
            try_field_length_template.expand({{"length", field.encode_func("try_encode_var_ule_len", {})}}));
    }
    if (!multi()) return std::move(lengths.front());
    return try_encode_len_template.expand({{"multi_ty", multi_ty()}, {"lengths", std::move(lengths)}});
}

const syntax::Template encode_write_template({"lengths", "multi_ty", "out", "varule_ty", "encodeable_ty", "i",
                                              "encodeable_value"},
                                             R"(
    let __tessom_lengths = [#(#lengths),*];
    let mut __tessom_multi = #multi_ty::new_from_lengths_uninit(__tessom_lengths, #out);
    unsafe {
        #( __tessom_multi.set_field_at::<#varule_ty, #encodeable_ty>(#i, #encodeable_value); )*
    }
)");

syntax::TokenStream UnsizedFields::encode_write(const syntax::TokenStream& out) const {
    if (!multi()) return fields.front().encode_func("encode_var_ule_write_uninit", out);
    // The lengths handed to the index and the values written after it come
    // from the same expressions, in the same order, so each value is asked
    // for its length once here: the writer takes the length given.
    syntax::Vector<syntax::TokenStream> varule_tys;
    syntax::Vector<syntax::TokenStream> encodeable_tys;
    syntax::Vector<syntax::TokenStream> positions;
    syntax::Vector<syntax::TokenStream> values;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto [encodeable_ty, encodeable_value] = fields[i].encodeable_tokens();
        varule_tys.push_back(fields[i].kind.varule_ty());
        encodeable_tys.push_back(std::move(encodeable_ty));
        positions.push_back(group_detail::usize_literal(i));
        values.push_back(std::move(encodeable_value));
    }
    return encode_write_template.expand({{"lengths", field_lengths()},
                                         {"multi_ty", multi_ty()},
                                         {"out", out},
                                         {"varule_ty", std::move(varule_tys)},
                                         {"encodeable_ty", std::move(encodeable_tys)},
                                         {"i", std::move(positions)},
                                         {"encodeable_value", std::move(values)}});
}

// The setter brings its own colon, or nothing in a tuple struct, so the template puts none between
// it and the value.
const syntax::Template push_tf_setters_single({"setter", "field_ty", "conversion_trait", "lt", "varule_ty", "accessor"},
                                              R"(
    #setter <#field_ty as #conversion_trait<#lt, #varule_ty>>::tessom_from(&__tessom_other.#accessor)
)");

const syntax::Template push_tf_setters_from_getter({"setter", "field_ty", "conversion_trait", "lt", "varule_ty",
                                                    "getter"},
                                                   R"(
    #setter <#field_ty as #conversion_trait<#lt, #varule_ty>>::tessom_from(&__tessom_other.#getter())
)");

const syntax::Template push_tf_setters_optional({"setter", "getter", "value_ty", "conversion_trait", "lt",
                                                 "value_varule_ty"},
                                                R"(
    #setter __tessom_other.#getter().map(<#value_ty as #conversion_trait<#lt, #value_varule_ty>>::tessom_from)
)");

void UnsizedFields::push_tf_setters(const syntax::TokenStream& lt, syntax::Vector<syntax::TokenStream>& inits) const {
    syntax::TokenStream conversion_trait = group_detail::conversion_trait();
    for (const UnsizedField& field : fields) {
        const utils::FieldInfo& info = field.field;
        syntax::TokenStream setter = info.setter();
        syntax::TokenStream varule_ty = field.kind.varule_ty();
        if (multi() && field.kind.kind == UnsizedFieldKind::Kind::Optional) {
            // Its getter reads the value out of the tag already.
            inits.push_back(push_tf_setters_optional.expand({{"setter", setter},
                                                             {"getter", info.getter()},
                                                             {"value_ty", field.kind.ty->tokens},
                                                             {"conversion_trait", conversion_trait},
                                                             {"lt", lt},
                                                             {"value_varule_ty", field.kind.inner->varule_ty()}}));
        } else if (multi()) {
            inits.push_back(push_tf_setters_from_getter.expand({{"setter", setter},
                                                                {"field_ty", info.field->ty.tokens},
                                                                {"conversion_trait", conversion_trait},
                                                                {"lt", lt},
                                                                {"varule_ty", varule_ty},
                                                                {"getter", info.getter()}}));
        } else {
            inits.push_back(push_tf_setters_single.expand({{"setter", setter},
                                                           {"field_ty", info.field->ty.tokens},
                                                           {"conversion_trait", conversion_trait},
                                                           {"lt", lt},
                                                           {"varule_ty", varule_ty},
                                                           {"accessor", info.accessor}}));
        }
    }
}

const syntax::Template read_tail_template({"accessor"}, R"(&&self.#accessor)");

const syntax::Template read_getter_template({"getter"}, R"(&self.#getter())");

// A single field is the tail itself, unless it is optional: its value is
// then behind the tag that its getter reads.
syntax::TokenStream UnsizedFields::read(std::size_t i) const {
    const UnsizedField& field = fields[i];
    const syntax::Span at = field.field.type_span();
    if (!multi() && field.kind.kind != UnsizedFieldKind::Kind::Optional) {
        return read_tail_template.expand_spanned(at, {{"accessor", field.field.accessor}});
    }
    return read_getter_template.expand_spanned(at, {{"getter", field.field.getter()}});
}

}  // namespace make_varule
