//! Index formats of the variable-width containers.
//!
//! A [`VarTessomSlice<T, F>`](crate::VarTessomSlice) (and a
//! [`MultiFieldsULE`](crate::ule::MultiFieldsULE)) locates its values through
//! an index of unsigned little-endian integers, all `F::INDEX_WIDTH` bytes
//! wide:
//!
//! ```text
//! empty sequence:  (no bytes at all)
//! otherwise:       count | end_0 | end_1 | … | end_{count-1} | data
//! ```
//!
//! - `count` is the number of values, at least 1 (an empty sequence is the
//!   empty byte string, so every sequence has exactly one encoding).
//! - `end_i` is the offset, within `data`, one past the last byte of value
//!   `i`; value `i` is `data[end_{i-1}..end_i]`, with `end_{-1}` = 0.
//! - The ends never decrease and the last one equals `data.len()`.
//!
//! So the count, every offset and the data length are at most
//! [`VarTessomFormat::MAX_INDEX`]: with the default, [`Index16`], a sequence
//! holds at most 65 535 values and 65 535 bytes of data, which a table of a
//! few thousand records already exceeds; [`Index32`] holds 4 GiB. A sequence
//! that exceeds its format is never written truncated: the fallible
//! constructors ([`VarTessom::try_from_slice`](crate::VarTessom::try_from_slice),
//! [`try_from_iter`](crate::VarTessom::try_from_iter)) return an
//! [`IndexOverflowError`], the others (`From`, `collect`) panic with its
//! message, which names the wider format to use.
//!
//! ```
//! use tessom::vecs::{Index16, Index8, VarTessomFormat};
//! use tessom::VarTessom;
//!
//! let wide: VarTessom<str> = VarTessom::from(&["ab", "", "c"][..]);
//! assert_eq!(wide.as_bytes(), [3, 0, 2, 0, 2, 0, 3, 0, b'a', b'b', b'c']);
//! let narrow: VarTessom<str, Index8> = VarTessom::from(&["ab", "", "c"][..]);
//! assert_eq!(narrow.as_bytes(), [3, 2, 2, 3, b'a', b'b', b'c']);
//! assert_eq!((Index8::MAX_INDEX, Index16::MAX_INDEX), (255, 65_535));
//! ```

use core::fmt::{self, Debug};
use core::hash::Hash;

mod sealed {
    pub trait Sealed {}
}

/// The width of the integers in a variable-width container's index.
///
/// Implemented by [`Index8`], [`Index16`] and [`Index32`] only.
pub trait VarTessomFormat:
    sealed::Sealed + Copy + Debug + Default + Eq + Ord + Hash + 'static
{
    /// Bytes per index entry.
    const INDEX_WIDTH: usize;
    /// The largest count, offset or data length the index can hold.
    const MAX_INDEX: usize;
    /// The format's name, for messages.
    const NAME: &'static str;
}

macro_rules! index_format {
    ($(#[$doc:meta] $name:ident = $width:literal, $int:ty;)*) => {$(
        #[$doc]
        #[derive(Copy, Clone, Debug, Default, PartialEq, Eq, PartialOrd, Ord, Hash)]
        pub struct $name;
        impl sealed::Sealed for $name {}
        impl VarTessomFormat for $name {
            const INDEX_WIDTH: usize = $width;
            const MAX_INDEX: usize = if (<$int>::MAX as u64) < (usize::MAX as u64) {
                <$int>::MAX as usize
            } else {
                usize::MAX
            };
            const NAME: &'static str = stringify!($name);
        }
    )*};
}

index_format! {
    /// One-byte index entries: at most 255 values and 255 bytes of data.
    Index8 = 1, u8;
    /// Two-byte index entries: at most 65 535 values and bytes of data.
    Index16 = 2, u16;
    /// Four-byte index entries: at most 4 294 967 295 values and bytes of data.
    Index32 = 4, u32;
}

/// Reads one index entry; `bytes` is exactly `F::INDEX_WIDTH` long.
#[inline]
pub(crate) fn read_entry<F: VarTessomFormat>(bytes: &[u8]) -> usize {
    assert!(bytes.len() == F::INDEX_WIDTH);
    // SAFETY: just checked.
    unsafe { read_entry_at::<F>(bytes, 0) }
}

/// Reads entry `i` of the entries that start `bytes`.
///
/// # Safety
///
/// `bytes` holds at least `(i + 1) * F::INDEX_WIDTH` bytes.
#[inline(always)]
pub(crate) unsafe fn read_entry_at<F: VarTessomFormat>(bytes: &[u8], i: usize) -> usize {
    const { assert!(matches!(F::INDEX_WIDTH, 1 | 2 | 4)) };
    debug_assert!((i + 1) * F::INDEX_WIDTH <= bytes.len());
    // SAFETY: the entry lies within `bytes` (caller); the reads are of plain
    // integers at any alignment. The width is a constant, so only one arm
    // is compiled into each caller.
    unsafe {
        let at = bytes.as_ptr().add(i * F::INDEX_WIDTH);
        match F::INDEX_WIDTH {
            1 => usize::from(*at),
            2 => usize::from(u16::from_le(at.cast::<u16>().read_unaligned())),
            // Lossless where usize has 32 bits or more; on a narrower target
            // a larger entry can only point past the end of the input, which
            // validation refuses anyway.
            _ => usize::try_from(u32::from_le(at.cast::<u32>().read_unaligned()))
                .unwrap_or(usize::MAX),
        }
    }
}

