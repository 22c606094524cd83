//! The macros' output next to user items that take every name it could
//! trip over: prelude names redefined, a module called `core`, macros that
//! shadow the standard ones, constants and types named like the generated
//! ones, and locals' names taken by constants (which would turn a binding
//! into a pattern). Validators must still refuse exactly what the field
//! types refuse.
#![deny(warnings, rust_2018_idioms)]

/// A byte no greater than `N`: the field type whose meaning a captured `N`
/// would change.
#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug, Hash)]
pub struct AtMost<const N: u8>(pub u8);

unsafe impl<const N: u8> tessom::ule::ULE for AtMost<N> {
    fn validate_bytes(bytes: &[u8]) -> Result<(), tessom::ule::UleError> {
        match bytes.iter().all(|&b| b <= N) {
            true => Ok(()),
            false => Err(tessom::ule::UleError::parse::<Self>()),
        }
    }
}

impl<const N: u8> tessom::ule::AsULE for AtMost<N> {
    type ULE = Self;
    fn to_unaligned(self) -> Self {
        self
    }
    fn from_unaligned(unaligned: Self) -> Self {
        unaligned
    }
}

mod hostile {
    #![allow(non_upper_case_globals, non_camel_case_types, dead_code, unused_macros, unused_imports)]

    use super::AtMost;
    use tessom::ule::{AsULE, CharULE};
    use tessom_derive::{make_ule, make_varule, VarULE, ULE};

    // Point 1: the prelude and `core` are not what emitted code may assume.
    pub enum Error {}
    pub type Result<T> = ::core::result::Result<T, Error>;
    pub struct Option;
    pub struct Some;
    pub struct Ok;
    pub struct Err;
    pub struct None;
    pub struct Box;
    pub struct Vec;
    pub trait From {}
    pub trait Copy {}
    pub trait Clone {}
    pub trait PartialEq {}
    pub trait Eq {}
    pub trait PartialOrd {}
    pub trait Ord {}
    pub trait Hash {}
    pub trait Debug {}
    pub struct Hasher;
    pub struct usize;
    pub struct u8;
    pub mod core {}
    macro_rules! assert {
        ($($t:tt)*) => {
            compile_error!("the user's assert! was called")
        };
    }
    macro_rules! debug_assert_eq {
        ($($t:tt)*) => {
            compile_error!("the user's debug_assert_eq! was called")
        };
    }
    macro_rules! unreachable {
        ($($t:tt)*) => {
            compile_error!("the user's unreachable! was called")
        };
    }
    macro_rules! panic {
        ($($t:tt)*) => {
            compile_error!("the user's panic! was called")
        };
    }

    // Point 2: names of the generated constants and types, meaning something else.
    pub const SIZE: ::core::primitive::u8 = 1;
    pub const ZERO: ::core::primitive::u8 = 2;
    pub const SIZE_0: ::core::primitive::u8 = 3;
    pub const SIZE_1: ::core::primitive::u8 = 4;
    pub const OFFSET_0: ::core::primitive::u8 = 5;
    pub const OFFSET_1: ::core::primitive::u8 = 6;
    // Names of the generated locals and parameters: as constants in scope
    // they would make `let name = ...` a pattern match.
    pub const bytes: ::core::primitive::u8 = 0;
    pub const bytes_all: ::core::primitive::u8 = 0;
    pub const bytes_one: ::core::primitive::u8 = 0;
    pub const byte: ::core::primitive::u8 = 0;
    pub const last_field_bytes: ::core::primitive::u8 = 0;
    pub const unsized_bytes: ::core::primitive::u8 = 0;
    pub const unsized_ref: ::core::primitive::u8 = 0;
    pub const metadata: ::core::primitive::u8 = 0;
    pub const entire_struct_as_slice: ::core::primitive::u8 = 0;
    pub const unaligned: ::core::primitive::u8 = 0;
    pub const other: ::core::primitive::u8 = 0;
    pub const this: ::core::primitive::u8 = 0;
    pub const value: ::core::primitive::u8 = 0;
    pub const state: ::core::primitive::u8 = 0;
    pub const f: ::core::primitive::u8 = 0;

