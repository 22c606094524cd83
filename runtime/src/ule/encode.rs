//! Writing values as the bytes of a [`VarULE`] type.

use alloc::borrow::{Cow, ToOwned};
use alloc::boxed::Box;
use alloc::string::String;
use alloc::vec::Vec;
use core::mem::MaybeUninit;

use super::{box_from_bytes, UleError, VarULE, ULE};
use crate::vecs::IndexOverflowError;

/// A value that can be written as the bytes of the [`VarULE`] type `T`.
///
/// An implementation provides either `encode_var_ule_as_slices` alone (the
/// other methods are derived from it), or `encode_var_ule_len` and
/// `encode_var_ule_write` together, in which case this crate never calls
/// `encode_var_ule_as_slices` and it may be left unreachable.
///
/// The containers write into memory they have just allocated, through
/// [`encode_var_ule_write_uninit`](Self::encode_var_ule_write_uninit),
/// whose provided form zeroes that memory and calls `encode_var_ule_write`.
/// An encoding that writes every byte of its own can provide it as well and
/// skip the zeroing (the types of this crate and of its macros do); its
/// `encode_var_ule_write` can then be
/// [`write_through_uninit`](crate::ule::write_through_uninit).
///
/// # Safety
///
/// The bytes of an encoding (the concatenation of the slices handed to the
/// callback of `encode_var_ule_as_slices`, or what `encode_var_ule_write`
/// writes) must be accepted by `T::validate_bytes`, and the methods must
/// agree with each other:
///
/// - `encode_var_ule_len` returns the length of the encoding, the same every
///   time for an unchanged value, and `try_encode_var_ule_len` returns that
///   length too whenever it returns `Ok`;
/// - given a `dst` of exactly that length, `encode_var_ule_write` writes the
///   encoding into all of it;
/// - `encode_var_ule_write_uninit`, when it returns, has initialized every
///   byte of its `dst`, whatever that slice's length (it may panic instead
///   when the length is not the encoding's), and given a `dst` of exactly
///   the encoding's length has written the encoding into all of it. It
///   writes only initialized bytes (never `MaybeUninit::uninit()`): callers
///   may hand it initialized memory seen as `MaybeUninit`.
///
/// Containers store what these methods produce and later view it with
/// `T::from_bytes_unchecked`, so a wrong encoding is undefined behaviour.
///
/// ```
/// use tessom::ule::{encode_varule_to_box, EncodeAsVarULE, VarULE};
///
/// /// A greeting, encoded as the `str` "hello, " followed by the name.
/// struct Greeting<'a>(&'a str);
///
/// // SAFETY: two UTF-8 strings concatenated are a valid `str`.
/// unsafe impl EncodeAsVarULE<str> for Greeting<'_> {
///     fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
///         cb(&[b"hello, ", self.0.as_bytes()])
///     }
/// }
///
/// let greeting: Box<str> = encode_varule_to_box(&Greeting("Ada"));
/// assert_eq!(&*greeting, "hello, Ada");
/// assert_eq!(Greeting("Ada").encode_var_ule_len(), 10);
/// ```
#[diagnostic::on_unimplemented(
    message = "`{Self}` can't be encoded as `{T}`",
    label = "no `EncodeAsVarULE<{T}>` impl",
    note = "#[make_varule(Name)] implements `EncodeAsVarULE<Name>` for the struct it is on; `str`, `[T]` \
            with `T: ULE`, `String`, `Vec<T>`, boxes, `Cow` and the runtime's containers encode as themselves"
)]
pub unsafe trait EncodeAsVarULE<T: VarULE + ?Sized> {
    /// Calls `cb` with the encoding as a list of byte slices to be concatenated.
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R;

    /// The length of the encoding.
    #[track_caller]
    fn encode_var_ule_len(&self) -> usize {
        self.encode_var_ule_as_slices(|slices| slices.iter().map(|s| s.len()).sum())
    }

