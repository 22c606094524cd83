// Time per item of the core in process, through the C boundary the Rust
// side calls (tsd_expand, tsd_free), so each figure includes turning the
// records into the core's tokens and the answer back into records. The
// Rust side's own work on either side of the call is not in it.
//
// The inputs are encoded by the small lexer below rather than the core's
// own: this benchmark measures the token layer before and after it is
// reworked, so it leans on nothing but the boundary records.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib.h"
#include "syntax/vector.h"

namespace {

bool is_punct_char(char c) {
    return std::string_view("=<>!~+-*/%^&|@.,;:#$?'").find(c) != std::string_view::npos;
}

bool is_ident_start(char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

// Records as the Rust side sends them: every token, group delimiters
// included, gets the next span handle; a punct is joint when another punct
// follows it directly; a lifetime is a joint `'` and an identifier.
struct Encoded {
    syntax::Vector<TsdToken> tokens;
    std::string text;

    TsdInput input() const { return TsdInput{tokens.data(), tokens.size(), text.data(), text.size()}; }

    void push(std::uint8_t kind, std::uint8_t aux, std::uint32_t& span, std::string_view token_text) {
        tokens.push_back(TsdToken{kind, aux, 0, span++, static_cast<std::uint32_t>(text.size()),
                                  static_cast<std::uint32_t>(token_text.size())});
        text += token_text;
    }
};

// Enough of Rust's lexical grammar for the items below: identifiers,
// integers, string and char literals, lifetimes, puncts, groups.
Encoded encode(std::string_view source, std::uint32_t& span) {
    enum : std::uint8_t { Ident, Punct, Literal, Open, Close };
    Encoded out;
    std::size_t i = 0;
    auto scan_quoted = [&](char quote) {
        std::size_t j = i + 1;
        while (source[j] != quote) j += source[j] == '\\' ? 2 : 1;
        return j + 1;
    };
    while (i < source.size()) {
        char c = source[i];
        std::size_t end = i + 1;
        if (c == ' ' || c == '\n') {
        } else if (is_ident_start(c) || (c >= '0' && c <= '9')) {
            while (end < source.size() && is_ident_char(source[end])) ++end;
            out.push(is_ident_start(c) ? Ident : Literal, 0, span, source.substr(i, end - i));
        } else if (c == '"') {
            end = scan_quoted('"');
            out.push(Literal, 0, span, source.substr(i, end - i));
        } else if (c == '\'' && (source[i + 1] == '\\' || source[i + 2] == '\'')) {
            end = scan_quoted('\'');
            out.push(Literal, 0, span, source.substr(i, end - i));
        } else if (c == '\'') {
            out.push(Punct, 1, span, "'");
        } else if (std::string_view d = "([{"; d.find(c) != std::string_view::npos) {
            out.push(Open, static_cast<std::uint8_t>(d.find(c)), span, "");
        } else if (std::string_view d = ")]}"; d.find(c) != std::string_view::npos) {
            out.push(Close, static_cast<std::uint8_t>(d.find(c)), span, "");
        } else if (is_punct_char(c)) {
            bool joint = end < source.size() && is_punct_char(source[end]);
            out.push(Punct, joint ? 1 : 0, span, source.substr(i, 1));
        } else {
            std::fprintf(stderr, "core_bench: unexpected character '%c' in an input\n", c);
            std::abort();
        }
        i = end;
    }
    return out;
}

// One macro call as the compiler makes it: the attribute's arguments (empty
// for a derive) and the item, without the attribute that invoked the macro.
struct Call {
    lib::Macro macro;
    Encoded arguments;
    Encoded item;
};

Call make_call(lib::Macro macro, std::string_view arguments, std::string_view item) {
    std::uint32_t span = 0;
    Call call{macro, encode(arguments, span), {}};
    call.item = encode(item, span);
    return call;
}

constexpr std::string_view derive_ule_item = R"(
#[repr(C, packed)]
pub struct Record {
    pub id: <u32 as AsULE>::ULE,
    pub flag: <bool as AsULE>::ULE,
    pub kind: u8,
    pub value: <u64 as AsULE>::ULE,
}
)";

constexpr std::string_view make_ule_item = R"(
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Record {
    pub id: u32,
    pub flag: bool,
    pub kind: u8,
    pub value: u64,
}
)";

constexpr std::string_view make_varule_item = R"(
#[tessom::derive(Debug, Hash)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Person<'a> {
    pub age: u32,
    pub initial: char,
    pub name: Cow<'a, str>,
    tags: VarTessom<'a, str>,
}
)";

// A derive(ULE) struct with as many fields as make its item 2,000 tokens
// (a field is 12): how the cost grows with the size of one item.
std::string wide_item() {
    std::string item = "#[repr(C, packed)] pub struct Wide {";
    for (int field = 0; field < 165; ++field) {
        item += " pub field" + std::to_string(field) + ": <u32 as AsULE>::ULE,";
    }
    return item + " }";
}

// An item the macro refuses answers with a compile_error! and would time
// the error path; that is a broken benchmark, not a figure.
bool refused(const TsdOutput& out) {
    for (std::size_t i = 0; i < out.len; ++i) {
        const TsdToken& t = out.tokens[i];
        if (t.kind == 0 && std::string_view(out.text + t.text_offset, t.text_len) == "compile_error") return true;
    }
    return false;
}

void run(benchmark::State& state, const Call& call) {
    TsdInput arguments = call.arguments.input();
    TsdInput item = call.item.input();
    {
        TsdOutput out;
        tsd_expand(static_cast<std::uint32_t>(call.macro), &arguments, &item, &out);
        bool ok = out.status == TSD_STATUS_TOKENS && !refused(out);
        tsd_free(&out);
        if (!ok) {
            state.SkipWithError("the macro refuses this item");
            return;
        }
    }
    std::size_t out_tokens = 0;
    for (auto _ : state) {
        TsdOutput out;
        tsd_expand(static_cast<std::uint32_t>(call.macro), &arguments, &item, &out);
        if (out.status != TSD_STATUS_TOKENS) {
            state.SkipWithError(std::string(out.text, out.text_len).c_str());
            tsd_free(&out);
            break;
        }
        out_tokens = out.len;
        benchmark::DoNotOptimize(out.tokens);
        tsd_free(&out);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["in_tokens"] = static_cast<double>(call.item.tokens.size() + call.arguments.tokens.size());
    state.counters["out_tokens"] = static_cast<double>(out_tokens);
}

void BM_DeriveUle(benchmark::State& state) {
    static const Call call = make_call(lib::Macro::Ule, "", derive_ule_item);
    run(state, call);
}

void BM_MakeUle(benchmark::State& state) {
    static const Call call = make_call(lib::Macro::MakeUle, "RecordULE", make_ule_item);
    run(state, call);
}

void BM_MakeVarule(benchmark::State& state) {
    static const Call call = make_call(lib::Macro::MakeVarUle, "PersonULE", make_varule_item);
    run(state, call);
}

void BM_DeriveUle2000Tokens(benchmark::State& state) {
    static const Call call = make_call(lib::Macro::Ule, "", wide_item());
    run(state, call);
}

BENCHMARK(BM_DeriveUle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MakeUle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MakeVarule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeriveUle2000Tokens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
