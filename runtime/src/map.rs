//! A sorted map over validated, unaligned bytes.

mod iter;

pub use iter::{TessomMapIter, TessomMapKeys, TessomMapValues};

use alloc::borrow::ToOwned;
use alloc::boxed::Box;
use alloc::vec;
use alloc::vec::Vec;
use core::borrow::Borrow;
use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::marker::PhantomData;
use core::ops::{Bound, Deref, Index, RangeBounds};

use crate::cow::MaybeOwned;
use crate::internal::TessomFrom;
use crate::maps::{Forms, MapCollect, MapSlice, MapSlot, TessomMapKV};
use crate::ule::{AsULE, MapFault, UleError, VarULE};
use crate::vecs::{overflow_panic, Index32, IndexOverflowError, VarTessomFormat};

/// Width of the header that says where the keys end.
const HEADER: usize = 8;

/// The byte form of the empty map: a header that says "no keys".
static EMPTY: [u8; HEADER] = [0; HEADER];

/// A map from `K` to `V`, stored as its byte form: two containers side by
/// side, the keys sorted by `K`'s [`Ord`] and unique in one, the values in
/// the same order in the other ([`TessomMapKV`] names the containers). A
/// lookup is a binary search over the keys, in the order of `K`'s `Ord`,
/// that decodes only the keys it compares (so `u32` keys 1 and 256 are
/// stored as [1, 256], whatever their bytes say).
///
/// The map borrows its byte form or owns it, and dereferences to
/// [`TessomMapSlice`], where the lookups live. It follows
/// [`BTreeMap`](alloc::collections::BTreeMap)'s names: [`get`], [`range`],
/// [`first_key_value`], [`iter`], `map[&key]`, [`insert`], [`remove`],
/// `extend`, `collect`.
///
/// Fixed-width types (integers, `char`, `#[make_ule]` types, ...) are kept in
/// a [`Tessom`](crate::Tessom) and read out as their unaligned form;
/// variable-width ones (`str`, `[T]`, `#[make_varule]` companions) in a
/// [`VarTessom`](crate::VarTessom) and read out by reference. The
/// `VarTessom`s of a map have the index format `F`
/// ([`vecs`](crate::vecs)), whatever format `TessomMapKV` gives the type
/// elsewhere: by default [`Index32`], so that a map holds a real table (up
/// to 4 GiB of keys and as much of values); `Index16` saves a small map two
/// bytes per variable-width key or value.
///
/// ```
/// use tessom::TessomMap;
///
/// let ids: TessomMap<str, u32> = [("Oslo", 3), ("Bergen", 1), ("Oslo", 7)].into_iter().collect();
/// assert_eq!(ids.len(), 2);
/// assert_eq!(ids.get_copied("Oslo"), Some(7)); // a repeated key keeps its last value
/// assert_eq!(ids.keys().collect::<Vec<_>>(), ["Bergen", "Oslo"]);
///
/// let view = TessomMap::<str, u32>::try_from_bytes(ids.as_bytes()).unwrap(); // validates, borrows
/// assert_eq!(view.get_copied("Bergen"), Some(1));
/// assert_eq!(view, ids);
/// ```
///
/// # Bytes
///
/// ```text
/// keys_len (8 bytes, little-endian) | keys (keys_len bytes) | values
/// ```
///
/// The keys are the bytes of `K`'s container and the values those of `V`'s,
/// a `VarTessom` among them with the index format `F`
/// ([`MapSlot`](crate::maps::MapSlot); [`vecs`](crate::vecs) and the
/// containers' documentation give the layouts); the empty map is eight zero
/// bytes. [`try_from_bytes`](Self::try_from_bytes) checks both containers
/// completely, that there are as many values as keys and that the keys are
/// strictly increasing, so every map has one byte form.
///
/// "Increasing" is in the order of `K`'s `Ord`: whether stored bytes are a
/// valid map depends on it. A companion type whose `Ord` changes (a field
/// reordered in a `#[make_ule]` struct, a hand-written `Ord` rewritten)
/// makes the maps stored with the old order unreadable: they are refused,
/// never misread.
///
/// # Lifetimes
///
/// `TessomMap<'static, ..>` (an owned map, or one over `'static` bytes) is
/// accepted wherever a `TessomMap<'a, ..>` is: the map is covariant in
/// `'a`, as `&'a [u8]` is.
///
/// ```
/// use tessom::TessomMap;
///
/// fn first<'a>(maps: &[TessomMap<'a, str, u32>]) -> Option<u32> {
///     maps.first()?.get_copied("a")
/// }
/// let owned: TessomMap<'static, str, u32> = [("a", 1)].into_iter().collect();
/// let bytes = owned.to_bytes();
/// let view = TessomMap::<str, u32>::try_from_bytes(&bytes).unwrap();
/// assert_eq!(first(&[view, owned]), Some(1));
/// ```
///
/// [`get`]: TessomMapSlice::get
/// [`range`]: TessomMapSlice::range
/// [`first_key_value`]: TessomMapSlice::first_key_value
/// [`iter`]: TessomMapSlice::iter
/// [`insert`]: Self::insert
/// [`remove`]: Self::remove
pub struct TessomMap<'a, K: ?Sized, V: ?Sized, F = Index32> {
    inner: MaybeOwned<'a, TessomMapSlice<K, V, F>>,
}

