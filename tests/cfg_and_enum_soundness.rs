//! #[make_ule] sees its item before `#[cfg]` is applied: compiled-out
//! variants and fields must be absent from the companion too. And no byte
//! becomes an enum value without a variant.
#![deny(warnings)]

use tessom::ule::{AsULE, ULE};
use tessom_derive::{make_ule, ULE};

#[make_ule(StateULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
#[repr(u8)]
enum State {
    Idle = 0,
    #[cfg(not(test))]
    Gone = 1,
    #[cfg(test)]
    Kept = 2,
    #[cfg_attr(test, cfg(not(test)))]
    GoneByAttr = 3,
    #[cfg_attr(not(test), cfg(not(test)))]
    KeptByAttr = 4,
    /// Other attributes inside cfg_attr do not hide a cfg next to them.
    #[cfg_attr(test, doc = "hidden", cfg(not(test)))]
    GoneAmongOthers = 5,
    #[cfg_attr(test, cfg_attr(test, cfg(not(test))))]
    GoneNested = 6,
    #[cfg(not(test))]
    Duplicate = 0,
}

#[make_ule(RecordULE)]
#[tessom::derive(Debug, Hash)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug, Hash)]
struct Record {
    id: u16,
    #[cfg(not(test))]
    gone: u64,
    #[cfg_attr(test, cfg(not(test)))]
    gone_by_attr: NoSuchType,
    #[cfg(test)]
    kept: char,
    flag: bool,
}

/// Derives see the item after cfg-stripping.
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct Stripped {
    a: u8,
    #[cfg(not(test))]
    b: NoSuchType,
    c: bool,
}

#[make_ule(LevelULE)]
#[tessom::derive(Debug)]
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

/// Every byte either is refused or becomes the variant it is the
/// discriminant of. Companions are built only from validated bytes or from
/// values (safe code cannot build one from a byte: tests/ui), so this covers
/// every companion a debug build, which aborts on an invalid enum value, can
/// meet.
#[test]
fn every_byte_is_refused_or_its_variant() {
    for byte in 0..=255u8 {
        match LevelULE::parse_bytes_to_slice(&[byte]) {
            Ok([ule]) => {
                let level = Level::from_unaligned(*ule);
                assert_eq!(level as u8, byte);
                assert_eq!(Level::new_from_u8(byte), Some(level));
                assert_eq!(level.to_unaligned(), *ule);
            }
            Ok(_) => unreachable!(),
            Err(_) => assert_eq!(Level::new_from_u8(byte), None, "{byte}"),
        }
    }
    assert_eq!([Level::new_from_u8(0), Level::new_from_u8(1)], [Some(Level::Low), Some(Level::High)]);
}