    /// A tail type named like the local struct of derive(VarULE).
    #[derive(VarULE)]
    #[repr(transparent)]
    pub struct FatPtr(pub str);

    #[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
    #[repr(C, packed)]
    pub struct Limits {
        pub a: AtMost<SIZE>,
        pub b: AtMost<ZERO>,
        pub c: AtMost<SIZE_0>,
        pub d: AtMost<OFFSET_0>,
        pub e: CharULE,
    }

    #[derive(VarULE)]
    #[repr(C, packed)]
    pub struct Named {
        pub a: AtMost<SIZE>,
        pub b: AtMost<SIZE_1>,
        pub name: FatPtr,
    }

    #[make_ule(PointULE)]
    #[tessom::derive(Debug, Hash)]
    #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[derive(::core::cmp::PartialOrd, ::core::cmp::Ord, ::core::fmt::Debug, ::core::hash::Hash)]
    pub struct Point {
        pub a: AtMost<SIZE>,
        pub b: AtMost<OFFSET_1>,
        pub c: char,
    }

    #[make_ule(PairULE)]
    #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[derive(::core::cmp::PartialOrd, ::core::cmp::Ord, ::core::fmt::Debug)]
    pub struct Pair(pub AtMost<SIZE>, pub ::core::primitive::u16);

    #[make_ule(LevelULE)]
    #[tessom::derive(Debug)]
    #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[derive(::core::cmp::PartialOrd, ::core::cmp::Ord, ::core::fmt::Debug)]
    #[repr(u8)]
    pub enum Level {
        Low = 0,
        High = 2,
    }

    // Items written by a macro_rules! macro: their tokens carry that macro's
    // hygiene, which the emitted code must not trip over.
    macro_rules! record {
        ($name:ident, $ule:ident, $t:ty) => {
            #[make_ule($ule)]
            #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
            #[derive(::core::cmp::PartialOrd, ::core::cmp::Ord, ::core::fmt::Debug)]
            pub struct $name {
                pub a: $t,
                pub b: ::core::primitive::u16,
            }

            #[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
            #[repr(C, packed)]
            pub struct Packed {
                pub a: $t,
                pub b: <::core::primitive::u16 as AsULE>::ULE,
            }
        };
    }
    record!(FromMacro, FromMacroULE, AtMost<SIZE>);

    // Locals and parameters of #[make_varule]'s output.
    pub const out: ::core::primitive::u8 = 0;
    pub const dst: ::core::primitive::u8 = 0;
    pub const src: ::core::primitive::u8 = 0;
    pub const cb: ::core::primitive::u8 = 0;
    pub const lengths: ::core::primitive::u8 = 0;
    pub const multi: ::core::primitive::u8 = 0;
    pub const unaligned_slice: ::core::primitive::u8 = 0;
    pub const serializer: ::core::primitive::u8 = 0;
    pub const deserializer: ::core::primitive::u8 = 0;
    pub const deserialized: ::core::primitive::u8 = 0;

    /// Sized fields around a multi-field tail (one of them named like the
    /// tail), a nested companion, and a companion named like the generic
    /// parameters of the emitted methods.
    #[make_varule(R)]
    #[tessom::derive(Debug, Hash)]
    #[derive(::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[derive(::core::cmp::PartialOrd, ::core::cmp::Ord, ::core::fmt::Debug, ::core::hash::Hash)]
    pub struct Entry<'a> {
        pub a: AtMost<SIZE>,
        pub name: &'a str,
        pub b: AtMost<OFFSET_0>,
        pub unsized_fields: ::core::primitive::u8,
        #[tessom::varule(NameOnlyULE)]
        pub inner: NameOnly<'a>,
    }

    #[make_varule(NameOnlyULE)]
    #[tessom::derive(Debug)]
    #[derive(::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[derive(::core::cmp::PartialOrd, ::core::cmp::Ord, ::core::fmt::Debug, ::core::hash::Hash)]
    pub struct NameOnly<'a> {
        pub c: AtMost<SIZE_1>,
        pub text: &'a [::core::primitive::u8],
    }

    /// `#[make_ule(H)]`: the companion takes the name of a generic parameter.
    #[make_ule(H)]
    #[tessom::derive(Hash)]
    #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[derive(::core::cmp::PartialOrd, ::core::cmp::Ord)]
    pub struct Hashed(pub ::core::primitive::u32);
}

