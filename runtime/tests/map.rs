//! `TessomMap`: built from pairs in any order like a `BTreeMap`, looked up
//! by binary search, read back from its byte form only when that form is
//! completely valid, and serialized like the other containers.

use std::collections::BTreeMap;

use tessom::ule::{AsULE, UleError};
use tessom::vecs::{Index16, Index32};
use tessom::{Tessom, TessomMap, VarTessom};

/// Pairs in no order, with repeated keys whose later value must win.
const PAIRS: &[(&str, u32)] = &[
    ("oslo", 1),
    ("bergen", 2),
    ("", 3),
    ("oslo", 4),
    ("tromsø", 5),
    ("bergen", 6),
    ("oslo", 7),
];

fn names_to_ids<'a>() -> TessomMap<'a, str, u32> {
    PAIRS.iter().copied().collect()
}

#[test]
fn collect_keeps_the_last_value_of_a_key_and_sorts_like_a_btree_map() {
    let expected: BTreeMap<&str, u32> = PAIRS.iter().copied().collect();
    let map = names_to_ids();
    assert_eq!(map.len(), expected.len());
    assert!(map.keys().eq(expected.keys().copied()));
    let values: Vec<u32> = map.values().map(|v| u32::from_unaligned(*v)).collect();
    assert!(values.iter().eq(expected.values()));
    for (key, value) in &expected {
        assert_eq!(map.get_copied(key), Some(*value));
        assert!(map.contains_key(key));
    }
    for missing in ["a", "oslo ", "zz"] {
        assert_eq!(map.get(missing), None);
    }
    assert_eq!(
        format!("{map:?}"),
        r#"{"": 3, "bergen": 6, "oslo": 7, "tromsø": 5}"#
    );

    // Fixed-width keys, variable-width values, already sorted.
    let ids_to_names: TessomMap<u32, str> = [(1u32, "a"), (2, "b"), (9, "c")].into_iter().collect();
    assert_eq!(ids_to_names.get(&9), Some("c"));
    assert_eq!(ids_to_names.get(&3), None);
    assert_eq!(ids_to_names.iter().next_back().map(|(_, v)| v), Some("c"));

    let empty: TessomMap<u32, str> = std::iter::empty::<(u32, &str)>().collect();
    assert!(empty.is_empty() && empty == TessomMap::new());
    assert_eq!(empty.get(&1), None);
}

#[test]
fn the_byte_form_is_borrowed_back_and_validated_completely() {
    let map = names_to_ids();
    let bytes = map.to_bytes();
    let view = TessomMap::<str, u32>::try_from_bytes(&bytes).unwrap();
    assert_eq!(view, map);
    assert_eq!(view.get_copied("tromsø"), Some(5));
    assert_eq!(
        TessomMap::<str, u32>::try_from_bytes_copied(&bytes).unwrap(),
        map
    );
    assert_eq!(TessomMap::<u32, str>::new().to_bytes(), [0; 8]);
    // A narrower index: the same map, two bytes less per key.
    let narrow: TessomMap<str, u32, Index16> = PAIRS.iter().copied().collect();
    assert_eq!(narrow.to_bytes().len() + 2 * (map.len() + 1), bytes.len());
    assert!(narrow.iter().eq(map.iter()));

    /// A byte form of the given containers, put together by hand.
    fn form(keys: &[u8], values: &[u8]) -> Vec<u8> {
        [&(keys.len() as u64).to_le_bytes()[..], keys, values].concat()
    }
    let keys = |k: &[&str]| VarTessom::<str, Index32>::from(k).as_bytes().to_vec();
    let values = |v: &[u32]| Tessom::<u32>::from(v).as_bytes().to_vec();
    type Map = TessomMap<'static, str, u32>;
    let parse = UleError::parse::<Map>();
    // `Err(None)`: refused by a container, with the container's own error.
    type Expected = Result<(), Option<UleError>>;
    #[rustfmt::skip]
    let cases: Vec<(&str, Vec<u8>, Expected)> = vec![
        ("by hand", form(&keys(&["a", "b"]), &values(&[1, 2])), Ok(())),
        ("no header", vec![0; 7], Err(Some(UleError::length::<Map>(7)))),
        ("keys past the end", form(&keys(&["a"]), &[])[..9].to_vec(), Err(Some(UleError::length::<Map>(9)))),
        ("keys out of order", form(&keys(&["b", "a"]), &values(&[1, 2])), Err(Some(parse))),
        ("a repeated key", form(&keys(&["a", "a"]), &values(&[1, 2])), Err(Some(parse))),
        ("more values than keys", form(&keys(&["a"]), &values(&[1, 2])), Err(Some(parse))),
        ("fewer values than keys", form(&keys(&["a", "b"]), &values(&[1])), Err(Some(parse))),
        ("a value cut short", form(&keys(&["a"]), &[1, 0, 0]), Err(None)),
        ("a key that is no UTF-8", form(&[1, 0, 0, 0, 1, 0, 0, 0, 0xFF], &values(&[1])), Err(None)),
    ];
    for (what, bytes, expected) in cases {
        let result = TessomMap::<str, u32>::try_from_bytes(&bytes).map(|_| ());
        match expected {
            Err(None) => assert!(result.is_err(), "{what}"),
            expected => assert_eq!(result.map_err(Some), expected, "{what}"),
        }
    }
}

#[cfg(feature = "serde")]
#[test]
fn serde_sees_a_map_or_the_bytes() {
    use bincode::Options;
    use serde::Deserialize;

    let map = names_to_ids();
    let json = serde_json::to_string(&map).unwrap();
    assert_eq!(json, r#"{"":3,"bergen":6,"oslo":7,"tromsø":5}"#);
    assert_eq!(
        serde_json::from_str::<TessomMap<str, u32>>(&json).unwrap(),
        map
    );
    let repeated: TessomMap<str, u32> = serde_json::from_str(r#"{"b":1,"a":2,"b":3}"#).unwrap();
    assert_eq!((repeated.len(), repeated.get_copied("b")), (2, Some(3)));
    let by_id: TessomMap<u32, str> = serde_json::from_str(r#"{"7":"x","2":"y"}"#).unwrap();
    assert_eq!(by_id.get(&7), Some("x"));
    assert_eq!(
        serde_json::to_string(&by_id).unwrap(),
        r#"{"2":"y","7":"x"}"#
    );

    let bytes = bincode::serialize(&map).unwrap();
    let mut de =
        bincode::Deserializer::from_slice(&bytes, bincode::options().with_fixint_encoding());
    let view = TessomMap::<str, u32>::deserialize(&mut de).unwrap();
    assert_eq!(view, map);
    // Swapped keys in the encoded bytes: the map is refused, not misread.
    let mut corrupt = bytes.clone();
    let at = corrupt.windows(6).position(|w| w == b"bergen").unwrap();
    corrupt[at..at + 6].copy_from_slice(b"zergen");
    assert!(bincode::deserialize::<TessomMap<str, u32>>(&corrupt).is_err());
}

#[test]
fn a_map_holds_more_than_the_default_container_format() {
    // `str`'s own container has the 16-bit index; the map's default does not.
    let pairs = || (0..70_000u32).rev().map(|i| (i.to_string(), i));
    let big: TessomMap<str, u32> = pairs().collect();
    assert_eq!((big.len(), big.get_copied("69999")), (70_000, Some(69_999)));
    let error = TessomMap::<str, u32, Index16>::try_from_iter(pairs()).unwrap_err();
    assert_eq!((error.format, error.values), ("Index16", 70_000));
}
