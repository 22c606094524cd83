//! Fields as ordinary structs hold them: optional values of every unsized
//! form, lists of texts, byte lists, options and records, written as std
//! writes them. Each is encoded, read in place, rebuilt, compared, and its
//! refused byte forms are refused.
#![deny(warnings, rust_2018_idioms)]

use std::borrow::Cow;
use std::collections::hash_map::DefaultHasher;
use std::hash::{Hash, Hasher};

use tessom::ule::{encode_varule_to_box, AsULE, EncodeAsVarULE, OptionVarULE, VarULE};
use tessom::vecs::Index16;
use tessom::{Tessom, TessomFrom, TessomMap, TessomMapSlice, VarTessom, VarTessomCow, VarTessomSlice};
use tessom_derive::{make_ule, make_varule};

#[make_varule(InnerULE)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Inner<'a> {
    pub tag: u8,
    pub label: &'a str,
}

/// Every borrowing unsized form, optional, in one tail.
#[make_varule(MaybeULE)]
#[tessom::derive(Debug, Hash)]
#[derive(Clone, Debug, Default, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Maybe<'a> {
    pub id: u16,
    pub text: Option<&'a str>,
    pub cow_text: Option<Cow<'a, str>>,
    pub bytes: Option<&'a [u8]>,
    pub cow_bytes: Option<Cow<'a, [u8]>>,
    pub numbers: Option<Tessom<'a, u16>>,
    pub words: Option<VarTessom<'a, str>>,
    pub var_cow: Option<VarTessomCow<'a, str>>,
    #[tessom::varule(InnerULE)]
    pub inner: Option<Inner<'a>>,
    pub nested: Option<Option<&'a str>>,
}

/// The owning forms, optional: encoded, read in place, not rebuilt.
#[make_varule(MaybeOwnedULE)]
#[tessom::skip_derive(Ord)]
#[derive(Clone, Debug, Default, PartialEq, Eq)]
pub struct MaybeOwned {
    pub name: Option<String>,
    pub boxed: Option<Box<str>>,
    pub data: Option<Vec<u8>>,
    pub boxed_data: Option<Box<[u8]>>,
    pub names: Option<Vec<String>>,
}

/// An optional value alone is the tail itself.
#[make_varule(NicknameULE)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Nickname<'a> {
    pub nickname: Option<Cow<'a, str>>,
}

fn hash_of<T: Hash + ?Sized>(value: &T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

fn inner(label: &str) -> Inner<'_> {
    Inner { tag: 7, label }
}

/// `None`, `Some` of an empty value and `Some` of a value, for every field.
fn maybes() -> Vec<Maybe<'static>> {
    let full = Maybe {
        id: 9,
        text: Some("text"),
        cow_text: Some(Cow::Owned("cow".to_string())),
        bytes: Some(&[1, 2]),
        cow_bytes: Some(Cow::Borrowed(&[3])),
        numbers: Some(Tessom::from(vec![1u16, 300])),
        words: Some(VarTessom::from(&["a", "bc"][..])),
        var_cow: Some(VarTessomCow::new_borrowed("vc")),
        inner: Some(inner("in")),
        nested: Some(Some("deep")),
    };
    let empty = Maybe {
        id: 0,
        text: Some(""),
        cow_text: Some(Cow::Borrowed("")),
        bytes: Some(&[]),
        cow_bytes: Some(Cow::Borrowed(&[])),
        numbers: Some(Tessom::new()),
        words: Some(VarTessom::new()),
        var_cow: Some(VarTessomCow::new_borrowed("")),
        inner: Some(inner("")),
        nested: Some(None),
    };
    vec![Maybe::default(), empty, full]
}

#[test]
fn optional_values_round_trip_none_empty_and_full() {
    for value in maybes() {
        let stored = encode_varule_to_box::<_, MaybeULE>(&value);
        let ule = MaybeULE::parse_bytes(stored.as_bytes()).unwrap();
        assert_eq!(ule.text(), value.text);
        assert_eq!(ule.cow_text(), value.cow_text.as_deref());
        assert_eq!(ule.bytes(), value.bytes);
        assert_eq!(ule.cow_bytes(), value.cow_bytes.as_deref());
        assert_eq!(ule.numbers().map(|n| n.to_vec()), value.numbers.as_ref().map(|n| n.to_vec()));
        assert_eq!(ule.words().map(|w| w.len()), value.words.as_ref().map(|w| w.len()));
        assert_eq!(ule.var_cow(), value.var_cow.as_deref());
        assert_eq!(ule.inner().map(Inner::from), value.inner);
        assert_eq!(ule.nested().map(OptionVarULE::get), value.nested);

        // The rebuild borrows every text and byte list from the stored bytes.
        let back = Maybe::tessom_from(ule);
        assert_eq!(back, value);
        let range = stored.as_bytes().as_ptr_range();
        if let Some(text) = &back.cow_text {
            assert!(matches!(text, Cow::Borrowed(_)));
            assert!(text.is_empty() || range.contains(&text.as_ptr()));
        }
        assert!(back.cow_bytes.as_ref().map_or(true, |b| matches!(b, Cow::Borrowed(_))));
        assert!(back.words.as_ref().map_or(true, VarTessom::is_borrowed));

        // One form per value: the accepted bytes are what encoding gives.
        assert_eq!(encode_varule_to_box::<_, MaybeULE>(&back).as_bytes(), stored.as_bytes());
        assert_eq!(format!("{ule:?}"), format!("{value:?}"));
    }
}