mod bare {
    //! No prelude at all: every name must be reached by its path.
    #![no_implicit_prelude]
    #![allow(unused_imports)]

    use ::tessom;
    use ::tessom_derive::{make_ule, make_varule, VarULE, ULE};

    #[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
    #[repr(C, packed)]
    pub struct Plain {
        pub a: ::core::primitive::u8,
        pub b: ::core::primitive::bool,
    }

    #[derive(VarULE)]
    #[repr(C, packed)]
    pub struct Tail {
        pub a: ::core::primitive::u8,
        pub rest: ::core::primitive::str,
    }

    #[make_ule(ValueULE)]
    #[tessom::derive(Debug, Hash)]
    #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[derive(::core::cmp::PartialOrd, ::core::cmp::Ord, ::core::fmt::Debug, ::core::hash::Hash)]
    pub struct Value {
        pub a: ::core::primitive::u32,
        pub b: ::core::primitive::char,
    }

    #[make_varule(LineULE)]
    #[tessom::derive(Debug, Hash)]
    #[derive(::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[derive(::core::cmp::PartialOrd, ::core::cmp::Ord, ::core::fmt::Debug)]
    pub struct Line<'a> {
        pub number: ::core::primitive::u16,
        pub text: &'a str,
        pub bytes: &'a [::core::primitive::u8],
    }

    use ::std::borrow::Cow;
    use ::std::option::Option;
    use ::std::string::String;
    use ::std::vec::Vec;
    use ::tessom::TessomMap;

    /// The optional, list and map forms, written by their names alone after a
    /// `use`, where nothing else is in scope.
    #[make_varule(ShelfULE)]
    #[tessom::skip_derive(Ord)]
    #[derive(::core::clone::Clone, ::core::cmp::PartialEq, ::core::fmt::Debug)]
    pub struct Shelf<'a> {
        pub id: ::core::primitive::u8,
        pub label: Option<&'a str>,
        pub titles: Vec<String>,
        pub lines: Vec<Line<'a>>,
        pub notes: Option<Vec<Option<Cow<'a, str>>>>,
        pub index: TessomMap<'a, str, ::core::primitive::u32>,
    }

    #[make_ule(KindULE)]
    #[tessom::derive(Debug)]
    #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[derive(::core::cmp::PartialOrd, ::core::cmp::Ord, ::core::fmt::Debug)]
    #[repr(u8)]
    pub enum Kind {
        A = 1,
        B = 3,
    }
}

/// The runtime by a path of the user's choosing.
use ::tessom as runtime;

mod through_a_path {
    //! The hostile names again, and a module that takes the name `tessom`
    //! itself: emitted code that named the runtime as `tessom` instead of by
    //! the crate path would find this module.
    #![allow(unused_imports)]

    use super::hostile::*;
    use super::AtMost;
    use crate::runtime::ule::{AsULE, CharULE};
    use crate::runtime::Tessom;
    use tessom_derive::{make_ule, make_varule, VarULE, ULE};

    pub mod tessom {}

    #[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
    #[tessom(crate = crate::runtime)]
    #[repr(C, packed)]
    pub struct Limits {
        pub a: AtMost<SIZE>,
        pub b: AtMost<OFFSET_1>,
        pub c: CharULE,
    }

    #[derive(VarULE)]
    #[tessom(crate = crate::runtime)]
    #[repr(C, packed)]
    pub struct Named {
        pub a: AtMost<SIZE>,
        pub name: [<::core::primitive::u16 as AsULE>::ULE],
    }

