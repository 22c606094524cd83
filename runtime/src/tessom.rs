//! Sequences of fixed-width values.

use alloc::borrow::ToOwned;
use alloc::boxed::Box;
use alloc::vec::Vec;
use core::borrow::Borrow;
use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::iter::FusedIterator;
use core::ops::Deref;

use crate::internal::TessomFrom;
use crate::ule::{AsULE, EncodeAsVarULE, UleError, VarULE, ULE};

/// An unsized sequence of values of type `T`, stored as their unaligned forms
/// `T::ULE` back to back (`size_of::<T::ULE>()` bytes each, no header).
///
/// Usually reached through a [`Tessom`], or as a field or element of a
/// variable-width type, where it is validated as part of its container:
///
/// ```
/// use tessom::ule::VarULE;
/// use tessom::TessomSlice;
///
/// let slice = TessomSlice::<u32>::parse_bytes(&[1, 0, 0, 0, 0, 1, 0, 0]).unwrap();
/// assert_eq!(slice.len(), 2);
/// assert_eq!(slice.to_vec(), [1, 256]);
/// // Not a whole number of values.
/// assert!(TessomSlice::<u32>::parse_bytes(&[1, 0, 0]).is_err());
/// ```
#[repr(transparent)]
pub struct TessomSlice<T: AsULE>([T::ULE]);

impl<T: AsULE> TessomSlice<T> {
    /// Views unaligned forms as a sequence of `T`.
    #[must_use]
    #[inline]
    pub fn from_ule_slice(slice: &[T::ULE]) -> &Self {
        // SAFETY: `repr(transparent)` over `[T::ULE]`.
        unsafe { &*(slice as *const [T::ULE] as *const Self) }
    }