#[test]
fn optional_values_compare_hash_and_own_as_their_values() {
    let values = maybes();
    let stored: Vec<Box<MaybeULE>> = values.iter().map(encode_varule_to_box).collect();
    for (a, sa) in values.iter().zip(&stored) {
        for (b, sb) in values.iter().zip(&stored) {
            assert_eq!(sa.cmp(sb), a.cmp(b));
            assert_eq!(sa == sb, a == b);
        }
        let owned: Box<MaybeULE> = (**sa).to_owned();
        assert_eq!(hash_of(&**sa), hash_of(&*owned));
        assert_eq!(&*owned, &**sa);
    }
    let list = VarTessom::<MaybeULE>::from(&values[..]);
    let read = VarTessom::<MaybeULE>::try_from_bytes(list.as_bytes()).unwrap();
    assert_eq!(read.iter().map(Maybe::tessom_from).collect::<Vec<_>>(), values);
}

#[test]
fn owning_optional_values_are_read_in_place() {
    let full = MaybeOwned {
        name: Some("Ada".into()),
        boxed: Some("b".into()),
        data: Some(vec![1, 2, 3]),
        boxed_data: Some(vec![].into()),
        names: Some(vec!["x".into(), String::new()]),
    };
    for value in [MaybeOwned::default(), full] {
        let stored = encode_varule_to_box::<_, MaybeOwnedULE>(&value);
        let ule = MaybeOwnedULE::parse_bytes(stored.as_bytes()).unwrap();
        assert_eq!(ule.name(), value.name.as_deref());
        assert_eq!(ule.boxed(), value.boxed.as_deref());
        assert_eq!(ule.data(), value.data.as_deref());
        assert_eq!(ule.boxed_data(), value.boxed_data.as_deref());
        let names: Option<Vec<&str>> = ule.names().map(|n| n.iter().collect());
        assert_eq!(names, value.names.as_ref().map(|n| n.iter().map(String::as_str).collect()));
    }
}

#[test]
fn an_optional_tail_is_a_tag_and_the_value() {
    let cases: [(Option<&str>, &[u8]); 3] = [(None, &[0]), (Some(""), &[1]), (Some("Al"), &[1, b'A', b'l'])];
    for (nickname, bytes) in cases {
        let value = Nickname { nickname: nickname.map(Cow::Borrowed) };
        let stored = encode_varule_to_box::<_, NicknameULE>(&value);
        assert_eq!(stored.as_bytes(), bytes);
        let ule = NicknameULE::parse_bytes(bytes).unwrap();
        // The getter reads the value, the field is its stored form.
        assert_eq!(ule.nickname(), nickname);
        assert_eq!(ule.nickname.get(), nickname);
        assert!(matches!(Nickname::from(ule).nickname, None | Some(Cow::Borrowed(_))));
    }
}

#[test]
fn every_other_tag_and_anything_after_none_is_refused() {
    for tag in 2..=255u8 {
        for bytes in [vec![tag], vec![tag, b'a']] {
            assert!(NicknameULE::parse_bytes(&bytes).is_err(), "{bytes:?}");
            assert!(OptionVarULE::<[u8]>::parse_bytes(&bytes).is_err(), "{bytes:?}");
        }
    }
    for bytes in [&[][..], &[0, 0], &[0, b'a'], &[1, 0xFF]] {
        assert!(NicknameULE::parse_bytes(bytes).is_err(), "{bytes:?}");
    }
    // Inside a tail of several fields, and nested: the tag of the inner
    // option is checked as the outer one is.
    let stored = encode_varule_to_box::<_, MaybeULE>(&maybes()[2]);
    let nested_tag = stored.as_bytes().len() - "deep".len() - 1;
    for tag in [2, 0x80, 0xFF] {
        let mut bytes = stored.as_bytes().to_vec();
        bytes[nested_tag] = tag;
        assert!(MaybeULE::parse_bytes(&bytes).is_err());
    }
}

/// A record kept in lists, owning its data.
#[make_varule(CityULE)]
#[tessom::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct City {
    pub code: [u8; 2],
    pub name: String,
    pub aliases: Vec<String>,
}

/// A record kept in lists, borrowing its data.
#[make_varule(StopULE)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Stop<'a> {
    pub minute: u16,
    pub name: Cow<'a, str>,
}

/// The list forms std writes: texts, byte lists, options, records of
/// either lifetime, nested lists, and a list of ULE values, which keeps its
/// slice.
#[make_varule(ListsULE)]
#[tessom::skip_derive(Ord)]
#[derive(Clone, Debug, Default, PartialEq, Eq)]
pub struct Lists<'a> {
    pub names: Vec<String>,
    pub boxed_names: Box<[Box<str>]>,
    pub borrowed_names: &'a [&'a str],
    pub cow_names: Cow<'a, [Cow<'a, str>]>,
    pub blobs: Vec<Vec<u8>>,
    pub maybe_names: Vec<Option<String>>,
    pub groups: Vec<Vec<String>>,
    pub cities: Vec<City>,
    pub stops: Vec<Stop<'a>>,
    pub borrowed_stops: &'a [Stop<'a>],
    pub raw: Vec<u8>,
    pub boxed_groups: Vec<Box<[String]>>,
    pub cow_groups: Box<[Cow<'a, [Cow<'a, str>]>]>,
    pub maybe_group: Option<Box<[String]>>,
    pub maybe_cow_group: Option<Cow<'a, [Option<String>]>>,
}

