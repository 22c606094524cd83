//! Unaligned forms of the primitive types.
//!
//! | type | form | bytes |
//! |---|---|---|
//! | `u8`, `i8` | itself | 1, any value |
//! | `bool` | itself | 1, `0` or `1` |
//! | `u16`/`i16` … `u128`/`i128` | [`RawBytesULE<N>`] | N, little-endian |
//! | `char` | [`CharULE`] | 3, little-endian scalar value |

use super::{AsULE, UleError, VarULE, ULE};

/// `N` bytes holding a little-endian integer.
///
/// The unaligned form of the integers wider than a byte: `<u32 as
/// AsULE>::ULE` is `RawBytesULE<4>`. Every byte pattern is valid.
///
/// ```
/// use tessom::ule::{AsULE, RawBytesULE};
///
/// let form: RawBytesULE<2> = (-2i16).to_unaligned();
/// assert_eq!(form.0, [0xFE, 0xFF]);
/// assert_eq!(i16::from_unaligned(form), -2);
/// ```
#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq, Hash, Debug)]
pub struct RawBytesULE<const N: usize>(pub [u8; N]);

/// Checks that `bytes` is a whole number of `size`-byte values.
#[inline]
fn check_len<T>(bytes: &[u8]) -> Result<(), UleError> {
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

// SAFETY: one byte, every value valid.
unsafe impl ULE for u8 {
    #[inline]
    fn validate_bytes(_bytes: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
}

// SAFETY: one byte, every value valid.
unsafe impl ULE for i8 {
    #[inline]
    fn validate_bytes(_bytes: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
}

// SAFETY: one byte of alignment 1; only 0 and 1 are valid and those are
// exactly what is accepted.
unsafe impl ULE for bool {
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

// SAFETY: `str` has alignment 1, no padding and no interior mutability, and
// the view has the bytes' address and length. Validation is UTF-8 checking.
unsafe impl VarULE for str {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        core::str::from_utf8(bytes)
            .map(|_| ())
            .map_err(|_| UleError::parse::<str>())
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
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        T::validate_bytes(bytes)
    }
    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: forwarded to the caller.
        unsafe { T::slice_from_bytes_unchecked(bytes) }
    }
}
