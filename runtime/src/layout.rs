//! What stored bytes hold: a description of every type's byte layout, a
//! fingerprint of it, and a stamped form of a value that carries the
//! fingerprint, so that a program refuses a file written for another layout
//! instead of reading it wrong.
//!
//! Every type this crate provides and every type the macros generate
//! describes its bytes in [`Layout::LAYOUT`] and hashes that description,
//! field names left out, into [`Layout::FINGERPRINT`], both computed when the
//! code is built:
//!
//! ```
//! # #[cfg(feature = "derive")] {
//! use tessom::layout::Layout;
//! use tessom::{make_varule, VarTessomSlice};
//! use std::borrow::Cow;
//!
//! #[make_varule(PlaceULE)]
//! #[derive(Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
//! struct Place<'a> {
//!     id: u32,
//!     name: Cow<'a, str>,
//! }
//!
//! assert_eq!(<PlaceULE as Layout>::LAYOUT, "struct Place { id: u32, name: str }");
//! assert_eq!(
//!     <VarTessomSlice<PlaceULE> as Layout>::LAYOUT,
//!     "VarTessom<struct Place { id: u32, name: str }, Index16>"
//! );
//! // Names are not part of the fingerprint: this is the hash of
//! // `struct { u32, str }`.
//! assert_eq!(<PlaceULE as Layout>::FINGERPRINT, tessom::layout::fingerprint("struct { u32, str }"));
//! # }
//! ```
//!
//! # The description
//!
//! Nested types write their own description in place, so a holder's
//! description shows every byte it holds:
//!
//! | bytes | description |
//! |---|---|
//! | integers, floats, `bool`, `char` (as the type a field names) | `u8`, `i16`, `u32`, `f64`, `bool`, `char`, … |
//! | `NonZeroU16` … | `NonZeroU16`, … |
//! | `[T; N]`, `Option<T>`, pairs and triples | `[u32; 4]`, `Option<char>`, `(u8, bool)` |
//! | the runtime's fixed forms themselves | `RawBytesULE<4>` is `[u8; 4]`, `CharULE` `char`, `NonZeroULE<2>` `NonZero<[u8; 2]>` |
//! | a struct of any of the macros | `struct Place { id: u32, name: str }`, a tuple struct `struct Pair { 0: u8, 1: str }` |
//! | a `#[make_ule]` enum | `enum Kind { City = 0, Town = 1 }`, by discriminant |
//! | `str`, a slice, a [`TessomSlice`](crate::TessomSlice) | `str`, `[u8]`, `[u32]` |
//! | a [`VarTessomSlice`](crate::VarTessomSlice) | `VarTessom<str, Index16>` |
//! | several unsized fields of a `#[make_varule]` struct | `fields<Index16> { name: str, region: str }` after the sized fields |
//! | a [`TessomMap`](crate::TessomMap) | `TessomMap<VarTessom<str, Index32>, [u32]>`: the keys' and values' containers |
//! | unknown (a hand-written impl that does not say) | `?` |
//!
//! A `struct` is described by the name of the struct the macro was written
//! on (`Place`, not its companion `PlaceULE`), its fields in storage order:
//! a `#[make_varule]` companion stores its sized fields first.
//!
//! # The fingerprint
//!
//! [`fingerprint`] of the description: FNV-1a (64 bits) of the description's
//! *canonical text*, the description with every name removed (a struct's,
//! an enum's, a field's, a variant's; see [`canonical_text`]). So renaming a
//! field, a variant or the struct keeps the fingerprint, and so does turning
//! a struct with named fields into a tuple struct of the same types; any
//! change to a type, to the order of the fields, to an index format or to a
//! discriminant changes it. A description that contains `?` has the
//! fingerprint 0, [`UNKNOWN_FINGERPRINT`]: a type that holds a type of
//! unknown layout has an unknown layout too.
//!
//! The description names no module paths, so the fingerprint is the same in
//! every crate, edition and version of the compiler.
//!
//! # Hand-written impls
//!
//! [`ULE`](crate::ule::ULE), [`VarULE`](crate::ule::VarULE) and
//! [`AsULE`](crate::ule::AsULE) carry the two constants with defaults: an
//! impl that does not give `LAYOUT` has the unknown layout `?`, and
//! [`read_stamped`] refuses it unless asked not to. An impl may give its own
//! `LAYOUT` in the grammar above (`FINGERPRINT` then follows from it):
//!
//! ```
//! use tessom::ule::{UleError, ULE};
//!
//! #[derive(Copy, Clone)]
//! #[repr(transparent)]
//! struct Celsius([u8; 2]);
//!
//! // SAFETY: two bytes, any value.
//! unsafe impl ULE for Celsius {
//!     const LAYOUT: &'static str = "i16";
//!     fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
//!         <[u8; 2]>::validate_bytes(bytes)
//!     }
//! }
//! assert_eq!(Celsius::FINGERPRINT, tessom::layout::fingerprint("i16"));
//! ```

