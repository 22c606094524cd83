#include "misplaced_helper.h"

#include <string>
#include <utility>

#include "syntax/template.h"
#include "syntax/vector.h"
#include "utils/utils.h"

namespace misplaced_helper {

namespace misplaced_detail {

// The helper as it would be written below the macro. Its own tokens stand
// at the call site, which is the helper's attribute: an error the macro
// finds in it later points there, and at its arguments' own spans.
const syntax::Template helper_attribute_template({"kind", "arguments"}, R"(#[tessom::#kind(#arguments)])");

inline bool is_macro_attribute(const syntax::Attribute& attr) {
    if (attr.segments.empty()) return false;
    const std::string_view last = attr.segments.back().ident_name();
    return last == "make_ule" || last == "make_varule";
}

inline bool is_helper(const syntax::Attribute& attr) {
    return utils::is_tessom_attribute(attr) || utils::is_crate_path_attribute(attr);
}

inline std::string attribute_text(const syntax::Attribute& attr) { return utils::type_text(attr.tokens.view()); }

}  // namespace misplaced_detail

syntax::Output misplaced_helper_impl(std::string_view kind, syntax::TokenView arguments, syntax::TokenView item_tokens,
                                     syntax::Optional<syntax::Item> parsed) {
    namespace detail = misplaced_detail;
    syntax::TokenStream argument_tokens;
    argument_tokens.append(arguments);
    syntax::TokenStream helper_tokens = detail::helper_attribute_template.expand(
        {{"kind", syntax::ident(kind)}, {"arguments", std::move(argument_tokens)}});
    syntax::Attribute helper;
    helper.tokens = helper_tokens;
    const std::string first_line = syntax::concat("#[tessom::", kind, "(..)] ");

    std::size_t at = 0;
    while (parsed && at < parsed->attrs.size() && !detail::is_macro_attribute(parsed->attrs[at])) ++at;
    if (!parsed || at == parsed->attrs.size()) {
        // No macro follows that would read it: the item stays without it.
        syntax::TokenStream kept;
        if (parsed) {
            kept = parsed->to_tokens();
        } else {
            kept.append(item_tokens);
        }
        syntax::Output out(std::move(kept));
        out.push(syntax::error_at(
            syntax::SpanRange{},
            utils::with_help(first_line + "is a helper attribute of #[make_ule] and #[make_varule], and has no "
                                          "meaning without one of them",
                             "write it below `#[make_ule(Name)]` or `#[make_varule(Name)]`, or remove it: the "
                             "derives do not read it")));
        return out;
    }

    syntax::Item& item = *parsed;
    // Every helper above the macro's attribute moves below it, this one
    // first, in the order they were written.
    syntax::Vector<syntax::Attribute> above;
    syntax::Vector<syntax::Attribute> moved{std::move(helper)};
    for (std::size_t i = 0; i < at; ++i) {
        (detail::is_helper(item.attrs[i]) ? moved : above).push_back(std::move(item.attrs[i]));
    }
    syntax::Vector<std::string> moved_texts;
    for (const syntax::Attribute& attr : moved) moved_texts.push_back(detail::attribute_text(attr));
    syntax::Vector<std::string_view> names(moved_texts.begin(), moved_texts.end());
    const std::string macro_text = detail::attribute_text(item.attrs[at]);
    const std::string macro_name(item.attrs[at].segments.back().ident_name());

    syntax::Vector<syntax::Attribute> attrs = std::move(above);
    attrs.push_back(std::move(item.attrs[at]));
    for (syntax::Attribute& attr : moved) attrs.push_back(std::move(attr));
    for (std::size_t i = at + 1; i < item.attrs.size(); ++i) attrs.push_back(std::move(item.attrs[i]));
    item.attrs = std::move(attrs);

    syntax::Output out(item.to_tokens());
    out.push(syntax::error_at(
        syntax::SpanRange{},
        utils::with_help(syntax::concat(first_line, "must stand below #[", macro_name,
                                        "(..)], which reads only the helper attributes below it"),
                         syntax::concat("move ", utils::name_list(names), " below `", macro_text,
                                        "`: above it, the compiler looks a helper up as an attribute of its own "
                                        "before the macro runs"))));
    return out;
}

}  // namespace misplaced_helper
