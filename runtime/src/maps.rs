//! How a type is stored when it is a key or value of a
//! [`TessomMap`](crate::TessomMap).

use alloc::boxed::Box;
use alloc::vec::Vec;
use core::cmp::Ordering;
use core::fmt;
use core::marker::PhantomData;
use core::num::{
    NonZeroI128, NonZeroI16, NonZeroI32, NonZeroI64, NonZeroI8, NonZeroU128, NonZeroU16,
    NonZeroU32, NonZeroU64, NonZeroU8,
};

use crate::ule::{validate_forms, AsULE, EncodeAsVarULE, UleError, VarULE, ULE};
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
    type Container;
    /// The unsized view of that container, [`TessomSlice`] or
    /// [`VarTessomSlice`]: what a map reads its keys or values through.
    type Slice: ?Sized + MapSlice<Elem = Self, Get = Self::GetType, Owned = Self::OwnedType>;
    /// What a lookup returns a reference to.
    type GetType: ?Sized + 'static;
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

impl<T: AsULE> sealed::Sealed for TessomSlice<T> {}
impl<T: VarULE + ?Sized, F: VarTessomFormat> sealed::Sealed for VarTessomSlice<T, F> {}

/// What a [`TessomMap`](crate::TessomMap) needs of the views of its keys
/// and values: implemented by [`TessomSlice`] and [`VarTessomSlice`], the
/// [`TessomMapKV::Slice`] of every key or value type.
///
/// The methods are the map's building blocks, named apart from the
/// slices' own so that neither shadows the other.
pub trait MapSlice: sealed::Sealed {
    /// The description of these values' bytes, for the map's
    /// [`Layout`](crate::layout::Layout): `[u32]`, `VarTessom<str, Index32>`.
    const KV_LAYOUT: &'static str;
    /// The type of the stored values: the map's key or value type.
    type Elem: ?Sized;
    /// What a lookup returns a reference to: the unaligned form of a
    /// fixed-width value, the value itself for a variable-width one.
    type Get: ?Sized + 'static;
    /// The owned form of one value: the value itself for a fixed-width
    /// type, a box of it for a variable-width one.
    type Owned;
    /// The same view with the index format `G`: a `VarTessomSlice` of
    /// another format, a `TessomSlice` (which has no index) itself.
    type WithFormat<G: VarTessomFormat>: ?Sized
        + MapSlice<Elem = Self::Elem, Get = Self::Get, Owned = Self::Owned>;

