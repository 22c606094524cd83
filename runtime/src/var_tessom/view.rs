//! Borrowed runs of a variable-width sequence, and its iterator.

use core::cmp::Ordering;
use core::fmt;
use core::iter::FusedIterator;
use core::marker::PhantomData;
use core::ops::{self, Bound, RangeBounds};

use super::{search, VarTessomSlice};
use crate::ule::VarULE;
use crate::vecs::{read_entry_at, write_entry_at, Index16, VarTessomFormat};

/// Consecutive values of a [`VarTessomSlice`], viewed in place: what
/// [`get`](VarTessomSlice::get) with a range, [`split_at`](VarTessomSlice::split_at)
/// and [`split_first`](VarTessomSlice::split_first) return, as a slice of a
/// slice is for `[T]`.
///
/// A view copies nothing and allocates nothing: it is the run of index
/// entries of its values, the data they lie in and where the first one
/// starts (five words), and has the same read methods as the slice. Its values are not a [`VarTessomSlice`] of their own (those
/// start with their own index), so to store them, encode them again:
/// `VarTessom::from(view)`.
///
/// ```
/// use tessom::VarTessom;
///
/// let names: VarTessom<str> = ["ash", "elm", "fir", "oak"].into_iter().collect();
/// let middle = names.get(1..3).unwrap();
/// assert_eq!(middle, ["elm", "fir"]);
/// assert_eq!((middle.first(), middle.last()), (Some("elm"), Some("fir")));
///
/// let (head, rest) = names.split_first().unwrap();
/// assert_eq!((head, rest.len()), ("ash", 3));
/// let (left, right) = names.split_at(1);
/// assert_eq!((&left[0], &right[2]), ("ash", "oak"));
/// assert_eq!(right.binary_search("fir"), Ok(1));
/// ```
pub struct VarTessomView<'a, T: ?Sized, F = Index16> {
    /// The ends of the values in view, `F::INDEX_WIDTH` bytes each.
    ends: &'a [u8],
    /// Where the first value starts in `data`.
    start: usize,
    /// The data of the sequence the view was taken from.
    data: &'a [u8],
    values: PhantomData<(&'a T, F)>,
}

impl<T: ?Sized, F> Clone for VarTessomView<'_, T, F> {
    fn clone(&self) -> Self {
        *self
    }
}

impl<T: ?Sized, F> Copy for VarTessomView<'_, T, F> {}

impl<'a, T: VarULE + ?Sized, F: VarTessomFormat> VarTessomView<'a, T, F> {
    /// The view of all of a validated sequence.
    ///
    /// # Safety
    ///
    /// `ends` and `data` are the ends and the data of a valid
    /// `VarTessomSlice<T, F>`.
    #[inline]
    pub(super) unsafe fn whole(ends: &'a [u8], data: &'a [u8]) -> Self {
        VarTessomView {
            ends,
            start: 0,
            data,
            values: PhantomData,
        }
    }

    /// Itself, for the code that treats views and slices alike.
    #[inline]
    pub(super) fn as_view(&self) -> Self {
        *self
    }

    /// The empty view.
    #[must_use]
    #[inline]
    pub fn new_empty() -> Self {
        VarTessomView {
            ends: &[],
            start: 0,
            data: &[],
            values: PhantomData,
        }
    }

    /// End of value `i`, unchecked.
    ///
    /// # Safety
    ///
    /// `i < self.len()`.
    #[inline(always)]
    unsafe fn end(&self, i: usize) -> usize {
        // SAFETY: the view has `len` entries, and `i < len` (caller).
        unsafe { read_entry_at::<F>(self.ends, i) }
    }

    /// Start of value `i`, unchecked.
    ///
    /// # Safety
    ///
    /// `i <= self.len()`.
    #[inline(always)]
    unsafe fn start_of(&self, i: usize) -> usize {
        if i == 0 {
            self.start
        } else {
            // SAFETY: `i - 1 < len` (caller).
            unsafe { self.end(i - 1) }
        }
    }