/// The unsized view of a [`TessomMap`]'s byte form, which the map
/// dereferences to: the lookups, the iterators and the bytes.
///
/// A reference to it always points at bytes that passed the map's
/// validation. It is a [`VarULE`] type, so a map can be a field of a
/// variable-width type or an element of a [`VarTessom`](crate::VarTessom).
///
/// ```
/// use tessom::ule::VarULE;
/// use tessom::{TessomMap, TessomMapSlice};
///
/// let map: TessomMap<u32, str> = [(2, "b"), (1, "a")].into_iter().collect();
/// let view = TessomMapSlice::<u32, str>::parse_bytes(map.as_bytes()).unwrap();
/// assert_eq!(view[&2], *"b");
/// ```
#[repr(transparent)]
pub struct TessomMapSlice<K: ?Sized, V: ?Sized, F = Index32> {
    kv: PhantomData<(PhantomData<K>, PhantomData<V>, F)>,
    bytes: [u8],
}

/// Splits a byte form into keys and values, checking the header.
fn split<E: ?Sized>(bytes: &[u8]) -> Result<(&[u8], &[u8]), UleError> {
    let too_short = || UleError::length::<E>(bytes.len());
    let (header, rest) = bytes.split_at_checked(HEADER).ok_or_else(too_short)?;
    let mut keys_len = [0; HEADER];
    keys_len.copy_from_slice(header);
    let keys_len = usize::try_from(u64::from_le_bytes(keys_len))
        .ok()
        .filter(|&n| n <= rest.len())
        .ok_or_else(too_short)?;
    Ok(rest.split_at(keys_len))
}

/// Positions of `keys` in key order, of a repeated key only the last.
fn last_of_each<S: MapSlice + ?Sized>(keys: &Forms<S>) -> Vec<usize>
where
    S::Elem: Ord,
{
    let n = keys.len();
    let increasing = (1..n).all(|i| S::kv_cmp(keys.get(i - 1), keys.get(i)) == Ordering::Less);
    if increasing {
        return (0..n).collect();
    }
    // A stable sort puts a repeated key's last entry last among its equals.
    let mut order: Vec<usize> = (0..n).collect();
    order.sort_by(|&i, &j| S::kv_cmp(keys.get(i), keys.get(j)));
    let mut kept = Vec::with_capacity(n);
    for (at, &i) in order.iter().enumerate() {
        let repeated = order
            .get(at + 1)
            .is_some_and(|&next| S::kv_cmp(keys.get(i), keys.get(next)) == Ordering::Equal);
        if !repeated {
            kept.push(i);
        }
    }
    kept
}

