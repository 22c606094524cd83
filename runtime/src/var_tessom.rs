//! Sequences of variable-width values behind an offset index.

use alloc::borrow::{Cow, ToOwned};
use alloc::boxed::Box;
use alloc::vec::Vec;
use core::any::TypeId;
use core::borrow::Borrow;
use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::marker::PhantomData;
use core::mem::MaybeUninit;
use core::ops::Deref;

mod edit;
mod view;

pub use self::edit::VarTessomBuilder;
pub use self::view::{VarTessomIndex, VarTessomIter, VarTessomView};

use crate::cow::MaybeOwned;
use crate::index::{encoded_len, sum_lengths, try_encoded_len, Index};
use crate::internal::TessomFrom;
use crate::ule::{
    box_into_bytes, encode_to_bytes, try_encode_to_bytes, write_through_uninit,
    EncodeAsVarULE, UleError, VarULE,
};
use crate::vecs::{
    check_fits, overflow_panic, write_entry_at_uninit, Index16, IndexOverflowError, VarTessomFormat,
};

/// The binary search of `slice::binary_search_by` over positions `0..len`,
/// for sequences that are no slices: `cmp(i)` orders value `i` against the
/// target.
fn search(len: usize, mut cmp: impl FnMut(usize) -> Ordering) -> Result<usize, usize> {
    let (mut low, mut high) = (0, len);
    while low < high {
        let mid = low + (high - low) / 2;
        match cmp(mid) {
            Ordering::Less => low = mid + 1,
            Ordering::Greater => high = mid,
            Ordering::Equal => return Ok(mid),
        }
    }
    Err(low)
}

/// An unsized sequence of variable-width values of type `T`, viewed in place
/// over its bytes.
///
/// The bytes are an index of format `F` followed by the values' own bytes;
/// [`vecs`](crate::vecs) describes the layout. A reference to this type always points at
/// bytes that passed validation, index and values alike.
///
/// ```
/// use tessom::ule::VarULE;
/// use tessom::vecs::Index8;
/// use tessom::VarTessomSlice;
///
/// // Two values, "ab" and "c", with one-byte index entries.
/// let bytes = [2, 2, 3, b'a', b'b', b'c'];
/// let names = VarTessomSlice::<str, Index8>::parse_bytes(&bytes).unwrap();
/// assert_eq!(names.iter().collect::<Vec<_>>(), ["ab", "c"]);
/// // An end past the data is refused.
/// assert!(VarTessomSlice::<str, Index8>::parse_bytes(&[2, 2, 4, b'a', b'b', b'c']).is_err());
/// ```
#[repr(transparent)]
pub struct VarTessomSlice<T: ?Sized, F = Index16> {
    format: PhantomData<F>,
    values: PhantomData<T>,
    bytes: [u8],
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> VarTessomSlice<T, F> {
    /// The empty sequence.
    #[must_use]
    #[inline]
    pub fn new_empty() -> &'static Self {
        // SAFETY: the empty byte string is the empty sequence.
        unsafe { Self::from_bytes_unchecked(&[]) }
    }

