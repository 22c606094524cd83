//! The unaligned form of `Option<T>`.

use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::mem::{size_of, MaybeUninit};

use super::plain::check_len;
use super::{AsULE, UleError, ULE};

/// The unaligned form of an `Option<T>`, `<Option<T> as AsULE>::ULE`: one
/// tag byte, then the bytes of a `U` (`T::ULE`).
///
/// | value | tag | value bytes |
/// |---|---|---|
/// | `None` | `0` | all zero |
/// | `Some(v)` | `1` | a valid `U` |
///
/// Every other byte pattern is refused, a `None` with stray value bytes
/// included, so each value has one form: equality and `Hash` of the forms
/// are those of their bytes. A `None` needs no valid `U`: a type whose form
/// cannot be all zeros (a `NonZeroU32`, an enum without a zero discriminant)
/// is stored the same way.
///
/// ```
/// use tessom::ule::{AsULE, OptionULE, ULE};
///
/// let forms = [Some(0x0102u16).to_unaligned(), None::<u16>.to_unaligned()];
/// assert_eq!(OptionULE::slice_as_bytes(&forms), [1, 2, 1, 0, 0, 0]);
/// assert_eq!(forms[0].get().map(u16::from_unaligned), Some(0x0102));
/// assert_eq!(Option::<u16>::from_unaligned(forms[1]), None);
/// // A tag of 2, and a `None` with a value byte set, are refused.
/// assert!(OptionULE::<<u16 as AsULE>::ULE>::parse_bytes_to_slice(&[2, 0, 0]).is_err());
/// assert!(OptionULE::<<u16 as AsULE>::ULE>::parse_bytes_to_slice(&[0, 1, 0]).is_err());
/// ```
#[repr(C)]
pub struct OptionULE<U: ULE> {
    /// 0 or 1.
    tag: u8,
    /// All zero when `tag` is 0, a valid `U` when it is 1: always
    /// initialized, so the form has no uninitialized bytes.
    value: MaybeUninit<U>,
}

impl<U: ULE> OptionULE<U> {
    /// The form of `value`.
    #[inline]
    pub fn new(value: Option<U>) -> Self {
        match value {
            Some(value) => OptionULE {
                tag: 1,
                value: MaybeUninit::new(value),
            },
            None => OptionULE {
                tag: 0,
                value: MaybeUninit::zeroed(),
            },
        }
    }

    /// The value, or `None`.
    #[inline]
    pub fn get(self) -> Option<U> {
        if self.tag == 1 {
            // SAFETY: a form with tag 1 holds a valid `U`, whether made by
            // `new` or accepted by `validate_bytes`.
            Some(unsafe { self.value.assume_init() })
        } else {
            None
        }
    }

    #[inline]
    fn bytes(&self) -> &[u8] {
        Self::slice_as_bytes(core::slice::from_ref(self))
    }
}

impl<U: ULE> Copy for OptionULE<U> {}

impl<U: ULE> Clone for OptionULE<U> {
    #[inline]
    fn clone(&self) -> Self {
        *self
    }
}

// SAFETY: `repr(C)` of a byte and a `MaybeUninit<U>`, which has `U`'s layout:
// alignment 1 (`U: ULE`), so there is no padding, and at least one byte.
// Every form holds initialized bytes only (see the fields), with no interior
// mutability. Validation accepts exactly the forms that `new` makes: tag 0
// with zeros, tag 1 with a valid `U`.
unsafe impl<U: ULE> ULE for OptionULE<U> {
    const LAYOUT: &'static str = crate::__tessom_layout!("Option<", U::LAYOUT, ">");
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        const { assert!(core::mem::align_of::<Self>() == 1) };
        check_len::<Self>(bytes)?;
        for chunk in bytes.chunks_exact(size_of::<Self>()) {
            let (tag, value) = (chunk[0], &chunk[1..]);
            match tag {
                0 if value.iter().all(|&b| b == 0) => {}
                1 => U::validate_bytes(value)?,
                _ => return Err(UleError::parse::<Self>()),
            }
        }
        Ok(())
    }
}

impl<T: AsULE> AsULE for Option<T> {
    type ULE = OptionULE<T::ULE>;
    const LAYOUT: &'static str = crate::__tessom_layout!("Option<", T::LAYOUT, ">");
    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        OptionULE::new(self.map(T::to_unaligned))
    }
    #[inline]
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        unaligned.get().map(T::from_unaligned)
    }
}

impl<U: ULE> PartialEq for OptionULE<U> {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        self.bytes() == other.bytes()
    }
}

impl<U: ULE> Eq for OptionULE<U> {}

impl<U: ULE> Hash for OptionULE<U> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.bytes().hash(state)
    }
}

/// Orders like `Option<U>`: `None` first.
impl<U: ULE + Ord> PartialOrd for OptionULE<U> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

impl<U: ULE + Ord> Ord for OptionULE<U> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.get().cmp(&other.get())
    }
}

impl<U: ULE + fmt::Debug> fmt::Debug for OptionULE<U> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.get().fmt(f)
    }
}
