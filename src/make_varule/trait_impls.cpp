// The companion's standard trait impls. Equality and hashing look at the
// encoded bytes; ordering, Debug and human-readable serialization rebuild
// the user's value without copying and ask the user's own impl, so that a
// companion sorts and prints exactly like the value it stands for.
#include <string>
#include <utility>

#include "../syntax/template.h"
#include "make_varule.h"

namespace make_varule {

namespace trait_impls_detail {

// Generic parameters are reserved names: a user's type called `S` or `D`
// must not be captured by the parameter of `serialize<S>`.

inline syntax::TokenStream ordering(const std::vector<syntax::Binding>& names) {
    static const syntax::Template t(R"(
        impl ::core::cmp::PartialOrd for #ule_name {
            fn partial_cmp(&self, other: &Self) -> ::core::option::Option<::core::cmp::Ordering> {
                ::core::option::Option::Some(<Self as ::core::cmp::Ord>::cmp(self, other))
            }
        }
        impl ::core::cmp::Ord for #ule_name {
            fn cmp(&self, other: &Self) -> ::core::cmp::Ordering {
                let this = #conversion_path::tessom_from(self);
                let other = #conversion_path::tessom_from(other);
                <#name as ::core::cmp::Ord>::cmp(&this, &other)
            }
        }
    )");
    return t.expand(names);
}

inline syntax::TokenStream equality(const std::vector<syntax::Binding>& names) {
    static const syntax::Template t(R"(
        impl ::core::cmp::PartialEq for #ule_name {
            fn eq(&self, other: &Self) -> bool {
                <Self as tessom::ule::VarULE>::as_bytes(self) == <Self as tessom::ule::VarULE>::as_bytes(other)
            }
        }
        impl ::core::cmp::Eq for #ule_name {}
    )");
    return t.expand(names);
}

inline syntax::TokenStream map_kv(const std::vector<syntax::Binding>& names) {
    static const syntax::Template t(R"(
        impl<'a> tessom::maps::TessomMapKV<'a> for #ule_name {
            type Container = tessom::VarTessom<'a, #ule_name>;
            type Slice = tessom::VarTessomSlice<#ule_name>;
            type GetType = #ule_name;
            type OwnedType = tessom::__tessom_internal_reexport::boxed::Box<#ule_name>;
        }
    )");
    return t.expand(names);
}

inline syntax::TokenStream serialize(const std::vector<syntax::Binding>& names) {
    static const syntax::Template t(R"(
        impl #serde_path::Serialize for #ule_name {
            fn serialize<__S>(&self, serializer: __S) -> ::core::result::Result<__S::Ok, __S::Error>
            where __S: #serde_path::Serializer {
                if serializer.is_human_readable() {
                    let this = #conversion_path::tessom_from(self);
                    <#name as #serde_path::Serialize>::serialize(&this, serializer)
                } else {
                    serializer.serialize_bytes(<Self as tessom::ule::VarULE>::as_bytes(self))
                }
            }
        }
    )");
    return t.expand(names);
}

// Associated functions are called through their traits: `<&[u8]>::deserialize`
// would need the trait imported in the user's module.
inline syntax::TokenStream deserialize(const std::vector<syntax::Binding>& names) {
    static const syntax::Template t(R"(
        impl<'de> #serde_path::Deserialize<'de> for tessom::__tessom_internal_reexport::boxed::Box<#ule_name> {
            fn deserialize<__D>(deserializer: __D) -> ::core::result::Result<Self, __D::Error>
            where __D: #serde_path::Deserializer<'de> {
                if deserializer.is_human_readable() {
                    let this = <#name as #serde_path::Deserialize>::deserialize(deserializer)?;
                    ::core::result::Result::Ok(tessom::ule::encode_varule_to_box(&this))
                } else {
                    let deserialized = <&#ule_name as #serde_path::Deserialize>::deserialize(deserializer)?;
                    ::core::result::Result::Ok(tessom::ule::VarULE::to_boxed(deserialized))
                }
            }
        }
        impl<'a, 'de: 'a> #serde_path::Deserialize<'de> for &'a #ule_name {
            fn deserialize<__D>(deserializer: __D) -> ::core::result::Result<Self, __D::Error>
            where __D: #serde_path::Deserializer<'de> {
                if !deserializer.is_human_readable() {
                    let bytes = <&[u8] as #serde_path::Deserialize>::deserialize(deserializer)?;
                    <#ule_name as tessom::ule::VarULE>::parse_bytes(bytes).map_err(#serde_path::de::Error::custom)
                } else {
                    ::core::result::Result::Err(#serde_path::de::Error::custom(#deserialize_error))
                }
            }
        }
    )");
    return t.expand(names);
}

inline syntax::TokenStream debug(const std::vector<syntax::Binding>& names) {
    static const syntax::Template t(R"(
        impl ::core::fmt::Debug for #ule_name {
            fn fmt(&self, f: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result {
                let this = #conversion_path::tessom_from(self);
                <#name as ::core::fmt::Debug>::fmt(&this, f)
            }
        }
    )");
    return t.expand(names);
}

inline syntax::TokenStream to_owned(const std::vector<syntax::Binding>& names) {
    static const syntax::Template t(R"(
        impl tessom::__tessom_internal_reexport::borrow::ToOwned for #ule_name {
            type Owned = tessom::__tessom_internal_reexport::boxed::Box<Self>;
            fn to_owned(&self) -> Self::Owned {
                tessom::ule::encode_varule_to_box(self)
            }
        }
    )");
    return t.expand(names);
}

inline syntax::TokenStream hash(const std::vector<syntax::Binding>& names) {
    static const syntax::Template t(R"(
        #[expect(clippy::derive_hash_xor_eq)]
        impl ::core::hash::Hash for #ule_name {
            fn hash<__H>(&self, state: &mut __H) where __H: ::core::hash::Hasher {
                state.write(<#ule_name as tessom::ule::VarULE>::as_bytes(self));
            }
        }
    )");
    return t.expand(names);
}

}  // namespace trait_impls_detail

TraitImpls make_trait_impls(const syntax::Token& name, const syntax::Token& ule_name, const utils::TessomAttrs& attrs) {
    static const syntax::Template conversion_path(
        R"(<#name as tessom::__tessom_internal_reexport::TessomFrom<#ule_name>>)");
    static const syntax::Template serde_path(R"(tessom::__tessom_internal_reexport::serde)");
    std::string deserialize_error = "&" + std::string(ule_name.ident_name()) + " can only deserialize in zero-copy ways";
    // Every piece draws from the same names; a template ignores the ones it
    // does not mention.
    const std::vector<syntax::Binding> names{
        {"name", name},
        {"ule_name", ule_name},
        {"conversion_path", conversion_path.expand({{"name", name}, {"ule_name", ule_name}})},
        {"serde_path", serde_path.expand({})},
        {"deserialize_error", syntax::literal(syntax::string_literal(deserialize_error))},
    };
    namespace pieces = trait_impls_detail;
    TraitImpls impls;
    if (!attrs.skip_ord) impls.ordering = pieces::ordering(names);
    impls.equality = pieces::equality(names);
    if (!attrs.skip_map_kv) impls.map_kv = pieces::map_kv(names);
    if (attrs.derive_serialize) impls.serialize = pieces::serialize(names);
    if (attrs.derive_deserialize) impls.deserialize = pieces::deserialize(names);
    if (attrs.derive_debug) impls.debug = pieces::debug(names);
    if (!attrs.skip_to_owned) impls.to_owned = pieces::to_owned(names);
    if (attrs.derive_hash) impls.hash = pieces::hash(names);
    return impls;
}

}  // namespace make_varule
