//! A fixed number of variable-width fields packed behind one index.

use core::marker::PhantomData;
use core::mem::MaybeUninit;
use core::ops::Range;

use super::{EncodeAsVarULE, UleError, VarULE};
use crate::index::{encoded_len, sum_lengths, try_encoded_len, Index};
use crate::vecs::{read_entry_at, write_entry_at_uninit, IndexOverflowError, VarTessomFormat};

/// `LEN` variable-width values of possibly different types, stored like a
/// [`VarTessomSlice`](crate::VarTessomSlice) of `LEN` byte strings with index
/// format `Format` (see [`vecs`](crate::vecs)).
///
/// This is the unsized tail of a type that holds several variable-width
/// fields. It knows where each field starts and ends but not the fields'
/// types: a `MultiFieldsULE` guarantees only a well-formed index of exactly
/// `LEN` entries. The type that embeds it checks each field with
/// [`validate_field`](Self::validate_field) when it validates its own bytes
/// ([`validate_field_at_depth`](Self::validate_field_at_depth) in the types
/// the macros generate, which count how deep values nest), and then reads
/// them with [`get_field`](Self::get_field).
///
/// ```
/// use tessom::ule::MultiFieldsULE;
/// use tessom::vecs::Index16;
///
/// type Fields = MultiFieldsULE<2, Index16>;
/// let (name, codes): (&str, &[u8]) = ("Oslo", &[1, 2, 3]);
/// let lengths = [name.len(), codes.len()];
/// let mut bytes = vec![0; Fields::compute_encoded_len_for(lengths)];
/// let fields = Fields::new_from_lengths_partially_initialized(lengths, &mut bytes);
/// // SAFETY: both indexes are below 2, and each value has the length given.
/// unsafe {
///     fields.set_field_at::<str, str>(0, name);
///     fields.set_field_at::<[u8], [u8]>(1, codes);
/// }
///
/// let fields = Fields::parse_bytes(&bytes).unwrap();
/// // SAFETY: index 0 is below 2, and was validated as a `str` just before.
/// unsafe {
///     assert!(fields.validate_field::<str>(0).is_ok());
///     assert_eq!(fields.get_field::<str>(0), "Oslo");
/// }
/// ```
#[repr(transparent)]
pub struct MultiFieldsULE<const LEN: usize, Format> {
    format: PhantomData<Format>,
    /// An index of exactly `LEN` entries, and the data it locates.
    bytes: [u8],
}

impl<const LEN: usize, Format: VarTessomFormat> MultiFieldsULE<LEN, Format> {
    /// The length of the count and the `LEN` ends before the data, or `None`
    /// for a `LEN` so large that no index of it fits in memory.
    const HEADER_LEN: Option<usize> = match LEN.checked_add(1) {
        Some(entries) => entries.checked_mul(Format::INDEX_WIDTH),
        None => None,
    };

    /// The encoded length of fields whose encodings have the given lengths.
    ///
    /// # Panics
    ///
    /// If they do not fit the index format;
    /// [`try_compute_encoded_len_for`](Self::try_compute_encoded_len_for)
    /// returns the error instead.
    #[must_use]
    #[inline]
    #[track_caller]
    pub fn compute_encoded_len_for(lengths: [usize; LEN]) -> usize {
        encoded_len::<Format>(LEN, sum_lengths(lengths))
    }

    /// The encoded length of fields whose encodings have the given lengths,
    /// or why they do not fit the index format.
    ///
    /// # Errors
    ///
    /// [`IndexOverflowError`] when the fields' bytes together are more than
    /// the format holds.
    #[inline]
    pub fn try_compute_encoded_len_for(lengths: [usize; LEN]) -> Result<usize, IndexOverflowError> {
        let data_len = lengths
            .into_iter()
            .try_fold(0usize, usize::checked_add)
            .unwrap_or(usize::MAX);
        try_encoded_len::<Format>(LEN, data_len)
    }

    /// Writes the count and each field's end into `output`'s index, and
    /// returns the ends.
    ///
    /// # Safety
    ///
    /// `output` is `compute_encoded_len_for(lengths)` bytes long.
    unsafe fn write_index(lengths: [usize; LEN], output: &mut [MaybeUninit<u8>]) -> [usize; LEN] {
        let mut ends = [0; LEN];
        if LEN > 0 {
            let mut end = 0;
            // SAFETY: `output` holds the index of `LEN` entries and the
            // count before them (caller). `compute_encoded_len_for` checked
            // that `LEN` and the sum of the lengths fit the format, so no end
            // overflows or exceeds it.
            unsafe {
                write_entry_at_uninit::<Format>(output, 0, LEN);
                for (i, len) in lengths.into_iter().enumerate() {
                    end += len;
                    write_entry_at_uninit::<Format>(output, i + 1, end);
                    ends[i] = end;
                }
            }
        }
        ends
    }

