// A helper attribute of the attribute macros (`#[tessom::derive(..)]`,
// `#[tessom::skip_derive(..)]`, `#[tessom::format(..)]`) written above the
// macro's own attribute. Below it, the macro removes the helper before the
// compiler looks it up; above it, the compiler expands it first, as an
// attribute macro of that name: this is that macro.
#pragma once

#include <string_view>

#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/optional.h"

namespace misplaced_helper {

// `kind` is the helper's name (`derive`); `arguments` the tokens inside its
// parentheses. The item comes back with the helper, and any other helper
// above the macro's attribute, moved below that attribute, beside the one
// error that says to move them: the macro then runs as if they stood there,
// and nothing else in the crate fails for want of its output. `item` is
// the parsed `item_tokens`, or nothing when they are no item the macros
// take: they then come back as they are.
syntax::Output misplaced_helper_impl(std::string_view kind, syntax::TokenView arguments, syntax::TokenView item_tokens,
                                     syntax::Optional<syntax::Item> item);

}  // namespace misplaced_helper
