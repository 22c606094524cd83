//! `Layout` of this crate's types: every `VarULE` type through its own
//! constants, the fixed-width forms through `ULE`'s, the containers through
//! the bytes they hold.

use core::num::{NonZeroI8, NonZeroU8};

use super::Layout;
use crate::maps::TessomMapKV;
use crate::ule::{AsULE, CharULE, NonZeroULE, OptionULE, RawBytesULE, Tuple2ULE, Tuple3ULE, VarULE, ULE};
use crate::vecs::VarTessomFormat;
use crate::{Tessom, TessomMap, TessomMapSlice, VarTessom, VarTessomSlice};

impl<T: VarULE + ?Sized> Layout for T {
    const LAYOUT: &'static str = T::LAYOUT;
    const FINGERPRINT: u64 = T::FINGERPRINT;
}

/// The fixed-width forms are not `VarULE`; each has its `ULE` constants.
macro_rules! fixed_width_layout {
    ($(impl[$($g:tt)*] $t:ty;)*) => {$(
        impl<$($g)*> Layout for $t where $t: ULE {
            const LAYOUT: &'static str = <$t as ULE>::LAYOUT;
            const FINGERPRINT: u64 = <$t as ULE>::FINGERPRINT;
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

/// The bytes of a [`TessomSlice`](crate::TessomSlice).
impl<T: AsULE> Layout for Tessom<'_, T> {
    const LAYOUT: &'static str = crate::__tessom_layout!("[", <T as AsULE>::LAYOUT, "]");
    const FINGERPRINT: u64 = super::fingerprint(Self::LAYOUT);
}

/// The bytes of a [`VarTessomSlice`].
impl<T: VarULE + ?Sized, F: VarTessomFormat> Layout for VarTessom<'_, T, F> {
    const LAYOUT: &'static str = <VarTessomSlice<T, F> as VarULE>::LAYOUT;
    const FINGERPRINT: u64 = <VarTessomSlice<T, F> as VarULE>::FINGERPRINT;
}

/// The map's byte form, that of its [`TessomMapSlice`](crate::TessomMapSlice).
impl<K, V, F> Layout for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    const LAYOUT: &'static str = <TessomMapSlice<K, V, F> as VarULE>::LAYOUT;
    const FINGERPRINT: u64 = <TessomMapSlice<K, V, F> as VarULE>::FINGERPRINT;
}
