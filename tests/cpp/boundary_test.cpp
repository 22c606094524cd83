// The C boundary the Rust crate calls: well-formed records come back as the
// expansion, anything malformed as an abort, and every answer is freed.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "lib.h"
#include "support/test_support.h"
#include "syntax/parser.h"
#include "syntax/printer.h"
#include "syntax/vector.h"

namespace {

struct Records {
    syntax::Vector<TsdToken> tokens;
    std::string text;

    TsdInput input() const { return TsdInput{tokens.data(), tokens.size(), text.data(), text.size()}; }
};

Records records(std::string_view rust) {
    Records out;
    const syntax::TokenStream stream = test_support::tokens(rust);
    for (const syntax::Token& t : stream.tokens()) {
        // The offset is read before the token's text is appended, so it marks where that text will
        // begin. For `struct Foo` the records get offset 0 with length 6, then offset 6 with
        // length 3, over the text `structFoo`.
        out.tokens.push_back(TsdToken{static_cast<std::uint8_t>(t.kind), t.aux, 0, t.span,
                                      static_cast<std::uint32_t>(out.text.size()),
                                      static_cast<std::uint32_t>(t.text.size())});
        out.text += t.text;
    }
    return out;
}

// The input record a span handle names: the arguments' records, then the
// item's, numbered from 0.
const TsdToken* input_record(std::uint32_t span, const TsdInput& arguments, const TsdInput& item,
                             const char** text) {
    // The comma expression sets `*text` first and then yields the record's address, so the record
    // and the text it indexes come from the same input. With one argument record, span 0 is that
    // record and span 1 is the item's first.
    if (span < arguments.len) return *text = arguments.text, &arguments.tokens[span];
    // `span` is at least `arguments.len` here, so the subtraction cannot wrap. A handle beyond
    // both inputs gives null and leaves `*text` as it was, so a caller has to test the result
    // before using the text.
    if (span - arguments.len < item.len) return *text = item.text, &item.tokens[span - arguments.len];
    return nullptr;
}

// The answer as tokens again, as the Rust side rebuilds them, checking the
// records on the way.
syntax::TokenStream decode(const TsdOutput& out, const TsdInput& arguments, const TsdInput& item) {
    syntax::Vector<syntax::Token> tokens;
    for (std::size_t i = 0; i < out.len; ++i) {
        const TsdToken& r = out.tokens[i];
        EXPECT_LE(std::size_t{r.text_offset} + r.text_len, out.text_len);
        syntax::Token t;
        t.kind = static_cast<syntax::TokenKind>(r.kind);
        t.aux = r.aux;
        t.span = r.span;
        std::string text(out.text + r.text_offset, r.text_len);
        if (r.flags == TSD_FLAG_RAW) {
            EXPECT_EQ(r.kind, 0);
            text = "r#" + text;
        } else if (r.flags == TSD_FLAG_COPIED) {
            const char* input_text = nullptr;
            const TsdToken* copied = input_record(r.span, arguments, item, &input_text);
            EXPECT_TRUE(r.kind == 2 && text.empty() && copied != nullptr && copied->kind == 2);
            if (copied != nullptr) text.assign(input_text + copied->text_offset, copied->text_len);
        } else {
            EXPECT_EQ(r.flags, 0);
        }
        t.text = syntax::store_text(text);
        tokens.push_back(t);
    }
    syntax::TokenStream stream;
    EXPECT_TRUE(stream.assign(std::move(tokens)));
    return stream;
}

// One answer in a form that outlives `tsd_free`. The status decides which member is filled:
// `tokens` for an expansion, `text` for an abort, and neither when the item was too deep for the
// entry that was called.
struct Expansion {
    std::uint32_t status;
    std::string text;               // the abort message
    syntax::TokenStream tokens;     // the expansion
};

using Entry = void (*)(std::uint32_t, const TsdInput*, const TsdInput*, TsdOutput*) noexcept;

// Runs one call through its whole life: enter, read the answer, free it. The answer's memory is
// read only before `tsd_free`, and what the caller gets back is built from it by then. `entry`
// chooses between the ordinary entry point and the one for deep items.
Expansion expand(std::uint32_t macro, const TsdInput& arguments, const TsdInput& item, Entry entry = tsd_expand) {
    TsdOutput out;
    entry(macro, &arguments, &item, &out);
    Expansion result{out.status, {}, {}};
    if (out.status == TSD_STATUS_TOKENS) {
        result.tokens = decode(out, arguments, item);
    } else if (out.status == TSD_STATUS_DEEP) {
        // A too-deep answer carries no records and owns nothing, yet it goes through `tsd_free`
        // below like the others.
        EXPECT_EQ(out.owner, nullptr);
        EXPECT_EQ(out.len, 0u);
    } else {
        result.text = std::string(out.text, out.text_len);
    }
    tsd_free(&out);
    // Freeing has to reset the owner and the length in the caller's struct, which is how a second
    // call can tell that nothing is left to release.
    EXPECT_EQ(out.owner, nullptr);
    EXPECT_EQ(out.len, 0u);
    tsd_free(&out);  // a freed answer may be freed again
    return result;
}

// Macros are chosen by number across the boundary. These values have to agree with the library's
// own numbering; 4 is used further down as a number that it does not know.
constexpr std::uint32_t derive_ule = 0;
constexpr std::uint32_t make_varule = 3;

TEST(Boundary, ExpandsWellFormedRecords) {
    Records none;
    Records item = records("#[repr(C, packed)] struct Foo { a: u8, b: Bar }");
    Expansion result = expand(derive_ule, none.input(), item.input());
    ASSERT_EQ(result.status, TSD_STATUS_TOKENS) << result.text;
    std::string code = test_support::compact(result.tokens);
    const std::string expected =
        test_support::compact(test_support::tokens("#[cfg(not(doc))] unsafe impl tessom::ule::ULE for Foo"));
    EXPECT_TRUE(code.starts_with(expected)) << code;
    // Copied tokens keep their input's span handle; emitted ones are the call site.
    bool kept_name_span = false;
    for (const syntax::Token& t : result.tokens.tokens()) {
        if (t.is_ident("Foo")) kept_name_span = kept_name_span || t.span != syntax::call_site;
        if (t.is_ident("unsafe")) {
            EXPECT_EQ(t.span, syntax::call_site);
        }
    }
    EXPECT_TRUE(kept_name_span);
}

// What the answer's flags promise the Rust side, which checks neither
// again: a raw name comes without its `r#`, and a literal copied from the
// input is named by its span handle instead of its text.
TEST(Boundary, AnswersMarkRawNamesAndCopiedLiterals) {
    Records arguments = records("LevelULE");
    Records item = records("#[repr(u8)] #[derive(Copy, Clone)] enum Level { r#type = 3, Low = 0x10 }");
    // Handles number the arguments' records, then the item's.
    std::uint32_t handle = 0;
    for (Records* input : {&arguments, &item})
        for (TsdToken& record : input->tokens) record.span = handle++;
    const TsdInput a = arguments.input();
    const TsdInput b = item.input();
    TsdOutput out;
    tsd_expand(2, &a, &b, &out);
    ASSERT_EQ(out.status, TSD_STATUS_TOKENS);
    bool raw_type = false;
    syntax::Vector<std::string> copied;
    for (std::size_t i = 0; i < out.len; ++i) {
        const TsdToken& r = out.tokens[i];
        const std::string text(out.text + r.text_offset, r.text_len);
        EXPECT_FALSE(r.kind == 0 && text.starts_with("r#")) << text;
        if (r.flags == TSD_FLAG_RAW) raw_type = raw_type || text == "type";
        if (r.flags == TSD_FLAG_COPIED) {
            EXPECT_TRUE(r.kind == 2 && text.empty());
            const TsdToken& source = item.tokens[r.span - arguments.tokens.size()];
            copied.push_back(item.text.substr(source.text_offset, source.text_len));
        }
        if (r.kind == 2 && r.flags == 0) {
            EXPECT_FALSE(text.empty());
        }
    }
    tsd_free(&out);
    EXPECT_TRUE(raw_type);
    EXPECT_NE(std::find(copied.begin(), copied.end(), "0x10"), copied.end());
}

// On the caller's stack an item may nest as deep as the parser's first
// limit; a deeper one is handed back, to be expanded again on a dedicated
// stack, where the second limit holds and beyond it is the user's error.
TEST(Boundary, DeepItemsRunAgainOnTheDedicatedStack) {
    // Wraps the field's type in `depth` pairs of parentheses. The struct's braces are one more
    // level, so a depth of limit - 1 lands exactly on the limit.
    auto nested = [](int depth) {
        return records("#[repr(C, packed)] struct Foo { a: " + std::string(depth, '(') + "u8" +
                       std::string(depth, ')') + " }");
    };
    Records none;
    Records shallow = nested(syntax::max_nesting_depth - 1);
    EXPECT_EQ(expand(derive_ule, none.input(), shallow.input()).status, TSD_STATUS_TOKENS);

    // 1000 has to stay above the first limit and below the second, because the same item must be
    // handed back by one entry and expanded by the other.
    Records deep = nested(1000);
    EXPECT_EQ(expand(derive_ule, none.input(), deep.input()).status, TSD_STATUS_DEEP);
    Expansion again = expand(derive_ule, none.input(), deep.input(), tsd_expand_deep);
    ASSERT_EQ(again.status, TSD_STATUS_TOKENS);
    // A status of tokens does not by itself mean success, as an error for the user arrives with
    // the same status. The empty message is what shows that the expansion is real.
    EXPECT_EQ(test_support::error_message(again.tokens), "");

    Records at_limit = nested(syntax::deep_nesting_depth - 1);
    EXPECT_EQ(test_support::error_message(
                  expand(derive_ule, none.input(), at_limit.input(), tsd_expand_deep).tokens),
              "");
    Records too_deep = nested(syntax::deep_nesting_depth + 1);
    // The ordinary entry answers the same for an item that is too deep for both limits; only the
    // dedicated entry finds out that the second one is exceeded and turns that into an error
    // message.
    EXPECT_EQ(expand(derive_ule, none.input(), too_deep.input()).status, TSD_STATUS_DEEP);
    EXPECT_EQ(test_support::error_message(
                  expand(derive_ule, none.input(), too_deep.input(), tsd_expand_deep).tokens),
              "nesting too deep");
}

// A mistake in the user's own code, here a `u8` field where a variable-length type is needed, must
// not abort. The status is the same as for a success, so the message has to be read out of the
// tokens.
TEST(Boundary, UserErrorsAreTokensNotAborts) {
    Records item = records("struct Person { age: u8 }");
    Records argument = records("PersonULE");
    Expansion result = expand(make_varule, argument.input(), item.input());
    ASSERT_EQ(result.status, TSD_STATUS_TOKENS) << result.text;
    EXPECT_EQ(test_support::headline(result.tokens),
              "Can only automatically detect corresponding VarULE types for path types that are Cow, Tessom, "
              "VarTessom, Box, String, or Vec");
}

TEST(Boundary, MalformedRecordsAbort) {
    struct Case {
        const char* name;
        syntax::Vector<TsdToken> tokens;
        std::string text;
    };
    const syntax::Vector<Case> cases = {
        {"unknown kind", {{7, 0, 0, 0, 0, 0}}, ""},
        {"text past the end", {{0, 0, 0, 0, 2, 4}}, "Foo"},
        {"offset past the end", {{0, 0, 0, 0, 9, 0}}, "Foo"},
        {"offset and length overflow", {{0, 0, 0, 0, 1, 0xFFFFFFFFu}}, "Foo"},
        {"empty identifier", {{0, 0, 0, 0, 0, 0}}, "Foo"},
        {"two-character punct", {{1, 0, 0, 0, 0, 2}}, "::"},
        {"unknown spacing", {{1, 2, 0, 0, 0, 1}}, ":"},
        {"unknown delimiter", {{3, 4, 0, 0, 0, 0}, {4, 4, 0, 0, 0, 0}}, ""},
        {"close without open", {{4, 0, 0, 0, 0, 0}}, ""},
        {"open without close", {{3, 2, 0, 0, 0, 0}}, ""},
        {"mismatched delimiters", {{3, 0, 0, 0, 0, 0}, {4, 1, 0, 0, 0, 0}}, ""},
        {"crossed groups", {{3, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0}, {4, 1, 0, 0, 0, 0}}, ""},
    };
    Records none;
    for (const Case& c : cases) {
        TsdInput bad{c.tokens.data(), c.tokens.size(), c.text.data(), c.text.size()};
        // As the item and as the argument alike.
        EXPECT_EQ(expand(derive_ule, none.input(), bad).status, TSD_STATUS_ABORT) << c.name;
        EXPECT_EQ(expand(make_varule, bad, records("struct A;").input()).status, TSD_STATUS_ABORT) << c.name;
    }

    TsdInput null_tokens{nullptr, 3, "", 0};
    EXPECT_EQ(expand(derive_ule, none.input(), null_tokens).status, TSD_STATUS_ABORT);
    Records item = records("struct A;");
    Expansion unknown = expand(7, none.input(), item.input());
    EXPECT_EQ(unknown.status, TSD_STATUS_ABORT);
    EXPECT_NE(unknown.text.find("unknown macro"), std::string::npos) << unknown.text;
}

TEST(Boundary, MissingInputsAreEmpty) {
    Records records_a = records("#[repr(transparent)] struct A(u8);");
    TsdInput item = records_a.input();
    TsdOutput out;
    tsd_expand(derive_ule, nullptr, &item, &out);
    EXPECT_EQ(out.status, TSD_STATUS_TOKENS);
    tsd_free(&out);
    tsd_expand(derive_ule, nullptr, nullptr, &out);  // an empty item: a parse error, as tokens
    EXPECT_EQ(out.status, TSD_STATUS_TOKENS);
    tsd_free(&out);
    // Without an output there is nowhere to put an answer. Both calls merely have to return, so
    // the test passes here by not crashing.
    tsd_expand(derive_ule, nullptr, nullptr, nullptr);
    tsd_free(nullptr);
}

}  // namespace