    #[make_ule(PointULE)]
    #[tessom(crate = crate::runtime)]
    #[tessom::derive(Debug, Hash)]
    #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[derive(::core::cmp::PartialOrd, ::core::cmp::Ord, ::core::fmt::Debug, ::core::hash::Hash)]
    pub struct Point {
        pub a: AtMost<SIZE>,
        pub c: char,
    }

    #[make_ule(LevelULE)]
    #[tessom(crate = crate::runtime)]
    #[tessom::derive(Debug)]
    #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[derive(::core::cmp::PartialOrd, ::core::cmp::Ord, ::core::fmt::Debug, ::core::hash::Hash)]
    #[repr(u8)]
    pub enum Level {
        Low = 0,
        High = 2,
    }

    #[make_varule(EntryULE)]
    #[tessom(crate = crate::runtime)]
    #[tessom::derive(Debug, Hash)]
    #[tessom::format(crate::runtime::vecs::Index8)]
    #[derive(::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[derive(::core::cmp::PartialOrd, ::core::cmp::Ord, ::core::fmt::Debug, ::core::hash::Hash)]
    pub struct Entry<'a> {
        pub a: AtMost<SIZE>,
        pub level: Level,
        pub name: &'a str,
        pub numbers: Tessom<'a, ::core::primitive::u32>,
        #[tessom::varule(NameOnlyULE)]
        pub inner: NameOnly<'a>,
    }

    /// A list of companions and an optional one where `Option`, `Vec` and
    /// `tessom` are the user's own.
    #[make_varule(ShelfULE)]
    #[tessom(crate = crate::runtime)]
    #[tessom::skip_derive(Ord)]
    pub struct Shelf<'a> {
        pub first: &'a [NameOnly<'a>],
        pub rest: &'a [&'a str],
    }

    #[make_varule(NameOnlyULE)]
    #[tessom(crate = crate::runtime)]
    #[derive(::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[derive(::core::cmp::PartialOrd, ::core::cmp::Ord, ::core::fmt::Debug, ::core::hash::Hash)]
    pub struct NameOnly<'a> {
        pub c: AtMost<SIZE_1>,
        pub text: &'a [::core::primitive::u8],
    }
}

use tessom::ule::{AsULE, VarULE, ULE};

#[test]
fn validators_refuse_what_the_field_types_refuse() {
    use hostile::*;
    // a <= 1, b <= 2, c <= 3, d <= 5, then a char.
    let valid = [1, 2, 3, 5, b'x', 0, 0];
    assert!(Limits::validate_bytes(&valid).is_ok());
    for (i, bound) in [1u8, 2, 3, 5].into_iter().enumerate() {
        let mut refused = valid;
        refused[i] = bound + 1;
        assert!(Limits::validate_bytes(&refused).is_err(), "field {i} accepted {}", bound + 1);
    }

    // a <= 1, b <= 4, then the name.
    assert_eq!(&Named::parse_bytes(b"\x01\x04hi").unwrap().name.0, "hi");
    assert!(Named::parse_bytes(b"\x02\x04hi").is_err());
    assert!(Named::parse_bytes(b"\x01\x05hi").is_err());

    // a <= 1, b <= 6, then a char.
    assert!(PointULE::validate_bytes(&[1, 6, b'x', 0, 0]).is_ok());
    assert!(PointULE::validate_bytes(&[2, 6, b'x', 0, 0]).is_err());
    assert!(PointULE::validate_bytes(&[1, 7, b'x', 0, 0]).is_err());
    assert!(PairULE::validate_bytes(&[1, 9, 9]).is_ok());
    assert!(PairULE::validate_bytes(&[2, 9, 9]).is_err());

    assert!(FromMacroULE::validate_bytes(&[1, 9, 9]).is_ok());
    assert!(FromMacroULE::validate_bytes(&[2, 9, 9]).is_err());
    assert!(Packed::validate_bytes(&[2, 9, 9]).is_err());
    let from_macro = FromMacro { a: AtMost(1), b: 7 };
    assert_eq!(FromMacro::from_unaligned(from_macro.to_unaligned()), from_macro);

    assert!(LevelULE::validate_bytes(&[0, 2]).is_ok());
    assert!(LevelULE::validate_bytes(&[1]).is_err());
}