    #[inline]
    fn index(&self) -> Index<'_, F> {
        // SAFETY: `Self` only ever wraps validated bytes.
        unsafe { Index::from_valid(&self.bytes) }
    }

    /// Number of values.
    #[must_use]
    #[inline]
    pub fn len(&self) -> usize {
        self.index().len()
    }

    /// Whether there are no values.
    #[must_use]
    #[inline]
    pub fn is_empty(&self) -> bool {
        self.bytes.is_empty()
    }

    /// The view of all the values, for what [`VarTessomView`] has beyond
    /// the methods here.
    #[must_use]
    #[inline]
    pub fn as_view(&self) -> VarTessomView<'_, T, F> {
        let index = self.index();
        // SAFETY: the ends and data of a valid slice.
        unsafe { VarTessomView::whole(index.ends, index.data) }
    }

    /// Value `index`, or the view of the values in a range of positions;
    /// `None` past the end, as [`slice::get`].
    ///
    /// ```
    /// use tessom::VarTessom;
    ///
    /// let names: VarTessom<str> = ["ash", "elm", "oak"].into_iter().collect();
    /// assert_eq!(names.get(1), Some("elm"));
    /// assert_eq!(names.get(3), None);
    /// assert_eq!(names.get(1..).unwrap(), ["elm", "oak"]);
    /// assert!(names.get(2..4).is_none());
    /// ```
    #[must_use]
    #[inline]
    pub fn get<I: VarTessomIndex<T, F>>(&self, index: I) -> Option<I::Output<'_>> {
        index.get(self.as_view())
    }

    /// The first value, or `None` if there are none.
    #[must_use]
    #[inline]
    pub fn first(&self) -> Option<&T> {
        self.as_view().first()
    }

    /// The last value, or `None` if there are none.
    #[must_use]
    #[inline]
    pub fn last(&self) -> Option<&T> {
        self.as_view().last()
    }

    /// The first value and the view of the others, or `None` if there are
    /// none, as [`slice::split_first`].
    #[must_use]
    #[inline]
    pub fn split_first(&self) -> Option<(&T, VarTessomView<'_, T, F>)> {
        self.as_view().split_first()
    }

    /// The last value and the view of the others, or `None` if there are
    /// none, as [`slice::split_last`].
    #[must_use]
    #[inline]
    pub fn split_last(&self) -> Option<(&T, VarTessomView<'_, T, F>)> {
        self.as_view().split_last()
    }

    /// The views of the values before `mid` and from `mid` on, as
    /// [`slice::split_at`]; zero-copy.
    ///
    /// # Panics
    ///
    /// If `mid > len`; [`split_at_checked`](Self::split_at_checked) returns
    /// `None` instead.
    #[must_use]
    #[inline]
    #[track_caller]
    pub fn split_at(&self, mid: usize) -> (VarTessomView<'_, T, F>, VarTessomView<'_, T, F>) {
        self.as_view().split_at(mid)
    }

    /// The views of the values before `mid` and from `mid` on, or `None` if
    /// `mid > len`, as [`slice::split_at_checked`].
    #[must_use]
    #[inline]
    pub fn split_at_checked(
        &self,
        mid: usize,
    ) -> Option<(VarTessomView<'_, T, F>, VarTessomView<'_, T, F>)> {
        self.as_view().split_at_checked(mid)
    }

    /// The values in order.
    #[inline]
    pub fn iter(&self) -> VarTessomIter<'_, T, F> {
        self.as_view().iter()
    }

    /// The encoded bytes, index included.
    #[must_use]
    #[inline]
    pub fn as_bytes(&self) -> &[u8] {
        &self.bytes
    }

    /// Searches values sorted in ascending order for `x`, as
    /// [`slice::binary_search`] does: `Ok` with the position of a match
    /// (any one of several), or `Err` with the position where `x` would be
    /// inserted to keep the order. Only the values compared are looked at.
    ///
    /// ```
    /// use tessom::VarTessom;
    ///
    /// let names: VarTessom<str> = ["ash", "elm", "oak"].into_iter().collect();
    /// assert_eq!(names.binary_search("elm"), Ok(1));
    /// assert_eq!(names.binary_search("yew"), Err(3));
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
        self.as_view().binary_search(x)
    }

    /// Whether a value equals `x`, as [`slice::contains`]: compares the
    /// values one by one.
    ///
    /// ```
    /// use tessom::VarTessom;
    ///
    /// let names: VarTessom<str> = ["ash", "elm"].into_iter().collect();
    /// assert!(names.contains("elm"));
    /// assert!(!names.contains("oak"));
    /// ```
    #[must_use]
    #[inline]
    pub fn contains(&self, x: &T) -> bool
    where
        T: PartialEq,
    {
        self.as_view().contains(x)
    }

    /// Binary search with a comparator, as [`slice::binary_search_by`]:
    /// `f` gets each value it compares and says whether it is less than,
    /// equal to or greater than the target.
    ///
    /// # Errors
    ///
    /// `Err` with the position where a value the comparator calls equal
    /// would be inserted to keep the order, when there is none.
    #[inline]
    pub fn binary_search_by<'s, C>(&'s self, f: C) -> Result<usize, usize>
    where
        C: FnMut(&'s T) -> Ordering,
    {
        self.as_view().binary_search_by(f)
    }

    /// Binary search for the key `b` that `f` extracts from each value, as
    /// [`slice::binary_search_by_key`]; the values must be sorted by it.
    ///
    /// ```
    /// use tessom::VarTessom;
    ///
    /// let names: VarTessom<str> = ["fig", "plum", "banana"].into_iter().collect();
    /// assert_eq!(names.binary_search_by_key(&4, |name| name.len()), Ok(1));
    /// ```
    ///
    /// # Errors
    ///
    /// `Err` with the position where a value of key `b` would be inserted
    /// to keep the order, when there is none.
    #[inline]
    pub fn binary_search_by_key<'s, B, K>(&'s self, b: &B, f: K) -> Result<usize, usize>
    where
        B: Ord,
        K: FnMut(&'s T) -> B,
    {
        self.as_view().binary_search_by_key(b, f)
    }

    /// The position of the first value for which `pred` is false, in values
    /// for which it is true first and false after, as
    /// [`slice::partition_point`].
    ///
    /// ```
    /// use tessom::VarTessom;
    ///
    /// let names: VarTessom<str> = ["ash", "elm", "oak"].into_iter().collect();
    /// assert_eq!(names.partition_point(|name| name < "m"), 2);
    /// ```
    #[must_use]
    #[inline]
    pub fn partition_point<'s, P>(&'s self, pred: P) -> usize
    where
        P: FnMut(&'s T) -> bool,
    {
        self.as_view().partition_point(pred)
    }
}

