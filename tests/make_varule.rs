//! #[make_varule] through the runtime, the way a user meets it: values are
//! encoded into their companions, read in place, kept in containers and
//! rebuilt, and bytes that are no value are refused without a panic.
#![deny(warnings)]

use std::borrow::Cow;
use std::collections::HashSet;

use tessom::maps::TessomMapKV;
use tessom::ule::{encode_varule_to_box, AsULE, EncodeAsVarULE, VarULE};
use tessom::vecs::{Index32, Index8};
use tessom::{Tessom, TessomMap, VarTessom, VarTessomCow};
use tessom_derive::make_varule;

#[make_varule(PersonULE)]
#[tessom::derive(Debug, Hash)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Person<'a> {
    pub age: u32,
    pub initial: char,
    pub name: Cow<'a, str>,
}

#[make_varule(InnerULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Inner<'a> {
    pub tag: u8,
    pub label: &'a str,
    pub data: &'a [u8],
}

/// Every borrowing kind in one multi-field tail, sized fields in between
/// and an unsized field first.
#[make_varule(BorrowedULE)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Borrowed<'a> {
    text: &'a str,
    flag: bool,
    bytes: &'a [u8],
    cow_text: Cow<'a, str>,
    cow_bytes: Cow<'a, [u8]>,
    level: i16,
    var_cow: VarTessomCow<'a, str>,
    numbers: Tessom<'a, u32>,
    words: VarTessom<'a, str>,
    #[tessom::varule(InnerULE)]
    inner: Inner<'a>,
}

/// Owning fields: encodable, but nothing borrows back out of the bytes.
#[make_varule(OwningULE)]
#[tessom::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Owning {
    id: u64,
    name: String,
    bytes: Vec<u8>,
    boxed_text: Box<str>,
    boxed_bytes: Box<[u8]>,
}

#[make_varule(Narrow8ULE)]
#[tessom::format(Index8)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Narrow8<'a> {
    a: &'a str,
    b: &'a str,
}

#[make_varule(Wide32ULE)]
#[tessom::format(tessom::vecs::Index32)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Wide32<'a> {
    a: &'a str,
    b: &'a str,
}

/// A container with its index format written out keeps that format inside
/// the companion.
#[make_varule(ListedULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Listed<'a> {
    id: u8,
    names: VarTessom<'a, str, Index8>,
    title: &'a str,
}

/// The only field is unsized: the companion is transparent over `str`.
#[make_varule(NameULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Name<'a>(Cow<'a, str>);

#[make_varule(RecordULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Record<'a>(u16, char, &'a str, &'a [u8]);

fn person(age: u32, name: &str) -> Person<'_> {
    Person {
        age,
        initial: name.chars().next().unwrap_or('?'),
        name: Cow::Borrowed(name),
    }
}

fn borrowed<'a>(
    inner_label: &'a str,
    words: &'a VarTessom<'a, str>,
    numbers: &'a [u32],
) -> Borrowed<'a> {
    Borrowed {
        text: "text",
        flag: true,
        bytes: &[1, 2, 3],
        cow_text: Cow::Owned("owned text".to_string()),
        cow_bytes: Cow::Borrowed(&[]),
        level: -7,
        var_cow: VarTessomCow::new_borrowed("var cow"),
        numbers: Tessom::from(numbers),
        words: VarTessom::new_borrowed(words.as_slice()),
        inner: Inner {
            tag: 9,
            label: inner_label,
            data: &[0xff, 0],
        },
    }
}

fn encode<T: VarULE + ?Sized, S: EncodeAsVarULE<T>>(value: &S) -> Vec<u8> {
    encode_varule_to_box::<S, T>(value).as_bytes().to_vec()
}

/// Every prefix of a valid encoding is refused or is itself a valid value
/// whose bytes are exactly the prefix; nothing panics.
fn check_prefixes<T: VarULE + ?Sized>(bytes: &[u8], sized_prefix: usize) {
    for len in 0..bytes.len() {
        if let Ok(value) = T::parse_bytes(&bytes[..len]) {
            assert!(
                len >= sized_prefix,
                "a cut sized prefix of {len} bytes was accepted"
            );
            assert_eq!(value.as_bytes(), &bytes[..len]);
        }
    }
}

