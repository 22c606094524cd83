// Feeds arbitrary input to the four entry points through the C boundary the
// Rust side uses. The first byte picks the form: source text through the
// lexer (split into arguments and item at the first 0xFF byte), or raw token
// records decoded straight from the bytes, which reach shapes the lexer never
// makes (odd spacing, invisible groups, stray closers).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lib.h"
#include "syntax/lexer.h"

namespace fuzz_detail {

struct Encoded {
    std::vector<TsdToken> tokens;
    std::string text;

    TsdInput input() const { return TsdInput{tokens.data(), tokens.size(), text.data(), text.size()}; }
};

Encoded encode(const syntax::TokenStream& stream) {
    Encoded out;
    for (const syntax::Token& t : stream.tokens()) {
        TsdToken record{static_cast<std::uint8_t>(t.kind), t.aux, 0, t.span,
                        static_cast<std::uint32_t>(out.text.size()), static_cast<std::uint32_t>(t.text.size())};
        out.text += t.text;
        out.tokens.push_back(record);
    }
    return out;
}

// Raw records: four bytes each (kind, aux, span, text length) with texts
// drawn from a small pool, so identifiers and keywords show up often.
Encoded decode_records(const std::uint8_t* data, std::size_t size) {
    static const char* const pool[] = {
        "struct", "enum", "union", "pub", "crate", "in", "where", "Foo", "u8", "r#type", "repr", "C", "packed",
        "transparent", "tessom", "derive", "skip_derive", "format", "varule", "Debug", "Hash", "Ord", "doc",
        "0", "1u8", "0x10", "256", "\"s\"", "'c'", "1.0", ":", ",", "<", ">", "=", "#", "!", "'", ";", "&", "-",
        "*", "+", "?", "(", "a", "str", "dyn", "impl", "fn", "for", "mut", "const", "_", "Self"};
    constexpr std::size_t pool_size = sizeof pool / sizeof pool[0];
    Encoded out;
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        TsdToken t{};
        t.kind = data[i] % 6;  // 5 is invalid on purpose
        t.aux = data[i + 1] % 5;
        t.span = data[i + 2] == 0xFF ? 0xFFFFFFFFu : data[i + 2];
        std::string_view text = pool[data[i + 3] % pool_size];
        if (t.kind == 1) text = text.substr(0, 1);
        if (t.kind >= 3) text = {};
        t.text_offset = static_cast<std::uint32_t>(out.text.size());
        t.text_len = static_cast<std::uint32_t>(text.size());
        if (data[i + 3] == 0xFE) t.text_len = 1000;  // out of bounds on purpose
        out.text += text;
        out.tokens.push_back(t);
    }
    return out;
}

void run_all(const TsdInput& arguments, const TsdInput& item) {
    for (std::uint32_t macro = 0; macro < 5; ++macro) {
        TsdOutput out;
        tsd_expand(macro, &arguments, &item, &out);
        // Touch the answer the way the Rust side does.
        for (std::size_t i = 0; i < out.len; ++i) {
            const TsdToken& t = out.tokens[i];
            if (static_cast<std::size_t>(t.text_offset) + t.text_len > out.text_len) __builtin_trap();
        }
        tsd_free(&out);
    }
}

}  // namespace fuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t* rest = data + 1;
    std::size_t rest_size = size - 1;
    if (data[0] & 1) {
        std::string_view text(reinterpret_cast<const char*>(rest), rest_size);
        std::size_t split = text.find('\xFF');
        std::string_view args = split == std::string_view::npos ? std::string_view{} : text.substr(0, split);
        std::string_view item = split == std::string_view::npos ? text : text.substr(split + 1);
        try {
            auto lexed_args = syntax::lex(args, true);
            auto lexed_item = syntax::lex(item, true);
            if (!lexed_args || !lexed_item) return 0;
            fuzz_detail::Encoded a = fuzz_detail::encode(lexed_args->tokens);
            fuzz_detail::Encoded b = fuzz_detail::encode(lexed_item->tokens);
            fuzz_detail::run_all(a.input(), b.input());
        } catch (const syntax::Abort&) {
            // The lexer never aborts on user text; an abort here is a bug.
            __builtin_trap();
        }
    } else {
        std::size_t half = (rest_size / 8) * 4;
        fuzz_detail::Encoded a = fuzz_detail::decode_records(rest, half);
        fuzz_detail::Encoded b = fuzz_detail::decode_records(rest + half, rest_size - half);
        fuzz_detail::run_all(a.input(), b.input());
    }
    return 0;
}
