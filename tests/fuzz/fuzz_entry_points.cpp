// Feeds arbitrary input to the four entry points through the C boundary the
// Rust side uses. The first byte picks the form:
// - odd: source text through the lexer, split into arguments and item at the
//   first 0xFF byte; the bytes 0x01 and 0x02 open and close an invisible
//   group, as macro_rules wraps a `$ty` or `$vis` fragment;
// - even: raw token records decoded straight from the bytes, which reach
//   shapes the lexer never makes (odd spacing, stray closers, bad records).
//   Bits 1-3 of the first byte count the records that form the arguments;
//   the rest are the item.
//
// Besides memory errors, the answer itself is checked the way the Rust side
// rebuilds it: for tokens the compiler could have sent, every answer must be
// tokens (never an abort, which the user sees as a panic inside their
// compiler), balanced, made of tokens the Rust side accepts, and spanned by
// input spans, the call site, or the call site located at an input span. Malformed records may abort, but never with
// a stray C++ exception.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "lib.h"
#include "syntax/lexer.h"
#include "syntax/optional.h"
#include "syntax/vector.h"

namespace fuzz_detail {

struct Encoded {
    syntax::Vector<TsdToken> tokens;
    std::string text;

    TsdInput input() const { return TsdInput{tokens.data(), tokens.size(), text.data(), text.size()}; }
};

// Source text with 0x01/0x02 marking invisible groups, or nothing when it
// does not lex or the marks do not nest with the other delimiters.
syntax::Optional<syntax::TokenStream> lex_with_groups(std::string_view source) {
    constexpr std::string_view open_mark = "__fuzz_open", close_mark = "__fuzz_close";
    std::string marked;
    for (char c : source) {
        if (c == '\x01' || c == '\x02') {
            marked += ' ';
            marked += c == '\x01' ? open_mark : close_mark;
            marked += ' ';
        } else {
            marked += c;
        }
    }
    auto lexed = syntax::lex(marked, true);
    if (!lexed) return syntax::nullopt;
    syntax::Vector<syntax::Token> tokens = lexed->tokens.tokens();
    for (syntax::Token& t : tokens) {
        if (t.is_ident(open_mark) || t.is_ident(close_mark)) {
            t.kind = t.text == open_mark ? syntax::TokenKind::Open : syntax::TokenKind::Close;
            t.aux = static_cast<std::uint8_t>(syntax::Delimiter::None);
            t.text = {};
        }
    }
    syntax::TokenStream stream;
    if (!stream.assign(std::move(tokens))) return syntax::nullopt;
    return stream;
}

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
        "*", "+", "?", "(", "a", "str", "dyn", "impl", "fn", "for", "mut", "const", "_", "Self",
        "make_ule", "TessomMapKV", "Serialize", "as", "u16", "255", "-1", "0b1_0", "r#self", "'static", "1e3"};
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

// --- what the Rust side accepts when it rebuilds tokens ---

constexpr std::string_view punct_chars = "=<>!~+-*/%^&|@.,;:#$?'";

bool ascii_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool ascii_ident_continue(char c) { return ascii_ident_start(c) || (c >= '0' && c <= '9'); }

// Non-ASCII characters pass: the Rust side asks Unicode, which the core
// (and this check) take on trust from the compiler.
bool well_formed_ident(std::string_view text) {
    if (text == "$crate") return true;  // macro_rules hands it over as an identifier
    const bool raw = text.starts_with("r#");
    std::string_view name = raw ? text.substr(2) : text;
    if (name.empty()) return false;
    if (raw && (name == "_" || name == "crate" || name == "self" || name == "Self" || name == "super")) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (static_cast<unsigned char>(c) >= 0x80) continue;
        if (!(i == 0 ? ascii_ident_start(c) : ascii_ident_continue(c))) return false;
    }
    return true;
}

// One literal, optionally negated, as the Rust side's literal parser takes it.
bool well_formed_literal(std::string_view text) {
    auto lexed = syntax::lex(text);
    if (!lexed) return false;
    syntax::TokenView tokens = lexed->tokens.view();
    if (tokens.size() == 2 && tokens[0].is_punct('-')) tokens = tokens.subspan(1);
    return tokens.size() == 1 && tokens[0].is_literal();
}

