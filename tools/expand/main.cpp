// tessom-expand: shows what the macros splice into a crate, without a
// nightly compiler. Reads one Rust source file and prints the expansion of
// every item that carries one of the four macros, with compile errors listed
// as `file:line:col: error: message`. With --reparse it instead parses every
// struct, enum and union in the file and prints each back from its syntax
// tree, which is how the parser's fidelity is checked against real code.
#include <cstdio>
#include <string>
#include <string_view>

#include "lib.h"
#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/optional.h"
#include "syntax/parser.h"
#include "syntax/printer.h"
#include "syntax/utf8.h"
#include "syntax/vector.h"

namespace expand_tool {

using syntax::Token;
using syntax::TokenStream;
using syntax::TokenView;

constexpr const char* help_text = R"(usage: tessom-expand [--reparse] FILE.rs
       tessom-expand --help

Prints the expansion of every struct, enum and union in FILE.rs that carries
#[derive(ULE)], #[derive(VarULE)], #[make_ule(..)] or #[make_varule(..)],
wherever it stands: at top level, in modules, in function bodies, in any
group. Each expansion is headed by the macro and its place; compile errors in
it are listed first, as FILE:LINE:COL: error: MESSAGE.

A derive is handed the item without its #[derive(..)] attributes; an
attribute macro the item without that one attribute, as the compiler does.

  --reparse   parse every struct, enum and union in FILE.rs instead and print
              each back from its syntax tree; an item that does not parse, or
              prints back as different tokens, is reported as an error. Items
              whose tokens contain `$`, or a `#` that starts no attribute, are
              templates (macro_rules!, quote!) rather than items of the crate,
              and are skipped. A summary goes to standard error.
  -h, --help  show this text

Exit status: 0 when nothing was reported, 1 when a compile error, a reparse
failure or a lex error was, 2 for a usage error or an unreadable file, 3 for
an internal error.
)";

struct Source {
    std::string path;
    syntax::LexedSource lexed;

