//! The stamped form: a value's bytes after a header that says which layout
//! they were written for.

use alloc::boxed::Box;
use alloc::vec;
use alloc::vec::Vec;
use core::fmt;

use super::{fingerprint, Layout, UNKNOWN_FINGERPRINT};
use crate::maps::TessomMapKV;
use crate::ule::{AsULE, UleError, VarULE};
use crate::vecs::VarTessomFormat;
use crate::{Tessom, TessomMap, VarTessom};

/// The bytes a stamp begins with.
pub const STAMP_MAGIC: [u8; 6] = *b"TESSOM";

/// The version of the header that this crate writes and reads.
pub const STAMP_VERSION: u8 = 1;

/// Flag bit 0: a CRC-32 of the value follows the length.
const FLAG_CHECKSUM: u8 = 1;
/// Magic, version, flags, fingerprint, length.
const HEADER_LEN: usize = 24;
const CHECKSUM_LEN: usize = 4;

/// A value that can be written in the stamped form: the fingerprint of its
/// [`Layout`] and its bytes.
///
/// Implemented for every [`VarULE`] type (a `#[make_varule]` companion, a
/// [`VarTessomSlice`](crate::VarTessomSlice) of them, `str`, …), for
/// [`Tessom`] and [`VarTessom`] (the bytes of their slices, which
/// [`read_stamped`] reads back) and for [`TessomMap`] (its byte form, read
/// back by [`TessomMap::try_from_stamped`]).
pub trait StampValue {
    /// The fingerprint written in the stamp.
    const STAMP_FINGERPRINT: u64;
    /// The value's bytes, as the stamp holds them after its header.
    fn stamp_bytes(&self) -> &[u8];
}

impl<T: VarULE + ?Sized> StampValue for T {
    const STAMP_FINGERPRINT: u64 = <T as VarULE>::FINGERPRINT;
    #[inline]
    fn stamp_bytes(&self) -> &[u8] {
        self.as_bytes()
    }
}

impl<T: AsULE> StampValue for Tessom<'_, T> {
    const STAMP_FINGERPRINT: u64 = <Self as Layout>::FINGERPRINT;
    #[inline]
    fn stamp_bytes(&self) -> &[u8] {
        self.as_bytes()
    }
}

impl<T: VarULE + ?Sized, F: VarTessomFormat> StampValue for VarTessom<'_, T, F> {
    const STAMP_FINGERPRINT: u64 = <Self as Layout>::FINGERPRINT;
    #[inline]
    fn stamp_bytes(&self) -> &[u8] {
        self.as_bytes()
    }
}

impl<K, V, F> StampValue for TessomMap<'_, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    const STAMP_FINGERPRINT: u64 = <Self as Layout>::FINGERPRINT;
    #[inline]
    fn stamp_bytes(&self) -> &[u8] {
        self.as_bytes()
    }
}