#[test]
fn single_layout_reads_fields_in_place_and_rebuilds_borrowing() {
    let alice = Person {
        age: 31,
        initial: 'A',
        name: Cow::Owned("Alice".to_string()),
    };
    let bytes = encode::<PersonULE, _>(&alice);
    assert_eq!(bytes.len(), 4 + 3 + 5);

    let ule = PersonULE::parse_bytes(&bytes).unwrap();
    assert_eq!(&ule.name, "Alice");
    assert_eq!(<u32 as tessom::ule::AsULE>::from_unaligned(ule.age), 31);

    let back = Person::from(ule);
    assert_eq!(back, alice);
    assert!(
        matches!(back.name, Cow::Borrowed(_)),
        "the name is borrowed from the bytes"
    );

    // Encoding a reference gives the same bytes.
    assert_eq!(encode::<PersonULE, _>(&&alice), bytes);
    check_prefixes::<PersonULE>(&bytes, 7);
}

#[test]
fn every_field_kind_round_trips_through_one_multi_tail() {
    let words = VarTessom::<str>::from(&["one", "", "three"][..]);
    let value = borrowed("inner label", &words, &[7, 0, u32::MAX]);
    let bytes = encode::<BorrowedULE, _>(&value);
    let ule = BorrowedULE::parse_bytes(&bytes).unwrap();

    assert_eq!(ule.text(), "text");
    assert_eq!(ule.bytes(), &[1, 2, 3]);
    assert_eq!(ule.cow_text(), "owned text");
    assert_eq!(ule.cow_bytes(), &[] as &[u8]);
    assert_eq!(ule.var_cow(), "var cow");
    assert_eq!(ule.numbers().to_vec(), vec![7, 0, u32::MAX]);
    assert_eq!(
        ule.words().iter().collect::<Vec<_>>(),
        vec!["one", "", "three"]
    );
    assert_eq!(ule.inner().data(), &[0xff, 0]);

    let back = Borrowed::from(ule);
    assert_eq!(back, value);
    assert!(matches!(back.cow_text, Cow::Borrowed(_)));
    assert!(back.var_cow.is_borrowed());
    assert!(back.numbers.is_borrowed());
    assert!(back.words.is_borrowed());
    assert_eq!(format!("{ule:?}"), format!("{value:?}"));
    check_prefixes::<BorrowedULE>(&bytes, 3);
}

#[test]
fn owning_fields_encode_and_read_back_through_the_getters() {
    let value = Owning {
        id: u64::MAX - 1,
        name: "owned".to_string(),
        bytes: vec![5, 6],
        boxed_text: "".into(),
        boxed_bytes: vec![0u8; 300].into_boxed_slice(),
    };
    let bytes = encode::<OwningULE, _>(&value);
    let ule = OwningULE::parse_bytes(&bytes).unwrap();
    assert_eq!(ule.name(), "owned");
    assert_eq!(ule.bytes(), &[5, 6]);
    assert_eq!(ule.boxed_text(), "");
    assert_eq!(ule.boxed_bytes().len(), 300);
    // No TessomFrom for owning fields, but equality and owning still work.
    assert!(*ule.to_owned() == *ule);
    check_prefixes::<OwningULE>(&bytes, 8);
}

