//! The unaligned forms of pairs and triples.

use core::mem::size_of;

use super::plain::check_len;
use super::{AsULE, UleError, ULE};

/// `(A, B)` from the fields' descriptions.
macro_rules! tuple_layout {
    ($first:expr $(, $rest:expr)*) => {
        crate::__tessom_layout!("(", $first, $(", ", $rest,)* ")")
    };
}

macro_rules! tuple_ule {
    ($($(#[$doc:meta])* $name:ident($($field:ident $index:tt),+);)*) => {$(
        $(#[$doc])*
        #[repr(C)]
        #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Hash, Debug)]
        pub struct $name<$($field),+>($(pub $field),+);

        // SAFETY: `repr(C)` of `ULE` fields, each of alignment 1, so there is
        // no padding, no interior mutability and at least one byte. Each
        // chunk is split at the fields' sizes and every field validated as
        // its own type.
        unsafe impl<$($field: ULE),+> ULE for $name<$($field),+> {
            const LAYOUT: &'static str = tuple_layout!($($field::LAYOUT),+);
            fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
                check_len::<Self>(bytes)?;
                for chunk in bytes.chunks_exact(size_of::<Self>()) {
                    let rest = chunk;
                    $(
                        let (field, rest) = rest.split_at(size_of::<$field>());
                        $field::validate_bytes(field)?;
                    )+
                    debug_assert!(rest.is_empty());
                }
                Ok(())
            }
        }

        impl<$($field: AsULE),+> AsULE for ($($field,)+) {
            type ULE = $name<$($field::ULE),+>;
            const LAYOUT: &'static str = tuple_layout!($(<$field as AsULE>::LAYOUT),+);
            #[inline]
            fn to_unaligned(self) -> Self::ULE {
                $name($(self.$index.to_unaligned()),+)
            }
            #[inline]
            fn from_unaligned(unaligned: Self::ULE) -> Self {
                ($($field::from_unaligned(unaligned.$index),)+)
            }
        }
    )*};
}

tuple_ule! {
    /// The unaligned form of a pair `(A, B)`: `A::ULE` then `B::ULE`, each
    /// validated as its own type.
    ///
    /// ```
    /// use tessom::ule::{AsULE, Tuple2ULE, ULE};
    ///
    /// let form = (7u16, 'é').to_unaligned();
    /// assert_eq!(Tuple2ULE::slice_as_bytes(&[form]), [7, 0, 0xE9, 0, 0]);
    /// assert_eq!(<(u16, char)>::from_unaligned(form), (7, 'é'));
    /// ```
    Tuple2ULE(A 0, B 1);
    /// The unaligned form of a triple `(A, B, C)`: the three forms side by
    /// side, each validated as its own type.
    ///
    /// ```
    /// use tessom::ule::{AsULE, Tuple3ULE, ULE};
    ///
    /// let form = (1u8, true, -1i16).to_unaligned();
    /// assert_eq!(Tuple3ULE::slice_as_bytes(&[form]), [1, 1, 0xFF, 0xFF]);
    /// // `2` is not a `bool`.
    /// assert!(<(u8, bool, i16) as AsULE>::ULE::parse_bytes_to_slice(&[1, 2, 0, 0]).is_err());
    /// ```
    Tuple3ULE(A 0, B 1, C 2);
}