/// Why stamped bytes were refused.
///
/// The header is checked before the value: bytes written for another layout
/// are refused as such, whether or not they would pass validation.
///
/// A stamp does not carry its writer's description, only its fingerprint:
/// [`expected_layout`](Self::expected_layout) is this program's own, and
/// [`written_layout`](Self::written_layout) names the writer's among
/// descriptions the program knows (those of its earlier versions, say).
///
/// ```
/// use tessom::layout::{read_stamped, write_stamped, StampError};
/// use tessom::VarTessomSlice;
///
/// let bytes = write_stamped(&[1u8, 2][..]);
/// let error = read_stamped::<VarTessomSlice<str>>(&bytes).unwrap_err();
/// assert!(matches!(error, StampError::LayoutMismatch { .. }));
/// assert!(error.to_string().starts_with("written for layout 0x"));
/// assert_eq!(error.expected_layout(), Some("VarTessom<str, Index16>"));
/// assert_eq!(error.written_layout(&["str", "[u8]"]), Some("[u8]"));
/// ```
#[derive(Debug, Clone, PartialEq, Eq)]
#[non_exhaustive]
pub enum StampError {
    /// The input does not begin with [`STAMP_MAGIC`].
    NotStamped,
    /// The input is shorter than the header it begins.
    TooShort {
        /// Length of the input.
        len: usize,
    },
    /// A header version this crate does not read.
    UnsupportedVersion {
        /// The version in the header.
        version: u8,
    },
    /// Flag bits this crate does not know.
    UnknownFlags {
        /// The flags byte.
        flags: u8,
    },
    /// Written for another layout than the one this program reads.
    LayoutMismatch {
        /// The fingerprint in the stamp.
        written: u64,
        /// The fingerprint of the type being read.
        expected: u64,
        /// The description of the type being read.
        expected_layout: &'static str,
    },
    /// The stamp or the type being read has an unknown layout
    /// ([`UNKNOWN_FINGERPRINT`]), which is refused unless
    /// [`StampOptions::allow_unknown_layout`] says otherwise.
    UnknownLayout {
        /// The fingerprint in the stamp.
        written: u64,
        /// The fingerprint of the type being read.
        expected: u64,
        /// The description of the type being read.
        expected_layout: &'static str,
    },
    /// The input holds more or fewer bytes after the header than the header
    /// says the value has.
    Length {
        /// The value's length in the header.
        declared: u64,
        /// The bytes after the header.
        actual: usize,
    },
    /// The value's bytes do not have the checksum in the stamp: they were
    /// damaged.
    ChecksumMismatch {
        /// The checksum in the stamp.
        stored: u32,
        /// The checksum of the bytes read.
        computed: u32,
    },
    /// The stamp carries a checksum, and this crate was built without its
    /// `checksum` feature, which would check it.
    ChecksumUnsupported,
    /// The header is right, and the value's bytes are not a valid value.
    Invalid(UleError),
}

impl StampError {
    /// The description of the layout this program reads, when the error is
    /// about layouts.
    #[must_use]
    pub fn expected_layout(&self) -> Option<&'static str> {
        match *self {
            StampError::LayoutMismatch {
                expected_layout, ..
            }
            | StampError::UnknownLayout {
                expected_layout, ..
            } => Some(expected_layout),
            _ => None,
        }
    }

    /// The fingerprint the bytes were written for, when the error is about
    /// layouts.
    #[must_use]
    pub fn written_fingerprint(&self) -> Option<u64> {
        match *self {
            StampError::LayoutMismatch { written, .. } | StampError::UnknownLayout { written, .. } => {
                Some(written)
            }
            _ => None,
        }
    }

    /// The description, among `known`, of the layout the bytes were written
    /// for: the first whose [`fingerprint`] is the stamp's.
    #[must_use]
    pub fn written_layout(&self, known: &[&'static str]) -> Option<&'static str> {
        let written = self.written_fingerprint()?;
        if written == UNKNOWN_FINGERPRINT {
            return None;
        }
        known.iter().copied().find(|&layout| fingerprint(layout) == written)
    }
}

impl fmt::Display for StampError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match *self {
            StampError::NotStamped => f.write_str("not a stamped value: the bytes do not begin with `TESSOM`"),
            StampError::TooShort { len } => write!(f, "a stamped value cut short: {len} bytes hold no whole header"),
            StampError::UnsupportedVersion { version } => write!(
                f,
                "stamp header version {version}; this program reads version {STAMP_VERSION}"
            ),
            StampError::UnknownFlags { flags } => {
                write!(f, "stamp flags {flags:#04x} hold bits this program does not know")
            }
            StampError::LayoutMismatch {
                written,
                expected,
                expected_layout,
            } => write!(
                f,
                "written for layout {written:#018x}, this program reads {expected:#018x} ({expected_layout})"
            ),
            StampError::UnknownLayout {
                written,
                expected,
                expected_layout,
            } => write!(
                f,
                "written for layout {written:#018x}, this program reads {expected:#018x} ({expected_layout}): \
                 an unknown layout (0x0000000000000000, a ULE or VarULE impl without LAYOUT) is refused \
                 unless StampOptions::allow_unknown_layout is set"
            ),
            StampError::Length { declared, actual } => write!(
                f,
                "the stamp says the value has {declared} bytes, and {actual} follow the header"
            ),
            StampError::ChecksumMismatch { stored, computed } => write!(
                f,
                "the value's bytes have the CRC-32 {computed:#010x}, the stamp says {stored:#010x}: they were damaged"
            ),
            StampError::ChecksumUnsupported => f.write_str(
                "the stamp carries a CRC-32, and tessom was built without its `checksum` feature, which checks it",
            ),
            StampError::Invalid(ref error) => write!(f, "the stamp matches, and the value's bytes are invalid: {error}"),
        }
    }
}

