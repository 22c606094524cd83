//! Companions through serde: a human-readable format sees the user's value,
//! a binary one the encoded bytes, which a borrowed companion reads in place
//! and validates.
#![deny(warnings, rust_2018_idioms)]

use std::borrow::Cow;

use serde::{Deserialize, Serialize};
use tessom::ule::{encode_varule_to_box, VarULE};
use tessom::Tessom;
use tessom_derive::make_varule;

#[make_varule(EntryULE)]
#[tessom::derive(Serialize, Deserialize, Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Serialize, Deserialize)]
pub struct Entry<'a> {
    pub id: u32,
    #[serde(borrow)]
    pub name: Cow<'a, str>,
}

#[make_varule(PairULE)]
#[tessom::derive(Serialize, Deserialize, Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Serialize, Deserialize)]
pub struct Pair<'a> {
    #[serde(borrow)]
    pub left: Cow<'a, str>,
    pub flag: bool,
    #[serde(borrow)]
    pub right: Tessom<'a, u16>,
}

/// Two unsized fields behind an index that holds at most 255 bytes.
#[make_varule(NarrowULE)]
#[tessom::format(tessom::vecs::Index8)]
#[tessom::derive(Serialize, Deserialize)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Serialize, Deserialize)]
pub struct Narrow<'a> {
    #[serde(borrow)]
    pub a: Cow<'a, str>,
    #[serde(borrow)]
    pub b: Cow<'a, str>,
}

/// The same behind the default index, and a narrow one inside it.
#[make_varule(OuterULE)]
#[tessom::derive(Serialize, Deserialize)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Serialize, Deserialize)]
pub struct Outer<'a> {
    #[serde(borrow)]
    pub a: Cow<'a, str>,
    #[serde(borrow)]
    #[tessom::varule(NarrowULE)]
    pub inner: Narrow<'a>,
}

fn entry() -> Entry<'static> {
    Entry { id: 7, name: Cow::Borrowed("seven") }
}

fn pair() -> Pair<'static> {
    Pair { left: Cow::Borrowed("left"), flag: true, right: Tessom::from(&[1u16, 515][..]) }
}

