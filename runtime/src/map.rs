//! A sorted map over validated, unaligned bytes.

use alloc::vec::Vec;
use core::cmp::Ordering;
use core::fmt;

use crate::maps::{MapCollect, MapContainer, MapStorage, TessomMapKV};
use crate::ule::{AsULE, UleError};
use crate::vecs::{Index32, IndexOverflowError, VarTessomFormat};

/// Width of the header that says where the keys end.
const HEADER: usize = 8;

/// A map from `K` to `V`, stored as two containers side by side: the keys
/// sorted and unique in `K::Container`, the values in `V::Container`, in the
/// same order ([`TessomMapKV`] names the containers). A lookup is a binary
/// search over the keys that decodes only the keys it compares.
///
/// Fixed-width types (integers, `char`, `#[make_ule]` types, ...) are kept in
/// a [`Tessom`](crate::Tessom) and looked up as their unaligned form;
/// variable-width ones (`str`, `[T]`, `#[make_varule]` companions) in a
/// [`VarTessom`](crate::VarTessom) and looked up by reference. The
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
/// let bytes = ids.to_bytes();
/// let view = TessomMap::<str, u32>::try_from_bytes(&bytes).unwrap(); // validates, borrows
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
/// The keys are the bytes of a `K::Container` and the values those of a
/// `V::Container`, a `VarTessom` among them with the index format `F`
/// ([`MapStorage`](crate::maps::MapStorage); [`vecs`](crate::vecs) and the
/// containers' documentation give the layouts); the empty map is eight zero
/// bytes.
/// [`try_from_bytes`](Self::try_from_bytes) checks both containers
/// completely, that there are as many values as keys and that the keys are
/// strictly increasing, so every map has one byte form.
pub struct TessomMap<'a, K, V, F = Index32>
where
    K: ?Sized + TessomMapKV<'a> + Ord,
    V: ?Sized + TessomMapKV<'a>,
    F: VarTessomFormat,
{
    keys: MapStorage<'a, K, F>,
    values: MapStorage<'a, V, F>,
}

