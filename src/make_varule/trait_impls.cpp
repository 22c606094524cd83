// The companion's standard trait impls. Equality and hashing look at the
// encoded bytes; ordering, Debug and human-readable serialization rebuild
// the user's value without copying and ask the user's own impl, so that a
// companion sorts and prints exactly like the value it stands for. A struct
// that cannot be rebuilt so prints through the companion's reads.
#include <string>
#include <utility>

#include "../syntax/template.h"
#include "make_varule.h"

namespace make_varule {

namespace trait_impls_detail {

// What the pieces draw from; each binds the names its template declares.
struct Names {
    // Held by reference, as is `ule_name`, so a copy of this struct still points at the caller's
    // tokens and must not outlive them. For a struct with a lifetime this is the `Name<'_>` form.
    // It appears inside method bodies, where the compiler infers the lifetime from the companion
    // being read.
    const syntax::TokenStream& name;
    const syntax::Token& ule_name;
    // A qualified trait path without a method; the templates append `::tessom_from(...)` to it.
    syntax::TokenStream conversion_path;
    syntax::TokenStream serde_path;
    // Already a quoted string literal token, so the template can place it directly as an argument
    // of `custom(...)`.
    syntax::TokenStream deserialize_error;
    // A whole where-clause, or empty when there are no predicates. This is the member that changes
    // between pieces: impls that call the user's own trait impl get a copy with one more bound.
    syntax::TokenStream guard;
};

// Every name the pieces introduce is reserved: a user's type called `S` or
// `D` must not be captured by the parameter of `serialize<S>`. Each impl
// carries the companion's guard, so that a field type the companion cannot
// hold is reported once, at the field, and not again here.

const syntax::Template ordering_template({"ule_name", "guard", "conversion_path", "name"}, R"(
    impl ::core::cmp::PartialOrd for #ule_name #guard {
        fn partial_cmp(&self, __tessom_other: &Self) -> ::core::option::Option<::core::cmp::Ordering> {
            ::core::option::Option::Some(<Self as ::core::cmp::Ord>::cmp(self, __tessom_other))
        }
    }
    impl ::core::cmp::Ord for #ule_name #guard {
        fn cmp(&self, __tessom_other: &Self) -> ::core::cmp::Ordering {
            let __tessom_this = #conversion_path::tessom_from(self);
            let __tessom_other = #conversion_path::tessom_from(__tessom_other);
            <#name as ::core::cmp::Ord>::cmp(&__tessom_this, &__tessom_other)
        }
    }
)");

// `partial_cmp` delegates to `cmp`, so it gives `Some` for any pair and the two cannot disagree.
// `cmp` rebuilds both sides as the user's struct and compares those, which is why `names.guard`
// must already require `Ord` of the struct here.
inline syntax::TokenStream ordering(const Names& names) {
    return ordering_template.expand({{"ule_name", names.ule_name},
                                     {"guard", names.guard},
                                     {"conversion_path", names.conversion_path},
                                     {"name", names.name}});
}

// Two companions are equal exactly when their encodings match byte for byte; the user's
// `PartialEq` is not consulted, so no bound on the struct is needed. `Eq` can be an empty impl
// because comparing bytes is reflexive, even where a field's own type, such as a float, is not.
const syntax::Template equality_template({"ule_name", "guard"}, R"(
    impl ::core::cmp::PartialEq for #ule_name #guard {
        fn eq(&self, __tessom_other: &Self) -> ::core::primitive::bool {
            <Self as tessom::ule::VarULE>::as_bytes(self) == <Self as tessom::ule::VarULE>::as_bytes(__tessom_other)
        }
    }
    impl ::core::cmp::Eq for #ule_name #guard {}
)");

inline syntax::TokenStream equality(const Names& names) {
    return equality_template.expand({{"ule_name", names.ule_name}, {"guard", names.guard}});
}

