// The four entry points, and the C boundary through which the Rust crate
// calls them. Nothing thrown in here may reach Rust: every failure becomes
// an abort status whose message the Rust side raises as a panic.
#include "lib.h"

#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "make_ule/make_ule.h"
#include "make_varule/make_varule.h"
#include "misplaced_helper.h"
#include "syntax/error.h"
#include "syntax/optional.h"
#include "syntax/parser.h"
#include "syntax/vector.h"
#include "ule.h"
#include "utils/utils.h"
#include "varule.h"

namespace lib {

namespace entry_detail {

// The item, or its rendered error, or nothing when it must be parsed again
// on a dedicated stack.
struct Parsed {
    syntax::Optional<syntax::Item> item;
    syntax::Optional<syntax::TokenStream> error;
};

Parsed parse(syntax::TokenView tokens, Stack stack, int dedicated_limit = syntax::deep_nesting_depth) {
    const int limit = stack == Stack::Caller ? syntax::max_nesting_depth : dedicated_limit;
    bool too_deep = false;
    auto parsed = syntax::parse_item(tokens, limit, &too_deep);
    if (parsed) return Parsed{std::move(*parsed), syntax::nullopt};
    if (too_deep && stack == Stack::Caller) return Parsed{};
    return Parsed{syntax::nullopt, syntax::render(parsed.error())};
}

// The argument is the one thing an attribute macro cannot guess: say what
// goes there, with a name the user may take as it is.
// The item stays beside the error, as for every item an attribute macro
// refuses.
syntax::TokenStream argument_error(syntax::Error error, std::string_view macro, syntax::Item& item) {
    error.message += syntax::concat("\nhelp: the companion type's name goes in the parentheses, as one identifier: `#[",
                                    macro, "(", item.ident.ident_name(), "ULE)]`");
    return syntax::render(utils::refused_item(item, std::move(error)));
}

// Runs `generate` with the runtime named as `#[tessom(crate = path)]` on
// the item says, or renders that attribute's error: the whole answer of a
// derive, whose item stays where it is anyway; beside the item, for an
// attribute macro, whose answer replaces it.
template <class Generate>
syntax::TokenStream with_runtime_root(syntax::Item& item, Generate&& generate, bool replaces_item = false) {
    syntax::Result<syntax::Optional<syntax::TokenStream>> path = utils::extract_crate_path(item);
    if (!path && replaces_item) return syntax::render(utils::refused_item(item, path.take_error()));
    if (!path) return syntax::render(path.error());
    const syntax::RuntimeRootScope root(path->has_value() ? &**path : nullptr);
    return syntax::render(generate());
}

// A derive's impls, and their copy for the documentation, whose parameters
// rustdoc shows without the reserved prefix.
syntax::Result<syntax::TokenStream> with_doc_variant(syntax::Result<syntax::TokenStream> impls) {
    if (!impls) return impls;
    syntax::TokenStream out = utils::unless_doc(impls.value().view());
    out.append(utils::doc_variant(impls.value().view()));
    return out;
}

}  // namespace entry_detail

syntax::Optional<syntax::TokenStream> ule_derive(syntax::TokenView item, Stack stack) {
    auto parsed = entry_detail::parse(item, stack);
    if (!parsed.item) return parsed.error;
    return entry_detail::with_runtime_root(
        *parsed.item, [&] { return entry_detail::with_doc_variant(ule::derive_impl(*parsed.item)); });
}

syntax::Optional<syntax::TokenStream> varule_derive(syntax::TokenView item, Stack stack) {
    auto parsed = entry_detail::parse(item, stack);
    if (!parsed.item) return parsed.error;
    return entry_detail::with_runtime_root(*parsed.item, [&] {
        return entry_detail::with_doc_variant(varule::derive_impl(*parsed.item, syntax::nullopt));
    });
}

syntax::Optional<syntax::TokenStream> make_ule(syntax::TokenView arguments, syntax::TokenView item, Stack stack) {
    // The item's error wins: a broken item makes the argument moot.
    auto parsed = entry_detail::parse(item, stack);
    if (!parsed.item) return parsed.error;
    // `#[make_ule]` and `#[make_ule()]` have no argument tokens to point at;
    // the attribute itself, the call site, is where that error belongs.
    auto ule_name = syntax::parse_single_ident(arguments, syntax::SpanRange{});
    if (!ule_name) return entry_detail::argument_error(ule_name.take_error(), "make_ule", *parsed.item);
    return entry_detail::with_runtime_root(
        *parsed.item, [&] { return make_ule::make_ule_impl(std::move(*ule_name), std::move(*parsed.item)); }, true);
}

syntax::Optional<syntax::TokenStream> make_varule(syntax::TokenView arguments, syntax::TokenView item, Stack stack) {
    auto parsed = entry_detail::parse(item, stack);
    if (!parsed.item) return parsed.error;
    auto ule_name = syntax::parse_single_ident(arguments, syntax::SpanRange{});
    if (!ule_name) return entry_detail::argument_error(ule_name.take_error(), "make_varule", *parsed.item);
    return entry_detail::with_runtime_root(
        *parsed.item, [&] { return make_varule::make_varule_impl(std::move(*ule_name), std::move(*parsed.item)); }, true);
}

syntax::Optional<syntax::TokenStream> misplaced_helper(std::string_view kind, syntax::TokenView arguments,
                                                    syntax::TokenView item, Stack stack) {
    auto parsed = entry_detail::parse(item, stack);
    if (!parsed.item && !parsed.error) return syntax::nullopt;
    return syntax::render(misplaced_helper::misplaced_helper_impl(kind, arguments, item, std::move(parsed.item)));
}

syntax::Optional<syntax::TokenStream> expand(Macro macro, syntax::TokenView arguments, syntax::TokenView item,
                                          Stack stack) {
    switch (macro) {
        case Macro::Ule: return ule_derive(item, stack);
        case Macro::VarUle: return varule_derive(item, stack);
        case Macro::MakeUle: return make_ule(arguments, item, stack);
        case Macro::MakeVarUle: return make_varule(arguments, item, stack);
        case Macro::MisplacedSkipDerive: return misplaced_helper("skip_derive", arguments, item, stack);
        case Macro::MisplacedFormat: return misplaced_helper("format", arguments, item, stack);
    }
    syntax::abort_with("tessom-derive internal error: unknown macro");
}

}  // namespace lib