impl<K, V, F> TessomMapSlice<K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    /// The empty map.
    #[must_use]
    #[inline]
    pub fn new_empty() -> &'static Self {
        // SAFETY: eight zero bytes are the empty map.
        unsafe { Self::from_bytes_unchecked(&EMPTY) }
    }

    /// The keys and the values.
    #[inline]
    fn slots(&self) -> (&MapSlot<K, F>, &MapSlot<V, F>) {
        // SAFETY: `Self` only ever wraps a validated byte form, whose header
        // is followed by that many bytes of valid keys, then valid values.
        unsafe {
            let mut keys_len = [0; HEADER];
            keys_len.copy_from_slice(self.bytes.get_unchecked(..HEADER));
            let keys_end = HEADER + u64::from_le_bytes(keys_len) as usize;
            (
                MapSlot::<K, F>::kv_from_bytes_unchecked(
                    self.bytes.get_unchecked(HEADER..keys_end),
                ),
                MapSlot::<V, F>::kv_from_bytes_unchecked(self.bytes.get_unchecked(keys_end..)),
            )
        }
    }

    /// Where `key` is among the keys, or where it would go.
    #[inline]
    fn position(&self, key: &K) -> Result<usize, usize> {
        self.slots()
            .0
            .kv_search_by(|probe| MapSlot::<K, F>::kv_cmp_elem(probe, key))
    }

    /// Number of entries.
    #[must_use]
    #[inline]
    pub fn len(&self) -> usize {
        self.slots().0.kv_len()
    }

    /// Whether there are no entries.
    #[must_use]
    #[inline]
    pub fn is_empty(&self) -> bool {
        self.len() == 0
    }

    /// The value of `key`, or `None` if it is not in the map.
    ///
    /// A key of a type that dereferences to `K` is looked up as a `K`: a
    /// `&String` for a `str` key, a `&Vec<u8>` for a `[u8]` one.
    ///
    /// ```
    /// use tessom::TessomMap;
    ///
    /// let ids: TessomMap<str, u32> = [("Oslo", 3)].into_iter().collect();
    /// let city = String::from("Oslo");
    /// assert_eq!(ids.get_copied(&city), Some(3));
    /// assert_eq!(ids.get("Bergen"), None);
    /// ```
    #[must_use]
    #[inline]
    pub fn get(&self, key: &K) -> Option<&V::GetType> {
        let at = self.position(key).ok()?;
        // SAFETY: there are as many values as keys.
        Some(unsafe { self.slots().1.kv_get_unchecked(at) })
    }

    /// The stored key equal to `key` and its value, or `None` if it is not
    /// in the map.
    #[must_use]
    #[inline]
    pub fn get_key_value(&self, key: &K) -> Option<(&K::GetType, &V::GetType)> {
        let at = self.position(key).ok()?;
        let (keys, values) = self.slots();
        // SAFETY: `at` is a key's position, and there are as many values.
        Some(unsafe { (keys.kv_get_unchecked(at), values.kv_get_unchecked(at)) })
    }

    /// The value of `key`, decoded, or `None` if it is not in the map.
    #[must_use]
    #[inline]
    pub fn get_copied(&self, key: &K) -> Option<V>
    where
        V: AsULE + TessomMapKV<'static, GetType = <V as AsULE>::ULE>,
    {
        self.get(key).copied().map(V::from_unaligned)
    }

    /// Whether `key` is in the map.
    #[must_use]
    #[inline]
    pub fn contains_key(&self, key: &K) -> bool {
        self.position(key).is_ok()
    }

    /// The entry with the smallest key, or `None` if the map is empty.
    #[must_use]
    pub fn first_key_value(&self) -> Option<(&K::GetType, &V::GetType)> {
        self.iter().next()
    }

    /// The entry with the largest key, or `None` if the map is empty.
    #[must_use]
    pub fn last_key_value(&self) -> Option<(&K::GetType, &V::GetType)> {
        self.iter().next_back()
    }

    /// The entries in key order.
    pub fn iter(&self) -> TessomMapIter<'_, K, V, F> {
        let (keys, values) = self.slots();
        TessomMapIter::new(keys, values, 0..keys.kv_len())
    }

    /// The keys in order.
    pub fn keys(&self) -> TessomMapKeys<'_, K, F> {
        let keys = self.slots().0;
        TessomMapKeys::new(keys, 0..keys.kv_len())
    }

    /// The values in the order of their keys.
    pub fn values(&self) -> TessomMapValues<'_, V, F> {
        let values = self.slots().1;
        TessomMapValues::new(values, 0..values.kv_len())
    }

    /// The entries whose keys are in `range`, in key order, as
    /// [`BTreeMap::range`](alloc::collections::BTreeMap::range): two binary
    /// searches, then a walk of the entries between.
    ///
    /// An unsized key's bounds are written as a pair of [`Bound`]s.
    ///
    /// ```
    /// use std::ops::Bound;
    /// use tessom::ule::AsULE;
    /// use tessom::TessomMap;
    ///
    /// let squares: TessomMap<u32, u32> = (1..10).map(|i| (i, i * i)).collect();
    /// let keys: Vec<u32> = squares.range(3..6).map(|(k, _)| u32::from_unaligned(*k)).collect();
    /// assert_eq!(keys, [3, 4, 5]);
    ///
    /// let names: TessomMap<str, u32> = [("ash", 1), ("elm", 2), ("oak", 3)].into_iter().collect();
    /// let from_b: Vec<&str> = names.range((Bound::Included("b"), Bound::Unbounded)).map(|(k, _)| k).collect();
    /// assert_eq!(from_b, ["elm", "oak"]);
    /// ```
    ///
    /// # Panics
    ///
    /// If the range starts after it ends, or starts and ends at the same
    /// key with both ends excluded, as `BTreeMap::range` does.
    #[track_caller]
    pub fn range<R: RangeBounds<K>>(&self, range: R) -> TessomMapIter<'_, K, V, F> {
        let (start, end) = (range.start_bound(), range.end_bound());
        match (start, end) {
            (Bound::Excluded(s), Bound::Excluded(e)) if s == e => {
                panic!("range start and end are equal and excluded in TessomMap")
            }
            (Bound::Included(s) | Bound::Excluded(s), Bound::Included(e) | Bound::Excluded(e))
                if s > e =>
            {
                panic!("range start is greater than range end in TessomMap")
            }
            _ => {}
        }
        let first = match start {
            Bound::Unbounded => 0,
            Bound::Included(key) => self.position(key).unwrap_or_else(|at| at),
            Bound::Excluded(key) => self.position(key).map_or_else(|at| at, |at| at + 1),
        };
        let (keys, values) = self.slots();
        let past = match end {
            Bound::Unbounded => keys.kv_len(),
            Bound::Included(key) => self.position(key).map_or_else(|at| at, |at| at + 1),
            Bound::Excluded(key) => self.position(key).unwrap_or_else(|at| at),
        };
        TessomMapIter::new(keys, values, first..past.max(first))
    }

    /// The byte form (see [Bytes](TessomMap#bytes)).
    #[must_use]
    #[inline]
    pub fn as_bytes(&self) -> &[u8] {
        &self.bytes
    }

    /// Views a byte form without checking it.
    ///
    /// # Safety
    ///
    /// `bytes` must be accepted by the map's validation
    /// ([`TessomMap::try_from_bytes`]).
    #[must_use]
    #[inline]
    pub unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: `repr(transparent)` over `[u8]`; validity forwarded to the
        // caller.
        unsafe { &*(bytes as *const [u8] as *const Self) }
    }

    /// Checks a byte form, naming `E` in the errors.
    fn validate_as<E: ?Sized>(bytes: &[u8], depth: usize) -> Result<(), UleError> {
        let (keys, values) = split::<E>(bytes)?;
        MapSlot::<K, F>::kv_validate(keys, depth).map_err(|e| e.in_field::<E>("keys"))?;
        MapSlot::<V, F>::kv_validate(values, depth).map_err(|e| e.in_field::<E>("values"))?;
        // SAFETY: both just validated.
        let (keys, values) = unsafe {
            (
                MapSlot::<K, F>::kv_from_bytes_unchecked(keys),
                MapSlot::<V, F>::kv_from_bytes_unchecked(values),
            )
        };
        let count = keys.kv_len();
        if count != values.kv_len() {
            return Err(UleError::map::<E>(MapFault::CountsDiffer {
                keys: count,
                values: values.kv_len(),
            }));
        }
        let mut prev = None;
        for entry in 0..count {
            // SAFETY: `entry < count`.
            let key = unsafe { keys.kv_get_unchecked(entry) };
            if let Some(prev) = prev {
                match MapSlot::<K, F>::kv_cmp(prev, key) {
                    Ordering::Less => {}
                    Ordering::Equal => {
                        return Err(UleError::map::<E>(MapFault::RepeatedKey { entry }))
                    }
                    Ordering::Greater => {
                        return Err(UleError::map::<E>(MapFault::KeysOutOfOrder { entry }))
                    }
                }
            }
            prev = Some(key);
        }
        Ok(())
    }

    /// The byte form of the entries `keys` and `values`, sorted and unique.
    fn encode(keys: &[&K::GetType], values: &[&V::GetType]) -> Result<Vec<u8>, IndexOverflowError> {
        let keys_len = MapSlot::<K, F>::kv_forms_len(keys)?;
        let values_len = MapSlot::<V, F>::kv_forms_len(values)?;
        let mut bytes = vec![0; HEADER + keys_len + values_len];
        let (header, rest) = bytes.split_at_mut(HEADER);
        header.copy_from_slice(&(keys_len as u64).to_le_bytes());
        let (key_bytes, value_bytes) = rest.split_at_mut(keys_len);
        MapSlot::<K, F>::kv_write_forms(keys, key_bytes);
        MapSlot::<V, F>::kv_write_forms(values, value_bytes);
        crate::ule::debug_check(|| Self::validate_as::<Self>(&bytes, 0));
        Ok(bytes)
    }
}

