//! The offset index that locates the values of a variable-width sequence
//! (layout in [`vecs`](crate::vecs)): reading and checking it, and the
//! encoded lengths it implies.
//!
//! Below both the byte forms built on it ([`MultiFieldsULE`](crate::ule::MultiFieldsULE))
//! and the containers ([`VarTessomSlice`](crate::VarTessomSlice)); it knows
//! the traits of [`ule`](crate::ule) and the formats of [`vecs`](crate::vecs),
//! and nothing above them.

use core::marker::PhantomData;

use crate::ule::{ends_in_ascii, is_utf8, is_utf8_continuation, UleError, VarULE};
use crate::vecs::{overflow_panic, read_entry, read_entry_at, IndexOverflowError, VarTessomFormat};

/// The index of a validated variable-width sequence (layout in [`vecs`](crate::vecs)).
///
/// Made by [`Index::parse_header`], which checks the count; once the ends
/// are checked too ([`Index::ends_are_valid`]), its accessors may
/// skip bounds checks.
#[derive(Clone, Copy)]
pub(crate) struct Index<'a, F> {
    count: usize,
    /// `count` entries of `F::INDEX_WIDTH` bytes.
    pub(crate) ends: &'a [u8],
    pub(crate) data: &'a [u8],
    format: PhantomData<F>,
}

impl<'a, F: VarTessomFormat> Index<'a, F> {
    const EMPTY: Self = Index {
        count: 0,
        ends: &[],
        data: &[],
        format: PhantomData,
    };

    /// Splits `bytes` into index and data, checking the count and that its
    /// entries fit, but not the entries themselves.
    #[inline]
    pub(crate) fn parse_header<E: ?Sized>(bytes: &'a [u8]) -> Result<Self, UleError> {
        if bytes.is_empty() {
            return Ok(Self::EMPTY);
        }
        let width = F::INDEX_WIDTH;
        let Some((count_bytes, rest)) = bytes.split_at_checked(width) else {
            return Err(UleError::length::<E>(bytes.len()));
        };
        let count = read_entry::<F>(count_bytes);
        if count == 0 {
            // The empty sequence is the empty byte string; a header saying
            // "no values" would be a second encoding of it.
            return Err(UleError::parse::<E>());
        }
        let Some(ends_len) = count.checked_mul(width).filter(|&n| n <= rest.len()) else {
            return Err(UleError::length::<E>(bytes.len()));
        };
        let (ends, data) = rest.split_at(ends_len);
        Ok(Index {
            count,
            ends,
            data,
            format: PhantomData,
        })
    }

    /// Entry `i`, unchecked.
    ///
    /// # Safety
    ///
    /// `i < self.len()`.
    #[inline(always)]
    pub(crate) unsafe fn end(&self, i: usize) -> usize {
        // SAFETY: there are `count` entries, and `i < count` (caller).
        unsafe { read_entry_at::<F>(self.ends, i) }
    }

    /// Calls `f` with each end in order. A list of up to four values, the
    /// common case inside a record, is walked a fixed four steps, its last
    /// end given again past the last value, so that the varying lengths of
    /// such lists meet no branch: `f` must treat an end given twice in a row
    /// as it treats it once.
    #[inline(always)]
    fn for_each_end(&self, mut f: impl FnMut(usize)) {
        const SHORT: usize = 4;
        if (1..=SHORT).contains(&self.count) {
            let last = self.count - 1;
            for i in 0..SHORT {
                // SAFETY: `last < count`.
                f(unsafe { self.end(i.min(last)) });
            }
        } else {
            for i in 0..self.count {
                // SAFETY: `i < count`.
                f(unsafe { self.end(i) });
            }
        }
    }

    /// Whether the ends never decrease, stay within the data and the last
    /// one is its end: what makes the index of a header well formed.
    #[inline]
    pub(crate) fn ends_are_valid(&self) -> bool {
        let mut prev = 0;
        // One flag for the whole walk rather than a branch per entry: the
        // common case is an index that is valid.
        let mut valid = true;
        self.for_each_end(|end| {
            valid &= prev <= end;
            prev = end;
        });
        valid && prev == self.data.len()
    }

    /// [`ends_are_valid`](Self::ends_are_valid) for entries `first..`,
    /// which follow an end `prev`.
    #[inline]
    fn ends_are_valid_from(&self, first: usize, prev: usize) -> bool {
        let mut prev = prev;
        let mut valid = true;
        for i in first..self.count {
            // SAFETY: `i < count`.
            let end = unsafe { self.end(i) };
            valid &= prev <= end;
            prev = end;
        }
        valid && prev == self.data.len()
    }

