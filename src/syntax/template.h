// Generators write each emitted piece as one raw-string template that reads
// like its output: `#name` interpolates, `#( ... )*`, `#( ... ),*` and
// `#( ... )|*` repeat over the lists named inside. A template is lexed once;
// emitted tokens carry the call-site span, interpolated tokens keep theirs.
//
// Each template declares its holes where it is written and lives at
// namespace scope, so that every one is known before any runs. The unit
// tests walk them all (`Template::registered`) and check each text against
// its declared holes, and check every call site in the sources, which
// writes its bindings out, against the same list; `expand` checks them
// again. A misspelt hole or binding fails in the tests, not on the rare
// path of a user's item that reaches it.
#pragma once

#include <atomic>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "token.h"

namespace syntax {

// One interpolated value: tokens, or a list of token streams for repetition.
// A value made from a named stream or token only refers to it (bindings live
// for one expand call, which the named object outlives); a temporary is moved
// in. Copying every interpolated stream at every level of nesting was most of
// the cost of an expansion.
class Value {
public:
    Value(const TokenStream& tokens) : view_(tokens.view()) {}
    Value(TokenStream&& tokens) : owned_(std::move(tokens)), view_(owned_.view()), owns_(true) {}
    Value(const Token& token) : view_(&token, 1) {}
    Value(Token&& token) : owns_(true) {
        owned_.push(token);
        view_ = owned_.view();
    }
    Value(const std::vector<TokenStream>& list) : list_(&list), is_list_(true) {}
    Value(std::vector<TokenStream>&& list)
        : owned_list_(std::move(list)), list_(&owned_list_), is_list_(true), owns_(true) {}
    Value(const Value& other)
        : owned_(other.owned_), view_(other.view_), owned_list_(other.owned_list_), list_(other.list_),
          is_list_(other.is_list_), owns_(other.owns_) {
        repoint();
    }
    Value& operator=(const Value&) = delete;

    bool is_list() const { return is_list_; }
    TokenView single() const { return view_; }
    const std::vector<TokenStream>& list() const { return *list_; }

private:
    void repoint() {
        if (!owns_) return;
        view_ = owned_.view();
        if (is_list_) list_ = &owned_list_;
    }

    TokenStream owned_;
    TokenView view_;
    std::vector<TokenStream> owned_list_;
    const std::vector<TokenStream>* list_ = nullptr;
    bool is_list_ = false;
    bool owns_ = false;
};

struct Binding {
    std::string_view name;
    Value value;
};

class Template {
public:
    // `holes` names each hole of `source` once. Nothing is lexed here: the
    // library is loaded into the compiler and must start at once, so a
    // template is lexed on its first expansion.
    Template(std::initializer_list<std::string_view> holes, std::string_view source);
    ~Template();
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;

    // The bindings name exactly the declared holes. Aborts otherwise, when
    // the text does not lex or does not match its declaration (a template is
    // the library's own text, fixed at compile time), and on lists of
    // different lengths within one repetition.
    TokenStream expand(std::initializer_list<Binding> bindings) const;
    void expand_into(TokenStream& out, std::initializer_list<Binding> bindings) const;
    // The template's own tokens carry the call site located at `span` (what
    // `quote_spanned!` does, without the user's hygiene): a piece that names
    // a user's type, given that type's span, has the compiler report a wrong
    // type at the type.
    TokenStream expand_spanned(Span span, std::initializer_list<Binding> bindings) const;

    std::string_view source() const { return source_; }
    std::span<const std::string_view> holes() const { return holes_; }
    // Why the template cannot be built (it does not lex, a repetition is
    // malformed, or its holes are not exactly the declared ones), or "".
    std::string defect() const;

    // Every template in existence, the library's own made during static
    // initialisation, for the test that checks them all.
    static std::vector<const Template*> registered();

private:
    struct Node;
    const Node& root() const;

    std::string_view source_;
    std::vector<std::string_view> holes_;
    // Built once, on first use; expansions may run on several threads.
    mutable std::atomic<const Node*> root_{nullptr};
    // The registry is a list threaded through the templates themselves,
    // linked only while statics are built and torn down: no allocation, no
    // lock, and no cost when an expansion runs.
    Template* next_ = nullptr;
    static Template* newest_;
};

// An identifier with the given span, e.g. `ident("SIZE_0", field_span)`.
TokenStream ident(std::string_view name, Span span = call_site);
TokenStream literal(std::string_view text, Span span = call_site);

}  // namespace syntax