    /// Value `i`, unchecked.
    ///
    /// # Safety
    ///
    /// `i < self.len()`.
    #[inline(always)]
    unsafe fn value(&self, i: usize) -> &'a T {
        // SAFETY: `i < len` (caller); the ends of a view are ordered, within
        // the data and bound values that were validated.
        unsafe {
            let bytes = self.data.get_unchecked(self.start_of(i)..self.end(i));
            T::from_bytes_unchecked(bytes)
        }
    }

    /// Values `range`, unchecked.
    ///
    /// # Safety
    ///
    /// `range.start <= range.end <= self.len()`.
    #[inline]
    unsafe fn run(&self, range: ops::Range<usize>) -> Self {
        let width = F::INDEX_WIDTH;
        VarTessomView {
            // SAFETY: within the `len` entries (caller).
            ends: unsafe {
                self.ends
                    .get_unchecked(range.start * width..range.end * width)
            },
            // SAFETY: `range.start <= len` (caller).
            start: unsafe { self.start_of(range.start) },
            data: self.data,
            values: PhantomData,
        }
    }

    /// Number of values.
    #[must_use]
    #[inline]
    pub fn len(&self) -> usize {
        self.ends.len() / F::INDEX_WIDTH
    }

    /// Whether there are no values.
    #[must_use]
    #[inline]
    pub fn is_empty(&self) -> bool {
        self.ends.is_empty()
    }

    /// Value `index`, or the view of the values in a range of positions;
    /// `None` past the end, as [`slice::get`].
    #[must_use]
    #[inline]
    pub fn get<I: VarTessomIndex<T, F>>(&self, index: I) -> Option<I::Output<'a>> {
        index.get(*self)
    }

    /// The first value, or `None` if there are none.
    #[must_use]
    #[inline]
    pub fn first(&self) -> Option<&'a T> {
        self.get(0)
    }

    /// The last value, or `None` if there are none.
    #[must_use]
    #[inline]
    pub fn last(&self) -> Option<&'a T> {
        self.len().checked_sub(1).and_then(|i| self.get(i))
    }

    /// The first value and the view of the others, or `None` if there are
    /// none.
    #[must_use]
    #[inline]
    pub fn split_first(&self) -> Option<(&'a T, Self)> {
        let len = self.len();
        // SAFETY: `0 < 1 <= len`.
        (len > 0).then(|| unsafe { (self.value(0), self.run(1..len)) })
    }

    /// The last value and the view of the others, or `None` if there are
    /// none.
    #[must_use]
    #[inline]
    pub fn split_last(&self) -> Option<(&'a T, Self)> {
        let last = self.len().checked_sub(1)?;
        // SAFETY: `last < len`.
        Some(unsafe { (self.value(last), self.run(0..last)) })
    }

    /// The views of the values before `mid` and from `mid` on, or `None` if
    /// `mid > len`, as [`slice::split_at_checked`].
    #[must_use]
    #[inline]
    pub fn split_at_checked(&self, mid: usize) -> Option<(Self, Self)> {
        let len = self.len();
        // SAFETY: `mid <= len`.
        (mid <= len).then(|| unsafe { (self.run(0..mid), self.run(mid..len)) })
    }

    /// The views of the values before `mid` and from `mid` on, as
    /// [`slice::split_at`].
    ///
    /// # Panics
    ///
    /// If `mid > len`.
    #[must_use]
    #[inline]
    #[track_caller]
    pub fn split_at(&self, mid: usize) -> (Self, Self) {
        match self.split_at_checked(mid) {
            Some(halves) => halves,
            None => split_panic(mid, self.len()),
        }
    }

    /// The values in order.
    #[inline]
    pub fn iter(&self) -> VarTessomIter<'a, T, F> {
        VarTessomIter {
            ends: self.ends,
            data: self.data,
            front: 0,
            back: self.len(),
            front_start: self.start,
            // SAFETY: `len - 1 < len`; an empty view has no end to read.
            back_end: match self.len() {
                0 => self.start,
                len => unsafe { self.end(len - 1) },
            },
            values: PhantomData,
        }
    }

    /// Whether a value equals `x`, as [`slice::contains`].
    #[must_use]
    #[inline]
    pub fn contains(&self, x: &T) -> bool
    where
        T: PartialEq,
    {
        self.iter().any(|value| value == x)
    }

    /// Searches values sorted in ascending order for `x`, as
    /// [`slice::binary_search`] does: `Ok` with the position of a match
    /// (any one of several), or `Err` with the position where `x` would be
    /// inserted to keep the order.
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

    /// Binary search with a comparator, as [`slice::binary_search_by`].
    ///
    /// # Errors
    ///
    /// `Err` with the position where a value the comparator calls equal
    /// would be inserted to keep the order, when there is none.
    #[inline]
    pub fn binary_search_by<C>(&self, mut f: C) -> Result<usize, usize>
    where
        C: FnMut(&'a T) -> Ordering,
    {
        // SAFETY: `search` asks only for positions below `len`.
        search(self.len(), |i| f(unsafe { self.value(i) }))
    }

    /// Binary search for the key `b` that `f` extracts from each value, as
    /// [`slice::binary_search_by_key`]; the values must be sorted by it.
    ///
    /// # Errors
    ///
    /// `Err` with the position where a value of key `b` would be inserted
    /// to keep the order, when there is none.
    #[inline]
    pub fn binary_search_by_key<B, K>(&self, b: &B, mut f: K) -> Result<usize, usize>
    where
        B: Ord,
        K: FnMut(&'a T) -> B,
    {
        self.binary_search_by(|value| f(value).cmp(b))
    }

    /// The position of the first value for which `pred` is false, in values
    /// for which it is true first and false after, as
    /// [`slice::partition_point`].
    #[must_use]
    #[inline]
    pub fn partition_point<P>(&self, mut pred: P) -> usize
    where
        P: FnMut(&'a T) -> bool,
    {
        let found = self.binary_search_by(|value| {
            if pred(value) {
                Ordering::Less
            } else {
                Ordering::Greater
            }
        });
        match found {
            Ok(at) | Err(at) => at,
        }
    }

    /// The bytes of the values in view, back to back: a run of the data of
    /// the sequence the view was taken from, without the index.
    #[must_use]
    #[inline]
    pub fn data_bytes(&self) -> &'a [u8] {
        // SAFETY: `len <= len`; the ends of a view are ordered and within
        // the data.
        unsafe {
            let end = self.start_of(self.len());
            self.data.get_unchecked(self.start..end)
        }
    }
}

#[cold]
#[track_caller]
fn split_panic(mid: usize, len: usize) -> ! {
    panic!("tessom: split position (is {mid}) should be <= len (is {len})")
}

#[cold]
#[track_caller]
pub(super) fn index_panic(index: usize, len: usize) -> ! {
    panic!("tessom: index out of bounds: the len is {len} but the index is {index}")
}

impl<'a, T: VarULE + ?Sized, F: VarTessomFormat> ops::Index<usize> for VarTessomView<'a, T, F> {
    type Output = T;

    /// Value `index`.
    ///
    /// # Panics
    ///
    /// If `index >= len`.
    #[inline]
    #[track_caller]
    fn index(&self, index: usize) -> &T {
        match self.get(index) {
            Some(value) => value,
            None => index_panic(index, self.len()),
        }
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTessomFormat> IntoIterator for VarTessomView<'a, T, F> {
    type Item = &'a T;
    type IntoIter = VarTessomIter<'a, T, F>;
    #[inline]
    fn into_iter(self) -> VarTessomIter<'a, T, F> {
        self.iter()
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTessomFormat> IntoIterator for &VarTessomView<'a, T, F> {
    type Item = &'a T;
    type IntoIter = VarTessomIter<'a, T, F>;
    #[inline]
    fn into_iter(self) -> VarTessomIter<'a, T, F> {
        self.iter()
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> Default for VarTessomView<'_, T, F> {
    fn default() -> Self {
        Self::new_empty()
    }
}

impl<T: VarULE + ?Sized + fmt::Debug, F: VarTessomFormat> fmt::Debug for VarTessomView<'_, T, F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list().entries(self.iter()).finish()
    }
}

