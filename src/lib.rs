//! Derives and attribute macros for the unaligned, byte-validated types of
//! the `tessom` crate.
//!
//! - [`ULE`](derive@ULE) and [`VarULE`](derive@VarULE) implement the
//!   byte-validation traits `tessom::ule::ULE` and `tessom::ule::VarULE` for
//!   packed structs that are already in unaligned form.
//! - [`macro@make_ule`] and [`macro@make_varule`] keep an ordinary type and
//!   generate its unaligned companion, with the conversions both ways.
//!
//! Most users reach them through `tessom` with its `derive` feature
//! (`tessom = { version = "0.1", features = ["derive"] }`, then
//! `tessom::make_ule` and so on); depending on this crate directly works
//! the same. The emitted code names the runtime as `tessom`, so that crate
//! must be a dependency under that name, unless the item says where the
//! runtime is (below).
//!
//! # Through a framework, or under another name
//!
//! A crate that reaches the runtime through another crate's re-export
//! (`pub use tessom;` in a framework), or depends on it under another name
//! (`tess = { package = "tessom", version = "0.1" }`), tells each macro
//! where the runtime is with `#[tessom(crate = path)]` on the item; every
//! runtime name the expansion uses then goes through `path`:
//!
//! ```ignore
//! #[derive(Copy, Clone, framework::tessom::ULE)]
//! #[tessom(crate = framework::tessom)]
//! #[repr(C, packed)]
//! struct StampULE {
//!     seconds: <u32 as framework::tessom::ule::AsULE>::ULE,
//! }
//!
//! #[framework::tessom::make_varule(PlaceULE)]
//! #[tessom(crate = ::framework::tessom)]
//! #[tessom::derive(Debug)]
//! #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
//! struct Place<'a> {
//!     name: &'a str,
//! }
//! ```
//!
//! The path is any plain path (`::framework::tessom`,
//! `crate::reexports::tessom`, `tess`, `$crate::tessom` in a framework's own
//! `macro_rules!`), given once per item. Types the item itself names stay
//! as written: a field type is written with the path the crate uses.
//!
//! Under the attribute macros, `#[tessom(crate = ...)]` and the
//! `#[tessom::...]` helper attributes must stand below the macro's own
//! attribute: the macro removes them before the compiler resolves them,
//! whereas one written above it is resolved first, as an attribute macro
//! of its own. Through `tessom`'s `derive` feature, `tessom::skip_derive`
//! and `tessom::format` are such macros, which report one error saying to
//! move the helper below (and hand the item on as if it had been moved, so
//! nothing else fails); `tessom::derive` is not (a `derive` in `tessom`'s
//! root would come with every `use tessom::*;` and make the built-in
//! `#[derive]` ambiguous), so for it, as without the feature, the
//! compiler's "could not find `derive` in `tessom`" is the error, and for
//! `#[tessom(crate = ...)]` "cannot find attribute `tessom`". Below the
//! macro, the helpers work in a crate that has no `tessom` at all. With the derives, `#[tessom(crate = ...)]`
//! stands below the `#[derive(...)]` that names the macro, as every derive's
//! helper attribute must ("derive helper attribute is used before it is
//! introduced").
//!
//! The macros themselves are written in C++ (the `.cpp` files beside this
//! one); this crate declares them, hands the compiler's tokens to that core
//! in a flat form and rebuilds its answer. Both directions walk token trees
//! with an explicit stack, so nesting depth never grows the compiler's stack.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::fmt::Write as _;
use std::os::raw::{c_char, c_void};

/// Implements `tessom::ule::ULE` for a packed struct whose fields are all
/// `ULE` types, so that a byte slice can be checked once and then read in
/// place as a slice of the struct.
///
/// # What it generates
///
/// One `unsafe impl tessom::ule::ULE for Name` whose `validate_bytes`
/// accepts any number of whole values: the length must be a multiple of the
/// struct's size (else `UleError::InvalidLength`), and within each value
/// every field's bytes must pass that field type's own `validate_bytes`, in
/// declaration order; the first failure is returned. An empty slice passes.
/// The struct itself is left as it is.
///
/// # What it requires
///
/// - `#[repr(C, packed)]` or `#[repr(transparent)]`, so that the fields
///   follow each other without padding.
/// - A struct with at least one field, and no type, lifetime or const
///   parameters.
/// - Fields of `ULE` types: the unaligned forms `<T as AsULE>::ULE`,
///   `CharULE`, `bool`, `u8`, other derived or `#[make_ule]` types. Deriving
///   `Copy` and `Clone` too is needed, as `ULE` requires them.
/// - At least one byte: a zero-sized struct is refused at its name, since
///   validation and every slice divide by the size.
///
/// Its one helper attribute, `#[tessom(crate = path)]`, names the runtime
/// through a re-export or a renamed dependency (see the crate's docs).
///
/// # Example
///
/// ```
/// use tessom::ule::{AsULE, CharULE, ULE};
/// use tessom::ULE;
///
/// #[derive(Copy, Clone, ULE)]
/// #[repr(C, packed)]
/// struct ReadingULE {
///     station: <u16 as AsULE>::ULE,
///     grade: CharULE,
///     calibrated: bool,
/// }
///
/// // Two readings: station 7, grade 'A', calibrated; station 9, 'b', not.
/// let bytes = [7, 0, 0x41, 0, 0, 1, 9, 0, 0x62, 0, 0, 0];
/// let readings = ReadingULE::parse_bytes_to_slice(&bytes).unwrap();
/// assert_eq!(readings.len(), 2);
/// let second = readings[1];
/// assert_eq!(u16::from_unaligned(second.station), 9);
/// assert_eq!(char::from_unaligned(second.grade), 'b');
///
/// // A bool of 2, a surrogate as a char, and half a value are refused.
/// assert!(ReadingULE::parse_bytes_to_slice(&[7, 0, 0x41, 0, 0, 2]).is_err());
/// assert!(ReadingULE::parse_bytes_to_slice(&[7, 0, 0x00, 0xD8, 0, 1]).is_err());
/// assert!(ReadingULE::parse_bytes_to_slice(&bytes[..9]).is_err());
/// ```
///
/// A struct that is not packed is refused ("derive(ULE) must be applied to
/// a #[repr(C, packed)] or #[repr(transparent)] type"), as padding would be
/// read as data:
///
/// ```compile_fail
/// # use tessom::ule::AsULE;
/// #[derive(Copy, Clone, tessom::ULE)]
/// #[repr(C)]
/// struct PairULE {
///     a: u8,
///     b: <u32 as AsULE>::ULE,
/// }
/// ```
///
/// So are an enum (a byte-sized enum gets its companion from
/// [`macro@make_ule`]) and a generic struct:
///
/// ```compile_fail
/// #[derive(Copy, Clone, tessom::ULE)]
/// #[repr(u8)]
/// enum Level {
///     Low = 0,
///     High = 1,
/// }
/// ```
///
/// ```compile_fail
/// #[derive(Copy, Clone, tessom::ULE)]
/// #[repr(transparent)]
/// struct Wrapper<T: Copy>(T);
/// ```
///
/// A field that is not a `ULE` type is reported by the compiler at the
/// field:
///
/// ```compile_fail,E0277
/// #[derive(Copy, Clone, tessom::ULE)]
/// #[repr(C, packed)]
/// struct AlignedULE {
///     value: u32,
/// }
/// ```
#[proc_macro_derive(ULE, attributes(tessom))]
pub fn ule_derive(item: TokenStream) -> TokenStream {
    expand(Macro::Ule, TokenStream::new(), item)
}