    /// Number of values.
    fn kv_len(&self) -> usize;
    /// Value `i`.
    ///
    /// # Safety
    ///
    /// `i < self.kv_len()`.
    unsafe fn kv_get_unchecked(&self, i: usize) -> &Self::Get;
    /// Binary search with a comparator that orders a stored value against
    /// the target.
    ///
    /// # Errors
    ///
    /// Where the target would go, when no value equals it.
    fn kv_search_by<'s>(&'s self, f: impl FnMut(&'s Self::Get) -> Ordering)
        -> Result<usize, usize>;
    /// Orders a stored value against an `Elem`.
    fn kv_cmp_elem(stored: &Self::Get, elem: &Self::Elem) -> Ordering
    where
        Self::Elem: Ord;
    /// Orders two stored values as `Elem`s.
    fn kv_cmp(a: &Self::Get, b: &Self::Get) -> Ordering
    where
        Self::Elem: Ord;
    /// Orders two stored values as `Elem`s, which may be unordered.
    fn kv_partial_cmp(a: &Self::Get, b: &Self::Get) -> Option<Ordering>
    where
        Self::Elem: PartialOrd;
    /// Formats a stored value as its `Elem`.
    ///
    /// # Errors
    ///
    /// The formatter's.
    fn kv_fmt(value: &Self::Get, f: &mut fmt::Formatter<'_>) -> fmt::Result
    where
        Self::Elem: fmt::Debug;
    /// Copies a stored value out.
    fn kv_to_owned(value: &Self::Get) -> Self::Owned;
    /// Checks that `bytes` are a valid view, `depth` levels deep in what is
    /// being validated.
    ///
    /// # Errors
    ///
    /// The error of the view's own validation.
    fn kv_validate(bytes: &[u8], depth: usize) -> Result<(), UleError>;
    /// Views `bytes` without checking them.
    ///
    /// # Safety
    ///
    /// `bytes` must be accepted by [`kv_validate`](Self::kv_validate).
    unsafe fn kv_from_bytes_unchecked(bytes: &[u8]) -> &Self;
    /// The view's bytes.
    fn kv_as_bytes(&self) -> &[u8];
    /// The length of the view that holds `values` in their order.
    ///
    /// # Errors
    ///
    /// When they do not fit the index format.
    fn kv_forms_len(values: &[&Self::Get]) -> Result<usize, IndexOverflowError>;
    /// Writes the view that holds `values` into all of `dst`, which is
    /// [`kv_forms_len`](Self::kv_forms_len) bytes long.
    fn kv_write_forms(values: &[&Self::Get], dst: &mut [u8]);
    /// Views the bytes of one stored value.
    ///
    /// # Safety
    ///
    /// `bytes` must be a valid `Get`.
    unsafe fn kv_form_unchecked(bytes: &[u8]) -> &Self::Get;
    /// Serializes a stored value as its `Elem`.
    ///
    /// # Errors
    ///
    /// The serializer's.
    #[cfg(feature = "serde")]
    fn kv_serialize<S: serde::Serializer>(
        value: &Self::Get,
        serializer: S,
    ) -> Result<S::Ok, S::Error>
    where
        Self::Elem: serde::Serialize;
}

/// The view through which a [`TessomMap`](crate::TessomMap) with index
/// format `F` reads its keys or values of type `T`: `T`'s
/// [`TessomMapKV::Slice`], with its index (if it has one) in the map's
/// format.
pub type MapSlot<T, F> = <<T as TessomMapKV<'static>>::Slice as MapSlice>::WithFormat<F>;

/// Values encoded one after another with no index format to overflow,
/// each a valid `S::Get`: what a map is built from before it knows which
/// entries it keeps.
pub struct Forms<S: ?Sized> {
    bytes: Vec<u8>,
    /// Where each value ends in `bytes`.
    ends: Vec<usize>,
    slot: PhantomData<fn() -> *const S>,
}

impl<S: MapSlice + ?Sized> Forms<S> {
    pub(crate) fn new() -> Self {
        Forms {
            bytes: Vec::new(),
            ends: Vec::new(),
            slot: PhantomData,
        }
    }

    pub(crate) fn len(&self) -> usize {
        self.ends.len()
    }

    /// Value `i`; panics past the end.
    pub(crate) fn get(&self, i: usize) -> &S::Get {
        let start = if i == 0 { 0 } else { self.ends[i - 1] };
        // SAFETY: only `MapCollect::kv_encode` adds to `bytes`, one valid
        // `S::Get` at a time, and records its end.
        unsafe { S::kv_form_unchecked(&self.bytes[start..self.ends[i]]) }
    }
}

/// A [`MapSlice`] whose values can be encoded from items of type `A`: the
/// items that [`Tessom`] (the values) and [`VarTessom`] (anything that
/// encodes as its element type) are built from.
pub trait MapCollect<A>: MapSlice {
    /// Encodes `item` at the end of `forms`.
    ///
    /// # Errors
    ///
    /// When an index inside the item's encoding (a `VarTessom` in it, a
    /// companion's tail) cannot hold what the item has.
    fn kv_encode(item: &A, forms: &mut Forms<Self>) -> Result<(), IndexOverflowError>;
}

impl<T: AsULE> MapSlice for TessomSlice<T> {
    const KV_LAYOUT: &'static str = crate::__tessom_layout!("[", <T as AsULE>::LAYOUT, "]");
    type Elem = T;
    type Get = T::ULE;
    type Owned = T;
    type WithFormat<G: VarTessomFormat> = Self;

    #[inline]
    fn kv_len(&self) -> usize {
        self.len()
    }
    #[inline]
    unsafe fn kv_get_unchecked(&self, i: usize) -> &T::ULE {
        // SAFETY: `i < len` (caller).
        unsafe { self.as_ule_slice().get_unchecked(i) }
    }
    #[inline]
    fn kv_search_by<'s>(&'s self, f: impl FnMut(&'s T::ULE) -> Ordering) -> Result<usize, usize> {
        self.as_ule_slice().binary_search_by(f)
    }
    #[inline]
    fn kv_cmp_elem(stored: &T::ULE, elem: &T) -> Ordering
    where
        T: Ord,
    {
        T::from_unaligned(*stored).cmp(elem)
    }
    #[inline]
    fn kv_cmp(a: &T::ULE, b: &T::ULE) -> Ordering
    where
        T: Ord,
    {
        T::from_unaligned(*a).cmp(&T::from_unaligned(*b))
    }
    #[inline]
    fn kv_partial_cmp(a: &T::ULE, b: &T::ULE) -> Option<Ordering>
    where
        T: PartialOrd,
    {
        T::from_unaligned(*a).partial_cmp(&T::from_unaligned(*b))
    }
    fn kv_fmt(value: &T::ULE, f: &mut fmt::Formatter<'_>) -> fmt::Result
    where
        T: fmt::Debug,
    {
        fmt::Debug::fmt(&T::from_unaligned(*value), f)
    }
    #[inline]
    fn kv_to_owned(value: &T::ULE) -> T {
        T::from_unaligned(*value)
    }
    #[inline]
    fn kv_validate(bytes: &[u8], _depth: usize) -> Result<(), UleError> {
        validate_forms::<T, Self>(bytes)
    }
    #[inline]
    unsafe fn kv_from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: forwarded to the caller.
        Self::from_ule_slice(unsafe { T::ULE::slice_from_bytes_unchecked(bytes) })
    }
    #[inline]
    fn kv_as_bytes(&self) -> &[u8] {
        self.as_bytes()
    }
    fn kv_forms_len(values: &[&T::ULE]) -> Result<usize, IndexOverflowError> {
        // A slice of references to values is never longer than the values.
        Ok(values.len() * core::mem::size_of::<T::ULE>())
    }
    fn kv_write_forms(values: &[&T::ULE], dst: &mut [u8]) {
        let size = core::mem::size_of::<T::ULE>();
        assert_eq!(dst.len(), values.len() * size);
        for (value, out) in values.iter().zip(dst.chunks_exact_mut(size)) {
            out.copy_from_slice(T::ULE::slice_as_bytes(core::slice::from_ref(*value)));
        }
    }
    #[inline]
    unsafe fn kv_form_unchecked(bytes: &[u8]) -> &T::ULE {
        // SAFETY: `bytes` is one valid `T::ULE` (caller).
        unsafe { &T::ULE::slice_from_bytes_unchecked(bytes)[0] }
    }
    #[cfg(feature = "serde")]
    fn kv_serialize<S: serde::Serializer>(value: &T::ULE, serializer: S) -> Result<S::Ok, S::Error>
    where
        T: serde::Serialize,
    {
        T::from_unaligned(*value).serialize(serializer)
    }
}

impl<T: AsULE> MapCollect<T> for TessomSlice<T> {
    fn kv_encode(item: &T, forms: &mut Forms<Self>) -> Result<(), IndexOverflowError> {
        let form = item.to_unaligned();
        forms
            .bytes
            .extend_from_slice(T::ULE::slice_as_bytes(core::slice::from_ref(&form)));
        forms.ends.push(forms.bytes.len());
        Ok(())
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> MapSlice for VarTessomSlice<T, F> {
    const KV_LAYOUT: &'static str = <Self as VarULE>::LAYOUT;
    type Elem = T;
    type Get = T;
    type Owned = Box<T>;
    type WithFormat<G: VarTessomFormat> = VarTessomSlice<T, G>;

    #[inline]
    fn kv_len(&self) -> usize {
        self.len()
    }
    #[inline]
    unsafe fn kv_get_unchecked(&self, i: usize) -> &T {
        // SAFETY: `i < len` (caller).
        unsafe { self.get(i).unwrap_unchecked() }
    }
    #[inline]
    fn kv_search_by<'s>(&'s self, f: impl FnMut(&'s T) -> Ordering) -> Result<usize, usize> {
        self.binary_search_by(f)
    }
    #[inline]
    fn kv_cmp_elem(stored: &T, elem: &T) -> Ordering
    where
        T: Ord,
    {
        stored.cmp(elem)
    }
    #[inline]
    fn kv_cmp(a: &T, b: &T) -> Ordering
    where
        T: Ord,
    {
        a.cmp(b)
    }
    #[inline]
    fn kv_partial_cmp(a: &T, b: &T) -> Option<Ordering>
    where
        T: PartialOrd,
    {
        a.partial_cmp(b)
    }
    fn kv_fmt(value: &T, f: &mut fmt::Formatter<'_>) -> fmt::Result
    where
        T: fmt::Debug,
    {
        fmt::Debug::fmt(value, f)
    }
    #[inline]
    fn kv_to_owned(value: &T) -> Box<T> {
        value.to_boxed()
    }
    #[inline]
    fn kv_validate(bytes: &[u8], depth: usize) -> Result<(), UleError> {
        <Self as VarULE>::validate_bytes_at_depth(bytes, depth)
    }
    #[inline]
    unsafe fn kv_from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: forwarded to the caller.
        unsafe { <Self as VarULE>::from_bytes_unchecked(bytes) }
    }
    #[inline]
    fn kv_as_bytes(&self) -> &[u8] {
        self.as_bytes()
    }
    fn kv_forms_len(values: &[&T]) -> Result<usize, IndexOverflowError> {
        <[&T] as EncodeAsVarULE<Self>>::try_encode_var_ule_len(values)
    }
    fn kv_write_forms(values: &[&T], dst: &mut [u8]) {
        <[&T] as EncodeAsVarULE<Self>>::encode_var_ule_write(values, dst);
    }
    #[inline]
    unsafe fn kv_form_unchecked(bytes: &[u8]) -> &T {
        // SAFETY: forwarded to the caller.
        unsafe { T::from_bytes_unchecked(bytes) }
    }
    #[cfg(feature = "serde")]
    fn kv_serialize<S: serde::Serializer>(value: &T, serializer: S) -> Result<S::Ok, S::Error>
    where
        T: serde::Serialize,
    {
        value.serialize(serializer)
    }
}

impl<T, F, A> MapCollect<A> for VarTessomSlice<T, F>
where
    T: VarULE + ?Sized,
    F: VarTessomFormat,
    A: EncodeAsVarULE<T>,
{
    fn kv_encode(item: &A, forms: &mut Forms<Self>) -> Result<(), IndexOverflowError> {
        let len = item.try_encode_var_ule_len()?;
        let start = forms.bytes.len();
        crate::ule::append_encoded::<T, A>(item, &mut forms.bytes, len);
        crate::ule::debug_check_encoded::<T>(&forms.bytes[start..]);
        forms.ends.push(forms.bytes.len());
        Ok(())
    }
}