#[test]
fn conversions_and_derived_traits_work_under_hostile_names() {
    use hostile::*;
    let point = Point { a: AtMost(1), b: AtMost(6), c: 'é' };
    let ule = point.to_unaligned();
    assert_eq!(Point::from_unaligned(ule), point);
    assert_eq!(format!("{ule:?}"), format!("{point:?}"));
    let smaller = Point { c: 'a', ..point }.to_unaligned();
    assert!(smaller < ule);
    let pair = Pair(AtMost(1), 513);
    assert_eq!(Pair::from_unaligned(pair.to_unaligned()), pair);
    assert_eq!(Level::new_from_u8(2), ::core::option::Option::Some(Level::High));
    assert_eq!(Level::new_from_u8(1), ::core::option::Option::None);
    assert_eq!(format!("{:?}", Level::High.to_unaligned()), "High");
    let hashed = Hashed(7).to_unaligned();
    assert!(hashed == Hashed(7).to_unaligned());

    let bare = bare::Value { a: 5, b: 'z' };
    assert_eq!(bare::Value::from_unaligned(bare.to_unaligned()), bare);
    assert!(bare::Plain::validate_bytes(&[7, 2]).is_err());
    assert_eq!(&bare::Tail::parse_bytes(b"\x07ok").unwrap().rest, "ok");
    assert_eq!(bare::Kind::new_from_u8(3), ::core::option::Option::Some(bare::Kind::B));
    assert_eq!(bare::Kind::from_unaligned(bare::Kind::A.to_unaligned()), bare::Kind::A);
    assert!(bare::KindULE::validate_bytes(&[2]).is_err());
}

#[test]
fn make_varule_companions_work_under_hostile_names() {
    use hostile::*;
    let inner = NameOnly { c: AtMost(4), text: b"t" };
    let entry = Entry { a: AtMost(1), name: "n", b: AtMost(5), unsized_fields: 3, inner };
    let boxed: ::std::boxed::Box<R> = tessom::ule::encode_varule_to_box(&entry);
    assert_eq!(Entry::from(&*boxed), entry);
    assert_eq!((boxed.unsized_fields, boxed.name()), (3, "n"));
    assert_eq!(format!("{boxed:?}"), format!("{entry:?}"));
    // a <= 1 and b <= 5 are checked where the fields are, before the tail.
    let mut refused = boxed.as_bytes().to_vec();
    refused[0] = 2;
    assert!(R::parse_bytes(&refused).is_err());
    let mut refused = boxed.as_bytes().to_vec();
    refused[1] = 6;
    assert!(R::parse_bytes(&refused).is_err());
    // The nested companion's own field, inside the tail, is checked too.
    let c_at = refused.len() - 2;
    let mut refused = boxed.as_bytes().to_vec();
    refused[c_at] = 5;
    assert!(R::parse_bytes(&refused).is_err());

    let line = bare::Line { number: 7, text: "x", bytes: &[1] };
    let boxed: ::std::boxed::Box<bare::LineULE> = tessom::ule::encode_varule_to_box(&line);
    assert_eq!(bare::Line::from(&*boxed), line);
}

#[test]
fn optional_values_and_lists_without_a_prelude() {
    let line = bare::Line { number: 7, text: "x", bytes: &[1] };
    let notes = vec![None, Some("n".into())];
    let shelf = bare::Shelf { id: 1, label: Some("l"), titles: vec!["t".into()], lines: vec![line.clone()], notes: Some(notes), index: [("k", 5)].into_iter().collect() };
    let boxed: ::std::boxed::Box<bare::ShelfULE> = tessom::ule::encode_varule_to_box(&shelf);
    assert_eq!(boxed.label(), Some("l"));
    assert_eq!(boxed.lines().get(0).map(bare::Line::from), Some(line));
    assert_eq!(boxed.notes().map(|n| n.len()), Some(2));
    assert_eq!(boxed.index().get_copied("k"), Some(5));
}