impl<'a, 'b, T, F> PartialEq<VarTessomView<'b, T, F>> for VarTessomView<'a, T, F>
where
    T: VarULE + ?Sized + PartialEq,
    F: VarTessomFormat,
{
    fn eq(&self, other: &VarTessomView<'b, T, F>) -> bool {
        self.len() == other.len() && self.iter().eq(other.iter())
    }
}

impl<T: VarULE + ?Sized + Eq, F: VarTessomFormat> Eq for VarTessomView<'_, T, F> {}

impl<T, F> PartialEq<VarTessomSlice<T, F>> for VarTessomView<'_, T, F>
where
    T: VarULE + ?Sized + PartialEq,
    F: VarTessomFormat,
{
    fn eq(&self, other: &VarTessomSlice<T, F>) -> bool {
        *self == other.as_view()
    }
}

impl<T, F> PartialEq<VarTessomView<'_, T, F>> for VarTessomSlice<T, F>
where
    T: VarULE + ?Sized + PartialEq,
    F: VarTessomFormat,
{
    fn eq(&self, other: &VarTessomView<'_, T, F>) -> bool {
        self.as_view() == *other
    }
}

impl<T: VarULE + ?Sized + PartialOrd, F: VarTessomFormat> PartialOrd for VarTessomView<'_, T, F> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        self.iter().partial_cmp(other.iter())
    }
}