    /// Writes the index for fields of the given lengths into `output` and
    /// views it as a `MultiFieldsULE` whose fields are still to be written
    /// with [`set_field_at`](Self::set_field_at).
    ///
    /// # Panics
    ///
    /// Unless `output` is exactly
    /// [`compute_encoded_len_for(lengths)`](Self::compute_encoded_len_for)
    /// bytes long (which panics itself if the lengths do not fit the
    /// format).
    #[inline]
    #[track_caller]
    pub fn new_from_lengths_partially_initialized(
        lengths: [usize; LEN],
        output: &mut [u8],
    ) -> &mut Self {
        assert_eq!(
            output.len(),
            Self::compute_encoded_len_for(lengths),
            "tessom: buffer does not match the encoded length of the fields"
        );
        // SAFETY: `output`'s length was just asserted, and the index is
        // written with initialized bytes only.
        unsafe { Self::write_index(lengths, super::as_uninit_mut(output)) };
        debug_assert!(Self::validate_bytes(output).is_ok());
        // SAFETY: `repr(transparent)` down to `[u8]`, and the index just
        // written is well formed with `LEN` entries, which is all that a
        // `MultiFieldsULE` promises.
        unsafe { &mut *(output as *mut [u8] as *mut Self) }
    }

    /// Writes field `idx` from `value`.
    ///
    /// # Panics
    ///
    /// Before writing anything, if `idx` is not below `LEN` or `value` does
    /// not encode to the length given for `idx`.
    ///
    /// # Safety
    ///
    /// `idx < LEN`, and `value` must encode to exactly the length given for
    /// `idx` to [`new_from_lengths_partially_initialized`]; whoever later
    /// reads the field as `T` relies on it.
    ///
    /// [`new_from_lengths_partially_initialized`]: Self::new_from_lengths_partially_initialized
    #[inline]
    #[track_caller]
    pub unsafe fn set_field_at<T, A>(&mut self, idx: usize, value: &A)
    where
        T: VarULE + ?Sized,
        A: EncodeAsVarULE<T> + ?Sized,
    {
        assert!(idx < LEN, "tessom: field index out of range");
        // SAFETY: just checked.
        let range = unsafe { self.field_range(idx) };
        // A field written shorter than its range would leave stale bytes that
        // `get_field` then trusts; the check is cheap next to the write.
        assert_eq!(
            range.len(),
            value.encode_var_ule_len(),
            "tessom: field {idx} does not have the length given for it"
        );
        // SAFETY: only the data of field `idx` is written, within the bytes;
        // the index, which is all that `Self` promises, is untouched.
        value.encode_var_ule_write(unsafe { self.bytes.get_unchecked_mut(range) });
    }