fn city(name: &str, aliases: &[&str]) -> City {
    City { code: *b"NO", name: name.into(), aliases: aliases.iter().map(|a| a.to_string()).collect() }
}

const STOPS: &[Stop<'static>] = &[Stop { minute: 3, name: Cow::Borrowed("Quay") }];

fn lists() -> Lists<'static> {
    Lists {
        names: vec!["Oslo".into(), String::new(), "Tromsø".into()],
        boxed_names: vec!["b".into()].into(),
        borrowed_names: &["x", "yz"],
        cow_names: Cow::Owned(vec![Cow::Borrowed("c"), Cow::Owned("d".into())]),
        blobs: vec![vec![], vec![0, 255]],
        maybe_names: vec![None, Some(String::new()), Some("m".into())],
        groups: vec![vec![], vec!["g".into(), "h".into()]],
        cities: vec![city("Bergen", &["Bjørgvin"]), city("Oslo", &[])],
        stops: vec![Stop { minute: 1, name: "Torg".into() }, Stop { minute: 2, name: "".into() }],
        borrowed_stops: STOPS,
        raw: vec![1, 2, 3],
        boxed_groups: vec![vec!["i".into()].into(), Box::new([])],
        cow_groups: vec![Cow::Borrowed(&[Cow::Borrowed("j")][..]), Cow::Owned(vec![])].into(),
        maybe_group: Some(vec![String::new(), "k".into()].into()),
        maybe_cow_group: Some(Cow::Owned(vec![None, Some("l".into())])),
    }
}

#[test]
fn lists_are_kept_as_lists_of_their_elements_forms() {
    for value in [Lists::default(), lists()] {
        let stored = encode_varule_to_box::<_, ListsULE>(&value);
        let ule = ListsULE::parse_bytes(stored.as_bytes()).unwrap();
        let names: &VarTessomSlice<str> = ule.names();
        assert!(names.iter().eq(value.names.iter().map(String::as_str)));
        assert!(ule.boxed_names().iter().eq(value.boxed_names.iter().map(|b| &**b)));
        assert!(ule.borrowed_names().iter().eq(value.borrowed_names.iter().copied()));
        assert!(ule.cow_names().iter().eq(value.cow_names.iter().map(|c| &**c)));
        let blobs: &VarTessomSlice<[u8]> = ule.blobs();
        assert!(blobs.iter().eq(value.blobs.iter().map(Vec::as_slice)));
        let maybe: &VarTessomSlice<OptionVarULE<str>> = ule.maybe_names();
        assert!(maybe.iter().map(OptionVarULE::get).eq(value.maybe_names.iter().map(Option::as_deref)));
        assert_eq!(ule.groups().len(), value.groups.len());
        for (group, expected) in ule.groups().iter().zip(&value.groups) {
            assert!(group.iter().eq(expected.iter().map(String::as_str)));
        }
        let cities: &VarTessomSlice<CityULE> = ule.cities();
        for (stored_city, expected) in cities.iter().zip(&value.cities) {
            assert_eq!(stored_city.name(), expected.name);
            assert!(stored_city.aliases().iter().eq(expected.aliases.iter().map(String::as_str)));
        }
        let stops: Vec<Stop<'_>> = ule.stops().iter().map(Stop::from).collect();
        assert_eq!(stops, value.stops);
        assert!(ule.borrowed_stops().iter().map(Stop::from).eq(value.borrowed_stops.iter().cloned()));
        // Lists in lists and in options, held by a box or a `Cow`.
        let texts = |list: &VarTessomSlice<str>| list.iter().map(String::from).collect::<Vec<_>>();
        assert!(ule.boxed_groups().iter().map(texts).eq(value.boxed_groups.iter().map(|g| g.to_vec())));
        let cow_groups = ule.cow_groups().iter().map(texts);
        assert!(cow_groups.eq(value.cow_groups.iter().map(|g| g.iter().map(|c| c.to_string()).collect::<Vec<_>>())));
        assert_eq!(ule.maybe_group().map(texts), value.maybe_group.as_ref().map(|g| g.to_vec()));
        let maybe_cow: Option<Vec<Option<&str>>> = ule.maybe_cow_group().map(|g| g.iter().map(OptionVarULE::get).collect());
        assert_eq!(maybe_cow, value.maybe_cow_group.as_ref().map(|g| g.iter().map(Option::as_deref).collect()));
        // A list of ULE values keeps its slice.
        let raw: &[u8] = ule.raw();
        assert_eq!(raw, &value.raw[..]);

        // Canonical: what is read back encodes to the same bytes.
        assert_eq!(encode_varule_to_box::<_, ListsULE>(&value).as_bytes(), stored.as_bytes());
    }
}

