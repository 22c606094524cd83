// derive(VarULE).
#pragma once


#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/optional.h"
#include "syntax/token.h"
#include "utils/layout.h"

namespace varule {

// `last_field_validator` replaces the tail's own validation when the tail
// packs several unsized fields; `naming` says what a companion's
// description names in place of the companion and of such a tail.
syntax::Result<syntax::TokenStream> derive_impl(const syntax::Item& input,
                                                const syntax::Optional<syntax::TokenStream>& last_field_validator,
                                                const utils::LayoutNaming& naming = {});

}  // namespace varule
