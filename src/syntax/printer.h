#pragma once

#include <string>

#include "token.h"

namespace syntax {

// Rust source text for tokens, spaced so that it lexes back to the same
// tokens (Joint puncts stay together). `pretty` breaks lines after `;`, `{`
// and `}` and indents, for people reading expansions.
std::string to_source(TokenView tokens, bool pretty = false);

// One line, single spaces between tokens: the form tests compare.
std::string to_compact(TokenView tokens);

}  // namespace syntax
