//! The unaligned forms of floats, arrays, options, non-zero integers and
//! tuples: values round-trip exactly, and every byte pattern that is no
//! value is refused.

use std::fmt::Debug;
use std::num::{NonZeroI128, NonZeroI16, NonZeroI8, NonZeroU32, NonZeroU64, NonZeroU8};

use tessom::ule::{AsULE, NonZeroULE, OptionULE, Tuple2ULE, UleError, ULE};
use tessom::{Tessom, VarTessom};

/// `values` encode to `bytes` in a `Tessom`, and read back equal.
fn check<T: AsULE + PartialEq + Debug>(values: &[T], bytes: &[u8]) {
    let owned = Tessom::from(values);
    assert_eq!(owned.as_bytes(), bytes, "{values:?}");
    let view = Tessom::<T>::try_from_bytes(bytes).unwrap();
    assert_eq!(view.to_vec(), values);
}

fn accepts<U: ULE>(bytes: &[u8]) -> bool {
    U::validate_bytes(bytes).is_ok()
}

#[test]
fn floats_round_trip_bit_for_bit() {
    check(&[1.5f32, -0.0], &[0, 0, 0xC0, 0x3F, 0, 0, 0, 0x80]);
    check(&[1.0f64], &[0, 0, 0, 0, 0, 0, 0xF0, 0x3F]);
    let bits32 = [
        0x7FC0_0001u32,
        0xFF80_0000,
        0x0000_0001,
        0x8000_0000,
        0x7F80_0001,
    ];
    for bits in bits32 {
        let back = f32::from_unaligned(f32::from_bits(bits).to_unaligned());
        assert_eq!(back.to_bits(), bits, "{bits:#x}");
    }
    let bits64 = [
        0x7FF8_0000_0000_0BADu64,
        0xFFF0_0000_0000_0000,
        1,
        0x8000_0000_0000_0000,
    ];
    for bits in bits64 {
        let back = f64::from_unaligned(f64::from_bits(bits).to_unaligned());
        assert_eq!(back.to_bits(), bits, "{bits:#x}");
    }
    // Every bit pattern is some float.
    assert!(Tessom::<f64>::try_from_bytes(&[0xFF; 16])
        .unwrap()
        .get(1)
        .unwrap()
        .is_nan());
    assert!(Tessom::<f32>::try_from_bytes(&[0; 3]).is_err());
}

#[test]
fn arrays_are_their_elements_forms_side_by_side() {
    check(&[[7u8]], &[7]);
    check(&[*b"NO", *b"SE"], b"NOSE");
    check(&[[1u16, 2, 3]], &[1, 0, 2, 0, 3, 0]);
    check(&[['a', 'é']], &[0x61, 0, 0, 0xE9, 0, 0]);
    check(&[[[true, false]; 2]], &[1, 0, 1, 0]);
    let wide = [0x0102_0304u32; 64];
    let back = Tessom::from(&[wide][..]);
    assert_eq!(back.as_bytes().len(), 256);
    assert_eq!(back.get(0), Some(wide));

    // Whole arrays only, and each element validated.
    assert!(!accepts::<[<u16 as AsULE>::ULE; 3]>(&[0; 4]));
    assert!(accepts::<[bool; 2]>(&[1, 0, 0, 1]));
    assert!(!accepts::<[bool; 2]>(&[1, 0, 0, 2]));
    assert!(!accepts::<[bool; 2]>(&[1, 0, 0]));
}

