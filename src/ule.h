// derive(ULE), and the field helpers the attribute macros share.
#pragma once

#include <vector>

#include "syntax/ast.h"
#include "syntax/error.h"
#include "utils/utils.h"

namespace ule {

// `zero_size_checked`: the caller refuses a zero-sized struct itself where
// `cargo check` sees it (#[make_ule] does, at the fields' conditions); the
// assertion inside the impl stays.
syntax::Result<syntax::TokenStream> derive_impl(const syntax::Item& input, bool zero_size_checked = false);
utils::PerFieldOffsets generate_ule_validators(const std::vector<utils::FieldInfo>& fields);
std::vector<syntax::TokenStream> make_ule_fields(const std::vector<utils::FieldInfo>& fields);

}  // namespace ule