// Reading gives the companion itself by reference type and owning gives a box of it, since a type
// with an unsized tail cannot be held by value. `OwnedType` is the same box that
// `to_owned_template` produces.
const syntax::Template map_kv_template({"ule_name", "guard"}, R"(
    impl<'__tessom_a> tessom::maps::TessomMapKV<'__tessom_a> for #ule_name #guard {
        type Container = tessom::VarTessom<'__tessom_a, #ule_name>;
        type Slice = tessom::VarTessomSlice<#ule_name>;
        type GetType = #ule_name;
        type OwnedType = tessom::__tessom_internal_reexport::boxed::Box<#ule_name>;
    }
)");

inline syntax::TokenStream map_kv(const Names& names) {
    return map_kv_template.expand({{"ule_name", names.ule_name}, {"guard", names.guard}});
}

// `is_human_readable` has to be asked first, because both branches consume the serializer. The
// text branch writes what the user's `Serialize` writes, and the boxed form in
// `deserialize_template` reads it back through the user's `Deserialize`. The binary branch writes
// the complete encoding as one byte string. Changing the form of either branch means changing its
// reader too.
const syntax::Template serialize_template({"serde_path", "ule_name", "guard", "conversion_path", "name"}, R"(
    impl #serde_path::Serialize for #ule_name #guard {
        fn serialize<__TessomS>(&self, __tessom_serializer: __TessomS)
            -> ::core::result::Result<__TessomS::Ok, __TessomS::Error>
        where __TessomS: #serde_path::Serializer {
            if __tessom_serializer.is_human_readable() {
                let __tessom_this = #conversion_path::tessom_from(self);
                <#name as #serde_path::Serialize>::serialize(&__tessom_this, __tessom_serializer)
            } else {
                __tessom_serializer.serialize_bytes(<Self as tessom::ule::VarULE>::as_bytes(self))
            }
        }
    }
)");

inline syntax::TokenStream serialize(const Names& names) {
    return serialize_template.expand({{"serde_path", names.serde_path},
                                      {"ule_name", names.ule_name},
                                      {"guard", names.guard},
                                      {"conversion_path", names.conversion_path},
                                      {"name", names.name}});
}

// The human-readable form is the user's value, which may hold more than the
// tail's index format can: that is an error of the input, returned, not a
// panic. The binary form is the bytes, borrowed or owned alike (a reader
// hands them over owned); only `&Name` needs them borrowed. Only the boxed
// form goes through the struct's own `Deserialize`.
const syntax::Template deserialize_template({"serde_path", "ule_name", "box_guard", "guard", "name", "deserialize_error"},
                                            R"(
    impl<'__tessom_de> #serde_path::Deserialize<'__tessom_de>
        for tessom::__tessom_internal_reexport::boxed::Box<#ule_name> #box_guard {
        fn deserialize<__TessomD>(__tessom_deserializer: __TessomD)
            -> ::core::result::Result<Self, __TessomD::Error>
        where __TessomD: #serde_path::Deserializer<'__tessom_de> {
            if __tessom_deserializer.is_human_readable() {
                let __tessom_this = <#name as #serde_path::Deserialize>::deserialize(__tessom_deserializer)?;
                tessom::ule::try_encode_varule_to_box(&__tessom_this).map_err(#serde_path::de::Error::custom)
            } else {
                tessom::__tessom_internal_reexport::deserialize_boxed_bytes::<#ule_name, __TessomD>(__tessom_deserializer)
            }
        }
    }
    impl<'__tessom_a, '__tessom_de: '__tessom_a> #serde_path::Deserialize<'__tessom_de> for &'__tessom_a #ule_name #guard {
        fn deserialize<__TessomD>(__tessom_deserializer: __TessomD)
            -> ::core::result::Result<Self, __TessomD::Error>
        where __TessomD: #serde_path::Deserializer<'__tessom_de> {
            if !__tessom_deserializer.is_human_readable() {
                let __tessom_bytes =
                    <&[::core::primitive::u8] as #serde_path::Deserialize>::deserialize(__tessom_deserializer)?;
                <#ule_name as tessom::ule::VarULE>::parse_bytes(__tessom_bytes)
                    .map_err(#serde_path::de::Error::custom)
            } else {
                ::core::result::Result::Err(#serde_path::de::Error::custom(#deserialize_error))
            }
        }
    }
)");