mod impls;
mod stamp;
mod text;

#[doc(hidden)]
pub use impls::{__FromContainer, __FromULE, __FromVarULE, __HasLayout, __LayoutSource};

pub use stamp::{
    read_stamped, read_stamped_boxed, stamped_len, write_stamped, write_stamped_into, StampError,
    StampOptions, StampValue, STAMP_MAGIC, STAMP_VERSION,
};
#[doc(hidden)]
pub use text::{__text_len, __LayoutText};
pub use text::{canonical_text, fingerprint, UNKNOWN_FINGERPRINT, UNKNOWN_LAYOUT};

/// The byte layout of a type: a readable description and its fingerprint.
///
/// Implemented for every [`ULE`](crate::ule::ULE) type (from its own
/// constants), for the variable-width forms of this crate and the ones the
/// macros generate (from their [`VarULE`](crate::ule::VarULE) constants),
/// and for [`Tessom`](crate::Tessom), [`VarTessom`](crate::VarTessom) and
/// [`TessomMap`](crate::TessomMap) (whose bytes are those of their slices,
/// or the map's byte form). A hand-written `VarULE` type has its constants
/// on `VarULE`, which is what [`read_stamped`] and [`write_stamped`] read.
///
/// ```
/// use tessom::layout::Layout;
/// use tessom::ule::OptionULE;
/// use tessom::{Tessom, VarTessom, VarTessomSlice};
///
/// assert_eq!(<Tessom<u32> as Layout>::LAYOUT, "[u32]");
/// assert_eq!(<VarTessom<str> as Layout>::LAYOUT, "VarTessom<str, Index16>");
/// assert_eq!(<OptionULE<u8> as Layout>::LAYOUT, "Option<u8>");
/// assert_eq!(<VarTessom<str> as Layout>::FINGERPRINT, <VarTessomSlice<str> as Layout>::FINGERPRINT);
/// ```
pub trait Layout {
    /// The description of the type's bytes (see [the module](self)).
    const LAYOUT: &'static str;
    /// [`fingerprint`] of [`LAYOUT`](Self::LAYOUT): 0 when the layout is
    /// unknown.
    const FINGERPRINT: u64;
}

/// A description made of parts, `"struct Foo { a: "`, `<u32 as
/// AsULE>::LAYOUT`, `" }"`, put together when it is used: what the generic
/// forms and the generated types describe themselves with. Not a stable API.
///
/// The text is kept in a buffer of one of three sizes, the smallest that
/// holds it, since its length is not known to the type system; a description
/// longer than the largest is refused when it is built.
#[doc(hidden)]
#[macro_export]
macro_rules! __tessom_layout {
    (@parts $parts:expr) => {{
        let __tessom_len = $crate::layout::__text_len($parts);
        if __tessom_len <= 128 {
            (&const { $crate::layout::__LayoutText::<128>::new($parts) }).as_str()
        } else if __tessom_len <= 2048 {
            (&const { $crate::layout::__LayoutText::<2048>::new($parts) }).as_str()
        } else if __tessom_len <= 32768 {
            (&const { $crate::layout::__LayoutText::<32768>::new($parts) }).as_str()
        } else {
            ::core::panic!("tessom: a layout description longer than 32768 bytes")
        }
    }};
    ($($part:expr),* $(,)?) => {
        $crate::__tessom_layout!(@parts &[$($part),*])
    };
}

/// `T`'s description, read when the caller is evaluated: a generated type
/// names a field that may hold it again through this, which the compiler
/// leaves alone until the type's own description is used. Not a stable API.
#[doc(hidden)]
#[must_use]
pub const fn __varule_layout<T: crate::ule::VarULE + ?Sized>() -> &'static str {
    T::LAYOUT
}