#[test]
fn a_list_field_is_stored_as_the_runtime_list_of_its_elements() {
    #[make_varule(NamesULE)]
    #[tessom::skip_derive(Ord)]
    struct Names {
        names: Vec<String>,
    }
    let names = ["ab", "", "c"];
    let stored = encode_varule_to_box::<_, NamesULE>(&Names { names: names.map(String::from).to_vec() });
    // The same bytes as the runtime's own list of strings.
    assert_eq!(stored.as_bytes(), VarTessom::<str>::from(&names[..]).as_bytes());
    assert!(stored.names.iter().eq(names));
    // A list of a struct is a list of its companions.
    let cities = [city("Oslo", &["Christiania"])];
    let as_field = encode_varule_to_box::<_, VarTessomSlice<CityULE>>(&cities[..]);
    assert_eq!(as_field.as_bytes(), VarTessom::<CityULE>::from(&cities[..]).as_bytes());
    assert!(<&[City] as EncodeAsVarULE<VarTessomSlice<CityULE>>>::encode_var_ule_len(&&cities[..]) > 0);
}

#[test]
fn corrupted_list_elements_are_refused() {
    let stored = encode_varule_to_box::<_, ListsULE>(&lists());
    let bytes = stored.as_bytes();
    let text = bytes.windows(2).position(|w| w == "ø".as_bytes()).unwrap();
    let mut damaged = bytes.to_vec();
    damaged[text + 1] = b'x';
    assert!(ListsULE::parse_bytes(&damaged).is_err());
    // Every cut is refused.
    for len in 0..bytes.len() {
        assert!(ListsULE::parse_bytes(&bytes[..len]).is_err(), "{len}");
    }
}

/// Lists of the runtime's containers and maps, each element kept in its
/// own stored form.
#[make_varule(ShelvesULE)]
#[tessom::skip_derive(Ord)]
pub struct Shelves<'a> {
    pub labels: Vec<VarTessomCow<'a, str>>,
    pub counts: Box<[Tessom<'a, u32>]>,
    pub words: &'a [VarTessom<'a, str>],
    pub indexes: Vec<Option<TessomMap<'a, str, u32>>>,
}

#[test]
fn lists_of_containers_and_maps_are_read_in_place() {
    let words = [VarTessom::from(&["x", "yz"][..])];
    let index: TessomMap<'_, str, u32> = [("k", 4)].into_iter().collect();
    let value = Shelves {
        labels: vec![VarTessomCow::new_borrowed("q"), VarTessomCow::new_borrowed("")],
        counts: vec![Tessom::from(vec![1u32, 70_000]), Tessom::new()].into(),
        words: &words,
        indexes: vec![None, Some(index)],
    };
    let stored = encode_varule_to_box::<_, ShelvesULE>(&value);
    let ule = ShelvesULE::parse_bytes(stored.as_bytes()).unwrap();
    assert!(ule.labels().iter().eq(["q", ""]));
    assert_eq!(ule.counts().iter().map(|c| c.to_vec()).collect::<Vec<_>>(), [vec![1, 70_000], vec![]]);
    assert!(ule.words().get(0).unwrap().iter().eq(["x", "yz"]));
    let indexes: Vec<Option<u32>> = ule.indexes().iter().map(|i| i.get().and_then(|m| m.get_copied("k"))).collect();
    assert_eq!(indexes, [None, Some(4)]);
}

#[make_ule(PointULE)]
#[tessom::derive(Debug)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Point {
    pub x: u16,
    pub y: u16,
}

/// Borrowed lists of ULE values written by their name: the stored slice is
/// lent back, as for `&'a [u8]`, so the companion orders and prints through
/// the struct.
#[make_varule(TrackULE)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Track<'a> {
    pub id: u8,
    pub points: &'a [PointULE],
    pub cow_points: Cow<'a, [PointULE]>,
    pub maybe_points: Option<&'a [PointULE]>,
}

#[test]
fn borrowed_lists_of_named_ule_values_are_rebuilt_by_borrowing() {
    let points = [Point { x: 1, y: 2 }, Point { x: 3, y: 4 }].map(Point::to_unaligned);
    let tracks = [
        Track { id: 1, points: &points, cow_points: Cow::Borrowed(&points[1..]), maybe_points: Some(&points[..1]) },
        Track { id: 0, points: &[], cow_points: Cow::Borrowed(&[]), maybe_points: None },
    ];
    for track in &tracks {
        let stored = encode_varule_to_box::<_, TrackULE>(track);
        let ule = TrackULE::parse_bytes(stored.as_bytes()).unwrap();
        let back = Track::from(ule);
        assert_eq!(&back, track);
        assert!(matches!(back.cow_points, Cow::Borrowed(_)));
        let range = stored.as_bytes().as_ptr_range();
        assert!(back.points.is_empty() || range.contains(&back.points.as_ptr().cast()));
        assert_eq!(format!("{ule:?}"), format!("{track:?}"));
    }
    let stored = tracks.each_ref().map(encode_varule_to_box::<_, TrackULE>);
    assert_eq!(stored[0].cmp(&stored[1]), tracks[0].cmp(&tracks[1]));
}

/// A tree: each node lists nodes of its own kind.
#[make_varule(NodeULE)]
#[tessom::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Node {
    pub name: String,
    pub kids: Vec<Node>,
}

/// The same with the list alone as the tail.
#[make_varule(BranchULE)]
#[tessom::skip_derive(Ord)]
pub struct Branch {
    pub kids: Vec<Branch>,
}

