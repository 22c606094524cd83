// `#[tessom(crate = path)]`: where the item's crate reaches the runtime,
// for a crate that has it through a re-export or under another name. One
// spelling for all four macros, as a derive's helper attribute must be a
// single identifier.
#include <string>
#include <utility>

#include "utils.h"

namespace utils {

namespace crate_path_detail {

constexpr std::string_view expected_form = "expected #[tessom(crate = path)]";
constexpr std::string_view takes_a_path =
    "#[tessom(crate = ..)] takes a path to the tessom crate, such as `::framework::tessom`";

// Where a refused value is shown: its tokens, or the key when it has none.
SpanRange value_span(TokenView value, const Token& key) {
    return value.empty() ? SpanRange{key.span, key.span} : syntax::span_range(value);
}

// A `$krate:path` fragment of a `macro_rules!` arrives in an invisible group.
TokenView unwrap_invisible(TokenView value) {
    while (!value.empty() && value[0].is_open(syntax::Delimiter::None) && syntax::whole_group(value).size() == value.size())
        value = syntax::group_contents(value);
    return value;
}

// `a::b`, `::a::b`, `crate::a`, `$crate::a`: names joined by `::`, without
// generic arguments.
bool is_plain_path(TokenView path) {
    std::size_t i = syntax::puncts_at(path, 0, "::") ? 2 : 0;
    while (true) {
        if (i >= path.size() || !path[i].is_ident()) return false;
        if (syntax::is_keyword(path[i].text) && !syntax::is_path_keyword(path[i].text)) return false;
        ++i;
        if (i == path.size()) return true;
        if (!syntax::puncts_at(path, i, "::")) return false;
        i += 2;
    }
}

// The entries of one attribute: `key = value`, separated by commas.
Result<syntax::Optional<TokenStream>> read_entries(const Attribute& attr, syntax::Optional<TokenStream> found) {
    const TokenView args = attr.args.view();
    std::size_t i = 0;
    while (i < args.size()) {
        const Token& key = args[i];
        std::size_t end = i + 1;
        while (end < args.size() && !args[end].is_punct(',')) end += args[end].is_open() ? args[end].group_len : 1;
        if (!key.is_ident()) return syntax::error_at(syntax::span_range(args.subspan(i, end - i)), std::string(expected_form));
        if (key.ident_name() != "crate")
            return syntax::error_at(key.span,
                                    syntax::concat("unknown key `", key.text, "` in #[tessom(..)]; the only key is `crate`"));
        const bool has_eq = i + 1 < end && args[i + 1].is_punct('=');
        const TokenView value = has_eq ? args.subspan(i + 2, end - i - 2) : TokenView();
        if (!has_eq) return syntax::error_at(value_span(args.subspan(i + 1, end - i - 1), key), std::string(takes_a_path));
        const TokenView path = unwrap_invisible(value);
        if (!is_plain_path(path)) return syntax::error_at(value_span(value, key), std::string(takes_a_path));
        if (found) {
            return syntax::error_at(SpanRange{key.span, syntax::span_range(value).end},
                                    "#[tessom(crate = ..)] is given twice; the item takes one");
        }
        TokenStream tokens;
        tokens.append(path);
        found = std::move(tokens);
        i = end + 1;  // past the comma
    }
    return found;
}

}  // namespace crate_path_detail

bool is_crate_path_attribute(const Attribute& attr) {
    return attr.path_is("tessom");
}

Result<syntax::Optional<TokenStream>> extract_crate_path(syntax::Item& item) {
    syntax::Optional<TokenStream> found;
    syntax::Vector<Attribute> kept;
    syntax::Optional<syntax::Error> error;
    for (Attribute& attr : item.attrs) {
        if (!is_crate_path_attribute(attr)) {
            kept.push_back(std::move(attr));
            continue;
        }
        if (error) continue;
        if (attr.args_kind != Attribute::Args::Delimited) {
            error = syntax::error_at(attr.span(), std::string(crate_path_detail::expected_form));
            continue;
        }
        auto read = crate_path_detail::read_entries(attr, std::move(found));
        if (!read) {
            error = read.take_error();
            found.reset();
            continue;
        }
        found = std::move(read.value());
    }
    item.attrs = std::move(kept);
    if (error) return std::move(*error);

    // On a field or a variant it would be taken for the item's, or be lost.
    auto misplaced = [](const syntax::Vector<Attribute>& attrs) -> const Attribute* {
        for (const Attribute& attr : attrs)
            if (is_crate_path_attribute(attr)) return &attr;
        return nullptr;
    };
    const Attribute* stray = nullptr;
    for (const syntax::Field& field : item.fields.fields)
        if (!stray) stray = misplaced(field.attrs);
    for (const syntax::Variant& variant : item.variants) {
        if (!stray) stray = misplaced(variant.attrs);
        for (const syntax::Field& field : variant.fields.fields)
            if (!stray) stray = misplaced(field.attrs);
    }
    if (stray) return syntax::error_at(stray->span(), "#[tessom(crate = ..)] goes on the item, not on a field or variant");
    return found;
}

}  // namespace utils
