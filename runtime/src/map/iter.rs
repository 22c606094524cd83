//! The iterators of a [`TessomMap`](crate::TessomMap).

use core::fmt;
use core::iter::FusedIterator;

use crate::maps::{MapSlice, MapSlot, TessomMapKV};
use crate::vecs::{Index32, VarTessomFormat};

/// Positions `front..back` still to come, stepped from either end.
#[derive(Clone)]
struct Positions {
    front: usize,
    back: usize,
}

impl Positions {
    #[inline]
    fn next(&mut self) -> Option<usize> {
        (self.front < self.back).then(|| {
            self.front += 1;
            self.front - 1
        })
    }
    #[inline]
    fn next_back(&mut self) -> Option<usize> {
        (self.front < self.back).then(|| {
            self.back -= 1;
            self.back
        })
    }
    #[inline]
    fn nth(&mut self, n: usize) -> Option<usize> {
        self.front = self.front.saturating_add(n).min(self.back);
        self.next()
    }
    #[inline]
    fn nth_back(&mut self, n: usize) -> Option<usize> {
        self.back = self.back.saturating_sub(n).max(self.front);
        self.next_back()
    }
    #[inline]
    fn len(&self) -> usize {
        self.back - self.front
    }
}

/// Implements the iterator traits for a map iterator whose `get(i)` reads
/// entry `i`.
macro_rules! map_iterator {
    ($name:ident<$($g:ident),*>, $item:ty) => {
        impl<'m, $($g,)* F> Iterator for $name<'m, $($g,)* F>
        where
            $($g: ?Sized + TessomMapKV<'static>,)*
            F: VarTessomFormat,
        {
            type Item = $item;
            #[inline]
            fn next(&mut self) -> Option<$item> {
                let i = self.at.next()?;
                // SAFETY: the positions stay below the count of entries.
                Some(unsafe { self.get(i) })
            }
            #[inline]
            fn size_hint(&self) -> (usize, Option<usize>) {
                (self.at.len(), Some(self.at.len()))
            }
            #[inline]
            fn count(self) -> usize {
                self.at.len()
            }
            #[inline]
            fn nth(&mut self, n: usize) -> Option<$item> {
                let i = self.at.nth(n)?;
                // SAFETY: as in `next`.
                Some(unsafe { self.get(i) })
            }
            #[inline]
            fn last(mut self) -> Option<$item> {
                self.next_back()
            }
        }

        impl<'m, $($g,)* F> DoubleEndedIterator for $name<'m, $($g,)* F>
        where
            $($g: ?Sized + TessomMapKV<'static>,)*
            F: VarTessomFormat,
        {
            #[inline]
            fn next_back(&mut self) -> Option<$item> {
                let i = self.at.next_back()?;
                // SAFETY: as in `next`.
                Some(unsafe { self.get(i) })
            }
            #[inline]
            fn nth_back(&mut self, n: usize) -> Option<$item> {
                let i = self.at.nth_back(n)?;
                // SAFETY: as in `next`.
                Some(unsafe { self.get(i) })
            }
        }

        impl<$($g,)* F> ExactSizeIterator for $name<'_, $($g,)* F>
        where
            $($g: ?Sized + TessomMapKV<'static>,)*
            F: VarTessomFormat,
        {
        }

        impl<$($g,)* F> FusedIterator for $name<'_, $($g,)* F>
        where
            $($g: ?Sized + TessomMapKV<'static>,)*
            F: VarTessomFormat,
        {
        }

        impl<$($g,)* F> Clone for $name<'_, $($g,)* F>
        where
            $($g: ?Sized + TessomMapKV<'static>,)*
            F: VarTessomFormat,
        {
            fn clone(&self) -> Self {
                Self { at: self.at.clone(), ..*self }
            }
        }

    };
}

/// The entries of a [`TessomMap`](crate::TessomMap) in key order, or of a
/// range of its keys: [`TessomMapSlice::iter`](crate::TessomMapSlice::iter),
/// [`range`](crate::TessomMapSlice::range).
///
/// Steps from both ends, knows how many entries are left, and skips
/// ahead in O(1) (`nth`).
#[must_use = "iterators are lazy and do nothing unless consumed"]
pub struct TessomMapIter<'m, K, V, F = Index32>
where
    K: ?Sized + TessomMapKV<'static>,
    V: ?Sized + TessomMapKV<'static>,
    F: VarTessomFormat,
{
    keys: &'m MapSlot<K, F>,
    values: &'m MapSlot<V, F>,
    at: Positions,
}

impl<'m, K, V, F> TessomMapIter<'m, K, V, F>
where
    K: ?Sized + TessomMapKV<'static>,
    V: ?Sized + TessomMapKV<'static>,
    F: VarTessomFormat,
{
    /// The entries `range` of a map's keys and values, of which there are
    /// as many, at least `range.end`.
    pub(crate) fn new(
        keys: &'m MapSlot<K, F>,
        values: &'m MapSlot<V, F>,
        range: core::ops::Range<usize>,
    ) -> Self {
        debug_assert!(range.end <= keys.kv_len() && keys.kv_len() == values.kv_len());
        TessomMapIter {
            keys,
            values,
            at: Positions {
                front: range.start,
                back: range.end,
            },
        }
    }

    /// # Safety
    ///
    /// `i` is below the count of entries.
    #[inline]
    unsafe fn get(&self, i: usize) -> (&'m K::GetType, &'m V::GetType) {
        // SAFETY: forwarded to the caller.
        unsafe {
            (
                self.keys.kv_get_unchecked(i),
                self.values.kv_get_unchecked(i),
            )
        }
    }
}

map_iterator!(TessomMapIter<K, V>, (&'m K::GetType, &'m V::GetType));

/// The keys of a [`TessomMap`](crate::TessomMap) in order:
/// [`TessomMapSlice::keys`](crate::TessomMapSlice::keys). The same steps
/// as [`TessomMapIter`].
#[must_use = "iterators are lazy and do nothing unless consumed"]
pub struct TessomMapKeys<'m, K, F = Index32>
where
    K: ?Sized + TessomMapKV<'static>,
    F: VarTessomFormat,
{
    keys: &'m MapSlot<K, F>,
    at: Positions,
}

impl<'m, K, F> TessomMapKeys<'m, K, F>
where
    K: ?Sized + TessomMapKV<'static>,
    F: VarTessomFormat,
{
    /// The keys `range`, `range.end` at most their count.
    pub(crate) fn new(keys: &'m MapSlot<K, F>, range: core::ops::Range<usize>) -> Self {
        debug_assert!(range.end <= keys.kv_len());
        TessomMapKeys {
            keys,
            at: Positions {
                front: range.start,
                back: range.end,
            },
        }
    }

    /// # Safety
    ///
    /// `i` is below the count of keys.
    #[inline]
    unsafe fn get(&self, i: usize) -> &'m K::GetType {
        // SAFETY: forwarded to the caller.
        unsafe { self.keys.kv_get_unchecked(i) }
    }
}

map_iterator!(TessomMapKeys<K>, &'m K::GetType);

/// The values of a [`TessomMap`](crate::TessomMap) in the order of their
/// keys: [`TessomMapSlice::values`](crate::TessomMapSlice::values). The
/// same steps as [`TessomMapIter`].
#[must_use = "iterators are lazy and do nothing unless consumed"]
pub struct TessomMapValues<'m, V, F = Index32>
where
    V: ?Sized + TessomMapKV<'static>,
    F: VarTessomFormat,
{
    values: &'m MapSlot<V, F>,
    at: Positions,
}

impl<'m, V, F> TessomMapValues<'m, V, F>
where
    V: ?Sized + TessomMapKV<'static>,
    F: VarTessomFormat,
{
    /// The values `range`, `range.end` at most their count.
    pub(crate) fn new(values: &'m MapSlot<V, F>, range: core::ops::Range<usize>) -> Self {
        debug_assert!(range.end <= values.kv_len());
        TessomMapValues {
            values,
            at: Positions {
                front: range.start,
                back: range.end,
            },
        }
    }

    /// # Safety
    ///
    /// `i` is below the count of values.
    #[inline]
    unsafe fn get(&self, i: usize) -> &'m V::GetType {
        // SAFETY: forwarded to the caller.
        unsafe { self.values.kv_get_unchecked(i) }
    }
}

map_iterator!(TessomMapValues<V>, &'m V::GetType);

/// Shows a stored key or value as its type.
struct Shown<'v, S: MapSlice + ?Sized>(&'v S::Get);

impl<S: MapSlice + ?Sized> fmt::Debug for Shown<'_, S>
where
    S::Elem: fmt::Debug,
{
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        S::kv_fmt(self.0, f)
    }
}

/// What is left, as `TessomMapIter({key: value, ...})`.
impl<K, V, F> fmt::Debug for TessomMapIter<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + fmt::Debug,
    V: ?Sized + TessomMapKV<'static> + fmt::Debug,
    F: VarTessomFormat,
{
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        struct Entries<
            'i,
            'm,
            K: ?Sized + TessomMapKV<'static>,
            V: ?Sized + TessomMapKV<'static>,
            F: VarTessomFormat,
        >(&'i TessomMapIter<'m, K, V, F>);
        impl<K, V, F> fmt::Debug for Entries<'_, '_, K, V, F>
        where
            K: ?Sized + TessomMapKV<'static> + fmt::Debug,
            V: ?Sized + TessomMapKV<'static> + fmt::Debug,
            F: VarTessomFormat,
        {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                f.debug_map()
                    .entries(
                        self.0
                            .clone()
                            .map(|(k, v)| (Shown::<MapSlot<K, F>>(k), Shown::<MapSlot<V, F>>(v))),
                    )
                    .finish()
            }
        }
        f.debug_tuple("TessomMapIter")
            .field(&Entries(self))
            .finish()
    }
}

/// What is left, as `TessomMapKeys([key, ...])`.
impl<K, F> fmt::Debug for TessomMapKeys<'_, K, F>
where
    K: ?Sized + TessomMapKV<'static> + fmt::Debug,
    F: VarTessomFormat,
{
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let keys = self.clone().map(Shown::<MapSlot<K, F>>);
        f.debug_tuple("TessomMapKeys")
            .field(&DebugList(keys))
            .finish()
    }
}

/// What is left, as `TessomMapValues([value, ...])`.
impl<V, F> fmt::Debug for TessomMapValues<'_, V, F>
where
    V: ?Sized + TessomMapKV<'static> + fmt::Debug,
    F: VarTessomFormat,
{
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let values = self.clone().map(Shown::<MapSlot<V, F>>);
        f.debug_tuple("TessomMapValues")
            .field(&DebugList(values))
            .finish()
    }
}

/// Prints the items of a cloneable iterator as a list.
struct DebugList<I>(I);

impl<I: Iterator<Item = T> + Clone, T: fmt::Debug> fmt::Debug for DebugList<I> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list().entries(self.0.clone()).finish()
    }
}