    // Generated tokens may carry the call-site span; they are shown at `fallback`.
    std::string where(syntax::Span span, syntax::Span fallback = syntax::call_site) const {
        span = syntax::location_of(span);
        if (span >= lexed.positions.size()) span = fallback;
        if (span >= lexed.positions.size()) return path;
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

// An outer `#[...]` starting at i: the index after it, or i. Inner
// attributes belong to the enclosing module or block, never to an item.
std::size_t skip_outer_attribute(TokenView tokens, std::size_t i, std::size_t end) {
    if (i + 1 < end && tokens[i].is_punct('#') && tokens[i + 1].is_open(syntax::Delimiter::Bracket))
        return next(tokens, i + 1);
    return i;
}

std::size_t skip_visibility(TokenView tokens, std::size_t i, std::size_t end) {
    if (i < end && tokens[i].is_ident("pub")) {
        ++i;
        if (i < end && tokens[i].is_open(syntax::Delimiter::Parenthesis)) i = next(tokens, i);
    }
    return i;
}

// `union` is a keyword only before a name: `union as u8` is an expression.
bool starts_type_item(TokenView tokens, std::size_t keyword, std::size_t end) {
    if (keyword + 1 >= end || !tokens[keyword + 1].is_ident()) return false;
    const Token& t = tokens[keyword];
    if (t.is_ident("struct") || t.is_ident("enum")) return true;
    return t.is_ident("union") && syntax::parse_single_ident(tokens.subspan(keyword + 1, 1), {});
}

// End of a struct, enum or union whose keyword is at i: after the `;` or the
// body braces, whichever comes first outside the generic parameters (a const
// parameter's default may be a braced block). Angles that never close, as in
// a macro pattern, are not generics: then the first terminator counts.
std::size_t item_end(TokenView tokens, std::size_t keyword, std::size_t end, bool track_angles = true) {
    int angle_depth = 0;
    for (std::size_t i = keyword; i < end; i = next(tokens, i)) {
        const Token& t = tokens[i];
        if (track_angles && t.is_punct('<')) ++angle_depth;
        if (t.is_punct('>') && angle_depth > 0 && !syntax::is_arrow_tip(tokens, i)) --angle_depth;
        if (angle_depth > 0) continue;
        if (t.is_punct(';')) return i + 1;
        if (t.is_open(syntax::Delimiter::Brace)) return next(tokens, i);
    }
    return track_angles ? item_end(tokens, keyword, end, false) : end;
}

struct AttributeView {
    std::size_t begin, end;  // the whole `#[...]`
    syntax::Vector<std::string> path;
    std::size_t args_begin = 0, args_end = 0;  // inside the delimiters
    bool has_args = false;

    TokenView tokens(TokenView all) const { return all.subspan(begin, end - begin); }
    bool is_derive() const { return path.size() == 1 && path[0] == "derive"; }
};

AttributeView view_attribute(TokenView tokens, std::size_t begin, std::size_t end) {
    AttributeView attr{begin, end, {}, 0, 0, false};
    std::size_t j = begin + 2, close = end - 1;
    for (; j < close && (tokens[j].is_ident() || tokens[j].is_punct(':')); ++j) {
        if (tokens[j].is_ident()) attr.path.emplace_back(tokens[j].ident_name());
    }
    if (j < close && tokens[j].is_open()) {
        attr.has_args = true;
        attr.args_begin = j + 1;
        attr.args_end = j + tokens[j].group_len - 1;
    }
    return attr;
}

// The derive macro a `derive(...)` entry names, when it is one of ours:
// `ULE`, `tessom_derive::ULE`, `::tessom_derive::VarULE`.
syntax::Optional<lib::Macro> our_derive(TokenView path) {
    for (const Token& t : path) {
        if (!t.is_ident() && !t.is_punct(':')) return syntax::nullopt;
    }
    if (path.empty()) return syntax::nullopt;
    if (path.back().is_ident("ULE")) return lib::Macro::Ule;
    if (path.back().is_ident("VarULE")) return lib::Macro::VarUle;
    return syntax::nullopt;
}

class Scanner {
public:
    Scanner(TokenView tokens, syntax::Vector<Invocation>* found, syntax::Vector<TokenView>* items)
        : tokens_(tokens), found_(found), items_(items) {}

    // Every group is scanned, in source order, with an explicit stack so that
    // deep nesting cannot exhaust ours.
    void run() {
        struct Range {
            std::size_t pos, end;
        };
        syntax::Vector<Range> stack{{0, tokens_.size()}};
        while (!stack.empty()) {
            Range& top = stack.back();
            if (top.pos >= top.end) {
                stack.pop_back();
                continue;
            }
            std::size_t start = top.pos;
            top.pos = at_item(start, top.end);
            if (top.pos != start) continue;
            std::size_t after = next(tokens_, start);
            top.pos = after;
            if (tokens_[start].is_open()) stack.push_back({start + 1, after - 1});
        }
    }

private:
    TokenView tokens_;
    syntax::Vector<Invocation>* found_;
    syntax::Vector<TokenView>* items_;

    // Where scanning goes on after an item or a run of attributes at `start`;
    // `start` itself for anything else.
    std::size_t at_item(std::size_t start, std::size_t end) {
        syntax::Vector<AttributeView> attrs;
        std::size_t j = start;
        for (std::size_t after; (after = skip_outer_attribute(tokens_, j, end)) != j; j = after) {
            attrs.push_back(view_attribute(tokens_, j, after));
        }
        std::size_t keyword = skip_visibility(tokens_, j, end);
        if (!starts_type_item(tokens_, keyword, end)) {
            return j;  // after attributes on something else, or still `start`
        }
        std::size_t stop = item_end(tokens_, keyword, end);
        TokenView body = tokens_.subspan(j, stop - j);
        if (items_) items_->push_back(tokens_.subspan(start, stop - start));
        if (found_) {
            for (const AttributeView& attr : attrs) invocations_of(attr, attrs, body);
        }
        return stop;
    }

    void invocations_of(const AttributeView& attr, const syntax::Vector<AttributeView>& attrs, TokenView body) {
        if (attr.is_derive() && attr.has_args) {
            // Every derive of the item runs on the item less all its derive attributes.
            TokenStream item;
            for (const AttributeView& other : attrs) {
                if (!other.is_derive()) item.append(other.tokens(tokens_));
            }
            item.append(body);
            for (std::size_t k = attr.args_begin; k < attr.args_end;) {
                std::size_t entry_end = k;
                while (entry_end < attr.args_end && !tokens_[entry_end].is_punct(','))
                    entry_end = next(tokens_, entry_end);
                TokenView path = tokens_.subspan(k, entry_end - k);
                if (syntax::Optional<lib::Macro> macro = our_derive(path)) {
                    found_->push_back(Invocation{*macro, "#[derive(" + syntax::to_source(path) + ")]", {}, item,
                                                 path[0].span});
                }
                k = entry_end + 1;
            }
            return;
        }
        if (attr.path.empty() || attr.path.size() > 2) return;
        const std::string& last = attr.path.back();
        if (last != "make_ule" && last != "make_varule") return;
        Invocation inv{last == "make_ule" ? lib::Macro::MakeUle : lib::Macro::MakeVarUle,
                       syntax::to_source(attr.tokens(tokens_)), {}, {}, tokens_[attr.begin].span};
        if (attr.has_args) inv.arguments.append(tokens_.subspan(attr.args_begin, attr.args_end - attr.args_begin));
        for (const AttributeView& other : attrs) {
            if (&other != &attr) inv.item.append(other.tokens(tokens_));
        }
        inv.item.append(body);
        found_->push_back(std::move(inv));
    }
};

// The text a string literal stands for. The lexer has checked the escapes
// of source literals; generated ones come from syntax::string_literal.
std::string literal_text(std::string_view literal) {
    if (literal.starts_with('r')) {
        std::size_t quote = literal.find('"');  // after the `r` and the hashes, as many as close it
        if (quote == std::string_view::npos || literal.size() < 2 * quote + 1) return std::string(literal);
        return std::string(literal.substr(quote + 1, literal.size() - 2 * quote - 1));
    }
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::string(literal);
    std::string_view body = literal.substr(1, literal.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        char escape = body[++i];
        switch (escape) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        case 'x':
            if (i + 2 < body.size()) {
                out += static_cast<char>(syntax::hex_value(body[i + 1]) * 16 + syntax::hex_value(body[i + 2]));
                i += 2;
            }
            break;
        case 'u': {
            char32_t code_point = 0;
            for (i += 2; i < body.size() && body[i] != '}'; ++i) {
                if (body[i] != '_') code_point = code_point * 16 + syntax::hex_value(body[i]);
            }
            syntax::utf8::encode(code_point, out);
            break;
        }
        case '\n':  // a line continuation also skips the next line's indentation
            while (i + 1 < body.size() && (body[i + 1] == ' ' || body[i + 1] == '\t' || body[i + 1] == '\n' ||
                                           body[i + 1] == '\r'))
                ++i;
            break;
        default: out += escape;  // \\ \" \'
        }
    }
    return out;
}

// compile_error! invocations in an expansion, reported like compiler output
// at the error's start span. Returns how many there were.
int report_errors(const Source& source, const Invocation& inv, TokenView out) {
    int count = 0;
    for (std::size_t i = 0; i + 4 < out.size(); ++i) {
        if (!out[i].is_ident("compile_error") || !out[i + 1].is_punct('!') || !out[i + 2].is_open() ||
            out[i + 2].group_len != 3 || !out[i + 3].is_literal())
            continue;
        std::printf("%s: error: %s\n", source.where(out[i].span, inv.at).c_str(),
                    literal_text(out[i + 3].text).c_str());
        ++count;
    }
    return count;
}

int run_expand(const Source& source) {
    syntax::Vector<Invocation> found;
    Scanner(source.lexed.tokens.view(), &found, nullptr).run();
    int errors = 0;
    for (const Invocation& inv : found) {
        std::printf("// %s at %s\n", inv.label.c_str(), source.where(inv.at).c_str());
        try {
            // The viewer's own stack is as large as the compiler's dedicated one.
            TokenStream out = *lib::expand(inv.macro, inv.arguments.view(), inv.item.view(), lib::Stack::Dedicated);
            errors += report_errors(source, inv, out.view());
            std::printf("%s\n", syntax::to_source(out.view(), true).c_str());
        } catch (const syntax::Abort& abort) {
            std::printf("%s: error: proc macro panicked: %s\n\n", source.where(inv.at).c_str(),
                        abort.message.c_str());
            ++errors;
        }
    }
    return errors == 0 ? 0 : 1;
}

bool same_tokens(TokenView a, TokenView b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].aux != b[i].aux || a[i].text != b[i].text || a[i].span != b[i].span)
            return false;
    }
    return true;
}

