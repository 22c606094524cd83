//! #[make_ule] on structs and enums, checked through the runtime: values
//! round-trip through their companions, a companion accepts exactly the bytes
//! of some value, and companions sort, hash and print like the values.
#![deny(warnings)]

use std::collections::hash_map::DefaultHasher;
use std::hash::{Hash, Hasher};

use tessom::maps::TessomMapKV;
use tessom::ule::{AsULE, CharULE, UleError, ULE};
use tessom::{Tessom, TessomMap, TessomSlice};
use tessom_derive::make_ule;

/// Fields of several sizes, two of them with byte patterns that are no value.
#[make_ule(ReadingULE)]
#[tessom::derive(Debug, Hash)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug, Hash)]
pub struct Reading {
    /// Attributes of the fields stay on the original.
    pub sensor: u32,
    delta: i16,
    unit: char,
    valid: bool,
    wide: u64,
    tiny: i8,
}

#[make_ule(PairULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
struct Pair(u16, i128);

#[make_ule(MetersULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
struct Meters(u32);

#[make_ule(FlagULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
struct Flag {
    on: bool,
}

/// A make_ule struct and a make_ule enum as fields of another.
#[make_ule(SampleULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
struct Sample {
    level: Level,
    reading: Reading,
    at: Meters,
}

/// Gaps between the discriminants.
#[make_ule(ColorULE)]
#[repr(u8)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug, Hash)]
enum Color {
    Red = 0,
    Green = 1,
    Blue = 5,
}

/// Declared out of order, at both ends of the byte, in several notations.
#[make_ule(LevelULE)]
#[repr(u8)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
enum Level {
    Top = 0xff,
    Bottom = 0,
    Middle = 16u8,
    Low = 0b101,
}

fn reading(sensor: u32, delta: i16, unit: char, valid: bool) -> Reading {
    Reading {
        sensor,
        delta,
        unit,
        valid,
        wide: u64::MAX - u64::from(sensor),
        tiny: -1,
    }
}

fn round_trip<T: AsULE + PartialEq + core::fmt::Debug>(values: &[T]) {
    for &value in values {
        assert_eq!(T::from_unaligned(value.to_unaligned()), value);
    }
}

