//! Zero-copy conversion out of borrowed unaligned data.

use alloc::borrow::{Cow, ToOwned};

/// Builds `Self` from a reference to its stored form `C`, borrowing from it
/// for `'a` instead of copying where `Self` can.
///
/// `#[make_varule]` implements it for a struct with a lifetime whose unsized
/// fields all borrow (`&'a str`, `Cow<'a, str>`, `Tessom<'a, T>`, ...), and
/// its conversions call it on each field of a stored value; the companion's
/// ordering, `Debug` and human-readable serialization rebuild the struct
/// through it. A struct with owning fields (`String`, `Vec`, `Box`) has no
/// such conversion: it can only be rebuilt by copying, and its companion's
/// `Debug` prints the fields it reads in place instead.
///
/// ```
/// # #[cfg(feature = "derive")] {
/// use tessom::ule::{encode_varule_to_box, VarULE};
/// use tessom::{make_varule, TessomFrom};
///
/// #[make_varule(PlaceULE)]
/// #[derive(PartialEq, Eq, PartialOrd, Ord, Debug)]
/// struct Place<'a> {
///     id: u32,
///     name: &'a str,
/// }
///
/// let stored = encode_varule_to_box(&Place { id: 7, name: "Quay" });
/// let place = Place::tessom_from(&*stored);
/// assert_eq!(place, Place { id: 7, name: "Quay" });
/// // The name is read in place, in the stored bytes.
/// assert!(stored.as_bytes().as_ptr_range().contains(&place.name.as_ptr()));
/// # }
/// ```
#[diagnostic::on_unimplemented(
    message = "`{Self}` can't be rebuilt from `{C}` without copying",
    label = "no zero-copy conversion from `{C}`",
    note = "#[make_varule] rebuilds a struct from its companion only when the struct has a lifetime and all \
            its unsized fields borrow (`&'a str`, `Cow<'a, str>`, `Option<&'a str>`, `Tessom<'a, T>`, ...); \
            `String`, `Vec` and `Box` fields own their data, and lists of texts or records (`Vec<String>`, \
            `&'a [Sub<'a>]`) are rebuilt value by value",
    note = "give the struct a lifetime and borrowing fields (`VarTessom<'a, str>` for a list of texts, \
            `VarTessom<'a, SubULE>` for a list of records), or turn off the companion's impls that rebuild \
            it: #[tessom::skip_derive(Ord)], and no #[tessom::derive(Serialize)] (#[tessom::derive(Debug)] \
            rebuilds only a struct whose unsized fields all borrow; it prints any other's fields read in place)"
)]
pub trait TessomFrom<'a, C: ?Sized> {
    /// Converts, borrowing from `other` where possible.
    fn tessom_from(other: &'a C) -> Self;
}

impl<'a, X: ?Sized> TessomFrom<'a, X> for &'a X {
    #[inline]
    fn tessom_from(other: &'a X) -> Self {
        other
    }
}

impl<'a, X: ToOwned + ?Sized> TessomFrom<'a, X> for Cow<'a, X> {
    #[inline]
    fn tessom_from(other: &'a X) -> Self {
        Cow::Borrowed(other)
    }
}

macro_rules! copy_from_self {
    ($($t:ty),*) => {$(
        impl<'a> TessomFrom<'a, $t> for $t {
            #[inline]
            fn tessom_from(other: &'a $t) -> Self {
                *other
            }
        }
    )*};
}

copy_from_self!(u8, u16, u32, u64, u128, i8, i16, i32, i64, i128, bool, char);