#[test]
fn a_struct_lists_its_own_kind_and_nesting_stays_bounded() {
    let leaf = |name: &str| Node { name: name.into(), kids: vec![] };
    let tree = Node { name: "root".into(), kids: vec![leaf("a"), Node { name: "b".into(), kids: vec![leaf("c")] }] };
    let stored = encode_varule_to_box::<_, NodeULE>(&tree);
    let root = NodeULE::parse_bytes(stored.as_bytes()).unwrap();
    let b = root.kids().get(1).unwrap();
    assert_eq!((root.name(), b.name(), b.kids().get(0).unwrap().name()), ("root", "b", "c"));

    // A chain of branches, each the only kid of the one before: a parent is
    // a count of 1, its kid's end, then the kid; a leaf lists nothing.
    fn chain(levels: usize) -> Vec<u8> {
        let mut bytes = Vec::new();
        for _ in 1..levels {
            let mut parent = vec![1, 0];
            parent.extend((bytes.len() as u16).to_le_bytes());
            parent.extend(bytes);
            bytes = parent;
        }
        bytes
    }
    assert!(BranchULE::parse_bytes(&chain(50)).is_ok());
    let error = BranchULE::parse_bytes(&chain(300)).err().unwrap();
    assert!(matches!(error, tessom::ule::UleError::TooDeep { .. }), "{error}");
}

/// A value nested past the reader's limit is written as it is (the reader
/// refuses it with `TooDeep`): debug builds do not take that for a wrong
/// encoding, in any of the ways a value is stored.
#[test]
fn a_tree_deeper_than_the_limit_encodes_in_every_build() {
    let mut deep = Branch { kids: vec![] };
    for _ in 1..300 {
        deep = Branch { kids: vec![deep] };
    }
    let boxed = encode_varule_to_box::<_, BranchULE>(&deep);
    let error = BranchULE::parse_bytes(boxed.as_bytes()).err().unwrap();
    assert!(matches!(error, tessom::ule::UleError::TooDeep { .. }), "{error}");
    let mut out = Vec::new();
    tessom::ule::encode_varule_append::<_, BranchULE>(&deep, &mut out);
    assert_eq!(out, boxed.as_bytes());
    let mut pushed = tessom::VarTessom::<BranchULE>::new();
    pushed.push(&deep);
    pushed.insert(0, &deep);
    let mut built = tessom::VarTessomBuilder::<BranchULE>::new();
    built.push(&deep);
    assert_eq!(built.finish().as_bytes()[4..], pushed.as_bytes()[6 + boxed.as_bytes().len()..]);
}

/// Lists of optional records, owned and borrowed: each value is the
/// record's companion behind a tag.
#[make_varule(GapsULE)]
#[tessom::skip_derive(Ord)]
pub struct Gaps<'a> {
    pub stops: Vec<Option<Stop<'a>>>,
    pub cities: &'a [Option<City>],
    pub id: u8,
}

#[test]
fn lists_of_optional_records_are_read_in_place() {
    let cities = [Some(city("Oslo", &["Christiania"])), None];
    let gaps = Gaps { stops: vec![None, Some(Stop { minute: 4, name: "Torg".into() })], cities: &cities, id: 9 };
    let stored = encode_varule_to_box::<_, GapsULE>(&gaps);
    let view = GapsULE::parse_bytes(stored.as_bytes()).unwrap();
    let stops: &VarTessomSlice<OptionVarULE<StopULE>> = view.stops();
    assert!(stops.get(0).unwrap().get().is_none());
    assert_eq!(Stop::from(stops.get(1).unwrap().get().unwrap()), Stop { minute: 4, name: "Torg".into() });
    assert_eq!(view.cities().get(0).unwrap().get().unwrap().name(), "Oslo");
    assert!(view.cities().get(1).unwrap().get().is_none());
    // A tag other than 0 or 1 in front of a value is refused by the outer parse.
    let tag = stops.get(1).unwrap().as_bytes().as_ptr() as usize - stored.as_bytes().as_ptr() as usize;
    let mut bytes = stored.as_bytes().to_vec();
    assert_eq!(bytes[tag], 1);
    bytes[tag] = 2;
    assert!(GapsULE::parse_bytes(&bytes).is_err());
}

/// Trees written with `Self`, and through the runtime's borrowing
/// containers of the struct's own companion.
#[make_varule(SelfTreeULE)]
#[tessom::skip_derive(Ord)]
pub struct SelfTree<'a> {
    pub name: Cow<'a, str>,
    pub kids: Vec<Self>,
    pub spare: Option<Box<[Self]>>,
}

#[make_varule(DirULE)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Dir<'a> {
    pub size: u32,
    pub name: Cow<'a, str>,
    pub children: TessomMap<'a, str, DirULE>,
}

#[make_varule(ShelfULE)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Shelf<'a> {
    pub label: Cow<'a, str>,
    pub below: VarTessom<'a, ShelfULE>,
}

