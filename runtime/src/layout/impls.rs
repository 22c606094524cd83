//! `Layout` of this crate's types: every `VarULE` type through its own
//! constants, the fixed-width forms through `ULE`'s, the containers through
//! the bytes they hold.

use core::num::{NonZeroI8, NonZeroU8};

use super::Layout;
use crate::maps::TessomMapKV;
use crate::ule::{AsULE, CharULE, NonZeroULE, OptionULE, RawBytesULE, Tuple2ULE, Tuple3ULE, VarULE, ULE};
use crate::vecs::VarTessomFormat;
use crate::{Tessom, TessomMap, TessomMapSlice, VarTessom, VarTessomSlice};

/// Where a type's [`Layout`] comes from: one blanket impl of `Layout` reads
/// it, so that a type gets `Layout` from an impl that has no bodies to
/// check (the macros emit one for every `ULE` type they make). Not a stable
/// API.
#[doc(hidden)]
pub trait __HasLayout {
    /// The type whose constants give the layout.
    type __Source: ?Sized + __LayoutSource<Self>;
}

/// The constants of a [`__HasLayout::__Source`]. Not a stable API.
#[doc(hidden)]
pub trait __LayoutSource<T: ?Sized> {
    const LAYOUT: &'static str;
    const FINGERPRINT: u64;
}

impl<T: ?Sized + __HasLayout> Layout for T {
    const LAYOUT: &'static str = <T::__Source as __LayoutSource<T>>::LAYOUT;
    const FINGERPRINT: u64 = <T::__Source as __LayoutSource<T>>::FINGERPRINT;
}

/// A fixed-width form's layout: its `ULE` constants. Not a stable API.
#[doc(hidden)]
pub struct __FromULE;

impl<T: ULE> __LayoutSource<T> for __FromULE {
    const LAYOUT: &'static str = T::LAYOUT;
    const FINGERPRINT: u64 = T::FINGERPRINT;
}

/// A variable-width form's layout: its `VarULE` constants.
#[doc(hidden)]
pub struct __FromVarULE;

impl<T: VarULE + ?Sized> __LayoutSource<T> for __FromVarULE {
    const LAYOUT: &'static str = T::LAYOUT;
    const FINGERPRINT: u64 = T::FINGERPRINT;
}

impl<T: VarULE + ?Sized> __HasLayout for T {
    type __Source = __FromVarULE;
}

/// The fixed-width forms are not `VarULE`; each has its `ULE` constants.
macro_rules! fixed_width_layout {
    ($(impl[$($g:tt)*] $t:ty;)*) => {$(
        impl<$($g)*> __HasLayout for $t where $t: ULE {
            type __Source = __FromULE;
        }
    )*};
}

fixed_width_layout! {
    impl[] u8;
    impl[] i8;
    impl[] bool;
    impl[] CharULE;
    impl[] NonZeroU8;
    impl[] NonZeroI8;
    impl[const N: usize] RawBytesULE<N>;
    impl[const N: usize] NonZeroULE<N>;
    impl[U: ULE] OptionULE<U>;
    impl[U: ULE, const N: usize] [U; N];
    impl[A: ULE, B: ULE] Tuple2ULE<A, B>;
    impl[A: ULE, B: ULE, C: ULE] Tuple3ULE<A, B, C>;
}

/// A container's layout: that of the bytes it holds.
#[doc(hidden)]
pub struct __FromContainer;

/// The bytes of a [`TessomSlice`](crate::TessomSlice).
impl<T: AsULE> __HasLayout for Tessom<'_, T> {
    type __Source = __FromContainer;
}

impl<T: AsULE> __LayoutSource<Tessom<'_, T>> for __FromContainer {
    const LAYOUT: &'static str = crate::__tessom_layout!("[", <T as AsULE>::LAYOUT, "]");
    const FINGERPRINT: u64 = super::fingerprint(<Self as __LayoutSource<Tessom<'_, T>>>::LAYOUT);
}

/// The bytes of a [`VarTessomSlice`].
impl<T: VarULE + ?Sized, F: VarTessomFormat> __HasLayout for VarTessom<'_, T, F> {
    type __Source = __FromContainer;
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> __LayoutSource<VarTessom<'_, T, F>> for __FromContainer {
    const LAYOUT: &'static str = <VarTessomSlice<T, F> as VarULE>::LAYOUT;
    const FINGERPRINT: u64 = <VarTessomSlice<T, F> as VarULE>::FINGERPRINT;
}

/// The map's byte form, that of its [`TessomMapSlice`](crate::TessomMapSlice).
impl<K, V, F> __HasLayout for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    type __Source = __FromContainer;
}

impl<K, V, F> __LayoutSource<TessomMap<'_, K, V, F>> for __FromContainer
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    const LAYOUT: &'static str = <TessomMapSlice<K, V, F> as VarULE>::LAYOUT;
    const FINGERPRINT: u64 = <TessomMapSlice<K, V, F> as VarULE>::FINGERPRINT;
}
