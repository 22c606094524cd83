// Generators write each emitted piece as one raw-string template that reads
// like its output: `#name` interpolates, `#( ... )*`, `#( ... ),*` and
// `#( ... )|*` repeat over the lists named inside. A template is lexed once;
// emitted tokens carry the call-site span, interpolated tokens keep theirs.
#pragma once

#include <initializer_list>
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
    // Aborts when the text does not lex or a repetition is malformed: a
    // template is the library's own text, fixed at compile time.
    explicit Template(std::string_view source);
    ~Template();
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;

    // Aborts on a hole without a binding, or on lists of different lengths
    // within one repetition.
    TokenStream expand(std::initializer_list<Binding> bindings) const;
    TokenStream expand(const std::vector<Binding>& bindings) const;
    void expand_into(TokenStream& out, const std::vector<Binding>& bindings) const;
    // The template's own tokens carry the call site located at `span` (what
    // `quote_spanned!` does, without the user's hygiene): a piece that names
    // a user's type, given that type's span, has the compiler report a wrong
    // type at the type.
    TokenStream expand_spanned(Span span, std::initializer_list<Binding> bindings) const;

private:
    struct Node;
    std::vector<Node> nodes_;
};

// An identifier with the given span, e.g. `ident("SIZE_0", field_span)`.
TokenStream ident(std::string_view name, Span span = call_site);
TokenStream literal(std::string_view text, Span span = call_site);

}  // namespace syntax
