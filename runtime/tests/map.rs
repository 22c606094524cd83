//! `TessomMap`: built from pairs in any order like a `BTreeMap`, looked up
//! by binary search, read back from its byte form only when that form is
//! completely valid, and serialized like the other containers.

use std::collections::BTreeMap;

use tessom::ule::{AsULE, MapFault, UleError, VarULE};
use tessom::vecs::{Index16, Index32};
use tessom::iter::{TessomMapIter, TessomMapKeys, TessomMapValues};
use tessom::{Tessom, TessomMap, TessomMapSlice, VarTessom};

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
    // The second key's one byte, the last of the keys, is no char.
    let mut no_utf8 = keys(&["ok", "x"]);
    *no_utf8.last_mut().unwrap() = 0xE9;
    // `None`: accepted; otherwise the error's message.
    #[rustfmt::skip]
    let cases: Vec<(&str, Vec<u8>, Option<&str>)> = vec![
        ("by hand", form(&keys(&["a", "b"]), &values(&[1, 2])), None),
        ("no header", vec![0; 7], Some("invalid length 7 for a slice of TessomMap<str, u32>")),
        ("keys past the end", form(&keys(&["a"]), &[])[..9].to_vec(),
            Some("invalid length 9 for a slice of TessomMap<str, u32>")),
        ("keys out of order", form(&keys(&["a", "c", "b"]), &values(&[1, 2, 3])),
            Some("bytes do not form a valid TessomMap<str, u32>: keys out of order at entry 2")),
        ("a repeated key", form(&keys(&["a", "a"]), &values(&[1, 2])),
            Some("bytes do not form a valid TessomMap<str, u32>: a repeated key at entry 1")),
        ("more values than keys", form(&keys(&["a"]), &values(&[1, 2])),
            Some("bytes do not form a valid TessomMap<str, u32>: the counts differ: 1 keys, 2 values")),
        ("fewer values than keys", form(&keys(&["a", "b"]), &values(&[1])),
            Some("bytes do not form a valid TessomMap<str, u32>: the counts differ: 2 keys, 1 values")),
        ("a value cut short", form(&keys(&["a"]), &[1, 0, 0]),
            Some("invalid length 3 for a slice of u32 (field `values` of TessomMap<str, u32>)")),
        ("a key that is no UTF-8", form(&no_utf8, &values(&[1, 2])),
            Some("bytes do not form a valid str (field `keys` of TessomMap<str, u32>; \
                  element 1 of VarTessomSlice<str, Index32>)")),
    ];
    for (what, bytes, expected) in cases {
        let result = TessomMap::<str, u32>::try_from_bytes(&bytes)
            .map(|_| ())
            .map_err(|e| e.to_string());
        assert_eq!(
            result,
            expected.map_or(Ok(()), |m| Err(m.to_string())),
            "{what}"
        );
        // The view checks what the map checks.
        let as_view = TessomMapSlice::<str, u32>::validate_bytes(&bytes).map_err(|e| e.to_string());
        assert_eq!(as_view, result, "{what}");
    }
    let error = TessomMap::<str, u32>::try_from_bytes(&form(&keys(&["b", "a"]), &values(&[1, 2])))
        .unwrap_err();
    assert_eq!(
        error,
        UleError::map::<Map>(MapFault::KeysOutOfOrder { entry: 1 })
    );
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

#[test]
fn only_the_entries_kept_have_to_fit() {
    use tessom::vecs::Index8;
    // Two values of one key: together 300 bytes, more than Index8 holds;
    // the one kept, 100 bytes, fits.
    let (long, short) = ("x".repeat(200), "y".repeat(100));
    let map = TessomMap::<str, str, Index8>::try_from_iter([("k", long.as_str()), ("k", &short)])
        .unwrap();
    assert_eq!((map.len(), map.get("k")), (1, Some(short.as_str())));
    // 70,000 entries of one key, more than Index16 counts.
    let map =
        TessomMap::<str, u32, Index16>::try_from_iter((0..70_000u32).map(|i| ("k", i))).unwrap();
    assert_eq!((map.len(), map.get_copied("k")), (1, Some(69_999)));
    #[cfg(feature = "serde")]
    {
        let json = format!(r#"{{"k":"{long}","k":"{short}"}}"#);
        let map: TessomMap<str, str, Index8> = serde_json::from_str(&json).unwrap();
        assert_eq!(map.get("k"), Some(short.as_str()));
    }
    // What is kept must still fit.
    let error = TessomMap::<str, str, Index8>::try_from_iter([("a", long.as_str()), ("b", &short)])
        .unwrap_err();
    assert_eq!((error.format, error.data_len), ("Index8", 300));
}

/// The entries of `map`, decoded, to compare with a `BTreeMap`'s.
fn entries<'m>(
    iter: impl Iterator<Item = (&'m str, &'m <u32 as AsULE>::ULE)>,
) -> Vec<(&'m str, u32)> {
    iter.map(|(k, v)| (k, u32::from_unaligned(*v))).collect()
}