namespace lib::boundary {

constexpr std::string_view out_of_memory = "tessom-derive ran out of memory while expanding this macro";
constexpr std::string_view unexpected_exception =
    "tessom-derive internal error: unexpected exception while expanding this macro";

// What an answer's buffers point into; one heap object per answer, freed
// by tsd_free.
struct Answer {
    syntax::Vector<TsdToken> tokens;
    std::string text;
};

// Owns a new answer until set_answer hands it to the Rust side, which frees
// it through tsd_free. (<memory> would cost the core's build more than this.)
class NewAnswer {
public:
    NewAnswer() : answer_(new Answer) {}
    ~NewAnswer() { delete answer_; }
    NewAnswer(NewAnswer&& other) noexcept : answer_(std::exchange(other.answer_, nullptr)) {}
    NewAnswer(const NewAnswer&) = delete;
    NewAnswer& operator=(const NewAnswer&) = delete;
    NewAnswer& operator=(NewAnswer&&) = delete;

    Answer* operator->() const { return answer_; }
    Answer* release() { return std::exchange(answer_, nullptr); }

private:
    Answer* answer_;
};

// The compiler's tokens are well formed, but the records crossed a C
// boundary; a bad one aborts the call instead of being trusted. The tokens'
// texts stay views into the caller's buffer, which outlives the call.
syntax::Optional<syntax::TokenStream> from_flat(const TsdInput* input) {
    syntax::TokenStream stream;
    if (input == nullptr || input->len == 0) return stream;
    if (input->tokens == nullptr || (input->text == nullptr && input->text_len != 0)) return syntax::nullopt;
    std::string_view text(input->text == nullptr ? "" : input->text, input->text_len);
    syntax::Vector<syntax::Token> tokens;
    tokens.reserve(input->len);
    syntax::Vector<std::uint8_t> open_delimiters;
    for (std::size_t i = 0; i < input->len; ++i) {
        const TsdToken& record = input->tokens[i];
        if (record.text_offset > text.size() || record.text_len > text.size() - record.text_offset) {
            return syntax::nullopt;
        }
        syntax::Token token;
        token.span = record.span;
        // Only puncts and groups have an aux; any other kind's is ignored.
        if (record.kind == 1 || record.kind == 3 || record.kind == 4) token.aux = record.aux;
        token.text = text.substr(record.text_offset, record.text_len);
        switch (record.kind) {
            case 0:
                token.kind = syntax::TokenKind::Ident;
                if (token.text.empty()) return syntax::nullopt;
                break;
            case 1:
                token.kind = syntax::TokenKind::Punct;
                if (token.text.size() != 1 || !syntax::is_punct_char(token.text[0]) || record.aux > 1)
                    return syntax::nullopt;
                break;
            case 2:
                token.kind = syntax::TokenKind::Literal;
                if (token.text.empty()) return syntax::nullopt;
                break;
            case 3:
                token.kind = syntax::TokenKind::Open;
                if (record.aux > 3 || !token.text.empty()) return syntax::nullopt;
                open_delimiters.push_back(record.aux);
                break;
            case 4:
                token.kind = syntax::TokenKind::Close;
                if (open_delimiters.empty() || open_delimiters.back() != record.aux || !token.text.empty()) {
                    return syntax::nullopt;
                }
                open_delimiters.pop_back();
                break;
            default:
                return syntax::nullopt;
        }
        tokens.push_back(token);
    }
    if (!open_delimiters.empty() || !stream.assign(std::move(tokens))) return syntax::nullopt;
    return stream;
}

// The text of the input literal a span handle names; empty if it names
// none.
std::string_view input_literal(syntax::Span span, const TsdInput* arguments, const TsdInput* item) {
    if (span == syntax::call_site || (span & syntax::located_flag) != 0) return {};
    std::size_t index = span;
    for (const TsdInput* input : {arguments, item}) {
        const std::size_t len = input == nullptr ? 0 : input->len;
        if (index < len) {
            const TsdToken& record = input->tokens[index];
            if (record.kind != 2) return {};
            return std::string_view(input->text + record.text_offset, record.text_len);
        }
        index -= len;
    }
    return {};
}

void set_abort(TsdOutput* out, std::string_view message) {
    *out = TsdOutput{TSD_STATUS_ABORT, nullptr, 0, message.data(), message.size(), nullptr};
}

// Takes ownership of `answer` on success.
void set_answer(TsdOutput* out, std::uint32_t status, NewAnswer answer) {
    *out = TsdOutput{status, answer->tokens.data(), answer->tokens.size(), answer->text.data(),
                     answer->text.size(), answer.release()};
}

bool is_text_kind(syntax::TokenKind kind) {
    return kind == syntax::TokenKind::Ident || kind == syntax::TokenKind::Punct ||
           kind == syntax::TokenKind::Literal;
}

// A literal whose text is still the very bytes of the input literal its span
// names: the Rust side hands back the compiler's own token.
bool is_copied_literal(const syntax::Token& token, const TsdInput* arguments, const TsdInput* item) {
    const std::string_view input = input_literal(token.span, arguments, item);
    return !input.empty() && token.text.data() == input.data() && token.text.size() == input.size();
}

NewAnswer to_flat(const syntax::TokenStream& stream, const TsdInput* arguments, const TsdInput* item) {
    NewAnswer answer;
    std::size_t text_size = 0;
    for (const syntax::Token& token : stream.tokens()) text_size += token.text.size();
    constexpr std::size_t max_offset = std::numeric_limits<std::uint32_t>::max();
    if (text_size > max_offset) syntax::abort_with("tessom-derive internal error: the expansion is too large");
    answer->text.resize(text_size);
    answer->tokens.resize(stream.size());
    std::size_t text_end = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const syntax::Token& token = stream[i];
        std::string_view text = is_text_kind(token.kind) ? token.text : std::string_view();
        TsdToken& record = answer->tokens[i];
        record.kind = static_cast<std::uint8_t>(token.kind);
        record.aux = token.aux;
        record.span = token.span;
        if (token.kind == syntax::TokenKind::Ident && text.starts_with("r#")) {
            record.flags = TSD_FLAG_RAW;
            text.remove_prefix(2);
        } else if (token.kind == syntax::TokenKind::Literal && is_copied_literal(token, arguments, item)) {
            record.flags = TSD_FLAG_COPIED;
            text = {};
        }
        record.text_offset = static_cast<std::uint32_t>(text_end);
        record.text_len = static_cast<std::uint32_t>(text.size());
        if (!text.empty()) std::memcpy(answer->text.data() + text_end, text.data(), text.size());
        text_end += text.size();
    }
    // Copied literals and `r#` prefixes were counted but not written.
    answer->text.resize(text_end);
    return answer;
}