impl<'a, K, V, F> TessomMap<'a, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    /// The empty map.
    #[must_use]
    pub fn new() -> Self {
        Self::new_borrowed(TessomMapSlice::new_empty())
    }

    /// Borrows a validated map.
    #[must_use]
    #[inline]
    pub fn new_borrowed(slice: &'a TessomMapSlice<K, V, F>) -> Self {
        TessomMap {
            inner: MaybeOwned::Borrowed(slice),
        }
    }

    /// # Safety
    ///
    /// `bytes` must be a valid byte form.
    unsafe fn from_owned_unchecked(bytes: Vec<u8>) -> Self {
        TessomMap {
            // SAFETY: forwarded to the caller.
            inner: unsafe { MaybeOwned::owned_unchecked(bytes) },
        }
    }

    /// Validates a byte form (see [Bytes](Self#bytes)) and borrows it.
    ///
    /// # Errors
    ///
    /// When the bytes are not a valid map: a header that is cut short or
    /// promises more keys than follow, keys or values that are not valid
    /// containers (the error names the part and the entry), counts that
    /// differ, or keys that do not increase (the error names the entry).
    ///
    /// ```
    /// use tessom::TessomMap;
    ///
    /// let map: TessomMap<u16, u16> = [(1, 10), (2, 20)].into_iter().collect();
    /// let mut bytes = map.to_bytes();
    /// bytes.swap(8, 10); // the keys are now 2, 1
    /// let error = TessomMap::<u16, u16>::try_from_bytes(&bytes).unwrap_err();
    /// assert_eq!(
    ///     error.to_string(),
    ///     "bytes do not form a valid TessomMap<u16, u16>: keys out of order at entry 1"
    /// );
    /// ```
    pub fn try_from_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        TessomMapSlice::<K, V, F>::validate_as::<Self>(bytes, 0)?;
        // SAFETY: just validated.
        Ok(Self::new_borrowed(unsafe {
            TessomMapSlice::from_bytes_unchecked(bytes)
        }))
    }

    /// Validates a byte form and copies it, for bytes that do not live long
    /// enough to be borrowed.
    ///
    /// # Errors
    ///
    /// As [`try_from_bytes`](Self::try_from_bytes).
    pub fn try_from_bytes_copied(bytes: &[u8]) -> Result<Self, UleError> {
        TessomMapSlice::<K, V, F>::validate_as::<Self>(bytes, 0)?;
        // SAFETY: just validated.
        Ok(unsafe { Self::from_owned_unchecked(bytes.to_vec()) })
    }

    /// Validates a byte form and takes it over.
    ///
    /// # Errors
    ///
    /// As [`try_from_bytes`](Self::try_from_bytes).
    pub fn try_from_owned_bytes(bytes: Box<[u8]>) -> Result<Self, UleError> {
        Self::try_from_vec(bytes.into_vec())
    }

    /// [`try_from_owned_bytes`](Self::try_from_owned_bytes) of a vector,
    /// kept as it is.
    pub(crate) fn try_from_vec(bytes: Vec<u8>) -> Result<Self, UleError> {
        TessomMapSlice::<K, V, F>::validate_as::<Self>(&bytes, 0)?;
        // SAFETY: just validated.
        Ok(unsafe { Self::from_owned_unchecked(bytes) })
    }

    /// Builds a map from `(key, value)` pairs in any order. A repeated key
    /// keeps its last value, and only the entries kept have to fit the
    /// index format.
    ///
    /// Takes the items that the containers take: `&str` or `String` for a
    /// `str`, a `#[make_varule]` struct (or a reference to one) for its
    /// companion, the value itself for a fixed-width type.
    ///
    /// # Errors
    ///
    /// When the entries kept do not fit the index format `F` (or an index
    /// inside one key or value does not hold what it has): the error says
    /// how much did not fit.
    ///
    /// ```
    /// use tessom::vecs::Index8;
    /// use tessom::TessomMap;
    ///
    /// let long = "x".repeat(200);
    /// let map = TessomMap::<str, str, Index8>::try_from_iter([("k", long.as_str()), ("k", "short")]).unwrap();
    /// assert_eq!(map.get("k"), Some("short"));
    /// let error = TessomMap::<str, str, Index8>::try_from_iter([("k", &*long), ("l", &*long)]).unwrap_err();
    /// assert_eq!(error.data_len, 400);
    /// ```
    pub fn try_from_iter<A, B, I>(iter: I) -> Result<Self, IndexOverflowError>
    where
        I: IntoIterator<Item = (A, B)>,
        MapSlot<K, F>: MapCollect<A>,
        MapSlot<V, F>: MapCollect<B>,
    {
        let (mut keys, mut values) = (Forms::new(), Forms::new());
        for (key, value) in iter {
            MapSlot::<K, F>::kv_encode(&key, &mut keys)?;
            MapSlot::<V, F>::kv_encode(&value, &mut values)?;
        }
        let kept = last_of_each(&keys);
        let bytes = TessomMapSlice::<K, V, F>::encode(
            &kept.iter().map(|&i| keys.get(i)).collect::<Vec<_>>(),
            &kept.iter().map(|&i| values.get(i)).collect::<Vec<_>>(),
        )?;
        // SAFETY: a byte form just written.
        Ok(unsafe { Self::from_owned_unchecked(bytes) })
    }

    /// Adds the `(key, value)` pairs of `iter`, as [`Extend::extend`] does,
    /// or says how much of the map would not fit its index format, and
    /// leaves the map as it was.
    ///
    /// A key already in the map, or repeated in `iter`, keeps the last value
    /// given. Costs one rewrite of the map's bytes, however many pairs are
    /// added: adding in large batches is cheaper than one at a time.
    ///
    /// # Errors
    ///
    /// As [`try_from_iter`](Self::try_from_iter).
    pub fn try_extend<A, B, I>(&mut self, iter: I) -> Result<(), IndexOverflowError>
    where
        I: IntoIterator<Item = (A, B)>,
        MapSlot<K, F>: MapCollect<A>,
        MapSlot<V, F>: MapCollect<B>,
    {
        let (mut new_keys, mut new_values) = (Forms::new(), Forms::new());
        for (key, value) in iter {
            MapSlot::<K, F>::kv_encode(&key, &mut new_keys)?;
            MapSlot::<V, F>::kv_encode(&value, &mut new_values)?;
        }
        if new_keys.len() == 0 {
            return Ok(());
        }
        let bytes = {
            let kept = last_of_each(&new_keys);
            let (old_keys, old_values) = self.slots();
            let total = old_keys.kv_len() + kept.len();
            let (mut keys, mut values) = (Vec::with_capacity(total), Vec::with_capacity(total));
            let (mut old, mut new) = (0, kept.iter().copied().peekable());
            loop {
                // SAFETY: `old` is below the count of keys, hence of values.
                let old_entry = (old < old_keys.kv_len()).then(|| unsafe {
                    (
                        old_keys.kv_get_unchecked(old),
                        old_values.kv_get_unchecked(old),
                    )
                });
                let order = match (old_entry, new.peek()) {
                    (None, None) => break,
                    (Some(_), None) => Ordering::Less,
                    (None, Some(_)) => Ordering::Greater,
                    (Some((key, _)), Some(&i)) => MapSlot::<K, F>::kv_cmp(key, new_keys.get(i)),
                };
                match (order, old_entry, new.peek().copied()) {
                    (Ordering::Less, Some((key, value)), _) => {
                        keys.push(key);
                        values.push(value);
                        old += 1;
                    }
                    // As `BTreeMap::insert`: the value is replaced, the key kept.
                    (Ordering::Equal, Some((key, _)), Some(i)) => {
                        keys.push(key);
                        values.push(new_values.get(i));
                        old += 1;
                        new.next();
                    }
                    (_, _, Some(i)) => {
                        keys.push(new_keys.get(i));
                        values.push(new_values.get(i));
                        new.next();
                    }
                    (_, _, None) => unreachable!("an order of Greater or Equal with no new entry"),
                }
            }
            TessomMapSlice::<K, V, F>::encode(&keys, &values)?
        };
        // SAFETY: a byte form just written.
        *self = unsafe { Self::from_owned_unchecked(bytes) };
        Ok(())
    }

    /// Inserts `value` under `key`, and returns the value `key` had, as
    /// [`BTreeMap::insert`](alloc::collections::BTreeMap::insert) does: if
    /// the key was in the map, its value is replaced and the key kept.
    ///
    /// Rewrites the map's bytes: O(size of the map), copying borrowed bytes
    /// into an owned map. For many entries, [`extend`](Extend::extend) costs
    /// one rewrite for all of them.
    ///
    /// ```
    /// use tessom::TessomMap;
    ///
    /// let mut map: TessomMap<str, str> = TessomMap::new();
    /// assert_eq!(map.insert("k", "a"), None);
    /// assert_eq!(map.insert("k", "b").as_deref(), Some("a"));
    /// assert_eq!(map["k"], *"b");
    /// ```
    ///
    /// # Panics
    ///
    /// If the map would not fit its index format; the message names the
    /// wider format. [`try_extend`](Self::try_extend) returns the error
    /// instead.
    #[track_caller]
    pub fn insert<A, B>(&mut self, key: A, value: B) -> Option<V::OwnedType>
    where
        MapSlot<K, F>: MapCollect<A>,
        MapSlot<V, F>: MapCollect<B>,
    {
        let (mut new_key, mut new_value) = (Forms::new(), Forms::new());
        let encoded = MapSlot::<K, F>::kv_encode(&key, &mut new_key)
            .and_then(|()| MapSlot::<V, F>::kv_encode(&value, &mut new_value));
        if let Err(error) = encoded {
            overflow_panic(error)
        }
        let (new_key, new_value) = (new_key.get(0), new_value.get(0));
        let (old, bytes) = {
            let (keys, values) = self.slots();
            let at = keys.kv_search_by(|probe| MapSlot::<K, F>::kv_cmp(probe, new_key));
            let mut all_keys: Vec<_> = self.keys().collect();
            let mut all_values: Vec<_> = self.values().collect();
            let old = match at {
                Ok(i) => {
                    // SAFETY: `i` is a key's position.
                    let old = MapSlot::<V, F>::kv_to_owned(unsafe { values.kv_get_unchecked(i) });
                    all_values[i] = new_value;
                    Some(old)
                }
                Err(i) => {
                    all_keys.insert(i, new_key);
                    all_values.insert(i, new_value);
                    None
                }
            };
            // A `match`, not `unwrap_or_else`: a closure would report the
            // panic here instead of at the caller.
            let bytes = match TessomMapSlice::<K, V, F>::encode(&all_keys, &all_values) {
                Ok(bytes) => bytes,
                Err(error) => overflow_panic(error),
            };
            (old, bytes)
        };
        // SAFETY: a byte form just written.
        *self = unsafe { Self::from_owned_unchecked(bytes) };
        old
    }

    /// Removes `key` and returns its value, or `None` (leaving the map as it
    /// was) if it is not in the map.
    ///
    /// Rewrites the map's bytes: O(size of the map).
    pub fn remove(&mut self, key: &K) -> Option<V::OwnedType> {
        let at = self.position(key).ok()?;
        let (old, bytes) = {
            let (_, values) = self.slots();
            // SAFETY: `at` is a key's position.
            let old = MapSlot::<V, F>::kv_to_owned(unsafe { values.kv_get_unchecked(at) });
            let (mut keys, mut values): (Vec<_>, Vec<_>) = self.iter().unzip();
            keys.remove(at);
            values.remove(at);
            let bytes = TessomMapSlice::<K, V, F>::encode(&keys, &values).unwrap_or_else(|_| {
                unreachable!("a map without one of its entries fits its format")
            });
            (old, bytes)
        };
        // SAFETY: a byte form just written.
        *self = unsafe { Self::from_owned_unchecked(bytes) };
        Some(old)
    }

    /// The view this dereferences to.
    #[must_use]
    #[inline]
    pub fn as_slice(&self) -> &TessomMapSlice<K, V, F> {
        self.inner.get()
    }

    /// Whether the byte form is borrowed rather than owned.
    #[must_use]
    #[inline]
    pub fn is_borrowed(&self) -> bool {
        matches!(self.inner, MaybeOwned::Borrowed(_))
    }

    /// Copies borrowed bytes so that the result outlives them.
    #[must_use]
    pub fn into_owned(self) -> TessomMap<'static, K, V, F> {
        TessomMap {
            inner: self.inner.into_owned(),
        }
    }

    /// The byte form (see [Bytes](Self#bytes)), copied;
    /// [`as_bytes`](TessomMapSlice::as_bytes) borrows it.
    #[must_use]
    pub fn to_bytes(&self) -> Vec<u8> {
        self.as_bytes().to_vec()
    }
}

