//! Types nested 1000 levels deep are valid Rust, and every macro takes
//! them: the core parses such an item on a stack of its own, not on the
//! compiler's. (The files are generated: 1000 parentheses around a type, and
//! 300 `<_ as AsULE>::ULE` around `u8`.)
#![deny(warnings)]
#![allow(unused_parens)]
#![allow(clippy::type_complexity)]

use tessom::ule::{AsULE, VarULE, ULE};
use tessom_derive::{make_ule, make_varule, VarULE, ULE};

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct Deep {
    flag:
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        bool
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        )))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))),
    byte: <<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<u8 as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE as AsULE>::ULE,
}

#[derive(VarULE)]
#[repr(C, packed)]
struct DeepTail {
    flag:
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        bool
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        )))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))),
    rest: str,
}

#[make_ule(WideULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
struct Wide {
    value:
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        u16
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        )))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))),
}

#[test]
fn deep_field_types_are_validated_and_converted() {
    assert!(Deep::validate_bytes(&[1, 7]).is_ok());
    assert!(Deep::validate_bytes(&[2, 7]).is_err());
    assert_eq!(&DeepTail::parse_bytes(b"\x01ok").unwrap().rest, "ok");
    assert!(DeepTail::parse_bytes(b"\x02ok").is_err());
    let wide = Wide { value: 513 };
    assert_eq!(Wide::from_unaligned(wide.to_unaligned()), wide);
}

/// The same depth in a sized field of a #[make_varule] struct.
#[make_varule(DeepNameULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct DeepName<'a> {
    flag:
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        bool
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        )))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))),
    name: &'a str,
}

#[test]
fn deep_sized_fields_of_a_make_varule_struct() {
    let value = DeepName { flag: true, name: "deep" };
    let boxed: Box<DeepNameULE> = tessom::ule::encode_varule_to_box(&value);
    assert_eq!(boxed.as_bytes(), b"\x01deep");
    assert_eq!(DeepName::from(&*boxed), value);
    assert!(DeepNameULE::parse_bytes(b"\x02deep").is_err());
}

/// The runtime's path from `#[tessom(crate = ...)]` holds on the thread that
/// expands a deep item, next to a module that takes the name `tessom`.
mod through_a_path {
    pub mod tessom {}

    #[tessom_derive::make_varule(DeepPathULE)]
    #[tessom(crate = crate::runtime)]
    #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
    pub struct DeepPath<'a> {
        pub count:
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((
        u16
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        ))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
        )))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))),
        pub name: &'a str,
    }
}

use ::tessom as runtime;

#[test]
fn a_deep_item_through_a_crate_path() {
    use through_a_path::{DeepPath, DeepPathULE};
    let value = DeepPath { count: 513, name: "deep" };
    let boxed: Box<DeepPathULE> = runtime::ule::encode_varule_to_box(&value);
    assert_eq!(boxed.as_bytes(), b"\x01\x02deep");
    assert_eq!(DeepPath::from(&*boxed), value);
}