#[test]
fn the_macros_work_through_a_crate_path_under_hostile_names() {
    use through_a_path::*;
    // a <= 1, b <= 6, then a char.
    assert!(Limits::validate_bytes(&[1, 6, b'x', 0, 0]).is_ok());
    assert!(Limits::validate_bytes(&[2, 6, b'x', 0, 0]).is_err());
    assert!(Limits::validate_bytes(&[1, 7, b'x', 0, 0]).is_err());
    assert_eq!(Named::parse_bytes(&[1, 5, 0]).unwrap().name.len(), 1);
    assert!(Named::parse_bytes(&[2, 5, 0]).is_err());

    let point = Point { a: AtMost(1), c: 'é' };
    assert_eq!(Point::from_unaligned(point.to_unaligned()), point);
    assert_eq!(format!("{:?}", point.to_unaligned()), format!("{point:?}"));
    assert!(LevelULE::validate_bytes(&[1]).is_err());

    let entry = Entry {
        a: AtMost(1),
        level: Level::High,
        name: "n",
        numbers: runtime::Tessom::from(&[3u32][..]),
        inner: NameOnly { c: AtMost(4), text: b"t" },
    };
    let boxed: ::std::boxed::Box<EntryULE> = runtime::ule::encode_varule_to_box(&entry);
    assert_eq!(Entry::from(&*boxed), entry);
    assert_eq!(format!("{boxed:?}"), format!("{entry:?}"));
    let mut refused = boxed.as_bytes().to_vec();
    refused[0] = 2;
    assert!(EntryULE::parse_bytes(&refused).is_err());

    let names = [NameOnly { c: AtMost(4), text: b"t" }];
    let shelf = Shelf { first: &names, rest: &["r"] };
    let boxed: ::std::boxed::Box<ShelfULE> = runtime::ule::encode_varule_to_box(&shelf);
    assert_eq!(boxed.first().get(0).map(NameOnly::from), Some(names[0].clone()));
    // The element's own bound is checked inside the list: c <= 4.
    let mut refused = boxed.as_bytes().to_vec();
    let c_at = refused.iter().position(|&b| b == 4).unwrap();
    refused[c_at] = 5;
    assert!(ShelfULE::parse_bytes(&refused).is_err());
}

mod glob_import {
    //! A user's module that takes the whole runtime by a glob import: none
    //! of its names may stand beside a built-in one, so the built-in
    //! `#[derive]` and `format!` still mean what they mean everywhere.
    use std::borrow::Cow;
    use tessom::*;

    #[derive(Clone, Debug, PartialEq)]
    pub struct Plain {
        pub id: u32,
    }

    #[make_varule(TaggedULE)]
    #[tessom::skip_derive(Ord)]
    #[tessom::format(tessom::vecs::Index32)]
    #[derive(Clone, Debug, PartialEq)]
    pub struct Tagged<'a> {
        pub id: u32,
        pub name: Cow<'a, str>,
        pub tags: Vec<String>,
    }

    pub fn described(plain: &Plain) -> String {
        format!("{:?}", plain.clone())
    }
}

#[test]
fn a_glob_import_of_the_runtime_leaves_the_built_in_macros_alone() {
    use glob_import::{Plain, Tagged, TaggedULE};
    assert_eq!(glob_import::described(&Plain { id: 7 }), "Plain { id: 7 }");
    let tagged = Tagged { id: 1, name: "n".into(), tags: vec!["t".into()] };
    let boxed: Box<TaggedULE> = tessom::ule::encode_varule_to_box(&tagged);
    assert_eq!(boxed.tags().get(0), Some("t"));
}