#[test]
fn index_formats_change_the_layout_not_the_values() {
    let narrow = Narrow8 { a: "ab", b: "" };
    let wide = Wide32 { a: "ab", b: "" };
    let narrow_bytes = encode::<Narrow8ULE, _>(&narrow);
    let wide_bytes = encode::<Wide32ULE, _>(&wide);
    assert!(narrow_bytes.len() < wide_bytes.len());
    assert_eq!(
        Narrow8::from(Narrow8ULE::parse_bytes(&narrow_bytes).unwrap()),
        narrow
    );
    assert_eq!(
        Wide32::from(Wide32ULE::parse_bytes(&wide_bytes).unwrap()),
        wide
    );
    // The same bytes are not valid under the other format.
    assert!(Wide32ULE::parse_bytes(&narrow_bytes).is_err());
    let _ = (Index8, Index32);

    let names = VarTessom::<str, Index8>::from(&["ab", "c"][..]);
    let listed = Listed {
        id: 3,
        names: names.clone(),
        title: "t",
    };
    let bytes = encode::<ListedULE, _>(&listed);
    let ule = ListedULE::parse_bytes(&bytes).unwrap();
    let read: &tessom::VarTessomSlice<str, Index8> = ule.names();
    assert_eq!(read.as_bytes(), names.as_bytes());
    assert_eq!(Listed::from(ule), listed);
}

#[test]
fn only_and_tuple_fields() {
    let name = Name(Cow::Borrowed("solo"));
    let bytes = encode::<NameULE, _>(&name);
    assert_eq!(bytes, b"solo");
    let ule = NameULE::parse_bytes(&bytes).unwrap();
    assert_eq!(&ule.0, "solo");
    assert_eq!(Name::from(ule), name);

    let record = Record(513, 'é', "", &[]);
    let bytes = encode::<RecordULE, _>(&record);
    let ule = RecordULE::parse_bytes(&bytes).unwrap();
    assert_eq!(ule.field_2(), "");
    assert_eq!(ule.field_3(), &[] as &[u8]);
    assert_eq!(Record::from(ule), record);
    check_prefixes::<RecordULE>(&bytes, 5);
}

#[test]
fn corrupted_bytes_are_refused() {
    let refused = |good: &[u8], at: usize, byte: u8, parse: fn(&[u8]) -> bool| {
        let mut bytes = good.to_vec();
        bytes[at] = byte;
        !parse(&bytes)
    };

    // age: u32 at 0..4, initial: char at 4..7, then the name.
    let person_bytes = encode::<PersonULE, _>(&person(31, "Alice"));
    let person_ok = |b: &[u8]| PersonULE::parse_bytes(b).is_ok();
    assert!(
        refused(&person_bytes, 7, 0xff, person_ok),
        "bad UTF-8 in the name"
    );
    let mut surrogate = person_bytes.clone();
    surrogate[4..7].copy_from_slice(&0xd800u32.to_le_bytes()[..3]);
    assert!(
        PersonULE::parse_bytes(&surrogate).is_err(),
        "a surrogate is no char"
    );

    // u16 at 0..2, char at 2..5, then the index: count, two ends, data.
    let record_bytes = encode::<RecordULE, _>(&Record(1, 'x', "ab", &[1]));
    let record_ok = |b: &[u8]| RecordULE::parse_bytes(b).is_ok();
    assert!(
        refused(&record_bytes, 5, 3, record_ok),
        "three fields where two are declared"
    );
    assert!(
        refused(&record_bytes, 7, 0xff, record_ok),
        "a field end past the data"
    );
    assert!(
        refused(&record_bytes, 11, 0xc3, record_ok),
        "bad UTF-8 in the first unsized field"
    );

    let words = VarTessom::new();
    let borrowed_bytes = encode::<BorrowedULE, _>(&borrowed("", &words, &[]));
    let borrowed_ok = |b: &[u8]| BorrowedULE::parse_bytes(b).is_ok();
    assert!(
        refused(&borrowed_bytes, 0, 2, borrowed_ok),
        "`flag` is the first sized field: 2 is no bool"
    );
}

#[test]
fn companions_sort_hash_and_print_like_their_values() {
    let people = [
        person(40, "Bea"),
        person(30, "Zed"),
        person(30, "Abe"),
        person(30, "Abe"),
    ];
    let mut boxes: Vec<Box<PersonULE>> = people.iter().map(encode_varule_to_box).collect();
    boxes.sort();
    let sorted: Vec<Person> = boxes.iter().map(|b| Person::from(&**b)).collect();
    let mut expected = people.to_vec();
    expected.sort();
    assert_eq!(sorted, expected);

    let set: HashSet<Box<PersonULE>> = boxes.iter().map(|b| (**b).to_owned()).collect();
    assert_eq!(set.len(), 3);
    assert_eq!(format!("{:?}", boxes[0]), format!("{:?}", expected[0]));
    assert_eq!((*boxes[1]).to_owned(), boxes[1]);
}