fn pair<'m>(entry: Option<(&'m str, &'m <u32 as AsULE>::ULE)>) -> Option<(&'m str, u32)> {
    entry.map(|(k, v)| (k, u32::from_unaligned(*v)))
}

fn btree_entries<'m>(iter: impl Iterator<Item = (&'m String, &'m u32)>) -> Vec<(&'m str, u32)> {
    iter.map(|(k, v)| (k.as_str(), *v)).collect()
}

#[test]
fn lookups_iterators_and_ranges_agree_with_a_btree_map() {
    use std::ops::Bound::{self, Excluded, Included, Unbounded};

    #[rustfmt::skip]
    let inputs: &[&[(&str, u32)]] = &[
        &[],
        &[("m", 1)],
        PAIRS,
        &[("d", 4), ("b", 2), ("d", 5), ("a", 1), ("c", 3), ("b", 9)],
    ];
    let probes = ["", "a", "b", "bb", "c", "d", "m", "oslo", "z"];
    for &pairs in inputs {
        let map: TessomMap<str, u32> = pairs.iter().copied().collect();
        let expected: BTreeMap<String, u32> =
            pairs.iter().map(|&(k, v)| (k.to_string(), v)).collect();
        let all = btree_entries(expected.iter());
        let iter: TessomMapIter<'_, str, u32> = map.iter();
        assert_eq!(entries(iter), all, "{pairs:?}");
        assert_eq!(entries((&map).into_iter()), all);
        assert_eq!(
            entries(map.iter().rev()),
            btree_entries(expected.iter().rev())
        );
        // Named as the map is, with its index format left to the default.
        let keys: TessomMapKeys<'_, str> = map.keys();
        assert!(keys.eq(expected.keys().map(String::as_str)));
        let values: TessomMapValues<'_, u32> = map.values();
        assert!(values
            .map(|v| u32::from_unaligned(*v))
            .eq(expected.values().copied()));
        assert_eq!(map.len(), expected.len());
        assert_eq!(map.is_empty(), expected.is_empty());
        let first = map
            .first_key_value()
            .map(|(k, v)| (k, u32::from_unaligned(*v)));
        assert_eq!(
            first,
            expected.first_key_value().map(|(k, v)| (k.as_str(), *v))
        );
        let last = map
            .last_key_value()
            .map(|(k, v)| (k, u32::from_unaligned(*v)));
        assert_eq!(
            last,
            expected.last_key_value().map(|(k, v)| (k.as_str(), *v))
        );

        for probe in probes {
            let owned = probe.to_string();
            assert_eq!(
                map.get_copied(&owned),
                expected.get(probe).copied(),
                "{probe}"
            );
            assert_eq!(map.contains_key(probe), expected.contains_key(probe));
            let pair = map
                .get_key_value(probe)
                .map(|(k, v)| (k, u32::from_unaligned(*v)));
            assert_eq!(
                pair,
                expected.get_key_value(probe).map(|(k, v)| (k.as_str(), *v))
            );
            if let Some(v) = expected.get(probe) {
                assert_eq!(u32::from_unaligned(map[probe]), *v);
            }
        }

        // Every pair of bounds over the probes that BTreeMap accepts.
        let bounds = |p: &'static str| [Included(p), Excluded(p)];
        let mut all_bounds: Vec<Bound<&str>> = vec![Unbounded];
        all_bounds.extend(probes.iter().flat_map(|p| bounds(p)));
        for &start in &all_bounds {
            for &end in &all_bounds {
                // (An empty BTreeMap takes any bounds; ours are checked always.)
                let valid = |map: &BTreeMap<String, u32>| {
                    std::panic::catch_unwind(|| map.range::<str, _>((start, end)).count()).is_ok()
                };
                let accepted = valid(&expected) && valid(&BTreeMap::from([(String::new(), 0)]));
                if !accepted {
                    assert!(std::panic::catch_unwind(|| map.range((start, end)).count()).is_err());
                    continue;
                }
                let ours = map.range((start, end));
                let theirs = expected.range::<str, _>((start, end));
                assert_eq!(ours.len(), theirs.clone().count(), "{start:?}..{end:?}");
                assert_eq!(
                    entries(ours.rev()),
                    btree_entries(theirs.rev()),
                    "{start:?}..{end:?}"
                );
            }
        }

        // The iterators step from both ends, skip in O(1) and clone.
        for n in 0..=map.len() + 1 {
            let (mut ours, mut theirs) = (map.iter(), expected.iter());
            assert_eq!(
                pair(ours.nth(n)),
                theirs.nth(n).map(|(k, v)| (k.as_str(), *v))
            );
            assert_eq!(ours.len(), theirs.len());
            let copy = ours.clone();
            assert_eq!(
                pair(ours.nth_back(1)),
                theirs.nth_back(1).map(|(k, v)| (k.as_str(), *v))
            );
            assert_eq!(entries(copy), btree_entries(expected.iter().skip(n + 1)));
            assert_eq!(
                map.keys().nth(n),
                expected.keys().nth(n).map(String::as_str)
            );
            assert_eq!(
                map.values().rev().nth(n).map(|v| u32::from_unaligned(*v)),
                expected.values().rev().nth(n).copied()
            );
        }
        let mut done = map.iter();
        done.by_ref().for_each(drop);
        assert!(done.next().is_none() && done.next_back().is_none());
    }
}

