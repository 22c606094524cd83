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
//! [`VarTessomFormat::MAX_INDEX`]. Encoding a sequence that exceeds it panics
//! with a message naming the format; it is never written truncated.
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

use core::fmt::Debug;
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
    debug_assert_eq!(bytes.len(), F::INDEX_WIDTH);
    let mut le = [0u8; 8];
    le[..bytes.len()].copy_from_slice(bytes);
    // Lossless: entries are at most four bytes, and on a target whose usize
    // is narrower a larger entry can only point past the end of the input,
    // which validation refuses anyway.
    usize::try_from(u64::from_le_bytes(le)).unwrap_or(usize::MAX)
}

/// Writes one index entry; `value` was checked against `F::MAX_INDEX`.
#[inline]
pub(crate) fn write_entry<F: VarTessomFormat>(value: usize, out: &mut [u8]) {
    debug_assert!(value <= F::MAX_INDEX);
    out.copy_from_slice(&(value as u64).to_le_bytes()[..F::INDEX_WIDTH]);
}

/// Panics unless `value` fits the format.
#[inline]
#[track_caller]
pub(crate) fn check_fits<F: VarTessomFormat>(value: usize, what: &str) {
    assert!(
        value <= F::MAX_INDEX,
        "tessom: {value} {what} do not fit an index of format {} (at most {})",
        F::NAME,
        F::MAX_INDEX,
    );
}
