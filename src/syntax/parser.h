#pragma once

#include "ast.h"
#include "error.h"

namespace syntax {

// The parser recurses once per level of nesting (types inside types, groups
// inside groups). On the compiler's own stack it goes this deep at most;
// an item that nests deeper is parsed again on a stack of its own (see
// `lib::Stack`), where `deep_nesting_depth` is the limit. Deeper still is a
// compile error, never an exhausted stack.
inline constexpr int max_nesting_depth = 128;
inline constexpr int deep_nesting_depth = 2048;

// The whole input must be one struct, enum or union. A larger `max_depth`
// is for items the library builds around user types, which nest deeper than
// the user wrote them. `too_deep`, when given, tells whether the item failed
// at the depth limit.
Result<Item> parse_item(TokenView tokens, int max_depth = max_nesting_depth, bool* too_deep = nullptr);
// Exactly one identifier and nothing after it.
Result<Token> parse_single_ident(TokenView tokens, SpanRange empty_span);
// A whole type, nothing after it.
Result<Type> parse_type(TokenView tokens);
// `a, b, c` with an optional trailing comma, possibly empty.
Result<Vector<Token>> parse_ident_list(TokenView tokens);
// One literal token, possibly wrapped in invisible groups; a leading `-`
// is kept in the returned text.
Optional<std::string> parse_single_literal(TokenView tokens);
// The value of an integer literal's text (any base, `_` separators, type
// suffix ignored), or nothing if it is not an integer literal or exceeds 64 bits.
Optional<std::uint64_t> integer_literal_value(std::string_view text);

}  // namespace syntax
