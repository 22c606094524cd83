//! Companions through serde: a human-readable format sees the user's value,
//! a binary one the encoded bytes, which a borrowed companion reads in place
//! and validates.
#![deny(warnings, rust_2018_idioms)]

use std::borrow::Cow;

use serde::{Deserialize, Serialize};
use tessom::ule::{encode_varule_to_box, VarULE};
use tessom::{Tessom, TessomMap};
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

/// Optional values through serde: each `Some` and `None` as the struct has
/// them in human-readable formats, the tagged bytes in binary ones.
#[make_varule(ProfileULE)]
#[tessom::derive(Serialize, Deserialize, Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Serialize, Deserialize)]
pub struct Profile<'a> {
    pub id: u8,
    #[serde(borrow)]
    pub email: Option<Cow<'a, str>>,
    #[serde(borrow)]
    #[tessom::varule(EntryULE)]
    pub entry: Option<Entry<'a>>,
}

/// A map field: a map in human-readable formats, its byte form in binary
/// ones, looked up in place.
#[make_varule(LookupULE)]
#[tessom::derive(Serialize, Deserialize, Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Serialize, Deserialize)]
pub struct Lookup<'a> {
    pub id: u8,
    #[serde(borrow)]
    pub ids: TessomMap<'a, str, u32>,
}

/// Lists own their elements: deserialized into a companion, never rebuilt.
#[make_varule(RosterULE)]
#[tessom::skip_derive(Ord)]
#[tessom::derive(Deserialize)]
#[derive(Clone, Debug, PartialEq, Eq, Deserialize)]
pub struct Roster {
    pub names: Vec<String>,
    pub aliases: Vec<Option<String>>,
    pub teams: Vec<Team>,
}

#[make_varule(TeamULE)]
#[tessom::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq, Deserialize)]
pub struct Team {
    pub name: String,
}