/// Implements `tessom::ule::VarULE` for a packed, dynamically sized struct:
/// a sized prefix of `ULE` fields followed by one unsized field, so that a
/// byte slice can be checked once and then read in place as one value.
///
/// # What it generates
///
/// - A constant `__IMPL_VarULE_FOR_Name_ULE_SIZE`, the size of the prefix.
/// - `unsafe impl tessom::ule::VarULE for Name`: `validate_bytes` refuses a
///   slice shorter than the prefix, checks each prefix field with its own
///   `ULE` validation and the rest of the bytes with the last field's
///   `VarULE` validation; `from_bytes_unchecked` turns validated bytes into
///   a reference to the struct, the last field taking the bytes after the
///   prefix. A struct whose last field holds more of its kind (a tree node
///   with a `VarTessomSlice<Node>` of kids) is validated one level at a
///   time, and input that nests deeper than
///   `tessom::ule::MAX_VALIDATION_DEPTH` (128) levels is refused, not left
///   to exhaust the stack.
///
/// The struct itself is left as it is.
///
/// # What it requires
///
/// - `#[repr(C, packed)]` or `#[repr(transparent)]`.
/// - A struct with at least one field, and no type, lifetime or const
///   parameters.
/// - The last field of an unsized `VarULE` type (`str`, `[T]` of a `ULE`
///   type, a `VarTessomSlice`, another derived type, ...), every other field
///   of a `ULE` type.
///
/// Its one helper attribute, `#[tessom(crate = path)]`, names the runtime
/// through a re-export or a renamed dependency (see the crate's docs).
///
/// # Example
///
/// ```
/// use tessom::ule::{AsULE, VarULE};
/// use tessom::VarULE;
///
/// #[derive(VarULE)]
/// #[repr(C, packed)]
/// struct StationULE {
///     id: <u16 as AsULE>::ULE,
///     name: str,
/// }
///
/// let station = StationULE::parse_bytes(b"\x07\x00Oslo").unwrap();
/// assert_eq!(u16::from_unaligned(station.id), 7);
/// assert_eq!(&station.name, "Oslo");
/// assert_eq!(station.as_bytes().len(), 6);
///
/// // Too short for the prefix, or a tail that is not UTF-8: refused.
/// assert!(StationULE::parse_bytes(b"\x07").is_err());
/// assert!(StationULE::parse_bytes(b"\x07\x00\xFF").is_err());
/// ```
///
/// Refused at compile time, among others: a struct that is not packed
/// ("derive(VarULE) must be applied to a #[repr(C, packed)] or
/// #[repr(transparent)] type") and one without fields ("derive(VarULE)
/// must be applied to a non-empty struct"); enums and generic structs are
/// refused as by [`ULE`](derive@ULE).
///
/// ```compile_fail
/// # use tessom::ule::AsULE;
/// #[derive(tessom::VarULE)]
/// struct StationULE {
///     id: <u16 as AsULE>::ULE,
///     name: str,
/// }
/// ```
///
/// ```compile_fail
/// #[derive(tessom::VarULE)]
/// #[repr(C, packed)]
/// struct Empty {}
/// ```
///
/// A last field that is sized is reported by the compiler:
///
/// ```compile_fail,E0277
/// # use tessom::ule::AsULE;
/// #[derive(tessom::VarULE)]
/// #[repr(C, packed)]
/// struct FixedULE {
///     id: <u16 as AsULE>::ULE,
///     count: u8,
/// }
/// ```
#[proc_macro_derive(VarULE, attributes(tessom))]
pub fn varule_derive(item: TokenStream) -> TokenStream {
    expand(Macro::VarUle, TokenStream::new(), item)
}

