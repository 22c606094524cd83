// tessom-expand: shows what the macros splice into a crate, without a
// nightly compiler. Reads one Rust source file and prints the expansion of
// every item that carries one of the four macros; compile errors print as
// `file:line:col: message`. With --reparse it instead parses every struct,
// enum and union in the file and prints each back from its syntax tree, which
// is how the parser's fidelity is checked against real code.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib.h"
#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"
#include "syntax/printer.h"

namespace expand_tool {

using syntax::Token;
using syntax::TokenStream;
using syntax::TokenView;

struct Source {
    std::string path;
    syntax::LexedSource lexed;

    std::string where(syntax::Span span) const {
        if (span == syntax::call_site || span >= lexed.positions.size()) return path;
        const syntax::SourcePos& pos = lexed.positions[span];
        return path + ":" + std::to_string(pos.line) + ":" + std::to_string(pos.column);
    }
};

// One macro use found in the file: which macro, its argument tokens, and the
// item as the compiler would hand it over.
struct Invocation {
    lib::Macro macro;
    std::string label;
    TokenStream arguments;
    TokenStream item;
    syntax::Span at;
};

bool read_file(const char* path, std::string& out) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

std::size_t next(TokenView tokens, std::size_t i) {
    return tokens[i].is_open() ? i + tokens[i].group_len : i + 1;
}

// `#[...]` or `#![...]` starting at i: the index after it, or i.
std::size_t skip_attribute(TokenView tokens, std::size_t i) {
    if (i >= tokens.size() || !tokens[i].is_punct('#')) return i;
    std::size_t j = i + 1;
    if (j < tokens.size() && tokens[j].is_punct('!')) ++j;
    if (j < tokens.size() && tokens[j].is_open(syntax::Delimiter::Bracket)) return next(tokens, j);
    return i;
}

std::size_t skip_visibility(TokenView tokens, std::size_t i) {
    if (i < tokens.size() && tokens[i].is_ident("pub")) {
        ++i;
        if (i < tokens.size() && tokens[i].is_open(syntax::Delimiter::Parenthesis)) i = next(tokens, i);
    }
    return i;
}

bool is_type_keyword(const Token& token) {
    return token.is_ident("struct") || token.is_ident("enum") || token.is_ident("union");
}

// End of a struct, enum or union whose keyword is at i: after the `;` or the
// body braces, whichever comes first at this level.
std::size_t item_end(TokenView tokens, std::size_t i) {
    while (i < tokens.size() && !tokens[i].is_close()) {
        if (tokens[i].is_punct(';')) return i + 1;
        if (tokens[i].is_open(syntax::Delimiter::Brace)) return next(tokens, i);
        i = next(tokens, i);
    }
    return i;
}

struct AttributeView {
    std::size_t begin, end;  // the whole `#[...]`
    std::vector<std::string> path;
    std::size_t args_begin = 0, args_end = 0;  // inside the delimiters
    bool has_args = false;
};

AttributeView view_attribute(TokenView tokens, std::size_t begin, std::size_t end) {
    AttributeView attr{begin, end, {}, 0, 0, false};
    std::size_t open = begin + 1;
    if (tokens[open].is_punct('!')) ++open;
    std::size_t j = open + 1, close = end - 1;
    while (j < close) {
        if (tokens[j].is_ident()) attr.path.push_back(std::string(tokens[j].ident_name()));
        else if (!tokens[j].is_punct(':')) break;
        ++j;
    }
    if (j < close && tokens[j].is_open()) {
        attr.has_args = true;
        attr.args_begin = j + 1;
        attr.args_end = j + tokens[j].group_len - 1;
    }
    return attr;
}

void collect(const Source& source, std::vector<Invocation>& found, bool reparse, std::vector<TokenView>& items) {
    TokenView tokens = source.lexed.tokens.view();
    // Every group is scanned for items, with an explicit work list.
    std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, tokens.size()}};
    while (!ranges.empty()) {
        auto [begin, end] = ranges.back();
        ranges.pop_back();
        std::size_t i = begin;
        while (i < end) {
            std::size_t start = i;
            std::vector<AttributeView> attrs;
            std::size_t j = i;
            for (std::size_t after; (after = skip_attribute(tokens, j)) != j; j = after) {
                attrs.push_back(view_attribute(tokens, j, after));
            }
            std::size_t keyword = skip_visibility(tokens, j);
            if (keyword < end && is_type_keyword(tokens[keyword]) && keyword + 1 < end &&
                tokens[keyword + 1].is_ident()) {
                std::size_t stop = item_end(tokens, keyword);
                if (reparse) items.push_back(tokens.subspan(start, stop - start));
                for (std::size_t a = 0; a < attrs.size(); ++a) {
                    const AttributeView& attr = attrs[a];
                    if (attr.path.empty()) continue;
                    const std::string& last = attr.path.back();
                    auto item_without = [&](bool drop) {
                        TokenStream item;
                        for (std::size_t b = 0; b < attrs.size(); ++b) {
                            if (drop && b == a) continue;
                            item.append(tokens.subspan(attrs[b].begin, attrs[b].end - attrs[b].begin));
                        }
                        item.append(tokens.subspan(j, stop - j));
                        return item;
                    };
                    if ((last == "make_ule" || last == "make_varule") && attr.path.size() <= 2) {
                        Invocation inv{last == "make_ule" ? lib::Macro::MakeUle : lib::Macro::MakeVarUle,
                                       "#[" + last + "]", {}, item_without(true), tokens[attr.begin].span};
                        if (attr.has_args)
                            inv.arguments.append(tokens.subspan(attr.args_begin, attr.args_end - attr.args_begin));
                        found.push_back(std::move(inv));
                    } else if (last == "derive" && attr.has_args) {
                        for (std::size_t k = attr.args_begin; k < attr.args_end; ++k) {
                            const Token& t = tokens[k];
                            bool path_end = k + 1 == attr.args_end || tokens[k + 1].is_punct(',');
                            if (!path_end || !(t.is_ident("ULE") || t.is_ident("VarULE"))) continue;
                            // The compiler hands a derive the item without its derive attributes.
                            TokenStream item;
                            for (const AttributeView& other : attrs) {
                                if (!other.path.empty() && other.path.back() == "derive") continue;
                                item.append(tokens.subspan(other.begin, other.end - other.begin));
                            }
                            item.append(tokens.subspan(j, stop - j));
                            found.push_back(Invocation{t.is_ident("ULE") ? lib::Macro::Ule : lib::Macro::VarUle,
                                                       "#[derive(" + t.text + ")]", {}, std::move(item), t.span});
                        }
                    }
                }
                i = stop;
                continue;
            }
            if (j > start) {
                i = j;  // attributes on something else
                continue;
            }
            if (tokens[start].is_open()) ranges.push_back({start + 1, start + tokens[start].group_len - 1});
            i = next(tokens, start);
        }
    }
}