fn profiles() -> [Profile<'static>; 2] {
    [
        Profile { id: 1, email: None, entry: None },
        Profile { id: 2, email: Some(Cow::Borrowed("")), entry: Some(entry()) },
    ]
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
fn optional_values_and_lists_go_through_serde() {
    for profile in profiles() {
        let boxed: Box<ProfileULE> = encode_varule_to_box(&profile);
        let json = serde_json::to_string(&boxed).unwrap();
        assert_eq!(json, serde_json::to_string(&profile).unwrap());
        let back: Box<ProfileULE> = serde_json::from_str(&json).unwrap();
        assert_eq!(back, boxed);
        let serialized = bincode::serialize(&boxed).unwrap();
        let borrowed: &ProfileULE = bincode::deserialize(&serialized).unwrap();
        assert_eq!(Profile::from(borrowed), profile);
        let list = tessom::VarTessom::<ProfileULE>::from(&[profile.clone(), profile.clone()][..]);
        let list_bytes = bincode::serialize(&list).unwrap();
        let read: tessom::VarTessom<'_, ProfileULE> = bincode::deserialize(&list_bytes).unwrap();
        assert_eq!(read, list);
    }

    let lookup = Lookup { id: 3, ids: [("b", 2), ("a", 1)].into_iter().collect() };
    let boxed: Box<LookupULE> = encode_varule_to_box(&lookup);
    let json = serde_json::to_string(&boxed).unwrap();
    assert_eq!(json, r#"{"id":3,"ids":{"a":1,"b":2}}"#);
    let back: Box<LookupULE> = serde_json::from_str(&json).unwrap();
    assert_eq!(back, boxed);
    let serialized = bincode::serialize(&boxed).unwrap();
    let borrowed: &LookupULE = bincode::deserialize(&serialized).unwrap();
    assert_eq!(borrowed.ids.get_copied("b"), Some(2));
    assert_eq!(Lookup::from(borrowed), lookup);

    let json = r#"{"names":["a",""],"aliases":[null,"b"],"teams":[{"name":"x"},{"name":""}]}"#;
    let roster: Roster = serde_json::from_str(json).unwrap();
    let boxed: Box<RosterULE> = serde_json::from_str(json).unwrap();
    assert!(*boxed == *encode_varule_to_box::<_, RosterULE>(&roster));
    assert_eq!(boxed.aliases().get(1).and_then(|a| a.get()), Some("b"));
    assert_eq!(boxed.teams().get(0).map(|t| &t.name), Some("x"));
    let serialized = bincode::serialize(serde_bytes_of(boxed.as_bytes())).unwrap();
    let borrowed: &RosterULE = bincode::deserialize(&serialized).unwrap();
    assert!(borrowed == &*boxed);
    // A team's name that is no UTF-8 is refused inside the list inside the
    // tail.
    let mut corrupted = serialized.clone();
    let x = corrupted.iter().rposition(|&b| b == b'x').unwrap();
    corrupted[x] = 0xFF;
    assert!(bincode::deserialize::<&RosterULE>(&corrupted).is_err());
    assert!(bincode::deserialize::<Box<RosterULE>>(&corrupted).is_err());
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

/// A small deterministic generator: the same inputs on every run.
struct Mutator(u64);

impl Mutator {
    fn next(&mut self) -> u64 {
        self.0 ^= self.0 << 13;
        self.0 ^= self.0 >> 7;
        self.0 ^= self.0 << 17;
        self.0
    }

    fn below(&mut self, n: usize) -> usize {
        (self.next() % n.max(1) as u64) as usize
    }

    /// One to four edits of `seed`: a byte changed, inserted, removed, a
    /// run repeated, or the end cut off.
    fn mutate(&mut self, seed: &[u8]) -> Vec<u8> {
        let mut bytes = seed.to_vec();
        for _ in 0..=self.below(4) {
            let at = self.below(bytes.len() + 1);
            let byte = match self.below(3) {
                0 => self.next() as u8,
                1 => [0, 1, 0xff, b'"', b'[', b'{', b'0'][self.below(7)],
                _ => bytes.get(self.below(bytes.len())).copied().unwrap_or(0),
            };
            match self.below(5) {
                0 if at < bytes.len() => bytes[at] = byte,
                1 => bytes.insert(at, byte),
                2 if at < bytes.len() => drop(bytes.remove(at)),
                3 if at < bytes.len() => {
                    let end = (at + 1 + self.below(300)).min(bytes.len());
                    let run = bytes[at..end].to_vec();
                    bytes.splice(at..at, run);
                }
                _ => bytes.truncate(at),
            }
        }
        bytes
    }
}

/// Every way a companion is deserialized, from `input` as bincode and as
/// JSON text: each returns a value or an error, and a value is one the
/// companion accepts and serializes back to.
fn deserialize_every_way<T>(input: &[u8]) -> usize
where
    T: VarULE + ?Sized + Serialize,
    Box<T>: for<'de> Deserialize<'de>,
    for<'de> &'de T: Deserialize<'de>,
{
    fn accepted<T>(value: &T) -> usize
    where
        T: VarULE + ?Sized + Serialize,
        Box<T>: for<'de> Deserialize<'de>,
    {
        assert!(T::validate_bytes(value.as_bytes()).is_ok());
        let json = serde_json::to_vec(value).unwrap();
        let back: Box<T> = serde_json::from_slice(&json).unwrap();
        assert_eq!(back.as_bytes(), value.as_bytes());
        1
    }
    let mut ok = 0;
    if let Ok(value) = bincode::deserialize::<Box<T>>(input) {
        ok += accepted::<T>(&value);
    }
    // A reader hands over what its length prefix declares, which bincode
    // allocates before reading: without a limit, a stray length is an
    // allocation failure in bincode, before any of this crate's code runs.
    use bincode::Options;
    let reader = bincode::DefaultOptions::new().with_fixint_encoding().allow_trailing_bytes().with_limit(1 << 16);
    if let Ok(value) = reader.deserialize_from::<_, Box<T>>(input) {
        ok += accepted::<T>(&value);
    }
    if let Ok(value) = bincode::deserialize::<&T>(input) {
        ok += accepted::<T>(value);
    }
    if let Ok(values) = bincode::deserialize::<tessom::VarTessom<'_, T>>(input) {
        ok += values.iter().map(accepted::<T>).sum::<usize>();
    }
    if let Ok(value) = bincode::deserialize::<tessom::VarTessomCow<'_, T>>(input) {
        ok += accepted::<T>(&value);
    }
    if let Ok(value) = serde_json::from_slice::<Box<T>>(input) {
        ok += accepted::<T>(&value);
    }
    if let Ok(values) = serde_json::from_slice::<tessom::VarTessom<'_, T>>(input) {
        ok += values.iter().map(accepted::<T>).sum::<usize>();
    }
    if let Ok(value) = serde_json::from_slice::<tessom::VarTessomCow<'_, T>>(input) {
        ok += accepted::<T>(&value);
    }
    assert!(serde_json::from_slice::<&T>(input).is_err());
    ok
}

