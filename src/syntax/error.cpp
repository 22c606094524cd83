#include "error.h"

namespace syntax {
namespace {
namespace error_detail {

void render_into(TokenStream& out, const Error& error) {
    const Span start = error.span.start;
    const Span end = error.span.end;
    out.puncts("::", start);
    out.ident("core", start);
    out.puncts("::", start);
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

TokenStream render(const std::vector<Error>& errors) {
    TokenStream out;
    for (const Error& error : errors) error_detail::render_into(out, error);
    return out;
}

void abort_with(std::string message) { throw Abort{std::move(message)}; }

}  // namespace syntax