/// `#[make_ule(FooULE)]` on a struct or a `#[repr(u8)]` enum `Foo` keeps
/// `Foo` and generates `FooULE`, its fixed-size unaligned form, so that
/// `Foo` can be stored in a `tessom::Tessom` and read back from validated
/// bytes.
///
/// # What it generates
///
/// - `FooULE`, with `Foo`'s visibility, deriving `Copy`, `Clone`,
///   `PartialEq` and `Eq`, and its `tessom::ule::ULE` implementation:
///   - for a struct, a `#[repr(C, packed)]` struct (`#[repr(transparent)]`
///     for one field) with the same field names or positions, each field
///     of type `<T as AsULE>::ULE`, validated field by field;
///   - for an enum, a `#[repr(transparent)]` wrapper of one `u8` that
///     accepts exactly the enum's discriminants, and a constructor
///     `Foo::new_from_u8(u8) -> Option<Foo>`: a value is stored as its
///     discriminant, one byte.
/// - `impl tessom::ule::AsULE for Foo` with `type ULE = FooULE`, the
///   conversions both ways.
/// - `PartialOrd` and `Ord` for `FooULE` that order companions as their
///   values are ordered (for a struct by converting both back to `Foo` and
///   comparing with `Foo`'s `Ord`; for an enum by the discriminant).
/// - `impl tessom::maps::TessomMapKV for Foo`, so `Foo` can be a key or a
///   value of the runtime's maps.
///
/// # What it requires
///
/// - No type, lifetime or const parameters.
/// - A struct: at least one field, every field of a type with `AsULE`
///   (integers, `bool`, `char`, other `#[make_ule]` types, ...), and an
///   `Ord` implementation on `Foo` unless `Ord` is skipped (below). Fields
///   of a struct with named fields may be `#[cfg]`'d out, but not all at
///   once: a configuration that leaves none is refused at the first
///   field's condition, as the companion would be zero-sized. `#[cfg]` and
///   `#[cfg_attr]` are refused on the fields of a tuple struct, whose
///   positions they would shift.
/// - An enum: `#[repr(u8)]`, at least one variant, no variant with fields,
///   and every discriminant written out as an integer literal from 0 to
///   255 (`A = 3`, `B = 0x10`; not `A = ONE + 1`, nor left to the
///   compiler's numbering).
/// - `Foo` is `Copy`, like every `AsULE` type.
///
/// A field type without `AsULE` is reported once, at the field. What the
/// companion needs of `Foo` itself (`Copy`, a struct's `Ord` unless
/// skipped, `Debug` when asked for) is reported once, at `Foo`'s name, by a
/// trait of `tessom::requirements` whose message says how to meet the need
/// or which attribute turns it off.
///
/// # Helper attributes
///
/// Written on the item, after `#[make_ule(...)]`, and removed from it:
///
/// - `#[tessom::derive(Debug)]`: `Debug` for `FooULE`, printing the value
///   it stands for (`Foo` must implement `Debug`). Off by default.
/// - `#[tessom::derive(Hash)]`: `Hash` for a struct's `FooULE`, over its
///   bytes. Off by default; on an enum it changes nothing. `Serialize` and
///   `Deserialize` are refused here (they belong to `#[make_varule]`).
/// - `#[tessom::skip_derive(Ord)]`: no `PartialOrd`/`Ord` for `FooULE`, for
///   a `Foo` without `Ord`.
/// - `#[tessom::skip_derive(TessomMapKV)]`: no `TessomMapKV` for `Foo`.
/// - `#[tessom::skip_derive(Debug, Hash)]`: without `#[tessom::derive(..)]`
///   asking for them, `FooULE` has hidden `Debug` and `Hash` impls under a
///   bound that nothing meets, so that code needing them is an error naming
///   `#[tessom::derive(Debug)]` (or `Hash`) rather than a suggestion to
///   derive on the generated type; skipping one leaves room for an impl of
///   one's own.
///
/// Several may be listed in one attribute (`#[tessom::derive(Debug,
/// Hash)]`); any other `#[tessom::...]` attribute is an error.
/// `#[tessom(crate = path)]`, in the same place, names the runtime through
/// a re-export or a renamed dependency (see the crate's docs).
///
/// # Example
///
/// ```
/// use tessom::ule::{AsULE, ULE};
/// use tessom::Tessom;
/// use tessom::make_ule;
///
/// #[make_ule(LevelULE)]
/// #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
/// #[repr(u8)]
/// enum Level {
///     Low = 0,
///     High = 5,
/// }
///
/// #[make_ule(SampleULE)]
/// #[tessom::derive(Debug, Hash)]
/// #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
/// struct Sample {
///     station: u16,
///     level: Level,
/// }
///
/// let samples: Tessom<Sample> = [
///     Sample { station: 2, level: Level::High },
///     Sample { station: 1, level: Level::Low },
/// ]
/// .into_iter()
/// .collect();
/// let bytes = samples.as_bytes(); // 3 bytes a sample
/// assert_eq!(bytes, [2, 0, 5, 1, 0, 0]);
///
/// let read: Tessom<Sample> = Tessom::try_from_bytes(bytes).unwrap();
/// assert_eq!(read.get(1), Some(Sample { station: 1, level: Level::Low }));
/// // The companions sort as the samples do.
/// let mut ule = read.as_ule_slice().to_vec();
/// ule.sort();
/// assert_eq!(Sample::from_unaligned(ule[0]).station, 1);
///
/// // Only the enum's discriminants are valid levels.
/// assert!(LevelULE::parse_bytes_to_slice(&[0, 5]).is_ok());
/// assert!(LevelULE::parse_bytes_to_slice(&[1]).is_err());
/// assert_eq!(Level::new_from_u8(5), Some(Level::High));
/// ```
///
/// Refused at compile time, among others: an enum without `#[repr(u8)]`
/// ("#[make_ule] can only be applied to #[repr(u8)] enums"), a variant
/// without an explicit discriminant ("#[make_ule] must be applied to enums
/// with explicit discriminants"), a generic item, and an unknown helper
/// attribute:
///
/// ```compile_fail
/// #[tessom::make_ule(LevelULE)]
/// #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
/// enum Level {
///     Low = 0,
///     High = 1,
/// }
/// ```
///
/// ```compile_fail
/// #[tessom::make_ule(LevelULE)]
/// #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
/// #[repr(u8)]
/// enum Level {
///     Low = 0,
///     High,
/// }
/// ```
///
/// ```compile_fail
/// #[tessom::make_ule(PairULE)]
/// #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
/// struct Pair<T> {
///     a: T,
///     b: T,
/// }
/// ```
///
/// ```compile_fail
/// #[tessom::make_ule(PointULE)]
/// #[tessom::derive(Serialize)]
/// #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
/// struct Point {
///     x: i32,
///     y: i32,
/// }
/// ```
///
/// Without `Ord` on the struct, the companion's ordering does not compile
/// unless it is skipped:
///
/// ```compile_fail,E0277
/// #[tessom::make_ule(PointULE)]
/// #[derive(Copy, Clone, PartialEq, Eq)]
/// struct Point {
///     x: i32,
///     y: i32,
/// }
/// ```
///
/// ```
/// #[tessom::make_ule(PointULE)]
/// #[tessom::skip_derive(Ord)]
/// #[derive(Copy, Clone, PartialEq, Eq)]
/// struct Point {
///     x: i32,
///     y: i32,
/// }
/// ```
#[proc_macro_attribute]
pub fn make_ule(arguments: TokenStream, item: TokenStream) -> TokenStream {
    expand(Macro::MakeUle, arguments, item)
}