#[test]
fn options_have_one_form_per_value() {
    check(
        &[Some(0x0102_0304u32), None],
        &[1, 4, 3, 2, 1, 0, 0, 0, 0, 0],
    );
    check(&[Some(false), Some(true), None], &[1, 0, 1, 1, 0, 0]);
    check(
        &[Some(Some(7u8)), Some(None), None],
        &[1, 1, 7, 1, 0, 0, 0, 0, 0],
    );
    // A value whose form is never all zeros is stored the same way.
    let one = NonZeroU32::new(1).unwrap();
    check(&[None, Some(one)], &[0, 0, 0, 0, 0, 1, 1, 0, 0, 0]);

    type Form = OptionULE<<u16 as AsULE>::ULE>;
    #[rustfmt::skip]
    let cases: &[(&[u8], Result<(), UleError>)] = &[
        (&[0, 0, 0], Ok(())),
        (&[1, 0xFF, 0xFF], Ok(())),
        (&[0, 1, 0], Err(UleError::parse::<Form>())),
        (&[0, 0, 0x80], Err(UleError::parse::<Form>())),
        (&[2, 0, 0], Err(UleError::parse::<Form>())),
        (&[0xFF, 0, 0], Err(UleError::parse::<Form>())),
        (&[1, 0], Err(UleError::length::<Form>(2))),
        (&[0, 0, 0, 1], Err(UleError::length::<Form>(4))),
    ];
    for (bytes, expected) in cases {
        assert_eq!(&Form::validate_bytes(bytes), expected, "{bytes:?}");
    }
    // Tag 1 with a value that is not valid, and tag 0 over such a value.
    assert!(!accepts::<OptionULE<bool>>(&[1, 2]));
    assert!(accepts::<OptionULE<NonZeroU8>>(&[0, 0]));
    assert!(!accepts::<OptionULE<NonZeroU8>>(&[1, 0]));

    let (some, none) = (Some(3u16).to_unaligned(), None::<u16>.to_unaligned());
    assert!(some != none && none == Form::new(None));
    assert_eq!(format!("{:?}", Some(true).to_unaligned()), "Some(true)");
    assert!(Some(false).to_unaligned() > None::<bool>.to_unaligned());
}

#[test]
fn non_zero_integers_refuse_zero() {
    let nz = |v| NonZeroU64::new(v).unwrap();
    check(
        &[nz(1), nz(u64::MAX)],
        &[&[1, 0, 0, 0, 0, 0, 0, 0][..], &[0xFF; 8]].concat(),
    );
    check(&[NonZeroI8::new(-1).unwrap()], &[0xFF]);
    check(&[NonZeroI16::new(-2).unwrap()], &[0xFE, 0xFF]);
    check(&[NonZeroI128::MIN], &[&[0; 15][..], &[0x80]].concat());
    check(&[NonZeroU8::MAX], &[0xFF]);

    assert!(!accepts::<NonZeroU8>(&[1, 0]));
    assert!(!accepts::<NonZeroI8>(&[0]));
    assert!(accepts::<NonZeroULE<4>>(&[0, 0, 0, 1, 1, 0, 0, 0]));
    assert_eq!(
        NonZeroULE::<4>::validate_bytes(&[1, 0, 0, 0, 0, 0, 0, 0]),
        Err(UleError::parse::<NonZeroULE<4>>())
    );
    assert!(!accepts::<NonZeroULE<16>>(&[0; 16]));
    assert!(!accepts::<NonZeroULE<2>>(&[1, 0, 1]));
}

#[test]
fn tuples_validate_each_field_as_its_own_type() {
    check(&[(1u8, 'a'), (2, 'é')], &[1, 0x61, 0, 0, 2, 0xE9, 0, 0]);
    check(&[(true, -1i16, Some(5u8))], &[1, 0xFF, 0xFF, 1, 5]);
    check(&[([1u8, 2], (3u16, false))], &[1, 2, 3, 0, 0]);

    type Pair = Tuple2ULE<bool, tessom::ule::CharULE>;
    assert!(accepts::<Pair>(&[1, 0x61, 0, 0]));
    assert!(!accepts::<Pair>(&[2, 0x61, 0, 0]));
    assert!(!accepts::<Pair>(&[1, 0x00, 0xD8, 0]));
    assert!(!accepts::<Pair>(&[1, 0x61, 0]));
    let forms = [(1u8, 2u8).to_unaligned(), (1u8, 1u8).to_unaligned()];
    assert!(forms[0] > forms[1]);
}

#[test]
fn new_forms_are_map_values_and_var_tessom_elements() {
    use tessom::maps::TessomMapKV;
    fn get_type<'a, K: TessomMapKV<'a> + ?Sized>() -> &'static str {
        std::any::type_name::<K::GetType>()
    }
    assert!(get_type::<Option<u32>>().contains("OptionULE"));
    assert!(get_type::<[u8; 2]>().ends_with("[u8; 2]"));
    // A slice of arrays is a variable-width value.
    let codes: VarTessom<[[u8; 2]]> = VarTessom::from(&[&[*b"NO", *b"SE"][..], &[]][..]);
    assert_eq!(codes.get(0), Some(&[*b"NO", *b"SE"][..]));
}
