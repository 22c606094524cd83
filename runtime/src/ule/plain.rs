//! Unaligned forms of the primitive types.
//!
//! | type | form | bytes |
//! |---|---|---|
//! | `u8`, `i8` | itself | 1, any value |
//! | `bool` | itself | 1, `0` or `1` |
//! | `u16`/`i16` … `u128`/`i128` | [`RawBytesULE<N>`] | N, little-endian |
//! | `char` | [`CharULE`] | 3, little-endian scalar value |
//! | `f32`, `f64` | [`RawBytesULE<N>`] | 4, 8: the IEEE 754 bits, little-endian, any value |
//! | `NonZeroU8`, `NonZeroI8` | itself | 1, not `0` |
//! | `NonZeroU16`/`NonZeroI16` … `NonZeroU128`/`NonZeroI128` | [`NonZeroULE<N>`] | N, little-endian, not all zero |

use core::num::{
    NonZeroI128, NonZeroI16, NonZeroI32, NonZeroI64, NonZeroI8, NonZeroU128, NonZeroU16,
    NonZeroU32, NonZeroU64, NonZeroU8,
};

use super::{AsULE, UleError, VarULE, ULE};

/// `N` bytes holding a little-endian integer.
///
/// The unaligned form of the integers wider than a byte (`<u32 as
/// AsULE>::ULE` is `RawBytesULE<4>`) and of the floats, as the little-endian
/// bytes of their IEEE 754 bits (`f64::to_bits`): every bit pattern is a
/// valid form, and a value comes back bit for bit, `-0.0` and the payload
/// of a NaN included.
///
/// ```
/// use tessom::ule::{AsULE, RawBytesULE};
///
/// let form: RawBytesULE<2> = (-2i16).to_unaligned();
/// assert_eq!(form.0, [0xFE, 0xFF]);
/// assert_eq!(i16::from_unaligned(form), -2);
/// assert_eq!(1.5f32.to_unaligned().0, [0, 0, 0xC0, 0x3F]);
/// ```
#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq, Hash, Debug)]
pub struct RawBytesULE<const N: usize>(pub [u8; N]);

/// Checks that `bytes` is a whole number of values of `T`.
#[inline]
pub(super) fn check_len<T>(bytes: &[u8]) -> Result<(), UleError> {
    if bytes.len() % core::mem::size_of::<T>() == 0 {
        Ok(())
    } else {
        Err(UleError::length::<T>(bytes.len()))
    }
}

macro_rules! raw_bytes_ule {
    ($($n:literal),*) => {$(
        // SAFETY: `[u8; N]` (N > 0) has alignment 1, no padding and no
        // interior mutability, and every bit pattern is valid, so the length
        // is the only thing to check.
        unsafe impl ULE for RawBytesULE<$n> {
            const LAYOUT: &'static str = concat!("[u8; ", $n, "]");
            #[inline]
            fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
                check_len::<Self>(bytes)
            }
        }
    )*};
}

raw_bytes_ule!(2, 4, 8, 16);

macro_rules! int_as_ule {
    ($($t:ty => $n:literal),*) => {$(
        impl AsULE for $t {
            type ULE = RawBytesULE<$n>;
            const LAYOUT: &'static str = stringify!($t);
            #[inline]
            fn to_unaligned(self) -> Self::ULE {
                RawBytesULE(self.to_le_bytes())
            }
            #[inline]
            fn from_unaligned(unaligned: Self::ULE) -> Self {
                <$t>::from_le_bytes(unaligned.0)
            }
        }
    )*};
}

int_as_ule!(
    u16 => 2, u32 => 4, u64 => 8, u128 => 16,
    i16 => 2, i32 => 4, i64 => 8, i128 => 16
);

macro_rules! float_as_ule {
    ($($t:ty => $bits:ty, $n:literal),*) => {$(
        impl AsULE for $t {
            type ULE = RawBytesULE<$n>;
            const LAYOUT: &'static str = stringify!($t);
            #[inline]
            fn to_unaligned(self) -> Self::ULE {
                RawBytesULE(self.to_bits().to_le_bytes())
            }
            #[inline]
            fn from_unaligned(unaligned: Self::ULE) -> Self {
                <$t>::from_bits(<$bits>::from_le_bytes(unaligned.0))
            }
        }
    )*};
}

float_as_ule!(f32 => u32, 4, f64 => u64, 8);

