//! One variable-width value, borrowed or owned.

use alloc::boxed::Box;
use alloc::vec::Vec;
use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::ops::Deref;

use crate::internal::TessomFrom;
use crate::ule::{
    box_from_bytes, box_into_bytes, encode_to_bytes, EncodeAsVarULE, UleError, VarULE, ULE,
};

/// A borrowed `S`, or the owned bytes of one.
///
/// Owning the bytes rather than a `Box<S>` keeps the allocation a plain byte
/// allocation, so no pointer to `S` has to be rebuilt from raw parts for it;
/// a vector's spare capacity lets an owned sequence grow in place.
pub(crate) enum MaybeOwned<'a, S: ?Sized> {
    Borrowed(&'a S),
    /// Bytes that are valid for `S`.
    Owned(Vec<u8>),
}

impl<'a, S: VarULE + ?Sized> MaybeOwned<'a, S> {
    /// # Safety
    ///
    /// `bytes` must be valid for `S`.
    pub(crate) unsafe fn owned_unchecked(bytes: Vec<u8>) -> Self {
        MaybeOwned::Owned(bytes)
    }

    /// The owned bytes, copied first if they are borrowed.
    ///
    /// # Safety
    ///
    /// The caller leaves the bytes valid for `S` whenever code it does not
    /// control (a user's trait impl, an unwinding panic) could see them.
    pub(crate) unsafe fn to_mut(&mut self) -> &mut Vec<u8> {
        if let MaybeOwned::Borrowed(value) = self {
            *self = MaybeOwned::Owned(value.as_bytes().to_vec());
        }
        match self {
            MaybeOwned::Owned(bytes) => bytes,
            MaybeOwned::Borrowed(_) => unreachable!(),
        }
    }

    #[inline]
    pub(crate) fn get(&self) -> &S {
        match self {
            MaybeOwned::Borrowed(value) => value,
            // SAFETY: owned bytes are valid for `S` (variant invariant).
            MaybeOwned::Owned(bytes) => unsafe { S::from_bytes_unchecked(bytes) },
        }
    }

    pub(crate) fn into_owned(self) -> MaybeOwned<'static, S> {
        match self {
            MaybeOwned::Borrowed(value) => MaybeOwned::Owned(value.as_bytes().to_vec()),
            MaybeOwned::Owned(bytes) => MaybeOwned::Owned(bytes),
        }
    }
}

impl<S: VarULE + ?Sized> Clone for MaybeOwned<'_, S> {
    fn clone(&self) -> Self {
        match self {
            MaybeOwned::Borrowed(value) => MaybeOwned::Borrowed(value),
            MaybeOwned::Owned(bytes) => MaybeOwned::Owned(bytes.clone()),
        }
    }
}

/// One variable-width value of type `X` (such as `str`, `[u8]` or
/// `TessomSlice<u16>`), borrowed from validated bytes or owned.
///
/// Its bytes are exactly the bytes of `X`, with no header.
///
/// ```
/// use tessom::VarTessomCow;
/// let cow = VarTessomCow::<str>::try_from_bytes(b"hello").unwrap();
/// assert_eq!(&*cow, "hello");
/// assert!(VarTessomCow::<str>::try_from_bytes(b"\xff").is_err());
/// ```
pub struct VarTessomCow<'a, X: ?Sized> {
    inner: MaybeOwned<'a, X>,
}

impl<'a, X: ?Sized> VarTessomCow<'a, X> {
    /// Borrows an existing value.
    #[inline]
    pub fn new_borrowed(value: &'a X) -> Self {
        VarTessomCow {
            inner: MaybeOwned::Borrowed(value),
        }
    }
}

impl<'a, X: VarULE + ?Sized> VarTessomCow<'a, X> {
    /// Takes over a boxed value.
    #[must_use]
    pub fn new_owned(value: Box<X>) -> Self {
        VarTessomCow {
            inner: MaybeOwned::Owned(box_into_bytes(value).into_vec()),
        }
    }

    /// Encodes `value` into a new owned value.
    ///
    /// # Panics
    ///
    /// If an index inside the encoding (a container's, or a companion's
    /// tail) cannot hold what `value` has.
    #[must_use]
    #[track_caller]
    pub fn new_encoded<A: EncodeAsVarULE<X> + ?Sized>(value: &A) -> Self {
        let bytes = encode_to_bytes::<X, A>(value);
        // SAFETY: `EncodeAsVarULE` writes a valid encoding.
        unsafe { Self::from_owned_bytes_unchecked(bytes) }
    }

