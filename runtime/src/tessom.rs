//! Sequences of fixed-width values.

use alloc::vec::Vec;
use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::ops::Deref;

use crate::ule::{AsULE, UleError, VarULE, ULE};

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
    #[inline]
    pub fn from_ule_slice(slice: &[T::ULE]) -> &Self {
        // SAFETY: `repr(transparent)` over `[T::ULE]`.
        unsafe { &*(slice as *const [T::ULE] as *const Self) }
    }

    /// The empty sequence.
    #[inline]
    pub fn new_empty() -> &'static Self {
        Self::from_ule_slice(&[])
    }

    /// The unaligned forms.
    #[inline]
    pub fn as_ule_slice(&self) -> &[T::ULE] {
        &self.0
    }

    /// The bytes: each value's unaligned form in order.
    #[inline]
    pub fn as_bytes(&self) -> &[u8] {
        T::ULE::slice_as_bytes(&self.0)
    }

    /// Number of values.
    #[inline]
    pub fn len(&self) -> usize {
        self.0.len()
    }

    /// Whether there are no values.
    #[inline]
    pub fn is_empty(&self) -> bool {
        self.0.is_empty()
    }

    /// Value `i`, or `None` past the end.
    #[inline]
    pub fn get(&self, i: usize) -> Option<T> {
        self.0.get(i).copied().map(T::from_unaligned)
    }

    /// The values in order.
    #[inline]
    pub fn iter(&self) -> impl DoubleEndedIterator<Item = T> + ExactSizeIterator + '_ {
        self.0.iter().copied().map(T::from_unaligned)
    }

    /// The values, copied into a vector.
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
    #[inline]
    pub fn binary_search(&self, x: &T) -> Result<usize, usize>
    where
        T: Ord,
    {
        self.binary_search_by(|probe| probe.cmp(x))
    }

    /// Binary search with a comparator, as [`slice::binary_search_by`]:
    /// `f` gets each value it compares, decoded, and says whether it is
    /// less than, equal to or greater than the target.
    #[inline]
    pub fn binary_search_by<F>(&self, mut f: F) -> Result<usize, usize>
    where
        F: FnMut(T) -> Ordering,
    {
        self.0.binary_search_by(|form| f(T::from_unaligned(*form)))
    }

    /// Binary search for the key `b` that `f` extracts from each value, as
    /// [`slice::binary_search_by_key`]; the values must be sorted by it.
    ///
    /// ```
    /// use tessom::Tessom;
    ///
    /// let pairs: Tessom<(u16, char)> = [(1, 'a'), (4, 'b'), (6, 'c')].into_iter().collect();
    /// assert_eq!(pairs.binary_search_by_key(&4, |(id, _)| id), Ok(1));
    /// assert_eq!(pairs.binary_search_by_key(&7, |(id, _)| id), Err(3));
    /// ```
    #[inline]
    pub fn binary_search_by_key<B, F>(&self, b: &B, mut f: F) -> Result<usize, usize>
    where
        B: Ord,
        F: FnMut(T) -> B,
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
    /// assert_eq!(ids.partition_point(|id| id < 0), 2);
    /// ```
    #[inline]
    pub fn partition_point<P>(&self, mut pred: P) -> usize
    where
        P: FnMut(T) -> bool,
    {
        self.0
            .partition_point(|form| pred(T::from_unaligned(*form)))
    }
}

// SAFETY: `repr(transparent)` over `[T::ULE]`, whose `VarULE` impl this
// repeats: alignment 1, no padding, same address and length.
unsafe impl<T: AsULE + 'static> VarULE for TessomSlice<T> {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        T::ULE::validate_bytes(bytes)
            .map_err(|error| crate::ule::locate_in_slice::<T::ULE, Self>(bytes, error))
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
    #[inline]
    pub fn new() -> Self {
        Self::from_ule_slice(&[])
    }

    /// Borrows unaligned forms.
    #[inline]
    pub fn from_ule_slice(slice: &'a [T::ULE]) -> Self {
        Tessom {
            inner: Inner::Borrowed(slice),
        }
    }

    /// Takes over unaligned forms.
    #[inline]
    pub fn from_ule_vec(vec: Vec<T::ULE>) -> Self {
        Tessom {
            inner: Inner::Owned(vec),
        }
    }

    /// Validates `bytes` and borrows them.
    #[inline]
    pub fn try_from_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        T::ULE::parse_bytes_to_slice(bytes).map(Self::from_ule_slice)
    }

    /// The slice this dereferences to.
    #[inline]
    pub fn as_slice(&self) -> &TessomSlice<T> {
        TessomSlice::from_ule_slice(match &self.inner {
            Inner::Borrowed(slice) => slice,
            Inner::Owned(vec) => vec,
        })
    }

    /// Whether the values are borrowed rather than owned.
    #[inline]
    pub fn is_borrowed(&self) -> bool {
        matches!(self.inner, Inner::Borrowed(_))
    }

    /// Copies borrowed values so that the result outlives them.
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