/// Seeds in both forms: valid encodings and JSON near each format's limit.
fn seeds<T>(values: &[&T]) -> Vec<Vec<u8>>
where
    T: VarULE + ?Sized + Serialize,
{
    let mut seeds = Vec::new();
    for value in values {
        seeds.push(bincode::serialize(value).unwrap());
        seeds.push(serde_json::to_vec(value).unwrap());
        seeds.push(format!("[{}]", serde_json::to_string(value).unwrap()).into_bytes());
    }
    let list = tessom::VarTessom::<T>::from(values);
    seeds.push(bincode::serialize(&list).unwrap());
    seeds.push(serde_json::to_vec(&list).unwrap());
    seeds
}

#[test]
fn arbitrary_bytes_and_json_deserialize_to_errors_or_valid_companions() {
    let long = "w".repeat(250);
    let narrow = Narrow { a: Cow::Borrowed(&long[..]), b: Cow::Borrowed("abc") };
    let outer = Outer { a: Cow::Borrowed("o"), inner: narrow.clone() };
    let entry_box: Box<EntryULE> = encode_varule_to_box(&entry());
    let pair_box: Box<PairULE> = encode_varule_to_box(&pair());
    let narrow_box: Box<NarrowULE> = encode_varule_to_box(&narrow);
    let outer_box: Box<OuterULE> = encode_varule_to_box(&outer);
    let [none, some] = profiles().map(|p| encode_varule_to_box::<_, ProfileULE>(&p));
    let lookup = Lookup { id: 1, ids: [("x", 1), ("", 0)].into_iter().collect() };
    let lookup_box: Box<LookupULE> = encode_varule_to_box(&lookup);
    type EveryWay = fn(&[u8]) -> usize;
    let shapes: [(Vec<Vec<u8>>, EveryWay); 6] = [
        (seeds::<LookupULE>(&[&lookup_box]), deserialize_every_way::<LookupULE>),
        (seeds::<ProfileULE>(&[&none, &some]), deserialize_every_way::<ProfileULE>),
        (seeds::<EntryULE>(&[&entry_box]), deserialize_every_way::<EntryULE>),
        (seeds::<PairULE>(&[&pair_box]), deserialize_every_way::<PairULE>),
        (seeds::<NarrowULE>(&[&narrow_box]), deserialize_every_way::<NarrowULE>),
        (seeds::<OuterULE>(&[&outer_box]), deserialize_every_way::<OuterULE>),
    ];
    let mut mutator = Mutator(0x9e37_79b9_7f4a_7c15);
    for (seeds, deserialize) in shapes {
        let accepted: usize = seeds.iter().map(|seed| deserialize(seed)).sum();
        assert!(accepted >= seeds.len(), "every seed is read some way");
        for _ in 0..3000 {
            let seed = &seeds[mutator.below(seeds.len())];
            deserialize(&mutator.mutate(seed));
        }
    }
}