/// `#[make_varule(FooULE)]` on a struct `Foo` with variable-width fields
/// (strings, slices, vectors, the runtime's containers) keeps `Foo` and
/// generates `FooULE`, its dynamically sized unaligned form, so that a
/// `Foo` can be written as bytes, read in place from validated bytes, kept
/// in a `tessom::VarTessom` and rebuilt.
///
/// # What it generates
///
/// - `FooULE`, with `Foo`'s visibility: `#[repr(C, packed)]`
///   (`#[repr(transparent)]` when the only field is variable-width), the
///   sized fields first in their order, each as `<T as AsULE>::ULE`, then
///   one unsized tail. With one variable-width field the tail is that
///   field's own unaligned type (`str` for a `Cow<'a, str>`, `[T]` for a
///   `Vec<T>`, ...); with several it is a `tessom::ule::MultiFieldsULE`,
///   and `FooULE` gets a getter per field, named after it, returning the
///   field's unaligned type.
/// - `tessom::ule::VarULE` for `FooULE`, validating every field.
/// - `tessom::ule::EncodeAsVarULE<FooULE>` for `Foo`, which writes a `Foo`
///   into that layout (`tessom::ule::encode_varule_to_box(&foo)`,
///   `VarTessom::<FooULE>::from(&[foo, ...][..])`).
/// - When every variable-width field can borrow (a reference, `Cow`,
///   `VarTessomCow`, `Tessom`, `VarTessom`, `TessomMap`, a
///   `#[tessom::varule]` type, or an `Option` of one of these), a
///   zero-copy conversion of a `&'a FooULE` back into a `Foo<'a>`, and
///   `From<&'a FooULE> for Foo<'a>` on top of it. Such a struct without a
///   lifetime (`Cow<'static, str>`) has none to borrow for: it is refused
///   with a message saying so, unless `#[tessom::skip_derive(From)]` turns
///   both conversions off.
/// - `PartialEq` and `Eq` for `FooULE`, comparing the bytes, always.
/// - `tessom::ListElement` for `Foo`, so that another struct's `Vec<Foo>`
///   field is kept as a `VarTessomSlice<FooULE>`.
/// - By default: `PartialOrd` and `Ord` for `FooULE`, ordering companions as
///   their values are ordered (both sides are turned into `Foo` without
///   copying and compared with `Foo`'s `Ord`); `tessom::maps::TessomMapKV`
///   for `FooULE`; and `ToOwned` for `FooULE`, whose owned form is a
///   `Box<FooULE>`.
///
/// # What it requires
///
/// - A struct with at most one lifetime parameter, no bound on it, and no
///   type or const parameters; for a tuple struct, the variable-width
///   fields last.
/// - At least one variable-width field, written as `&'a str`, `&'a [T]`,
///   `Cow<'a, str>`, `Cow<'a, [T]>`, `String`, `Vec<T>`, `Box<str>`,
///   `Box<[T]>`, `VarTessomCow<'a, X>`, `Tessom<'a, T>`, `VarTessom<'a, T>`,
///   `VarTessom<'a, T, F>`, `TessomMap<'a, K, V>`, `TessomMap<'a, K, V, F>`,
///   `Option<X>` of any of these, or a list of values that are no `ULE`
///   types (the type names are read as written, so not through a path such
///   as `std::borrow::Cow`), or a path type marked `#[tessom::varule(...)]`.
///   Slice elements are `ULE` types (`u8`, `bool`, unaligned forms), or:
///
///   | field | stored as | read as |
///   |---|---|---|
///   | `Option<X>` (`Option<String>`, `Option<Cow<'a, [u8]>>`, `Option<Vec<String>>`, `#[tessom::varule(InnerULE)] Option<Inner<'a>>`, ...) | `tessom::ule::OptionVarULE<V>`, `V` what `X` is stored as: a tag byte, 0 for `None`, 1 before `Some`'s value | `Option<&V>`, from a getter named after the field (the single field of a tail is also the `OptionVarULE<V>` itself) |
///   | `Vec<X>`, `Box<[X]>`, `&'a [X]`, `Cow<'a, [X]>` of texts (`String`, `&'a str`, `Box<str>`, `Cow<'a, str>`), byte lists, options, the runtime's containers and maps, or lists of these | `tessom::VarTessomSlice<V, F>`, `F` the struct's `#[tessom::format(F)]`, else `Index16` (`Vec<String>` as `VarTessomSlice<str>`) | `&VarTessomSlice<V, F>` |
///   | the same of a `#[make_varule]` struct by its own name (`Vec<Sub>`, `&'a [Sub<'a>]`), or of optional ones (`Vec<Option<Sub<'a>>>`) | `VarTessomSlice<SubULE, F>` (`VarTessomSlice<OptionVarULE<SubULE>, F>`), found through `tessom::ListElement`, which `#[make_varule]` implements for the struct | `&VarTessomSlice<SubULE, F>` |
///   | `TessomMap<'a, K, V>`, `TessomMap<'a, K, V, F>` | `tessom::TessomMapSlice<K, V, F>`, the map's byte form | `&TessomMapSlice<K, V, F>`, with the map's lookups |
///
///   `Option<T>` of a sized `T` stays a sized field (`OptionULE`), and
///   `Vec<T>` of a `ULE` type `T` the slice `[T]`. Lists own or borrow
///   value by value, so, like `String` and `Vec`, they rule out the
///   zero-copy rebuild (`VarTessom<'a, V>` is the list that borrows); an
///   optional value and a map borrow when their values do.
/// - Every other field of a type with `AsULE`, which cannot name the
///   struct's lifetime (the companion has none). A field type that misses
///   what the companion needs is reported once, at the field; one that
///   holds variable-size data but is none of the forms above (another
///   `#[make_varule]` struct without `#[tessom::varule]`, `Box<String>`)
///   is refused at the field, with the forms listed, and a collection of
///   std's (`HashMap`, `BTreeSet`, `Rc<str>`, ...) with the stored form to
///   write instead (`TessomMap<'a, K, V>`, ...). A refused struct is
///   emitted as written, without its helper attributes, beside the one
///   error, so that its uses and the imports it needs do not fail as well. A `#[make_varule]`
///   struct written where its companion belongs (`VarTessom<'a, Sub<'a>>`,
///   `#[tessom::varule(Sub)]`) is one error saying which to write.
/// - `Ord` on `Foo` for the companion's ordering, unless `Ord` is skipped;
///   `Debug` (of a `Foo` rebuilt without copying), `Serialize` or
///   `Deserialize` on `Foo` when those are asked for. Each is reported
///   once, at `Foo`'s name, by a trait of
///   `tessom::requirements` whose message names the attribute that turns
///   the need off.
/// - `#[cfg]` and `#[cfg_attr]` are followed on sized fields (a field that
///   is compiled out is not part of the companion); they are refused on
///   variable-width fields and on the fields of a tuple struct.
///
/// # Helper attributes
///
/// On the item, after `#[make_varule(...)]`, and removed from it:
///
/// - `#[tessom::derive(Serialize, Deserialize, Debug, Hash)]`, any of them,
///   each off by default: `Serialize` for `FooULE` (through `Foo`'s in
///   human-readable formats, the bytes otherwise), `Deserialize` for
///   `Box<FooULE>` and, zero-copy from the bytes, for `&FooULE` (both need
///   `tessom`'s `serde` feature, and `Foo`'s own impls for human-readable
///   formats; without the feature they are one error saying so); `Debug`
///   printing the value it stands for: through `Foo`'s own `Debug` when
///   the companion rebuilds `Foo` without copying, else (a `Foo` with
///   owning fields, `String`, `Vec<String>`, `Option<String>`, or without
///   a lifetime) `Foo { field: value, .. }` (`Foo(..)` for a tuple struct)
///   from the fields read in place, as `#[derive(Debug)]` on `Foo` prints
///   it; `Hash` over the bytes. For `Foo`'s
///   own `Deserialize` to borrow from the input, as its fields do, serde
///   needs `#[serde(borrow)]` on each field whose type hides the borrow
///   (`Cow<'a, str>`, `VarTessom<'a, str>`, `VarTessomCow<'a, str>`; a
///   plain `&'a str` borrows without it).
/// - `#[tessom::skip_derive(Ord, TessomMapKV, ToOwned, From)]`, any of
///   them: no `PartialOrd`/`Ord` for `FooULE` (for a `Foo` without `Ord`),
///   no `TessomMapKV` impl, no `ToOwned` (to a box) impl, no
///   `From<&FooULE>` conversion (on a struct without a lifetime, whose
///   conversions back cannot borrow, not the zero-copy one either). A crate
///   may then write its own. `#[tessom::skip_derive(Debug, Hash)]`: without
///   `#[tessom::derive(..)]` asking for them, `FooULE` has hidden `Debug`
///   and `Hash` impls under a bound that nothing meets, so that code
///   needing them is an error naming `#[tessom::derive(Debug)]` (or `Hash`)
///   rather than a suggestion to derive on the generated type; skipping one
///   leaves room for an impl of one's own.
/// - `#[tessom::format(F)]`: the index format of the tail of several
///   variable-width fields and of every list field (`Vec<String>`,
///   `Vec<Sub>`, ...), `tessom::vecs::Index8`, `Index16` (the default) or
///   `Index32`; it bounds their sizes (`Index16`: 65,535 values and bytes).
///
/// On a field: `#[tessom::varule(NameULE)]` names the unaligned type of a
/// field whose type is a path the macro does not know, such as another
/// `#[make_varule]` struct (`#[tessom::varule(InnerULE)] inner: Inner<'a>`).
///
/// Any other `#[tessom::...]` attribute is an error.
/// `#[tessom(crate = path)]` on the item names the runtime through a
/// re-export or a renamed dependency (see the crate's docs).
///
/// # Example
///
/// ```
/// use std::borrow::Cow;
/// use tessom::ule::{encode_varule_to_box, AsULE, VarULE};
/// use tessom::VarTessom;
/// use tessom::make_varule;
///
/// #[make_varule(StationULE)]
/// #[tessom::derive(Debug)]
/// #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
/// struct Station<'a> {
///     id: u32,
///     name: Cow<'a, str>,
/// }
///
/// let oslo = Station { id: 7, name: Cow::Borrowed("Oslo") };
/// let boxed: Box<StationULE> = encode_varule_to_box(&oslo);
/// assert_eq!(boxed.as_bytes(), b"\x07\x00\x00\x00Oslo");
///
/// // Read in place from bytes, then rebuilt without copying the name.
/// let ule = StationULE::parse_bytes(b"\x09\x00\x00\x00Bergen").unwrap();
/// assert_eq!(u32::from_unaligned(ule.id), 9);
/// let bergen = Station::from(ule);
/// assert!(matches!(bergen.name, Cow::Borrowed("Bergen")));
///
/// // Kept in a VarTessom, sorted as the stations are.
/// let stations: VarTessom<StationULE> = VarTessom::from(&[bergen, oslo][..]);
/// assert!(stations.get(1).unwrap() < stations.get(0).unwrap());
/// assert_eq!(format!("{:?}", stations.get(1).unwrap()), r#"Station { id: 7, name: "Oslo" }"#);
/// ```
///
/// Several variable-width fields share one tail, read through getters:
///
/// ```
/// use tessom::ule::{encode_varule_to_box, VarULE};
/// use tessom::make_varule;
///
/// #[make_varule(EntryULE)]
/// #[tessom::format(tessom::vecs::Index8)]
/// #[derive(PartialEq, Eq, PartialOrd, Ord)]
/// struct Entry<'a> {
///     key: &'a str,
///     flag: bool,
///     codes: &'a [u8],
/// }
///
/// let entry: Box<EntryULE> = encode_varule_to_box(&Entry { key: "ab", flag: true, codes: &[1, 2, 3] });
/// assert_eq!(entry.key(), "ab");
/// assert_eq!(entry.codes(), [1, 2, 3]);
/// assert!(EntryULE::parse_bytes(&entry.as_bytes()[..4]).is_err());
/// ```
///
/// Optional values and lists, as ordinary structs hold them:
///
/// ```
/// use tessom::ule::{encode_varule_to_box, VarULE};
/// use tessom::make_varule;
///
/// #[make_varule(SubdivisionULE)]
/// #[tessom::skip_derive(Ord)]
/// struct Subdivision {
///     code: String,
///     name: Option<String>,
/// }
///
/// #[make_varule(CountryULE)]
/// #[tessom::skip_derive(Ord)]
/// struct Country {
///     code: [u8; 2],
///     official_name: Option<String>,
///     languages: Vec<String>,
///     subdivisions: Vec<Subdivision>,
/// }
///
/// let norway = Country {
///     code: *b"NO",
///     official_name: Some("Kingdom of Norway".into()),
///     languages: vec!["nb".into(), "nn".into()],
///     subdivisions: vec![Subdivision { code: "NO-03".into(), name: Some("Oslo".into()) }],
/// };
/// let stored: Box<CountryULE> = encode_varule_to_box(&norway);
/// let country = CountryULE::parse_bytes(stored.as_bytes()).unwrap(); // validates everything
/// assert_eq!(country.official_name(), Some("Kingdom of Norway"));
/// assert_eq!(country.languages().iter().collect::<Vec<_>>(), ["nb", "nn"]);
/// let oslo = country.subdivisions().get(0).unwrap();
/// assert_eq!((oslo.code(), oslo.name()), ("NO-03", Some("Oslo")));
/// ```
///
/// Refused at compile time, among others: a struct without any
/// variable-width field (the message names the last field's type), a
/// struct with two lifetimes ("#[make_varule] must be applied to a struct
/// without any type or const parameters and at most one lifetime"), and an
/// unknown helper attribute:
///
/// ```compile_fail
/// #[tessom::make_varule(PointULE)]
/// #[derive(PartialEq, Eq, PartialOrd, Ord)]
/// struct Point {
///     x: i32,
///     y: i32,
/// }
/// ```
///
/// ```compile_fail
/// #[tessom::make_varule(PairULE)]
/// #[derive(PartialEq, Eq, PartialOrd, Ord)]
/// struct Pair<'a, 'b> {
///     a: &'a str,
///     b: &'b str,
/// }
/// ```
///
/// ```compile_fail
/// #[tessom::make_varule(NameULE)]
/// #[tessom::skip_derive(Clone)]
/// #[derive(PartialEq, Eq, PartialOrd, Ord)]
/// struct Name<'a> {
///     name: &'a str,
/// }
/// ```
///
/// Without `Ord` on the struct, the companion's ordering does not compile
/// unless it is skipped:
///
/// ```compile_fail,E0277
/// #[tessom::make_varule(NameULE)]
/// #[derive(PartialEq, Eq)]
/// struct Name<'a> {
///     name: &'a str,
/// }
/// ```
#[proc_macro_attribute]
pub fn make_varule(arguments: TokenStream, item: TokenStream) -> TokenStream {
    expand(Macro::MakeVarUle, arguments, item)
}

