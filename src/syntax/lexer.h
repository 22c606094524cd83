#pragma once

#include <string_view>

#include "error.h"
#include "token.h"
#include "vector.h"

namespace syntax {

// Where a span came from in a lexed file: span handles are indexes here.
struct SourcePos {
    std::uint32_t line = 1;    // 1-based
    std::uint32_t column = 1;  // 1-based, in characters (as the compiler counts)
};

struct LexedSource {
    TokenStream tokens;
    Vector<SourcePos> positions;
};

// Lexes Rust source text into the compiler's token form. Doc comments become
// `#[doc = "..."]` attributes as the compiler makes them; other comments are
// dropped. With `record_positions` each token's span indexes `positions`,
// otherwise every span is call_site. Lex errors carry a span into positions
// (or call_site); `error_position`, when given, receives where the error is.
Result<LexedSource> lex(std::string_view source, bool record_positions = false,
                        SourcePos* error_position = nullptr);

}  // namespace syntax