// SAFETY: one byte, every value valid.
unsafe impl ULE for u8 {
    const LAYOUT: &'static str = "u8";
    #[inline]
    fn validate_bytes(_bytes: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
}

// SAFETY: one byte, every value valid.
unsafe impl ULE for i8 {
    const LAYOUT: &'static str = "i8";
    #[inline]
    fn validate_bytes(_bytes: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
}

// SAFETY: one byte of alignment 1; only 0 and 1 are valid and those are
// exactly what is accepted.
unsafe impl ULE for bool {
    const LAYOUT: &'static str = "bool";
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        if bytes.iter().all(|&b| b <= 1) {
            Ok(())
        } else {
            Err(UleError::parse::<Self>())
        }
    }
}

macro_rules! self_as_ule {
    ($($t:ty),*) => {$(
        impl AsULE for $t {
            type ULE = Self;
            #[inline]
            fn to_unaligned(self) -> Self {
                self
            }
            #[inline]
            fn from_unaligned(unaligned: Self) -> Self {
                unaligned
            }
        }
    )*};
}

self_as_ule!(u8, i8, bool);

/// A `char` as three little-endian bytes of its scalar value.
///
/// Three bytes hold every scalar value (at most `0x10FFFF`); validation
/// refuses surrogates and values past that.
///
/// ```
/// use tessom::ule::{AsULE, CharULE, ULE};
///
/// let form: CharULE = '€'.to_unaligned();
/// assert_eq!(CharULE::slice_as_bytes(&[form]), [0xAC, 0x20, 0x00]);
/// assert!(CharULE::parse_bytes_to_slice(&[0x00, 0x00, 0x11]).is_err());
/// ```
#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq, Hash, Debug)]
pub struct CharULE([u8; 3]);

impl CharULE {
    #[inline]
    fn scalar(bytes: [u8; 3]) -> u32 {
        u32::from_le_bytes([bytes[0], bytes[1], bytes[2], 0])
    }
}

// SAFETY: `[u8; 3]` has alignment 1, no padding and no interior mutability;
// the length is checked and every chunk must be a scalar value.
unsafe impl ULE for CharULE {
    const LAYOUT: &'static str = "char";
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        check_len::<Self>(bytes)?;
        for chunk in bytes.chunks_exact(3) {
            if char::from_u32(Self::scalar([chunk[0], chunk[1], chunk[2]])).is_none() {
                return Err(UleError::parse::<Self>());
            }
        }
        Ok(())
    }
}

impl AsULE for char {
    type ULE = CharULE;
    #[inline]
    fn to_unaligned(self) -> CharULE {
        let [a, b, c, _] = u32::from(self).to_le_bytes();
        CharULE([a, b, c])
    }
    #[inline]
    fn from_unaligned(unaligned: CharULE) -> Self {
        // A `CharULE` only exists through `to_unaligned` or validation, both
        // of which guarantee a scalar value; stay total anyway.
        char::from_u32(CharULE::scalar(unaligned.0)).unwrap_or(char::REPLACEMENT_CHARACTER)
    }
}

/// `N` bytes holding a little-endian integer that is not zero.
///
/// The unaligned form of the non-zero integers wider than a byte:
/// `<NonZeroU32 as AsULE>::ULE` is `NonZeroULE<4>`. Validation refuses `N`
/// zero bytes. (`NonZeroU8` and `NonZeroI8` are their own form.)
///
/// ```
/// use core::num::NonZeroU16;
/// use tessom::ule::{AsULE, NonZeroULE, ULE};
///
/// let form = NonZeroU16::new(0x0102).unwrap().to_unaligned();
/// assert_eq!(form.to_le_bytes(), [2, 1]);
/// assert!(NonZeroULE::<2>::parse_bytes_to_slice(&[0, 1, 0, 0]).is_err());
/// ```
#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq, Hash, Debug)]
pub struct NonZeroULE<const N: usize>([u8; N]);

impl<const N: usize> NonZeroULE<N> {
    /// The little-endian bytes, not all zero.
    #[must_use]
    #[inline]
    pub fn to_le_bytes(self) -> [u8; N] {
        self.0
    }
}

macro_rules! non_zero_ule {
    ($($n:literal),*) => {$(
        // SAFETY: as `RawBytesULE<N>`; in addition every chunk must have a
        // byte that is not zero, which is what validation checks.
        unsafe impl ULE for NonZeroULE<$n> {
            const LAYOUT: &'static str = concat!("NonZero<[u8; ", $n, "]>");
            #[inline]
            fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
                check_len::<Self>(bytes)?;
                if bytes.chunks_exact($n).all(|chunk| chunk.iter().any(|&b| b != 0)) {
                    Ok(())
                } else {
                    Err(UleError::parse::<Self>())
                }
            }
        }
    )*};
}

non_zero_ule!(2, 4, 8, 16);