impl<T: VarULE + ?Sized + Ord, F: VarTessomFormat> Ord for VarTessomView<'_, T, F> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.iter().cmp(other.iter())
    }
}

impl<T: VarULE + ?Sized + core::hash::Hash, F: VarTessomFormat> core::hash::Hash
    for VarTessomView<'_, T, F>
{
    /// Hashes as the [`VarTessomSlice`] of the same values does.
    fn hash<H: core::hash::Hasher>(&self, state: &mut H) {
        self.len().hash(state);
        for value in self.iter() {
            value.hash(state);
        }
    }
}

mod sealed {
    pub trait Sealed {}
}

/// A position or a range of positions in a variable-width sequence, for
/// [`VarTessomSlice::get`] and [`VarTessomView::get`]: a `usize` gives a
/// value, a range (`a..b`, `a..=b`, `a..`, `..b`, `..=b`, `..`, or a pair
/// of [`Bound`]s) a [`VarTessomView`] of the values in it.
///
/// Implemented for those types only.
pub trait VarTessomIndex<T: VarULE + ?Sized, F: VarTessomFormat>: sealed::Sealed {
    /// What the position stands for.
    type Output<'a>
    where
        T: 'a,
        F: 'a;

    /// What the position stands for in `view`, or `None` if it is past the
    /// end.
    fn get(self, view: VarTessomView<'_, T, F>) -> Option<Self::Output<'_>>;
}

impl sealed::Sealed for usize {}

impl<T: VarULE + ?Sized, F: VarTessomFormat> VarTessomIndex<T, F> for usize {
    type Output<'a>
        = &'a T
    where
        T: 'a,
        F: 'a;

