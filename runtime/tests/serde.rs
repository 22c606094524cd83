//! Human-readable formats see values; binary formats see the encoded bytes,
//! borrowed on the way back in where the format allows.
#![cfg(feature = "serde")]

use bincode::Options;
use serde::Deserialize;
use tessom::vecs::Index8;
use tessom::{Tessom, TessomSlice, VarTessom, VarTessomCow};

#[test]
fn human_readable_formats_see_the_values() {
    let numbers: Tessom<i32> = [-1, 2].into_iter().collect();
    let names: VarTessom<str> = VarTessom::from(&["a", "", "b"][..]);
    let cow = VarTessomCow::<str>::new_borrowed("x\"y");
    let empty: VarTessom<str, Index8> = VarTessom::new();
    assert_eq!(serde_json::to_string(&numbers).unwrap(), "[-1,2]");
    assert_eq!(serde_json::to_string(&names).unwrap(), r#"["a","","b"]"#);
    assert_eq!(serde_json::to_string(&cow).unwrap(), r#""x\"y""#);
    assert_eq!(serde_json::to_string(&empty).unwrap(), "[]");

    assert_eq!(
        serde_json::from_str::<Tessom<i32>>("[-1,2]").unwrap(),
        numbers
    );
    assert_eq!(
        serde_json::from_str::<VarTessom<str>>(r#"["a","","b"]"#).unwrap(),
        names
    );
    assert_eq!(
        serde_json::from_str::<VarTessomCow<str>>(r#""x\"y""#).unwrap(),
        cow
    );
    assert_eq!(
        serde_json::from_str::<VarTessom<str, Index8>>("[]").unwrap(),
        empty
    );
    let nested: VarTessom<TessomSlice<u16>> = serde_json::from_str("[[1,2],[]]").unwrap();
    assert_eq!(nested.get(0).unwrap().to_vec(), [1, 2]);
}

#[test]
fn values_that_do_not_fit_the_format_are_an_error_not_a_panic() {
    let json = serde_json::to_string(&vec!["x"; 256]).unwrap();
    let err = serde_json::from_str::<VarTessom<str, Index8>>(&json).unwrap_err();
    assert!(err.to_string().contains("Index8"), "{err}");
}

#[test]
fn binary_formats_borrow_the_bytes() {
    let numbers: Tessom<u16> = [1, 0x0203].into_iter().collect();
    let names: VarTessom<str> = VarTessom::from(&["ab", "c"][..]);
    let cow = VarTessomCow::<[u8]>::new_borrowed(&[9, 8]);

    let bin = bincode::serialize(&numbers).unwrap();
    assert_eq!(bin, [&4u64.to_le_bytes()[..], &[1, 0, 3, 2]].concat());
    let back: Tessom<u16> = bincode::deserialize(&bin).unwrap();
    assert!(back.is_borrowed());
    assert_eq!(back, numbers);

    let bin = bincode::serialize(&names).unwrap();
    let back: VarTessom<str> = bincode::deserialize(&bin).unwrap();
    assert!(back.is_borrowed());
    assert_eq!(back, names);

    let bin = bincode::serialize(&cow).unwrap();
    let back: VarTessomCow<[u8]> = bincode::deserialize(&bin).unwrap();
    assert!(back.is_borrowed());
    assert_eq!(back, cow);

    // A reader cannot lend its input: the bytes are copied, then validated.
    let bin = bincode::serialize(&names).unwrap();
    let copied = VarTessom::<str>::deserialize(&mut from_reader(&bin)).unwrap();
    assert!(!copied.is_borrowed());
    assert_eq!(copied, names);
}

#[test]
fn binary_formats_reject_invalid_bytes() {
    let bin = bincode::serialize(&VarTessom::<str>::from(&["ab"][..])).unwrap();
    let mut bad = bin.clone();
    *bad.last_mut().unwrap() = 0xFF;
    assert!(bincode::deserialize::<VarTessom<str>>(&bad).is_err());
    assert!(VarTessom::<str>::deserialize(&mut from_reader(&bad)).is_err());
    let odd = bincode::serialize(&serde_bytes_of(&[1, 2, 3])).unwrap();
    assert!(bincode::deserialize::<Tessom<u16>>(&odd).is_err());
    assert!(bincode::deserialize::<VarTessomCow<str>>(
        &bincode::serialize(&serde_bytes_of(&[0xC3])).unwrap()
    )
    .is_err());
}

/// A byte string as serde sees one, without an extra crate.
fn serde_bytes_of(bytes: &[u8]) -> VarTessomCow<'_, [u8]> {
    VarTessomCow::new_borrowed(bytes)
}

/// A bincode deserializer over a reader, which hands out copies of its bytes
/// rather than borrowing them.
fn from_reader(
    bytes: &[u8],
) -> bincode::Deserializer<bincode::de::read::IoReader<&[u8]>, impl Options> {
    bincode::Deserializer::with_reader(bytes, bincode::DefaultOptions::new().with_fixint_encoding())
}
