// What the documentation shows of a companion. Its items carry guards
// (`where for<'__tessom> T: Bound`) that keep a wrong field type to one
// error, and reserved names that keep generated code from meeting the
// user's; rustdoc would print both. Emitted a second time under
// `#[cfg(doc)]`, without the guards and with plain names, the items read
// as their author would have written them; the compiler parses that copy
// and drops it.
#include <string>
#include <string_view>
#include "../syntax/vector.h"

#include "../syntax/printer.h"
#include "../syntax/template.h"
#include "utils.h"

namespace utils {

namespace doc_variant_detail {

const syntax::Template cfg_not_doc_template({}, R"(#[cfg(not(doc))])");
const syntax::Template cfg_doc_template({}, R"(#[cfg(doc)])");

// The items of generated code, one after another: an item ends at a `;`, or
// at a brace group that no `;` follows, outside angle brackets (a const
// argument `Foo<{ N }>` in a where-clause is no body) and before any `=`
// (`const SIZE: usize = 0 + { .. } + { .. };` ends at its `;` alone).
inline syntax::Vector<TokenView> split_items(TokenView tokens) {
    syntax::Vector<TokenView> items;
    std::size_t start = 0;
    int angles = 0;
    bool value = false;
    std::size_t i = 0;
    auto end_item = [&] {
        items.push_back(tokens.subspan(start, i - start));
        start = i;
        value = false;
    };
    while (i < tokens.size()) {
        const syntax::Token& token = tokens[i];
        if (token.is_open()) {
            const bool body = token.is_open(syntax::Delimiter::Brace) && angles == 0 && !value;
            i += token.group_len;
            if (body) {
                if (i < tokens.size() && tokens[i].is_punct(';')) ++i;
                end_item();
            }
            continue;
        }
        if (token.is_punct('<')) {
            ++angles;
        } else if (token.is_punct('>') && angles > 0 && !syntax::is_arrow_tip(tokens, i)) {
            --angles;
        } else if (token.is_punct('=') && angles == 0 && !syntax::puncts_at(tokens, i, "=>")) {
            value = true;
        } else if (token.is_punct(';') && angles == 0) {
            ++i;
            end_item();
            continue;
        }
        ++i;
    }
    if (start < tokens.size()) items.push_back(tokens.subspan(start));
    return items;
}

// Lifetimes are a namespace of their own: `'de` is free beside a module `de`.
// A `const _` check, or an item the documentation hides anyway.
inline bool shows_nowhere(TokenView item) {
    std::size_t i = 0;
    while (i + 1 < item.size() && item[i].is_punct('#') && item[i + 1].is_open()) {
        if (syntax::to_compact(syntax::group_contents(item.subspan(i + 1))) == "doc ( hidden )") return true;
        i += 1 + item[i + 1].group_len;
    }
    return i + 1 < item.size() && item[i].is_ident("const") && item[i + 1].is_ident("_");
}

inline bool has_name(TokenView tokens, std::string_view name, bool lifetime) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const bool is_lifetime = i > 0 && tokens[i - 1].is_punct('\'');
        if (tokens[i].is_ident() && tokens[i].ident_name() == name && is_lifetime == lifetime) return true;
    }
    return false;
}

inline std::string_view without_prefix(std::string_view name) {
    if (name.substr(0, 9) == "__tessom_") return name.substr(9);
    if (name.substr(0, 8) == "__Tessom") return name.substr(8);
    return {};
}

// A name that some occurrence reaches through a path
// (`tessom::__tessom_internal_reexport`) names an item elsewhere.
inline bool is_path_segment_somewhere(TokenView item, std::string_view name) {
    for (std::size_t i = 2; i < item.size(); ++i) {
        if (item[i].is_ident() && item[i].ident_name() == name && item[i - 1].is_punct(':') &&
            item[i - 2].is_punct(':')) {
            return true;
        }
    }
    return false;
}

// `__TessomS` is `S` and `'__tessom_de` is `'de`, every occurrence alike:
// generic parameters, which shadow what the user's scope has. A path
// segment, a name shared between items (`__tessom_byte_of_..`) and a name
// whose plain form the item already uses keep theirs. A value's name keeps
// its prefix: a parameter `other` would clash with a constant `other` in
// the user's module (`fn_params` turns parameters into `_` instead).
inline std::string_view plain_name(TokenView item, std::string_view name, bool lifetime) {
    if (!lifetime && name.substr(0, 8) != "__Tessom") return {};
    const std::string_view plain = without_prefix(name);
    if (plain.empty() || plain.substr(0, 7) == "byte_of" || syntax::is_keyword(plain) || plain == "_" ||
        !syntax::is_ascii_ident_start(plain[0])) {
        return {};
    }
    if (is_path_segment_somewhere(item, name) || has_name(item, plain, lifetime)) return {};
    return plain;
}

inline syntax::Token single_token(TokenStream stream) { return stream[0]; }