fn hash_of<T: Hash>(value: T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

/// Sorting the companions gives the order of the values they stand for.
fn sorts_like<T: AsULE + Ord + core::fmt::Debug>(values: &[T])
where
    T::ULE: Ord,
{
    let mut expected = values.to_vec();
    expected.sort();
    let mut companions: Vec<T::ULE> = values.iter().map(|v| v.to_unaligned()).collect();
    companions.sort();
    let sorted: Vec<T> = companions.into_iter().map(T::from_unaligned).collect();
    assert_eq!(sorted, expected);
}

#[test]
fn struct_values_round_trip() {
    assert_eq!(size_of::<ReadingULE>(), 4 + 2 + 3 + 1 + 8 + 1);
    assert_eq!(size_of::<PairULE>(), 2 + 16);
    assert_eq!(size_of::<MetersULE>(), 4);
    assert_eq!(size_of::<SampleULE>(), 1 + size_of::<ReadingULE>() + 4);
    assert_eq!(align_of::<SampleULE>(), 1);

    round_trip(&[
        reading(0, 0, '\0', false),
        reading(7, -3, 'µ', true),
        reading(u32::MAX, i16::MIN, '\u{10FFFF}', true),
    ]);
    round_trip(&[Pair(0, 0), Pair(u16::MAX, i128::MIN), Pair(1, -1)]);
    round_trip(&[Meters(0), Meters(123_456)]);
    round_trip(&[Flag { on: true }, Flag { on: false }]);
    round_trip(&[Sample {
        level: Level::Top,
        reading: reading(1, 2, 'x', true),
        at: Meters(9),
    }]);
}

#[test]
fn struct_companion_validates_bytes() {
    let values = [
        reading(7, -3, 'µ', true),
        reading(u32::MAX, i16::MIN, 'z', false),
    ];
    let companions: Vec<ReadingULE> = values.iter().map(|v| v.to_unaligned()).collect();
    let bytes = ReadingULE::slice_as_bytes(&companions).to_vec();
    let parsed = ReadingULE::parse_bytes_to_slice(&bytes).unwrap();
    assert_eq!(
        parsed
            .iter()
            .copied()
            .map(Reading::from_unaligned)
            .collect::<Vec<_>>(),
        values
    );
    assert_eq!(ReadingULE::validate_bytes(&[]), Ok(()));

    let size = size_of::<ReadingULE>();
    let unit_at = 4 + 2;
    let valid_at = unit_at + 3;
    let mut surrogate = bytes.clone();
    surrogate[unit_at..valid_at].copy_from_slice(&[0x00, 0xD8, 0x00]);
    let mut bad_bool = bytes.clone();
    bad_bool[size + valid_at] = 2;
    let cases: Vec<(&str, &[u8], UleError)> = vec![
        (
            "one byte short",
            &bytes[..size - 1],
            UleError::length::<ReadingULE>(size - 1),
        ),
        (
            "one byte over",
            &bytes[..size + 1],
            UleError::length::<ReadingULE>(size + 1),
        ),
        (
            "surrogate char",
            &surrogate[..size],
            UleError::parse::<CharULE>().in_field::<ReadingULE>("unit"),
        ),
        (
            "bool 2 in the second value",
            &bad_bool,
            UleError::parse::<bool>().in_field::<ReadingULE>("valid"),
        ),
    ];
    for (case, bytes, expected) in cases {
        assert_eq!(ReadingULE::validate_bytes(bytes), Err(expected), "{case}");
    }

    assert_eq!(FlagULE::validate_bytes(&[1, 0]), Ok(()));
    assert_eq!(
        FlagULE::validate_bytes(&[3]),
        Err(UleError::parse::<bool>().in_field::<FlagULE>("on"))
    );

    // The inner companions validate their own bytes inside the outer one.
    let sample = Sample {
        level: Level::Low,
        reading: values[0],
        at: Meters(1),
    }
    .to_unaligned();
    let mut sample_bytes = SampleULE::slice_as_bytes(&[sample]).to_vec();
    assert_eq!(SampleULE::validate_bytes(&sample_bytes), Ok(()));
    sample_bytes[0] = 6;
    assert_eq!(
        SampleULE::validate_bytes(&sample_bytes),
        Err(UleError::parse::<LevelULE>().in_field::<SampleULE>("level"))
    );
    sample_bytes[0] = 0;
    sample_bytes[1 + valid_at] = 9;
    assert_eq!(
        SampleULE::validate_bytes(&sample_bytes),
        Err(UleError::parse::<bool>().in_field::<ReadingULE>("valid").in_field::<SampleULE>("reading"))
    );
}

#[test]
fn companions_sort_like_the_values() {
    // Little-endian bytes compare in another order than the numbers.
    sorts_like(&[
        reading(256, 0, 'a', true),
        reading(1, 0, 'a', true),
        reading(1, -1, 'a', true),
        reading(1, -1, 'b', false),
        reading(1, -1, 'a', false),
        reading(0x1_0000, i16::MIN, '\u{100}', true),
    ]);
    sorts_like(&[Pair(256, 0), Pair(1, 5), Pair(1, -5), Pair(0, i128::MAX)]);
    sorts_like(&[Meters(65_536), Meters(255), Meters(256)]);
    sorts_like(&[Color::Blue, Color::Red, Color::Green]);
    sorts_like(&[Level::Top, Level::Low, Level::Bottom, Level::Middle]);
    sorts_like(&[
        Sample {
            level: Level::Top,
            reading: reading(1, 0, 'a', true),
            at: Meters(0),
        },
        Sample {
            level: Level::Low,
            reading: reading(256, 0, 'a', true),
            at: Meters(0),
        },
        Sample {
            level: Level::Low,
            reading: reading(2, 0, 'a', true),
            at: Meters(3),
        },
    ]);
}

#[test]
fn equal_companions_hash_alike() {
    let a = reading(256, 4, 'q', true).to_unaligned();
    let b = reading(256, 4, 'q', true).to_unaligned();
    let c = reading(1, 4, 'q', true).to_unaligned();
    assert_eq!(a, b);
    assert_eq!(hash_of(a), hash_of(b));
    assert_ne!(a, c);
    let set: std::collections::HashSet<ReadingULE> = [a, b, c].into_iter().collect();
    assert_eq!(set.len(), 2);
}

#[test]
fn companion_debug_prints_the_value() {
    let value = reading(3, -2, 'é', true);
    assert_eq!(format!("{:?}", value.to_unaligned()), format!("{value:?}"));
    assert_eq!(
        format!("{:#?}", value.to_unaligned()),
        format!("{value:#?}")
    );
}

#[test]
fn values_live_in_tessom_vectors() {
    let values = vec![
        reading(1, 1, 'a', true),
        reading(2, -2, 'b', false),
        reading(3, 3, 'c', true),
    ];
    let owned: Tessom<Reading> = Tessom::from(values.clone());
    assert_eq!(owned.len(), 3);
    assert_eq!(owned.get(1), Some(values[1]));
    assert_eq!(owned.to_vec(), values);

    let borrowed = Tessom::<Reading>::try_from_bytes(owned.as_bytes()).unwrap();
    assert!(borrowed.is_borrowed());
    assert_eq!(borrowed, owned);
    assert!(Tessom::<Reading>::try_from_bytes(&owned.as_bytes()[1..]).is_err());

    let colors: Tessom<Color> = [Color::Blue, Color::Red].into_iter().collect();
    assert_eq!(colors.as_bytes(), &[5, 0]);
    assert_eq!(
        Tessom::<Color>::try_from_bytes(&[1, 5, 0])
            .unwrap()
            .to_vec(),
        [Color::Green, Color::Blue, Color::Red]
    );
    assert_eq!(
        Tessom::<Color>::try_from_bytes(&[1, 2]).err(),
        Some(UleError::parse::<Color>().at_element::<TessomSlice<Color>>(1))
    );
}

#[test]
fn map_kv_types_name_the_companion() {
    fn owned<'a, K: TessomMapKV<'a>>(value: K::OwnedType) -> K::OwnedType {
        value
    }
    let value = reading(1, 2, 'c', false);
    let container: <Reading as TessomMapKV<'_>>::Container = Tessom::from(vec![value]);
    let slice: &<Reading as TessomMapKV<'_>>::Slice = container.as_slice();
    let _: &TessomSlice<Reading> = slice;
    let got: <Reading as TessomMapKV<'_>>::GetType = slice.as_ule_slice()[0];
    assert_eq!(owned::<Reading>(Reading::from_unaligned(got)), value);

    let color: <Color as TessomMapKV<'_>>::GetType = Color::Blue.to_unaligned();
    assert_eq!(owned::<Color>(Color::from_unaligned(color)), Color::Blue);

    // Keys and values of a map, ordered by the types' own `Ord`.
    let counts: TessomMap<Color, Reading> = [(Color::Blue, value), (Color::Red, value)]
        .into_iter()
        .collect();
    assert_eq!(
        counts
            .keys()
            .map(|k| Color::from_unaligned(*k))
            .collect::<Vec<_>>(),
        [Color::Red, Color::Blue]
    );
    assert_eq!(counts.get_copied(&Color::Blue), Some(value));
    assert_eq!(counts.get(&Color::Green), None);
}

#[test]
fn enum_companion_validates_exactly_the_discriminants() {
    for byte in 0..=255u8 {
        let color = match byte {
            0 => Some(Color::Red),
            1 => Some(Color::Green),
            5 => Some(Color::Blue),
            _ => None,
        };
        let level = match byte {
            0 => Some(Level::Bottom),
            5 => Some(Level::Low),
            16 => Some(Level::Middle),
            255 => Some(Level::Top),
            _ => None,
        };
        assert_eq!(Color::new_from_u8(byte), color, "{byte}");
        assert_eq!(Level::new_from_u8(byte), level, "{byte}");
        let color_check = ColorULE::validate_bytes(&[byte]);
        assert_eq!(
            color_check,
            if color.is_some() {
                Ok(())
            } else {
                Err(UleError::parse::<ColorULE>())
            }
        );
        assert_eq!(
            LevelULE::validate_bytes(&[byte]).is_ok(),
            level.is_some(),
            "{byte}"
        );
    }
    assert_eq!(ColorULE::validate_bytes(&[0, 1, 5, 5, 0]), Ok(()));
    assert_eq!(
        ColorULE::validate_bytes(&[0, 1, 4]),
        Err(UleError::parse::<ColorULE>())
    );
    assert_eq!(size_of::<ColorULE>(), 1);

    round_trip(&[Color::Red, Color::Green, Color::Blue]);
    round_trip(&[Level::Top, Level::Bottom, Level::Middle, Level::Low]);
    assert_eq!(
        ColorULE::slice_as_bytes(&[Color::Blue.to_unaligned()]),
        &[5]
    );
    assert_eq!(
        LevelULE::slice_as_bytes(&[Level::Top.to_unaligned()]),
        &[255]
    );
}
