//! Fields in the runtime's composite forms (floats, arrays, options,
//! non-zero integers, tuples) through each macro: they are stored as their
//! `AsULE` forms, validated with the rest of the value, and read back.
#![deny(warnings)]

use std::borrow::Cow;
use std::num::NonZeroU16;

use tessom::ule::{encode_varule_to_box, AsULE, VarULE, ULE};
use tessom_derive::{make_ule, make_varule};

#[make_ule(PlaceRowULE)]
#[tessom::skip_derive(Ord)]
#[tessom::derive(Debug)]
#[derive(Copy, Clone, PartialEq, Debug)]
struct PlaceRow {
    id: u32,
    lat: f64,
    code: [u8; 2],
    population: Option<u32>,
    rank: NonZeroU16,
    span: (u16, i8),
}

#[derive(Copy, Clone, tessom_derive::ULE)]
#[repr(C, packed)]
struct CornerULE {
    id: u8,
    corner: <[u16; 3] as AsULE>::ULE,
    height: <Option<f32> as AsULE>::ULE,
}

#[make_varule(PlaceULE)]
#[tessom::skip_derive(Ord)]
#[derive(Clone, PartialEq, Debug)]
struct Place<'a> {
    id: u32,
    lon: f64,
    code: [u8; 2],
    population: Option<u32>,
    name: Cow<'a, str>,
}

fn row(id: u32, population: Option<u32>) -> PlaceRow {
    PlaceRow {
        id,
        lat: -0.0,
        code: *b"NO",
        population,
        rank: NonZeroU16::new(3).unwrap(),
        span: (500, -1),
    }
}

#[test]
fn make_ule_fields_in_composite_forms() {
    for value in [row(1, Some(0)), row(2, None)] {
        let form = value.to_unaligned();
        let bytes = PlaceRowULE::slice_as_bytes(&[form]).to_vec();
        assert_eq!(bytes.len(), 4 + 8 + 2 + 5 + 2 + 3);
        let back = PlaceRow::from_unaligned(PlaceRowULE::parse_bytes_to_slice(&bytes).unwrap()[0]);
        assert_eq!(back, value);
        assert!(back.lat.is_sign_negative());
    }
    let good = PlaceRowULE::slice_as_bytes(&[row(1, None).to_unaligned()]).to_vec();
    // The option's tag, a value byte of a `None`, and a zero rank.
    for (at, patch) in [(14, &[2][..]), (15, &[1]), (19, &[0, 0])] {
        let mut bytes = good.clone();
        bytes[at..at + patch.len()].copy_from_slice(patch);
        assert!(
            PlaceRowULE::parse_bytes_to_slice(&bytes).is_err(),
            "byte {at}"
        );
    }
}

#[test]
fn derive_ule_fields_in_composite_forms() {
    let bytes = [9, 1, 0, 2, 0, 3, 0, 1, 0, 0, 0xC0, 0x3F];
    let corner = CornerULE::parse_bytes_to_slice(&bytes).unwrap()[0];
    let id = corner.id;
    assert_eq!(id, 9);
    assert_eq!(<[u16; 3]>::from_unaligned(corner.corner), [1, 2, 3]);
    assert_eq!(Option::<f32>::from_unaligned(corner.height), Some(1.5));
    let mut bad = bytes;
    bad[7] = 0;
    assert!(CornerULE::parse_bytes_to_slice(&bad).is_err());
}

#[test]
fn make_varule_sized_fields_in_composite_forms() {
    let place = Place {
        id: 7,
        lon: 10.75,
        code: *b"NO",
        population: None,
        name: "Oslo".into(),
    };
    let boxed: Box<PlaceULE> = encode_varule_to_box(&place);
    let ule = PlaceULE::parse_bytes(boxed.as_bytes()).unwrap();
    assert_eq!(Place::from(ule), place);
    let mut bytes = boxed.as_bytes().to_vec();
    // The option's tag follows the id, the longitude and the code.
    bytes[14] = 1;
    let ule = PlaceULE::parse_bytes(&bytes).unwrap();
    assert_eq!(Place::from(ule).population, Some(0));
    bytes[14] = 0;
    bytes[15] = 1;
    assert!(PlaceULE::parse_bytes(&bytes).is_err());
}
