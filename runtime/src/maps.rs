//! How a type is stored when it is a key or value of a
//! [`TessomMap`](crate::TessomMap).

use alloc::boxed::Box;
use alloc::vec::Vec;
use core::cmp::Ordering;
use core::fmt;
use core::num::{
    NonZeroI128, NonZeroI16, NonZeroI32, NonZeroI64, NonZeroI8, NonZeroU128, NonZeroU16,
    NonZeroU32, NonZeroU64, NonZeroU8,
};

use crate::ule::{AsULE, EncodeAsVarULE, UleError, VarULE, ULE};
use crate::vecs::{IndexOverflowError, VarTessomFormat};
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
    /// The owning or borrowing container of many values: a [`Tessom`] or a
    /// [`VarTessom`] of `Self`.
    type Container: MapContainer<'a, Elem = Self, Get = Self::GetType>;
    /// The unsized view of that container.
    type Slice: ?Sized;
    /// What a lookup returns a reference to.
    type GetType: ?Sized;
    /// The owned form of one value.
    type OwnedType;
}

/// A fixed-width type is kept in a `Tessom` and looked up as its unaligned
/// form; generic ones are written `impl[generics] Type;`.
macro_rules! fixed_width_kv {
    ($(impl[$($g:tt)*] $t:ty;)*) => {$(
        impl<'a, $($g)*> TessomMapKV<'a> for $t {
            type Container = Tessom<'a, $t>;
            type Slice = TessomSlice<$t>;
            type GetType = <$t as AsULE>::ULE;
            type OwnedType = $t;
        }
    )*};
    ($($t:ty),* $(,)?) => {
        fixed_width_kv! { $(impl[] $t;)* }
    };
}

fixed_width_kv!(u8, u16, u32, u64, u128, i8, i16, i32, i64, i128, bool, char, f32, f64);
fixed_width_kv!(
    NonZeroU8,
    NonZeroU16,
    NonZeroU32,
    NonZeroU64,
    NonZeroU128,
    NonZeroI8,
    NonZeroI16,
    NonZeroI32,
    NonZeroI64,
    NonZeroI128
);

fixed_width_kv! {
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

/// A sequence as a map value (or key): the map's values are then a
/// `VarTessom` of sequences.
impl<'a, T: AsULE + 'static> TessomMapKV<'a> for TessomSlice<T> {
    type Container = VarTessom<'a, TessomSlice<T>>;
    type Slice = VarTessomSlice<TessomSlice<T>>;
    type GetType = TessomSlice<T>;
    type OwnedType = Box<TessomSlice<T>>;
}

impl<'a, T: VarULE + ?Sized, F: VarTessomFormat> TessomMapKV<'a> for VarTessomSlice<T, F> {
    type Container = VarTessom<'a, VarTessomSlice<T, F>>;
    type Slice = VarTessomSlice<VarTessomSlice<T, F>>;
    type GetType = VarTessomSlice<T, F>;
    type OwnedType = Box<VarTessomSlice<T, F>>;
}

mod sealed {
    pub trait Sealed {}
}

impl<T: AsULE> sealed::Sealed for Tessom<'_, T> {}
impl<T: VarULE + ?Sized, F: VarTessomFormat> sealed::Sealed for VarTessom<'_, T, F> {}

/// What a [`TessomMap`](crate::TessomMap) needs of the containers of its
/// keys and values: implemented by [`Tessom`] and [`VarTessom`], the
/// [`TessomMapKV::Container`] of every key or value type.
///
/// The methods are the map's building blocks, named apart from the
/// containers' own so that neither shadows the other.
pub trait MapContainer<'a>: Sized + Clone + Default + sealed::Sealed {
    /// The type of the stored values: the map's key or value type.
    type Elem: ?Sized;
    /// What a lookup returns a reference to: the unaligned form of a
    /// fixed-width value, the value itself for a variable-width one.
    type Get: ?Sized + 'static;
    /// The same container with the index format `G`: a `VarTessom` of
    /// another format, a `Tessom` (which has no index) itself.
    type WithFormat<G: VarTessomFormat>: MapContainer<'a, Elem = Self::Elem, Get = Self::Get>;

    /// Number of values.
    fn kv_len(&self) -> usize;
    /// Value `i`, or `None` past the end.
    fn kv_get(&self, i: usize) -> Option<&Self::Get>;
    /// The values in order.
    fn kv_iter(&self) -> impl DoubleEndedIterator<Item = &Self::Get> + ExactSizeIterator + '_;
    /// Binary search for `key` in values sorted by `Elem`'s order.
    fn kv_search(&self, key: &Self::Elem) -> Result<usize, usize>
    where
        Self::Elem: Ord;
    /// Orders two stored values as `Elem`s.
    fn kv_cmp(a: &Self::Get, b: &Self::Get) -> Ordering
    where
        Self::Elem: Ord;
    /// Formats a stored value as its `Elem`.
    fn kv_fmt(value: &Self::Get, f: &mut fmt::Formatter<'_>) -> fmt::Result
    where
        Self::Elem: fmt::Debug;
    /// The container's bytes.
    fn kv_as_bytes(&self) -> &[u8];
    /// Validates `bytes` as the container's and borrows them.
    fn kv_from_bytes(bytes: &'a [u8]) -> Result<Self, UleError>;
    /// Validates `bytes` as the container's and copies them.
    fn kv_from_bytes_copied(bytes: &[u8]) -> Result<Self, UleError>;
    /// A new container holding copies of `values`.
    fn kv_try_from_forms<'v>(
        values: impl Iterator<Item = &'v Self::Get>,
    ) -> Result<Self, IndexOverflowError>
    where
        Self::Get: 'v;
    /// Serializes a stored value as its `Elem`.
    #[cfg(feature = "serde")]
    fn kv_serialize<S: serde::Serializer>(
        value: &Self::Get,
        serializer: S,
    ) -> Result<S::Ok, S::Error>
    where
        Self::Elem: serde::Serialize;
}