// `$name` of macro_rules!, `#name` and `#(...)*` of quasi-quoting.
bool is_template(TokenView item) {
    for (std::size_t i = 0; i < item.size(); ++i) {
        if (item[i].is_punct('$')) return true;
        if (item[i].is_punct('#') && i + 1 < item.size() && !item[i + 1].is_punct('!') &&
            !item[i + 1].is_open(syntax::Delimiter::Bracket))
            return true;
    }
    return false;
}

int run_reparse(const Source& source) {
    syntax::Vector<TokenView> items;
    Scanner(source.lexed.tokens.view(), nullptr, &items).run();
    std::size_t parsed_count = 0, skipped = 0, failures = 0;
    for (TokenView item : items) {
        if (is_template(item)) {
            ++skipped;
            continue;
        }
        ++parsed_count;
        syntax::Result<syntax::Item> parsed = syntax::parse_item(item);
        if (!parsed) {
            ++failures;
            std::printf("%s: error: %s\n", source.where(parsed.error().span.start, item[0].span).c_str(),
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
    std::fprintf(stderr, "%s: %zu items, %zu failed, %zu templates skipped\n", source.path.c_str(), parsed_count,
                 failures, skipped);
    return failures == 0 ? 0 : 1;
}

}  // namespace expand_tool

int main(int argc, char** argv) {
    bool reparse = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(expand_tool::help_text, stdout);
            return 0;
        }
        if (arg == "--reparse") {
            reparse = true;
        } else if (arg.starts_with("-") || path) {
            std::fprintf(stderr, "tessom-expand: unexpected argument `%s`; see --help\n", argv[i]);
            return 2;
        } else {
            path = argv[i];
        }
    }
    if (!path) {
        std::fprintf(stderr, "usage: tessom-expand [--reparse] FILE.rs; see --help\n");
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