    /// # Safety
    ///
    /// `bytes` must be valid for `X`.
    pub(crate) unsafe fn from_owned_bytes_unchecked(bytes: Box<[u8]>) -> Self {
        VarTessomCow {
            // SAFETY: forwarded to the caller.
            inner: unsafe { MaybeOwned::owned_unchecked(bytes.into_vec()) },
        }
    }

    /// Validates `bytes` and borrows them.
    ///
    /// # Errors
    ///
    /// When the bytes are not one valid value of `X`; the error says what
    /// was refused.
    #[inline]
    pub fn try_from_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        X::parse_bytes(bytes).map(Self::new_borrowed)
    }

    /// Whether the value is borrowed rather than owned.
    #[must_use]
    #[inline]
    pub fn is_borrowed(&self) -> bool {
        matches!(self.inner, MaybeOwned::Borrowed(_))
    }

    /// Copies a borrowed value so that the result outlives it.
    #[must_use]
    pub fn into_owned(self) -> VarTessomCow<'static, X> {
        VarTessomCow {
            inner: self.inner.into_owned(),
        }
    }

    /// The value as a box, copying it if it is borrowed.
    #[must_use]
    pub fn into_boxed(self) -> Box<X> {
        match self.inner {
            MaybeOwned::Borrowed(value) => value.to_boxed(),
            // SAFETY: owned bytes are valid for `X`.
            MaybeOwned::Owned(bytes) => unsafe { box_from_bytes(bytes.into_boxed_slice()) },
        }
    }
}

impl<X: VarULE + ?Sized> Deref for VarTessomCow<'_, X> {
    type Target = X;
    #[inline]
    fn deref(&self) -> &X {
        self.inner.get()
    }
}

impl<X: VarULE + ?Sized> Clone for VarTessomCow<'_, X> {
    fn clone(&self) -> Self {
        VarTessomCow {
            inner: self.inner.clone(),
        }
    }
}

impl<'a, X: ?Sized> From<&'a X> for VarTessomCow<'a, X> {
    fn from(value: &'a X) -> Self {
        Self::new_borrowed(value)
    }
}

impl<X: VarULE + ?Sized> From<Box<X>> for VarTessomCow<'_, X> {
    fn from(value: Box<X>) -> Self {
        Self::new_owned(value)
    }
}

impl Default for VarTessomCow<'_, str> {
    fn default() -> Self {
        Self::new_borrowed("")
    }
}

impl<T: ULE> Default for VarTessomCow<'_, [T]> {
    fn default() -> Self {
        Self::new_borrowed(&[])
    }
}

impl<X: VarULE + ?Sized + fmt::Debug> fmt::Debug for VarTessomCow<'_, X> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        (**self).fmt(f)
    }
}

impl<'b, X: VarULE + ?Sized + PartialEq> PartialEq<VarTessomCow<'b, X>> for VarTessomCow<'_, X> {
    fn eq(&self, other: &VarTessomCow<'b, X>) -> bool {
        **self == **other
    }
}

impl<X: VarULE + ?Sized + Eq> Eq for VarTessomCow<'_, X> {}

impl<'b, X: VarULE + ?Sized + PartialOrd> PartialOrd<VarTessomCow<'b, X>> for VarTessomCow<'_, X> {
    fn partial_cmp(&self, other: &VarTessomCow<'b, X>) -> Option<Ordering> {
        (**self).partial_cmp(&**other)
    }
}

impl<X: VarULE + ?Sized + Ord> Ord for VarTessomCow<'_, X> {
    fn cmp(&self, other: &Self) -> Ordering {
        (**self).cmp(&**other)
    }
}

impl<X: VarULE + ?Sized + Hash> Hash for VarTessomCow<'_, X> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        (**self).hash(state)
    }
}

crate::ule::encode_as_bytes! {
    impl[X: VarULE + ?Sized] X, for VarTessomCow<'_, X>, |v| (**v).as_bytes();
}

impl<'a, X: ?Sized> TessomFrom<'a, X> for VarTessomCow<'a, X> {
    #[inline]
    fn tessom_from(other: &'a X) -> Self {
        VarTessomCow::new_borrowed(other)
    }
}
