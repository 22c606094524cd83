// The unsized fields of a #[make_varule] struct: what each field's type
// becomes inside the companion, and every piece of code that depends on how
// the companion's one unsized tail holds them.
//
// The records point into the annotated item's syntax tree, which the driver
// owns for the whole call and never reshapes after classifying.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "../syntax/ast.h"
#include "../syntax/error.h"
#include "../syntax/optional.h"
#include "../syntax/token.h"
#include "../syntax/vector.h"
#include "../utils/utils.h"

namespace make_varule {

// Every form a field's type is recognised by, as a note for the messages
// that refuse one: the user wrote something close and wants the right shape.
std::string_view unsized_forms();
// Whether `name` is one of the containers a field's type is recognised by
// (`Cow`, `Vec`, `VarTessom`, ...), whatever its arguments.
bool is_container_name(std::string_view name);
// For a collection of std's that the companion cannot hold as written
// (`HashMap<K, V>`, `BTreeSet<T>`, `Rc<str>`, ...), the help that names the
// stored form to write instead.
syntax::Optional<std::string> stored_form_instead(const syntax::Type& ty);

// `tokens` with every lifetime `'static`. The companion has no lifetime: a
// type named inside its VarULE type borrows for `'static` there, which the
// runtime's impls for every lifetime cover (`Sub<'a>`'s list is
// `Sub<'static>`'s).
syntax::TokenStream without_lifetimes(const syntax::TokenStream& tokens);

// `new` is a C++ keyword; the constructors of these records are `new_`.

// The unsized target of an owning or borrowing container: `str` or `[T]`.
struct OwnULETy {
    enum class Kind { Slice, Str };
    Kind kind = Kind::Str;
    const syntax::Type* elem = nullptr;  // Slice: `T` of `[T]`

    // `context` names the container in messages ("reference", "Box", ...).
    // Errors carry no span: the caller decides where a message belongs.
    static syntax::Result<OwnULETy> new_(const syntax::Type& ty, std::string_view context);
    syntax::TokenStream varule_ty() const;
    std::string debug() const;
};

struct UnsizedFieldKind {
    // `Optional`, `List` and `Map` hold what std and the runtime write as
    // such: `Option<X>` of another form, `Vec<X>`/`Box<[X]>`/`&'a [X]`/
    // `Cow<'a, [X]>` of elements that are no ULE types, `TessomMap<'a, K, V>`.
    enum class Kind { Cow, VarTessomCow, Tessom, VarTessom, Custom, Growable, Boxed, Ref, Optional, List, Map };
    Kind kind = Kind::Ref;
    OwnULETy own;                        // Cow, VarTessomCow, Growable, Boxed, Ref
    // Tessom, VarTessom: the element type; Custom: the field's path type;
    // Optional: the value's type; List: the element type; Map: the key type.
    const syntax::Type* ty = nullptr;
    const syntax::Type* format = nullptr;  // VarTessom, Map: its index format, when written out
    const syntax::Type* value = nullptr;   // Map: the value type
    // Optional, Map: the type as written, which is what is encoded; List:
    // the whole list type as written.
    const syntax::Type* written = nullptr;
    syntax::Optional<syntax::Token> varule_ident;  // Custom
    // Optional: the value's form; List: the element's, when it is one of
    // the forms (a list of a struct or a ULE type names its element by a
    // trait instead).
    syntax::Nested<UnsizedFieldKind> inner;
    std::string_view list_shape;  // List: "Vec", "Box", "Ref" or "Cow", for the debug text
    // List: the struct's index format, when it gives one (`#[tessom::format(F)]`).
    syntax::TokenStream list_format;

    static syntax::Result<UnsizedFieldKind> new_(const syntax::Type& ty,
                                                 syntax::Optional<syntax::Token> custom_varule_ident);
    syntax::TokenStream varule_ty() const;
    syntax::TokenStream encodeable_ty() const;
    // A reference to the value to encode, given an expression naming the field.
    syntax::TokenStream encodeable_value(const syntax::TokenStream& value) const;
    // Whether the field can be rebuilt by borrowing from the companion.
    bool has_tf() const;
    // A borrowed list of elements known by their name alone (`&'a [X]`,
    // `Cow<'a, [X]>`), here or inside an `Option`: it borrows its bytes back
    // when `X` is a ULE type, which only the compiler can tell, so the
    // rebuild holds under that condition. None for every other form.
    const UnsizedFieldKind* rebuilt_if_ule() const;
    // The kinds that hold a `str` or a `[T]` of their own; none otherwise.
    const OwnULETy* own_ty() const;
    // Every list here and inside takes `format` as its index format.
    void set_list_format(const syntax::TokenStream& format);
    std::string debug() const;
};

struct UnsizedField {
    UnsizedFieldKind kind;
    utils::FieldInfo field;

    static syntax::Result<UnsizedField> new_(const syntax::Field& field, std::size_t index,
                                             syntax::Optional<syntax::Token> custom_varule_ident);
    // (encodeable type, encodeable value) for the field read from `self`.
    std::pair<syntax::TokenStream, syntax::TokenStream> encodeable_tokens() const;
    // `<Ty as EncodeAsVarULE<VarTy>>::method(value, args)`.
    syntax::TokenStream encode_func(std::string_view method, const syntax::TokenStream& args) const;
    std::string debug() const;
};

// One unsized field is the companion's tail itself; several share one
// multi-field container behind an index.
struct UnsizedFields {
    syntax::Vector<UnsizedField> fields;
    syntax::TokenStream format_param;

    static UnsizedFields new_(syntax::Vector<UnsizedField> fields, syntax::Optional<syntax::TokenStream> format);

    syntax::TokenStream varule_ty() const;
    syntax::TokenStream varule_vis() const;
    syntax::TokenStream varule_setter() const;
    syntax::TokenStream varule_accessor() const;
    syntax::Optional<syntax::TokenStream> varule_validator() const;
    syntax::Optional<syntax::TokenStream> maybe_multi_getters() const;
    bool has_tf() const;
    syntax::TokenStream encode_len() const;
    // The tail's length as `encode_len`, in a function returning a Result:
    // an index that does not hold the fields is returned with `?`.
    syntax::TokenStream try_encode_len() const;
    syntax::TokenStream encode_write(const syntax::TokenStream& out) const;
    void push_tf_setters(const syntax::TokenStream& lt, syntax::Vector<syntax::TokenStream>& inits) const;
    // A reference to the `i`-th field's value read in place, inside an impl
    // for the companion: to a reference to the tail itself (a `&str`, as a
    // `&dyn` needs a sized value), or to what its getter returns.
    syntax::TokenStream read(std::size_t i) const;

private:
    bool multi() const { return fields.size() > 1; }
    syntax::TokenStream multi_ty() const;
    syntax::Vector<syntax::TokenStream> field_lengths() const;
};

}  // namespace make_varule