    /// The empty sequence.
    #[must_use]
    #[inline]
    pub fn new_empty() -> &'static Self {
        Self::from_ule_slice(&[])
    }

    /// The unaligned forms.
    #[must_use]
    #[inline]
    pub fn as_ule_slice(&self) -> &[T::ULE] {
        &self.0
    }

    /// The bytes: each value's unaligned form in order.
    #[must_use]
    #[inline]
    pub fn as_bytes(&self) -> &[u8] {
        T::ULE::slice_as_bytes(&self.0)
    }

    /// Number of values.
    #[must_use]
    #[inline]
    pub fn len(&self) -> usize {
        self.0.len()
    }

    /// Whether there are no values.
    #[must_use]
    #[inline]
    pub fn is_empty(&self) -> bool {
        self.0.is_empty()
    }

    /// Value `index`, decoded, or the slice of the values in a range of
    /// positions; `None` past the end, as [`slice::get`].
    ///
    /// ```
    /// use tessom::Tessom;
    ///
    /// let ids: Tessom<u32> = [3, 5, 8].into_iter().collect();
    /// assert_eq!(ids.get(1), Some(5));
    /// assert_eq!(ids.get(1..).unwrap(), [5, 8]);
    /// assert!(ids.get(2..4).is_none());
    /// ```
    #[must_use]
    #[inline]
    pub fn get<I: TessomIndex<T>>(&self, index: I) -> Option<I::Output<'_>> {
        index.get(self)
    }

    /// The first value and the slice of the others, or `None` if there are
    /// none, as [`slice::split_first`].
    #[must_use]
    #[inline]
    pub fn split_first(&self) -> Option<(T, &Self)> {
        let (first, rest) = self.0.split_first()?;
        Some((T::from_unaligned(*first), Self::from_ule_slice(rest)))
    }

    /// The last value and the slice of the others, or `None` if there are
    /// none, as [`slice::split_last`].
    #[must_use]
    #[inline]
    pub fn split_last(&self) -> Option<(T, &Self)> {
        let (last, rest) = self.0.split_last()?;
        Some((T::from_unaligned(*last), Self::from_ule_slice(rest)))
    }

    /// The values before `mid` and from `mid` on, or `None` if
    /// `mid > len`, as [`slice::split_at_checked`].
    #[must_use]
    #[inline]
    pub fn split_at_checked(&self, mid: usize) -> Option<(&Self, &Self)> {
        let (left, right) = self.0.split_at_checked(mid)?;
        Some((Self::from_ule_slice(left), Self::from_ule_slice(right)))
    }

    /// The values before `mid` and from `mid` on, as [`slice::split_at`].
    ///
    /// # Panics
    ///
    /// If `mid > len`; [`split_at_checked`](Self::split_at_checked) returns
    /// `None` instead.
    #[must_use]
    #[inline]
    #[track_caller]
    pub fn split_at(&self, mid: usize) -> (&Self, &Self) {
        let len = self.len();
        match self.split_at_checked(mid) {
            Some(halves) => halves,
            None => panic!("tessom: split position (is {mid}) should be <= len (is {len})"),
        }
    }

    /// The first value, or `None` if there are none.
    #[must_use]
    #[inline]
    pub fn first(&self) -> Option<T> {
        self.0.first().copied().map(T::from_unaligned)
    }

    /// The last value, or `None` if there are none.
    #[must_use]
    #[inline]
    pub fn last(&self) -> Option<T> {
        self.0.last().copied().map(T::from_unaligned)
    }

    /// The values in order.
    #[inline]
    pub fn iter(&self) -> TessomIter<'_, T> {
        TessomIter {
            forms: self.0.iter(),
        }
    }

    /// Whether a value equals `x`, as [`slice::contains`]: compares the
    /// values as `T`s, one by one.
    ///
    /// ```
    /// use tessom::Tessom;
    ///
    /// let ids: Tessom<u32> = [3, 5, 9].into_iter().collect();
    /// assert!(ids.contains(&5));
    /// assert!(!ids.contains(&4));
    /// ```
    #[must_use]
    #[inline]
    pub fn contains(&self, x: &T) -> bool
    where
        T: PartialEq,
    {
        self.iter().any(|value| value == *x)
    }

    /// The values, copied into a vector.
    #[must_use]
    pub fn to_vec(&self) -> Vec<T> {
        self.iter().collect()
    }

    /// Searches values sorted in ascending order for `x`, as
    /// [`slice::binary_search`] does: `Ok` with the position of a match
    /// (any one of several), or `Err` with the position where `x` would be
    /// inserted to keep the order. Only the values compared are decoded.
    ///
    /// ```
    /// use tessom::Tessom;
    ///
    /// let ids: Tessom<u32> = [3, 5, 5, 9].into_iter().collect();
    /// assert_eq!(ids.binary_search(&9), Ok(3));
    /// assert_eq!(ids.binary_search(&4), Err(1));
    /// assert!(matches!(ids.binary_search(&5), Ok(1..=2)));
    /// ```
    ///
    /// # Errors
    ///
    /// `Err` is not a failure but the answer "not found, would go here".
    #[inline]
    pub fn binary_search(&self, x: &T) -> Result<usize, usize>
    where
        T: Ord,
    {
        self.binary_search_by(|probe| probe.cmp(x))
    }

    /// Binary search with a comparator, as [`slice::binary_search_by`]:
    /// `f` gets each value it compares, decoded (a reference to it, as
    /// std's closures get), and says whether it is less than, equal to or
    /// greater than the target.
    ///
    /// # Errors
    ///
    /// `Err` with the position where a value the comparator calls equal
    /// would be inserted to keep the order, when there is none.
    #[inline]
    pub fn binary_search_by<F>(&self, mut f: F) -> Result<usize, usize>
    where
        F: FnMut(&T) -> Ordering,
    {
        self.0.binary_search_by(|form| f(&T::from_unaligned(*form)))
    }

    /// Binary search for the key `b` that `f` extracts from each value, as
    /// [`slice::binary_search_by_key`]; the values must be sorted by it.
    ///
    /// ```
    /// use tessom::Tessom;
    ///
    /// let pairs: Tessom<(u16, char)> = [(1, 'a'), (4, 'b'), (6, 'c')].into_iter().collect();
    /// assert_eq!(pairs.binary_search_by_key(&4, |&(id, _)| id), Ok(1));
    /// assert_eq!(pairs.binary_search_by_key(&7, |&(id, _)| id), Err(3));
    /// ```
    ///
    /// # Errors
    ///
    /// `Err` with the position where a value of key `b` would be inserted
    /// to keep the order, when there is none.
    #[inline]
    pub fn binary_search_by_key<B, F>(&self, b: &B, mut f: F) -> Result<usize, usize>
    where
        B: Ord,
        F: FnMut(&T) -> B,
    {
        self.binary_search_by(|value| f(value).cmp(b))
    }

    /// The position of the first value for which `pred` is false, in values
    /// for which it is true first and false after, as
    /// [`slice::partition_point`].
    ///
    /// ```
    /// use tessom::Tessom;
    ///
    /// let ids: Tessom<i32> = [-4, -1, 2, 8].into_iter().collect();
    /// assert_eq!(ids.partition_point(|id| *id < 0), 2);
    /// ```
    #[must_use]
    #[inline]
    pub fn partition_point<P>(&self, mut pred: P) -> usize
    where
        P: FnMut(&T) -> bool,
    {
        self.0
            .partition_point(|form| pred(&T::from_unaligned(*form)))
    }
}