    /// The length of the encoding, or the error of an index inside it that
    /// cannot hold what the value has (a [`VarTessom`](crate::VarTessom)
    /// being built, the tail of a `#[make_varule]` companion), where
    /// [`encode_var_ule_len`](Self::encode_var_ule_len) would panic.
    ///
    /// Only encodings that build an index need to provide it; the others
    /// always fit.
    ///
    /// # Errors
    ///
    /// [`IndexOverflowError`] when an index inside the encoding cannot hold
    /// what the value has.
    fn try_encode_var_ule_len(&self) -> Result<usize, IndexOverflowError> {
        Ok(self.encode_var_ule_len())
    }

    /// Writes the encoding into `dst`, which must be exactly
    /// [`encode_var_ule_len`](Self::encode_var_ule_len) bytes long.
    #[track_caller]
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        debug_assert_eq!(self.encode_var_ule_len(), dst.len());
        self.encode_var_ule_as_slices(move |slices| {
            for slice in slices {
                let (out, rest) = core::mem::take(&mut dst).split_at_mut(slice.len());
                out.copy_from_slice(slice);
                dst = rest;
            }
        });
    }

    /// Writes the encoding into `dst`, which must be exactly
    /// [`encode_var_ule_len`](Self::encode_var_ule_len) bytes long and need
    /// not be initialized; when it returns, all of `dst` is.
    ///
    /// Provided: zeroes `dst`, then calls
    /// [`encode_var_ule_write`](Self::encode_var_ule_write).
    ///
    /// ```
    /// use std::mem::MaybeUninit;
    /// use tessom::ule::EncodeAsVarULE;
    ///
    /// let mut buffer = [MaybeUninit::<u8>::uninit(); 5];
    /// EncodeAsVarULE::<str>::encode_var_ule_write_uninit("hello", &mut buffer);
    /// // SAFETY: the write initialized all of it.
    /// let bytes = unsafe { std::mem::transmute::<[MaybeUninit<u8>; 5], [u8; 5]>(buffer) };
    /// assert_eq!(&bytes, b"hello");
    /// ```
    #[track_caller]
    fn encode_var_ule_write_uninit(&self, dst: &mut [MaybeUninit<u8>]) {
        dst.fill(MaybeUninit::new(0));
        // SAFETY: every byte of `dst` was just initialized, and `MaybeUninit<u8>`
        // has the layout of `u8`.
        let dst = unsafe { &mut *(dst as *mut [MaybeUninit<u8>] as *mut [u8]) };
        self.encode_var_ule_write(dst);
    }
}

/// Writes `value`'s encoding into the initialized `dst` through its
/// [`encode_var_ule_write_uninit`](EncodeAsVarULE::encode_var_ule_write_uninit):
/// the `encode_var_ule_write` of an implementation whose main writer is that
/// one. (Not for an implementation that keeps the provided
/// `encode_var_ule_write_uninit`, which calls `encode_var_ule_write` back.)
///
/// ```
/// use std::mem::MaybeUninit;
/// use tessom::ule::{copy_to_uninit, write_through_uninit, EncodeAsVarULE};
///
/// /// A name stored twice over.
/// struct Twice<'a>(&'a str);
///
/// // SAFETY: two UTF-8 strings are one; both writers fill all of `dst`.
/// unsafe impl EncodeAsVarULE<str> for Twice<'_> {
///     fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
///         cb(&[self.0.as_bytes(), self.0.as_bytes()])
///     }
///     fn encode_var_ule_len(&self) -> usize {
///         2 * self.0.len()
///     }
///     fn encode_var_ule_write(&self, dst: &mut [u8]) {
///         write_through_uninit::<str, Self>(self, dst)
///     }
///     fn encode_var_ule_write_uninit(&self, dst: &mut [MaybeUninit<u8>]) {
///         let (first, second) = dst.split_at_mut(self.0.len());
///         copy_to_uninit(first, self.0.as_bytes());
///         copy_to_uninit(second, self.0.as_bytes());
///     }
/// }
///
/// let twice: Box<str> = tessom::ule::encode_varule_to_box(&Twice("ab"));
/// assert_eq!(&*twice, "abab");
/// ```
#[inline]
#[track_caller]
pub fn write_through_uninit<T, S>(value: &S, dst: &mut [u8])
where
    S: EncodeAsVarULE<T> + ?Sized,
    T: VarULE + ?Sized,
{
    // SAFETY: `encode_var_ule_write_uninit` writes only initialized bytes
    // (the trait's contract), so `dst` stays initialized.
    value.encode_var_ule_write_uninit(unsafe { as_uninit_mut(dst) });
}

