//! Types nested 1000 levels deep are valid Rust, and every macro takes
//! them: the core parses such an item on a stack of its own, not on the
//! compiler's. (The files are generated: 1000 parentheses around a type, and
//! 300 `<_ as AsULE>::ULE` around `u8`.)
#![deny(warnings)]
#![allow(unused_parens)]
#![allow(clippy::type_complexity)]

use tessom::ule::{AsULE, VarULE, ULE};
use tessom_derive::{make_ule, VarULE, ULE};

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
