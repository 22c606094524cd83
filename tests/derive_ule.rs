//! derive(ULE) on realistic structs, checked through the runtime: what the
//! generated validator accepts can be read back, and what it refuses is
//! refused with the error of the part that is wrong.
#![deny(warnings)]

use tessom::ule::{AsULE, CharULE, RawBytesULE, UleError, ULE};
use tessom_derive::ULE;

/// Fields of several sizes, among them two that not every byte pattern fits.
#[derive(Copy, Clone, PartialEq, Eq, Debug, ULE)]
#[repr(C, packed)]
pub struct Reading {
    pub sensor: <u32 as AsULE>::ULE,
    pub delta: <i16 as AsULE>::ULE,
    pub unit: <char as AsULE>::ULE,
    pub valid: bool,
}

#[derive(Copy, Clone, PartialEq, Eq, Debug, ULE)]
#[repr(C, packed)]
struct Span(<u64 as AsULE>::ULE, <u16 as AsULE>::ULE);

#[derive(Copy, Clone, PartialEq, Eq, Debug, ULE)]
#[repr(transparent)]
struct Letter(CharULE);

/// A derived struct as a field of another.
#[derive(Copy, Clone, PartialEq, Eq, Debug, ULE)]
#[repr(C, packed)]
struct Tagged {
    tag: u8,
    reading: Reading,
}

fn reading(sensor: u32, delta: i16, unit: char, valid: bool) -> Reading {
    Reading {
        sensor: sensor.to_unaligned(),
        delta: delta.to_unaligned(),
        unit: unit.to_unaligned(),
        valid,
    }
}

fn reading_bytes(sensor: u32, delta: i16, unit: u32, valid: u8) -> Vec<u8> {
    let mut bytes = Vec::new();
    bytes.extend(sensor.to_le_bytes());
    bytes.extend(delta.to_le_bytes());
    bytes.extend(&unit.to_le_bytes()[..3]);
    bytes.push(valid);
    bytes
}

#[test]
fn layout_is_the_sum_of_the_fields() {
    assert_eq!(size_of::<Reading>(), 4 + 2 + 3 + 1);
    assert_eq!(size_of::<Span>(), 10);
    assert_eq!(size_of::<Letter>(), 3);
    assert_eq!(size_of::<Tagged>(), 11);
    assert_eq!(align_of::<Tagged>(), 1);
}

#[test]
fn valid_bytes_read_back() {
    let mut bytes = reading_bytes(7, -3, 'µ' as u32, 1);
    bytes.extend(reading_bytes(u32::MAX, i16::MIN, 'z' as u32, 0));
    let readings = Reading::parse_bytes_to_slice(&bytes).unwrap();
    assert_eq!(
        readings,
        [
            reading(7, -3, 'µ', true),
            reading(u32::MAX, i16::MIN, 'z', false)
        ]
    );
    let first = readings[0];
    assert_eq!(u32::from_unaligned(first.sensor), 7);
    assert_eq!(i16::from_unaligned(first.delta), -3);
    assert_eq!(char::from_unaligned(first.unit), 'µ');
    assert_eq!(Reading::slice_as_bytes(readings), &bytes[..]);

    assert_eq!(Reading::parse_bytes_to_slice(&[]), Ok(&[][..]));
}

#[test]
fn refusals_name_the_part_that_is_wrong() {
    let good = reading_bytes(1, 2, 'a' as u32, 1);
    let twice = [good.clone(), good.clone()].concat();
    let bad_valid = reading_bytes(1, 2, 'a' as u32, 2);
    let surrogate = reading_bytes(1, 2, 0xD800, 1);
    let cases: Vec<(&str, Vec<u8>, UleError)> = vec![
        (
            "one byte short",
            good[..9].to_vec(),
            UleError::length::<Reading>(9),
        ),
        (
            "one byte over",
            [&good[..], &[0]].concat(),
            UleError::length::<Reading>(11),
        ),
        (
            "bad bool",
            bad_valid.clone(),
            UleError::parse::<bool>().in_field::<Reading>("valid"),
        ),
        (
            "bad char",
            surrogate,
            UleError::parse::<CharULE>().in_field::<Reading>("unit"),
        ),
        (
            "bad second value",
            [&good[..], &bad_valid[..]].concat(),
            UleError::parse::<bool>().in_field::<Reading>("valid"),
        ),
        // The length is checked before any field: a bad field in a slice of
        // the wrong length still reports the length.
        (
            "bad field, wrong length",
            [&bad_valid[..], &[0]].concat(),
            UleError::length::<Reading>(11),
        ),
    ];
    for (case, bytes, expected) in cases {
        assert_eq!(Reading::validate_bytes(&bytes), Err(expected), "{case}");
    }
    assert_eq!(Reading::validate_bytes(&twice), Ok(()));
}

