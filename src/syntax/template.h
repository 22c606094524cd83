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

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "token.h"
#include "vector.h"

namespace syntax {

// One interpolated value: tokens, or a list of token streams for
// repetition. It only refers to what it is made from: bindings are written
// as a brace list in the call that expands them, so even a temporary
// outlives the expansion that reads it. Owning, copying and destroying
// streams here cost time at every level of nesting, and code at every one
// of the library's bindings.
class Value {
public:
    Value(const TokenStream& tokens) : view_(tokens.view()) {}
    Value(const Token& token) : view_(&token, 1) {}
    Value(const Vector<TokenStream>& list) : list_(&list) {}

    bool is_list() const { return list_ != nullptr; }
    TokenView single() const { return view_; }
    const Vector<TokenStream>& list() const { return *list_; }

private:
    TokenView view_;
    const Vector<TokenStream>* list_ = nullptr;
};
static_assert(std::is_trivially_copyable_v<Value> && std::is_trivially_destructible_v<Value>);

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
    static Vector<const Template*> registered();

private:
    struct Node;
    const Node& root() const;

    std::string_view source_;
    Vector<std::string_view> holes_;
    // Built once, on first use; expansions may run on several threads, so
    // it is read and set only atomically (atomics.h).
    mutable const Node* root_ = nullptr;
    // The registry is a list threaded through the templates themselves,
    // linked only while statics are built and torn down: no allocation, no
    // lock, and no cost when an expansion runs.
    Template* next_ = nullptr;
    static Template* newest_;
};

// The path that stands for the runtime crate in what this thread's
// expansions emit, until the scope ends. Templates spell the runtime
// `tessom::...`; where one of a template's own paths starts with that
// `tessom`, the expansion writes this path in its place, so that an item
// can name the runtime through a re-export or a renamed dependency
// (`#[tessom(crate = path)]`). Interpolated tokens are the user's and stay
// as they are. An entry point opens one per call that sets a path; without
// one, `tessom` stays. Per thread, like the call's text arena: an expansion
// runs wholly on the thread that calls it.
class RuntimeRootScope {
public:
    // `path` must outlive the scope.
    explicit RuntimeRootScope(const TokenStream* path);
    ~RuntimeRootScope();
    RuntimeRootScope(const RuntimeRootScope&) = delete;
    RuntimeRootScope& operator=(const RuntimeRootScope&) = delete;

private:
    const TokenStream* previous_;
};

// Markdown for the docs of a generated item: `name` linked to the runtime's
// item at `path` (`"ULE"`, `"ule::ULE"`) under the root in scope, or plain
// code when the root is one no documentation link can follow (`$crate`).
std::string runtime_doc_link(std::string_view name, std::string_view path);

// An identifier with the given span, e.g. `ident("SIZE_0", field_span)`.
TokenStream ident(std::string_view name, Span span = call_site);
TokenStream literal(std::string_view text, Span span = call_site);

}  // namespace syntax