impl core::error::Error for StampError {
    fn source(&self) -> Option<&(dyn core::error::Error + 'static)> {
        match self {
            StampError::Invalid(error) => Some(error),
            _ => None,
        }
    }
}

impl From<UleError> for StampError {
    fn from(error: UleError) -> Self {
        StampError::Invalid(error)
    }
}

/// How stamps are written and read: whether a checksum is written, whether
/// unknown layouts are read. The free functions ([`write_stamped`],
/// [`read_stamped`], …) use the defaults: no checksum, unknown layouts
/// refused.
///
/// ```
/// use tessom::layout::{StampError, StampOptions};
///
/// let options = StampOptions::new();
/// let bytes = options.write("Oslo");
/// assert_eq!(options.read::<str>(&bytes), Ok("Oslo"));
/// assert_eq!(&bytes[..8], b"TESSOM\x01\x00");
/// assert_eq!(bytes.len(), 24 + 4);
/// assert_eq!(options.read::<[u8]>(&bytes).unwrap_err().to_string().get(..19), Some("written for layout "));
/// # let _ = StampError::NotStamped;
/// ```
#[derive(Debug, Clone, Copy, Default, PartialEq, Eq)]
pub struct StampOptions {
    checksum: bool,
    unknown_layout: bool,
}

impl StampOptions {
    /// No checksum, unknown layouts refused.
    #[must_use]
    pub const fn new() -> Self {
        StampOptions {
            checksum: false,
            unknown_layout: false,
        }
    }

    /// Whether written stamps carry a CRC-32 of the value's bytes, which a
    /// reader checks before validating them: validation cannot tell damaged
    /// bytes from other valid ones.
    #[cfg(feature = "checksum")]
    #[must_use]
    pub const fn checksum(mut self, checksum: bool) -> Self {
        self.checksum = checksum;
        self
    }

    /// Whether reading accepts a stamp or a type whose layout is unknown
    /// (fingerprint 0); two known fingerprints must still be equal.
    #[must_use]
    pub const fn allow_unknown_layout(mut self, allow: bool) -> Self {
        self.unknown_layout = allow;
        self
    }

    fn header_len(&self) -> usize {
        HEADER_LEN + if self.checksum { CHECKSUM_LEN } else { 0 }
    }

    /// The length of `value` stamped: the header and the value's bytes.
    pub fn stamped_len<T: StampValue + ?Sized>(&self, value: &T) -> usize {
        self.header_len() + value.stamp_bytes().len()
    }

    /// `value` stamped, in a new vector.
    pub fn write<T: StampValue + ?Sized>(&self, value: &T) -> Vec<u8> {
        let mut out = vec![0; self.stamped_len(value)];
        self.write_into(value, &mut out);
        out
    }

    /// Writes `value` stamped into `out`, which must be exactly
    /// [`stamped_len`](Self::stamped_len) bytes long (a memory-mapped file
    /// of that size, say).
    ///
    /// # Panics
    ///
    /// If it is not.
    #[track_caller]
    pub fn write_into<T: StampValue + ?Sized>(&self, value: &T, out: &mut [u8]) {
        let value = value.stamp_bytes();
        let value_len = value.len();
        let header_len = self.header_len();
        assert!(
            out.len() == header_len + value_len,
            "tessom: a stamped value takes {} bytes (stamped_len), the buffer has {}",
            header_len + value_len,
            out.len()
        );
        let (header, value_bytes) = out.split_at_mut(header_len);
        header[..6].copy_from_slice(&STAMP_MAGIC);
        header[6] = STAMP_VERSION;
        header[7] = if self.checksum { FLAG_CHECKSUM } else { 0 };
        header[8..16].copy_from_slice(&T::STAMP_FINGERPRINT.to_le_bytes());
        header[16..24].copy_from_slice(&(value_len as u64).to_le_bytes());
        value_bytes.copy_from_slice(value);
        #[cfg(feature = "checksum")]
        if self.checksum {
            header[24..28].copy_from_slice(&crc32fast::hash(value_bytes).to_le_bytes());
        }
    }