// Associated functions are called through their traits: `<&[u8]>::deserialize`
// would need the trait imported in the user's module.
inline syntax::TokenStream deserialize(const Names& names, const syntax::TokenStream& box_guard) {
    // The two impls take different guards. `box_guard` also demands the struct's `Deserialize`,
    // which the boxed impl calls for human-readable input. The impl for the reference never builds
    // the struct, so it keeps the plain guard and stays available when that bound is not met. The
    // error literal is used by the reference impl alone, for human-readable input, where there are
    // no encoded bytes to borrow.
    return deserialize_template.expand({{"serde_path", names.serde_path},
                                        {"ule_name", names.ule_name},
                                        {"box_guard", box_guard},
                                        {"guard", names.guard},
                                        {"name", names.name},
                                        {"deserialize_error", names.deserialize_error}});
}

// The caller's formatter is handed on unchanged, so flags such as the `#` in `{:#?}` act on the
// user's `Debug` output as they would on the struct itself.
const syntax::Template debug_template({"ule_name", "guard", "conversion_path", "name"}, R"(
    impl ::core::fmt::Debug for #ule_name #guard {
        fn fmt(&self, __tessom_f: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result {
            let __tessom_this = #conversion_path::tessom_from(self);
            <#name as ::core::fmt::Debug>::fmt(&__tessom_this, __tessom_f)
        }
    }
)");

inline syntax::TokenStream debug(const Names& names) {
    return debug_template.expand({{"ule_name", names.ule_name},
                                  {"guard", names.guard},
                                  {"conversion_path", names.conversion_path},
                                  {"name", names.name}});
}

// A struct that owns its data has no rebuild to print through: the
// companion prints the fields it reads in place, each a value or a
// reference that prints as the struct's field does (`&str` as a `String`,
// a `VarTessomSlice<str>` as a `Vec<String>`), so that the output is the
// struct's derived `Debug`.
const syntax::Template debug_fields_template({"ule_name", "guard", "begin", "name", "builder", "cfg", "label", "value"},
                                             R"(
    impl ::core::fmt::Debug for #ule_name #guard {
        fn fmt(&self, __tessom_f: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result {
            let mut __tessom_fields = ::core::fmt::Formatter::#begin(__tessom_f, #name);
            #( #cfg ::core::fmt::#builder::field(&mut __tessom_fields, #label #value); )*
            ::core::fmt::#builder::finish(&mut __tessom_fields)
        }
    }
)");

inline syntax::TokenStream debug_fields(const Names& names, const FieldReads& reads) {
    return debug_fields_template.expand({{"ule_name", names.ule_name},
                                         {"guard", names.guard},
                                         {"begin", syntax::ident(reads.tuple ? "debug_tuple" : "debug_struct")},
                                         {"name", reads.name},
                                         {"builder", syntax::ident(reads.tuple ? "DebugTuple" : "DebugStruct")},
                                         {"cfg", reads.cfgs},
                                         {"label", reads.labels},
                                         {"value", reads.values}});
}

// The standard blanket `ToOwned` covers `Clone` types, and `Clone` requires a sized type, so an
// unsized companion needs this impl of its own. It encodes `self` straight into a new box without
// rebuilding the user's struct, hence no bound on the struct.
const syntax::Template to_owned_template({"ule_name", "guard"}, R"(
    impl tessom::__tessom_internal_reexport::borrow::ToOwned for #ule_name #guard {
        type Owned = tessom::__tessom_internal_reexport::boxed::Box<Self>;
        fn to_owned(&self) -> Self::Owned {
            tessom::ule::encode_varule_to_box(self)
        }
    }
)");

inline syntax::TokenStream to_owned(const Names& names) {
    return to_owned_template.expand({{"ule_name", names.ule_name}, {"guard", names.guard}});
}

