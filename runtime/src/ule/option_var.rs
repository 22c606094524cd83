//! The stored form of an optional variable-width value.

use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::marker::PhantomData;
use core::mem::MaybeUninit;

use super::{EncodeAsVarULE, UleError, VarULE};
use crate::internal::TessomFrom;
use crate::vecs::IndexOverflowError;

/// An optional value of the variable-width type `V` (`str`, `[u8]`, a
/// `#[make_varule]` companion, ...), viewed in place over its bytes: the
/// form of a `#[make_varule]` field written `Option<String>`,
/// `Option<Cow<'a, [u8]>>`, `Option<Vec<Sub>>` and the like.
///
/// | value | bytes |
/// |---|---|
/// | `None` | `0` |
/// | `Some(v)` | `1`, then the bytes of `v` |
///
/// Everything else is refused: no bytes at all, a tag other than 0 and 1, a
/// `None` followed by anything, a `Some` whose bytes are not a valid `V`. So
/// each value has one form, and equality and hashing of the bytes are those
/// of the values. A `Some` holds a `V` of any length, the empty one
/// included: `Some("")` is `[1]`.
///
/// ```
/// use tessom::ule::{encode_varule_to_box, OptionVarULE, VarULE};
///
/// let some: Box<OptionVarULE<str>> = encode_varule_to_box(&Some("Bø"));
/// assert_eq!(some.as_bytes(), [1, b'B', 0xC3, 0xB8]);
/// assert_eq!(some.get(), Some("Bø"));
/// let none: Box<OptionVarULE<str>> = encode_varule_to_box(&None::<String>);
/// assert_eq!(none.as_bytes(), [0]);
/// assert_eq!(none.get(), None);
/// // A tag of 2, and a `None` with bytes after it, are refused.
/// assert!(OptionVarULE::<str>::parse_bytes(&[2]).is_err());
/// assert!(OptionVarULE::<str>::parse_bytes(&[0, b'x']).is_err());
/// ```
#[repr(transparent)]
pub struct OptionVarULE<V: ?Sized> {
    value: PhantomData<V>,
    /// The tag, then the value's bytes when it is 1; validated.
    bytes: [u8],
}

const NONE: u8 = 0;
const SOME: u8 = 1;

impl<V: VarULE + ?Sized> OptionVarULE<V> {
    /// The value, or `None`.
    #[must_use]
    #[inline]
    pub fn get(&self) -> Option<&V> {
        match self.bytes.split_first() {
            // SAFETY: validated: a tag of 1 is followed by a valid `V`.
            Some((&SOME, value)) => Some(unsafe { V::from_bytes_unchecked(value) }),
            _ => None,
        }
    }

    /// Whether there is a value.
    #[must_use]
    #[inline]
    pub fn is_some(&self) -> bool {
        self.bytes.first() == Some(&SOME)
    }

    /// Whether there is no value.
    #[must_use]
    #[inline]
    pub fn is_none(&self) -> bool {
        !self.is_some()
    }

    /// The form of `None`.
    #[must_use]
    #[inline]
    pub fn none() -> &'static Self {
        // SAFETY: the tag of `None` alone is a valid form.
        unsafe { Self::from_bytes_unchecked(&[NONE]) }
    }
}

// SAFETY: `repr(transparent)` over `[u8]` (the marker is zero-sized):
// alignment 1, no padding, no interior mutability, and a reference has the
// address and length of the bytes it was made from. Validation accepts
// exactly a tag of 0 alone or a tag of 1 before a valid `V`.
unsafe impl<V: VarULE + ?Sized> VarULE for OptionVarULE<V> {
    /// `Option<str>`: a fixed form's `Option<u32>` keeps its value's bytes
    /// when it is `None`, this one does not, and the two never describe the
    /// same inner type.
    const LAYOUT: &'static str = crate::__tessom_layout!("Option<", V::LAYOUT, ">");

    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        Self::validate_bytes_at_depth(bytes, 0)
    }

    #[inline]
    fn validate_bytes_at_depth(bytes: &[u8], depth: usize) -> Result<(), UleError> {
        match bytes.split_first() {
            Some((&NONE, [])) => Ok(()),
            Some((&SOME, value)) => V::validate_bytes_at_depth(value, depth),
            Some(_) => Err(UleError::parse::<Self>()),
            None => Err(UleError::length::<Self>(0)),
        }
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: same layout as `[u8]` (see above); the caller promises the
        // bytes are valid.
        unsafe { &*(bytes as *const [u8] as *const Self) }
    }
}