impl<K, V, F> Deref for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    type Target = TessomMapSlice<K, V, F>;
    #[inline]
    fn deref(&self) -> &TessomMapSlice<K, V, F> {
        self.as_slice()
    }
}

/// Implements traits for the view with the bounds of all its methods.
macro_rules! slice_impls {
    ($($(#[$attr:meta])* impl $trait:ty { $($body:tt)* })*) => {$(
        $(#[$attr])*
        impl<K, V, F> $trait for TessomMapSlice<K, V, F>
        where
            K: ?Sized + TessomMapKV<'static> + Ord + 'static,
            V: ?Sized + TessomMapKV<'static> + 'static,
            F: VarTessomFormat,
        {
            $($body)*
        }
    )*};
}

// SAFETY: `repr(transparent)` over `[u8]` (the marker is zero-sized):
// alignment 1, no padding, no interior mutability, the bytes' address and
// length. Validation checks the whole byte form.
unsafe impl<K, V, F> VarULE for TessomMapSlice<K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    const LAYOUT: &'static str = crate::__tessom_layout!(
        "TessomMap<",
        <crate::maps::MapSlot<K, F> as crate::maps::MapSlice>::KV_LAYOUT,
        ", ",
        <crate::maps::MapSlot<V, F> as crate::maps::MapSlice>::KV_LAYOUT,
        ">"
    );

    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        Self::validate_as::<TessomMap<'static, K, V, F>>(bytes, 0)
    }

    #[inline]
    fn validate_bytes_at_depth(bytes: &[u8], depth: usize) -> Result<(), UleError> {
        Self::validate_as::<TessomMap<'static, K, V, F>>(bytes, depth)
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: forwarded to the caller.
        unsafe { TessomMapSlice::from_bytes_unchecked(bytes) }
    }
}

