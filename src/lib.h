// The four entry points and the C boundary the Rust crate calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/token.h"

namespace lib {

syntax::TokenStream ule_derive(syntax::TokenView item);
syntax::TokenStream varule_derive(syntax::TokenView item);
syntax::TokenStream make_ule(syntax::TokenView arguments, syntax::TokenView item);
syntax::TokenStream make_varule(syntax::TokenView arguments, syntax::TokenView item);

enum class Macro : std::uint32_t { Ule = 0, VarUle = 1, MakeUle = 2, MakeVarUle = 3 };

// Runs one macro; throws syntax::Abort for an internal inconsistency.
syntax::TokenStream expand(Macro macro, syntax::TokenView arguments, syntax::TokenView item);

}  // namespace lib

// The exchange with the Rust side: flat token records and one text buffer,
// the same form in both directions. Groups are an Open record, the contents
// and a Close record. Spans are handles into the Rust side's table;
// 0xFFFFFFFF stands for the call site.
extern "C" {

struct TsdToken {
    std::uint8_t kind;   // 0 ident, 1 punct, 2 literal, 3 open, 4 close
    std::uint8_t aux;    // punct: 0 alone, 1 joint; open/close: 0 (), 1 [], 2 {}, 3 invisible
    std::uint16_t reserved;
    std::uint32_t span;
    std::uint32_t text_offset;
    std::uint32_t text_len;
};

struct TsdInput {
    const TsdToken* tokens;
    std::size_t len;
    const char* text;
    std::size_t text_len;
};

enum : std::uint32_t { TSD_STATUS_TOKENS = 0, TSD_STATUS_ABORT = 1 };

struct TsdOutput {
    std::uint32_t status;  // TSD_STATUS_*
    const TsdToken* tokens;
    std::size_t len;
    const char* text;      // TOKENS: token texts; ABORT: the message
    std::size_t text_len;
    void* owner;           // freed by tsd_free
};

// Never throws and never leaves `out` unset.
void tsd_expand(std::uint32_t macro, const TsdInput* arguments, const TsdInput* item, TsdOutput* out) noexcept;
void tsd_free(TsdOutput* out) noexcept;

}