/// Writes `value` as entry `i` of the entries that start `out`; `value` was
/// checked against `F::MAX_INDEX`.
///
/// # Safety
///
/// `out` holds at least `(i + 1) * F::INDEX_WIDTH` bytes.
#[inline(always)]
pub(crate) unsafe fn write_entry_at<F: VarTessomFormat>(out: &mut [u8], i: usize, value: usize) {
    // SAFETY: the caller's promise; bytes seen as possibly uninitialized
    // only get initialized bytes written.
    unsafe { write_entry_at_uninit::<F>(crate::ule::as_uninit_mut(out), i, value) }
}

/// [`write_entry_at`] into memory that need not be initialized; the entry's
/// bytes are initialized afterwards.
///
/// # Safety
///
/// `out` holds at least `(i + 1) * F::INDEX_WIDTH` bytes.
#[inline(always)]
pub(crate) unsafe fn write_entry_at_uninit<F: VarTessomFormat>(
    out: &mut [core::mem::MaybeUninit<u8>],
    i: usize,
    value: usize,
) {
    const { assert!(matches!(F::INDEX_WIDTH, 1 | 2 | 4)) };
    debug_assert!((i + 1) * F::INDEX_WIDTH <= out.len());
    debug_assert!(value <= F::MAX_INDEX);
    // SAFETY: the entry lies within `out` (caller); the writes are of plain
    // integers at any alignment, which initialize the bytes they cover.
    // `value` fits the width, so the casts keep it whole.
    unsafe {
        let at = out.as_mut_ptr().cast::<u8>().add(i * F::INDEX_WIDTH);
        match F::INDEX_WIDTH {
            1 => *at = value as u8,
            2 => at.cast::<u16>().write_unaligned((value as u16).to_le()),
            _ => at.cast::<u32>().write_unaligned((value as u32).to_le()),
        }
    }
}

/// Values that do not fit the index format they were to be encoded with:
/// too many of them, or too many bytes of data.
///
/// Returned by the fallible constructors such as
/// [`VarTessom::try_from_slice`](crate::VarTessom::try_from_slice); the
/// panicking ones (`From`, `collect`) panic with the same message. Its text
/// says how much did not fit which format, and the wider format to use.
///
/// ```
/// use tessom::vecs::{Index32, Index8};
/// use tessom::VarTessom;
///
/// let words = vec!["word"; 100];
/// let error = VarTessom::<str, Index8>::try_from_slice(&words).unwrap_err();
/// assert_eq!((error.format, error.max, error.values, error.data_len), ("Index8", 255, 100, 400));
/// assert!(error.to_string().starts_with("400 bytes of data do not fit an index of format Index8"));
/// assert!(VarTessom::<str, Index32>::try_from_slice(&words).is_ok());
/// ```
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
#[non_exhaustive]
pub struct IndexOverflowError {
    /// The format's name, such as `"Index16"`.
    pub format: &'static str,
    /// The largest count or data length the format holds
    /// ([`VarTessomFormat::MAX_INDEX`]).
    pub max: usize,
    /// How many values were to be encoded.
    pub values: usize,
    /// How many bytes of data they have together (`usize::MAX` if the sum
    /// overflows).
    pub data_len: usize,
}

impl IndexOverflowError {
    /// Checks that `values` values of `data_len` bytes fit the format `F`.
    #[inline]
    pub(crate) fn check<F: VarTessomFormat>(values: usize, data_len: usize) -> Result<(), Self> {
        if values <= F::MAX_INDEX && data_len <= F::MAX_INDEX {
            return Ok(());
        }
        Err(IndexOverflowError {
            format: F::NAME,
            max: F::MAX_INDEX,
            values,
            data_len,
        })
    }
}

impl fmt::Display for IndexOverflowError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        if self.values > self.max {
            write!(f, "{} values", self.values)?;
        } else if self.data_len == usize::MAX {
            f.write_str("more bytes of data than a usize counts")?;
        } else {
            write!(f, "{} bytes of data", self.data_len)?;
        }
        write!(
            f,
            " do not fit an index of format {} (at most {})",
            self.format, self.max
        )?;
        if self.max < Index32::MAX_INDEX {
            f.write_str(
                ": use a wider index format, such as `VarTessom<T, Index32>` \
                 (or #[tessom::format(tessom::vecs::Index32)] on a #[make_varule] struct)",
            )?;
        }
        Ok(())
    }
}

impl core::error::Error for IndexOverflowError {}

/// Panics with `error`'s message; for the constructors that promise to fit.
#[cold]
#[track_caller]
pub(crate) fn overflow_panic(error: IndexOverflowError) -> ! {
    panic!("tessom: {error}")
}

/// Panics unless `values` values of `data_len` bytes fit the format.
#[inline]
#[track_caller]
pub(crate) fn check_fits<F: VarTessomFormat>(values: usize, data_len: usize) {
    if let Err(error) = IndexOverflowError::check::<F>(values, data_len) {
        overflow_panic(error)
    }
}
