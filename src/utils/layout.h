// The description of a generated type's bytes, its `LAYOUT` constant: the
// text is put together by the runtime when the user's crate is built, from
// literal parts and the `LAYOUT` of each field's type.
#pragma once

#include "../syntax/optional.h"
#include <string>
#include <string_view>
#include "../syntax/vector.h"

#include "../syntax/ast.h"
#include "../syntax/token.h"
#include "utils.h"

namespace utils {

// One entry of a description's list: a field `name: <its type's text>`, a
// variant `Name = 3`. An entry of a `#[cfg]` field or variant counts only
// where it is compiled.
struct LayoutEntry {
    std::string label;                    // literal text: "id: ", "City = 3"
    syntax::Optional<TokenStream> value;     // an expression of a `&'static str`, after the label
    syntax::Optional<TokenStream> predicate; // the entry's `#[cfg]` condition
    // After the value, a list of its own: `> { a: str, b: str }`.
    std::string list_open;
    syntax::Vector<LayoutEntry> list;
    std::string list_close;
    // The value names a type's description through a call, which the
    // compiler leaves alone until the description is used: a type that may
    // hold this one again (a cycle, were it a constant).
    bool lazy = false;
};

// What a companion's description says that the companion struct does not:
// the name of the struct the macro was written on, and (for a tail that
// packs several unsized fields) the tail's own entry.
struct LayoutNaming {
    syntax::Optional<Token> name;
    syntax::Optional<LayoutEntry> tail;
};

// The parts of a description, `open`, the entries joined by ", ",
// `close`, as a `&'static [&'static str]` expression for a type's
// `__TESSOM_LAYOUT_PARTS`: the runtime puts them together where the
// description is used.
TokenStream layout_text(std::string_view open, const syntax::Vector<LayoutEntry>& entries, std::string_view close);

// The entry of one field: its name (its position in a tuple struct), then
// the description of its type as `trait` (`ULE` or `VarULE`) gives it. A
// field written `<X as AsULE>::ULE` is described as X is: a `u32`, not the
// four bytes of its form. A field whose type names one of `own_names` (a
// tree's nodes holding nodes) is `?`: its description would never end.
LayoutEntry field_layout_entry(const FieldInfo& info, std::string_view trait,
                               const syntax::Vector<std::string_view>& own_names = {}, bool guarded = true);

// Whether `tokens` name one of `names` anywhere.
bool mentions_any(TokenView tokens, const syntax::Vector<std::string_view>& names);

// The entry `label` then `ty`'s description as a `VarULE`: an unsized field
// of a companion's tail.
LayoutEntry varule_layout_entry(std::string label, const TokenStream& ty, Span span);

// `struct Name { entries }`.
TokenStream struct_layout(const Token& name, const syntax::Vector<LayoutEntry>& entries);

// Where `Layout` of `#name` comes from, its `VarULE` constants: an impl with
// no bodies to check. A `ULE` type has it from the runtime already.
TokenStream varule_layout_impl(const Token& name, const TokenStream& where_clause);

}  // namespace utils