    /// Writes the index for fields of the given lengths into `output`, which
    /// need not be initialized, and returns the writer of the fields, for an
    /// [`encode_var_ule_write_uninit`](EncodeAsVarULE::encode_var_ule_write_uninit):
    /// once each field has been written with
    /// [`MultiFieldsWriter::set_field_at`], all of `output` is initialized
    /// and holds a valid `MultiFieldsULE`.
    ///
    /// ```
    /// use std::mem::MaybeUninit;
    /// use tessom::ule::MultiFieldsULE;
    /// use tessom::vecs::Index16;
    ///
    /// type Fields = MultiFieldsULE<2, Index16>;
    /// let (name, codes): (&str, &[u8]) = ("Oslo", &[1, 2, 3]);
    /// let lengths = [name.len(), codes.len()];
    /// let mut bytes = vec![MaybeUninit::<u8>::uninit(); Fields::compute_encoded_len_for(lengths)];
    /// let mut fields = Fields::new_from_lengths_uninit(lengths, &mut bytes);
    /// // SAFETY: each value has the length given for it.
    /// unsafe {
    ///     fields.set_field_at::<str, str>(0, name);
    ///     fields.set_field_at::<[u8], [u8]>(1, codes);
    /// }
    /// // SAFETY: the index and both fields initialized every byte.
    /// let bytes: Vec<u8> = bytes.into_iter().map(|b| unsafe { b.assume_init() }).collect();
    /// let fields = Fields::parse_bytes(&bytes).unwrap();
    /// // SAFETY: index 0 is below 2, and holds a `str`.
    /// assert_eq!(unsafe { fields.get_field::<str>(0) }, "Oslo");
    /// ```
    ///
    /// # Panics
    ///
    /// Unless `output` is exactly
    /// [`compute_encoded_len_for(lengths)`](Self::compute_encoded_len_for)
    /// bytes long (which panics itself if the lengths do not fit the
    /// format).
    #[inline]
    #[track_caller]
    pub fn new_from_lengths_uninit(
        lengths: [usize; LEN],
        output: &mut [MaybeUninit<u8>],
    ) -> MultiFieldsWriter<'_, LEN, Format> {
        // The fields' ranges must cover all of the data, or bytes would be
        // left uninitialized after every field is written.
        assert_eq!(
            output.len(),
            Self::compute_encoded_len_for(lengths),
            "tessom: buffer does not match the encoded length of the fields"
        );
        // SAFETY: `output`'s length was just asserted.
        let ends = unsafe { Self::write_index(lengths, output) };
        // `compute_encoded_len_for` gave a length, so the header has one.
        let header = Self::HEADER_LEN.unwrap_or(0);
        let (_, data) = output.split_at_mut(header.min(output.len()));
        MultiFieldsWriter {
            format: PhantomData,
            ends,
            data,
        }
    }

    /// Validates `bytes` as a well-formed index of `LEN` fields and views them.
    ///
    /// The fields themselves are not checked: see
    /// [`validate_field`](Self::validate_field).
    ///
    /// # Errors
    ///
    /// When the bytes are not an index of exactly `LEN` entries, ordered
    /// and ending at the end of the data.
    #[inline]
    pub fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        <Self as VarULE>::parse_bytes(bytes)
    }

    /// Where field `idx` lies within the bytes.
    ///
    /// # Safety
    ///
    /// `idx < LEN`.
    #[inline(always)]
    unsafe fn field_range(&self, idx: usize) -> Range<usize> {
        debug_assert!(idx < LEN);
        let width = Format::INDEX_WIDTH;
        // `Self` wraps a valid index of exactly `LEN` entries, so its count
        // need not be read: the entries are at fixed places, and the data
        // start after them. Such an index lies in memory, so its header's
        // length is a `usize`.
        // SAFETY: see above.
        let data_start = unsafe { Self::HEADER_LEN.unwrap_unchecked() };
        // SAFETY: entries `idx` and `idx - 1` exist, since `idx < LEN`
        // (caller).
        unsafe {
            let ends = self.bytes.get_unchecked(width..);
            let start = if idx == 0 {
                0
            } else {
                read_entry_at::<Format>(ends, idx - 1)
            };
            data_start + start..data_start + read_entry_at::<Format>(ends, idx)
        }
    }

    #[inline(always)]
    unsafe fn field_bytes(&self, idx: usize) -> &[u8] {
        // SAFETY: `idx < LEN` (caller), and the ends of a valid index are
        // ordered and within the data.
        unsafe { self.bytes.get_unchecked(self.field_range(idx)) }
    }

    /// Checks that field `idx` is a valid `T`.
    ///
    /// # Errors
    ///
    /// When the field's bytes are not a valid `T`: `T`'s own error.
    ///
    /// # Safety
    ///
    /// `idx < LEN`.
    #[inline]
    pub unsafe fn validate_field<T: VarULE + ?Sized>(&self, idx: usize) -> Result<(), UleError> {
        // SAFETY: forwarded to the caller.
        T::validate_bytes(unsafe { self.field_bytes(idx) })
    }

    /// [`validate_field`](Self::validate_field) for a field `depth` levels
    /// deep (see [`VarULE::validate_bytes_at_depth`]).
    ///
    /// # Errors
    ///
    /// When the field's bytes are not a valid `T`, or nest deeper than
    /// [`MAX_VALIDATION_DEPTH`](crate::ule::MAX_VALIDATION_DEPTH).
    ///
    /// # Safety
    ///
    /// `idx < LEN`.
    #[inline]
    pub unsafe fn validate_field_at_depth<T: VarULE + ?Sized>(
        &self,
        idx: usize,
        depth: usize,
    ) -> Result<(), UleError> {
        // SAFETY: forwarded to the caller.
        T::validate_bytes_at_depth(unsafe { self.field_bytes(idx) }, depth)
    }

    /// Views field `idx` as a `T`.
    ///
    /// # Safety
    ///
    /// `idx < LEN`, and field `idx` must be a valid `T`: checked with
    /// [`validate_field::<T>`](Self::validate_field) or written from a `T`
    /// encoding with [`set_field_at`](Self::set_field_at).
    #[must_use]
    #[inline]
    pub unsafe fn get_field<T: VarULE + ?Sized>(&self, idx: usize) -> &T {
        // SAFETY: forwarded to the caller.
        unsafe { T::from_bytes_unchecked(self.field_bytes(idx)) }
    }
}


