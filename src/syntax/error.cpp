#include "error.h"

namespace syntax {
namespace {
namespace error_detail {

void render_into(TokenStream& out, const Error& error) {
    const Span start = error.span.start;
    const Span end = error.span.end;
    // No `::core::` before it: these tokens carry the user's spans, so they
    // resolve as the user's code does, and in a 2015 crate `::core` names a
    // module of the crate root. `compile_error!` is in the macro prelude of
    // every edition.
    out.ident("compile_error", start);
    out.punct('!', Spacing::Alone, start);
    out.open(Delimiter::Brace, end);
    out.literal(string_literal(error.message), end);
    out.close();
}

}  // namespace error_detail
}  // namespace

TokenStream render(const Error& error) {
    TokenStream out;
    error_detail::render_into(out, error);
    return out;
}

void Output::push(TokenStream tokens) {
    if (tokens_.empty()) {
        tokens_ = std::move(tokens);
    } else {
        tokens_.append(tokens.view());
    }
}

void Output::push(Error error) {
    errors_.emplace_back(tokens_.size(), std::move(error));
}

void Output::push(Result<TokenStream> piece) {
    if (piece) {
        push(std::move(piece.value()));
    } else {
        push(piece.take_error());
    }
}

TokenStream render(Output output) {
    if (output.errors_.empty()) return std::move(output.tokens_);
    TokenStream out;
    const TokenView tokens = output.tokens_.view();
    std::size_t done = 0;
    // Offsets never decrease, since `push` only appends, so each slice starts where the last one
    // ended. With five tokens and two errors at offset 3, this gives tokens 0 to 2, both errors,
    // then tokens 3 and 4.
    for (const auto& [before, error] : output.errors_) {
        out.append(tokens.subspan(done, before - done));
        error_detail::render_into(out, error);
        done = before;
    }
    out.append(tokens.subspan(done));
    return out;
}

std::string concat_views(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    std::string out;
    out.reserve(size);
    for (const std::string_view piece : pieces) out.append(piece);
    return out;
}

void abort_with(std::string message) { throw Abort{std::move(message)}; }

}  // namespace syntax