macro_rules! non_zero_as_ule {
    ($($t:ty => $int:ty, $n:literal),*) => {$(
        impl AsULE for $t {
            type ULE = NonZeroULE<$n>;
            const LAYOUT: &'static str = stringify!($t);
            #[inline]
            fn to_unaligned(self) -> Self::ULE {
                NonZeroULE(self.get().to_le_bytes())
            }
            #[inline]
            fn from_unaligned(unaligned: Self::ULE) -> Self {
                // A `NonZeroULE` only exists through `to_unaligned` or
                // validation, both of which rule out zero; stay total anyway.
                <$t>::new(<$int>::from_le_bytes(unaligned.0)).unwrap_or(<$t>::MIN)
            }
        }
    )*};
}

non_zero_as_ule!(
    NonZeroU16 => u16, 2, NonZeroU32 => u32, 4, NonZeroU64 => u64, 8, NonZeroU128 => u128, 16,
    NonZeroI16 => i16, 2, NonZeroI32 => i32, 4, NonZeroI64 => i64, 8, NonZeroI128 => i128, 16
);

macro_rules! non_zero_byte_ule {
    ($($t:ty),*) => {$(
        // SAFETY: one byte of alignment 1 (`repr(transparent)` over `u8` or
        // `i8`); every value but zero is valid, and zero is refused.
        unsafe impl ULE for $t {
            const LAYOUT: &'static str = stringify!($t);
            #[inline]
            fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
                if bytes.contains(&0) {
                    Err(UleError::parse::<Self>())
                } else {
                    Ok(())
                }
            }
        }
    )*};
}

non_zero_byte_ule!(NonZeroU8, NonZeroI8);
self_as_ule!(NonZeroU8, NonZeroI8);

/// The length of the longest prefix of `bytes` that is ASCII, rounded down
/// to a whole block; `bytes.len()` when all of it is.
///
/// Most text that is stored is short and ASCII, where the standard UTF-8
/// check pays for setting up its word loop more than for the bytes. This
/// loop is inlined into the caller and ORs whole blocks of words; the first
/// block with a high bit ends it, and the rest is left to the full check.
#[inline(always)]
pub(crate) fn ascii_prefix_len(bytes: &[u8]) -> usize {
    const WORD: usize = core::mem::size_of::<u64>();
    const BLOCK: usize = 2 * WORD;
    const HIGH_BITS: u64 = u64::from_ne_bytes([0x80; WORD]);
    let word = |chunk: &[u8]| u64::from_ne_bytes(chunk.try_into().unwrap_or([0x80; WORD]));
    let mut blocks = bytes.chunks_exact(BLOCK);
    let mut done = 0;
    for block in &mut blocks {
        let (a, b) = block.split_at(WORD);
        if (word(a) | word(b)) & HIGH_BITS != 0 {
            return done;
        }
        done += BLOCK;
    }
    let len = bytes.len();
    // The 0 to 15 bytes left are covered by words that overlap what was
    // checked before (ASCII, so any high bit found is in the rest), with no
    // branch on how many they are: lengths vary from one value to the next,
    // which a branch would mispredict.
    let high = if len >= WORD {
        let first = done.min(len - WORD);
        word(&bytes[first..first + WORD]) | word(&bytes[len - WORD..])
    } else if len >= 4 {
        let half = |at: usize| {
            u64::from(u32::from_ne_bytes([
                bytes[at],
                bytes[at + 1],
                bytes[at + 2],
                bytes[at + 3],
            ]))
        };
        half(0) | half(len - 4)
    } else if len > 0 {
        // 1 to 3 bytes: the first, the middle and the last are all of them.
        u64::from(bytes[0] | bytes[len / 2] | bytes[len - 1])
    } else {
        0
    };
    if high & HIGH_BITS == 0 {
        bytes.len()
    } else {
        done
    }
}

/// Whether the last `n` bytes of `bytes` are ASCII (`n <= bytes.len()`).
///
/// For the data at the end of a list, after its index: while the list is
/// at least a word long, one or two words ending within it cover up to 16
/// bytes, the index bytes they also hold masked off, with no branch on `n`.
#[inline(always)]
pub(crate) fn ends_in_ascii(bytes: &[u8], n: usize) -> bool {
    const WORD: usize = core::mem::size_of::<u64>();
    const HIGH_BITS: u64 = u64::from_ne_bytes([0x80; WORD]);
    let len = bytes.len();
    debug_assert!(n <= len);
    let word = |at: usize| {
        bytes
            .get(at..at + WORD)
            .and_then(|w| w.try_into().ok())
            .map_or(HIGH_BITS, u64::from_le_bytes)
    };
    if n <= 2 * WORD && len >= WORD {
        // Little-endian words: the last bytes are the most significant.
        let keep = n.min(WORD) as u32;
        let high_bits = HIGH_BITS.checked_shl(8 * (WORD as u32 - keep)).unwrap_or(0);
        // The first word of 9 to 16 bytes; for fewer, the last word again.
        let first = (len - n).min(len - WORD);
        return (word(len - WORD) | word(first)) & high_bits == 0;
    }
    let tail = bytes.get(len - n..).unwrap_or_default();
    ascii_prefix_len(tail) == n
}

