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

// One interpolated value: a token stream, or a list of them for repetition.
class Value {
public:
    Value(TokenStream tokens) : single_(std::move(tokens)) {}
    Value(const Token& token) { single_.push(token); }
    Value(std::vector<TokenStream> list) : list_(std::move(list)), is_list_(true) {}

    bool is_list() const { return is_list_; }
    const TokenStream& single() const { return single_; }
    const std::vector<TokenStream>& list() const { return list_; }

private:
    TokenStream single_;
    std::vector<TokenStream> list_;
    bool is_list_ = false;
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

private:
    struct Node;
    std::vector<Node> nodes_;
};

// An identifier with the given span, e.g. `ident("SIZE_0", field_span)`.
TokenStream ident(std::string_view name, Span span = call_site);
TokenStream literal(std::string_view text, Span span = call_site);

}  // namespace syntax