bool well_formed_token(const TsdToken& record, std::string_view text) {
    switch (record.kind) {
        case 0: return well_formed_ident(text);
        case 1: return text.size() == 1 && punct_chars.find(text[0]) != std::string_view::npos && record.aux <= 1;
        case 2: return well_formed_literal(text);
        case 3:
        case 4: return text.empty() && record.aux <= 3;
        default: return false;
    }
}

// What an answer's flags promise the Rust side, which then checks nothing:
// a raw identifier's name that may be raw, a copied literal that names an
// input literal.
bool well_formed_answer_token(const TsdToken& record, std::string_view text,
                              const syntax::Vector<std::uint32_t>& literal_handles) {
    switch (record.flags) {
        case 0: return well_formed_token(record, text) && !(record.kind == 0 && text.starts_with("r#"));
        case TSD_FLAG_RAW:
            return record.kind == 0 && text != "$crate" && !text.starts_with("r#") &&
                   well_formed_ident("r#" + std::string(text));
        case TSD_FLAG_COPIED:
            return record.kind == 2 && text.empty() &&
                   std::binary_search(literal_handles.begin(), literal_handles.end(), record.span);
        default: return false;
    }
}

// Every record well formed and the groups balanced: what the compiler sends.
bool well_formed(const TsdToken* tokens, std::size_t len, const char* text, std::size_t text_len,
                 const syntax::Vector<std::uint32_t>* literal_handles = nullptr) {
    syntax::Vector<std::uint8_t> open;
    for (std::size_t i = 0; i < len; ++i) {
        const TsdToken& record = tokens[i];
        if (record.text_offset > text_len || record.text_len > text_len - record.text_offset) return false;
        const std::string_view token_text(text + record.text_offset, record.text_len);
        if (literal_handles != nullptr ? !well_formed_answer_token(record, token_text, *literal_handles)
                                       : !well_formed_token(record, token_text))
            return false;
        if (record.kind == 3) open.push_back(record.aux);
        if (record.kind == 4) {
            if (open.empty() || open.back() != record.aux) return false;
            open.pop_back();
        }
    }
    return open.empty();
}

bool well_formed(const Encoded& encoded) {
    return well_formed(encoded.tokens.data(), encoded.tokens.size(), encoded.text.data(), encoded.text.size());
}