/// The fields of a [`MultiFieldsULE`] being written into memory that need
/// not be initialized; made by
/// [`MultiFieldsULE::new_from_lengths_uninit`], which has written the index.
#[must_use = "the fields are written with `set_field_at`"]
pub struct MultiFieldsWriter<'a, const LEN: usize, Format> {
    format: PhantomData<Format>,
    /// Where each field ends in `data`; the first starts at 0.
    ends: [usize; LEN],
    /// The data after the index, as long as the last end.
    data: &'a mut [MaybeUninit<u8>],
}

impl<const LEN: usize, Format: VarTessomFormat> MultiFieldsWriter<'_, LEN, Format> {
    /// Writes field `idx` from `value`; when it returns, the field's bytes
    /// are initialized.
    ///
    /// The value is not asked for its length again (only debug builds check
    /// it): it has said it once, for the lengths the index was made from.
    ///
    /// # Panics
    ///
    /// If `idx` is not below `LEN`.
    ///
    /// # Safety
    ///
    /// `value` must encode to exactly the length given for `idx` to
    /// [`MultiFieldsULE::new_from_lengths_uninit`]; whoever later reads the
    /// field as `T` relies on it.
    #[inline]
    #[track_caller]
    pub unsafe fn set_field_at<T, A>(&mut self, idx: usize, value: &A)
    where
        T: VarULE + ?Sized,
        A: EncodeAsVarULE<T> + ?Sized,
    {
        assert!(idx < LEN, "tessom: field index out of range");
        let start = if idx == 0 { 0 } else { self.ends[idx - 1] };
        let range = start..self.ends[idx];
        debug_assert_eq!(
            range.len(),
            value.encode_var_ule_len(),
            "tessom: field {idx} does not have the length given for it"
        );
        // Ends were written in order and the last is the data's length, so
        // the range lies within it; slicing checks it all the same.
        value.encode_var_ule_write_uninit(&mut self.data[range]);
    }
}

// SAFETY: `repr(transparent)` over `[u8]` (the marker is zero-sized):
// alignment 1, no padding, no interior mutability, and the view keeps the
// bytes' address and length. Validation accepts
// exactly the well-formed indexes of `LEN` entries.
unsafe impl<const LEN: usize, Format: VarTessomFormat> VarULE for MultiFieldsULE<LEN, Format> {
    /// `LEN` byte strings: what this type checks of its fields. The types
    /// that embed it describe their fields themselves.
    const LAYOUT: &'static str =
        (&const { crate::layout::__LayoutText::<2048>::fields(Format::NAME, LEN) }).as_str();

    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        // The count is known, so the entries are at fixed places: one length
        // check covers them all. Whatever fails this is looked at again below,
        // for the error. A `LEN` whose header does not even fit a `usize`
        // never gets here, and no bytes are long enough for it.
        let Some(header) = Self::HEADER_LEN else {
            return Err(UleError::length::<Self>(bytes.len()));
        };
        // SAFETY: `bytes` holds at least the `LEN + 1` entries read.
        if LEN > 0 && bytes.len() >= header && unsafe { read_entry_at::<Format>(bytes, 0) } == LEN {
            let data_len = bytes.len() - header;
            let mut prev = 0;
            let mut valid = true;
            for i in 1..=LEN {
                // SAFETY: as above.
                let end = unsafe { read_entry_at::<Format>(bytes, i) };
                valid &= prev <= end;
                prev = end;
            }
            if valid && prev == data_len {
                return Ok(());
            }
        }
        let index = Index::<Format>::parse_header::<Self>(bytes)?;
        // The count first: then the walk of the ends has a known length.
        if index.len() != LEN || !index.ends_are_valid() {
            return Err(UleError::parse::<Self>());
        }
        Ok(())
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: same layout as `[u8]`; validity forwarded to the caller.
        unsafe { &*(bytes as *const [u8] as *const Self) }
    }
}
