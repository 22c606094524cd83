//! The unaligned forms of fixed-size arrays.

use super::plain::check_len;
use super::{AsULE, UleError, ULE};

/// Refuses, when the compiler instantiates it, an array of no elements: its
/// form would be zero-sized, which the slices of `ULE` values cannot hold.
struct NonEmpty<const N: usize>;

impl<const N: usize> NonEmpty<N> {
    const CHECK: () = assert!(
        N > 0,
        "tessom: `[T; 0]` has no unaligned form, since a ULE type is never zero-sized: \
         leave the field out, or give the array at least one element"
    );
}

/// `N` in decimal, for the descriptions.
const fn length_text<const N: usize>() -> &'static str {
    (&const { crate::layout::__LayoutText::<20>::number(N) }).as_str()
}

// SAFETY: `[U; N]` has `U`'s alignment 1 and no padding, no interior
// mutability, and is not zero-sized (N > 0, checked at compile time). A chunk
// of `N * size_of::<U>()` bytes is valid when each of its `N` values is,
// which is what `U::validate_bytes` checks over the whole input.
unsafe impl<U: ULE, const N: usize> ULE for [U; N] {
    const LAYOUT: &'static str = crate::__tessom_layout!("[", U::LAYOUT, "; ", length_text::<N>(), "]");
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        #[allow(clippy::let_unit_value)]
        let () = NonEmpty::<N>::CHECK;
        check_len::<Self>(bytes)?;
        U::validate_bytes(bytes)
    }
}

/// `[T; N]` is stored as `[T::ULE; N]`, for every `N` from 1.
///
/// ```
/// use tessom::ule::{AsULE, ULE};
///
/// let code: [u8; 2] = *b"NO";
/// assert_eq!(<[u8; 2]>::from_unaligned(code.to_unaligned()), code);
/// let corner = [1u16, 2, 3].to_unaligned();
/// assert_eq!(<[<u16 as AsULE>::ULE; 3]>::slice_as_bytes(&[corner]), [1, 0, 2, 0, 3, 0]);
/// ```
///
/// An array of no elements has no form. Naming the type builds, since
/// nothing is converted or validated:
///
/// ```
/// use tessom::Tessom;
/// let none: Tessom<[u16; 0]> = Tessom::new();
/// assert!(none.is_empty());
/// ```
///
/// Converting or validating one is refused where the code that does it is
/// compiled to machine code (`cargo build`, `cargo test`; `cargo check`
/// does not get that far), with the error at that call:
///
/// ```compile_fail
/// use tessom::ule::AsULE;
/// let _ = <[u16; 0] as AsULE>::to_unaligned([]);
/// ```
impl<T: AsULE, const N: usize> AsULE for [T; N] {
    type ULE = [T::ULE; N];
    const LAYOUT: &'static str = crate::__tessom_layout!("[", T::LAYOUT, "; ", length_text::<N>(), "]");
    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        #[allow(clippy::let_unit_value)]
        let () = NonEmpty::<N>::CHECK;
        self.map(T::to_unaligned)
    }
    #[inline]
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        #[allow(clippy::let_unit_value)]
        let () = NonEmpty::<N>::CHECK;
        unaligned.map(T::from_unaligned)
    }
}