// Feeds the hasher the same bytes that `equality_template` compares, so equal companions hash
// equally, as hash maps require. The two must keep using the same bytes. The result need not match
// the hash of the user's struct, whose own `Hash` is not called.
const syntax::Template hash_template({"ule_name", "guard"}, R"(
    #[expect(clippy::derive_hash_xor_eq)]
    impl ::core::hash::Hash for #ule_name #guard {
        fn hash<__TessomH>(&self, __tessom_state: &mut __TessomH) where __TessomH: ::core::hash::Hasher {
            ::core::hash::Hasher::write(__tessom_state, <#ule_name as tessom::ule::VarULE>::as_bytes(self));
        }
    }
)");

inline syntax::TokenStream hash(const Names& names) {
    return hash_template.expand({{"ule_name", names.ule_name}, {"guard", names.guard}});
}

}  // namespace trait_impls_detail

// For `Foo<'a>` with the companion `FooULE` this gives `<Foo<'_> as ...::TessomFrom<FooULE>>`.
// Naming the trait in full means the generated code works without the trait being imported in the
// user's module.
const syntax::Template make_trait_impls_conversion_path(
    {"name", "ule_name"}, R"(<#name as tessom::__tessom_internal_reexport::TessomFrom<#ule_name>>)");

// Has no placeholders, so it expands to the same path each time. Going through tessom's re-export
// means the generated impls do not rely on the name `serde` resolving in the user's crate.
const syntax::Template make_trait_impls_serde_path({}, R"(tessom::__tessom_internal_reexport::serde)");

// `'__tessom_de` is not bound here by a `for<>`: it is the lifetime that the impl header in
// `deserialize_template` declares. The predicate is therefore valid only on an impl that declares
// that name, and renaming it there means renaming it here and in `de_ty`.
const syntax::Template make_trait_impls_deserialize_predicate(
    {"ty"}, R"(#ty: tessom::__tessom_internal_reexport::serde::Deserialize<'__tessom_de>)");

TraitImpls make_trait_impls(const syntax::TokenStream& name_ty, const syntax::TokenStream& bound_ty,
                            const syntax::TokenStream& de_ty, const syntax::Token& ule_name,
                            const utils::TessomAttrs& attrs, const syntax::TokenStream& guard,
                            const FieldReads* reads, bool for_docs) {
    const std::string deserialize_error =
        syntax::concat("&", ule_name.ident_name(), " can only deserialize in zero-copy ways");
    const trait_impls_detail::Names names{
        name_ty,
        ule_name,
        make_trait_impls_conversion_path.expand({{"name", name_ty}, {"ule_name", ule_name}}),
        make_trait_impls_serde_path.expand({}),
        syntax::literal(syntax::string_literal(deserialize_error)),
        guard,
    };
    namespace pieces = trait_impls_detail;
    // The documentation leaves the bound on the struct out with the guard.
    auto through_struct = [&](utils::TypeBound bound) {
        trait_impls_detail::Names guarded = names;
        if (!for_docs) guarded.guard = utils::guard_with(guard, bound_ty, bound);
        return guarded;
    };
    TraitImpls impls;
    if (!attrs.skip_ord) impls.ordering = pieces::ordering(through_struct(utils::TypeBound::Ord));
    impls.equality = pieces::equality(names);
    if (!attrs.skip_map_kv) impls.map_kv = pieces::map_kv(names);
    if (attrs.derive_serialize) impls.serialize = pieces::serialize(through_struct(utils::TypeBound::Serialize));
    if (attrs.derive_deserialize) {
        impls.deserialize = pieces::deserialize(
            names, utils::guard_with(guard, make_trait_impls_deserialize_predicate.expand({{"ty", de_ty}})));
    }
    if (attrs.derive_debug) {
        impls.debug =
            reads ? pieces::debug_fields(names, *reads) : pieces::debug(through_struct(utils::TypeBound::Debug));
    }
    if (!attrs.skip_to_owned) impls.to_owned = pieces::to_owned(names);
    if (attrs.derive_hash) impls.hash = pieces::hash(names);
    impls.unrequested = utils::unrequested_trait_impls(ule_name, guard, attrs, true);
    return impls;
}

}  // namespace make_varule