#[test]
#[should_panic(expected = "key not in the map")]
fn indexing_by_a_missing_key_panics() {
    let _ = names_to_ids()["nowhere"];
}

#[test]
fn maps_compare_and_hash_as_btree_maps_of_their_entries() {
    use std::cmp::Ordering;
    use std::collections::hash_map::DefaultHasher;
    use std::hash::{Hash, Hasher};
    fn hash_of<H: Hash>(value: &H) -> u64 {
        let mut hasher = DefaultHasher::new();
        value.hash(&mut hasher);
        hasher.finish()
    }
    // Keys whose byte order is not their order: 256 is stored as 00 01.
    #[rustfmt::skip]
    let maps: &[&[(u32, i16)]] = &[
        &[], &[(1, 5)], &[(1, 5), (256, -1)], &[(1, 5), (256, 2)], &[(1, 6)], &[(2, -3)], &[(256, 0)],
    ];
    for a in maps {
        for b in maps {
            let (ta, tb): (TessomMap<u32, i16>, TessomMap<u32, i16>) =
                (a.iter().copied().collect(), b.iter().copied().collect());
            let (ba, bb): (BTreeMap<u32, i16>, BTreeMap<u32, i16>) =
                (a.iter().copied().collect(), b.iter().copied().collect());
            assert_eq!(ta.cmp(&tb), ba.cmp(&bb), "{a:?} {b:?}");
            assert_eq!(ta.partial_cmp(&tb), ba.partial_cmp(&bb));
            assert_eq!(ta == tb, ba == bb);
            if ta == tb {
                assert_eq!(hash_of(&ta), hash_of(&tb));
            }
        }
    }
    // Maps of floats: `==` compares the bytes, and the order agrees with it
    // where values are unordered (NaN) or equal in other bytes (-0.0).
    let floats = |v: f32| -> TessomMap<str, f32> { [("k", v)].into_iter().collect() };
    let (nan, zero, minus_zero, one) = (floats(f32::NAN), floats(0.0), floats(-0.0), floats(1.0));
    assert!(nan == nan.clone() && nan.partial_cmp(&nan.clone()) == Some(Ordering::Equal));
    assert_eq!((nan.partial_cmp(&one), one.partial_cmp(&nan)), (None, None));
    assert_ne!(zero, minus_zero);
    let order = zero.partial_cmp(&minus_zero).unwrap();
    assert_ne!(order, Ordering::Equal);
    assert_eq!(minus_zero.partial_cmp(&zero), Some(order.reverse()));
    assert!(zero < one && minus_zero < one);

    // What lets a struct holding a map derive them.
    #[derive(PartialEq, Eq, PartialOrd, Ord, Hash, Debug, Clone, Default)]
    struct Index<'a> {
        ids: TessomMap<'a, str, u32>,
    }
    let index = Index {
        ids: names_to_ids(),
    };
    assert!(index > Index::default() && index == index.clone());
}