/// Views initialized bytes as possibly uninitialized ones, for a writer of
/// `MaybeUninit` bytes.
///
/// # Safety
///
/// Only initialized bytes may be written through the result: the bytes are
/// read as `u8` again once it is dropped.
#[inline(always)]
pub(crate) unsafe fn as_uninit_mut(bytes: &mut [u8]) -> &mut [MaybeUninit<u8>] {
    // SAFETY: `MaybeUninit<u8>` has the layout of `u8`; the caller keeps the
    // bytes initialized.
    unsafe { &mut *(bytes as *mut [u8] as *mut [MaybeUninit<u8>]) }
}

/// Copies `src` into `dst`, which must have the same length, and returns
/// `dst`, now initialized: the `copy_from_slice` of bytes that may not be
/// initialized yet, for an
/// [`encode_var_ule_write_uninit`](EncodeAsVarULE::encode_var_ule_write_uninit).
///
/// ```
/// use std::mem::MaybeUninit;
///
/// let mut buffer = [MaybeUninit::<u8>::uninit(); 3];
/// let written = tessom::ule::copy_to_uninit(&mut buffer, b"abc");
/// assert_eq!(written, b"abc");
/// ```
///
/// # Panics
///
/// If the two slices differ in length.
#[inline(always)]
#[track_caller]
pub fn copy_to_uninit<'a>(dst: &'a mut [MaybeUninit<u8>], src: &[u8]) -> &'a mut [u8] {
    let n = src.len();
    assert!(dst.len() == n, "tessom: destination and source differ in length");
    // SAFETY: both slices are `n` bytes long and cannot overlap, one being
    // borrowed mutably; after the copy every byte of `dst` is initialized
    // (from initialized ones), and `MaybeUninit<u8>` has the layout of `u8`.
    unsafe {
        copy_nonoverlapping_short(src.as_ptr(), dst.as_mut_ptr().cast::<u8>(), n);
        &mut *(dst as *mut [MaybeUninit<u8>] as *mut [u8])
    }
}

/// Encodes `value` into a new box of its [`VarULE`] type.
///
/// Encoding does not count nesting levels: a tree deeper than
/// [`MAX_VALIDATION_DEPTH`](super::MAX_VALIDATION_DEPTH) is written, and
/// its bytes are refused when read.
///
/// ```
/// use tessom::ule::encode_varule_to_box;
/// use tessom::TessomSlice;
///
/// let boxed: Box<TessomSlice<u16>> = encode_varule_to_box(&[1u16, 2][..]);
/// assert_eq!(boxed.as_bytes(), [1, 0, 2, 0]);
/// ```
///
/// # Panics
///
/// If an index inside the encoding (a [`VarTessom`](crate::VarTessom)'s,
/// a companion's tail) cannot hold what `value` has, with a message that
/// names the wider format; [`try_encode_varule_to_box`] returns the error
/// instead.
#[must_use]
#[track_caller]
pub fn encode_varule_to_box<S, T>(value: &S) -> Box<T>
where
    S: EncodeAsVarULE<T> + ?Sized,
    T: VarULE + ?Sized,
{
    let bytes = encode_to_bytes::<T, S>(value);
    // SAFETY: `EncodeAsVarULE` promises bytes valid for `T`.
    unsafe { box_from_bytes(bytes) }
}

