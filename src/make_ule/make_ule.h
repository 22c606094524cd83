// #[make_ule(Name)]: the companion ULE type of a struct or a byte-sized enum.
#pragma once

#include <cstdint>

#include "../syntax/ast.h"
#include "../syntax/error.h"
#include "../syntax/optional.h"
#include "../syntax/vector.h"
#include "../utils/utils.h"

namespace make_ule {

// A failed check of the body keeps the item, with the error after it.
syntax::Output make_ule_impl(syntax::Token ule_name, syntax::Item input);

// The body generators return the first failed check as an error: the driver
// then emits nothing that would name the companion.
// `for_docs`: the documentation's copy, without guards or checks.
syntax::Result<syntax::TokenStream> make_ule_struct_impl(const syntax::Token& name, const syntax::Token& ule_name,
                                         const syntax::Item& input, const syntax::Fields& struct_data,
                                         const utils::TessomAttrs& attrs, bool for_docs = false);

syntax::Result<syntax::TokenStream> make_ule_enum_impl(const syntax::Token& name, const syntax::Token& ule_name,
                                       const syntax::Item& input, const syntax::Vector<syntax::Variant>& enum_data,
                                       const utils::TessomAttrs& attrs, bool for_docs = false);

// `tessom::ule::AsULE`, the bound every field of a struct needs.
syntax::TokenStream as_ule_bound();
// The guard of `utils::guard_where_clause` over a struct's fields, and the
// item's own `Copy`, which `AsULE` requires: without it every impl that
// names the item's `AsULE` would fail, each at the call site. The one report
// comes from `item_checks`, at the item's name.
syntax::TokenStream item_guard(const syntax::Token& name, const syntax::Vector<utils::FieldInfo>& fields);
syntax::TokenStream item_guard(const syntax::Item& input);

syntax::Optional<std::uint64_t> get_expr_int(const syntax::TokenStream& expression);

}  // namespace make_ule