#[test]
fn trees_through_self_a_map_or_a_var_tessom_of_their_own_companion() {
    let leaf = |name: &'static str| SelfTree { name: name.into(), kids: vec![], spare: None };
    let tree = SelfTree { name: "root".into(), kids: vec![leaf("a")], spare: Some(vec![leaf("b")].into()) };
    let stored = encode_varule_to_box::<_, SelfTreeULE>(&tree);
    let root = SelfTreeULE::parse_bytes(stored.as_bytes()).unwrap();
    assert_eq!(root.kids().get(0).unwrap().name(), "a");
    assert_eq!(root.spare().unwrap().get(0).unwrap().name(), "b");

    let file = |size: u32, name: &'static str| Dir { size, name: name.into(), children: TessomMap::new() };
    let docs = encode_varule_to_box::<_, DirULE>(&file(3, "notes.txt"));
    let root = Dir {
        size: 0,
        name: "/".into(),
        children: [("docs", &*docs)].into_iter().collect(),
    };
    let stored = encode_varule_to_box::<_, DirULE>(&root);
    let view = DirULE::parse_bytes(stored.as_bytes()).unwrap();
    let back = Dir::from(view);
    assert_eq!(back, root);
    assert!(matches!(back.name, Cow::Borrowed("/")));
    assert_eq!(Dir::from(back.children.get("docs").unwrap()), file(3, "notes.txt"));
    assert_eq!(encode_varule_to_box::<_, DirULE>(&back).as_bytes(), stored.as_bytes());

    let top = encode_varule_to_box::<_, ShelfULE>(&Shelf { label: "top".into(), below: VarTessom::new() });
    let shelf = Shelf { label: "case".into(), below: VarTessom::from(&[&*top][..]) };
    let stored = encode_varule_to_box::<_, ShelfULE>(&shelf);
    let back = Shelf::from(ShelfULE::parse_bytes(stored.as_bytes()).unwrap());
    assert_eq!(back, shelf);
    assert_eq!(back.below.get(0).unwrap().label(), "top");
}

/// A struct made wider takes its lists with it: each list's own index is
/// the struct's format.
#[make_varule(WideListsULE)]
#[tessom::format(tessom::vecs::Index32)]
#[tessom::skip_derive(Ord)]
pub struct WideLists {
    pub id: u8,
    pub names: Vec<String>,
    pub nested: Option<Vec<Vec<u8>>>,
    pub cities: Vec<City>,
}

#[test]
fn lists_take_the_struct_s_index_format() {
    let long = "x".repeat(1000);
    let wide = WideLists {
        id: 1,
        names: vec![long.clone(); 70],
        nested: Some(vec![vec![7; 70_000]]),
        cities: vec![city(&long, &[]); 70],
    };
    let stored = encode_varule_to_box::<_, WideListsULE>(&wide);
    let view = WideListsULE::parse_bytes(stored.as_bytes()).unwrap();
    let names: &VarTessomSlice<str, tessom::vecs::Index32> = view.names();
    assert_eq!((names.len(), names.get(69)), (70, Some(&*long)));
    assert_eq!(view.nested().unwrap().get(0).unwrap().len(), 70_000);
    assert_eq!(view.cities().get(69).unwrap().name(), long);
    let layout = <WideListsULE as VarULE>::LAYOUT;
    assert!(layout.contains("names: VarTessom<str, Index32>"), "{layout}");
    // Without the attribute a list holds 64 KiB, and says how to widen it.
    let narrow = Lists { names: vec![long; 70], ..lists() };
    let error = tessom::ule::try_encode_varule_to_box::<_, ListsULE>(&narrow).err().unwrap();
    assert!(error.to_string().contains("#[tessom::format(tessom::vecs::Index32)]"), "{error}");
}

/// A refused byte deep inside a value is named by its whole path, from the
/// outermost field to the innermost, every field and element on the way.
#[test]
fn a_nested_error_names_its_path_outermost_first() {
    use tessom::ule::{FieldAt, PathStep};
    let stored = encode_varule_to_box::<_, AtlasULE>(&atlas());
    let mut bytes = stored.as_bytes().to_vec();
    let torg = bytes.windows(4).position(|w| w == b"Torg").unwrap();
    bytes[torg] = 0xFF;
    let error = AtlasULE::parse_bytes(&bytes).err().unwrap();
    assert_eq!(
        error.to_string(),
        "bytes do not form a valid str (field `stops` of AtlasULE; field `values` of TessomMap<u16, StopULE, Index16>; \
         element 1 of VarTessomSlice<StopULE>; field `name` of StopULE)"
    );
    assert_eq!((error.field().unwrap().field, error.element().unwrap().index), ("stops", 1));

    // A long path: the message leaves its middle out, `path()` has it all.
    let mut node = Node { name: "BAD!".into(), kids: vec![] };
    for _ in 1..8 {
        node = Node { name: "ok".into(), kids: vec![node] };
    }
    let mut bytes = encode_varule_to_box::<_, NodeULE>(&node).as_bytes().to_vec();
    let bad = bytes.windows(4).position(|w| w == b"BAD!").unwrap();
    bytes[bad] = 0xFF;
    let error = NodeULE::parse_bytes(&bytes).err().unwrap();
    let path = error.path();
    assert_eq!((path.len(), path.iter().len()), (15, 15));
    let field = |field| PathStep::Field(FieldAt { ty: tessom::ule::TypeName::of::<NodeULE>(), field });
    assert_eq!((path.iter().next(), path.iter().next_back()), (Some(&field("kids")), Some(&field("name"))));
    assert_eq!(
        error.to_string(),
        "bytes do not form a valid str (field `kids` of NodeULE; element 0 of VarTessomSlice<NodeULE>; \
         field `kids` of NodeULE; …; field `kids` of NodeULE; element 0 of VarTessomSlice<NodeULE>; \
         field `name` of NodeULE)"
    );
}