impl<'a, K, V, F> TessomMap<'a, K, V, F>
where
    F: VarTessomFormat,
    K: ?Sized + TessomMapKV<'a> + Ord,
    V: ?Sized + TessomMapKV<'a>,
{
    /// The empty map.
    pub fn new() -> Self {
        TessomMap {
            keys: <MapStorage<'a, K, F>>::default(),
            values: <MapStorage<'a, V, F>>::default(),
        }
    }

    /// Number of entries.
    #[inline]
    pub fn len(&self) -> usize {
        self.keys.kv_len()
    }

    /// Whether there are no entries.
    #[inline]
    pub fn is_empty(&self) -> bool {
        self.len() == 0
    }

    /// The value of `key`, or `None` if it is not in the map.
    pub fn get(&self, key: &K) -> Option<&V::GetType> {
        let at = self.keys.kv_search(key).ok()?;
        self.values.kv_get(at)
    }

    /// The value of `key`, decoded, or `None` if it is not in the map.
    pub fn get_copied(&self, key: &K) -> Option<V>
    where
        V: AsULE + TessomMapKV<'a, GetType = <V as AsULE>::ULE>,
    {
        self.get(key).copied().map(V::from_unaligned)
    }

    /// Whether `key` is in the map.
    pub fn contains_key(&self, key: &K) -> bool {
        self.keys.kv_search(key).is_ok()
    }

    /// The entries in key order.
    pub fn iter(
        &self,
    ) -> impl DoubleEndedIterator<Item = (&K::GetType, &V::GetType)> + ExactSizeIterator + '_ {
        self.keys.kv_iter().zip(self.values.kv_iter())
    }

    /// The keys in order.
    pub fn keys(&self) -> impl DoubleEndedIterator<Item = &K::GetType> + ExactSizeIterator + '_ {
        self.keys.kv_iter()
    }

    /// The values in the order of their keys.
    pub fn values(&self) -> impl DoubleEndedIterator<Item = &V::GetType> + ExactSizeIterator + '_ {
        self.values.kv_iter()
    }

    /// The byte form (see [Bytes](Self#bytes)).
    pub fn to_bytes(&self) -> Vec<u8> {
        let (keys, values) = (self.keys.kv_as_bytes(), self.values.kv_as_bytes());
        let mut out = Vec::with_capacity(HEADER + keys.len() + values.len());
        out.extend_from_slice(&(keys.len() as u64).to_le_bytes());
        out.extend_from_slice(keys);
        out.extend_from_slice(values);
        out
    }

    /// Validates a byte form (see [Bytes](Self#bytes)) and borrows it.
    pub fn try_from_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        let (keys, values) = Self::split(bytes)?;
        Self::checked(
            <MapStorage<'a, K, F>>::kv_from_bytes(keys)?,
            <MapStorage<'a, V, F>>::kv_from_bytes(values)?,
        )
    }

    /// Validates a byte form and copies it, for bytes that do not live long
    /// enough to be borrowed.
    pub fn try_from_bytes_copied(bytes: &[u8]) -> Result<Self, UleError> {
        let (keys, values) = Self::split(bytes)?;
        Self::checked(
            <MapStorage<'a, K, F>>::kv_from_bytes_copied(keys)?,
            <MapStorage<'a, V, F>>::kv_from_bytes_copied(values)?,
        )
    }

    fn split(bytes: &[u8]) -> Result<(&[u8], &[u8]), UleError> {
        let too_short = || UleError::length::<Self>(bytes.len());
        let (header, rest) = bytes.split_at_checked(HEADER).ok_or_else(too_short)?;
        let mut keys_len = [0; HEADER];
        keys_len.copy_from_slice(header);
        let keys_len = usize::try_from(u64::from_le_bytes(keys_len))
            .ok()
            .filter(|&n| n <= rest.len())
            .ok_or_else(too_short)?;
        Ok(rest.split_at(keys_len))
    }

    /// Checks what the two containers do not check on their own.
    fn checked(keys: MapStorage<'a, K, F>, values: MapStorage<'a, V, F>) -> Result<Self, UleError> {
        let increasing = keys
            .kv_iter()
            .zip(keys.kv_iter().skip(1))
            .all(|(a, b)| <MapStorage<'a, K, F>>::kv_cmp(a, b) == Ordering::Less);
        if !increasing || keys.kv_len() != values.kv_len() {
            return Err(UleError::parse::<Self>());
        }
        Ok(TessomMap { keys, values })
    }

    /// Builds a map from `(key, value)` pairs in any order, or says how much
    /// of them does not fit the containers' index format. A repeated key
    /// keeps its last value.
    ///
    /// Takes the items that the containers take: `&str` or `String` for a
    /// `str`, a `#[make_varule]` struct (or a reference to one) for its
    /// companion, the value itself for a fixed-width type.
    pub fn try_from_iter<A, B, I>(iter: I) -> Result<Self, IndexOverflowError>
    where
        I: IntoIterator<Item = (A, B)>,
        MapStorage<'a, K, F>: MapCollect<'a, A>,
        MapStorage<'a, V, F>: MapCollect<'a, B>,
    {
        let (keys, values): (Vec<A>, Vec<B>) = iter.into_iter().unzip();
        let keys = <MapStorage<'a, K, F>>::kv_try_collect(keys)?;
        let values = <MapStorage<'a, V, F>>::kv_try_collect(values)?;
        let key_forms: Vec<&K::GetType> = keys.kv_iter().collect();
        // A stable sort puts a repeated key's last entry last among its
        // equals; only that one is kept.
        let mut order: Vec<usize> = (0..key_forms.len()).collect();
        order.sort_by(|&i, &j| <MapStorage<'a, K, F>>::kv_cmp(key_forms[i], key_forms[j]));
        let mut kept = Vec::with_capacity(order.len());
        for (n, &i) in order.iter().enumerate() {
            let repeated = order.get(n + 1).is_some_and(|&next| {
                <MapStorage<'a, K, F>>::kv_cmp(key_forms[i], key_forms[next]) == Ordering::Equal
            });
            if !repeated {
                kept.push(i);
            }
        }
        if kept.iter().copied().eq(0..key_forms.len()) {
            drop(key_forms);
            return Ok(TessomMap { keys, values });
        }
        let value_forms: Vec<&V::GetType> = values.kv_iter().collect();
        Ok(TessomMap {
            keys: <MapStorage<'a, K, F>>::kv_try_from_forms(kept.iter().map(|&i| key_forms[i]))?,
            values: <MapStorage<'a, V, F>>::kv_try_from_forms(
                kept.iter().map(|&i| value_forms[i]),
            )?,
        })
    }
}

