//! Safe trait impls that behave strangely, and unsafe entry points given the
//! wrong lengths, may make encoding panic, but must never leave behind bytes
//! that a reader would then trust without checking.

use std::borrow::{Borrow, Cow};
use std::cell::Cell;
use std::panic::{catch_unwind, AssertUnwindSafe};

use tessom::ule::{EncodeAsVarULE, MultiFieldsULE, UleError, VarULE};
use tessom::vecs::Index8;
use tessom::{VarTessom, VarTessomSlice};

/// UTF-8 text behind a type of its own, so that it can choose its own
/// `ToOwned`.
#[repr(transparent)]
#[derive(Debug, PartialEq)]
struct Text(str);

// SAFETY: transparent over `str`, validated as `str`.
unsafe impl VarULE for Text {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        str::validate_bytes(bytes)
    }
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: same layout as `str`, valid (caller).
        unsafe { &*(str::from_bytes_unchecked(bytes) as *const str as *const Text) }
    }
}

fn text(s: &'static str) -> &'static Text {
    Text::parse_bytes(s.as_bytes()).unwrap()
}

/// An owned `Text` whose borrow shows `before` for the first `calls` times
/// and `after` from then on: odd, but nothing in `Borrow` forbids it.
struct Shifting {
    before: &'static Text,
    after: &'static Text,
    calls: Cell<usize>,
}

impl Borrow<Text> for Shifting {
    fn borrow(&self) -> &Text {
        let n = self.calls.get();
        self.calls.set(n + 1);
        if n < 2 {
            self.before
        } else {
            self.after
        }
    }
}

impl ToOwned for Text {
    type Owned = Shifting;
    fn to_owned(&self) -> Shifting {
        unreachable!()
    }
}

#[test]
fn a_value_that_changes_between_length_and_write_cannot_misplace_bytes() {
    // The first value reports two bytes while the index is laid out, then
    // one byte; a writer that trusted a fresh length would put the next
    // value's bytes where the index places the first value, cutting "é".
    let values = [
        Cow::Owned(Shifting {
            before: text("ab"),
            after: text("x"),
            calls: Cell::new(0),
        }),
        Cow::Borrowed(text("é")),
    ];
    // Written the way `VarTessom::from` writes, without the debug-build
    // check of the result, so that it is the writer itself that must cope.
    let encoded = catch_unwind(AssertUnwindSafe(|| {
        let values: &[Cow<Text>] = &values;
        let len = EncodeAsVarULE::<VarTessomSlice<Text, Index8>>::encode_var_ule_len(values);
        let mut bytes = vec![0; len];
        EncodeAsVarULE::<VarTessomSlice<Text, Index8>>::encode_var_ule_write(values, &mut bytes);
        bytes
    }));
    if let Ok(bytes) = encoded {
        assert_eq!(
            VarTessomSlice::<Text, Index8>::validate_bytes(&bytes),
            Ok(()),
            "{bytes:?}"
        );
    }
}

/// Encodes as the sequence it holds, through the provided
/// `encode_var_ule_write`, which writes the slices it is given and leaves the
/// rest of `dst` alone.
struct Plain<'a>(&'a VarTessomSlice<str, Index8>);

// SAFETY: the bytes of a valid sequence.
unsafe impl EncodeAsVarULE<VarTessomSlice<str, Index8>> for Plain<'_> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.0.as_bytes()])
    }
}

#[test]
fn multi_field_writes_of_the_wrong_length_panic() {
    // Field 0 is declared one byte longer than its value encodes to; left
    // unnoticed, the zero byte after it would break the nested index.
    let inner = VarTessom::<str, Index8>::from(&["ab"][..]);
    assert_eq!(inner.as_bytes(), [1, 2, b'a', b'b']);
    let lengths = [inner.as_bytes().len() + 1, 0];
    let mut out = vec![0; MultiFieldsULE::<2, Index8>::compute_encoded_len_for(lengths)];
    let multi =
        MultiFieldsULE::<2, Index8>::new_from_lengths_partially_initialized(lengths, &mut out);
    let wrote = catch_unwind(AssertUnwindSafe(|| {
        // SAFETY (deliberately broken): the length given for field 0 is
        // wrong; the call must refuse it rather than write.
        unsafe { multi.set_field_at::<VarTessomSlice<str, Index8>, _>(0, &Plain(&inner)) };
    }));
    assert!(wrote.is_err(), "a write of the wrong length went through");
    assert_eq!(out[3..], [0; 5], "nothing of the field was written");
}

#[test]
fn multi_field_writes_into_uninitialized_memory_of_the_wrong_length_panic() {
    use std::mem::MaybeUninit;
    // Field 0 is declared one byte longer than its value: the value's own
    // writer refuses the range, so no byte of it stays uninitialized
    // behind a write that returned.
    let inner = VarTessom::<str, Index8>::from(&["ab"][..]);
    let lengths = [inner.as_bytes().len() + 1, 0];
    let mut out = vec![MaybeUninit::<u8>::uninit(); MultiFieldsULE::<2, Index8>::compute_encoded_len_for(lengths)];
    let mut fields = MultiFieldsULE::<2, Index8>::new_from_lengths_uninit(lengths, &mut out);
    let wrote = catch_unwind(AssertUnwindSafe(|| {
        // SAFETY (deliberately broken): the length given for field 0 is
        // wrong; the value's writer must refuse it.
        unsafe { fields.set_field_at::<VarTessomSlice<str, Index8>, _>(0, &inner) };
    }));
    assert!(wrote.is_err(), "a write of the wrong length went through");
    let mut longer = [MaybeUninit::<u8>::uninit(); 5];
    let direct = catch_unwind(AssertUnwindSafe(|| {
        EncodeAsVarULE::<VarTessomSlice<str, Index8>>::encode_var_ule_write_uninit(&inner, &mut longer);
    }));
    assert!(direct.is_err(), "a copy into a longer range went through");
    // An output of another length than the lengths' is refused up front.
    let short = catch_unwind(AssertUnwindSafe(|| {
        let mut out = vec![MaybeUninit::<u8>::uninit(); 3];
        let _ = MultiFieldsULE::<2, Index8>::new_from_lengths_uninit([1, 1], &mut out);
    }));
    assert!(short.is_err());
}