    /// Checks a stamp for the layout of `T` and returns the value's bytes,
    /// not yet validated: for readers of forms that are not `VarULE`.
    ///
    /// Checks, in order: the magic bytes, the version, the flags, the
    /// fingerprint, the length, the checksum if there is one.
    ///
    /// # Errors
    ///
    /// The [`StampError`] of the first of those checks that fails.
    pub fn value_bytes<'b, T: Layout + ?Sized>(&self, bytes: &'b [u8]) -> Result<&'b [u8], StampError> {
        self.checked_value(bytes, T::FINGERPRINT, T::LAYOUT)
    }

    fn checked_value<'b>(
        &self,
        bytes: &'b [u8],
        expected: u64,
        expected_layout: &'static str,
    ) -> Result<&'b [u8], StampError> {
        if bytes.get(..STAMP_MAGIC.len()) != Some(&STAMP_MAGIC[..]) {
            return Err(StampError::NotStamped);
        }
        let Some(header) = bytes.get(..HEADER_LEN) else {
            return Err(StampError::TooShort { len: bytes.len() });
        };
        let word = |at: usize| {
            let mut word = [0; 8];
            word.copy_from_slice(&header[at..at + 8]);
            u64::from_le_bytes(word)
        };
        let (version, flags) = (header[6], header[7]);
        if version != STAMP_VERSION {
            return Err(StampError::UnsupportedVersion { version });
        }
        if flags & !FLAG_CHECKSUM != 0 {
            return Err(StampError::UnknownFlags { flags });
        }
        let written = word(8);
        if written == UNKNOWN_FINGERPRINT || expected == UNKNOWN_FINGERPRINT {
            if !self.unknown_layout {
                return Err(StampError::UnknownLayout {
                    written,
                    expected,
                    expected_layout,
                });
            }
        } else if written != expected {
            return Err(StampError::LayoutMismatch {
                written,
                expected,
                expected_layout,
            });
        }
        let checksummed = flags & FLAG_CHECKSUM != 0;
        let header_len = HEADER_LEN + if checksummed { CHECKSUM_LEN } else { 0 };
        let Some(value) = bytes.get(header_len..) else {
            return Err(StampError::TooShort { len: bytes.len() });
        };
        let declared = word(16);
        if u64::try_from(value.len()) != Ok(declared) {
            return Err(StampError::Length {
                declared,
                actual: value.len(),
            });
        }
        if checksummed {
            check_checksum(&bytes[HEADER_LEN..header_len], value)?;
        }
        Ok(value)
    }

    /// Checks a stamp for the layout of `T`, then validates the value and
    /// borrows it from `bytes` (a memory-mapped file, say) without copying.
    ///
    /// # Errors
    ///
    /// As [`value_bytes`](Self::value_bytes), and the value's own
    /// validation error when its bytes are not a valid `T`.
    pub fn read<'b, T: VarULE + ?Sized>(&self, bytes: &'b [u8]) -> Result<&'b T, StampError> {
        Ok(T::parse_bytes(self.checked_value(bytes, T::FINGERPRINT, T::LAYOUT)?)?)
    }

    /// [`read`](Self::read) from bytes the caller owns (a file read into a
    /// vector): the value is moved to the front of the same allocation, and
    /// the box owns it.
    ///
    /// # Errors
    ///
    /// As [`read`](Self::read).
    pub fn read_boxed<T: VarULE + ?Sized>(&self, mut bytes: Vec<u8>) -> Result<Box<T>, StampError> {
        let value = self.checked_value(&bytes, T::FINGERPRINT, T::LAYOUT)?;
        T::validate_bytes(value)?;
        let header_len = bytes.len() - value.len();
        bytes.drain(..header_len);
        // SAFETY: the bytes were validated as a `T` just before.
        Ok(unsafe { crate::ule::box_from_bytes(bytes.into_boxed_slice()) })
    }
}

#[cfg(feature = "checksum")]
fn check_checksum(stored: &[u8], value: &[u8]) -> Result<(), StampError> {
    let mut word = [0; CHECKSUM_LEN];
    word.copy_from_slice(stored);
    let (stored, computed) = (u32::from_le_bytes(word), crc32fast::hash(value));
    if stored != computed {
        return Err(StampError::ChecksumMismatch { stored, computed });
    }
    Ok(())
}