// SAFETY: `repr(transparent)` over `[T::ULE]`, whose `VarULE` impl this
// repeats: alignment 1, no padding, same address and length.
unsafe impl<T: AsULE + 'static> VarULE for TessomSlice<T> {
    const LAYOUT: &'static str = crate::__tessom_layout!("[", <T as AsULE>::LAYOUT, "]");

    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        crate::ule::validate_forms::<T, Self>(bytes)
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: forwarded to the caller.
        Self::from_ule_slice(unsafe { T::ULE::slice_from_bytes_unchecked(bytes) })
    }
}

impl<T: AsULE + fmt::Debug> fmt::Debug for TessomSlice<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list().entries(self.iter()).finish()
    }
}

impl<T: AsULE + PartialEq> PartialEq for TessomSlice<T> {
    fn eq(&self, other: &Self) -> bool {
        self.len() == other.len() && self.iter().eq(other.iter())
    }
}

impl<T: AsULE + Eq> Eq for TessomSlice<T> {}

impl<T: AsULE + PartialOrd> PartialOrd for TessomSlice<T> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        self.iter().partial_cmp(other.iter())
    }
}

impl<T: AsULE + Ord> Ord for TessomSlice<T> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.iter().cmp(other.iter())
    }
}

impl<T: AsULE + Hash> Hash for TessomSlice<T> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.len().hash(state);
        for value in self.iter() {
            value.hash(state);
        }
    }
}

enum Inner<'a, U> {
    Borrowed(&'a [U]),
    Owned(Vec<U>),
}

/// A sequence of values of type `T`, borrowed from validated bytes or owned.
///
/// Its bytes are those of [`TessomSlice`], which it dereferences to.
///
/// ```
/// use tessom::Tessom;
/// let numbers: Tessom<u16> = [1, 2, 0x0304].into_iter().collect();
/// assert_eq!(numbers.as_bytes(), &[1, 0, 2, 0, 4, 3]);
/// let view = Tessom::<u16>::try_from_bytes(numbers.as_bytes()).unwrap();
/// assert_eq!(view.get(2), Some(0x0304));
/// ```
pub struct Tessom<'a, T: AsULE> {
    inner: Inner<'a, T::ULE>,
}

impl<'a, T: AsULE> Tessom<'a, T> {
    /// The empty sequence.
    #[must_use]
    #[inline]
    pub fn new() -> Self {
        Self::from_ule_slice(&[])
    }

    /// Borrows unaligned forms.
    #[must_use]
    #[inline]
    pub fn from_ule_slice(slice: &'a [T::ULE]) -> Self {
        Tessom {
            inner: Inner::Borrowed(slice),
        }
    }

    /// Takes over unaligned forms.
    #[must_use]
    #[inline]
    pub fn from_ule_vec(vec: Vec<T::ULE>) -> Self {
        Tessom {
            inner: Inner::Owned(vec),
        }
    }