// SAFETY: `VarTessomSlice` is `repr(transparent)` over `[u8]` (the markers are
// zero-sized), so it has alignment 1, no padding and no interior mutability,
// and a reference to it has the address and length of the bytes it was made
// from. Validation checks the index and then every value.
unsafe impl<T: VarULE + ?Sized, F: VarTessomFormat> VarULE for VarTessomSlice<T, F> {
    const LAYOUT: &'static str = crate::__tessom_layout!("VarTessom<", T::LAYOUT, ", ", F::NAME, ">");

    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        Self::validate_bytes_at_depth(bytes, 0)
    }

    #[inline]
    fn validate_bytes_at_depth(bytes: &[u8], depth: usize) -> Result<(), UleError> {
        let index = Index::<F>::parse_header::<Self>(bytes)?;
        // Strings are checked as one run of UTF-8: the same bytes pass, in
        // about half the time for short strings. Whatever fails is checked
        // again value by value, for the error.
        if TypeId::of::<T>() == TypeId::of::<str>() && index.holds_valid_strings(bytes) {
            return Ok(());
        }
        index.validate_values::<T, Self>(depth)
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: same layout as `[u8]` (see above); the caller promises the
        // bytes are valid.
        unsafe { &*(bytes as *const [u8] as *const Self) }
    }
}

// SAFETY: `len` and `write` agree: the index of `values.len()` entries
// followed by each value's own encoding at the offsets the index records.
// Each value's bytes are valid for `T` by its own `EncodeAsVarULE` contract,
// so the whole is valid for `VarTessomSlice<T, F>`.
unsafe impl<T, A, F> EncodeAsVarULE<VarTessomSlice<T, F>> for [A]
where
    T: VarULE + ?Sized,
    A: EncodeAsVarULE<T>,
    F: VarTessomFormat,
{
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        let bytes = encode_to_bytes::<VarTessomSlice<T, F>, _>(self);
        cb(&[&bytes])
    }

    #[track_caller]
    fn encode_var_ule_len(&self) -> usize {
        let data_len = sum_lengths(self.iter().map(EncodeAsVarULE::encode_var_ule_len));
        encoded_len::<F>(self.len(), data_len)
    }

    fn try_encode_var_ule_len(&self) -> Result<usize, IndexOverflowError> {
        let mut data_len = 0usize;
        for value in self {
            data_len = data_len.saturating_add(value.try_encode_var_ule_len()?);
        }
        try_encoded_len::<F>(self.len(), data_len)
    }

    #[track_caller]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        write_through_uninit::<VarTessomSlice<T, F>, Self>(self, dst);
    }

    // Every byte of `dst` is written once: the index, then each value's own
    // bytes, which together are the data; anything else panics.
    #[track_caller]
    fn encode_var_ule_write_uninit(&self, dst: &mut [MaybeUninit<u8>]) {
        const MISMATCH: &str = "tessom: buffer does not match the encoded length";
        let count = self.len();
        if count == 0 {
            assert!(dst.is_empty(), "{MISMATCH}");
            return;
        }
        let header = count
            .checked_add(1)
            .and_then(|n| n.checked_mul(F::INDEX_WIDTH));
        let Some((index, data)) = header.and_then(|n| dst.split_at_mut_checked(n)) else {
            panic!("{MISMATCH}");
        };
        check_fits::<F>(count, data.len());
        // SAFETY: `index` holds the count and `count` entries; every end
        // written is at most `data.len()`, which fits the format.
        unsafe { write_entry_at_uninit::<F>(index, 0, count) };
        // One pass: each value is asked for its length once, its end is
        // written and its bytes go right where that end puts them. Asking a
        // value for its length twice could give two answers (a `Cow`'s
        // owner may borrow differently each time), and its bytes would then
        // land across a neighbour's; the final check catches a total that
        // moved.
        let mut start = 0usize;
        for (i, value) in self.iter().enumerate() {
            let len = value.encode_var_ule_len();
            let Some(end) = start.checked_add(len).filter(|&end| end <= data.len()) else {
                panic!("{MISMATCH}");
            };
            // SAFETY: see above; `i < count`.
            unsafe { write_entry_at_uninit::<F>(index, i + 1, end) };
            // SAFETY: `start <= end <= data.len()`.
            value.encode_var_ule_write_uninit(unsafe { data.get_unchecked_mut(start..end) });
            start = end;
        }
        // The values' bytes cover `0..start` of the data, one after another:
        // the rest would be left uninitialized.
        assert!(start == data.len(), "{MISMATCH}");
    }
}