#[cfg(not(feature = "checksum"))]
fn check_checksum(_stored: &[u8], _value: &[u8]) -> Result<(), StampError> {
    Err(StampError::ChecksumUnsupported)
}

/// `value` stamped: a header (the magic bytes `TESSOM`, the header version,
/// flags, `T`'s [fingerprint](Layout::FINGERPRINT), the value's length), then
/// the value's bytes.
///
/// ```
/// use tessom::layout::{read_stamped, write_stamped};
/// use tessom::VarTessom;
///
/// let cities: VarTessom<str> = VarTessom::from(&["Oslo", "Bergen"][..]);
/// let bytes = write_stamped(&cities);
/// let read = read_stamped::<tessom::VarTessomSlice<str>>(&bytes).unwrap();
/// assert_eq!(read.get(1), Some("Bergen"));
/// ```
pub fn write_stamped<T: StampValue + ?Sized>(value: &T) -> Vec<u8> {
    StampOptions::new().write(value)
}

/// Writes `value` stamped into `out`, which must be exactly
/// [`stamped_len`] bytes long; panics if it is not.
#[track_caller]
pub fn write_stamped_into<T: StampValue + ?Sized>(value: &T, out: &mut [u8]) {
    StampOptions::new().write_into(value, out)
}

/// The length of `value` stamped by [`write_stamped`].
pub fn stamped_len<T: StampValue + ?Sized>(value: &T) -> usize {
    StampOptions::new().stamped_len(value)
}

/// Reads a value written by [`write_stamped`] for the layout of `T`: checks
/// the header, then validates the value and borrows it from `bytes`. A stamp
/// of another layout, or of an unknown one, is refused before its value is
/// looked at.
///
/// ```
/// use tessom::layout::{read_stamped, write_stamped, StampError};
///
/// let bytes = write_stamped("Oslo");
/// assert_eq!(read_stamped::<str>(&bytes), Ok("Oslo"));
/// assert!(matches!(read_stamped::<[u8]>(&bytes), Err(StampError::LayoutMismatch { .. })));
/// assert_eq!(read_stamped::<str>(&bytes[..27]), Err(StampError::Length { declared: 4, actual: 3 }));
/// ```
///
/// # Errors
///
/// As [`StampOptions::read`].
pub fn read_stamped<T: VarULE + ?Sized>(bytes: &[u8]) -> Result<&T, StampError> {
    StampOptions::new().read(bytes)
}

/// [`read_stamped`] from owned bytes, into a box over the same allocation.
///
/// # Errors
///
/// As [`StampOptions::read`].
pub fn read_stamped_boxed<T: VarULE + ?Sized>(bytes: Vec<u8>) -> Result<Box<T>, StampError> {
    StampOptions::new().read_boxed(bytes)
}

impl<'a, K, V, F> TessomMap<'a, K, V, F>
where
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    F: VarTessomFormat,
{
    /// Reads a map stamped by [`write_stamped`]: checks the header, then
    /// validates the map and borrows it from `bytes`.
    ///
    /// ```
    /// use tessom::layout::write_stamped;
    /// use tessom::TessomMap;
    ///
    /// let ids: TessomMap<str, u32> = [("Oslo", 3), ("Bergen", 1)].into_iter().collect();
    /// let bytes = write_stamped(&ids);
    /// let read = TessomMap::<str, u32>::try_from_stamped(&bytes).unwrap();
    /// assert_eq!(read.get_copied("Oslo"), Some(3));
    /// assert!(TessomMap::<str, u16>::try_from_stamped(&bytes).is_err());
    /// ```
    ///
    /// # Errors
    ///
    /// A [`StampError`] from the header's checks
    /// ([`StampOptions::value_bytes`]), or from validating the map.
    pub fn try_from_stamped(bytes: &'a [u8]) -> Result<Self, StampError> {
        Self::try_from_stamped_with(bytes, StampOptions::new())
    }

    /// [`try_from_stamped`](Self::try_from_stamped) with other options.
    ///
    /// # Errors
    ///
    /// As [`try_from_stamped`](Self::try_from_stamped).
    pub fn try_from_stamped_with(bytes: &'a [u8], options: StampOptions) -> Result<Self, StampError> {
        Ok(Self::try_from_bytes(options.value_bytes::<Self>(bytes)?)?)
    }
}