/// Encodes `value` into a new box of its [`VarULE`] type, or says which
/// index inside the encoding does not hold what `value` has; for values
/// from outside, where [`encode_varule_to_box`] would panic.
////// As there, a tree deeper than
/// [`MAX_VALIDATION_DEPTH`](super::MAX_VALIDATION_DEPTH) is written, not
/// refused.
///
/// ```
/// use tessom::ule::try_encode_varule_to_box;
/// use tessom::vecs::Index8;
/// use tessom::VarTessomSlice;
///
/// let short: Box<VarTessomSlice<str, Index8>> = try_encode_varule_to_box(&["ab"][..]).unwrap();
/// assert_eq!(short.get(0), Some("ab"));
/// let long = ["x".repeat(300)];
/// let error = try_encode_varule_to_box::<_, VarTessomSlice<str, Index8>>(&long[..]).unwrap_err();
/// assert_eq!(error.data_len, 300);
/// ```
///
/// # Errors
///
/// [`IndexOverflowError`] when an index inside the encoding cannot hold
/// what `value` has: it names the format and what did not fit.
pub fn try_encode_varule_to_box<S, T>(value: &S) -> Result<Box<T>, IndexOverflowError>
where
    S: EncodeAsVarULE<T> + ?Sized,
    T: VarULE + ?Sized,
{
    let bytes = try_encode_to_bytes::<T, S>(value)?;
    // SAFETY: `EncodeAsVarULE` promises bytes valid for `T`.
    Ok(unsafe { box_from_bytes(bytes) })
}

/// Appends the encoding of `value` as a `T` to `out`, and returns where in
/// `out` it went.
///
/// For writing several values, or a value beside other data, into one
/// buffer of the caller's without an allocation per value.
///
/// ```
/// use tessom::ule::{encode_varule_append, VarULE};
/// use tessom::VarTessomSlice;
///
/// let mut out = b"header".to_vec();
/// let range = encode_varule_append::<_, VarTessomSlice<str>>(&["ab", "c"][..], &mut out);
/// let names = VarTessomSlice::<str>::parse_bytes(&out[range]).unwrap();
/// assert_eq!(names.get(1), Some("c"));
/// ```
///
/// # Panics
///
/// If an index inside the encoding (a [`VarTessom`](crate::VarTessom)'s,
/// a companion's tail) cannot hold what `value` has, with a message that
/// names the wider format, or if `out` would grow past `usize::MAX`
/// bytes; [`try_encode_varule_append`] returns the error instead, and
/// leaves `out` as it was.
#[track_caller]
pub fn encode_varule_append<S, T>(value: &S, out: &mut Vec<u8>) -> core::ops::Range<usize>
where
    S: EncodeAsVarULE<T> + ?Sized,
    T: VarULE + ?Sized,
{
    let start = out.len();
    let len = value.encode_var_ule_len();
    let end = start
        .checked_add(len)
        .expect("tessom: encoded length overflows usize");
    append_encoded::<T, S>(value, out, len);
    debug_check_encoded::<T>(&out[start..]);
    start..end
}

/// Appends the encoding of `value` as a `T` to `out` and returns where in
/// `out` it went, or says which index inside the encoding does not hold
/// what `value` has; [`encode_varule_append`] for values from outside.
///
/// ```
/// use tessom::ule::try_encode_varule_append;
/// use tessom::vecs::Index8;
/// use tessom::VarTessomSlice;
///
/// let mut out = b"header".to_vec();
/// let range = try_encode_varule_append::<_, VarTessomSlice<str, Index8>>(&["ab"][..], &mut out);
/// assert_eq!(range, Ok(6..10));
/// let long = ["x".repeat(300)];
/// let error = try_encode_varule_append::<_, VarTessomSlice<str, Index8>>(&long[..], &mut out);
/// assert_eq!(error.unwrap_err().data_len, 300);
/// assert_eq!(out.len(), 10);
/// ```
///
/// # Errors
///
/// [`IndexOverflowError`] when an index inside the encoding cannot hold
/// what `value` has; `out` is left as it was. (Growing `out` beyond what
/// memory holds panics, as [`Vec::reserve`] does.)
pub fn try_encode_varule_append<S, T>(
    value: &S,
    out: &mut Vec<u8>,
) -> Result<core::ops::Range<usize>, IndexOverflowError>
where
    S: EncodeAsVarULE<T> + ?Sized,
    T: VarULE + ?Sized,
{
    let start = out.len();
    // Past `usize::MAX` the reserve panics, as a `Vec` that cannot grow does.
    let len = value.try_encode_var_ule_len()?;
    let end = start.saturating_add(len);
    append_encoded::<T, S>(value, out, len);
    debug_check_encoded::<T>(&out[start..]);
    Ok(start..end)
}

