//! What a list of a type is stored as.

use alloc::borrow::Cow;
use alloc::boxed::Box;
use alloc::string::String;
use alloc::vec::Vec;

use crate::ule::{OptionVarULE, VarULE, ULE};
use crate::vecs::VarTessomFormat;
use crate::VarTessomSlice;

/// The stored form of a list of `Self`: what a `#[make_varule]` field
/// written `Vec<Self>`, `Box<[Self]>`, `&'a [Self]` or `Cow<'a, [Self]>`
/// becomes in the companion, with `F` the index format of a list of
/// variable-size values (the struct's `#[tessom::format(F)]`, else
/// [`Index16`](crate::vecs::Index16)).
///
/// | element | list |
/// |---|---|
/// | a [`ULE`] type `T` | `[T]`, whatever `F` |
/// | `String`, `&str`, `Box<str>`, `Cow<'_, str>` | [`VarTessomSlice<str, F>`] |
/// | `Vec<T>`, `&[T]`, `Box<[T]>`, `Cow<'_, [T]>` of a ULE `T` | [`VarTessomSlice<[T], F>`] |
/// | a `#[make_varule(NameULE)]` struct | [`VarTessomSlice<NameULE, F>`] |
/// | `Option<X>` of a text, a byte list or a `#[make_varule(NameULE)]` struct | [`VarTessomSlice<OptionVarULE<NameULE>, F>`] (`OptionVarULE<str>` for a text) |
///
/// `#[make_varule]` implements it for the struct it annotates: the macro
/// sees only how a type is written, so a list of `Sub` is known to hold
/// `Sub`'s companions through this trait, not by the name.
///
/// ```
/// use tessom::ule::{encode_varule_to_box, VarULE};
/// use tessom::vecs::Index16;
/// use tessom::{ListElement, VarTessomSlice};
///
/// fn stored<E: ListElement>(list: &[E]) -> Box<E::List<Index16>>
/// where
///     [E]: tessom::ule::EncodeAsVarULE<E::List<Index16>>,
/// {
///     encode_varule_to_box(list)
/// }
/// let names: Box<VarTessomSlice<str>> = stored(&["Oslo".to_string(), "Bergen".to_string()]);
/// assert_eq!(names.get(1), Some("Bergen"));
/// let bytes: Box<[u8]> = stored(&[1u8, 2, 3]);
/// assert_eq!(bytes.as_bytes(), [1, 2, 3]);
/// ```
#[diagnostic::on_unimplemented(
    message = "`{Self}` can't be an element of a list field: it is neither a ULE type nor a #[make_varule] struct",
    label = "not a list element",
    note = "the elements of a `Vec<T>`, `Box<[T]>`, `&'a [T]` or `Cow<'a, [T]>` field are ULE types (`u8`, \
            `i8`, `bool`, the types with #[derive(ULE)] and #[make_ule] companions), #[make_varule] structs \
            written by their own name, texts, byte lists, or `Option`s of these",
    note = "a field of integers, `char`s or other `AsULE` values is written `Tessom<'a, T>`, which keeps each \
            value in its unaligned form",
    note = "a list of a #[make_varule] struct is written with the struct (`Vec<Sub<'a>>`), not its companion; \
            companions borrowed in place are a `VarTessom<'a, SubULE>`"
)]
pub trait ListElement {
    /// The list's stored form, with `F` the index format of a list of
    /// variable-size values.
    type List<F: VarTessomFormat>: VarULE + ?Sized;
}

impl<T: ULE> ListElement for T {
    type List<F: VarTessomFormat> = [T];
}

/// The texts and byte lists of std: elements of lists stored as a
/// `VarTessomSlice` of their own forms.
macro_rules! list_of_forms {
    ($(impl[$($g:tt)*] $ty:ty => $form:ty;)*) => {$(
        impl<$($g)*> ListElement for $ty {
            type List<F: VarTessomFormat> = VarTessomSlice<$form, F>;
        }
    )*};
}

list_of_forms! {
    impl[] String => str;
    impl[] &str => str;
    impl[] Box<str> => str;
    impl[] Cow<'_, str> => str;
    impl[T: ULE] Vec<T> => [T];
    impl[T: ULE] &[T] => [T];
    impl[T: ULE] Box<[T]> => [T];
    impl[T: ULE] Cow<'_, [T]> => [T];
}

/// The stored form of each value of a list of variable-size values: what a
/// `VarTessomSlice<V, F>` holds.
pub trait ListOfValues {
    /// The form of one value, `V`.
    type Value: VarULE + ?Sized;
}

impl<V: VarULE + ?Sized, F: VarTessomFormat> ListOfValues for VarTessomSlice<V, F> {
    type Value = V;
}

/// A list of optional records (or texts, byte lists): each value is its
/// element's form behind a tag.
impl<X: ListElement> ListElement for Option<X>
where
    X::List<crate::vecs::Index16>: ListOfValues,
{
    type List<F: VarTessomFormat> =
        VarTessomSlice<OptionVarULE<<X::List<crate::vecs::Index16> as ListOfValues>::Value>, F>;
}