    /// Validates `bytes` and borrows them.
    ///
    /// # Errors
    ///
    /// When the length is not a whole number of values, or a value's bytes
    /// are not valid for `T::ULE`: the error names the first value refused.
    #[inline]
    pub fn try_from_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        crate::ule::validate_forms::<T, TessomSlice<T>>(bytes)?;
        // SAFETY: just validated.
        Ok(Self::from_ule_slice(unsafe {
            T::ULE::slice_from_bytes_unchecked(bytes)
        }))
    }

    /// The slice this dereferences to.
    #[must_use]
    #[inline]
    pub fn as_slice(&self) -> &TessomSlice<T> {
        TessomSlice::from_ule_slice(match &self.inner {
            Inner::Borrowed(slice) => slice,
            Inner::Owned(vec) => vec,
        })
    }

    /// Whether the values are borrowed rather than owned.
    #[must_use]
    #[inline]
    pub fn is_borrowed(&self) -> bool {
        matches!(self.inner, Inner::Borrowed(_))
    }

    /// Copies borrowed values so that the result outlives them.
    #[must_use]
    pub fn into_owned(self) -> Tessom<'static, T> {
        Tessom::from_ule_vec(match self.inner {
            Inner::Borrowed(slice) => slice.to_vec(),
            Inner::Owned(vec) => vec,
        })
    }
}

impl<T: AsULE> Deref for Tessom<'_, T> {
    type Target = TessomSlice<T>;
    #[inline]
    fn deref(&self) -> &TessomSlice<T> {
        self.as_slice()
    }
}

impl<T: AsULE> Default for Tessom<'_, T> {
    fn default() -> Self {
        Self::new()
    }
}

impl<T: AsULE> Clone for Tessom<'_, T> {
    fn clone(&self) -> Self {
        Tessom {
            inner: match &self.inner {
                Inner::Borrowed(slice) => Inner::Borrowed(slice),
                Inner::Owned(vec) => Inner::Owned(vec.clone()),
            },
        }
    }
}

impl<T: AsULE> FromIterator<T> for Tessom<'_, T> {
    fn from_iter<I: IntoIterator<Item = T>>(iter: I) -> Self {
        Self::from_ule_vec(iter.into_iter().map(T::to_unaligned).collect())
    }
}

impl<T: AsULE> From<&[T]> for Tessom<'_, T> {
    fn from(values: &[T]) -> Self {
        values.iter().copied().collect()
    }
}

impl<T: AsULE> From<Vec<T>> for Tessom<'_, T> {
    fn from(values: Vec<T>) -> Self {
        values.into_iter().collect()
    }
}

impl<'a, T: AsULE> From<&'a TessomSlice<T>> for Tessom<'a, T> {
    fn from(slice: &'a TessomSlice<T>) -> Self {
        Self::from_ule_slice(slice.as_ule_slice())
    }
}

impl<T: AsULE + fmt::Debug> fmt::Debug for Tessom<'_, T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.as_slice().fmt(f)
    }
}

impl<'b, T: AsULE + PartialEq> PartialEq<Tessom<'b, T>> for Tessom<'_, T> {
    fn eq(&self, other: &Tessom<'b, T>) -> bool {
        self.as_slice() == other.as_slice()
    }
}

impl<T: AsULE + Eq> Eq for Tessom<'_, T> {}

impl<'b, T: AsULE + PartialOrd> PartialOrd<Tessom<'b, T>> for Tessom<'_, T> {
    fn partial_cmp(&self, other: &Tessom<'b, T>) -> Option<Ordering> {
        self.as_slice().partial_cmp(other.as_slice())
    }
}

impl<T: AsULE + Ord> Ord for Tessom<'_, T> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.as_slice().cmp(other.as_slice())
    }
}

impl<T: AsULE + Hash> Hash for Tessom<'_, T> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.as_slice().hash(state)
    }
}

mod sealed {
    pub trait Sealed {}
}

/// A position or a range of positions in a [`TessomSlice`], for
/// [`TessomSlice::get`]: a `usize` gives the value there, decoded, a range
/// (`a..b`, `a..=b`, `a..`, `..b`, `..=b`, `..`, or a pair of
/// [`Bound`](core::ops::Bound)s) the slice of the values in it.
///
/// Implemented for those types only.
pub trait TessomIndex<T: AsULE>: sealed::Sealed {
    /// What the position stands for.
    type Output<'a>
    where
        T: 'a;

