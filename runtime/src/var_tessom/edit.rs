//! Editing an owned variable-width sequence, and building one value by value.

use alloc::boxed::Box;
use alloc::vec::Vec;
use core::marker::PhantomData;
use core::ops::Range;

use super::{VarTessom, VarTessomSlice};
use crate::index::{try_encoded_len, Index};
use crate::ule::{EncodeAsVarULE, VarULE};
use crate::vecs::{
    overflow_panic, read_entry_at, write_entry_at, Index16, IndexOverflowError, VarTessomFormat,
};

/// # Editing
///
/// A `VarTessom` keeps its values as one encoding, the index before the
/// data (see [`vecs`](crate::vecs)), so an edit writes that encoding again
/// where it changes: most edits cost time in proportion to the bytes of the
/// whole sequence, not of the values they touch, and each method says what
/// it costs. The first edit of a borrowed `VarTessom` copies its bytes into
/// an owned one.
///
/// To build a sequence of many values, encode them at once
/// ([`collect`](FromIterator), [`extend`](Extend), [`try_from_slice`](Self::try_from_slice))
/// or one by one into a [`VarTessomBuilder`]: both cost time in proportion
/// to the total size. A loop of [`push`](Self::push)es moves all the data
/// on every step, which is quadratic.
///
/// An edit that does not fit the index format panics with a message that
/// names the wider format to use, or with `try_push` and `try_extend`
/// returns the error; either way the container is left as it was. So is it
/// when encoding a value panics.
///
/// ```
/// use tessom::VarTessom;
///
/// let mut names: VarTessom<str> = ["elm", "oak"].into_iter().collect();
/// names.push("yew");
/// names.insert(0, "ash");
/// names.set(2, &String::from("fir"));
/// names.remove(1);
/// names.extend(["birch", "lime"]);
/// names.retain(|name| name.len() == 3);
/// assert_eq!(names, ["ash", "fir", "yew"]);
/// names.truncate(1);
/// assert_eq!(names, ["ash"]);
/// ```
impl<T: VarULE + ?Sized, F: VarTessomFormat> VarTessom<'_, T, F> {
    /// Appends `value`.
    ///
    /// Takes time in proportion to the bytes of the whole sequence: the
    /// new value's end goes into the index, and the data after the index
    /// moves to make room for it (the allocation grows as a `Vec` does, so
    /// the data is seldom copied elsewhere). To add many values, use
    /// [`extend`](Extend::extend) or a [`VarTessomBuilder`].
    ///
    /// # Panics
    ///
    /// If the sequence with `value` does not fit the index format `F`;
    /// [`try_push`](Self::try_push) returns the error instead.
    #[track_caller]
    pub fn push<A: EncodeAsVarULE<T> + ?Sized>(&mut self, value: &A) {
        if let Err(error) = self.try_push(value) {
            overflow_panic(error)
        }
    }

    /// Appends `value`, or says why the sequence with it does not fit the
    /// index format, leaving the sequence as it was; see
    /// [`push`](Self::push).
    ///
    /// ```
    /// use tessom::vecs::Index8;
    /// use tessom::VarTessom;
    ///
    /// let mut names = VarTessom::<str, Index8>::new();
    /// names.try_push("ash").unwrap();
    /// let error = names.try_push(&"x".repeat(300)).unwrap_err();
    /// assert_eq!((error.data_len, error.max), (303, 255));
    /// assert_eq!(names, ["ash"]);
    /// ```
    ///
    /// # Errors
    ///
    /// [`IndexOverflowError`] when the values or their bytes together would
    /// be more than `F` holds.
    pub fn try_push<A: EncodeAsVarULE<T> + ?Sized>(
        &mut self,
        value: &A,
    ) -> Result<(), IndexOverflowError> {
        let (count, data_len) = counts(self.as_slice());
        let len = value.try_encode_var_ule_len()?;
        try_encoded_len::<F>(count + 1, data_len.saturating_add(len))?;
        // SAFETY: the bytes are made valid again below before any code but
        // this function's can see them.
        let bytes = unsafe { self.inner.to_mut() };
        let old_len = bytes.len();
        let width = F::INDEX_WIDTH;
        bytes.reserve(len + if count == 0 { 2 * width } else { width });
        // The value is written after the data first, into the spare
        // capacity: if its encoder panics, the bytes keep their length and
        // stay the valid sequence they were.
        crate::ule::append_encoded::<T, A>(value, bytes, len);
        crate::ule::debug_check_encoded::<T>(&bytes[old_len..]);
        // From here on nothing can panic: the data (with the new value at
        // its end) moves up by one entry, and the index takes the new end.
        let header = (count + 1) * width;
        let data_start = if count == 0 { 0 } else { header };
        bytes.resize(
            old_len + len + if count == 0 { 2 * width } else { width },
            0,
        );
        bytes.copy_within(data_start..old_len + len, header + width);
        // SAFETY: the index now has room for `count + 1` entries and the
        // count; the count and the last end fit `F` (checked above).
        unsafe {
            write_entry_at::<F>(bytes, 0, count + 1);
            write_entry_at::<F>(bytes, count + 1, data_len + len);
        }
        Ok(())
    }

    /// Removes the last value and returns it in a box, or `None` if there
    /// are none, as [`Vec::pop`]: the value is copied out of the bytes.
    ///
    /// Takes time in proportion to the bytes of the whole sequence: the
    /// data move down over the index entry that goes.
    ///
    /// ```
    /// use tessom::VarTessom;
    ///
    /// let mut names: VarTessom<str> = ["elm", "oak"].into_iter().collect();
    /// assert_eq!(names.pop().as_deref(), Some("oak"));
    /// assert_eq!(names.pop().as_deref(), Some("elm"));
    /// assert_eq!(names.pop(), None);
    /// ```
    pub fn pop(&mut self) -> Option<Box<T>> {
        let last = self.last()?.to_boxed();
        self.truncate(self.len() - 1);
        Some(last)
    }

    /// Inserts `value` at position `index`, moving the values after it up
    /// by one, as [`Vec::insert`].
    ///
    /// Takes time in proportion to the bytes of the whole sequence, which
    /// it writes anew.
    ///
    /// # Panics
    ///
    /// If `index > len`, or if the sequence with `value` does not fit the
    /// index format `F`.
    #[track_caller]
    pub fn insert<A: EncodeAsVarULE<T> + ?Sized>(&mut self, index: usize, value: &A) {
        let len = self.len();
        assert!(
            index <= len,
            "tessom: insertion index (is {index}) should be <= len (is {len})"
        );
        let value = Piece::new::<T>(value);
        self.rebuild(&[Piece::Kept(0..index), value, Piece::Kept(index..len)]);
    }

    /// Removes the value at position `index`, moving the values after it
    /// down by one.
    ///
    /// Unlike [`Vec::remove`] it returns nothing: the value lives in the
    /// bytes being rewritten. To keep it, copy it first
    /// (`names[i].to_boxed()`, or `to_owned()` where `T` has it). Takes
    /// time in proportion to the bytes of the whole sequence, which it
    /// writes anew.
    ///
    /// # Panics
    ///
    /// If `index >= len`.
    #[track_caller]
    pub fn remove(&mut self, index: usize) {
        let len = self.len();
        assert!(
            index < len,
            "tessom: removal index (is {index}) should be < len (is {len})"
        );
        self.rebuild::<T>(&[Piece::Kept(0..index), Piece::Kept(index + 1..len)]);
    }

    /// Replaces the value at position `index` with `value`.
    ///
    /// Takes time in proportion to the bytes of the whole sequence, which
    /// it writes anew.
    ///
    /// # Panics
    ///
    /// If `index >= len`, or if the sequence with `value` does not fit the
    /// index format `F`.
    #[track_caller]
    pub fn set<A: EncodeAsVarULE<T> + ?Sized>(&mut self, index: usize, value: &A) {
        let len = self.len();
        assert!(
            index < len,
            "tessom: index out of bounds: the len is {len} but the index is {index}"
        );
        let value = Piece::new::<T>(value);
        self.rebuild(&[Piece::Kept(0..index), value, Piece::Kept(index + 1..len)]);
    }

    /// Keeps the first `len` values and drops the rest, as
    /// [`Vec::truncate`]; does nothing if there are no more than `len`.
    ///
    /// Takes time in proportion to the bytes of the values kept, which move
    /// down over the index entries that go.
    pub fn truncate(&mut self, len: usize) {
        let (count, _) = counts(self.as_slice());
        if len >= count {
            return;
        }
        if len == 0 {
            self.clear();
            return;
        }
        let width = F::INDEX_WIDTH;
        let (old_header, new_header) = ((count + 1) * width, (len + 1) * width);
        // SAFETY: entry `len` (the end of value `len - 1`) is within the
        // `count` entries, after the count.
        let kept = unsafe { read_entry_at::<F>(self.as_bytes(), len) };
        // SAFETY: the bytes are valid again when this returns, and nothing
        // here runs code of anyone else's or panics.
        let bytes = unsafe { self.inner.to_mut() };
        bytes.copy_within(old_header..old_header + kept, new_header);
        bytes.truncate(new_header + kept);
        // SAFETY: the count's entry is there; `len` is below the old count.
        unsafe { write_entry_at::<F>(bytes, 0, len) };
    }

    /// Removes all values; keeps the allocation of an owned sequence.
    pub fn clear(&mut self) {
        if self.is_borrowed() {
            *self = VarTessom::new();
        } else {
            // SAFETY: no bytes are the empty sequence.
            unsafe { self.inner.to_mut() }.clear();
        }
    }

    /// Keeps only the values for which `keep` returns true, in order, as
    /// [`Vec::retain`].
    ///
    /// Calls `keep` once per value, then writes the sequence anew: takes
    /// time in proportion to the bytes of the whole sequence.
    pub fn retain<P: FnMut(&T) -> bool>(&mut self, mut keep: P) {
        let mut pieces: Vec<Piece<'_, T>> = Vec::new();
        let mut run_start = None;
        let len = self.len();
        for (i, value) in self.iter().enumerate() {
            match (keep(value), run_start) {
                (true, None) => run_start = Some(i),
                (false, Some(start)) => {
                    pieces.push(Piece::Kept(start..i));
                    run_start = None;
                }
                _ => {}
            }
        }
        if let Some(start) = run_start {
            if start == 0 {
                return;
            }
            pieces.push(Piece::Kept(start..len));
        }
        self.rebuild(&pieces);
    }

    /// Appends the values of `iter`, or says why the sequence with them
    /// does not fit the index format, leaving the sequence as it was; see
    /// [`extend`](Extend::extend).
    ///
    /// # Errors
    ///
    /// [`IndexOverflowError`] when the values or their bytes together would
    /// be more than `F` holds.
    pub fn try_extend<A, I>(&mut self, iter: I) -> Result<(), IndexOverflowError>
    where
        A: EncodeAsVarULE<T>,
        I: IntoIterator<Item = A>,
    {
        let (count, data_len) = counts(self.as_slice());
        let mut added = VarTessomBuilder::<T, F>::continuing(count, data_len);
        for value in iter {
            added.try_push(&value)?;
        }
        let (added_count, added_len) = (added.len(), added.data.len());
        if added_count == 0 {
            return Ok(());
        }
        // The new values are encoded: what remains moves bytes and cannot
        // panic but for want of memory, which aborts.
        let width = F::INDEX_WIDTH;
        let new_count = count + added_count;
        let (old_header, new_header) = (
            if count == 0 { 0 } else { (count + 1) * width },
            (new_count + 1) * width,
        );
        // SAFETY: valid again before this returns; see above.
        let bytes = unsafe { self.inner.to_mut() };
        bytes.resize(new_header + data_len + added_len, 0);
        bytes.copy_within(old_header..old_header + data_len, new_header);
        let ends_at = (count + 1) * width;
        bytes[ends_at..new_header].copy_from_slice(&added.ends[width..]);
        bytes[new_header + data_len..].copy_from_slice(&added.data);
        // SAFETY: the count's entry is there, and `new_count` fits `F`
        // (checked by the builder).
        unsafe { write_entry_at::<F>(bytes, 0, new_count) };
        Ok(())
    }

    /// Writes the sequence anew from `pieces`, in order; the current bytes
    /// stay until the new ones are complete, so a panicking encoder leaves
    /// them as they were.
    #[track_caller]
    fn rebuild<A: EncodeAsVarULE<T> + ?Sized>(&mut self, pieces: &[Piece<'_, A>]) {
        let old = self.as_slice().index();
        let (mut count, mut data_len) = (0usize, 0usize);
        for piece in pieces {
            match piece {
                Piece::Kept(range) => {
                    count += range.len();
                    data_len += kept_bytes(&old, range).len();
                }
                Piece::New { len, .. } => {
                    count += 1;
                    data_len = data_len.saturating_add(*len);
                }
            }
        }
        let total = match try_encoded_len::<F>(count, data_len) {
            Ok(total) => total,
            Err(error) => overflow_panic(error),
        };
        let mut bytes = alloc::vec![0u8; total];
        if count > 0 {
            let width = F::INDEX_WIDTH;
            let (index, data) = bytes.split_at_mut((count + 1) * width);
            // SAFETY: `index` holds the count and `count` entries, and every
            // value written fits `F` (checked above).
            unsafe { write_entry_at::<F>(index, 0, count) };
            let (mut entry, mut at) = (1, 0);
            for piece in pieces {
                match piece {
                    Piece::Kept(range) if range.is_empty() => {}
                    Piece::Kept(range) => {
                        let kept = kept_bytes(&old, range);
                        for i in range.clone() {
                            // SAFETY: `i` is one of the old values, and
                            // `entry` one of the new index's entries.
                            unsafe {
                                let end = old.end(i);
                                write_entry_at::<F>(index, entry, end - kept.start + at);
                            }
                            entry += 1;
                        }
                        data[at..at + kept.len()].copy_from_slice(&old.data[kept.clone()]);
                        at += kept.len();
                    }
                    Piece::New { value, len } => {
                        value.encode_var_ule_write(&mut data[at..at + len]);
                        crate::ule::debug_check_encoded::<T>(&data[at..at + len]);
                        at += len;
                        // SAFETY: see above.
                        unsafe { write_entry_at::<F>(index, entry, at) };
                        entry += 1;
                    }
                }
            }
        }
        // SAFETY: a valid encoding, written just now.
        *self = unsafe { VarTessom::from_owned_vec_unchecked(bytes) };
    }
}