/// Whether `bytes` are UTF-8: the ASCII prefix a word at a time, a short
/// rest char by char, a long one by the standard check. Accepts exactly what
/// `core::str::from_utf8` does.
#[inline(always)]
pub(crate) fn is_utf8(bytes: &[u8]) -> bool {
    // Past this the standard check's word loop over ASCII stretches pays
    // for its setup.
    const SHORT: usize = 64;
    // An ASCII prefix ends on a char boundary, so the rest is checked alone.
    let rest = bytes.get(ascii_prefix_len(bytes)..).unwrap_or_default();
    if rest.is_empty() {
        true
    } else if rest.len() <= SHORT {
        is_utf8_char_by_char(rest)
    } else {
        core::str::from_utf8(rest).is_ok()
    }
}

/// UTF-8 checked one char at a time, by the table of well-formed byte
/// sequences of the Unicode standard (chapter 3, table 3-7): no overlong
/// forms, no surrogates, nothing past U+10FFFF.
#[inline(never)]
fn is_utf8_char_by_char(bytes: &[u8]) -> bool {
    const WORD: usize = core::mem::size_of::<u64>();
    const HIGH_BITS: u64 = u64::from_ne_bytes([0x80; WORD]);
    let len = bytes.len();
    // Little-endian, so that the lowest set bit is in the first byte.
    let word = |at: usize| {
        bytes
            .get(at..at + WORD)
            .and_then(|w| w.try_into().ok())
            .map(u64::from_le_bytes)
    };
    let continues = |at: usize| bytes.get(at).is_some_and(|&b| is_utf8_continuation(b));
    let mut i = 0;
    while let Some(&lead) = bytes.get(i) {
        if lead < 0x80 {
            // Text is mostly ASCII between its other chars: a word at a
            // time, then straight to the first byte that is not ASCII. Near
            // the end, the last word, without its bytes before `i` (checked
            // already, and possibly not ASCII).
            let (at, high_bits) = if i + WORD <= len {
                (i, HIGH_BITS)
            } else if len >= WORD {
                (len - WORD, HIGH_BITS << (8 * (i + WORD - len)))
            } else {
                i += 1;
                continue;
            };
            // Both words lie within the bytes.
            let Some(word) = word(at) else { return false };
            let high = word & high_bits;
            // `bytes[i]` is ASCII, so any high bit found is past it.
            i = if high == 0 {
                at + WORD
            } else {
                at + (high.trailing_zeros() / 8) as usize
            };
            continue;
        }
        let second = bytes.get(i + 1).copied().unwrap_or(0);
        let width = match lead {
            0xC2..=0xDF if is_utf8_continuation(second) => 2,
            0xE0 if matches!(second, 0xA0..=0xBF) => 3,
            0xE1..=0xEC | 0xEE..=0xEF if is_utf8_continuation(second) => 3,
            0xED if matches!(second, 0x80..=0x9F) => 3,
            0xF0 if matches!(second, 0x90..=0xBF) => 4,
            0xF1..=0xF3 if is_utf8_continuation(second) => 4,
            0xF4 if matches!(second, 0x80..=0x8F) => 4,
            _ => return false,
        };
        if (width >= 3 && !continues(i + 2)) || (width == 4 && !continues(i + 3)) {
            return false;
        }
        i += width;
    }
    true
}

/// Whether `byte` continues a char rather than starting one.
#[inline(always)]
pub(crate) fn is_utf8_continuation(byte: u8) -> bool {
    byte & 0xC0 == 0x80
}

// SAFETY: `str` has alignment 1, no padding and no interior mutability, and
// the view has the bytes' address and length. Validation is UTF-8 checking.
unsafe impl VarULE for str {
    const LAYOUT: &'static str = "str";
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        if is_utf8(bytes) {
            Ok(())
        } else {
            Err(UleError::parse::<str>())
        }
    }
    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: validated as UTF-8 (caller).
        unsafe { core::str::from_utf8_unchecked(bytes) }
    }
}

// SAFETY: a slice of `ULE` values inherits their alignment 1, lack of padding
// and of interior mutability; validation and the view are `ULE`'s own.
unsafe impl<T: ULE> VarULE for [T] {
    const LAYOUT: &'static str = crate::__tessom_layout!("[", T::LAYOUT, "]");
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        T::validate_bytes(bytes).map_err(|error| super::locate_in_slice::<T, Self>(bytes, error))
    }
    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: forwarded to the caller.
        unsafe { T::slice_from_bytes_unchecked(bytes) }
    }
}