// compile_error! invocations in an expansion, reported like compiler output.
void report_errors(const Source& source, TokenView out) {
    for (std::size_t i = 0; i + 4 < out.size(); ++i) {
        if (!out[i].is_ident("compile_error") || !out[i + 1].is_punct('!') || !out[i + 2].is_open()) continue;
        const Token& message = out[i + 3];
        syntax::Span at = i >= 3 && out[i - 3].is_punct(':') ? out[i - 2].span : out[i].span;
        // The message is a plain string literal; drop its quotes for display.
        std::string text = message.text.size() >= 2 ? message.text.substr(1, message.text.size() - 2) : message.text;
        std::printf("%s: error: %s\n", source.where(at).c_str(), text.c_str());
    }
}

int run_expand(const Source& source) {
    std::vector<Invocation> found;
    std::vector<TokenView> unused;
    collect(source, found, false, unused);
    for (const Invocation& inv : found) {
        std::printf("// %s at %s\n", inv.label.c_str(), source.where(inv.at).c_str());
        try {
            TokenStream out = lib::expand(inv.macro, inv.arguments.view(), inv.item.view());
            report_errors(source, out.view());
            std::printf("%s\n", syntax::to_source(out.view(), true).c_str());
        } catch (const syntax::Abort& abort) {
            std::printf("%s: error: proc macro panicked: %s\n", source.where(inv.at).c_str(), abort.message.c_str());
        }
    }
    return 0;
}

bool same_tokens(TokenView a, TokenView b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].aux != b[i].aux || a[i].text != b[i].text || a[i].span != b[i].span)
            return false;
    }
    return true;
}

int run_reparse(const Source& source) {
    std::vector<Invocation> unused;
    std::vector<TokenView> items;
    collect(source, unused, true, items);
    int failures = 0;
    for (TokenView item : items) {
        syntax::Result<syntax::Item> parsed = syntax::parse_item(item);
        if (!parsed) {
            ++failures;
            std::printf("%s: error: %s\n", source.where(parsed.error().span.start).c_str(),
                        parsed.error().message.c_str());
            continue;
        }
        TokenStream printed = parsed->to_tokens();
        if (!same_tokens(printed.view(), item)) {
            ++failures;
            std::printf("%s: error: printed item differs from the source\n", source.where(item[0].span).c_str());
        }
        std::printf("%s\n", syntax::to_source(printed.view(), true).c_str());
    }
    std::fprintf(stderr, "%zu items, %d failed\n", items.size(), failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace expand_tool

int main(int argc, char** argv) {
    bool reparse = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reparse") == 0) reparse = true;
        else if (!path) path = argv[i];
        else path = nullptr, argc = 0;
    }
    if (!path) {
        std::fprintf(stderr, "usage: tessom-expand [--reparse] FILE.rs\n");
        return 2;
    }
    std::string text;
    if (!expand_tool::read_file(path, text)) {
        std::fprintf(stderr, "tessom-expand: cannot read %s\n", path);
        return 2;
    }
    try {
        syntax::SourcePos at;
        syntax::Result<syntax::LexedSource> lexed = syntax::lex(text, true, &at);
        if (!lexed) {
            std::fprintf(stderr, "%s:%u:%u: error: %s\n", path, at.line, at.column, lexed.error().message.c_str());
            return 1;
        }
        expand_tool::Source source{path, std::move(*lexed)};
        return reparse ? expand_tool::run_reparse(source) : expand_tool::run_expand(source);
    } catch (const syntax::Abort& abort) {
        std::fprintf(stderr, "tessom-expand: internal error: %s\n", abort.message.c_str());
        return 3;
    }
}