    /// What the position stands for in `slice`, or `None` if it is past
    /// the end.
    fn get(self, slice: &TessomSlice<T>) -> Option<Self::Output<'_>>;
}

impl sealed::Sealed for usize {}

impl<T: AsULE> TessomIndex<T> for usize {
    type Output<'a>
        = T
    where
        T: 'a;

    #[inline]
    fn get(self, slice: &TessomSlice<T>) -> Option<T> {
        slice.0.get(self).copied().map(T::from_unaligned)
    }
}

macro_rules! range_index {
    ($($range:ty),*) => {$(
        impl sealed::Sealed for $range {}

        impl<T: AsULE> TessomIndex<T> for $range {
            type Output<'a> = &'a TessomSlice<T> where T: 'a;

            #[inline]
            fn get(self, slice: &TessomSlice<T>) -> Option<&TessomSlice<T>> {
                slice.0.get(self).map(TessomSlice::from_ule_slice)
            }
        }
    )*};
}

range_index!(
    core::ops::Range<usize>,
    core::ops::RangeInclusive<usize>,
    core::ops::RangeFrom<usize>,
    core::ops::RangeTo<usize>,
    core::ops::RangeToInclusive<usize>,
    core::ops::RangeFull,
    (core::ops::Bound<usize>, core::ops::Bound<usize>)
);

/// The values of a [`TessomSlice`], decoded one by one, in order: what its
/// `iter` returns.
///
/// ```
/// use tessom::Tessom;
///
/// let ids: Tessom<u32> = [3, 5, 8, 13].into_iter().collect();
/// let mut iter = ids.iter();
/// assert_eq!(iter.nth(1), Some(5));
/// assert_eq!(iter.next_back(), Some(13));
/// assert_eq!(iter.len(), 1);
/// assert_eq!(iter.as_slice().to_vec(), [8]);
/// ```
#[must_use = "iterators are lazy and do nothing unless consumed"]
pub struct TessomIter<'a, T: AsULE> {
    forms: core::slice::Iter<'a, T::ULE>,
}

impl<'a, T: AsULE> TessomIter<'a, T> {
    /// The values still to come.
    #[must_use]
    #[inline]
    pub fn as_slice(&self) -> &'a TessomSlice<T> {
        TessomSlice::from_ule_slice(self.forms.as_slice())
    }
}

impl<T: AsULE> Clone for TessomIter<'_, T> {
    fn clone(&self) -> Self {
        TessomIter {
            forms: self.forms.clone(),
        }
    }
}

impl<T: AsULE> Iterator for TessomIter<'_, T> {
    type Item = T;

    #[inline]
    fn next(&mut self) -> Option<T> {
        self.forms.next().copied().map(T::from_unaligned)
    }

    #[inline]
    fn size_hint(&self) -> (usize, Option<usize>) {
        self.forms.size_hint()
    }

    #[inline]
    fn count(self) -> usize {
        self.forms.len()
    }

    #[inline]
    fn last(mut self) -> Option<T> {
        self.next_back()
    }

    /// Skips `n` values in one step, decoding only the one returned.
    #[inline]
    fn nth(&mut self, n: usize) -> Option<T> {
        self.forms.nth(n).copied().map(T::from_unaligned)
    }
}

impl<T: AsULE> DoubleEndedIterator for TessomIter<'_, T> {
    #[inline]
    fn next_back(&mut self) -> Option<T> {
        self.forms.next_back().copied().map(T::from_unaligned)
    }

    #[inline]
    fn nth_back(&mut self, n: usize) -> Option<T> {
        self.forms.nth_back(n).copied().map(T::from_unaligned)
    }
}

impl<T: AsULE> ExactSizeIterator for TessomIter<'_, T> {
    #[inline]
    fn len(&self) -> usize {
        self.forms.len()
    }
}

impl<T: AsULE> FusedIterator for TessomIter<'_, T> {}