void report_abort(TsdOutput* out, const std::string& message) noexcept {
    try {
        NewAnswer answer;
        answer->text = message;
        set_answer(out, TSD_STATUS_ABORT, std::move(answer));
    } catch (...) {
        set_abort(out, out_of_memory);
    }
}

void expand_flat(std::uint32_t macro, const TsdInput* arguments, const TsdInput* item, TsdOutput* out,
                 lib::Stack stack) noexcept {
    try {
        if (macro > static_cast<std::uint32_t>(lib::Macro::MisplacedFormat)) {
            set_abort(out, "tessom-derive internal error: unknown macro");
            return;
        }
        // Every text the expansion forms lives until its answer is flat.
        syntax::TextArena arena;
        const syntax::ArenaScope scope(&arena);
        auto argument_tokens = from_flat(arguments);
        auto item_tokens = from_flat(item);
        if (!argument_tokens || !item_tokens) {
            set_abort(out, "tessom-derive internal error: malformed tokens from the compiler");
            return;
        }
        syntax::Optional<syntax::TokenStream> expansion =
            lib::expand(static_cast<lib::Macro>(macro), argument_tokens->view(), item_tokens->view(), stack);
        if (!expansion) {
            *out = TsdOutput{TSD_STATUS_DEEP, nullptr, 0, nullptr, 0, nullptr};
            return;
        }
        set_answer(out, TSD_STATUS_TOKENS, to_flat(*expansion, arguments, item));
    } catch (const syntax::Abort& abort) {
        report_abort(out, abort.message);
    } catch (const std::bad_alloc&) {
        set_abort(out, out_of_memory);
    } catch (...) {
        set_abort(out, unexpected_exception);
    }
}

void free_answer(TsdOutput* out) noexcept {
    delete static_cast<Answer*>(out->owner);
    *out = TsdOutput{TSD_STATUS_ABORT, nullptr, 0, nullptr, 0, nullptr};
}

}  // namespace lib::boundary

// noexcept: an exception must never unwind into the Rust caller.
extern "C" {

void tsd_expand(std::uint32_t macro, const TsdInput* arguments, const TsdInput* item, TsdOutput* out) noexcept {
    if (out != nullptr) lib::boundary::expand_flat(macro, arguments, item, out, lib::Stack::Caller);
}

void tsd_expand_deep(std::uint32_t macro, const TsdInput* arguments, const TsdInput* item, TsdOutput* out) noexcept {
    if (out != nullptr) lib::boundary::expand_flat(macro, arguments, item, out, lib::Stack::Dedicated);
}

void tsd_free(TsdOutput* out) noexcept {
    if (out != nullptr) lib::boundary::free_answer(out);
}

}