/// `#[tessom::skip_derive(..)]` written above `#[make_ule]` or
/// `#[make_varule]`, which only reads the helper attributes below it: one
/// error that says to move it, with the item as if it had been moved (every
/// helper above the macro below it). Reached as `tessom::skip_derive`
/// through the runtime, which re-exports it under that name.
#[doc(hidden)]
#[proc_macro_attribute]
pub fn misplaced_skip_derive(arguments: TokenStream, item: TokenStream) -> TokenStream {
    misplaced_helper(Macro::MisplacedSkipDerive, arguments, item)
}

/// `#[tessom::format(..)]` above the macro's attribute, as
/// [`misplaced_skip_derive`]. (A macro named `format` here would take the
/// place of `format!` in this crate's own code; `derive` has no stand-in at
/// all, since a glob import of the runtime would bring it into the user's
/// modules beside the built-in `#[derive]`.)
#[doc(hidden)]
#[proc_macro_attribute]
pub fn misplaced_format(arguments: TokenStream, item: TokenStream) -> TokenStream {
    misplaced_helper(Macro::MisplacedFormat, arguments, item)
}

/// A helper attribute the compiler expands as a macro: above the macro's
/// attribute, or below one it could not resolve (`#[make_varule]` not
/// imported), which it keeps on the item and tries again after this one.
/// Below it, the helper stands where it should, and that attribute's own
/// error is the one to read: the item goes on unchanged, else the helper
/// would move below that attribute again at every try.
fn misplaced_helper(macro_kind: Macro, arguments: TokenStream, item: TokenStream) -> TokenStream {
    if let (Some(macro_at), Some(here)) = (macro_attribute_start(&item), span_start(Span::call_site())) {
        if macro_at < here {
            return item;
        }
    }
    expand(macro_kind, arguments, item)
}

