//! A map's byte form viewed in place: what a `TessomMap` field of a
//! `#[make_varule]` struct is in its companion.

use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::marker::PhantomData;

use super::{TessomMap, HEADER};
use crate::internal::TessomFrom;
use crate::maps::{MapContainer, MapStorage, TessomMapKV};
use crate::ule::{copy_bytes, AsULE, EncodeAsVarULE, UleError, VarULE};
use crate::vecs::{Index32, VarTessomFormat};

/// The byte form of a [`TessomMap<'_, K, V, F>`](TessomMap), validated and
/// viewed in place, with the map's lookups: the stored form of a
/// `#[make_varule]` field written `TessomMap<'a, K, V>` or
/// `TessomMap<'a, K, V, F>`.
///
/// Its bytes are those of [`TessomMap::to_bytes`], and it accepts exactly
/// what [`TessomMap::try_from_bytes`] accepts: both containers checked
/// completely, as many values as keys, the keys strictly increasing.
/// Lookups read the bytes where they are, as the map's do.
///
/// ```
/// use tessom::ule::{encode_varule_to_box, VarULE};
/// use tessom::{TessomMap, TessomMapSlice};
///
/// let map: TessomMap<str, u32> = [("Oslo", 3), ("Bergen", 1)].into_iter().collect();
/// let bytes = map.to_bytes();
/// let view = TessomMapSlice::<str, u32>::parse_bytes(&bytes).unwrap();
/// assert_eq!(view.get_copied("Oslo"), Some(3));
/// assert_eq!(view.keys().collect::<Vec<_>>(), ["Bergen", "Oslo"]);
/// let boxed: Box<TessomMapSlice<str, u32>> = encode_varule_to_box(&map);
/// assert_eq!(boxed.as_bytes(), bytes);
/// // Keys out of order are refused.
/// let swapped: TessomMap<u8, u8> = [(1, 0), (2, 0)].into_iter().collect();
/// let mut bytes = swapped.to_bytes();
/// bytes.swap(8, 9);
/// assert!(TessomMapSlice::<u8, u8>::parse_bytes(&bytes).is_err());
/// ```
#[repr(transparent)]
pub struct TessomMapSlice<K: ?Sized, V: ?Sized, F = Index32> {
    types: PhantomData<(PhantomData<K>, PhantomData<V>, F)>,
    bytes: [u8],
}

impl<'a, K, V, F> TessomMap<'a, K, V, F>
where
    K: ?Sized + TessomMapKV<'a> + Ord,
    V: ?Sized + TessomMapKV<'a>,
    F: VarTessomFormat,
{
    /// [`try_from_bytes`](Self::try_from_bytes) for a map that sits `depth`
    /// levels deep inside the value being validated, which its values'
    /// own checks count on.
    fn validate_at_depth(bytes: &'a [u8], depth: usize) -> Result<Self, UleError> {
        let (keys, values) = Self::split(bytes)?;
        <MapStorage<'a, K, F>>::kv_validate_at_depth(keys, depth)?;
        <MapStorage<'a, V, F>>::kv_validate_at_depth(values, depth)?;
        // SAFETY: both were just validated.
        let (keys, values) = unsafe {
            (
                <MapStorage<'a, K, F>>::kv_from_bytes_unchecked(keys),
                <MapStorage<'a, V, F>>::kv_from_bytes_unchecked(values),
            )
        };
        Self::checked(keys, values)
    }

    /// # Safety
    ///
    /// `bytes` must be accepted by [`try_from_bytes`](Self::try_from_bytes).
    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &'a [u8]) -> Self {
        // SAFETY: a valid byte form splits, and its parts are valid
        // containers (caller).
        unsafe {
            let (keys, values) = Self::split(bytes).unwrap_unchecked();
            TessomMap {
                keys: <MapStorage<'a, K, F>>::kv_from_bytes_unchecked(keys),
                values: <MapStorage<'a, V, F>>::kv_from_bytes_unchecked(values),
            }
        }
    }
}

/// The stored form of a value of `T` as a map holds it, borrowed for as
/// long as the map's bytes are.
type Stored<'a, T> = <T as TessomMapKV<'a>>::GetType;