impl<T, A, F> Extend<A> for VarTessom<'_, T, F>
where
    T: VarULE + ?Sized,
    A: EncodeAsVarULE<T>,
    F: VarTessomFormat,
{
    /// Appends the values of `iter`.
    ///
    /// Encodes the new values once and moves the old data once: takes time
    /// in proportion to the bytes of the old sequence and of the new values
    /// together, however many there are.
    ///
    /// # Panics
    ///
    /// If the sequence with the new values does not fit the index format
    /// `F`; [`VarTessom::try_extend`] returns the error instead.
    #[track_caller]
    fn extend<I: IntoIterator<Item = A>>(&mut self, iter: I) {
        if let Err(error) = self.try_extend(iter) {
            overflow_panic(error)
        }
    }
}

/// Part of a sequence being written anew: a run of the old values, or a
/// new value with its encoded length (asked for once, before anything is
/// written).
enum Piece<'v, A: ?Sized> {
    Kept(Range<usize>),
    New { value: &'v A, len: usize },
}

impl<'v, A: ?Sized> Piece<'v, A> {
    #[track_caller]
    fn new<T: VarULE + ?Sized>(value: &'v A) -> Self
    where
        A: EncodeAsVarULE<T>,
    {
        let len = match value.try_encode_var_ule_len() {
            Ok(len) => len,
            Err(error) => overflow_panic(error),
        };
        Piece::New { value, len }
    }
}

/// Where the values `range` of a valid index lie in its data.
///
/// # Panics
///
/// If `range` is not within the index's values.
#[track_caller]
fn kept_bytes<F: VarTessomFormat>(index: &Index<'_, F>, range: &Range<usize>) -> Range<usize> {
    assert!(range.start <= range.end && range.end <= index.len());
    if range.is_empty() {
        return 0..0;
    }
    // SAFETY: `range.start - 1 < range.end - 1 < len`.
    unsafe {
        let start = if range.start == 0 {
            0
        } else {
            index.end(range.start - 1)
        };
        start..index.end(range.end - 1)
    }
}

/// The number of values of `slice` and the length of their data.
fn counts<T: VarULE + ?Sized, F: VarTessomFormat>(slice: &VarTessomSlice<T, F>) -> (usize, usize) {
    let index = slice.index();
    (index.len(), index.data.len())
}

/// Builds a [`VarTessom`] value by value, writing each value's bytes once:
/// building n values costs time in proportion to their total size, where n
/// [`VarTessom::push`]es move the data n times.
///
/// Keeps the index and the data apart while it builds, and joins them in
/// [`finish`](Self::finish).
///
/// ```
/// use tessom::vecs::Index32;
/// use tessom::VarTessomBuilder;
///
/// let mut rows = VarTessomBuilder::<str, Index32>::new();
/// for i in 0..1000 {
///     rows.push(&format!("row {i}"));
/// }
/// let rows = rows.finish();
/// assert_eq!((rows.len(), &rows[999]), (1000, "row 999"));
/// ```
pub struct VarTessomBuilder<T: ?Sized, F = Index16> {
    /// A slot for the count, then the ends, `F::INDEX_WIDTH` bytes each.
    ends: Vec<u8>,
    data: Vec<u8>,
    /// The values and the bytes of data before the ones pushed here: none
    /// but when the builder extends a sequence that holds them.
    before: (usize, usize),
    values: PhantomData<fn(&T)>,
    format: PhantomData<F>,
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> VarTessomBuilder<T, F> {
    /// An empty builder.
    #[must_use]
    pub fn new() -> Self {
        Self::continuing(0, 0)
    }

    /// An empty builder with room for `values` values of `data_len` bytes
    /// together, so that pushing them does not reallocate.
    #[must_use]
    pub fn with_capacity(values: usize, data_len: usize) -> Self {
        let mut builder = Self::new();
        builder.ends.reserve(values.saturating_mul(F::INDEX_WIDTH));
        builder.data.reserve(data_len);
        builder
    }

    /// A builder whose ends count from `data_len` bytes of data that
    /// `count` values already hold elsewhere; its data holds only the
    /// values pushed to it.
    fn continuing(count: usize, data_len: usize) -> Self {
        VarTessomBuilder {
            ends: alloc::vec![0; F::INDEX_WIDTH],
            data: Vec::new(),
            before: (count, data_len),
            values: PhantomData,
            format: PhantomData,
        }
    }

    /// Number of values pushed so far.
    #[must_use]
    pub fn len(&self) -> usize {
        self.ends.len() / F::INDEX_WIDTH - 1
    }

    /// Whether no value has been pushed.
    #[must_use]
    pub fn is_empty(&self) -> bool {
        self.len() == 0
    }

    /// Appends `value`: time in proportion to its size (amortized, as for
    /// a `Vec`).
    ///
    /// # Panics
    ///
    /// If the values with `value` do not fit the index format `F`;
    /// [`try_push`](Self::try_push) returns the error instead.
    #[track_caller]
    pub fn push<A: EncodeAsVarULE<T> + ?Sized>(&mut self, value: &A) {
        if let Err(error) = self.try_push(value) {
            overflow_panic(error)
        }
    }

    /// Appends `value`, or says why the values with it do not fit the index
    /// format, leaving the builder as it was.
    ///
    /// # Errors
    ///
    /// [`IndexOverflowError`] when the values or their bytes together would
    /// be more than `F` holds.
    pub fn try_push<A: EncodeAsVarULE<T> + ?Sized>(
        &mut self,
        value: &A,
    ) -> Result<(), IndexOverflowError> {
        let len = value.try_encode_var_ule_len()?;
        let start = self.data.len();
        let (before_count, before_len) = self.before;
        let end = before_len.saturating_add(start).saturating_add(len);
        try_encoded_len::<F>(before_count + self.len() + 1, end)?;
        // Into the spare capacity: if the encoder panics, the data keep
        // their length.
        crate::ule::append_encoded::<T, A>(value, &mut self.data, len);
        crate::ule::debug_check_encoded::<T>(&self.data[start..]);
        let entry = self.ends.len();
        self.ends.resize(entry + F::INDEX_WIDTH, 0);
        // SAFETY: the entry just made room for; `end` fits `F` (checked).
        unsafe { write_entry_at::<F>(&mut self.ends[entry..], 0, end) };
        Ok(())
    }

    /// The sequence of the values pushed: one allocation of its exact
    /// size, and one copy of the index and of the data.
    #[must_use]
    pub fn finish(self) -> VarTessom<'static, T, F> {
        let count = self.len();
        if count == 0 {
            return VarTessom::new();
        }
        // The data, the larger part, stays where it is: its allocation
        // grows by the index (in place, for a large one) and the data moves
        // up within it, which spares a fresh allocation of the whole.
        let (ends, mut bytes) = (self.ends, self.data);
        let data_len = bytes.len();
        bytes.resize(data_len + ends.len(), 0);
        bytes.copy_within(..data_len, ends.len());
        bytes[..ends.len()].copy_from_slice(&ends);
        // SAFETY: the count's slot; `count` fits `F` (checked by `try_push`).
        unsafe { write_entry_at::<F>(&mut bytes, 0, count) };
        // SAFETY: the count, ends that never decrease and end at the data's
        // length, and the data of values each encoded as a `T`.
        unsafe { VarTessom::from_owned_vec_unchecked(bytes) }
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> Default for VarTessomBuilder<T, F> {
    fn default() -> Self {
        Self::new()
    }
}

impl<T, A, F> Extend<A> for VarTessomBuilder<T, F>
where
    T: VarULE + ?Sized,
    A: EncodeAsVarULE<T>,
    F: VarTessomFormat,
{
    /// Appends the values of `iter`.
    ///
    /// # Panics
    ///
    /// If the values do not fit the index format `F`.
    #[track_caller]
    fn extend<I: IntoIterator<Item = A>>(&mut self, iter: I) {
        for value in iter {
            self.push(&value);
        }
    }
}