#[test]
fn json_carries_the_users_value() {
    let boxed: Box<EntryULE> = encode_varule_to_box(&entry());
    let json = serde_json::to_string(&boxed).unwrap();
    assert_eq!(json, serde_json::to_string(&entry()).unwrap());
    let back: Box<EntryULE> = serde_json::from_str(&json).unwrap();
    assert_eq!(back, boxed);

    let boxed: Box<PairULE> = encode_varule_to_box(&pair());
    let json = serde_json::to_string(&boxed).unwrap();
    assert_eq!(json, r#"{"left":"left","flag":true,"right":[1,515]}"#);
    let back: Box<PairULE> = serde_json::from_str(&json).unwrap();
    assert_eq!(Pair::from(&*back), pair());
}

#[test]
fn a_borrowed_companion_refuses_a_human_readable_format() {
    let json = serde_json::to_string(&entry()).unwrap();
    let error = serde_json::from_str::<&EntryULE>(&json).unwrap_err();
    assert!(error.to_string().contains("&EntryULE can only deserialize in zero-copy ways"), "{error}");
}

#[test]
fn binary_formats_carry_the_bytes_and_borrow_them_back() {
    for bytes in [
        encode_varule_to_box::<_, EntryULE>(&entry()).as_bytes().to_vec(),
        encode_varule_to_box::<_, PairULE>(&pair()).as_bytes().to_vec(),
    ] {
        let serialized = bincode::serialize(serde_bytes_of(&bytes)).unwrap();
        // A byte string: its length, then the encoding itself.
        assert_eq!(&serialized[8..], &bytes[..]);
    }

    let boxed: Box<EntryULE> = encode_varule_to_box(&entry());
    let serialized = bincode::serialize(&boxed).unwrap();
    let borrowed: &EntryULE = bincode::deserialize(&serialized).unwrap();
    assert_eq!(borrowed.as_bytes().as_ptr(), serialized[8..].as_ptr(), "read in place");
    let rebuilt = Entry::from(borrowed);
    assert!(matches!(rebuilt.name, Cow::Borrowed(_)));
    assert_eq!(rebuilt, entry());
    let owned: Box<EntryULE> = bincode::deserialize(&serialized).unwrap();
    assert_eq!(owned, boxed);

    let boxed: Box<PairULE> = encode_varule_to_box(&pair());
    let serialized = bincode::serialize(&boxed).unwrap();
    let borrowed: &PairULE = bincode::deserialize(&serialized).unwrap();
    assert_eq!(Pair::from(borrowed), pair());
}

#[test]
fn corrupted_binary_input_is_refused_through_serde() {
    let boxed: Box<EntryULE> = encode_varule_to_box(&entry());
    let mut serialized = bincode::serialize(&boxed).unwrap();
    let last = serialized.len() - 1;
    serialized[last] = 0xff; // the name is no longer UTF-8
    assert!(bincode::deserialize::<&EntryULE>(&serialized).is_err());
    assert!(bincode::deserialize::<Box<EntryULE>>(&serialized).is_err());

    let boxed: Box<PairULE> = encode_varule_to_box(&pair());
    let mut serialized = bincode::serialize(&boxed).unwrap();
    serialized[8] = 2; // `flag`, the only sized field, comes first
    let error = bincode::deserialize::<&PairULE>(&serialized).unwrap_err();
    assert!(error.to_string().contains("valid bool"), "{error}");
}

#[test]
fn values_that_overflow_the_tails_index_are_errors_not_panics() {
    let json = |a: usize, b: usize| format!(r#"{{"a":"{}","b":"{}"}}"#, "x".repeat(a), "y".repeat(b));
    let outer = |a: usize, inner: &str| format!(r#"{{"a":"{}","inner":{inner}}}"#, "z".repeat(a));
    let index8 = "301 bytes of data do not fit an index of format Index8";
    // 65,535 bytes and the inner companion's 4 (its 3 index bytes and "y").
    let index16 = "65539 bytes of data do not fit an index of format Index16";
    let errors = [
        serde_json::from_str::<Box<NarrowULE>>(&json(300, 1)).map(drop),
        serde_json::from_str::<tessom::VarTessom<'_, NarrowULE>>(&format!("[{}]", json(1, 300))).map(drop),
        serde_json::from_str::<tessom::VarTessomCow<'_, NarrowULE>>(&json(150, 151)).map(drop),
        serde_json::from_str::<Box<OuterULE>>(&outer(0, &json(300, 1))).map(drop),
        serde_json::from_str::<Box<OuterULE>>(&outer(65_535, &json(0, 1))).map(drop),
    ];
    for (error, expected) in errors.into_iter().zip([index8, index8, index8, index8, index16]) {
        let error = error.unwrap_err().to_string();
        assert!(error.starts_with(expected), "{error}");
    }
    // The runtime's own container says the same of the same data.
    let error = serde_json::from_str::<tessom::VarTessom<'_, str, tessom::vecs::Index8>>(&format!(
        r#"["{}"]"#,
        "x".repeat(301)
    ))
    .unwrap_err();
    assert!(error.to_string().starts_with(index8), "{error}");

    // What fits still goes through.
    let narrow: Box<NarrowULE> = serde_json::from_str(&json(200, 55)).unwrap();
    assert_eq!(narrow.a().len() + narrow.b().len(), 255);
}

#[test]
fn a_reader_hands_over_owned_bytes_that_boxes_take() {
    let boxed: Box<EntryULE> = encode_varule_to_box(&entry());
    let serialized = bincode::serialize(&boxed).unwrap();
    let read: Box<EntryULE> = bincode::deserialize_from(&serialized[..]).unwrap();
    assert_eq!(read, boxed);
    let boxed: Box<PairULE> = encode_varule_to_box(&pair());
    let serialized = bincode::serialize(&boxed).unwrap();
    let read: Box<PairULE> = bincode::deserialize_from(std::io::Cursor::new(&serialized)).unwrap();
    assert_eq!(read, boxed);
    // Owned bytes are validated like borrowed ones.
    let mut corrupted = serialized.clone();
    corrupted[8] = 2;
    let error = bincode::deserialize_from::<_, Box<PairULE>>(&corrupted[..]).unwrap_err();
    assert!(error.to_string().contains("valid bool"), "{error}");
}

/// The shape serde gives a byte string, for comparison.
fn serde_bytes_of(bytes: &[u8]) -> &Bytes {
    Bytes::new(bytes)
}

#[repr(transparent)]
struct Bytes([u8]);

impl Bytes {
    fn new(bytes: &[u8]) -> &Bytes {
        // SAFETY: `repr(transparent)` over `[u8]`.
        unsafe { &*(bytes as *const [u8] as *const Bytes) }
    }
}

impl Serialize for Bytes {
    fn serialize<S: serde::Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        serializer.serialize_bytes(&self.0)
    }
}