macro_rules! encode_through_slice {
    ($($ty:ty $(where A: $bound:path)?;)*) => {$(
        // SAFETY: delegates to the impl for `[A]`.
        unsafe impl<T, A, F> EncodeAsVarULE<VarTessomSlice<T, F>> for $ty
        where
            T: VarULE + ?Sized,
            A: EncodeAsVarULE<T> $(+ $bound)?,
            F: VarTessomFormat,
        {
            fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
                <[A] as EncodeAsVarULE<VarTessomSlice<T, F>>>::encode_var_ule_as_slices(self, cb)
            }
            #[track_caller]
            fn encode_var_ule_len(&self) -> usize {
                <[A] as EncodeAsVarULE<VarTessomSlice<T, F>>>::encode_var_ule_len(self)
            }
            fn try_encode_var_ule_len(&self) -> Result<usize, IndexOverflowError> {
                <[A] as EncodeAsVarULE<VarTessomSlice<T, F>>>::try_encode_var_ule_len(self)
            }
            #[track_caller]
            fn encode_var_ule_write(&self, dst: &mut [u8]) {
                <[A] as EncodeAsVarULE<VarTessomSlice<T, F>>>::encode_var_ule_write(self, dst)
            }
            #[track_caller]
            fn encode_var_ule_write_uninit(&self, dst: &mut [MaybeUninit<u8>]) {
                <[A] as EncodeAsVarULE<VarTessomSlice<T, F>>>::encode_var_ule_write_uninit(self, dst)
            }
        }
    )*};
}

// Every way std holds a slice, so that a list inside an `Option` or inside
// another list (`Option<Box<[String]>>`, `Vec<Cow<'a, [String]>>`) encodes
// as the list it holds.
encode_through_slice! {
    Vec<A>;
    &[A];
    Box<[A]>;
    Cow<'_, [A]> where A: Clone;
}

crate::ule::encode_as_bytes! {
    impl[T: VarULE + ?Sized, F: VarTessomFormat] VarTessomSlice<T, F>, for VarTessom<'_, T, F>, |v| v.as_bytes();
}

impl<T: VarULE + ?Sized + fmt::Debug, F: VarTessomFormat> fmt::Debug for VarTessomSlice<T, F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list().entries(self.iter()).finish()
    }
}

impl<T: VarULE + ?Sized + PartialEq, F: VarTessomFormat> PartialEq for VarTessomSlice<T, F> {
    fn eq(&self, other: &Self) -> bool {
        self.len() == other.len() && self.iter().eq(other.iter())
    }
}

impl<T: VarULE + ?Sized + Eq, F: VarTessomFormat> Eq for VarTessomSlice<T, F> {}

impl<T: VarULE + ?Sized + PartialOrd, F: VarTessomFormat> PartialOrd for VarTessomSlice<T, F> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        self.iter().partial_cmp(other.iter())
    }
}

impl<T: VarULE + ?Sized + Ord, F: VarTessomFormat> Ord for VarTessomSlice<T, F> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.iter().cmp(other.iter())
    }
}

impl<T: VarULE + ?Sized + Hash, F: VarTessomFormat> Hash for VarTessomSlice<T, F> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.len().hash(state);
        for value in self.iter() {
            value.hash(state);
        }
    }
}

