//! What the code that the macros generate asks of the annotated type and
//! of its fields, one trait per requirement.
//!
//! Each trait is implemented for every type that meets its requirement, so
//! nothing here is implemented by hand. They exist for the compile error a
//! type that misses one gets: it names the macro, the part of the companion
//! that needs the requirement, and the helper attribute that turns that part
//! off, where the compiler alone would only say that a bound is not met.
//!
//! ```
//! # #[cfg(feature = "derive")] {
//! use tessom::make_varule;
//!
//! // Without `Ord` on the struct, the companion's ordering is turned off.
//! #[make_varule(PlaceULE)]
//! #[tessom::skip_derive(Ord)]
//! struct Place<'a> {
//!     name: &'a str,
//! }
//! # }
//! ```

use core::fmt::Debug;

use crate::ule::{AsULE, VarULE, ULE};

/// A `#[make_ule]` type, converted to and from its companion by value.
#[diagnostic::on_unimplemented(
    message = "#[make_ule] needs `{Self}` to be `Copy`: it is converted to and from its companion by value",
    label = "`{Self}` is not `Copy`",
    note = "add `#[derive(Clone, Copy)]` to `{Self}`"
)]
pub trait ConvertsByValue: Copy {}

impl<T: Copy> ConvertsByValue for T {}

/// The type whose `Ord` a companion's ordering goes through: on by
/// default for `#[make_ule]` and `#[make_varule]`.
#[diagnostic::on_unimplemented(
    message = "the companion is ordered as `{Self}` is, but `{Self}` does not implement `Ord`",
    label = "`{Self}` is not `Ord`",
    note = "derive or implement `Ord` (with `PartialOrd`, `Eq` and `PartialEq`) for `{Self}`, or turn the \
            companion's ordering off with #[tessom::skip_derive(Ord)]"
)]
pub trait OrdersCompanion: Ord {}

impl<T: Ord + ?Sized> OrdersCompanion for T {}

/// The type whose `Debug` a companion's `Debug` prints, asked for with
/// `#[tessom::derive(Debug)]`.
#[diagnostic::on_unimplemented(
    message = "the companion prints as `{Self}` does, but `{Self}` does not implement `Debug`",
    label = "`{Self}` is not `Debug`",
    note = "derive or implement `Debug` for `{Self}`, or leave `Debug` out of #[tessom::derive(..)]"
)]
pub trait PrintsCompanion: Debug {}

impl<T: Debug + ?Sized> PrintsCompanion for T {}

/// The element type of a slice or vector field of a `#[make_varule]`
/// struct (`&'a [T]`, `Vec<T>`, `Box<[T]>`, `Cow<'a, [T]>`), which the
/// companion keeps as `[T]`.
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a ULE type, so a slice of it can't be read in place",
    label = "not a ULE type",
    note = "the elements of a slice or vector field are kept as they are: `u8`, `i8`, `bool` and the types \
            with #[derive(ULE)] or #[make_ule] are ULE types",
    note = "a field of integers, `char`s or other `AsULE` values is written `Tessom<'a, T>`, which keeps each \
            value in its unaligned form"
)]
pub trait SliceElement: ULE {}

impl<T: ULE> SliceElement for T {}

/// The values of a `Tessom<'a, T>` field of a `#[make_varule]` struct,
/// each kept in its fixed-size unaligned form.
#[diagnostic::on_unimplemented(
    message = "`{Self}` has no fixed-size unaligned form, so a `Tessom` can't hold it",
    label = "not an `AsULE` type",
    note = "a `Tessom` holds integers, floats, `bool`, `char`, arrays, `Option`s and tuples of these, and types \
            with #[make_ule]",
    note = "variable-size values go in a `VarTessom`: a #[make_varule] struct `{Self}` as its companion, \
            `VarTessom<'a, {Self}ULE>`"
)]
pub trait TessomElement: AsULE {}

impl<T: AsULE> TessomElement for T {}