/// Where the item's `#[make_ule(..)]` or `#[make_varule(..)]` starts, if it
/// has one.
fn macro_attribute_start(item: &TokenStream) -> Option<u32> {
    let mut trees = item.clone().into_iter().peekable();
    while let Some(tree) = trees.next() {
        let TokenTree::Punct(pound) = &tree else { break };
        if pound.as_char() != '#' {
            break;
        }
        let Some(TokenTree::Group(attr)) = trees.next() else { break };
        let last_name = attr.stream().into_iter().take_while(|t| !matches!(t, TokenTree::Group(_))).fold(
            None,
            |last, t| match t {
                TokenTree::Ident(ident) => Some(ident.to_string()),
                _ => last,
            },
        );
        if matches!(last_name.as_deref(), Some("make_ule" | "make_varule")) {
            return span_start(pound.span());
        }
    }
    None
}

/// The byte position where `span` starts, read from its debug form
/// (`#0 bytes(12..40)`): the stable way to order two spans before
/// `Span::start` (Rust 1.88), newer than this crate's minimum.
fn span_start(span: Span) -> Option<u32> {
    let text = format!("{span:?}");
    let at = text.find("bytes(")? + "bytes(".len();
    text[at..].split("..").next()?.parse().ok()
}

// Mirrors of the records in src/lib.h.

#[derive(Clone, Copy)]
#[repr(u32)]
enum Macro {
    Ule = 0,
    VarUle = 1,
    MakeUle = 2,
    MakeVarUle = 3,
    MisplacedSkipDerive = 4,
    MisplacedFormat = 5,
}

const KIND_IDENT: u8 = 0;
const KIND_PUNCT: u8 = 1;
const KIND_LITERAL: u8 = 2;
const KIND_OPEN: u8 = 3;
const KIND_CLOSE: u8 = 4;

const CALL_SITE: u32 = u32::MAX;
/// A core handle with this bit set is the call site shown where the input
/// token of the rest of the handle is (`syntax::located_flag`).
const LOCATED_AT: u32 = 0x8000_0000;
const STATUS_TOKENS: u32 = 0;
const STATUS_ABORT: u32 = 1;
const STATUS_DEEP: u32 = 2;
const DEEP_STACK_BYTES: usize = 16 << 20;

/// The core's answer has checked what these flags say (`TSD_FLAG_*`): an
/// identifier's text is a well-formed name, without `r#` when RAW; a COPIED
/// literal is the input literal of its span handle, unchanged.
const FLAG_RAW: u16 = 1;
const FLAG_COPIED: u16 = 2;

#[repr(C)]
#[derive(Clone, Copy)]
struct TsdToken {
    kind: u8,
    aux: u8,
    flags: u16,
    span: u32,
    text_offset: u32,
    text_len: u32,
}

#[repr(C)]
struct TsdInput {
    tokens: *const TsdToken,
    len: usize,
    text: *const c_char,
    text_len: usize,
}

#[repr(C)]
struct TsdOutput {
    status: u32,
    tokens: *const TsdToken,
    len: usize,
    text: *const c_char,
    text_len: usize,
    owner: *mut c_void,
}