/// A sequence of variable-width values of type `T`, borrowed from validated
/// bytes or owning its encoding.
///
/// Dereferences to [`VarTessomSlice`], where the accessors live.
///
/// ```
/// use tessom::VarTessom;
/// let names: VarTessom<str> = VarTessom::from(&["ab", "", "cde"][..]);
/// let view = VarTessom::<str>::try_from_bytes(names.as_bytes()).unwrap();
/// assert_eq!(view.get(2), Some("cde"));
/// assert_eq!(view, names);
/// ```
///
/// # How much it holds
///
/// `F` is the index format ([`vecs`](crate::vecs)); it bounds the number of
/// values and the total size of their bytes. The default, [`Index16`], holds
/// at most 65 535 values and 65 535 bytes of data: enough for a list of
/// names, not for a table of a few thousand records. A large table takes
/// [`Index32`](crate::vecs::Index32) (up to 4 GiB), and is best built with
/// [`try_from_slice`](Self::try_from_slice) or
/// [`try_from_iter`](Self::try_from_iter), which return an error where
/// `From` and `collect` panic:
///
/// ```
/// use tessom::vecs::{Index16, Index32};
/// use tessom::VarTessom;
///
/// let rows: Vec<String> = (0..20_000).map(|i| format!("row {i}")).collect();
/// let table = VarTessom::<str, Index32>::try_from_slice(&rows).unwrap();
/// assert_eq!(table.get(19_999), Some("row 19999"));
///
/// let error = VarTessom::<str, Index16>::try_from_slice(&rows).unwrap_err();
/// assert_eq!(
///     error.to_string(),
///     "168890 bytes of data do not fit an index of format Index16 (at most 65535): use a wider \
///      index format, such as `VarTessom<T, Index32>` (or #[tessom::format(tessom::vecs::Index32)] \
///      on a #[make_varule] struct)"
/// );
/// ```
pub struct VarTessom<'a, T: ?Sized, F = Index16> {
    inner: MaybeOwned<'a, VarTessomSlice<T, F>>,
}

impl<'a, T: VarULE + ?Sized, F: VarTessomFormat> VarTessom<'a, T, F> {
    /// The empty sequence.
    #[must_use]
    #[inline]
    pub fn new() -> Self {
        Self::new_borrowed(VarTessomSlice::new_empty())
    }

    /// Borrows an existing slice.
    #[must_use]
    #[inline]
    pub fn new_borrowed(slice: &'a VarTessomSlice<T, F>) -> Self {
        VarTessom {
            inner: MaybeOwned::Borrowed(slice),
        }
    }