impl<T: AsULE + fmt::Debug> fmt::Debug for TessomIter<'_, T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_tuple("TessomIter").field(&self.as_slice()).finish()
    }
}

impl<'a, T: AsULE> IntoIterator for &'a TessomSlice<T> {
    type Item = T;
    type IntoIter = TessomIter<'a, T>;
    #[inline]
    fn into_iter(self) -> TessomIter<'a, T> {
        self.iter()
    }
}

impl<'a, T: AsULE> IntoIterator for &'a Tessom<'_, T> {
    type Item = T;
    type IntoIter = TessomIter<'a, T>;
    #[inline]
    fn into_iter(self) -> TessomIter<'a, T> {
        self.iter()
    }
}

/// # Editing
///
/// An owned `Tessom` is a vector of unaligned forms, edited as a [`Vec`]
/// is, at the same costs. The first edit of a borrowed one copies its
/// values into an owned vector (time in proportion to its length, once).
///
/// ```
/// use tessom::Tessom;
///
/// let mut ids: Tessom<u32> = [5, 8].into_iter().collect();
/// ids.push(13);
/// ids.insert(0, 3);
/// assert_eq!(ids.remove(1), 5);
/// assert_eq!(ids.replace(0, 2), 3);
/// ids.extend([21, 34]);
/// ids.retain(|id| id % 2 == 0);
/// assert_eq!(ids, [2, 8, 34]);
/// ```
impl<T: AsULE> Tessom<'_, T> {
    /// The owned forms, copied first if they are borrowed.
    fn to_mut(&mut self) -> &mut Vec<T::ULE> {
        if let Inner::Borrowed(slice) = self.inner {
            self.inner = Inner::Owned(slice.to_vec());
        }
        match &mut self.inner {
            Inner::Owned(vec) => vec,
            Inner::Borrowed(_) => unreachable!(),
        }
    }

    /// Appends `value`, as [`Vec::push`]: amortized constant time.
    pub fn push(&mut self, value: T) {
        self.to_mut().push(value.to_unaligned());
    }

    /// Removes the last value and returns it, or `None` if there are none,
    /// as [`Vec::pop`]: constant time.
    pub fn pop(&mut self) -> Option<T> {
        self.to_mut().pop().map(T::from_unaligned)
    }

    /// Inserts `value` at position `index`, moving the values after it up
    /// by one, as [`Vec::insert`]: time in proportion to the values moved.
    ///
    /// # Panics
    ///
    /// If `index > len`.
    #[track_caller]
    pub fn insert(&mut self, index: usize, value: T) {
        let len = self.len();
        assert!(
            index <= len,
            "tessom: insertion index (is {index}) should be <= len (is {len})"
        );
        self.to_mut().insert(index, value.to_unaligned());
    }

    /// Removes the value at position `index` and returns it, moving the
    /// values after it down by one, as [`Vec::remove`]: time in proportion
    /// to the values moved.
    ///
    /// # Panics
    ///
    /// If `index >= len`.
    #[track_caller]
    pub fn remove(&mut self, index: usize) -> T {
        let len = self.len();
        assert!(
            index < len,
            "tessom: removal index (is {index}) should be < len (is {len})"
        );
        T::from_unaligned(self.to_mut().remove(index))
    }

    /// Replaces the value at position `index` with `value`: constant time.
    ///
    /// # Panics
    ///
    /// If `index >= len`.
    #[track_caller]
    pub fn set(&mut self, index: usize, value: T) {
        self.replace(index, value);
    }

    /// Replaces the value at position `index` with `value` and returns the
    /// value it replaced: constant time.
    ///
    /// # Panics
    ///
    /// If `index >= len`.
    #[track_caller]
    pub fn replace(&mut self, index: usize, value: T) -> T {
        let len = self.len();
        assert!(
            index < len,
            "tessom: index out of bounds: the len is {len} but the index is {index}"
        );
        let form = &mut self.to_mut()[index];
        T::from_unaligned(core::mem::replace(form, value.to_unaligned()))
    }

    /// Keeps the first `len` values and drops the rest, as
    /// [`Vec::truncate`]; does nothing if there are no more than `len`.
    /// Constant time for a borrowed sequence, which it borrows less of.
    pub fn truncate(&mut self, len: usize) {
        match &mut self.inner {
            Inner::Borrowed(slice) => *slice = &slice[..len.min(slice.len())],
            Inner::Owned(vec) => vec.truncate(len),
        }
    }

    /// Removes all values; keeps the allocation of an owned sequence.
    pub fn clear(&mut self) {
        self.truncate(0);
    }

    /// Keeps only the values for which `keep` returns true, in order, as
    /// [`Vec::retain`]: time in proportion to the length.
    pub fn retain<P: FnMut(&T) -> bool>(&mut self, mut keep: P) {
        self.to_mut().retain(|form| keep(&T::from_unaligned(*form)));
    }
}