#[test]
fn tuple_and_transparent_structs() {
    let bytes = [[9u8, 0, 0, 0, 0, 0, 0, 1].as_slice(), &[2, 1]].concat();
    let spans = Span::parse_bytes_to_slice(&bytes).unwrap();
    assert_eq!(u64::from_unaligned(spans[0].0), (1 << 56) | 9);
    assert_eq!(u16::from_unaligned(spans[0].1), 0x102);
    assert_eq!(
        Span::validate_bytes(&bytes[..9]),
        Err(UleError::length::<Span>(9))
    );

    let letters = Letter::parse_bytes_to_slice(b"a\0\0b\0\0").unwrap();
    assert_eq!(
        letters
            .iter()
            .map(|l| char::from_unaligned(l.0))
            .collect::<String>(),
        "ab"
    );
    assert_eq!(
        Letter::validate_bytes(&[0, 0, 0x11]),
        Err(UleError::parse::<CharULE>().in_field::<Letter>("0"))
    );
    assert_eq!(
        Letter::validate_bytes(&[0; 4]),
        Err(UleError::length::<Letter>(4))
    );
}

#[test]
fn nested_struct_reports_the_inner_field() {
    let mut bytes = vec![5];
    bytes.extend(reading_bytes(1, 1, 'x' as u32, 1));
    let tagged = Tagged::parse_bytes_to_slice(&bytes).unwrap();
    assert_eq!(tagged[0].tag, 5);
    assert_eq!({ tagged[0].reading }, reading(1, 1, 'x', true));

    *bytes.last_mut().unwrap() = 7;
    // The type refused is the inner one; the path names both fields,
    // outermost first.
    let error = Tagged::validate_bytes(&bytes).unwrap_err();
    assert_eq!(
        error,
        UleError::parse::<bool>().in_field::<Reading>("valid").in_field::<Tagged>("reading")
    );
    assert_eq!(
        error.to_string(),
        "bytes do not form a valid bool (field `reading` of Tagged; field `valid` of Reading)"
    );
}

#[test]
fn raw_bytes_fields_accept_every_pattern() {
    #[derive(Copy, Clone, ULE)]
    #[repr(C, packed)]
    struct Pair {
        a: RawBytesULE<2>,
        b: u8,
    }
    let bytes: Vec<u8> = (0..=255).collect();
    assert_eq!(Pair::validate_bytes(&bytes[..255]), Ok(()));
    assert_eq!(
        Pair::validate_bytes(&bytes),
        Err(UleError::length::<Pair>(256))
    );
}

/// Leads a type through a lifetime, so the field types below carry one.
trait Stored {
    type Form;
}
impl Stored for &'static str {
    type Form = <u32 as AsULE>::ULE;
}

type Tag = u8;

macro_rules! record {
    ($name:ident { $($field:ident: $ty:ty),* }) => {
        #[allow(non_camel_case_types)]
        #[derive(Copy, Clone, ULE)]
        #[repr(C, packed)]
        struct $name { $($field: $ty,)* tag: $crate::Tag }
    };
}

// Each of these only compiles if the token exchange with the core keeps it
// exactly: a raw identifier, non-ASCII ones (a virama is neither letter nor
// digit), macro_rules' `$crate`, a lifetime (a joint `'`), literals in other
// bases and a C string, a brace group, and the invisible groups that
// macro_rules wraps around `$ty` fragments and negative numbers.
record!(r#match { r#type: <&'static str as Stored>::Form, width: RawBytesULE<0x2>, depth: RawBytesULE<{ 4 * 2 }> });
record!(Maße { höhe: RawBytesULE<0b10> });
record!(संख्या { अंक: RawBytesULE<{ let _ = c"\u{1F980}"; 4 }> });

macro_rules! offset_record {
    ($name:ident, $offset:literal) => {
        record!($name { value: RawBytesULE<{ ($offset + 3) as usize }> });
    };
}
offset_record!(Shifted, -1);

#[test]
fn unusual_tokens_survive_the_exchange() {
    assert_eq!(r#match::validate_bytes(&[0; 15]), Ok(()));
    assert_eq!(
        r#match::validate_bytes(&[0; 14]),
        Err(UleError::length::<r#match>(14))
    );
    assert_eq!(
        Maße::validate_bytes(&[0; 4]),
        Err(UleError::length::<Maße>(4))
    );
    assert_eq!(संख्या::validate_bytes(&[0; 5]), Ok(()));
    assert_eq!(size_of::<Shifted>(), 3);
}