    /// Validates `bytes` and borrows them.
    ///
    /// # Errors
    ///
    /// When the bytes are not a valid sequence of `T` with index format
    /// `F`: the error says what was refused and, for a value, which one.
    #[inline]
    pub fn try_from_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        VarTessomSlice::parse_bytes(bytes).map(Self::new_borrowed)
    }

    /// Borrows `bytes` without validating them, for bytes that were
    /// validated before (by [`try_from_bytes`](Self::try_from_bytes) or
    /// `VarTessomSlice::<T, F>::validate_bytes`) or written by this crate.
    ///
    /// ```
    /// use tessom::VarTessom;
    ///
    /// let names: VarTessom<str> = VarTessom::from(&["ab", "c"][..]);
    /// // SAFETY: the bytes of a `VarTessom` of the same type and format.
    /// let view = unsafe { VarTessom::<str>::from_bytes_unchecked(names.as_bytes()) };
    /// assert_eq!(view, names);
    /// ```
    ///
    /// # Safety
    ///
    /// `bytes` must be valid for `VarTessomSlice<T, F>`, index and values
    /// alike: every accessor trusts them and reads without bounds checks.
    #[must_use]
    #[inline]
    pub unsafe fn from_bytes_unchecked(bytes: &'a [u8]) -> Self {
        // SAFETY: forwarded to the caller.
        Self::new_borrowed(unsafe { VarTessomSlice::from_bytes_unchecked(bytes) })
    }

    /// Encodes `values`, or says how much of them does not fit the format.
    ///
    /// Takes what `From<&[A]>` takes: any value that encodes as `T`
    /// (`&str` or `String` for `str`, a `#[make_varule]` struct for its
    /// companion, ...).
    ///
    /// ```
    /// use tessom::vecs::Index8;
    /// use tessom::VarTessom;
    ///
    /// let names = VarTessom::<str, Index8>::try_from_slice(&["ab", "c"]).unwrap();
    /// assert_eq!(names.get(1), Some("c"));
    /// let long = ["x".repeat(300)];
    /// let error = VarTessom::<str, Index8>::try_from_slice(&long).unwrap_err();
    /// assert_eq!((error.data_len, error.max), (300, 255));
    /// ```
    ///
    /// # Errors
    ///
    /// [`IndexOverflowError`] when the values, or their bytes together, are
    /// more than `F` holds, or an index inside a value (a companion's tail)
    /// cannot hold what it has.
    pub fn try_from_slice<A: EncodeAsVarULE<T>>(values: &[A]) -> Result<Self, IndexOverflowError> {
        // Each value's own index (a companion's tail) may be what does not fit.
        let bytes = try_encode_to_bytes::<VarTessomSlice<T, F>, [A]>(values)?;
        // SAFETY: `EncodeAsVarULE` for `[A]` writes a valid encoding.
        Ok(unsafe { Self::from_owned_bytes_unchecked(bytes) })
    }

    /// Encodes the values of `iter`, or says how much of them does not fit
    /// the format; [`try_from_slice`](Self::try_from_slice) over an iterator.
    ///
    /// ```
    /// use tessom::vecs::Index32;
    /// use tessom::VarTessom;
    ///
    /// let squares = VarTessom::<str, Index32>::try_from_iter((1..4).map(|i| (i * i).to_string()));
    /// assert_eq!(squares.unwrap().iter().collect::<Vec<_>>(), ["1", "4", "9"]);
    /// ```
    ///
    /// # Errors
    ///
    /// As [`try_from_slice`](Self::try_from_slice).
    pub fn try_from_iter<A, I>(iter: I) -> Result<Self, IndexOverflowError>
    where
        A: EncodeAsVarULE<T>,
        I: IntoIterator<Item = A>,
    {
        Self::try_from_slice(&iter.into_iter().collect::<Vec<A>>())
    }

    /// Validates `bytes` and takes them over.
    ///
    /// # Errors
    ///
    /// As [`try_from_bytes`](Self::try_from_bytes).
    pub fn try_from_owned_bytes(bytes: Box<[u8]>) -> Result<Self, UleError> {
        VarTessomSlice::<T, F>::validate_bytes(&bytes)?;
        // SAFETY: just validated.
        Ok(unsafe { Self::from_owned_bytes_unchecked(bytes) })
    }

    /// # Safety
    ///
    /// `bytes` must be valid for `VarTessomSlice<T, F>`.
    pub(crate) unsafe fn from_owned_bytes_unchecked(bytes: Box<[u8]>) -> Self {
        // SAFETY: forwarded to the caller.
        unsafe { Self::from_owned_vec_unchecked(bytes.into_vec()) }
    }

    /// # Safety
    ///
    /// `bytes` must be valid for `VarTessomSlice<T, F>`.
    pub(crate) unsafe fn from_owned_vec_unchecked(bytes: Vec<u8>) -> Self {
        VarTessom {
            // SAFETY: forwarded to the caller.
            inner: unsafe { MaybeOwned::owned_unchecked(bytes) },
        }
    }

    /// The slice this dereferences to.
    #[must_use]
    #[inline]
    pub fn as_slice(&self) -> &VarTessomSlice<T, F> {
        self.inner.get()
    }

    /// Whether the bytes are borrowed rather than owned.
    #[must_use]
    #[inline]
    pub fn is_borrowed(&self) -> bool {
        matches!(self.inner, MaybeOwned::Borrowed(_))
    }

    /// Copies borrowed bytes so that the result outlives them.
    #[must_use]
    pub fn into_owned(self) -> VarTessom<'static, T, F> {
        VarTessom {
            inner: self.inner.into_owned(),
        }
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> Deref for VarTessom<'_, T, F> {
    type Target = VarTessomSlice<T, F>;
    #[inline]
    fn deref(&self) -> &Self::Target {
        self.as_slice()
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> Default for VarTessom<'_, T, F> {
    fn default() -> Self {
        Self::new()
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> Clone for VarTessom<'_, T, F> {
    fn clone(&self) -> Self {
        VarTessom {
            inner: self.inner.clone(),
        }
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTessomFormat> From<&'a VarTessomSlice<T, F>>
    for VarTessom<'a, T, F>
{
    fn from(slice: &'a VarTessomSlice<T, F>) -> Self {
        Self::new_borrowed(slice)
    }
}

impl<T, A, F> From<&[A]> for VarTessom<'_, T, F>
where
    T: VarULE + ?Sized,
    A: EncodeAsVarULE<T>,
    F: VarTessomFormat,
{
    /// Encodes the values.
    ///
    /// Panics if they do not fit the index format, with a message that says
    /// which wider format holds them; [`VarTessom::try_from_slice`] returns
    /// the error instead.
    #[track_caller]
    fn from(values: &[A]) -> Self {
        match Self::try_from_slice(values) {
            Ok(container) => container,
            Err(error) => overflow_panic(error),
        }
    }
}

impl<T, A, F> From<&Vec<A>> for VarTessom<'_, T, F>
where
    T: VarULE + ?Sized,
    A: EncodeAsVarULE<T>,
    F: VarTessomFormat,
{
    #[track_caller]
    fn from(values: &Vec<A>) -> Self {
        Self::from(values.as_slice())
    }
}

impl<T, A, F> From<Vec<A>> for VarTessom<'_, T, F>
where
    T: VarULE + ?Sized,
    A: EncodeAsVarULE<T>,
    F: VarTessomFormat,
{
    #[track_caller]
    fn from(values: Vec<A>) -> Self {
        Self::from(values.as_slice())
    }
}

impl<T, A, F> FromIterator<A> for VarTessom<'_, T, F>
where
    T: VarULE + ?Sized,
    A: EncodeAsVarULE<T>,
    F: VarTessomFormat,
{
    /// Encodes the values.
    ///
    /// Panics if they do not fit the index format, with a message that says
    /// which wider format holds them; [`VarTessom::try_from_iter`] returns
    /// the error instead.
    ///
    /// ```
    /// use tessom::VarTessom;
    ///
    /// let names: VarTessom<str> = ["ab", "c"].into_iter().collect();
    /// assert_eq!(names.get(1), Some("c"));
    /// ```
    #[track_caller]
    fn from_iter<I: IntoIterator<Item = A>>(iter: I) -> Self {
        match Self::try_from_iter(iter) {
            Ok(container) => container,
            Err(error) => overflow_panic(error),
        }
    }
}

impl<T: VarULE + ?Sized + fmt::Debug, F: VarTessomFormat> fmt::Debug for VarTessom<'_, T, F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.as_slice().fmt(f)
    }
}

impl<'b, T: VarULE + ?Sized + PartialEq, F: VarTessomFormat> PartialEq<VarTessom<'b, T, F>>
    for VarTessom<'_, T, F>
{
    fn eq(&self, other: &VarTessom<'b, T, F>) -> bool {
        self.as_slice() == other.as_slice()
    }
}

impl<T: VarULE + ?Sized + Eq, F: VarTessomFormat> Eq for VarTessom<'_, T, F> {}

impl<'b, T: VarULE + ?Sized + PartialOrd, F: VarTessomFormat> PartialOrd<VarTessom<'b, T, F>>
    for VarTessom<'_, T, F>
{
    fn partial_cmp(&self, other: &VarTessom<'b, T, F>) -> Option<Ordering> {
        self.as_slice().partial_cmp(other.as_slice())
    }
}

impl<T: VarULE + ?Sized + Ord, F: VarTessomFormat> Ord for VarTessom<'_, T, F> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.as_slice().cmp(other.as_slice())
    }
}