    #[inline]
    fn get(self, view: VarTessomView<'_, T, F>) -> Option<&T> {
        // SAFETY: `self < len`.
        (self < view.len()).then(|| unsafe { view.value(self) })
    }
}

/// The positions `start..end` that `range` stands for in `len` values, if
/// they are all there.
#[inline]
fn positions(range: impl RangeBounds<usize>, len: usize) -> Option<ops::Range<usize>> {
    let start = match range.start_bound() {
        Bound::Included(&i) => i,
        Bound::Excluded(&i) => i.checked_add(1)?,
        Bound::Unbounded => 0,
    };
    let end = match range.end_bound() {
        Bound::Included(&i) => i.checked_add(1)?,
        Bound::Excluded(&i) => i,
        Bound::Unbounded => len,
    };
    (start <= end && end <= len).then_some(start..end)
}

macro_rules! range_index {
    ($($range:ty),*) => {$(
        impl sealed::Sealed for $range {}

        impl<T: VarULE + ?Sized, F: VarTessomFormat> VarTessomIndex<T, F> for $range {
            type Output<'a> = VarTessomView<'a, T, F> where T: 'a, F: 'a;

            #[inline]
            fn get(self, view: VarTessomView<'_, T, F>) -> Option<VarTessomView<'_, T, F>> {
                let range = positions(self, view.len())?;
                // SAFETY: `start <= end <= len`.
                Some(unsafe { view.run(range) })
            }
        }
    )*};
}

range_index!(
    ops::Range<usize>,
    ops::RangeInclusive<usize>,
    ops::RangeFrom<usize>,
    ops::RangeTo<usize>,
    ops::RangeToInclusive<usize>,
    ops::RangeFull,
    (Bound<usize>, Bound<usize>)
);

/// The values of a [`VarTessomSlice`] or a [`VarTessomView`], in order:
/// what their `iter` returns.
///
/// Each end keeps the offset where its next value starts (or ends), so a
/// step reads one index entry rather than the two that bound a value, and
/// [`nth`](Iterator::nth) skips in one step. What is left is a view
/// ([`as_view`](Self::as_view)).
///
/// ```
/// use tessom::VarTessom;
///
/// let names: VarTessom<str> = ["ash", "elm", "fir", "oak"].into_iter().collect();
/// let mut iter = names.iter();
/// assert_eq!(iter.nth(1), Some("elm"));
/// assert_eq!(iter.next_back(), Some("oak"));
/// assert_eq!(iter.len(), 1);
/// assert_eq!(iter.as_view(), ["fir"]);
/// ```
#[must_use = "iterators are lazy and do nothing unless consumed"]
pub struct VarTessomIter<'a, T: ?Sized, F = Index16> {
    ends: &'a [u8],
    data: &'a [u8],
    /// Values `front..back` are still to come.
    front: usize,
    back: usize,
    /// Where value `front` starts and value `back - 1` ends in the data.
    front_start: usize,
    back_end: usize,
    values: PhantomData<(&'a T, F)>,
}

impl<T: ?Sized, F> Clone for VarTessomIter<'_, T, F> {
    fn clone(&self) -> Self {
        VarTessomIter {
            values: PhantomData,
            ..*self
        }
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTessomFormat> VarTessomIter<'a, T, F> {
    /// End of value `i`, unchecked.
    ///
    /// # Safety
    ///
    /// `i` is below the `back` the iterator started with.
    #[inline(always)]
    unsafe fn end(&self, i: usize) -> usize {
        // SAFETY: forwarded to the caller.
        unsafe { read_entry_at::<F>(self.ends, i) }
    }

    /// The values still to come.
    #[must_use]
    #[inline]
    pub fn as_view(&self) -> VarTessomView<'a, T, F> {
        let width = F::INDEX_WIDTH;
        VarTessomView {
            // SAFETY: `front <= back`, both within the entries.
            ends: unsafe {
                self.ends
                    .get_unchecked(self.front * width..self.back * width)
            },
            start: self.front_start,
            data: self.data,
            values: PhantomData,
        }
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTessomFormat> Iterator for VarTessomIter<'a, T, F> {
    type Item = &'a T;

    #[inline]
    fn next(&mut self) -> Option<&'a T> {
        if self.front == self.back {
            return None;
        }
        // SAFETY: `front < back`; the ends of a view are ordered and within
        // the data, and every value was validated.
        unsafe {
            let end = self.end(self.front);
            let bytes = self.data.get_unchecked(self.front_start..end);
            self.front += 1;
            self.front_start = end;
            Some(T::from_bytes_unchecked(bytes))
        }
    }

    #[inline]
    fn size_hint(&self) -> (usize, Option<usize>) {
        let len = self.back - self.front;
        (len, Some(len))
    }

    #[inline]
    fn count(self) -> usize {
        self.len()
    }

    #[inline]
    fn last(mut self) -> Option<&'a T> {
        self.next_back()
    }