crate::ule::encode_as_bytes! {
    impl[
        K: ?Sized + TessomMapKV<'static> + Ord + 'static,
        V: ?Sized + TessomMapKV<'static> + 'static,
        F: VarTessomFormat,
    ] TessomMapSlice<K, V, F>, for TessomMap<'_, K, V, F>, |v| v.as_bytes();
}

impl<'a, K, V, F> TessomFrom<'a, TessomMapSlice<K, V, F>> for TessomMap<'a, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    #[inline]
    fn tessom_from(other: &'a TessomMapSlice<K, V, F>) -> Self {
        Self::new_borrowed(other)
    }
}

impl<'a, K, V, F> From<&'a TessomMapSlice<K, V, F>> for TessomMap<'a, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    fn from(slice: &'a TessomMapSlice<K, V, F>) -> Self {
        Self::new_borrowed(slice)
    }
}

/// Validates a byte form and borrows it: [`TessomMap::try_from_bytes`].
impl<'a, K, V, F> TryFrom<&'a [u8]> for TessomMap<'a, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    type Error = UleError;
    fn try_from(bytes: &'a [u8]) -> Result<Self, UleError> {
        Self::try_from_bytes(bytes)
    }
}

impl<K, V, F> ToOwned for TessomMapSlice<K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    type Owned = TessomMap<'static, K, V, F>;
    fn to_owned(&self) -> TessomMap<'static, K, V, F> {
        TessomMap::new_borrowed(self).into_owned()
    }
}