// The same sizes as the core's static_asserts in src/lib.h.
const _: () = assert!(std::mem::size_of::<TsdToken>() == 16 && std::mem::align_of::<TsdToken>() == 4);
const _: () = assert!(std::mem::size_of::<TsdInput>() == 4 * std::mem::size_of::<usize>());
const _: () = assert!(std::mem::size_of::<TsdOutput>() == 6 * std::mem::size_of::<usize>());

extern "C" {
    fn tsd_expand(macro_kind: u32, arguments: *const TsdInput, item: *const TsdInput, out: *mut TsdOutput);
    fn tsd_expand_deep(macro_kind: u32, arguments: *const TsdInput, item: *const TsdInput, out: *mut TsdOutput);
    fn tsd_free(out: *mut TsdOutput);
}

fn expand(macro_kind: Macro, arguments: TokenStream, item: TokenStream) -> TokenStream {
    let mut origins = Vec::new();
    let arguments = FlatTokens::from_stream(arguments, &mut origins);
    let item = FlatTokens::from_stream(item, &mut origins);
    let mut answer = CoreAnswer::call(tsd_expand, macro_kind, &arguments, &item);
    if answer.0.status == STATUS_DEEP {
        // The item nests deeper than the core may recurse on the compiler's
        // stack; it runs again on a thread with a stack of its own.
        answer = std::thread::scope(|scope| {
            std::thread::Builder::new()
                .stack_size(DEEP_STACK_BYTES)
                .spawn_scoped(scope, || CoreAnswer::call(tsd_expand_deep, macro_kind, &arguments, &item))
                .ok()?
                .join()
                .ok()
        })
        .unwrap_or_else(|| fail("no thread for a deeply nested item".to_string()));
    }
    let (tokens, text) = answer.buffers();
    match answer.0.status {
        STATUS_TOKENS => match std::str::from_utf8(text) {
            Ok(text) => rebuild(tokens, text, &origins),
            Err(_) => fail("token text is not UTF-8".to_string()),
        },
        STATUS_ABORT => panic!("{}", String::from_utf8_lossy(text)),
        status => fail(format!("unknown status {status}")),
    }
}

/// The core's answer, freed when dropped, so that a panic while reading it
/// does not leak it.
struct CoreAnswer(TsdOutput);

type CoreEntry = unsafe extern "C" fn(u32, *const TsdInput, *const TsdInput, *mut TsdOutput);

impl CoreAnswer {
    fn call(entry: CoreEntry, macro_kind: Macro, arguments: &FlatTokens, item: &FlatTokens) -> CoreAnswer {
        let mut answer = CoreAnswer(TsdOutput {
            status: STATUS_ABORT,
            tokens: std::ptr::null(),
            len: 0,
            text: std::ptr::null(),
            text_len: 0,
            owner: std::ptr::null_mut(),
        });
        // SAFETY: both inputs point into buffers that outlive the call, and the
        // core always fills the output.
        unsafe { entry(macro_kind as u32, &arguments.as_input(), &item.as_input(), &mut answer.0) };
        answer
    }

    fn buffers(&self) -> (&[TsdToken], &[u8]) {
        let out = &self.0;
        // SAFETY: the core hands back `len` records and `text_len` bytes that
        // stay valid until tsd_free, which only `drop` calls.
        let (tokens, text) =
            unsafe { (raw_slice(out.tokens, out.len), raw_slice(out.text.cast::<u8>(), out.text_len)) };
        match (tokens, text) {
            (Some(tokens), Some(text)) => (tokens, text),
            _ => fail("a null buffer with a length".to_string()),
        }
    }
}

// SAFETY: the answer's buffers are one heap object of the core's, tied to no
// thread; only the thread that holds the answer reads or frees them.
unsafe impl Send for CoreAnswer {}

impl Drop for CoreAnswer {
    fn drop(&mut self) {
        // SAFETY: filled by tsd_expand, freed only here.
        unsafe { tsd_free(&mut self.0) };
    }
}

/// An input token as the core refers to it, by its place in the table of
/// both inputs' tokens (its span handle).
struct Origin {
    span: Span,
    /// A literal, handed back as the compiler made it when the core copies it
    /// unchanged (see `rebuild`).
    literal: Option<Literal>,
}

/// The flat form handed to the core: a group is an Open record, its
/// contents and a Close record; texts live in one buffer.
struct FlatTokens {
    tokens: Vec<TsdToken>,
    text: String,
}

impl FlatTokens {
    fn from_stream(stream: TokenStream, origins: &mut Vec<Origin>) -> FlatTokens {
        let mut flat = FlatTokens { tokens: Vec::new(), text: String::new() };
        // Each frame is the rest of one group's contents, with what its Close
        // record needs once they run out; the outermost stream has none.
        let mut stack = vec![(stream.into_iter(), None)];
        while let Some((iter, close)) = stack.last_mut() {
            let Some(tree) = iter.next() else {
                if let Some((aux, span)) = *close {
                    flat.push(KIND_CLOSE, aux, span, origins);
                }
                stack.pop();
                continue;
            };
            match tree {
                TokenTree::Ident(ident) => {
                    let start = flat.text.len();
                    let _ = write!(flat.text, "{ident}");
                    flat.push_text(KIND_IDENT, 0, start, Origin { span: ident.span(), literal: None }, origins);
                }
                TokenTree::Punct(punct) => {
                    let start = flat.text.len();
                    flat.text.push(punct.as_char());
                    let joint = u8::from(punct.spacing() == Spacing::Joint);
                    flat.push_text(KIND_PUNCT, joint, start, Origin { span: punct.span(), literal: None }, origins);
                }
                TokenTree::Literal(literal) => {
                    let start = flat.text.len();
                    let _ = write!(flat.text, "{literal}");
                    let origin = Origin { span: literal.span(), literal: Some(literal) };
                    flat.push_text(KIND_LITERAL, 0, start, origin, origins);
                }
                TokenTree::Group(group) => {
                    let aux = delimiter_code(group.delimiter());
                    flat.push(KIND_OPEN, aux, group.span(), origins);
                    stack.push((group.stream().into_iter(), Some((aux, group.span_close()))));
                }
            }
        }
        flat
    }

    fn push(&mut self, kind: u8, aux: u8, span: Span, origins: &mut Vec<Origin>) {
        let start = self.text.len();
        self.push_text(kind, aux, start, Origin { span, literal: None }, origins);
    }