/// Maps as fields: validated with the rest of the value, looked up in place.
#[make_varule(AtlasULE)]
#[tessom::derive(Debug, Hash)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Atlas<'a> {
    pub version: u8,
    pub ids: TessomMap<'a, str, u32>,
    pub stops: TessomMap<'a, u16, StopULE, Index16>,
    pub note: Option<&'a str>,
}

/// A map alone is the tail itself.
#[make_varule(AliasesULE)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Aliases<'a>(TessomMap<'a, str, str>);

fn atlas<'a>() -> Atlas<'a> {
    let stops = [Stop { minute: 5, name: "Torg".into() }, Stop { minute: 1, name: "".into() }];
    Atlas {
        version: 2,
        ids: [("Oslo", 3), ("Bergen", 1), ("Å", 9)].into_iter().collect(),
        stops: [(30u16, &stops[0]), (4, &stops[1])].into_iter().collect(),
        note: Some("n"),
    }
}

#[test]
fn a_map_field_is_looked_up_in_place_and_rebuilt_by_borrowing() {
    let value = atlas();
    let stored = encode_varule_to_box::<_, AtlasULE>(&value);
    let ule = AtlasULE::parse_bytes(stored.as_bytes()).unwrap();
    let ids: &TessomMapSlice<str, u32> = ule.ids();
    assert_eq!(ids.len(), 3);
    assert_eq!(ids.get_copied("Bergen"), Some(1));
    assert!(ids.contains_key("Å") && !ids.contains_key("Trondheim"));
    assert_eq!(ids.keys().collect::<Vec<_>>(), ["Bergen", "Oslo", "Å"]);
    let stop: &StopULE = ule.stops().get(&4).unwrap();
    assert_eq!(Stop::from(stop), Stop { minute: 1, name: "".into() });
    assert_eq!(ule.stops().values().count(), 2);
    assert_eq!(ule.stops().iter().map(|(k, _)| u16::from_unaligned(*k)).collect::<Vec<_>>(), [4, 30]);

    let back = Atlas::from(ule);
    assert_eq!(back, value);
    // The keys are read where they are stored.
    let first = back.ids.keys().next().unwrap();
    assert!(stored.as_bytes().as_ptr_range().contains(&first.as_ptr()));
    assert_eq!(format!("{ule:?}"), format!("{value:?}"));
    assert_eq!(encode_varule_to_box::<_, AtlasULE>(&back).as_bytes(), stored.as_bytes());

    let empty = Atlas { version: 0, ids: TessomMap::new(), stops: TessomMap::new(), note: None };
    let stored_empty = encode_varule_to_box::<_, AtlasULE>(&empty);
    assert!(AtlasULE::parse_bytes(stored_empty.as_bytes()).unwrap().ids().is_empty());
    assert_eq!(empty.cmp(&value), stored_empty.cmp(&stored));

    // A map alone: the tail is the map's own byte form.
    let aliases = Aliases([("NYC", "New York"), ("LA", "Los Angeles")].into_iter().collect());
    let stored = encode_varule_to_box::<_, AliasesULE>(&aliases);
    assert_eq!(stored.as_bytes(), aliases.0.to_bytes());
    assert_eq!(stored.0.get("NYC"), Some("New York"));
    assert_eq!(Aliases::from(&*stored), aliases);
}

#[test]
fn a_corrupted_inner_map_is_refused_by_the_outer_parse() {
    // The single-field map: its own bytes are the whole value.
    let map: TessomMap<'_, str, str> = [("a", "x"), ("b", "y")].into_iter().collect();
    let bytes = map.to_bytes();
    assert!(AliasesULE::parse_bytes(&bytes).is_ok());
    let keys_len = u64::from_le_bytes(bytes[..8].try_into().unwrap()) as usize;
    let key_data = 8 + keys_len - 2;
    let damaged = |at: usize, byte: u8| {
        let mut copy = bytes.clone();
        copy[at] = byte;
        copy
    };
    let cases = [
        ("keys out of order", damaged(key_data, b'b')),
        ("a key that is not UTF-8", damaged(key_data + 1, 0xFF)),
        ("a header past the end", damaged(0, 0xFF)),
        ("fewer values than keys", bytes[..bytes.len() - 5].to_vec()),
    ];
    for (what, bytes) in &cases {
        assert!(AliasesULE::parse_bytes(bytes).is_err(), "{what}");
        assert!(TessomMap::<str, str>::try_from_bytes(bytes).is_err(), "{what}");
    }
    // Inside a tail of several fields.
    let stored = encode_varule_to_box::<_, AtlasULE>(&atlas());
    let at = stored.as_bytes().windows(6).position(|w| w == b"Bergen").unwrap();
    let mut bytes = stored.as_bytes().to_vec();
    bytes[at] = b'Z'; // now after "Oslo"
    let error = AtlasULE::parse_bytes(&bytes).unwrap_err();
    assert!(error.to_string().contains("TessomMap"), "{error}");
}