impl<K, V, F> Clone for Box<TessomMapSlice<K, V, F>>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    fn clone(&self) -> Self {
        (**self).to_boxed()
    }
}

/// Copies the bytes into a box, as `Box<[T]>: From<&[T]>`.
impl<K, V, F> From<&TessomMapSlice<K, V, F>> for Box<TessomMapSlice<K, V, F>>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    fn from(map: &TessomMapSlice<K, V, F>) -> Self {
        map.to_boxed()
    }
}

impl<K, V, F> Borrow<TessomMapSlice<K, V, F>> for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    fn borrow(&self) -> &TessomMapSlice<K, V, F> {
        self.as_slice()
    }
}

impl<K, V, F> AsRef<TessomMapSlice<K, V, F>> for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    fn as_ref(&self) -> &TessomMapSlice<K, V, F> {
        self.as_slice()
    }
}

impl<K, V, F> AsRef<[u8]> for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    fn as_ref(&self) -> &[u8] {
        self.as_bytes()
    }
}

slice_impls! {
    impl AsRef<[u8]> {
        fn as_ref(&self) -> &[u8] {
            self.as_bytes()
        }
    }
}

/// `map[&key]`: the value of `key`.
impl<K, V, F> Index<&K> for TessomMapSlice<K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    type Output = V::GetType;

    /// # Panics
    ///
    /// If `key` is not in the map; [`get`](TessomMapSlice::get) returns
    /// `None` instead.
    #[track_caller]
    fn index(&self, key: &K) -> &V::GetType {
        match self.get(key) {
            Some(value) => value,
            None => panic!("tessom: key not in the map (`get` returns an Option instead)"),
        }
    }
}

impl<'m, K, V, F> IntoIterator for &'m TessomMapSlice<K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    type Item = (&'m K::GetType, &'m V::GetType);
    type IntoIter = TessomMapIter<'m, K, V, F>;
    fn into_iter(self) -> TessomMapIter<'m, K, V, F> {
        self.iter()
    }
}

impl<'m, K, V, F> IntoIterator for &'m TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    type Item = (&'m K::GetType, &'m V::GetType);
    type IntoIter = TessomMapIter<'m, K, V, F>;
    fn into_iter(self) -> TessomMapIter<'m, K, V, F> {
        self.iter()
    }
}

impl<K, V, F, A, B> FromIterator<(A, B)> for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
    MapSlot<K, F>: MapCollect<A>,
    MapSlot<V, F>: MapCollect<B>,
{
    /// Builds a map from `(key, value)` pairs in any order; a repeated key
    /// keeps its last value.
    ///
    /// # Panics
    ///
    /// If the entries kept do not fit the index format, with a message that
    /// names the wider format; [`TessomMap::try_from_iter`] returns the
    /// error instead.
    #[track_caller]
    fn from_iter<I: IntoIterator<Item = (A, B)>>(iter: I) -> Self {
        match Self::try_from_iter(iter) {
            Ok(map) => map,
            Err(error) => overflow_panic(error),
        }
    }
}