#[test]
fn companions_live_in_var_tessoms_and_maps() {
    let people = vec![person(1, "a"), person(2, ""), person(3, "ccc")];
    let stored = VarTessom::<PersonULE>::from(&people);
    let rebuilt: Vec<Person> = stored.iter().map(Person::from).collect();
    assert_eq!(rebuilt, people);

    let reread = VarTessom::<PersonULE>::try_from_bytes(stored.as_bytes()).unwrap();
    assert_eq!(reread, stored);

    fn kv<'a, T: TessomMapKV<'a> + ?Sized>() -> &'static str {
        std::any::type_name::<T::Container>()
    }
    assert!(kv::<PersonULE>().contains("VarTessom"));

    // Values of a map, from references to the structs; and keys.
    let by_id: TessomMap<u32, PersonULE> = people.iter().map(|p| (10 - p.age, p)).collect();
    assert_eq!(by_id.get(&8).map(Person::from), Some(people[1].clone()));
    assert_eq!(
        by_id
            .keys()
            .map(|k| u32::from_unaligned(*k))
            .collect::<Vec<_>>(),
        [7, 8, 9]
    );
    let bytes = by_id.to_bytes();
    let view = TessomMap::<u32, PersonULE>::try_from_bytes(&bytes).unwrap();
    assert_eq!(view.get(&9).map(|p| &p.name), Some("a"));
    let boxed: Vec<Box<PersonULE>> = people.iter().map(encode_varule_to_box).collect();
    let ages: TessomMap<PersonULE, u32> = people.iter().map(|p| (p, p.age)).collect();
    assert_eq!(ages.get_copied(&boxed[2]), Some(3));
}

/// Every impl that can be skipped is written by hand instead. The user's own
/// equality ignores case; the companion's compares bytes all the same.
#[make_varule(HandULE)]
#[tessom::skip_derive(Ord, TessomMapKV, ToOwned, From)]
#[tessom::derive(Hash)]
#[derive(Debug)]
pub struct Hand<'a> {
    rank: u8,
    name: &'a str,
}

impl PartialEq for Hand<'_> {
    fn eq(&self, other: &Self) -> bool {
        self.name.eq_ignore_ascii_case(other.name)
    }
}

impl PartialOrd for HandULE {
    fn partial_cmp(&self, other: &Self) -> Option<std::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

impl Ord for HandULE {
    fn cmp(&self, other: &Self) -> std::cmp::Ordering {
        self.name.len().cmp(&other.name.len())
    }
}

impl ToOwned for HandULE {
    type Owned = Box<HandULE>;
    fn to_owned(&self) -> Box<HandULE> {
        self.to_boxed()
    }
}

impl<'a> TessomMapKV<'a> for HandULE {
    type Container = VarTessom<'a, HandULE, Index8>;
    type Slice = tessom::VarTessomSlice<HandULE, Index8>;
    type GetType = HandULE;
    type OwnedType = Box<HandULE>;
}

impl<'a> From<&'a HandULE> for Hand<'a> {
    fn from(other: &'a HandULE) -> Self {
        Hand {
            rank: 0,
            name: &other.name,
        }
    }
}

#[test]
fn skipped_impls_leave_room_for_the_crates_own() {
    let long: Box<HandULE> = encode_varule_to_box(&Hand {
        rank: 1,
        name: "Long",
    });
    let short: Box<HandULE> = encode_varule_to_box(&Hand {
        rank: 2,
        name: "lo",
    });
    let upper: Box<HandULE> = encode_varule_to_box(&Hand {
        rank: 2,
        name: "LO",
    });
    assert!(short < long, "the crate's own order");
    assert_eq!(Hand::from(&*long).rank, 0, "the crate's own From");
    assert_eq!(
        Hand::from(&*short),
        Hand::from(&*upper),
        "equal to the user"
    );
    assert!(
        short != upper,
        "not equal as companions: their bytes differ"
    );
    let set: HashSet<&HandULE> = [&*short, &*upper, &*short].into_iter().collect();
    assert_eq!(set.len(), 2);
    assert!(std::any::type_name::<<HandULE as TessomMapKV>::Container>().contains("Index8"));
}