/// Encodes `value` into a new allocation of exactly its length.
#[track_caller]
pub(crate) fn encode_to_bytes<T, S>(value: &S) -> Box<[u8]>
where
    S: EncodeAsVarULE<T> + ?Sized,
    T: VarULE + ?Sized,
{
    encode_to_new_bytes::<T, S>(value, value.encode_var_ule_len())
}

/// [`encode_to_bytes`], or the error of an index inside the encoding that
/// does not hold what `value` has.
pub(crate) fn try_encode_to_bytes<T, S>(value: &S) -> Result<Box<[u8]>, IndexOverflowError>
where
    S: EncodeAsVarULE<T> + ?Sized,
    T: VarULE + ?Sized,
{
    Ok(encode_to_new_bytes::<T, S>(
        value,
        value.try_encode_var_ule_len()?,
    ))
}

/// Encodes `value` into a new allocation of `len` bytes, its encoded length.
#[inline]
#[track_caller]
fn encode_to_new_bytes<T, S>(value: &S, len: usize) -> Box<[u8]>
where
    S: EncodeAsVarULE<T> + ?Sized,
    T: VarULE + ?Sized,
{
    let mut bytes = Vec::with_capacity(len);
    append_encoded::<T, S>(value, &mut bytes, len);
    debug_check_encoded::<T>(&bytes);
    bytes.into_boxed_slice()
}

/// In debug builds, checks that `bytes`, just written by an encoder, are
/// accepted as a `T`; for the code of this crate that stores an encoding
/// it is handed.
///
/// A value that nests deeper than
/// [`MAX_VALIDATION_DEPTH`](super::MAX_VALIDATION_DEPTH) is written right
/// and refused by the reader's limit only, which is no fault of the
/// encoder: that refusal passes here.
#[inline]
#[track_caller]
pub(crate) fn debug_check_encoded<T: VarULE + ?Sized>(bytes: &[u8]) {
    if cfg!(debug_assertions) {
        debug_check(|| T::validate_bytes(bytes));
    }
}

/// [`debug_check_encoded`] for a check other than `T::validate_bytes`.
#[inline]
#[track_caller]
pub(crate) fn debug_check(check: impl FnOnce() -> Result<(), UleError>) {
    if cfg!(debug_assertions) {
        match check() {
            Ok(()) | Err(UleError::TooDeep { .. }) => {}
            Err(error) => encoder_fault(error),
        }
    }
}

#[cold]
#[inline(never)]
#[track_caller]
fn encoder_fault(error: UleError) -> ! {
    panic!("tessom: an EncodeAsVarULE implementation wrote bytes its type refuses: {error}")
}

/// Appends the encoding of `value`, `len` bytes long (its encoded length),
/// to `out`: written straight into the spare capacity, with nothing zeroed
/// first. If the encoder panics, `out` keeps its old length.
///
/// # Panics
///
/// If `out` cannot grow by `len` bytes, as [`Vec::reserve`] does.
#[inline]
#[track_caller]
pub(crate) fn append_encoded<T, S>(value: &S, out: &mut Vec<u8>, len: usize)
where
    S: EncodeAsVarULE<T> + ?Sized,
    T: VarULE + ?Sized,
{
    out.reserve(len);
    let start = out.len();
    // `reserve` made room for `len` more bytes, so this takes exactly `len`.
    let spare = &mut out.spare_capacity_mut()[..len];
    value.encode_var_ule_write_uninit(spare);
    // SAFETY: `start + len` is within the capacity, and the write just
    // initialized every byte of `start..start + len` (the trait's contract:
    // it returned).
    unsafe { out.set_len(start + len) };
}

/// Copies `src` into `dst`, which must have the same length.
///
/// The fields of a record are mostly a few dozen bytes, where a call to the
/// library's `memcpy` costs more than the copy. Up to 64 bytes this copies
/// inline by two overlapping loads and stores of the widest size that fits
/// (for 33 to 64 bytes, two pairs); longer slices go to `copy_from_slice`.
#[inline(always)]
pub(crate) fn copy_bytes(dst: &mut [u8], src: &[u8]) {
    let n = src.len();
    if dst.len() != n {
        // Panics on a length mismatch, with the standard message.
        dst.copy_from_slice(src);
        return;
    }
    // SAFETY: both slices are `n` bytes long, and they cannot overlap, one
    // being borrowed mutably.
    unsafe { copy_nonoverlapping_short(src.as_ptr(), dst.as_mut_ptr(), n) }
}

