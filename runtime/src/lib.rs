//! Sequences of values stored as validated, unaligned, little-endian bytes.
//!
//! A value of a type `T` is stored as its *unaligned form* `T::ULE` (see
//! [`ule::AsULE`]): a type of alignment 1 without padding whose bytes can be
//! checked once and then read in place. Containers built on these forms can
//! be viewed directly over a byte buffer, such as a memory-mapped file or a
//! deserialized blob, without copying or parsing each element:
//!
//! - [`Tessom`] / [`TessomSlice`]: fixed-width values, `T::ULE` back to back.
//! - [`VarTessom`] / [`VarTessomSlice`]: variable-width values (strings,
//!   slices, nested containers) behind an offset index, see [`vecs`].
//! - [`VarTessomCow`]: a single variable-width value, borrowed or owned.
//! - [`TessomMap`] / [`TessomMapSlice`]: a map with keys sorted by their
//!   type's `Ord`, looked up by binary search in that order.
//!
//! They read as std's slices do (`get`, `first`, `iter`, `binary_search`,
//! ranges as zero-copy [`VarTessomView`]s, equality with slices and
//! vectors), and owned ones are edited as vectors are ([`Tessom`] and
//! [`VarTessom`] say at what cost).
//!
//! A `#[make_varule]` struct's optional values are kept as
//! [`ule::OptionVarULE`]s and its lists as the [`VarTessomSlice`] of their
//! elements' forms, which [`ListElement`] names for each element type.
//!
//! [`TessomFrom`] rebuilds a value from its stored form without copying, and
//! [`requirements`] lists what the macros' generated code asks of your
//! types, with the compile errors that say so.
//!
//! Every constructor that takes bytes from outside validates them completely
//! and reports a [`ule::UleError`]; nothing reads past the end of its input.
//! The byte layouts are fixed and documented on each type, so data written on
//! one machine reads the same on another.
//!
//! # Features
//!
//! - `derive`: re-exports the macros of `tessom-derive`, so that one
//!   dependency line brings the containers, the traits and the macros that
//!   implement them for your types:
//!   `tessom = { version = "0.1", features = ["derive"] }`. The macros are
//!   then `tessom::make_ule`, `tessom::make_varule`, `tessom::ULE` and
//!   `tessom::VarULE`. They are not re-exported beside the traits in
//!   [`ule`]: a crate that imports the trait from there and the derive from
//!   `tessom-derive` must keep compiling when another crate turns the
//!   feature on. The code the macros emit is the same whichever way they
//!   are reached. It names this crate as `tessom`; a crate that has it
//!   through another crate's re-export, or under another name, says where
//!   it is with `#[tessom(crate = path)]` on the item (see `tessom-derive`).
//!
//!   ```
//!   # #[cfg(feature = "derive")] {
//!   use tessom::ule::{AsULE, ULE};
//!   use tessom::{make_ule, Tessom, ULE};
//!
//!   #[derive(Copy, Clone, ULE)]
//!   #[repr(C, packed)]
//!   struct EntryULE {
//!       kind: u8,
//!       id: <u16 as AsULE>::ULE,
//!   }
//!
//!   #[make_ule(LevelULE)]
//!   #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
//!   #[repr(u8)]
//!   enum Level {
//!       Low = 0,
//!       High = 1,
//!   }
//!
//!   let levels: Tessom<Level> = [Level::High, Level::Low].into_iter().collect();
//!   assert_eq!(levels.as_bytes(), [1, 0]);
//!   assert_eq!(EntryULE::parse_bytes_to_slice(&[1, 2, 0]).unwrap().len(), 1);
//!   # }
//!   ```
//! - `serde`: `Serialize` and `Deserialize` for [`Tessom`], [`VarTessom`],
//!   [`VarTessomCow`] and [`TessomMap`], and the support that `#[make_varule]`'s
//!   `#[tessom::derive(Serialize, Deserialize)]` needs.

#![no_std]
#![warn(missing_docs)]

extern crate alloc;

// The modules stand in layers, each using only the ones before it: the
// byte-form traits and fixed forms (`ule`, the formats of `vecs`, the
// conversion trait of `internal`); the offset index (`index`); what is built
// on it, `ule::MultiFieldsULE` and the containers (`tessom`, `var_tessom`,
// `cow`, `list_element`); the map (`map`, `maps`); serde (`serde_impls`).
mod cow;
mod index;
mod internal;
pub mod layout;
mod list_element;
mod map;
pub mod maps;
pub mod requirements;
#[cfg(feature = "serde")]
mod serde_impls;
mod tessom;
pub mod ule;
mod var_tessom;
pub mod vecs;

#[cfg(feature = "derive")]
pub use tessom_derive::{make_ule, make_varule, VarULE, ULE};
// `#[tessom::skip_derive(..)]` and `#[tessom::format(..)]` are read and
// removed by the macros when written below their attribute; written above
// it, the compiler looks them up here, and these report that they belong
// below. They take the name `format` in this module: code here writes no
// `format!`. `#[tessom::derive(..)]` gets no such stand-in: a macro named
// `derive` here would come with every `use tessom::*;` and make the
// built-in `#[derive]` ambiguous in the user's module.
#[cfg(feature = "derive")]
#[doc(hidden)]
pub use tessom_derive::{misplaced_format as format, misplaced_skip_derive as skip_derive};

pub use crate::cow::VarTessomCow;
pub use crate::internal::TessomFrom;
pub use crate::list_element::{ListElement, ListOfValues};
pub use crate::map::{TessomMap, TessomMapSlice};
pub use crate::tessom::{Tessom, TessomIndex, TessomSlice};
pub use crate::var_tessom::{
    VarTessom, VarTessomBuilder, VarTessomIndex, VarTessomSlice, VarTessomView,
};

/// The containers' iterators, named so that they can be stored, cloned and
/// written in signatures.
pub mod iter {
    pub use crate::map::{TessomMapIter, TessomMapKeys, TessomMapValues};
    pub use crate::tessom::TessomIter;
    pub use crate::var_tessom::VarTessomIter;
}

/// Keeps the serde impls that `#[tessom::derive(Serialize, Deserialize)]`
/// asks for; not a stable API.
#[doc(hidden)]
#[cfg(feature = "serde")]
#[macro_export]
macro_rules! __tessom_with_serde {
    ($($impls:tt)*) => { $($impls)* };
}

/// Without the `serde` feature, the serde impls are one error saying so,
/// instead of one error for every path into serde they name.
#[doc(hidden)]
#[cfg(not(feature = "serde"))]
#[macro_export]
macro_rules! __tessom_with_serde {
    ($($impls:tt)*) => {
        ::core::compile_error! {
            "#[tessom::derive(Serialize)] and #[tessom::derive(Deserialize)] need tessom's `serde` feature: \
             `tessom = { version = \"0.1\", features = [\"derive\", \"serde\"] }`"
        }
    };
}

/// Items that code generated by `tessom-derive` names; not a stable API.
#[doc(hidden)]
pub mod __tessom_internal_reexport {
    pub use crate::internal::TessomFrom;
    #[cfg(feature = "serde")]
    pub use crate::serde_impls::deserialize_boxed_bytes;
    pub use alloc::borrow;
    pub use alloc::boxed;
    #[cfg(feature = "serde")]
    pub use serde;
}