// SAFETY: the tag, then (for `Some`) the value's own encoding, which is valid
// for `V` by its `EncodeAsVarULE` contract: exactly what validation accepts.
// The length is the value's plus one, asked for once per call.
unsafe impl<V, X> EncodeAsVarULE<OptionVarULE<V>> for Option<X>
where
    V: VarULE + ?Sized,
    X: EncodeAsVarULE<V>,
{
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        match self {
            None => cb(&[&[NONE]]),
            Some(value) => value.encode_var_ule_as_slices(|slices| {
                let mut all = alloc::vec::Vec::with_capacity(slices.len() + 1);
                all.push(&[SOME][..]);
                all.extend_from_slice(slices);
                cb(&all)
            }),
        }
    }

    #[inline]
    #[track_caller]
    fn encode_var_ule_len(&self) -> usize {
        match self {
            None => 1,
            Some(value) => value
                .encode_var_ule_len()
                .checked_add(1)
                .expect("tessom: encoded length overflows usize"),
        }
    }

    fn try_encode_var_ule_len(&self) -> Result<usize, IndexOverflowError> {
        match self {
            None => Ok(1),
            Some(value) => Ok(value.try_encode_var_ule_len()?.saturating_add(1)),
        }
    }

    #[inline]
    #[track_caller]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        let Some((tag, rest)) = dst.split_first_mut() else {
            panic!("tessom: buffer does not match the encoded length");
        };
        match self {
            None => {
                assert!(rest.is_empty(), "tessom: buffer does not match the encoded length");
                *tag = NONE;
            }
            Some(value) => {
                *tag = SOME;
                value.encode_var_ule_write(rest);
            }
        }
    }

    // The tag, then the value into all the rest (or nothing after `None`).
    #[inline]
    #[track_caller]
    fn encode_var_ule_write_uninit(&self, dst: &mut [MaybeUninit<u8>]) {
        let Some((tag, rest)) = dst.split_first_mut() else {
            panic!("tessom: buffer does not match the encoded length");
        };
        match self {
            None => {
                assert!(rest.is_empty(), "tessom: buffer does not match the encoded length");
                *tag = MaybeUninit::new(NONE);
            }
            Some(value) => {
                *tag = MaybeUninit::new(SOME);
                value.encode_var_ule_write_uninit(rest);
            }
        }
    }
}

impl<'a, V, X> TessomFrom<'a, OptionVarULE<V>> for Option<X>
where
    V: VarULE + ?Sized,
    X: TessomFrom<'a, V>,
{
    #[inline]
    fn tessom_from(other: &'a OptionVarULE<V>) -> Self {
        other.get().map(X::tessom_from)
    }
}

impl<V: VarULE + ?Sized + fmt::Debug> fmt::Debug for OptionVarULE<V> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.get().fmt(f)
    }
}

/// Equal when the values are: each has one form, so the bytes are compared.
impl<V: VarULE + ?Sized> PartialEq for OptionVarULE<V> {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        self.bytes == other.bytes
    }
}

impl<V: VarULE + ?Sized> Eq for OptionVarULE<V> {}

impl<V: VarULE + ?Sized> Hash for OptionVarULE<V> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.bytes.hash(state)
    }
}

/// Orders like `Option<&V>`: `None` first.
impl<V: VarULE + ?Sized + Ord> PartialOrd for OptionVarULE<V> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

impl<V: VarULE + ?Sized + Ord> Ord for OptionVarULE<V> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.get().cmp(&other.get())
    }
}