impl<K, V, F, A, B> Extend<(A, B)> for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
    MapSlot<K, F>: MapCollect<A>,
    MapSlot<V, F>: MapCollect<B>,
{
    /// Adds the pairs, replacing the values of keys already in the map, in
    /// one rewrite of the map's bytes ([`TessomMap::try_extend`]).
    ///
    /// # Panics
    ///
    /// If the map would not fit its index format, with a message that names
    /// the wider format; [`TessomMap::try_extend`] returns the error
    /// instead.
    #[track_caller]
    fn extend<I: IntoIterator<Item = (A, B)>>(&mut self, iter: I) {
        if let Err(error) = self.try_extend(iter) {
            overflow_panic(error)
        }
    }
}

impl<K, V, F> Default for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    fn default() -> Self {
        Self::new()
    }
}

impl<K, V, F> Clone for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    fn clone(&self) -> Self {
        TessomMap {
            inner: self.inner.clone(),
        }
    }
}

slice_impls! {
    /// Equal when the byte forms are, which each map has exactly one of: the
    /// same keys with the same values, compared as their unaligned forms.
    impl PartialEq {
        fn eq(&self, other: &Self) -> bool {
            self.bytes == other.bytes
        }
    }
    impl Eq {}
    /// Hashes the byte form, which equal maps share.
    impl Hash {
        fn hash<H: Hasher>(&self, state: &mut H) {
            self.bytes.hash(state);
        }
    }
}

/// Orders maps as [`BTreeMap`](alloc::collections::BTreeMap) does: entry
/// by entry, each by its key (in `K`'s order), then its value, and a map
/// that is a prefix of another first.
///
/// In agreement with `==`, which compares the byte forms: maps of the same
/// bytes are `Equal` (also where a value is unordered, such as a NaN), and
/// maps whose entries compare equal in other bytes (`0.0` and `-0.0`) are
/// ordered by their bytes.
impl<K, V, F> PartialOrd for TessomMapSlice<K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + PartialOrd + 'static,
    F: VarTessomFormat,
{
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        if self.bytes == other.bytes {
            return Some(Ordering::Equal);
        }
        for ((ka, va), (kb, vb)) in self.iter().zip(other.iter()) {
            match MapSlot::<K, F>::kv_cmp(ka, kb) {
                Ordering::Equal => match MapSlot::<V, F>::kv_partial_cmp(va, vb) {
                    Some(Ordering::Equal) => {}
                    order => return order,
                },
                order => return Some(order),
            }
        }
        Some(self.len().cmp(&other.len()).then_with(|| self.bytes.cmp(&other.bytes)))
    }
}

impl<K, V, F> Ord for TessomMapSlice<K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + Ord + 'static,
    F: VarTessomFormat,
{
    fn cmp(&self, other: &Self) -> Ordering {
        for ((ka, va), (kb, vb)) in self.iter().zip(other.iter()) {
            let order =
                MapSlot::<K, F>::kv_cmp(ka, kb).then_with(|| MapSlot::<V, F>::kv_cmp(va, vb));
            if order != Ordering::Equal {
                return order;
            }
        }
        self.len().cmp(&other.len()).then_with(|| self.bytes.cmp(&other.bytes))
    }
}

impl<'b, K, V, F> PartialEq<TessomMap<'b, K, V, F>> for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    fn eq(&self, other: &TessomMap<'b, K, V, F>) -> bool {
        self.as_slice() == other.as_slice()
    }
}

impl<K, V, F> Eq for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
}

impl<'b, K, V, F> PartialOrd<TessomMap<'b, K, V, F>> for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + PartialOrd + 'static,
    F: VarTessomFormat,
{
    fn partial_cmp(&self, other: &TessomMap<'b, K, V, F>) -> Option<Ordering> {
        self.as_slice().partial_cmp(other.as_slice())
    }
}

impl<K, V, F> Ord for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + Ord + 'static,
    F: VarTessomFormat,
{
    fn cmp(&self, other: &Self) -> Ordering {
        self.as_slice().cmp(other.as_slice())
    }
}

impl<K, V, F> Hash for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.as_slice().hash(state);
    }
}

/// Prints the entries as `{key: value, ...}`, fixed-width ones decoded.
impl<K, V, F> fmt::Debug for TessomMapSlice<K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + fmt::Debug + 'static,
    V: ?Sized + TessomMapKV<'static> + fmt::Debug + 'static,
    F: VarTessomFormat,
{
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        struct Shown<'f, G: ?Sized>(&'f G, fn(&G, &mut fmt::Formatter<'_>) -> fmt::Result);
        impl<G: ?Sized> fmt::Debug for Shown<'_, G> {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                (self.1)(self.0, f)
            }
        }
        f.debug_map()
            .entries(self.iter().map(|(k, v)| {
                (
                    Shown(k, MapSlot::<K, F>::kv_fmt),
                    Shown(v, MapSlot::<V, F>::kv_fmt),
                )
            }))
            .finish()
    }
}

impl<K, V, F> fmt::Debug for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + fmt::Debug + 'static,
    V: ?Sized + TessomMapKV<'static> + fmt::Debug + 'static,
    F: VarTessomFormat,
{
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.as_slice().fmt(f)
    }
}
