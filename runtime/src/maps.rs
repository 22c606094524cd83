//! How a type is stored when it is a key or value of a map.

use alloc::boxed::Box;
use core::num::{
    NonZeroI128, NonZeroI16, NonZeroI32, NonZeroI64, NonZeroI8, NonZeroU128, NonZeroU16,
    NonZeroU32, NonZeroU64, NonZeroU8,
};

use crate::ule::{AsULE, ULE};
use crate::{Tessom, TessomSlice, VarTessom, VarTessomSlice};

/// The storage of a type used as a map key or value.
///
/// Fixed-width types (`AsULE`) are stored in a [`Tessom`] and read out as
/// their unaligned form; variable-width types in a [`VarTessom`] and read out
/// by reference. `#[make_ule]` and `#[make_varule]` implement it for the
/// types they annotate.
///
/// ```
/// use tessom::maps::TessomMapKV;
/// use tessom::VarTessom;
///
/// // What a map of `str` keys keeps them in.
/// fn keys<'a>(keys: &[&str]) -> <str as TessomMapKV<'a>>::Container {
///     VarTessom::from(keys)
/// }
/// assert_eq!(keys(&["a", "b"]).get(1), Some("b"));
/// ```
pub trait TessomMapKV<'a> {
    /// The owning or borrowing container of many values.
    type Container;
    /// The unsized view of that container.
    type Slice: ?Sized;
    /// What a lookup returns a reference to.
    type GetType: ?Sized;
    /// The owned form of one value.
    type OwnedType;
}

macro_rules! fixed_width_kv {
    ($($t:ty),*) => {$(
        impl<'a> TessomMapKV<'a> for $t {
            type Container = Tessom<'a, $t>;
            type Slice = TessomSlice<$t>;
            type GetType = <$t as AsULE>::ULE;
            type OwnedType = $t;
        }
    )*};
}

fixed_width_kv!(u8, u16, u32, u64, u128, i8, i16, i32, i64, i128, bool, char, f32, f64);
fixed_width_kv!(
    NonZeroU8, NonZeroU16, NonZeroU32, NonZeroU64, NonZeroU128, NonZeroI8, NonZeroI16, NonZeroI32,
    NonZeroI64, NonZeroI128
);

macro_rules! generic_fixed_width_kv {
    ($(impl[$($g:tt)*] $t:ty;)*) => {$(
        impl<'a, $($g)*> TessomMapKV<'a> for $t {
            type Container = Tessom<'a, $t>;
            type Slice = TessomSlice<$t>;
            type GetType = <$t as AsULE>::ULE;
            type OwnedType = $t;
        }
    )*};
}

generic_fixed_width_kv! {
    impl[T: AsULE] Option<T>;
    impl[T: AsULE, const N: usize] [T; N];
    impl[A: AsULE, B: AsULE] (A, B);
    impl[A: AsULE, B: AsULE, C: AsULE] (A, B, C);
}

impl<'a> TessomMapKV<'a> for str {
    type Container = VarTessom<'a, str>;
    type Slice = VarTessomSlice<str>;
    type GetType = str;
    type OwnedType = Box<str>;
}

impl<'a, T: ULE> TessomMapKV<'a> for [T] {
    type Container = VarTessom<'a, [T]>;
    type Slice = VarTessomSlice<[T]>;
    type GetType = [T];
    type OwnedType = Box<[T]>;
}