/// Whatever damaged bytes the companions accept is what encoding the value
/// read from them writes: optional values, nested options, byte lists,
/// containers, a companion and maps, each with one form per value.
#[test]
fn damaged_bytes_accepted_are_the_encoding_of_what_they_hold() {
    /// One, two or three bytes flipped, replaced, dropped or added.
    fn damaged(good: &[u8], seed: &mut u64) -> Vec<u8> {
        let mut next = || {
            *seed ^= *seed << 13;
            *seed ^= *seed >> 7;
            *seed ^= *seed << 17;
            *seed
        };
        let mut bytes = good.to_vec();
        for _ in 0..1 + next() % 3 {
            let at = (next() as usize) % (bytes.len() + 1);
            match (next() % 4, at < bytes.len()) {
                (0, true) => bytes[at] ^= 1 << (next() % 8),
                (1, true) => bytes[at] = next() as u8,
                (2, true) => drop(bytes.remove(at)),
                _ => bytes.insert(at, next() as u8),
            }
        }
        bytes
    }
    macro_rules! check {
        ($name:ident, $ule:ty, $value:expr) => {{
            let good = encode_varule_to_box::<_, $ule>(&$value).as_bytes().to_vec();
            let (mut seed, mut accepted) = (0x9E37_79B9_7F4A_7C15u64, 0);
            for _ in 0..20_000 {
                let bytes = damaged(&good, &mut seed);
                if let Ok(read) = <$ule>::parse_bytes(&bytes) {
                    accepted += 1;
                    assert_eq!(encode_varule_to_box::<_, $ule>(&$name::from(read)).as_bytes(), bytes);
                }
            }
            assert!(accepted > 0, "no damaged copy was accepted: the check checked nothing");
        }};
    }
    check!(Maybe, MaybeULE, maybes()[2]);
    check!(Atlas, AtlasULE, atlas());
}

/// Owning fields have no zero-copy rebuild: the companion prints the
/// fields it reads in place, as the struct's derived `Debug` prints them.
#[make_varule(PackageULE)]
#[tessom::derive(Debug)]
#[tessom::skip_derive(Ord)]
#[derive(Debug)]
pub struct Package {
    pub name: String,
    pub version: u32,
    pub depends: Vec<String>,
    pub homepage: Option<String>,
    #[cfg(test)]
    pub stable: bool,
    #[cfg(any())]
    pub hidden: u8,
}

/// Borrowing and owning fields together, lists of records and a map.
#[make_varule(ReleaseULE)]
#[tessom::derive(Debug)]
#[tessom::skip_derive(Ord)]
#[derive(Debug)]
pub struct Release<'a> {
    pub tag: &'a str,
    pub parts: Vec<Inner<'a>>,
    pub sizes: TessomMap<'a, str, u32>,
    pub notes: Vec<String>,
    pub size: Option<u64>,
}

#[make_varule(PairULE)]
#[tessom::derive(Debug)]
#[tessom::skip_derive(Ord)]
#[derive(Debug)]
pub struct Pair(u16, String, Option<Vec<String>>);

#[make_varule(NoteULE)]
#[tessom::derive(Debug)]
#[tessom::skip_derive(Ord)]
#[derive(Debug)]
pub struct Note {
    pub id: u8,
    pub text: String,
}

#[make_varule(LabelULE)]
#[tessom::derive(Debug)]
#[tessom::skip_derive(Ord)]
#[derive(Debug)]
pub struct Label(char, Option<String>);

#[test]
fn a_companion_without_a_rebuild_prints_as_its_struct() {
    fn prints_alike<T: std::fmt::Debug, U: std::fmt::Debug + ?Sized>(value: &T, stored: &U) {
        assert_eq!(format!("{stored:?}"), format!("{value:?}"));
        assert_eq!(format!("{stored:#?}"), format!("{value:#?}"));
    }
    let package = |homepage: Option<&str>| Package {
        name: "tessom".into(),
        version: 3,
        depends: vec!["core".into(), "alloc".into()],
        homepage: homepage.map(Into::into),
        stable: true,
    };
    for homepage in [None, Some(""), Some("https://example.org")] {
        let value = package(homepage);
        prints_alike(&value, &*encode_varule_to_box(&value));
    }
    let sizes: TessomMap<'_, str, u32> = [("lib", 10), ("doc", 2)].into_iter().collect();
    let release = Release {
        tag: "v1",
        parts: vec![inner("a"), inner("b\"c")],
        sizes,
        notes: vec![],
        size: Some(12),
    };
    prints_alike(&release, &*encode_varule_to_box(&release));
    for pair in [Pair(1, "x".into(), None), Pair(2, String::new(), Some(vec!["y".into()]))] {
        prints_alike(&pair, &*encode_varule_to_box(&pair));
    }
    let note = Note { id: 1, text: "tab\t".into() };
    prints_alike(&note, &*encode_varule_to_box(&note));
    for label in [Label('a', None), Label('é', Some("accent".into()))] {
        prints_alike(&label, &*encode_varule_to_box(&label));
    }

    // What printing is for: assertions on stored values.
    let (a, b) = (encode_varule_to_box(&package(None)), encode_varule_to_box(&package(Some("x"))));
    assert_eq!(a, encode_varule_to_box(&package(None)));
    let refused = std::panic::catch_unwind(|| assert_eq!(a, b)).unwrap_err();
    assert!(refused.downcast_ref::<String>().unwrap().contains("homepage: Some(\"x\")"));
}
