//! #[make_ule] sees its item before `#[cfg]` is applied: compiled-out
//! variants and fields must be absent from the companion too. And no byte,
//! however a companion got it, becomes an enum value without a variant.
#![deny(warnings)]

use std::panic::catch_unwind;

use tessom::ule::{AsULE, ULE};
use tessom_derive::{make_ule, ULE};

#[make_ule(StateULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
#[repr(u8)]
enum State {
    Idle = 0,
    #[cfg(any())]
    Gone = 1,
    #[cfg(all())]
    Kept = 2,
    #[cfg_attr(all(), cfg(any()))]
    GoneByAttr = 3,
    #[cfg_attr(any(), cfg(any()))]
    KeptByAttr = 4,
    /// Other attributes inside cfg_attr do not hide a cfg next to them.
    #[cfg_attr(all(), doc = "hidden", cfg(any()))]
    GoneAmongOthers = 5,
    #[cfg_attr(all(), cfg_attr(all(), cfg(any())))]
    GoneNested = 6,
    #[cfg(any())]
    Duplicate = 0,
}

#[make_ule(RecordULE)]
#[tessom::derive(Debug, Hash)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug, Hash)]
struct Record {
    id: u16,
    #[cfg(any())]
    gone: u64,
    #[cfg_attr(all(), cfg(any()))]
    gone_by_attr: NoSuchType,
    #[cfg(all())]
    kept: char,
    flag: bool,
}

/// Derives see the item after cfg-stripping.
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct Stripped {
    a: u8,
    #[cfg(any())]
    b: NoSuchType,
    c: bool,
}

#[make_ule(LevelULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
#[repr(u8)]
enum Level {
    Low = 0,
    High = 1,
}

#[test]
fn compiled_out_variants_are_no_valid_bytes() {
    let valid: Vec<u8> = (0..=255).filter(|b| StateULE::validate_bytes(&[*b]).is_ok()).collect();
    assert_eq!(valid, [0, 2, 4]);
    let values: Vec<State> = (0..=255).filter_map(State::new_from_u8).collect();
    assert_eq!(values, [State::Idle, State::Kept, State::KeptByAttr]);
    for value in values {
        assert_eq!(State::from_unaligned(value.to_unaligned()), value);
    }
}

#[test]
fn compiled_out_fields_are_absent_from_the_companion() {
    assert_eq!(core::mem::size_of::<RecordULE>(), 2 + 3 + 1);
    let record = Record { id: 513, kept: 'ü', flag: true };
    let ule = record.to_unaligned();
    assert_eq!(Record::from_unaligned(ule), record);
    assert_eq!(format!("{ule:?}"), format!("{record:?}"));
    let ules = [ule];
    let bytes = RecordULE::slice_as_bytes(&ules);
    assert_eq!(RecordULE::parse_bytes_to_slice(bytes).unwrap(), &[ule]);
    // The byte after the char is the bool: 2 is refused there.
    let mut refused = bytes.to_vec();
    refused[5] = 2;
    assert!(RecordULE::validate_bytes(&refused).is_err());

    assert_eq!(core::mem::size_of::<Stripped>(), 2);
    assert!(Stripped::validate_bytes(&[7, 1]).is_ok());
    assert!(Stripped::validate_bytes(&[7, 2]).is_err());
}

/// The companion's byte is reachable from safe code in the enum's module; a
/// byte that is no discriminant stops the program instead of becoming a
/// value (before, a debug build aborted on the invalid value, a release
/// build ran on with it).
#[test]
fn no_enum_value_from_an_invalid_byte() {
    for byte in [2u8, 7, 255] {
        assert!(catch_unwind(|| Level::from_unaligned(LevelULE(byte))).is_err(), "{byte}");
    }
    assert!(catch_unwind(|| State::from_unaligned(StateULE(1))).is_err());
    assert!(catch_unwind(|| State::from_unaligned(StateULE(3))).is_err());
    assert_eq!(Level::from_unaligned(LevelULE(1)), Level::High);
}
