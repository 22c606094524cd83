// derive(VarULE).
#pragma once


#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/optional.h"
#include "syntax/token.h"

namespace varule {

// `last_field_validator` replaces the tail's own validation when the tail
// packs several unsized fields.
syntax::Result<syntax::TokenStream> derive_impl(const syntax::Item& input,
                                                const syntax::Optional<syntax::TokenStream>& last_field_validator);

}  // namespace varule