impl<T: AsULE> Extend<T> for Tessom<'_, T> {
    /// Appends the values of `iter`, as [`Vec::extend`].
    fn extend<I: IntoIterator<Item = T>>(&mut self, iter: I) {
        self.to_mut().extend(iter.into_iter().map(T::to_unaligned));
    }
}

impl<'v, T: AsULE + 'v> Extend<&'v T> for Tessom<'_, T> {
    /// Appends the values of `iter`, as [`Vec::extend`].
    fn extend<I: IntoIterator<Item = &'v T>>(&mut self, iter: I) {
        self.extend(iter.into_iter().copied());
    }
}

/// Equality with std's sequences of values that `T` compares with, value
/// by value.
macro_rules! eq_with_std {
    ($([$($lt:lifetime),*] $ours:ty;)*) => {$(
        impl<$($lt,)* T: AsULE + PartialEq<U>, U> PartialEq<[U]> for $ours {
            fn eq(&self, other: &[U]) -> bool {
                self.len() == other.len() && self.iter().zip(other).all(|(a, b)| a == *b)
            }
        }

        impl<$($lt,)* T: AsULE + PartialEq<U>, U> PartialEq<&[U]> for $ours {
            fn eq(&self, other: &&[U]) -> bool {
                *self == **other
            }
        }

        impl<$($lt,)* T: AsULE + PartialEq<U>, U> PartialEq<Vec<U>> for $ours {
            fn eq(&self, other: &Vec<U>) -> bool {
                *self == **other
            }
        }

        impl<$($lt,)* T: AsULE + PartialEq<U>, U, const N: usize> PartialEq<[U; N]> for $ours {
            fn eq(&self, other: &[U; N]) -> bool {
                *self == other[..]
            }
        }
    )*};
}

eq_with_std! {
    [] TessomSlice<T>;
    ['a] Tessom<'a, T>;
}

impl<T: AsULE + PartialEq<U>, U> PartialEq<Vec<U>> for &TessomSlice<T> {
    fn eq(&self, other: &Vec<U>) -> bool {
        **self == **other
    }
}

impl<T: AsULE + PartialEq<U>, U, const N: usize> PartialEq<[U; N]> for &TessomSlice<T> {
    fn eq(&self, other: &[U; N]) -> bool {
        **self == other[..]
    }
}

impl<T: AsULE> Borrow<TessomSlice<T>> for Tessom<'_, T> {
    fn borrow(&self) -> &TessomSlice<T> {
        self.as_slice()
    }
}

impl<T: AsULE> ToOwned for TessomSlice<T> {
    type Owned = Tessom<'static, T>;

    /// Copies the values into an owned container.
    fn to_owned(&self) -> Tessom<'static, T> {
        Tessom::from_ule_vec(self.0.to_vec())
    }
}

impl<T: AsULE + 'static> Clone for Box<TessomSlice<T>> {
    fn clone(&self) -> Self {
        crate::ule::VarULE::to_boxed(&**self)
    }
}

/// Copies the values into a box, as `Box<[T]>: From<&[T]>`.
impl<T: AsULE + 'static> From<&TessomSlice<T>> for Box<TessomSlice<T>> {
    fn from(slice: &TessomSlice<T>) -> Self {
        crate::ule::VarULE::to_boxed(slice)
    }
}