/// The values of a `VarTessom<'a, T>` field of a `#[make_varule]` struct,
/// read in place.
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a VarULE type, so a `VarTessom` can't hold it",
    label = "not a VarULE type",
    note = "a `VarTessom` holds `str`, `[T]` of ULE values, the runtime's slices and the companions of \
            #[make_varule] structs: a struct `{Self}` is held as its companion, `VarTessom<'a, {Self}ULE>`"
)]
pub trait VarTessomElement: VarULE {}

impl<T: VarULE + ?Sized> VarTessomElement for T {}

/// The bound of the `Debug` impl a companion has when `#[tessom::derive(Debug)]`
/// did not ask for its real one: no companion meets it, so a use of that
/// `Debug` is an error that names the attribute, where the compiler would
/// suggest a `#[derive(Debug)]` the generated type cannot take. The impl
/// does not show in the documentation.
#[diagnostic::on_unimplemented(
    message = "`{Self}` has no `Debug`: its macro gives it one when asked, with #[tessom::derive(Debug)]",
    label = "`{Self}` is not `Debug`",
    note = "write #[tessom::derive(Debug)] below the #[make_varule(..)] or #[make_ule(..)] that generates \
            `{Self}`: it then prints the value it stands for; #[tessom::skip_derive(Debug)] leaves `{Self}` \
            without `Debug`, for an impl of one's own"
)]
pub trait TessomDeriveDebug: sealed::Unmet {}

/// The bound of the `Hash` impl a struct's companion has when
/// `#[tessom::derive(Hash)]` did not ask for its real one, as
/// [`TessomDeriveDebug`] for `Debug`.
#[diagnostic::on_unimplemented(
    message = "`{Self}` has no `Hash`: its macro gives it one when asked, with #[tessom::derive(Hash)]",
    label = "`{Self}` is not `Hash`",
    note = "write #[tessom::derive(Hash)] below the #[make_varule(..)] or #[make_ule(..)] that generates \
            `{Self}`: it then hashes the bytes; #[tessom::skip_derive(Hash)] leaves `{Self}` without `Hash`, \
            for an impl of one's own"
)]
pub trait TessomDeriveHash: sealed::Unmet {}

// Met by `Infallible` alone, which no code can hold: an impl under these
// bounds never applies, and nothing outside can make it apply. (With no
// impl at all, the compiler would suggest adding one.)
impl TessomDeriveDebug for core::convert::Infallible {}
impl TessomDeriveHash for core::convert::Infallible {}

mod sealed {
    pub trait Unmet {}
    impl Unmet for core::convert::Infallible {}
}

#[cfg(feature = "serde")]
pub use self::serde_requirements::{DeserializesCompanion, SerializesCompanion};

#[cfg(feature = "serde")]
mod serde_requirements {
    /// The type whose `Serialize` a companion's human-readable form goes
    /// through, asked for with `#[tessom::derive(Serialize)]`.
    #[diagnostic::on_unimplemented(
        message = "the companion serializes as `{Self}` does in human-readable formats, but `{Self}` does not \
                   implement `Serialize`",
        label = "`{Self}` is not `Serialize`",
        note = "derive or implement `serde::Serialize` for `{Self}`, or leave `Serialize` out of \
                #[tessom::derive(..)]"
    )]
    pub trait SerializesCompanion: serde::Serialize {}

    impl<T: serde::Serialize + ?Sized> SerializesCompanion for T {}

    /// The type whose `Deserialize` a boxed companion's human-readable form
    /// goes through, asked for with `#[tessom::derive(Deserialize)]`.
    #[diagnostic::on_unimplemented(
        message = "the companion deserializes as `{Self}` does in human-readable formats, but `{Self}` does not \
                   implement `Deserialize`",
        label = "`{Self}` is not `Deserialize`",
        note = "derive or implement `serde::Deserialize` for `{Self}`, or leave `Deserialize` out of \
                #[tessom::derive(..)]"
    )]
    pub trait DeserializesCompanion<'de>: serde::Deserialize<'de> {}

    impl<'de, T: serde::Deserialize<'de>> DeserializesCompanion<'de> for T {}
}