    /// Whether the ends are valid and the data are strings cut at char
    /// boundaries: every value is then a valid `str`. Accepts exactly the
    /// bytes that checking each value with `str::from_utf8` accepts, since
    /// a string cut between two chars is two strings, and a cut inside a
    /// char leaves a continuation byte at the start of the next value.
    /// `bytes` are those the index was parsed from.
    #[inline]
    pub(crate) fn holds_valid_strings(&self, bytes: &[u8]) -> bool {
        let data = self.data;
        if ends_in_ascii(bytes, data.len()) {
            // Every byte starts a char.
            return self.ends_are_valid();
        }
        if !is_utf8(data) {
            return false;
        }
        let mut prev = 0;
        let mut valid = true;
        self.for_each_end(|end| {
            valid &= prev <= end;
            // Past the data only if the index is invalid, which `valid`
            // records already.
            valid &= !matches!(data.get(end), Some(&b) if is_utf8_continuation(b));
            prev = end;
        });
        valid && prev == data.len()
    }

    /// Checks the ends and every value as a `T`, in one walk of the index;
    /// `E` is the type named in errors. An error in the index takes
    /// precedence over one in a value, wherever they are.
    #[inline]
    pub(crate) fn validate_values<T: VarULE + ?Sized, E: ?Sized>(
        &self,
        depth: usize,
    ) -> Result<(), UleError> {
        let data = self.data;
        let mut prev = 0;
        for i in 0..self.count {
            // SAFETY: `i < count`.
            let end = unsafe { self.end(i) };
            let Some(value) = data.get(prev..end) else {
                return Err(UleError::parse::<E>());
            };
            if let Err(error) = T::validate_bytes_at_depth(value, depth) {
                return Err(self
                    .index_error_after::<E>(i + 1, end)
                    .unwrap_or_else(|| error.at_element::<E>(i)));
            }
            prev = end;
        }
        if prev != data.len() {
            return Err(UleError::parse::<E>());
        }
        Ok(())
    }

    /// The error of an invalid index past value `i - 1`, whose end is `prev`.
    #[cold]
    #[inline(never)]
    fn index_error_after<E: ?Sized>(&self, i: usize, prev: usize) -> Option<UleError> {
        if self.ends_are_valid_from(i, prev) {
            None
        } else {
            Some(UleError::parse::<E>())
        }
    }

    /// # Safety
    ///
    /// `bytes` must be a valid index: accepted by [`Index::parse_header`],
    /// with ends that [`Index::ends_are_valid`] accepts.
    pub(crate) unsafe fn from_valid(bytes: &'a [u8]) -> Self {
        if bytes.is_empty() {
            return Self::EMPTY;
        }
        let width = F::INDEX_WIDTH;
        // SAFETY: a valid index starts with a count whose entries all fit.
        unsafe {
            let count = read_entry_at::<F>(bytes, 0);
            let data_start = width + count * width;
            Index {
                count,
                ends: bytes.get_unchecked(width..data_start),
                data: bytes.get_unchecked(data_start..),
                format: PhantomData,
            }
        }
    }

    #[inline]
    pub(crate) fn len(&self) -> usize {
        self.count
    }
}

/// Computes the encoded length of `count` values holding `data_len` bytes,
/// panicking when they do not fit the format.
#[inline]
#[track_caller]
pub(crate) fn encoded_len<F: VarTessomFormat>(count: usize, data_len: usize) -> usize {
    match try_encoded_len::<F>(count, data_len) {
        Ok(len) => len,
        Err(error) => overflow_panic(error),
    }
}

/// Computes the encoded length of `count` values holding `data_len` bytes.
#[inline]
pub(crate) fn try_encoded_len<F: VarTessomFormat>(
    count: usize,
    data_len: usize,
) -> Result<usize, IndexOverflowError> {
    if count == 0 {
        return Ok(0);
    }
    IndexOverflowError::check::<F>(count, data_len)?;
    // Both parts are at most `MAX_INDEX`, at most `u32::MAX`: the sum of
    // `count + 1` entries and the data overflows only on a 16- or 32-bit
    // target, where such a length could not be allocated anyway.
    count
        .checked_add(1)
        .and_then(|n| n.checked_mul(F::INDEX_WIDTH))
        .and_then(|n| n.checked_add(data_len))
        .ok_or(IndexOverflowError {
            format: F::NAME,
            max: F::MAX_INDEX,
            values: count,
            data_len,
        })
}

/// Sums value lengths, panicking on overflow.
#[inline]
#[track_caller]
pub(crate) fn sum_lengths(lengths: impl IntoIterator<Item = usize>) -> usize {
    lengths
        .into_iter()
        .try_fold(0usize, usize::checked_add)
        .expect("tessom: encoded length overflows usize")
}