    /// Records a token whose text runs from `start` to the end of the buffer.
    fn push_text(&mut self, kind: u8, aux: u8, start: usize, origin: Origin, origins: &mut Vec<Origin>) {
        let handle = u32::try_from(origins.len()).ok().filter(|&h| h & LOCATED_AT == 0);
        let (Some(handle), Ok(text_offset), Ok(text_len)) =
            (handle, u32::try_from(start), u32::try_from(self.text.len() - start))
        else {
            panic!("tessom-derive: the macro input is too large");
        };
        origins.push(origin);
        self.tokens.push(TsdToken { kind, aux, flags: 0, span: handle, text_offset, text_len });
    }

    fn as_input(&self) -> TsdInput {
        TsdInput {
            tokens: self.tokens.as_ptr(),
            len: self.tokens.len(),
            text: self.text.as_ptr().cast(),
            text_len: self.text.len(),
        }
    }
}

fn delimiter_code(delimiter: Delimiter) -> u8 {
    match delimiter {
        Delimiter::Parenthesis => 0,
        Delimiter::Bracket => 1,
        Delimiter::Brace => 2,
        Delimiter::None => 3,
    }
}

/// `None` for a null pointer with a length.
///
/// # Safety
///
/// A non-null `ptr` must point to `len` initialized values.
unsafe fn raw_slice<'a, T>(ptr: *const T, len: usize) -> Option<&'a [T]> {
    if len == 0 {
        Some(&[])
    } else if ptr.is_null() {
        None
    } else {
        // SAFETY: checked non-null; the caller vouches for the rest.
        Some(unsafe { std::slice::from_raw_parts(ptr, len) })
    }
}

/// One group being rebuilt; the outermost stream has no delimiter.
struct Frame {
    open: Option<(Delimiter, Span)>,
    trees: Vec<TokenTree>,
}

/// Macro crates are built unoptimised in users' builds, so this loop runs
/// as written: one pass, the frame being filled held in a local, spans made
/// only where a token has one of its own, and no text read for puncts and
/// delimiters.
fn rebuild(tokens: &[TsdToken], text: &str, origins: &[Origin]) -> TokenStream {
    let call_site = Span::call_site();
    // A located span costs the compiler a round trip to make, and the core
    // locates many tokens at the same few input tokens.
    let mut located: Vec<Option<Span>> = vec![None; origins.len()];
    let mut outer: Vec<Frame> = Vec::new();
    let mut frame = Frame { open: None, trees: Vec::new() };
    for token in tokens {
        let span = if token.span == CALL_SITE { call_site } else { span_of(token.span, origins, &mut located) };
        let tree = match token.kind {
            KIND_PUNCT => {
                let c = match text.as_bytes().get(token.text_offset as usize) {
                    Some(&c) if token.text_len == 1 => char::from(c),
                    _ => fail(format!("punct text at {}+{}", token.text_offset, token.text_len)),
                };
                let mut punct = Punct::new(c, if token.aux == 1 { Spacing::Joint } else { Spacing::Alone });
                punct.set_span(span);
                TokenTree::Punct(punct)
            }
            // The core forms only well-formed names and hands the compiler's
            // own back as they came, so they are not checked again here.
            KIND_IDENT if token.flags == FLAG_RAW => TokenTree::Ident(Ident::new_raw(token_text(text, token), span)),
            KIND_IDENT => TokenTree::Ident(Ident::new(token_text(text, token), span)),
            // Parsing an input literal's text would lex it a second time, and
            // one the compiler has already reported as malformed (a bad
            // escape) would be reported again, as a fatal error in
            // "<proc-macro source code>" that hides the user's others.
            KIND_LITERAL if token.flags == FLAG_COPIED => match origins.get(token.span as usize) {
                Some(Origin { literal: Some(literal), .. }) => TokenTree::Literal(literal.clone()),
                _ => fail(format!("span handle {} is no literal to copy", token.span)),
            },
            KIND_LITERAL => {
                let literal_text = token_text(text, token);
                let Ok(mut literal) = literal_text.parse::<Literal>() else {
                    fail(format!("`{literal_text}` is not a literal"));
                };
                literal.set_span(span);
                TokenTree::Literal(literal)
            }
            KIND_OPEN => {
                let Some(delimiter) = delimiter_from_code(token.aux) else {
                    fail(format!("unknown delimiter {}", token.aux));
                };
                outer.push(std::mem::replace(&mut frame, Frame { open: Some((delimiter, span)), trees: Vec::new() }));
                continue;
            }
            KIND_CLOSE => {
                // The outermost frame has no group to close.
                let (Some((delimiter, open_span)), Some(parent)) = (frame.open, outer.pop()) else {
                    fail("a group closed that was never opened".to_string());
                };
                if delimiter_from_code(token.aux) != Some(delimiter) {
                    fail("a group closed with another delimiter".to_string());
                }
                let trees = std::mem::replace(&mut frame, parent).trees;
                let mut group = Group::new(delimiter, trees.into_iter().collect());
                group.set_span(open_span);
                TokenTree::Group(group)
            }
            kind => fail(format!("unknown token kind {kind}")),
        };
        frame.trees.push(tree);
    }
    if frame.open.is_some() || !outer.is_empty() {
        fail("a group was never closed".to_string());
    }
    frame.trees.into_iter().collect()
}

/// The span a core handle stands for.
fn span_of(handle: u32, origins: &[Origin], located: &mut [Option<Span>]) -> Span {
    let at = (handle & !LOCATED_AT) as usize;
    let Some(origin) = origins.get(at) else {
        fail(format!("span handle {handle} out of range"));
    };
    if handle & LOCATED_AT == 0 {
        return origin.span;
    }
    *located[at].get_or_insert_with(|| Span::call_site().located_at(origin.span))
}

fn token_text<'a>(text: &'a str, token: &TsdToken) -> &'a str {
    let start = token.text_offset as usize;
    match start.checked_add(token.text_len as usize).and_then(|end| text.get(start..end)) {
        Some(token_text) => token_text,
        None => fail(format!("text at {start}+{} out of bounds", token.text_len)),
    }
}

/// The core broke the exchange's rules: report it rather than build from it.
fn fail(what: String) -> ! {
    panic!("tessom-derive internal error: the core answered with malformed tokens ({what})")
}

fn delimiter_from_code(code: u8) -> Option<Delimiter> {
    match code {
        0 => Some(Delimiter::Parenthesis),
        1 => Some(Delimiter::Bracket),
        2 => Some(Delimiter::Brace),
        3 => Some(Delimiter::None),
        _ => None,
    }
}