#[test]
fn owned_editing_agrees_with_a_btree_map() {
    let mut map: TessomMap<str, u32> = TessomMap::new();
    let mut expected = BTreeMap::new();
    // Inserting returns the value replaced, and keeps the key.
    for &(k, v) in PAIRS {
        assert_eq!(map.insert(k, v), expected.insert(k.to_string(), v), "{k}");
    }
    assert!(!map.is_borrowed());
    assert_eq!(entries(map.iter()), btree_entries(expected.iter()));
    assert_eq!(map, names_to_ids());
    // Extending merges, a later value winning, in one rewrite.
    let more = [("a", 1), ("oslo", 100), ("zz", 2), ("a", 3), ("", 0)];
    map.extend(more);
    expected.extend(more.iter().map(|&(k, v)| (k.to_string(), v)));
    assert_eq!(entries(map.iter()), btree_entries(expected.iter()));
    map.extend(std::iter::empty::<(&str, u32)>());
    for key in ["oslo", "missing", "", "zz", "oslo"] {
        assert_eq!(map.remove(key), expected.remove(key), "{key}");
        assert_eq!(entries(map.iter()), btree_entries(expected.iter()));
    }
    // A borrowed map becomes owned on the first edit; the bytes stay.
    let bytes = names_to_ids().to_bytes();
    let mut view = TessomMap::<str, u32>::try_from_bytes(&bytes).unwrap();
    assert!(view.is_borrowed());
    assert_eq!(view.remove("bergen"), Some(6));
    assert!(!view.is_borrowed() && view.len() == 3);
    assert_eq!(
        TessomMap::<str, u32>::try_from_bytes(&bytes).unwrap(),
        names_to_ids()
    );

    // Variable-width values come back boxed.
    let mut names: TessomMap<u32, str> = [(1, "one")].into_iter().collect();
    assert_eq!(names.insert(1, String::from("uno")).as_deref(), Some("one"));
    assert_eq!(names.remove(&1).as_deref(), Some("uno"));
    assert!(names.is_empty());
    // An entry that does not fit is refused and changes nothing.
    let mut small: TessomMap<str, str, tessom::vecs::Index8> = [("k", "v")].into_iter().collect();
    let long = "x".repeat(300);
    assert!(small.try_extend([("l", long.as_str())]).is_err());
    assert_eq!(small.len(), 1);
}

#[test]
fn a_map_is_its_bytes() {
    let map = names_to_ids();
    // Borrowed, no copy.
    assert_eq!(
        map.as_bytes().as_ptr(),
        AsRef::<[u8]>::as_ref(&map).as_ptr()
    );
    assert_eq!(map.as_bytes(), map.to_bytes());
    let view = TessomMap::<str, u32>::try_from(map.as_bytes()).unwrap();
    assert!(view.is_borrowed() && view == map);
    assert!(TessomMap::<str, u32>::try_from(&map.as_bytes()[1..]).is_err());
    // The view is a VarULE: an element of a VarTessom, owned as a map.
    let maps: VarTessom<TessomMapSlice<str, u32>, Index32> =
        VarTessom::from(&[map.clone(), TessomMap::new()][..]);
    assert_eq!(maps.get(0), Some(&*map));
    let owned: TessomMap<'static, str, u32> = maps.get(0).unwrap().to_owned();
    assert_eq!(owned, map);
    // Covariant: a map of 'static bytes goes where a shorter one is asked for.
    fn shorter<'s>(map: TessomMap<'static, str, u32>, _: &'s [u8]) -> TessomMap<'s, str, u32> {
        map
    }
    assert_eq!(shorter(owned, &bytes_of(&map)), map);
}

fn bytes_of(map: &TessomMap<str, u32>) -> Vec<u8> {
    map.to_bytes()
}

#[test]
fn keys_are_ordered_by_their_type_not_their_bytes() {
    // 256 is stored as 00 01 00 00, before 1's 01 00 00 00 in byte order.
    let ids: TessomMap<u32, u8> = [(256, 2), (1, 1)].into_iter().collect();
    assert_eq!(ids.keys().map(|k| u32::from_unaligned(*k)).collect::<Vec<_>>(), [1, 256]);
    assert_eq!(ids.get_copied(&256), Some(2));
    // The same bytes with keys of another order are another map, or none:
    // 0x8000_0000 is the largest u32 and the smallest i32.
    let unsigned: TessomMap<u32, u8> = [(1, 1), (0x8000_0000, 2)].into_iter().collect();
    let error = TessomMap::<i32, u8>::try_from_bytes(unsigned.as_bytes()).unwrap_err();
    assert_eq!(error, UleError::map::<TessomMap<i32, u8>>(MapFault::KeysOutOfOrder { entry: 1 }));
}
