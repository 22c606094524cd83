// derive(ULE), and the field helpers the attribute macros share.
#pragma once


#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/vector.h"
#include "utils/layout.h"
#include "utils/utils.h"

namespace ule {

// `zero_size_checked`: the caller refuses a zero-sized struct itself where
// `cargo check` sees it (#[make_ule] does, at the fields' conditions); the
// assertion inside the impl stays. `naming` says what a companion's
// description names in place of the companion itself.
syntax::Result<syntax::TokenStream> derive_impl(const syntax::Item& input, bool zero_size_checked = false,
                                                const utils::LayoutNaming& naming = {});
utils::PerFieldOffsets generate_ule_validators(const syntax::Vector<utils::FieldInfo>& fields);
syntax::Vector<syntax::TokenStream> make_ule_fields(const syntax::Vector<utils::FieldInfo>& fields);

}  // namespace ule
