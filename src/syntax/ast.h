// The syntax tree of one annotated item. Every node keeps the tokens it was
// parsed from, spans included, so printing a node gives it back as written.
// Composite nodes print from their children, which is what lets a generator
// drop an attribute and re-emit the rest untouched.
#pragma once

#include <string>

#include "optional.h"
#include "token.h"
#include "vector.h"

namespace syntax {

struct Type;

// `#[path]`, `#[path(...)]` with any delimiter, `#[path = expr]`, and the
// inner form `#![...]`. Doc comments arrive as `#[doc = "..."]`.
struct Attribute {
    enum class Args { None, Delimited, NameValue };

    TokenStream tokens;           // the whole attribute, `#` to `]`
    bool inner = false;
    bool leading_colon = false;   // `#[::a::b]`
    Vector<Token> segments;  // the path's identifiers
    Args args_kind = Args::None;
    Delimiter delimiter = Delimiter::Parenthesis;  // for Args::Delimited
    TokenStream args;             // inside the delimiters, or after `=`
    SpanRange args_span;          // the delimited group, or the value

    SpanRange span() const { return span_range(tokens.view()); }
    // True when the path is the single identifier `name`.
    bool path_is(std::string_view name) const;
};

// `pub`, `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`, or nothing.
struct Visibility {
    TokenStream tokens;
    bool empty() const { return tokens.empty(); }
};

struct Lifetime {
    Token apostrophe;  // the Joint `'`
    Token name;
};

struct GenericArgument;

// A node that holds a node of its own kind, or none: a type's generic
// argument is a type. It owns a copy, kept in a vector because the node is
// not complete where it is declared (a smart pointer would bring <memory>,
// whose parsing every unit of the core would pay).
template <class T>
class Nested {
public:
    explicit operator bool() const { return !one_.empty(); }
    const T* get() const { return one_.empty() ? nullptr : &one_.front(); }
    const T& operator*() const { return one_.front(); }
    const T* operator->() const { return &one_.front(); }
    // A new, empty node in place of any held.
    T& emplace() {
        one_.clear();
        return one_.emplace_back();
    }

private:
    Vector<T> one_;
};

// `<...>` or `(A, B) -> C` after a path segment.
struct PathArguments {
    enum class Kind { None, AngleBracketed, Parenthesized };
    Kind kind = Kind::None;
    Vector<GenericArgument> args;    // AngleBracketed
    Vector<Type> inputs;             // Parenthesized
    Nested<Type> output;                  // Parenthesized, after `->`
};

struct PathSegment {
    Token ident;
    PathArguments arguments;
};

struct Path {
    TokenStream tokens;
    bool leading_colon = false;
    Vector<PathSegment> segments;
    // True for a single identifier without arguments and without `::`.
    bool is_ident(std::string_view name) const;
};

struct GenericArgument {
    enum class Kind { Lifetime, Type, Const, AssocType, AssocConst, Constraint };
    Kind kind = Kind::Type;
    TokenStream tokens;
    Nested<Type> type;  // Type, AssocType
};

// A type in the whole Rust type grammar. `tokens` are the type as written;
// the structured members are filled for the kinds that generators inspect.
struct Type {
    enum class Kind {
        Path,        // with or without qualified self
        Reference,   // &'a mut T
        Ptr,         // *const T, *mut T
        Slice,       // [T]
        Array,       // [T; N]
        Tuple,       // (), (A,), (A, B)
        Paren,       // (T)
        Group,       // an invisible group from macro_rules
        Never,       // !
        Infer,       // _
        BareFn,      // for<'a> unsafe extern "C" fn(A) -> B
        ImplTrait,   // impl A + B
        TraitObject, // dyn A + 'a, or a bare bound list
        Macro,       // m!(...)
    };
    Kind kind = Kind::Path;
    TokenStream tokens;
    bool has_qself = false;             // Path: `<T as Trait>::X`
    Path path;                          // Path (the part after any qualified self)
    Optional<Lifetime> lifetime;   // Reference
    bool mutability = false;            // Reference, Ptr
    Vector<Type> elems;            // Reference, Ptr, Slice, Array, Paren, Group: [0]; Tuple: all

    SpanRange span() const { return span_range(tokens.view()); }
};

struct GenericParam {
    enum class Kind { Lifetime, Type, Const };
    Kind kind = Kind::Type;
    TokenStream tokens;  // attributes, name, bounds, default
    Token name;          // for a lifetime, the identifier after `'`
};

struct Generics {
    TokenStream params_tokens;  // `<` ... `>`, empty when there are none
    Vector<GenericParam> params;
    TokenStream where_clause;   // `where` ..., without the body that follows

    bool has_type_params() const;
    bool has_lifetime_params() const;
    bool has_const_params() const;
    SpanRange params_span() const { return span_range(params_tokens.view()); }
};

struct Field {
    Vector<Attribute> attrs;
    Visibility vis;
    Optional<Token> ident;  // named fields
    Optional<Token> colon;
    Type ty;

    SpanRange span() const;  // from the first remaining attribute to the type's end
    TokenStream to_tokens() const;
};

struct Fields {
    enum class Kind { Named, Tuple, Unit };
    Kind kind = Kind::Unit;
    Token open;   // the brace or parenthesis group's Open token
    Token close;  // its Close token: printing and end spans need its own span
    Vector<Field> fields;
    Vector<Optional<Token>> commas;  // after each field

    std::size_t size() const { return fields.size(); }
    bool empty() const { return fields.empty(); }
    TokenStream to_tokens() const;
};

struct Variant {
    Vector<Attribute> attrs;
    // The compiler's parser accepts one (an empty `$vis` often stands here)
    // and rejects a non-empty one only after expansion, so a macro sees it.
    Visibility vis;
    Token ident;
    Fields fields;                       // Unit when the variant has none
    Optional<Token> eq;
    Optional<TokenStream> discriminant;  // the expression after `=`

    SpanRange span() const;
    SpanRange discriminant_span() const;
    TokenStream to_tokens() const;
};

struct Item {
    enum class Kind { Struct, Enum, Union };
    Vector<Attribute> attrs;
    Visibility vis;
    Kind kind = Kind::Struct;
    Token keyword;
    Token ident;
    Generics generics;
    Fields fields;                    // Struct, Union (named)
    Token brace;                      // Enum: the Open token of its body
    Token brace_close;                // Enum: the Close token of its body
    Vector<Variant> variants;    // Enum
    Vector<Optional<Token>> variant_commas;
    Optional<Token> semi;        // `struct A;`, `struct A(u8);`

    // From the first remaining attribute (or the first token) to the last.
    SpanRange span() const;
    TokenStream to_tokens() const;
};

}  // namespace syntax
