// #[make_varule(Name)]: the companion VarULE type of a struct with unsized fields.
#pragma once

#include "../syntax/ast.h"
#include "../syntax/token.h"

namespace make_varule {

syntax::TokenStream make_varule_impl(syntax::Token ule_name, syntax::Item input);

}  // namespace make_varule
