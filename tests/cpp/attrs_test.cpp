// The #[tessom::...] helper attributes: what each list yields, which errors
// win, and what stays on the item afterwards.
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "syntax/ast.h"
#include "syntax/vector.h"
#include "utils/utils.h"

namespace {

using test_support::compact;

// The set flags by name, in the record's order, then the format if any.
std::string describe(const utils::TessomAttrs& attrs) {
    std::string out;
    auto flag = [&](bool set, const char* name) {
        if (!set) return;
        if (!out.empty()) out += ' ';
        out += name;
    };
    flag(attrs.skip_map_kv, "skip_map_kv");
    flag(attrs.skip_ord, "skip_ord");
    flag(attrs.skip_to_owned, "skip_to_owned");
    flag(attrs.skip_from, "skip_from");
    flag(attrs.derive_serialize, "derive_serialize");
    flag(attrs.derive_deserialize, "derive_deserialize");
    flag(attrs.derive_debug, "derive_debug");
    flag(attrs.derive_hash, "derive_hash");
    flag(attrs.skip_debug, "skip_debug");
    flag(attrs.skip_hash, "skip_hash");
    if (attrs.format) {
        if (!out.empty()) out += ' ';
        out += "format(" + compact(*attrs.format) + ")";
    }
    return out;
}

// The source tokens a span covers. Test spans are token indexes.
std::string covered(std::string_view source, syntax::SpanRange span) {
    // Lexing the same text again gives the token numbering that the spans use. `source` must
    // therefore be the exact text the item was parsed from, including anything a test wrapped
    // around it.
    syntax::TokenStream lexed = test_support::tokens(source);
    // Tested before the indexes are compared, because `call_site` marks a span without a place in
    // the source and must not be read as a token index.
    if (span.start == syntax::call_site) return "<call site>";
    // `end` is inclusive, so an `end` equal to the token count is already out of range. Without
    // this check a wrong span would reach `subspan` with bounds it does not allow; now it shows up
    // as a readable mismatch.
    if (span.end < span.start || span.end >= lexed.size()) return "<bad span>";
    // The `+ 1` follows from the inclusive end: a span from 2 to 4 covers three tokens, 4 - 2 + 1.
    return compact(lexed.view().subspan(span.start, span.end - span.start + 1));
}

// Expected code passes through the same lexer and the same `compact` as the actual tokens, so the
// spacing chosen in the tables does not decide a comparison.
std::string normalized(std::string_view rust) {
    return compact(test_support::tokens(rust));
}

std::string joined(const syntax::Vector<syntax::Attribute>& attrs) {
    syntax::TokenStream all;
    for (const syntax::Attribute& attr : attrs) all.append(attr.tokens);
    return compact(all);
}

// `error_at` decides how a row is read: when it is null, `expected` holds flags in the form
// `describe` gives, otherwise the first line of the error message.
struct ItemCase {
    const char* source;
    bool is_varule;
    // The flags set on success, or the error message.
    const char* expected;
    // What the error points at; nullptr when the call succeeds.
    const char* error_at;
    // The attributes left on the item, whatever the outcome.
    const char* remaining;
};

const ItemCase item_cases[] = {
    // Accepted lists.
    {R"(#[repr(C)] #[doc = "x"] struct S;)", false, "", nullptr, R"(#[repr(C)] #[doc = "x"])"},
    {"#[tessom::derive()] struct S;", false, "", nullptr, ""},
    {"#[tessom::derive(Debug,)] struct S;", false, "derive_debug", nullptr, ""},
    {"#[tessom::derive(Debug)] #[repr(C)] #[tessom::derive(Hash)] struct S;", false, "derive_debug derive_hash",
     nullptr, "#[repr(C)]"},
    {"#[tessom::derive(Debug, Debug)] struct S;", false, "derive_debug", nullptr, ""},
    {"#[tessom::derive[Hash]] #[tessom::skip_derive{Ord}] struct S;", false, "skip_ord derive_hash", nullptr, ""},
    {"#[tessom::skip_derive(TessomMapKV, Ord)] struct S;", false, "skip_map_kv skip_ord", nullptr, ""},
    {"#[::tessom::derive(Debug)] struct S;", false, "derive_debug", nullptr, ""},
    {"#![tessom::derive(Hash)] #![allow(dead_code)] struct S;", false, "derive_hash", nullptr, "#![allow(dead_code)]"},
    {"#[tessom::derive(Serialize, Deserialize, Debug, Hash)] #[tessom::skip_derive(TessomMapKV, Ord, ToOwned, From)] "
     "#[tessom::format(u16)] struct S;",
     true,
     "skip_map_kv skip_ord skip_to_owned skip_from derive_serialize derive_deserialize derive_debug derive_hash "
     "format(u16)",
     nullptr, ""},
    // Not helper attributes: they stay, in order.
    {"#[other::derive(Debug)] #[tessom::a::b] #[tessom] struct S;", false, "", nullptr,
     "#[other::derive(Debug)] #[tessom::a::b] #[tessom]"},

    // Argument lists that are not identifier lists; within one kind the last
    // bad attribute is reported, and derive is looked at before skip_derive.
    {"#[tessom::derive] struct S;", false, "#[tessom::derive(..)] takes in a comma separated list of identifiers",
     "#[tessom::derive]", ""},
    {"#[doc = \"d\"] #[tessom::skip_derive = x] struct S;", false,
     "#[tessom::skip_derive(..)] takes in a comma separated list of identifiers", "#[tessom::skip_derive = x]",
     R"(#[doc = "d"])"},
    {"#[tessom::derive(1)] #[tessom::derive(Debug)] #[tessom::derive(a b)] struct S;", false,
     "#[tessom::derive(..)] takes in a comma separated list of identifiers", "#[tessom::derive(a b)]", ""},
    {"#[tessom::skip_derive] #[tessom::derive] struct S;", false,
     "#[tessom::derive(..)] takes in a comma separated list of identifiers", "#[tessom::derive]", ""},
    {"#[tessom::format] struct S;", true, "#[tessom::format(..)] takes in a comma separated list of identifiers",
     "#[tessom::format]", ""},

    // Unknown kinds, and the identifiers each list accepts.
    {"#[tessom::foo] #[tessom::derive(Debug)] struct S;", false, "Found unknown or duplicate attribute for #[make_ule]",
     "#[tessom::foo]", ""},
    {"#[tessom::varule(A)] struct S;", true, "Found unknown or duplicate attribute for #[make_varule]",
     "#[tessom::varule(A)]", ""},
    {"#[tessom::foo] #[tessom::derive(Bar)] struct S;", false, "Found unknown or duplicate attribute for #[make_ule]",
     "#[tessom::foo]", ""},
    {"#[tessom::derive(debug)] struct S;", false,
     "Found unknown derive attribute for #[make_ule]: #[tessom::derive(debug)]", "debug", ""},
    {"#[tessom::derive(Debug, Foo, Bar)] struct S;", false,
     "Found unknown derive attribute for #[make_ule]: #[tessom::derive(Foo)]", "Foo", ""},
    {"#[tessom::skip_derive(ToOwned)] struct S;", false,
     "Found unknown derive attribute for #[make_ule]: #[tessom::skip_derive(ToOwned)]", "ToOwned", ""},
    {"#[tessom::skip_derive(Ord, From)] struct S;", false,
     "Found unknown derive attribute for #[make_ule]: #[tessom::skip_derive(From)]", "From", ""},
    {"#[tessom::skip_derive(Serialize)] struct S;", true,
     "Found unknown derive attribute for #[make_varule]: #[tessom::skip_derive(Serialize)]", "Serialize", ""},
    // The placeholders of a `Debug` or `Hash` not asked for go with a skip.
    {"#[tessom::skip_derive(Hash, Debug)] struct S;", true, "skip_debug skip_hash", nullptr, ""},
    {"#[tessom::skip_derive(Debug)] struct S;", false, "skip_debug", nullptr, ""},
    {"#[tessom::skip_derive(Bar)] #[tessom::derive(Foo)] struct S;", false,
     "Found unknown derive attribute for #[make_ule]: #[tessom::derive(Foo)]", "Foo", ""},

    // The format: refused by make_ule, and only once for make_varule.
    {"#[tessom::format(u16)] struct S;", false,
     "Found unknown derive attribute for #[make_ule]: #[tessom::format(u16)]", "u16", ""},
    {"#[tessom::format(u16)] #[tessom::derive(Serialize)] struct S;", false,
     "Found unknown derive attribute for #[make_ule]: #[tessom::format(u16)]", "u16", ""},
    {"#[tessom::format(u16)] #[tessom::derive(Foo)] struct S;", false,
     "Found unknown derive attribute for #[make_ule]: #[tessom::derive(Foo)]", "Foo", ""},
    {"#[tessom::format(u16)] #[tessom::format(u32)] struct S;", true,
     "Can only specify a single VarTessomFormat via #[tessom::format(..)]", "#[tessom::format(u32)]", ""},

    // Serialization is make_varule's alone; the refusal points at the span
    // the caller passes, here the whole item as written.
    {"#[tessom::derive(Serialize)] struct S;", false,
     "#[make_ule] does not support #[tessom::derive(Serialize, Deserialize)]", "#[tessom::derive(Serialize)] struct S;",
     ""},
    {"#[repr(C)] #[tessom::derive(Deserialize)] struct S;", false,
     "#[make_ule] does not support #[tessom::derive(Serialize, Deserialize)]",
     "#[repr(C)] #[tessom::derive(Deserialize)] struct S;", "#[repr(C)]"},
};

TEST(ExtractAttributesCommon, Cases) {
    for (const ItemCase& c : item_cases) {
        // The rows share the same assertions, so a failure is told apart only by the source text
        // added here.
        SCOPED_TRACE(c.source);
        syntax::Item item = test_support::item(c.source);
        // Read before the extraction changes `item.attrs`. The rows that refuse serialization
        // expect a span that starts at the item's first attribute, which is no longer in the list
        // afterwards.
        syntax::SpanRange item_span = item.span();
        auto result = utils::extract_attributes_common(item.attrs, item_span, c.is_varule);
        if (c.error_at == nullptr) {
            // An ASSERT leaves the test function, since there is no value to describe after a
            // failure. The remaining rows then do not run, while a failed EXPECT lets the loop go
            // on.
            ASSERT_TRUE(result.ok()) << result.error().message;
            EXPECT_EQ(describe(result.value()), c.expected);
        } else {
            ASSERT_FALSE(result.ok()) << describe(result.value());
            // Only the first line is compared here; the `help:` and `note:` lines after it are
            // checked by the HelperAttributeMessages test.
            EXPECT_EQ(test_support::headline(result.error().message), c.expected);
            EXPECT_EQ(covered(c.source, result.error().span), normalized(c.error_at));
        }
        // Outside the branch on purpose: what stays on the item is checked after an error as well
        // as after a success.
        EXPECT_EQ(joined(item.attrs), normalized(c.remaining));
    }
}

TEST(ExtractAttributesCommon, FormatKeepsItsTokensAndSpan) {
    // A path of several tokens, so that a span covering just the first token, or a format cut off
    // after it, would be noticed. The format is accepted only with `is_varule` true, hence the
    // last argument of the call below.
    const char* source = "#[tessom::format(tessom::vecs::Index32)] struct S;";
    syntax::Item item = test_support::item(source);
    auto result = utils::extract_attributes_common(item.attrs, item.span(), true);
    ASSERT_TRUE(result.ok()) << result.error().message;
    ASSERT_TRUE(result->format.has_value());
    EXPECT_TOKENS(*result->format, "tessom::vecs::Index32");
    EXPECT_EQ(covered(source, result->format_span), normalized("tessom::vecs::Index32"));
}

TEST(ExtractHelpers, EachKindTakesOnlyItsOwnAttributes) {
    syntax::Item item = test_support::item(
        "#[tessom::derive(A)] #[repr(C)] #[tessom::format(u16)] #[tessom::skip_derive(B)] #[tessom::derive(C, D)] "
        "struct S;");
    syntax::Vector<syntax::Attribute> helpers = utils::extract_tessom_attributes(item.attrs);
    EXPECT_EQ(joined(item.attrs), normalized("#[repr(C)]"));
    ASSERT_EQ(helpers.size(), 4u);

    auto derives = utils::extract_parenthetical_tessom_attrs(helpers, "derive");
    ASSERT_TRUE(derives.ok());
    syntax::Vector<std::string> names;
    for (const syntax::Token& ident : *derives) names.emplace_back(ident.text);
    EXPECT_EQ(names, (syntax::Vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(joined(helpers), normalized("#[tessom::format(u16)] #[tessom::skip_derive(B)]"));

    auto format = utils::extract_single_tt_attr(helpers, "format");
    ASSERT_TRUE(format.ok());
    ASSERT_TRUE(format->has_value());
    EXPECT_TOKENS(**format, "u16");
    EXPECT_EQ(joined(helpers), normalized("#[tessom::skip_derive(B)]"));

    auto none = utils::extract_single_tt_attr(helpers, "format");
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
}

// Read like ItemCase, with `error_at` choosing between success and failure, but `attrs` holds only
// the attributes; the test puts the struct around them.
struct FieldCase {
    const char* attrs;
    // The varule name on success ("" for none), or the error message.
    const char* expected;
    const char* error_at;
    const char* remaining;
};

// A second name is reported at that name, whether it stands in the same list or in another
// attribute: both rows with A and B point at `B`. The last row shows that this error wins over an
// unusable attribute even when the unusable one is written first.
const FieldCase field_cases[] = {
    {R"(#[tessom::varule(AULE)] #[doc = "d"])", "AULE", nullptr, R"(#[doc = "d"])"},
    {"#[tessom::varule()]", "", nullptr, ""},
    {"#[tessom::varule(AULE,)]", "AULE", nullptr, ""},
    {"#[serde(borrow)]", "", nullptr, "#[serde(borrow)]"},
    {"#[tessom::varule]", "#[tessom::varule(..)] takes in a comma separated list of identifiers", "#[tessom::varule]",
     ""},
    {"#[tessom::varule(A, B)]", "Found multiple #[tessom::varule()] on one field", "B", ""},
    {"#[tessom::varule(A)] #[tessom::varule(B)]", "Found multiple #[tessom::varule()] on one field", "B", ""},
    {"#[tessom::other]", "Found unusable #[tessom::] attrs on field, only #[tessom::varule()] supported",
     "#[tessom::other]", ""},
    {"#[tessom::varule(A)] #[doc = \"d\"] #[tessom::derive(Debug)]",
     "Found unusable #[tessom::] attrs on field, only #[tessom::varule()] supported", "#[tessom::derive(Debug)]",
     R"(#[doc = "d"])"},
    {"#[tessom::other] #[tessom::varule(A, B)]", "Found multiple #[tessom::varule()] on one field", "B", ""},
};

TEST(ExtractFieldAttributes, Cases) {
    for (const FieldCase& c : field_cases) {
        std::string source = std::string("struct S { ") + c.attrs + " a: u8 }";
        SCOPED_TRACE(source);
        syntax::Item item = test_support::item(source);
        ASSERT_EQ(item.fields.size(), 1u);
        syntax::Vector<syntax::Attribute>& attrs = item.fields.fields[0].attrs;
        auto result = utils::extract_field_attributes(attrs);
        if (c.error_at == nullptr) {
            ASSERT_TRUE(result.ok()) << result.error().message;
            EXPECT_EQ(result->has_value() ? (*result)->text : "", c.expected);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(test_support::headline(result.error().message), c.expected);
            EXPECT_EQ(covered(source, result.error().span), normalized(c.error_at));
        }
        EXPECT_EQ(joined(attrs), normalized(c.remaining));
    }
}

}  // namespace

namespace {

// The condition a field is compiled under, read from its attributes; only
// `cfg` and what a `cfg_attr` can turn into `cfg` count.
TEST(CfgPredicate, CombinesCfgAndCfgAttr) {
    struct Case {
        const char* attrs;
        const char* predicate;  // empty: unconditional
    };
    const Case cases[] = {
        {"#[doc = \"x\"] #[allow(dead_code)]", ""},
        {"#[cfg(feature = \"a\")]", "feature = \"a\""},
        {"#[cfg(unix)] #[doc = \"x\"] #[cfg(any(a, b))]", "all(unix, any(a, b))"},
        {"#[cfg_attr(a, cfg(b))]", "any(not(a), all(b))"},
        {"#[cfg_attr(all(a, b), doc = \"x\", cfg(c), allow(x))]", "any(not(all(a, b)), all(c))"},
        {"#[cfg_attr(a, cfg_attr(b, cfg(c)), cfg(d),)]", "any(not(a), all(any(not(b), all(c)), d))"},
        // No cfg inside: a condition on something else.
        {"#[cfg_attr(a, doc = \"x\")] #[cfg_attr(a, cfg_attr(b, allow(x)))]", ""},
        // Malformed ones are the compiler's to report.
        {"#[cfg] #[cfg = \"a\"] #[cfg_attr(a)] #[cfg_attr]", ""},
        // Paths that merely end in cfg are other attributes.
        {"#[my::cfg(a)] #[cfg_attr(a, my::cfg(b))]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        syntax::Item item = test_support::item(std::string("struct S { ") + c.attrs + " a: u8 }");
        syntax::Optional<syntax::TokenStream> predicate = utils::cfg_predicate(item.fields.fields[0].attrs);
        EXPECT_EQ(predicate ? compact(*predicate) : "", compact(test_support::tokens(c.predicate)));
        syntax::TokenStream attribute = utils::cfg_attributes(item.fields.fields[0].attrs);
        EXPECT_EQ(compact(attribute), *c.predicate ? compact(test_support::tokens(std::string("#[cfg(") +
                                                                                   c.predicate + ")]"))
                                                   : "");
    }
}

// Attribute arguments are not bounded by the parser's nesting limit.
TEST(CfgPredicate, DeepCfgAttrNeedsNoStackPerLevel) {
    const int depth = 100000;
    std::string attrs;
    for (int i = 0; i < depth; ++i) attrs += "cfg_attr(a, ";
    attrs += "cfg(b)";
    for (int i = 0; i < depth; ++i) attrs += ")";
    syntax::Item item = test_support::item("struct S { #[" + attrs + "] a: u8 }");
    syntax::Optional<syntax::TokenStream> predicate = utils::cfg_predicate(item.fields.fields[0].attrs);
    ASSERT_TRUE(predicate);
    std::size_t nots = 0;
    for (const syntax::Token& token : predicate->tokens()) nots += token.is_ident("not");
    EXPECT_EQ(nots, std::size_t{depth});
}

// The case of the input selects the spelling: capitals give `__TESSOM_`, lower case `__tessom_`,
// and mixed case `__Tessom` with no underscore before the name.
TEST(GeneratedIdent, ReservedSpellingInTheCaseOfItsKind) {
    EXPECT_EQ(utils::generated_ident("SIZE").text, "__TESSOM_SIZE");
    EXPECT_EQ(utils::generated_ident("bytes").text, "__tessom_bytes");
    EXPECT_EQ(utils::generated_ident("FatPtr").text, "__TessomFatPtr");
    EXPECT_EQ(utils::generated_suffixed_ident("OFFSET", 3, syntax::Span{9}).text, "__TESSOM_OFFSET_3");
    // The token must carry the span that was passed in, here an arbitrary 9, and not the default
    // `call_site`.
    EXPECT_EQ(utils::generated_suffixed_ident("OFFSET", 3, syntax::Span{9}).span, syntax::Span{9});
}

}  // namespace

// What a refusal adds after its first line: the name most likely meant,
// else where the name does belong; and always what is accepted.
TEST(HelperAttributeMessages, SayWhatWasMeantAndWhatIsAccepted) {
    struct Case {
        const char* source;
        bool is_varule;
        const char* help;  // "" when there is none
        const char* note;
    };
    const Case cases[] = {
        {"#[tessom::skip_derives(Ord)] struct S;", true, "did you mean `#[tessom::skip_derive(..)]`?",
         "#[make_varule] takes `#[tessom::derive(..)]`, `#[tessom::skip_derive(..)]` and `#[tessom::format(..)]` on "
         "the item, and `#[tessom::varule(..)]` on a field"},
        {"#[tessom::varule(A)] struct S;", false, "`#[tessom::varule(..)]` is for the fields of a #[make_varule] struct",
         "#[make_ule] takes `#[tessom::derive(..)]` and `#[tessom::skip_derive(..)]` on the item"},
        {"#[tessom::frobnicate] struct S;", false, "",
         "#[make_ule] takes `#[tessom::derive(..)]` and `#[tessom::skip_derive(..)]` on the item"},
        {"#[tessom::derive(Debg)] struct S;", false, "did you mean `Debug`?",
         "#[tessom::derive(..)] takes `Debug` and `Hash` under #[make_ule]"},
        {"#[tessom::derive(serialize)] struct S;", true, "did you mean `Serialize`?",
         "#[tessom::derive(..)] takes `Serialize`, `Deserialize`, `Debug` and `Hash` under #[make_varule]"},
        {"#[tessom::derive(Ord)] struct S;", false,
         "the companion gets `Ord` by default; `#[tessom::skip_derive(Ord)]` turns it off",
         "#[tessom::derive(..)] takes `Debug` and `Hash` under #[make_ule]"},
        {"#[tessom::skip_derive(Serialize)] struct S;", true,
         "the companion gets no `Serialize` unless asked: `#[tessom::derive(Serialize)]` turns it on",
         "#[tessom::skip_derive(..)] takes `TessomMapKV`, `Ord`, `ToOwned`, `From`, `Debug` and `Hash` under "
         "#[make_varule]"},
        {"#[tessom::skip_derive(ToOwned)] struct S;", false, "#[make_ule] generates no `ToOwned` impl to skip",
         "#[tessom::skip_derive(..)] takes `TessomMapKV`, `Ord`, `Debug` and `Hash` under #[make_ule]"},
        {"#[tessom::skip_derive(Clone)] struct S;", true, "",
         "#[tessom::skip_derive(..)] takes `TessomMapKV`, `Ord`, `ToOwned`, `From`, `Debug` and `Hash` under "
         "#[make_varule]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        syntax::Item item = test_support::item(c.source);
        auto result = utils::extract_attributes_common(item.attrs, item.span(), c.is_varule);
        ASSERT_FALSE(result.ok());
        const std::string& message = result.error().message;
        std::string expected_tail = std::string(*c.help ? "\nhelp: " : "") + c.help + "\nnote: " + c.note;
        EXPECT_EQ(message.substr(test_support::headline(message).size()), expected_tail);
    }
}

TEST(NearestName, OnlyCloseNamesAreSuggested) {
    const syntax::Vector<std::string_view> names = {"derive", "skip_derive", "format"};
    struct Case {
        std::string_view wrong;
        syntax::Optional<std::string_view> meant;
    };
    const Case cases[] = {
        {"skip_derives", "skip_derive"}, {"drive", "derive"},   {"fromat", "format"}, {"DERIVE", "derive"},
        {"derive", syntax::nullopt},        {"skip", syntax::nullopt}, {"varule", syntax::nullopt}, {"", syntax::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(utils::nearest_name(c.wrong, names), c.meant) << c.wrong;
}