/// [`copy_bytes`] on pointers: copies `n` bytes from `s` to `d`.
///
/// # Safety
///
/// `s` is valid for reads and `d` for writes of `n` bytes, the bytes at `s`
/// are initialized, and the two ranges do not overlap.
#[inline(always)]
unsafe fn copy_nonoverlapping_short(s: *const u8, d: *mut u8, n: usize) {
    if n > 64 {
        // SAFETY: the caller's promise.
        unsafe { core::ptr::copy_nonoverlapping(s, d, n) };
        return;
    }
    // SAFETY: every access below lies within `0..n` (valid, caller): a pair
    // for sizes `w..=2w` reads and writes `0..w` and `n - w..n`. Unaligned
    // reads and writes of plain integers.
    unsafe {
        if n > 32 {
            // 33 to 64: the first 32 and the last 32.
            copy_pair::<u128>(s, d, 32);
            copy_pair::<u128>(s.add(n - 32), d.add(n - 32), 32);
        } else if n > 16 {
            copy_pair::<u128>(s, d, n);
        } else if n > 8 {
            copy_pair::<u64>(s, d, n);
        } else if n > 4 {
            copy_pair::<u32>(s, d, n);
        } else if n > 2 {
            copy_pair::<u16>(s, d, n);
        } else if n > 0 {
            // 1 or 2 bytes.
            *d = *s;
            *d.add(n - 1) = *s.add(n - 1);
        }
    }
}

/// Copies `n` bytes, `size_of::<T>() <= n <= 2 * size_of::<T>()`, as the
/// first and the last `T`.
///
/// # Safety
///
/// `s` is valid for reads and `d` for writes of `n` bytes, and they do not
/// overlap.
#[inline(always)]
unsafe fn copy_pair<T: Copy>(s: *const u8, d: *mut u8, n: usize) {
    let w = core::mem::size_of::<T>();
    debug_assert!(w <= n && n <= 2 * w);
    // SAFETY: both accesses lie within `0..n` (caller).
    unsafe {
        let head = s.cast::<T>().read_unaligned();
        let tail = s.add(n - w).cast::<T>().read_unaligned();
        d.cast::<T>().write_unaligned(head);
        d.add(n - w).cast::<T>().write_unaligned(tail);
    }
}

/// Implements `EncodeAsVarULE<$target>` for a type whose value already is the
/// encoding, reached through `$bytes`.
macro_rules! encode_as_bytes {
    ($(impl[$($g:tt)*] $target:ty, for $ty:ty, |$v:ident| $bytes:expr;)*) => {$(
        // SAFETY: the bytes of a valid value of the target type, copied.
        unsafe impl<$($g)*> $crate::ule::EncodeAsVarULE<$target> for $ty {
            #[inline]
            fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
                let $v = self;
                cb(&[$bytes])
            }
            #[inline]
            fn encode_var_ule_len(&self) -> usize {
                let $v = self;
                $bytes.len()
            }
            #[inline]
            fn encode_var_ule_write(&self, dst: &mut [u8]) {
                let $v = self;
                $crate::ule::copy_bytes(dst, $bytes)
            }
            #[inline]
            fn encode_var_ule_write_uninit(&self, dst: &mut [::core::mem::MaybeUninit<u8>]) {
                let $v = self;
                $crate::ule::copy_to_uninit(dst, $bytes);
            }
        }
    )*};
}
// The containers and the map are their own encoding too.
pub(crate) use encode_as_bytes;

encode_as_bytes! {
    impl[T: VarULE + ?Sized] T, for T, |v| v.as_bytes();
    impl[T: VarULE + ?Sized] T, for &T, |v| (**v).as_bytes();
    impl[T: VarULE + ?Sized] T, for Box<T>, |v| (**v).as_bytes();
    impl[T: VarULE + ToOwned + ?Sized] T, for Cow<'_, T>, |v| (**v).as_bytes();
    impl[] str, for String, |v| v.as_bytes();
    impl[T: ULE] [T], for Vec<T>, |v| ULE::slice_as_bytes(v);
}