impl<'a, K, V, F, A, B> FromIterator<(A, B)> for TessomMap<'a, K, V, F>
where
    F: VarTessomFormat,
    K: ?Sized + TessomMapKV<'a> + Ord,
    V: ?Sized + TessomMapKV<'a>,
    MapStorage<'a, K, F>: MapCollect<'a, A>,
    MapStorage<'a, V, F>: MapCollect<'a, B>,
{
    /// Builds a map from `(key, value)` pairs in any order; a repeated key
    /// keeps its last value.
    ///
    /// Panics if the keys or values do not fit their containers' index
    /// format, with a message that names the wider format;
    /// [`TessomMap::try_from_iter`] returns the error instead.
    #[track_caller]
    fn from_iter<I: IntoIterator<Item = (A, B)>>(iter: I) -> Self {
        match Self::try_from_iter(iter) {
            Ok(map) => map,
            Err(error) => crate::vecs::overflow_panic(error),
        }
    }
}

impl<'a, K, V, F> Default for TessomMap<'a, K, V, F>
where
    F: VarTessomFormat,
    K: ?Sized + TessomMapKV<'a> + Ord,
    V: ?Sized + TessomMapKV<'a>,
{
    fn default() -> Self {
        Self::new()
    }
}

impl<'a, K, V, F> Clone for TessomMap<'a, K, V, F>
where
    F: VarTessomFormat,
    K: ?Sized + TessomMapKV<'a> + Ord,
    V: ?Sized + TessomMapKV<'a>,
{
    fn clone(&self) -> Self {
        TessomMap {
            keys: self.keys.clone(),
            values: self.values.clone(),
        }
    }
}

/// Equal when the byte forms are, which each map has exactly one of: the
/// same keys with the same values, compared as their unaligned forms.
impl<'a, K, V, F> PartialEq for TessomMap<'a, K, V, F>
where
    F: VarTessomFormat,
    K: ?Sized + TessomMapKV<'a> + Ord,
    V: ?Sized + TessomMapKV<'a>,
{
    fn eq(&self, other: &Self) -> bool {
        self.keys.kv_as_bytes() == other.keys.kv_as_bytes()
            && self.values.kv_as_bytes() == other.values.kv_as_bytes()
    }
}

impl<'a, K, V, F> Eq for TessomMap<'a, K, V, F>
where
    F: VarTessomFormat,
    K: ?Sized + TessomMapKV<'a> + Ord,
    V: ?Sized + TessomMapKV<'a>,
{
}

/// Prints the entries as `{key: value, ...}`, fixed-width ones decoded.
impl<'a, K, V, F> fmt::Debug for TessomMap<'a, K, V, F>
where
    F: VarTessomFormat,
    K: ?Sized + TessomMapKV<'a> + Ord + fmt::Debug,
    V: ?Sized + TessomMapKV<'a> + fmt::Debug,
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
                    Shown(k, <MapStorage<'a, K, F>>::kv_fmt),
                    Shown(v, <MapStorage<'a, V, F>>::kv_fmt),
                )
            }))
            .finish()
    }
}