/// A reference into a map made by [`TessomMapSlice::as_map`], for as long
/// as the slice is borrowed.
///
/// # Safety
///
/// `value` must point into the bytes of a slice borrowed for `'s`: a map
/// that `as_map` made borrows its containers from them, and they hand out
/// references into what they borrow.
#[inline(always)]
unsafe fn in_slice<'s, T: ?Sized>(value: &T) -> &'s T {
    // SAFETY: see above.
    unsafe { &*(value as *const T) }
}

impl<K, V, F> TessomMapSlice<K, V, F>
where
    K: ?Sized + Ord + for<'a> TessomMapKV<'a>,
    V: ?Sized + for<'a> TessomMapKV<'a>,
    F: VarTessomFormat,
{
    /// The map, borrowing these bytes.
    #[inline]
    pub fn as_map(&self) -> TessomMap<'_, K, V, F> {
        // SAFETY: `Self` only ever wraps validated bytes.
        unsafe { TessomMap::from_bytes_unchecked(&self.bytes) }
    }

    /// Number of entries.
    #[inline]
    pub fn len(&self) -> usize {
        self.as_map().len()
    }

    /// Whether there are no entries.
    #[inline]
    pub fn is_empty(&self) -> bool {
        self.len() == 0
    }

    /// The value of `key`, or `None` if it is not in the map.
    #[inline]
    pub fn get<'s>(&'s self, key: &K) -> Option<&'s Stored<'s, V>> {
        // SAFETY: the map borrows `self`.
        self.as_map().get(key).map(|value| unsafe { in_slice(value) })
    }

    /// The value of `key`, decoded, or `None` if it is not in the map.
    #[inline]
    pub fn get_copied(&self, key: &K) -> Option<V>
    where
        V: AsULE + for<'a> TessomMapKV<'a, GetType = <V as AsULE>::ULE>,
    {
        self.as_map().get_copied(key)
    }

    /// Whether `key` is in the map.
    #[inline]
    pub fn contains_key(&self, key: &K) -> bool {
        self.as_map().contains_key(key)
    }

    /// The entries in key order.
    pub fn iter<'s>(
        &'s self,
    ) -> impl DoubleEndedIterator<Item = (&'s Stored<'s, K>, &'s Stored<'s, V>)> + ExactSizeIterator + 's {
        self.keys().zip(self.values())
    }

    /// The keys in order.
    pub fn keys<'s>(&'s self) -> impl DoubleEndedIterator<Item = &'s Stored<'s, K>> + ExactSizeIterator + 's {
        let map = self.as_map();
        (0..map.len()).map(move |i| {
            // SAFETY: `i` is below the number of keys, and the map borrows
            // `self`.
            unsafe { in_slice(map.keys.kv_get(i).unwrap_unchecked()) }
        })
    }

    /// The values in the order of their keys.
    pub fn values<'s>(&'s self) -> impl DoubleEndedIterator<Item = &'s Stored<'s, V>> + ExactSizeIterator + 's {
        let map = self.as_map();
        (0..map.len()).map(move |i| {
            // SAFETY: there are as many values as keys, and the map borrows
            // `self`.
            unsafe { in_slice(map.values.kv_get(i).unwrap_unchecked()) }
        })
    }
}

// SAFETY: `repr(transparent)` over `[u8]` (the markers are zero-sized):
// alignment 1, no padding, no interior mutability, and a reference has the
// address and length of the bytes it was made from. Validation is the
// map's own, complete.
unsafe impl<K, V, F> VarULE for TessomMapSlice<K, V, F>
where
    K: ?Sized + Ord + for<'a> TessomMapKV<'a> + 'static,
    V: ?Sized + for<'a> TessomMapKV<'a> + 'static,
    F: VarTessomFormat + 'static,
{
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        Self::validate_bytes_at_depth(bytes, 0)
    }

    #[inline]
    fn validate_bytes_at_depth(bytes: &[u8], depth: usize) -> Result<(), UleError> {
        TessomMap::<K, V, F>::validate_at_depth(bytes, depth).map(drop)
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: same layout as `[u8]` (see above); the caller promises the
        // bytes are valid.
        unsafe { &*(bytes as *const [u8] as *const Self) }
    }
}