    /// Skips `n` values in one step.
    #[inline]
    fn nth(&mut self, n: usize) -> Option<&'a T> {
        if n >= self.len() {
            self.front = self.back;
            self.front_start = self.back_end;
            return None;
        }
        if n > 0 {
            self.front += n;
            // SAFETY: `front - 1 < back`.
            self.front_start = unsafe { self.end(self.front - 1) };
        }
        self.next()
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTessomFormat> DoubleEndedIterator for VarTessomIter<'a, T, F> {
    #[inline]
    fn next_back(&mut self) -> Option<&'a T> {
        if self.front == self.back {
            return None;
        }
        self.back -= 1;
        // SAFETY: as in `next`, for `front <= back - 1`.
        unsafe {
            let start = if self.back == self.front {
                self.front_start
            } else {
                self.end(self.back - 1)
            };
            let bytes = self.data.get_unchecked(start..self.back_end);
            self.back_end = start;
            Some(T::from_bytes_unchecked(bytes))
        }
    }

    /// Skips `n` values from the back in one step.
    #[inline]
    fn nth_back(&mut self, n: usize) -> Option<&'a T> {
        if n >= self.len() {
            self.back = self.front;
            self.back_end = self.front_start;
            return None;
        }
        if n > 0 {
            self.back -= n;
            // SAFETY: `front < back`, so `back - 1` is an entry of the view.
            self.back_end = unsafe { self.end(self.back - 1) };
        }
        self.next_back()
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> ExactSizeIterator for VarTessomIter<'_, T, F> {
    #[inline]
    fn len(&self) -> usize {
        self.back - self.front
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> FusedIterator for VarTessomIter<'_, T, F> {}

impl<T: VarULE + ?Sized + fmt::Debug, F: VarTessomFormat> fmt::Debug for VarTessomIter<'_, T, F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_tuple("VarTessomIter")
            .field(&self.as_view())
            .finish()
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> From<VarTessomView<'_, T, F>>
    for super::VarTessom<'static, T, F>
{
    /// Copies the values in view into a sequence of their own: their data
    /// in one copy, their ends counted from its start.
    fn from(view: VarTessomView<'_, T, F>) -> Self {
        let (count, data) = (view.len(), view.data_bytes());
        if count == 0 {
            return super::VarTessom::new();
        }
        let header = (count + 1) * F::INDEX_WIDTH;
        let mut bytes = alloc::vec![0u8; header + data.len()];
        // SAFETY: `bytes` holds the count and `count` entries before the
        // data. The count and the ends are at most those of the sequence
        // the view was taken from, which fit `F`.
        unsafe {
            write_entry_at::<F>(&mut bytes, 0, count);
            for i in 0..count {
                write_entry_at::<F>(&mut bytes, i + 1, view.end(i) - view.start);
            }
        }
        bytes[header..].copy_from_slice(data);
        // (Values nested past the reader's limit may have been encoded.)
        debug_assert!(matches!(
            VarTessomSlice::<T, F>::validate_bytes(&bytes),
            Ok(()) | Err(crate::ule::UleError::TooDeep { .. })
        ));
        // SAFETY: ends that never decrease and end at the data's length,
        // bounding values that were valid where they came from.
        unsafe { super::VarTessom::from_owned_vec_unchecked(bytes) }
    }
}
