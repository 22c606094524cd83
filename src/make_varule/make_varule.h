// #[make_varule(Name)]: the companion VarULE type of a struct with unsized
// fields, its encoding and the conversions and trait impls around it.
#pragma once


#include "../syntax/ast.h"
#include "../syntax/optional.h"
#include "../syntax/token.h"
#include "../syntax/vector.h"
#include "../utils/utils.h"
#include "unsized_fields.h"

namespace make_varule {

syntax::Output make_varule_impl(syntax::Token ule_name, syntax::Item input);

// `maybe_lt_bound` is `<'a>` for a struct with a lifetime, else empty.
syntax::TokenStream make_encode_impl(const syntax::Vector<utils::FieldInfo>& sized_fields,
                                     const UnsizedFields& unsized_fields, const syntax::Token& name,
                                     const syntax::Token& ule_name, const syntax::TokenStream& maybe_lt_bound,
                                     const syntax::TokenStream& guard);

// `guard` is the companion's where-clause (see `companion_guard`), which
// every impl around the companion repeats.

// Its one error, a missing lifetime, stands in for the conversions alone:
// the rest of the output stays around it.
syntax::Result<syntax::TokenStream> make_tf_and_from_impl(const syntax::Vector<utils::FieldInfo>& sized_fields,
                                                          const UnsizedFields& unsized_fields,
                                                          const syntax::Fields& fields, const syntax::Token& name,
                                                          const syntax::Token& ule_name,
                                                          const syntax::Optional<syntax::TokenStream>& lt,
                                                          syntax::SpanRange input_span, bool skip_from,
                                                          const syntax::TokenStream& guard);

// The companion's optional trait impls, in the order they are emitted.
struct TraitImpls {
    syntax::TokenStream ordering;
    syntax::TokenStream equality;
    syntax::TokenStream map_kv;
    syntax::TokenStream serialize;
    syntax::TokenStream deserialize;
    syntax::TokenStream debug;
    syntax::TokenStream to_owned;
    syntax::TokenStream hash;
    // `Debug` and `Hash` when not asked for (`utils::unrequested_trait_impls`).
    syntax::TokenStream unrequested;
};

// The struct's fields as its companion reads them in place, in the order
// they are declared: what the companion's `Debug` prints of a struct that
// cannot be rebuilt without copying.
struct FieldReads {
    syntax::TokenStream name;  // the struct's name, as a string literal
    bool tuple = false;
    // One entry per field: its `#[cfg]`, its name as a string literal
    // followed by a comma (nothing in a tuple struct), and a reference to
    // its value, a sized field's read out of its unaligned form. The
    // reference carries the field type's span: a value without `Debug` is
    // reported there.
    syntax::Vector<syntax::TokenStream> cfgs;
    syntax::Vector<syntax::TokenStream> labels;
    syntax::Vector<syntax::TokenStream> values;
};

// `name_ty` is the struct as a type where its lifetime is not in scope:
// `Name`, or `Name<'_>`.
// `bound_ty` is the struct as a type in a predicate under `for<'__tessom>`:
// `Name`, or `Name<'__tessom>`; `de_ty` the struct borrowing for
// `'__tessom_de`, what a deserializer gives (`Name<'__tessom_de>`). The impls
// that go through the struct's own `Ord`, `Debug`, `Serialize` or
// `Deserialize` hold only under that bound too, except `for_docs`: the
// documentation's copy, without guards. `reads`, given for a struct
// without a zero-copy rebuild, is what its `Debug` prints instead of the
// struct's own.
TraitImpls make_trait_impls(const syntax::TokenStream& name_ty, const syntax::TokenStream& bound_ty,
                            const syntax::TokenStream& de_ty, const syntax::Token& ule_name,
                            const utils::TessomAttrs& attrs, const syntax::TokenStream& guard,
                            const FieldReads* reads = nullptr, bool for_docs = false);

}  // namespace make_varule