/// Where a [`TessomMap`](crate::TessomMap) with index format `F` keeps the
/// keys or values of type `T`: `T`'s [`TessomMapKV::Container`], with its
/// index (if it has one) in the map's format.
pub type MapStorage<'a, T, F> =
    <<T as TessomMapKV<'a>>::Container as MapContainer<'a>>::WithFormat<F>;

/// A [`MapContainer`] that can be built from items of type `A`: the items
/// that [`Tessom`] (the values) and [`VarTessom`] (anything that encodes as
/// its element type) are built from.
pub trait MapCollect<'a, A>: MapContainer<'a> {
    /// Encodes `items` in their order.
    fn kv_try_collect(items: Vec<A>) -> Result<Self, IndexOverflowError>;
}

impl<'a, T: AsULE> MapContainer<'a> for Tessom<'a, T> {
    type Elem = T;
    type Get = T::ULE;
    type WithFormat<G: VarTessomFormat> = Self;

    #[inline]
    fn kv_len(&self) -> usize {
        self.len()
    }
    #[inline]
    fn kv_get(&self, i: usize) -> Option<&T::ULE> {
        self.as_ule_slice().get(i)
    }
    #[inline]
    fn kv_iter(&self) -> impl DoubleEndedIterator<Item = &T::ULE> + ExactSizeIterator + '_ {
        self.as_ule_slice().iter()
    }
    #[inline]
    fn kv_search(&self, key: &T) -> Result<usize, usize>
    where
        T: Ord,
    {
        self.binary_search(key)
    }
    #[inline]
    fn kv_cmp(a: &T::ULE, b: &T::ULE) -> Ordering
    where
        T: Ord,
    {
        T::from_unaligned(*a).cmp(&T::from_unaligned(*b))
    }
    fn kv_fmt(value: &T::ULE, f: &mut fmt::Formatter<'_>) -> fmt::Result
    where
        T: fmt::Debug,
    {
        fmt::Debug::fmt(&T::from_unaligned(*value), f)
    }
    #[inline]
    fn kv_as_bytes(&self) -> &[u8] {
        self.as_bytes()
    }
    fn kv_from_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        Tessom::try_from_bytes(bytes)
    }
    fn kv_from_bytes_copied(bytes: &[u8]) -> Result<Self, UleError> {
        Ok(Tessom::from_ule_vec(
            T::ULE::parse_bytes_to_slice(bytes)?.to_vec(),
        ))
    }
    fn kv_try_from_forms<'v>(
        values: impl Iterator<Item = &'v T::ULE>,
    ) -> Result<Self, IndexOverflowError>
    where
        T::ULE: 'v,
    {
        Ok(Tessom::from_ule_vec(values.copied().collect()))
    }
    #[cfg(feature = "serde")]
    fn kv_serialize<S: serde::Serializer>(value: &T::ULE, serializer: S) -> Result<S::Ok, S::Error>
    where
        T: serde::Serialize,
    {
        T::from_unaligned(*value).serialize(serializer)
    }
}

impl<'a, T: AsULE> MapCollect<'a, T> for Tessom<'a, T> {
    fn kv_try_collect(items: Vec<T>) -> Result<Self, IndexOverflowError> {
        Ok(items.into_iter().collect())
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTessomFormat> MapContainer<'a> for VarTessom<'a, T, F> {
    type Elem = T;
    type Get = T;
    type WithFormat<G: VarTessomFormat> = VarTessom<'a, T, G>;

    #[inline]
    fn kv_len(&self) -> usize {
        self.len()
    }
    #[inline]
    fn kv_get(&self, i: usize) -> Option<&T> {
        self.get(i)
    }
    #[inline]
    fn kv_iter(&self) -> impl DoubleEndedIterator<Item = &T> + ExactSizeIterator + '_ {
        self.iter()
    }
    #[inline]
    fn kv_search(&self, key: &T) -> Result<usize, usize>
    where
        T: Ord,
    {
        self.binary_search(key)
    }
    #[inline]
    fn kv_cmp(a: &T, b: &T) -> Ordering
    where
        T: Ord,
    {
        a.cmp(b)
    }
    fn kv_fmt(value: &T, f: &mut fmt::Formatter<'_>) -> fmt::Result
    where
        T: fmt::Debug,
    {
        fmt::Debug::fmt(value, f)
    }
    #[inline]
    fn kv_as_bytes(&self) -> &[u8] {
        self.as_bytes()
    }
    fn kv_from_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        VarTessom::try_from_bytes(bytes)
    }
    fn kv_from_bytes_copied(bytes: &[u8]) -> Result<Self, UleError> {
        VarTessom::try_from_owned_bytes(bytes.into())
    }
    fn kv_try_from_forms<'v>(
        values: impl Iterator<Item = &'v T>,
    ) -> Result<Self, IndexOverflowError>
    where
        T: 'v,
    {
        VarTessom::try_from_iter(values)
    }
    #[cfg(feature = "serde")]
    fn kv_serialize<S: serde::Serializer>(value: &T, serializer: S) -> Result<S::Ok, S::Error>
    where
        T: serde::Serialize,
    {
        value.serialize(serializer)
    }
}

impl<'a, T, F, A> MapCollect<'a, A> for VarTessom<'a, T, F>
where
    T: VarULE + ?Sized,
    F: VarTessomFormat,
    A: EncodeAsVarULE<T>,
{
    fn kv_try_collect(items: Vec<A>) -> Result<Self, IndexOverflowError> {
        VarTessom::try_from_slice(&items)
    }
}