// A parameter `__tessom_other: &Self` is shown as `_: &Self`.
inline void fn_params(TokenView params, syntax::Vector<syntax::Token>& out) {
    bool at_start = true;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const syntax::Token& token = params[i];
        // `mut` goes with the name it binds.
        if (at_start && token.is_ident("mut") && i + 1 < params.size() && params[i + 1].is_ident() &&
            !without_prefix(params[i + 1].ident_name()).empty()) {
            continue;
        }
        if (at_start && token.is_ident() && !without_prefix(token.ident_name()).empty() && i + 1 < params.size() &&
            params[i + 1].is_punct(':') && !syntax::puncts_at(params, i + 1, "::")) {
            out.push_back(single_token(syntax::ident("_", token.span)));
            at_start = false;
            continue;
        }
        at_start = token.is_punct(',');
        if (token.is_open()) {
            const TokenView group = params.subspan(i, token.group_len);
            out.insert(out.end(), group.begin(), group.end());
            i += token.group_len - 1;
            continue;
        }
        out.push_back(token);
    }
}

const syntax::Template doc_body_template({}, R"({ loop {} })");

// Every function's body is `{ loop {} }` in the documentation's copy:
// rustdoc shows signatures, and a body's locals would only be names to
// keep apart from the user's.
inline void without_bodies(TokenView tokens, syntax::Vector<syntax::Token>& out) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const syntax::Token& token = tokens[i];
        if (token.is_ident("fn")) {
            out.push_back(token);
            std::size_t j = i + 1;
            int angles = 0;
            bool params_done = false;
            for (; j < tokens.size(); ++j) {
                const syntax::Token& next = tokens[j];
                if (next.is_punct(';') && angles == 0) break;
                if (next.is_open()) {
                    const TokenView group = tokens.subspan(j, next.group_len);
                    if (!params_done && next.is_open(syntax::Delimiter::Parenthesis)) {
                        out.push_back(next);
                        fn_params(syntax::group_contents(group), out);
                        out.push_back(group.back());
                        params_done = true;
                    } else if (params_done && angles == 0 && next.is_open(syntax::Delimiter::Brace)) {
                        const TokenStream body = doc_body_template.expand({});
                        out.insert(out.end(), body.tokens().begin(), body.tokens().end());
                        j += next.group_len;
                        break;
                    } else {
                        out.insert(out.end(), group.begin(), group.end());
                    }
                    j += next.group_len - 1;
                    continue;
                }
                if (next.is_punct('<')) ++angles;
                if (next.is_punct('>') && angles > 0 && !syntax::is_arrow_tip(tokens, j)) --angles;
                out.push_back(next);
            }
            i = j - 1;
            continue;
        }
        if (token.is_open()) {
            out.push_back(token);
            without_bodies(syntax::group_contents(tokens.subspan(i, token.group_len)), out);
            out.push_back(tokens[i + token.group_len - 1]);
            i += token.group_len - 1;
            continue;
        }
        out.push_back(token);
    }
}

inline TokenStream plain_names(TokenView item) {
    syntax::Vector<syntax::Token> tokens(item.begin(), item.end());
    // Each name is decided once, then every occurrence follows.
    syntax::Vector<std::string_view> names;
    syntax::Vector<std::string_view> plains;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        syntax::Token& token = tokens[i];
        if (!token.is_ident() || without_prefix(token.ident_name()).empty()) continue;
        const std::string_view name = token.ident_name();
        std::size_t at = 0;
        while (at < names.size() && names[at] != name) ++at;
        if (at == names.size()) {
            names.push_back(name);
            const std::string_view plain = plain_name(item, name, i > 0 && tokens[i - 1].is_punct('\''));
            plains.push_back(plain.empty() ? plain : syntax::ident(plain, token.span)[0].text);
        }
        if (!plains[at].empty()) token.text = plains[at];
    }
    syntax::Vector<syntax::Token> documented;
    without_bodies(tokens, documented);
    TokenStream out;
    if (!out.assign(std::move(documented))) syntax::abort_with("renaming keeps a balanced item balanced");
    return out;
}

}  // namespace doc_variant_detail

TokenStream unless_doc(TokenView items) {
    TokenStream out;
    for (TokenView item : doc_variant_detail::split_items(items)) {
        out.append(doc_variant_detail::cfg_not_doc_template.expand({}));
        out.append(item);
    }
    return out;
}

TokenStream doc_variant(TokenView items) {
    TokenStream out;
    for (TokenView item : doc_variant_detail::split_items(items)) {
        if (doc_variant_detail::shows_nowhere(item)) continue;
        out.append(doc_variant_detail::cfg_doc_template.expand({}));
        out.append(doc_variant_detail::plain_names(item));
    }
    return out;
}

std::string doc_type_text(TokenView tokens) {
    std::string text = type_text(tokens);
    for (std::string_view prefix : {"::core::primitive::", "tessom::ule::", "tessom::"}) {
        for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at)) {
            text.erase(at, prefix.size());
        }
    }
    return text;
}

std::string ule_companion_doc(const Token& name, const Token& ule_name) {
    const std::string_view n = name.ident_name();
    const std::string_view u = ule_name.ident_name();
    return syntax::concat(
        "\n\nA `", n, "` as little-endian, unaligned bytes, which any byte slice of the right length may hold once "
        "validated. `", n, "::to_unaligned` and `", n, "::from_unaligned` (",
        syntax::runtime_doc_link("AsULE", "ule::AsULE"), ") convert; `", u, "::parse_bytes_to_slice(bytes)` (",
        syntax::runtime_doc_link("ULE", "ule::ULE"), ") checks bytes and views them as a `&[", u, "]`; a ",
        syntax::runtime_doc_link("Tessom", "Tessom"), "`<", n, ">` keeps many and reads them as `", n, "` values.");
}

}  // namespace utils