impl<'a, T: AsULE> TryFrom<&'a [u8]> for &'a TessomSlice<T> {
    type Error = UleError;

    /// Validates `bytes` and views them, as [`Tessom::try_from_bytes`].
    ///
    /// # Errors
    ///
    /// When the length is not a whole number of values, or a value's bytes
    /// are not valid for `T::ULE`.
    fn try_from(bytes: &'a [u8]) -> Result<Self, UleError> {
        T::ULE::parse_bytes_to_slice(bytes).map(TessomSlice::from_ule_slice)
    }
}

impl<T: AsULE> AsRef<[u8]> for TessomSlice<T> {
    /// The bytes: each value's unaligned form in order.
    fn as_ref(&self) -> &[u8] {
        self.as_bytes()
    }
}

impl<T: AsULE> AsRef<[u8]> for Tessom<'_, T> {
    /// The bytes: each value's unaligned form in order.
    fn as_ref(&self) -> &[u8] {
        self.as_bytes()
    }
}

impl<T: AsULE> AsRef<TessomSlice<T>> for Tessom<'_, T> {
    fn as_ref(&self) -> &TessomSlice<T> {
        self.as_slice()
    }
}

crate::ule::encode_as_bytes! {
    impl[T: AsULE + 'static] TessomSlice<T>, for Tessom<'_, T>, |v| v.as_bytes();
}

// SAFETY: each value's unaligned form, back to back, is what
// `TessomSlice<T>` validates; both methods produce exactly that.
unsafe impl<T: AsULE + 'static> EncodeAsVarULE<TessomSlice<T>> for [T] {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        let unaligned: Vec<T::ULE> = self.iter().map(|v| v.to_unaligned()).collect();
        cb(&[T::ULE::slice_as_bytes(&unaligned)])
    }
    #[track_caller]
    fn encode_var_ule_len(&self) -> usize {
        self.len()
            .checked_mul(core::mem::size_of::<T::ULE>())
            .expect("tessom: encoded length overflows usize")
    }
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        let size = core::mem::size_of::<T::ULE>();
        debug_assert_eq!(dst.len(), self.len() * size);
        for (value, out) in self.iter().zip(dst.chunks_exact_mut(size)) {
            out.copy_from_slice(T::ULE::slice_as_bytes(&[value.to_unaligned()]));
        }
    }
    // One value's unaligned form per chunk; a `dst` of another length than
    // the values' gets zeroes in what they leave, so it is all written.
    fn encode_var_ule_write_uninit(&self, dst: &mut [core::mem::MaybeUninit<u8>]) {
        let size = core::mem::size_of::<T::ULE>();
        debug_assert_eq!(dst.len(), self.len() * size);
        let mut written = 0;
        for (value, out) in self.iter().zip(dst.chunks_exact_mut(size)) {
            crate::ule::copy_to_uninit(out, T::ULE::slice_as_bytes(&[value.to_unaligned()]));
            written += size;
        }
        dst[written..].fill(core::mem::MaybeUninit::new(0));
    }
}

// SAFETY: delegates to the impl for `[T]`.
unsafe impl<T: AsULE + 'static> EncodeAsVarULE<TessomSlice<T>> for Vec<T> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        <[T] as EncodeAsVarULE<TessomSlice<T>>>::encode_var_ule_as_slices(self, cb)
    }
    fn encode_var_ule_len(&self) -> usize {
        <[T] as EncodeAsVarULE<TessomSlice<T>>>::encode_var_ule_len(self)
    }
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        <[T] as EncodeAsVarULE<TessomSlice<T>>>::encode_var_ule_write(self, dst)
    }
    fn encode_var_ule_write_uninit(&self, dst: &mut [core::mem::MaybeUninit<u8>]) {
        <[T] as EncodeAsVarULE<TessomSlice<T>>>::encode_var_ule_write_uninit(self, dst)
    }
}

impl<'a, T: AsULE> TessomFrom<'a, TessomSlice<T>> for Tessom<'a, T> {
    #[inline]
    fn tessom_from(other: &'a TessomSlice<T>) -> Self {
        Tessom::from_ule_slice(other.as_ule_slice())
    }
}