/// Sized fields follow `#[cfg]`: a compiled-out field is no part of the
/// companion, its encoding or the conversions, and its type is never named.
#[make_varule(GatedULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Gated<'a> {
    #[cfg(any())]
    absent: NoSuchType,
    #[cfg(test)]
    present: u16,
    #[cfg_attr(any(), cfg(any()))]
    kept: u8,
    name: &'a str,
}

#[test]
fn compiled_out_fields_are_not_encoded() {
    let value = Gated {
        present: 0x0102,
        kept: 3,
        name: "gate",
    };
    let bytes = encode::<GatedULE, _>(&value);
    assert_eq!(bytes, [2, 1, 3, b'g', b'a', b't', b'e']);
    assert_eq!(Gated::from(GatedULE::parse_bytes(&bytes).unwrap()), value);
}

#[make_varule(CountryULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Country<'a> {
    code: u16,
    flag: char,
    name: &'a str,
    subdivisions: VarTessom<'a, str>,
}

#[make_varule(CityULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct City<'a> {
    id: u32,
    name: &'a str,
}

#[test]
fn a_refused_file_names_the_companion_the_field_and_the_element() {
    let countries: Vec<Country> = (0..5u16)
        .map(|i| Country {
            code: i,
            flag: 'x',
            name: "Land",
            subdivisions: VarTessom::from(&["North", "South"][..]),
        })
        .collect();
    let file = VarTessom::<CountryULE, Index32>::from(&countries);
    let at = |i: usize, needle: &[u8]| {
        let start: usize = (0..i).map(|j| file.get(j).unwrap().as_bytes().len()).sum();
        let header = 4 * (countries.len() + 1);
        let own = file.get(i).unwrap().as_bytes();
        header + start + own.windows(needle.len()).position(|w| w == needle).unwrap()
    };
    let refused = |offset: usize, byte: u8| {
        let mut bytes = file.as_bytes().to_vec();
        bytes[offset] = byte;
        match VarTessom::<CountryULE, Index32>::try_from_bytes(&bytes) {
            Ok(_) => panic!("byte {offset} set to {byte} was accepted"),
            Err(error) => error.to_string(),
        }
    };
    assert_eq!(
        refused(at(3, b"South"), 0xFF),
        "bytes do not form a valid str (element 3 of VarTessomSlice<CountryULE, Index32>; \
         field `subdivisions` of CountryULE; element 1 of VarTessomSlice<str>)"
    );
    assert_eq!(
        refused(at(1, b"Land"), 0xC3),
        "bytes do not form a valid str (element 1 of VarTessomSlice<CountryULE, Index32>; field `name` of CountryULE)"
    );
    // The flag, a sized field: its bytes follow the code's two.
    let flag = at(2, &[2, 0, b'x']) + 2;
    assert_eq!(
        refused(flag + 1, 0xD8),
        "bytes do not form a valid CharULE (element 2 of VarTessomSlice<CountryULE, Index32>; \
         field `flag` of CountryULE)"
    );
    // The tail's own index is the companion's, whose type users never write.
    let count = at(4, &[4, 0, b'x']) + 5;
    assert_eq!(
        refused(count, 3),
        "bytes do not form a valid CountryULE (element 4 of VarTessomSlice<CountryULE, Index32>)"
    );
    // One unsized field: the companion's tail is that field.
    let city = encode_varule_to_box::<_, CityULE>(&City { id: 1, name: "ok" });
    let mut bytes = city.as_bytes().to_vec();
    *bytes.last_mut().unwrap() = 0xFF;
    assert_eq!(
        CityULE::validate_bytes(&bytes).unwrap_err().to_string(),
        "bytes do not form a valid str (field `name` of CityULE)"
    );
}