[[noreturn]] void finding(const char* what, std::string_view detail) {
    std::fprintf(stderr, "fuzz finding: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    __builtin_trap();
}

struct Checks {
    // The input is what a compiler could send: the answer must be good tokens.
    bool input_well_formed = false;
    syntax::Vector<std::uint32_t> input_spans;  // sorted
    // The handles of the input literals: records numbered across both inputs.
    syntax::Vector<std::uint32_t> literal_handles;  // sorted
};

syntax::Vector<std::uint32_t> literal_handles_of(const Encoded& a, const Encoded& b) {
    syntax::Vector<std::uint32_t> handles;
    std::uint32_t handle = 0;
    for (const Encoded* input : {&a, &b})
        for (const TsdToken& t : input->tokens) {
            if (t.kind == 2) handles.push_back(handle);
            ++handle;
        }
    return handles;
}

syntax::Vector<std::uint32_t> spans_of(const Encoded& a, const Encoded& b) {
    syntax::Vector<std::uint32_t> spans;
    for (const TsdToken& t : a.tokens) spans.push_back(t.span);
    for (const TsdToken& t : b.tokens) spans.push_back(t.span);
    std::sort(spans.begin(), spans.end());
    spans.erase(std::unique(spans.begin(), spans.end()), spans.end());
    return spans;
}

void check_answer(std::uint32_t macro, const TsdOutput& out, const Checks& checks) {
    const std::string_view text(out.text == nullptr ? "" : out.text, out.text_len);
    if (out.status == TSD_STATUS_ABORT) {
        if (text.find("unexpected exception") != std::string_view::npos) finding("a C++ exception escaped", text);
        const bool known_macro = macro <= static_cast<std::uint32_t>(lib::Macro::MisplacedFormat);
        if (checks.input_well_formed && known_macro) finding("abort on well-formed input", text);
        return;
    }
    if (out.status != TSD_STATUS_TOKENS) finding("unknown status", {});
    for (std::size_t i = 0; i < out.len; ++i) {
        const TsdToken& t = out.tokens[i];
        if (static_cast<std::size_t>(t.text_offset) + t.text_len > out.text_len) finding("text out of bounds", {});
        auto is_input = [&](std::uint32_t span) {
            return std::binary_search(checks.input_spans.begin(), checks.input_spans.end(), span);
        };
        const bool located = (t.span & syntax::located_flag) != 0 && is_input(syntax::location_of(t.span));
        if (t.span != 0xFFFFFFFFu && !is_input(t.span) && !located)
            finding("a span handle that no input token has", std::to_string(t.span));
    }
    if (checks.input_well_formed && !well_formed(out.tokens, out.len, out.text, out.text_len, &checks.literal_handles)) {
        for (std::size_t i = 0; i < out.len; ++i) {
            const TsdToken& t = out.tokens[i];
            if (!well_formed_answer_token(t, text.substr(t.text_offset, t.text_len), checks.literal_handles))
                finding("malformed token in the answer", text.substr(t.text_offset, t.text_len));
        }
        finding("unbalanced answer", {});
    }
}

void run_all(const Encoded& arguments, const Encoded& item, bool input_well_formed) {
    const Checks checks{input_well_formed, spans_of(arguments, item), literal_handles_of(arguments, item)};
    const TsdInput a = arguments.input();
    const TsdInput b = item.input();
    for (std::uint32_t macro = 0; macro < 8; ++macro) {
        TsdOutput out;
        tsd_expand(macro, &a, &b, &out);
        if (out.status == TSD_STATUS_DEEP) {
            // What the Rust side does, on its dedicated stack.
            if (out.owner != nullptr || out.len != 0) finding("a deep answer that carries buffers", {});
            tsd_free(&out);
            tsd_expand_deep(macro, &a, &b, &out);
            if (out.status == TSD_STATUS_DEEP) finding("deep again on the dedicated stack", {});
        }
        check_answer(macro, out, checks);
        tsd_free(&out);
    }
}

}  // namespace fuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // What the lexer keeps of each input is freed with it, as the boundary
    // does for each macro call.
    syntax::TextArena arena;
    const syntax::ArenaScope scope(&arena);
    const std::uint8_t* rest = data + 1;
    std::size_t rest_size = size - 1;
    if (data[0] & 1) {
        std::string_view text(reinterpret_cast<const char*>(rest), rest_size);
        std::size_t split = text.find('\xFF');
        std::string_view args = split == std::string_view::npos ? std::string_view{} : text.substr(0, split);
        std::string_view item = split == std::string_view::npos ? text : text.substr(split + 1);
        try {
            auto lexed_args = fuzz_detail::lex_with_groups(args);
            auto lexed_item = fuzz_detail::lex_with_groups(item);
            if (!lexed_args || !lexed_item) return 0;
            fuzz_detail::Encoded a = fuzz_detail::encode(*lexed_args);
            fuzz_detail::Encoded b = fuzz_detail::encode(*lexed_item);
            // The lexer accepts some identifiers that the Rust side would
            // not rebuild (the compiler never sends them); judge by tokens.
            fuzz_detail::run_all(a, b, fuzz_detail::well_formed(a) && fuzz_detail::well_formed(b));
        } catch (const syntax::Abort& abort) {
            fuzz_detail::finding("the lexer aborted on user text", abort.message);
        }
    } else {
        // A fixed count keeps the item's records in place when a mutation
        // changes the length of the input.
        std::size_t argument_bytes = std::min<std::size_t>(((data[0] >> 1) & 7) * 4, rest_size);
        fuzz_detail::Encoded a = fuzz_detail::decode_records(rest, argument_bytes);
        fuzz_detail::Encoded b = fuzz_detail::decode_records(rest + argument_bytes, rest_size - argument_bytes);
        fuzz_detail::run_all(a, b, fuzz_detail::well_formed(a) && fuzz_detail::well_formed(b));
    }
    return 0;
}