impl<T: VarULE + ?Sized + Hash, F: VarTessomFormat> Hash for VarTessom<'_, T, F> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.as_slice().hash(state)
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> core::ops::Index<usize> for VarTessomSlice<T, F> {
    type Output = T;

    /// Value `index`.
    ///
    /// # Panics
    ///
    /// If `index >= len`; [`get`](VarTessomSlice::get) returns `None`
    /// instead.
    #[inline]
    #[track_caller]
    fn index(&self, index: usize) -> &T {
        match self.get(index) {
            Some(value) => value,
            None => view::index_panic(index, self.len()),
        }
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> core::ops::Index<usize> for VarTessom<'_, T, F> {
    type Output = T;

    /// Value `index`.
    ///
    /// # Panics
    ///
    /// If `index >= len`; [`get`](VarTessomSlice::get) returns `None`
    /// instead.
    #[inline]
    #[track_caller]
    fn index(&self, index: usize) -> &T {
        &self.as_slice()[index]
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTessomFormat> IntoIterator for &'a VarTessomSlice<T, F> {
    type Item = &'a T;
    type IntoIter = VarTessomIter<'a, T, F>;
    #[inline]
    fn into_iter(self) -> VarTessomIter<'a, T, F> {
        self.iter()
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTessomFormat> IntoIterator for &'a VarTessom<'_, T, F> {
    type Item = &'a T;
    type IntoIter = VarTessomIter<'a, T, F>;
    #[inline]
    fn into_iter(self) -> VarTessomIter<'a, T, F> {
        self.iter()
    }
}

/// Equality with std's sequences of anything that borrows as `T`
/// (`&str` or `String` for `str`, `Vec<u8>` for `[u8]`, ...), value by
/// value.
macro_rules! eq_with_std {
    ($([$($lt:lifetime),*] $ours:ty;)*) => {$(
        impl<$($lt,)* T, F, A> PartialEq<[A]> for $ours
        where
            T: VarULE + ?Sized + PartialEq,
            F: VarTessomFormat,
            A: Borrow<T>,
        {
            fn eq(&self, other: &[A]) -> bool {
                let view = self.as_view();
                view.len() == other.len() && view.iter().zip(other).all(|(a, b)| a == b.borrow())
            }
        }

        impl<$($lt,)* T, F, A> PartialEq<&[A]> for $ours
        where
            T: VarULE + ?Sized + PartialEq,
            F: VarTessomFormat,
            A: Borrow<T>,
        {
            fn eq(&self, other: &&[A]) -> bool {
                *self == **other
            }
        }

        impl<$($lt,)* T, F, A> PartialEq<Vec<A>> for $ours
        where
            T: VarULE + ?Sized + PartialEq,
            F: VarTessomFormat,
            A: Borrow<T>,
        {
            fn eq(&self, other: &Vec<A>) -> bool {
                *self == **other
            }
        }

        impl<$($lt,)* T, F, A, const N: usize> PartialEq<[A; N]> for $ours
        where
            T: VarULE + ?Sized + PartialEq,
            F: VarTessomFormat,
            A: Borrow<T>,
        {
            fn eq(&self, other: &[A; N]) -> bool {
                *self == other[..]
            }
        }
    )*};
}

eq_with_std! {
    [] VarTessomSlice<T, F>;
    ['a] VarTessom<'a, T, F>;
    ['a] VarTessomView<'a, T, F>;
}

impl<T, F, A> PartialEq<Vec<A>> for &VarTessomSlice<T, F>
where
    T: VarULE + ?Sized + PartialEq,
    F: VarTessomFormat,
    A: Borrow<T>,
{
    fn eq(&self, other: &Vec<A>) -> bool {
        **self == **other
    }
}

impl<T, F, A, const N: usize> PartialEq<[A; N]> for &VarTessomSlice<T, F>
where
    T: VarULE + ?Sized + PartialEq,
    F: VarTessomFormat,
    A: Borrow<T>,
{
    fn eq(&self, other: &[A; N]) -> bool {
        **self == other[..]
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> VarTessom<'_, T, F> {
    /// The view of all the values; see [`VarTessomSlice::as_view`].
    #[must_use]
    #[inline]
    pub fn as_view(&self) -> VarTessomView<'_, T, F> {
        self.as_slice().as_view()
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> Borrow<VarTessomSlice<T, F>> for VarTessom<'_, T, F> {
    fn borrow(&self) -> &VarTessomSlice<T, F> {
        self.as_slice()
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> ToOwned for VarTessomSlice<T, F> {
    type Owned = VarTessom<'static, T, F>;

    /// Copies the bytes into an owned container.
    fn to_owned(&self) -> VarTessom<'static, T, F> {
        VarTessom::new_borrowed(self).into_owned()
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> Clone for Box<VarTessomSlice<T, F>> {
    fn clone(&self) -> Self {
        self.to_boxed()
    }
}

/// Copies the bytes into a box, as `Box<[T]>: From<&[T]>`.
impl<T: VarULE + ?Sized, F: VarTessomFormat> From<&VarTessomSlice<T, F>> for Box<VarTessomSlice<T, F>> {
    fn from(slice: &VarTessomSlice<T, F>) -> Self {
        slice.to_boxed()
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> From<Box<VarTessomSlice<T, F>>>
    for VarTessom<'static, T, F>
{
    /// Takes over the box's bytes, without copying them.
    fn from(boxed: Box<VarTessomSlice<T, F>>) -> Self {
        // SAFETY: the bytes of a valid slice.
        unsafe { Self::from_owned_bytes_unchecked(box_into_bytes(boxed)) }
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTessomFormat> TryFrom<&'a [u8]> for &'a VarTessomSlice<T, F> {
    type Error = UleError;

    /// Validates `bytes` and views them, as
    /// [`VarULE::parse_bytes`].
    ///
    /// # Errors
    ///
    /// When the bytes are not a valid sequence of `T` with index format
    /// `F`: the error says what was refused and, for a value, which one.
    fn try_from(bytes: &'a [u8]) -> Result<Self, UleError> {
        VarTessomSlice::parse_bytes(bytes)
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> AsRef<[u8]> for VarTessomSlice<T, F> {
    /// The encoded bytes, index included.
    fn as_ref(&self) -> &[u8] {
        self.as_bytes()
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> AsRef<[u8]> for VarTessom<'_, T, F> {
    /// The encoded bytes, index included.
    fn as_ref(&self) -> &[u8] {
        self.as_bytes()
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> AsRef<VarTessomSlice<T, F>> for VarTessom<'_, T, F> {
    fn as_ref(&self) -> &VarTessomSlice<T, F> {
        self.as_slice()
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTessomFormat> TessomFrom<'a, VarTessomSlice<T, F>>
    for VarTessom<'a, T, F>
{
    #[inline]
    fn tessom_from(other: &'a VarTessomSlice<T, F>) -> Self {
        VarTessom::new_borrowed(other)
    }
}