// SAFETY: the map's byte form, which validation accepts: the header, then
// the two containers' bytes as they are.
unsafe impl<'a, K, V, F> EncodeAsVarULE<TessomMapSlice<K, V, F>> for TessomMap<'a, K, V, F>
where
    K: ?Sized + Ord + for<'b> TessomMapKV<'b> + 'static,
    V: ?Sized + for<'b> TessomMapKV<'b> + 'static,
    F: VarTessomFormat + 'static,
{
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        let (keys, values) = (self.keys.kv_as_bytes(), self.values.kv_as_bytes());
        cb(&[&(keys.len() as u64).to_le_bytes(), keys, values])
    }

    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        HEADER + self.keys.kv_as_bytes().len() + self.values.kv_as_bytes().len()
    }

    #[inline]
    #[track_caller]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        let (keys, values) = (self.keys.kv_as_bytes(), self.values.kv_as_bytes());
        assert!(
            dst.len() == HEADER + keys.len() + values.len(),
            "tessom: buffer does not match the encoded length"
        );
        let (header, rest) = dst.split_at_mut(HEADER);
        header.copy_from_slice(&(keys.len() as u64).to_le_bytes());
        let (key_bytes, value_bytes) = rest.split_at_mut(keys.len());
        copy_bytes(key_bytes, keys);
        copy_bytes(value_bytes, values);
    }
}

impl<'a, K, V, F> TessomFrom<'a, TessomMapSlice<K, V, F>> for TessomMap<'a, K, V, F>
where
    K: ?Sized + Ord + for<'b> TessomMapKV<'b>,
    V: ?Sized + for<'b> TessomMapKV<'b>,
    F: VarTessomFormat,
{
    #[inline]
    fn tessom_from(other: &'a TessomMapSlice<K, V, F>) -> Self {
        other.as_map()
    }
}

impl<K, V, F> fmt::Debug for TessomMapSlice<K, V, F>
where
    K: ?Sized + Ord + fmt::Debug + for<'a> TessomMapKV<'a>,
    V: ?Sized + fmt::Debug + for<'a> TessomMapKV<'a>,
    F: VarTessomFormat,
{
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.as_map().fmt(f)
    }
}

/// Equal when the byte forms are, which each map has exactly one of.
impl<K: ?Sized, V: ?Sized, F> PartialEq for TessomMapSlice<K, V, F> {
    fn eq(&self, other: &Self) -> bool {
        self.bytes == other.bytes
    }
}

impl<K: ?Sized, V: ?Sized, F> Eq for TessomMapSlice<K, V, F> {}

impl<K: ?Sized, V: ?Sized, F> Hash for TessomMapSlice<K, V, F> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.bytes.hash(state)
    }
}

/// Ordered by the entries in key order, each by its key and then its value
/// as `K` and `V` order them; a map that is a prefix of another comes first.
impl<'a, K, V, F> PartialOrd for TessomMap<'a, K, V, F>
where
    K: ?Sized + TessomMapKV<'a> + Ord,
    V: ?Sized + TessomMapKV<'a> + Ord,
    F: VarTessomFormat,
{
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

impl<'a, K, V, F> Ord for TessomMap<'a, K, V, F>
where
    K: ?Sized + TessomMapKV<'a> + Ord,
    V: ?Sized + TessomMapKV<'a> + Ord,
    F: VarTessomFormat,
{
    fn cmp(&self, other: &Self) -> Ordering {
        let (mut a, mut b) = (self.iter(), other.iter());
        loop {
            match (a.next(), b.next()) {
                (None, None) => return Ordering::Equal,
                (None, Some(_)) => return Ordering::Less,
                (Some(_), None) => return Ordering::Greater,
                (Some((ka, va)), Some((kb, vb))) => {
                    let order = <MapStorage<'a, K, F>>::kv_cmp(ka, kb)
                        .then_with(|| <MapStorage<'a, V, F>>::kv_cmp(va, vb));
                    if order != Ordering::Equal {
                        return order;
                    }
                }
            }
        }
    }
}

/// The hash of the byte form, which equal maps share.
impl<'a, K, V, F> Hash for TessomMap<'a, K, V, F>
where
    K: ?Sized + TessomMapKV<'a> + Ord,
    V: ?Sized + TessomMapKV<'a>,
    F: VarTessomFormat,
{
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.keys.kv_as_bytes().hash(state);
        self.values.kv_as_bytes().hash(state);
    }
}
