//! `Layout` of this crate's types: every `ULE` type through its own
//! constants, the variable-width forms through `VarULE`'s, the containers
//! through the bytes they hold.

use super::Layout;
use crate::maps::TessomMapKV;
use crate::ule::{AsULE, MultiFieldsULE, OptionVarULE, VarULE, ULE};
use crate::vecs::VarTessomFormat;
use crate::{Tessom, TessomMap, TessomMapSlice, TessomSlice, VarTessom, VarTessomSlice};

/// Where a type's [`Layout`] comes from: one blanket impl of `Layout` reads
/// it, so that a type gets `Layout` from an impl that has no bodies to
/// check. Every `ULE` type has it here; the macros emit one for every
/// `VarULE` type they make, which are fewer and costlier anyway. Not a
/// stable API.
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

impl<T: ULE> __HasLayout for T {
    type __Source = __FromULE;
}

/// The variable-width forms are not `ULE`; each has its `VarULE` constants.
macro_rules! variable_width_layout {
    ($(impl[$($g:tt)*] $t:ty;)*) => {$(
        impl<$($g)*> __HasLayout for $t where $t: VarULE {
            type __Source = __FromVarULE;
        }
    )*};
}

variable_width_layout! {
    impl[] str;
    impl[T: ULE] [T];
    impl[T: AsULE + 'static] TessomSlice<T>;
    impl[T: VarULE + ?Sized, F: VarTessomFormat] VarTessomSlice<T, F>;
    impl[const LEN: usize, F: VarTessomFormat] MultiFieldsULE<LEN, F>;
    impl[V: VarULE + ?Sized] OptionVarULE<V>;
    impl[K: ?Sized + TessomMapKV<'static> + Ord + 'static, V: ?Sized + TessomMapKV<'static> + 'static, F: VarTessomFormat]
        TessomMapSlice<K, V, F>;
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
