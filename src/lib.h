// The four entry points and the C boundary the Rust crate calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "syntax/optional.h"
#include "syntax/token.h"

namespace lib {

// The stack an expansion runs on. On the compiler's own (`Caller`) the item
// may nest `syntax::max_nesting_depth` levels; a thread started for the
// expansion with a stack of `TSD_DEEP_STACK_BYTES` (`Dedicated`) takes
// `syntax::deep_nesting_depth`.
enum class Stack { Caller, Dedicated };

// Each returns nothing when on the caller's stack the item nests deeper than
// it may go there: the expansion must run again on a dedicated stack.
syntax::Optional<syntax::TokenStream> ule_derive(syntax::TokenView item, Stack stack);
syntax::Optional<syntax::TokenStream> varule_derive(syntax::TokenView item, Stack stack);
syntax::Optional<syntax::TokenStream> make_ule(syntax::TokenView arguments, syntax::TokenView item, Stack stack);
syntax::Optional<syntax::TokenStream> make_varule(syntax::TokenView arguments, syntax::TokenView item, Stack stack);
// A helper attribute of the attribute macros that stands above the macro's
// own attribute; `kind` is its name (`skip_derive`, `format`).
syntax::Optional<syntax::TokenStream> misplaced_helper(std::string_view kind, syntax::TokenView arguments,
                                                    syntax::TokenView item, Stack stack);

enum class Macro : std::uint32_t {
    Ule = 0,
    VarUle = 1,
    MakeUle = 2,
    MakeVarUle = 3,
    MisplacedSkipDerive = 4,
    MisplacedFormat = 5,
};

// Runs one macro; throws syntax::Abort for an internal inconsistency.
syntax::Optional<syntax::TokenStream> expand(Macro macro, syntax::TokenView arguments, syntax::TokenView item,
                                          Stack stack);

}  // namespace lib

// The exchange with the Rust side: flat token records and one text buffer,
// the same form in both directions. Groups are an Open record, the contents
// and a Close record. Spans are handles into the Rust side's table, which
// stays below 2^31 entries; 0xFFFFFFFF stands for the call site, and in an
// answer a handle with bit 31 set (`syntax::located_flag`) for the call site
// shown at the input token of the other bits.
extern "C" {

struct TsdToken {
    std::uint8_t kind;   // 0 ident, 1 punct, 2 literal, 3 open, 4 close
    std::uint8_t aux;    // punct: 0 alone, 1 joint; open/close: 0 (), 1 [], 2 {}, 3 invisible
    std::uint16_t flags; // TSD_FLAG_*; 0 in an input
    std::uint32_t span;
    std::uint32_t text_offset;
    std::uint32_t text_len;
};

// What an answer tells about a token, so that the Rust side need not check
// its text again. An identifier's text is always well formed (the core
// checks what it forms; the compiler's are as given); RAW: it is raw, and its
// text is the name without `r#`. COPIED: a literal that is the input token
// of its span handle, unchanged; its text is left out, and the compiler's own
// literal is handed back. Span handles number the records of the arguments
// and then those of the item, from 0.
enum : std::uint16_t { TSD_FLAG_RAW = 1, TSD_FLAG_COPIED = 2 };

struct TsdInput {
    const TsdToken* tokens;
    std::size_t len;
    const char* text;
    std::size_t text_len;
};

// TSD_STATUS_DEEP: the item nests deeper than the caller's stack may carry;
// call tsd_expand_deep with the same inputs on a thread whose stack holds
// TSD_DEEP_STACK_BYTES.
enum : std::uint32_t { TSD_STATUS_TOKENS = 0, TSD_STATUS_ABORT = 1, TSD_STATUS_DEEP = 2 };
// At `syntax::deep_nesting_depth` an unoptimised build of the core uses
// under 2 MiB of stack (bench/stack_at_depth.sh measures it).
enum : std::size_t { TSD_DEEP_STACK_BYTES = 16u << 20 };

struct TsdOutput {
    std::uint32_t status;  // TSD_STATUS_*
    const TsdToken* tokens;
    std::size_t len;
    const char* text;      // TOKENS: token texts; ABORT: the message
    std::size_t text_len;
    void* owner;           // freed by tsd_free
};

// The Rust side declares the same records (src/lib.rs) and asserts the same
// sizes there.
static_assert(sizeof(TsdToken) == 16 && alignof(TsdToken) == 4);
static_assert(sizeof(TsdInput) == 4 * sizeof(void*));
static_assert(sizeof(TsdOutput) == 6 * sizeof(void*));

// Never throws and never leaves `out` unset.
void tsd_expand(std::uint32_t macro, const TsdInput* arguments, const TsdInput* item, TsdOutput* out) noexcept;
void tsd_expand_deep(std::uint32_t macro, const TsdInput* arguments, const TsdInput* item, TsdOutput* out) noexcept;
void tsd_free(TsdOutput* out) noexcept;

}
