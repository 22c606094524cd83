//! The byte layouts are a storage format: files written by one release are
//! read by every later one. Each case below was encoded once and its bytes
//! written here; the encoders (the runtime's and the ones the macros emit)
//! must keep producing exactly these bytes, and the validators must keep
//! accepting them and reading back the same values. Never regenerate the
//! table to make a change pass: a changed byte is a broken file format.
#![deny(warnings)]

use std::borrow::Cow;
use std::fmt::Debug;

use tessom::ule::{encode_varule_to_box, EncodeAsVarULE, VarULE};
use tessom::vecs::{Index16, Index32, Index8};
use tessom::{Tessom, TessomSlice, VarTessom, VarTessomCow, VarTessomSlice};
use tessom_derive::make_varule;

/// The record the runtime's speed is measured on.
#[make_varule(RecordULE)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Record<'a> {
    id: u32,
    grade: char,
    name: Cow<'a, str>,
    tags: VarTessom<'a, str>,
}

/// One unsized field: the tail is the field's own type, no index.
#[make_varule(LabelULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Label<'a> {
    code: u16,
    text: &'a str,
}

/// Three unsized fields of different kinds behind a one-byte index, an
/// unsized field first.
#[make_varule(PackedULE)]
#[tessom::format(tessom::vecs::Index8)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Packed<'a> {
    raw: &'a [u8],
    flag: bool,
    numbers: Tessom<'a, u16>,
    nested: VarTessom<'a, VarTessomSlice<str>>,
}

fn hex(bytes: &[u8]) -> String {
    bytes.iter().map(|b| format!("{b:02x}")).collect()
}

fn unhex(text: &str) -> Vec<u8> {
    assert!(text.len() % 2 == 0, "odd hex: {text}");
    (0..text.len())
        .step_by(2)
        .map(|i| u8::from_str_radix(&text[i..i + 2], 16).unwrap())
        .collect()
}

/// Encodes `value` as `T` and compares with the recorded bytes, then reads
/// the recorded bytes back and hands the view to `read`, which checks it.
fn check<T, S>(name: &str, value: &S, read: impl FnOnce(&T))
where
    T: VarULE + ?Sized,
    S: EncodeAsVarULE<T> + ?Sized,
{
    let expected = unhex(
        CORPUS
            .iter()
            .find(|(case, _)| *case == name)
            .unwrap_or_else(|| panic!("no recorded bytes for {name}"))
            .1,
    );
    let encoded = encode_varule_to_box::<S, T>(value);
    assert_eq!(hex(encoded.as_bytes()), hex(&expected), "{name}: encoding changed");
    assert_eq!(value.encode_var_ule_len(), expected.len(), "{name}: length changed");
    let view = T::parse_bytes(&expected).unwrap_or_else(|e| panic!("{name}: refused: {e}"));
    read(view);
}

fn check_list<T, A>(name: &str, values: &[A], expected: &[&T])
where
    T: VarULE + ?Sized + PartialEq + Debug,
    A: EncodeAsVarULE<T>,
{
    check::<VarTessomSlice<T, Index16>, _>(name, values, |view| {
        assert_eq!(view.iter().collect::<Vec<_>>(), expected, "{name}");
    });
}

fn record<'a>(id: u32, grade: char, name: &'a str, tags: &[&str]) -> Record<'a> {
    Record { id, grade, name: Cow::Borrowed(name), tags: VarTessom::from(tags) }
}

fn records() -> Vec<Record<'static>> {
    vec![
        record(0, 'A', "", &[]),
        record(7, 'é', "Ada Lovelace, Analytical Engine Works", &["math", "a", "🦀"]),
        record(u32::MAX, '\u{10FFFF}', "中文名字", &[""]),
    ]
}

#[test]
fn runtime_containers_keep_their_layout() {
    check_list::<str, _>("strings", &["", "a", "é中🦀", "ab"], &["", "a", "é中🦀", "ab"]);
    check_list::<str, &str>("no strings", &[], &[]);
    check_list::<[u8], _>("byte strings", &[&[1u8, 2][..], &[], &[255]], &[&[1, 2], &[], &[255]]);
    check::<VarTessomSlice<str, Index8>, _>("strings, one-byte index", &["xy", "z"][..], |view| {
        assert_eq!(view.iter().collect::<Vec<_>>(), ["xy", "z"]);
    });
    check::<VarTessomSlice<str, Index32>, _>("strings, four-byte index", &["xy", "", "z"][..], |view| {
        assert_eq!(view.iter().collect::<Vec<_>>(), ["xy", "", "z"]);
    });
    let numbers = [Tessom::from(&[1u16, 0xABCD][..]), Tessom::from(&[][..])];
    check::<VarTessomSlice<TessomSlice<u16>>, _>("lists of u16", &numbers[..], |view| {
        let lists: Vec<Vec<u16>> = view.iter().map(|list| list.iter().collect()).collect();
        assert_eq!(lists, [vec![1, 0xABCD], vec![]]);
    });
    let inner = [VarTessom::<str>::from(&["a", "bc"][..]), VarTessom::new()];
    check::<VarTessomSlice<VarTessomSlice<str>>, _>("nested strings", &inner[..], |view| {
        let lists: Vec<Vec<&str>> = view.iter().map(|list| list.iter().collect()).collect();
        assert_eq!(lists, [vec!["a", "bc"], vec![]]);
    });
    check::<str, _>("one string", &VarTessomCow::<str>::new_borrowed("naïve"), |view| {
        assert_eq!(view, "naïve");
    });
}

#[test]
fn emitted_encoders_keep_their_layout() {
    for (i, value) in records().iter().enumerate() {
        check::<RecordULE, _>(&format!("record {i}"), value, |view| {
            assert_eq!(&Record::from(view), value);
        });
    }
    let label = Label { code: 0x1234, text: "label" };
    check::<LabelULE, _>("label", &label, |view| assert_eq!(Label::from(view), label));

    let nested = VarTessom::from(&[VarTessom::<str>::from(&["x"][..]), VarTessom::from(&["", "yz"][..])][..]);
    let packed = Packed { raw: &[9, 8], flag: true, numbers: Tessom::from(&[513u16][..]), nested };
    check::<PackedULE, _>("packed", &packed, |view| assert_eq!(Packed::from(view), packed));
}

#[test]
fn a_set_of_records_keeps_its_layout() {
    let records = records();
    check::<VarTessomSlice<RecordULE, Index32>, _>("records", &records[..], |view| {
        let back: Vec<Record<'_>> = view.iter().map(Record::from).collect();
        assert_eq!(back, records);
    });
}

/// Recorded from the encoders as they were when the layouts were fixed.
#[rustfmt::skip]
const CORPUS: &[(&str, &str)] = &[
    ("records", "030000000d000000500000006d0000000000000041000002000000000007000000e90000020025003600416461204c6f76656c6163652c20416e616c79746963616c20456e67696e6520576f726b7303000400050009006d61746861f09fa680ffffffffffff1002000c001000e4b8ade69687e5908de5ad9701000000"),
    ("record 0", "00000000410000020000000000"),
    ("record 1", "07000000e90000020025003600416461204c6f76656c6163652c20416e616c79746963616c20456e67696e6520576f726b7303000400050009006d61746861f09fa680"),
    ("record 2", "ffffffffffff1002000c001000e4b8ade69687e5908de5ad9701000000"),
    ("label", "34126c6162656c"),
    ("packed", "010302041709080102020005000d000100010078020000000200797a"),
    ("strings", "0400000001000a000c0061c3a9e4b8adf09fa6806162"),
    ("no strings", ""),
    ("byte strings", "03000200020003000102ff"),
    ("strings, one-byte index", "02020378797a"),
    ("strings, four-byte index", "0300000002000000020000000300000078797a"),
    ("lists of u16", "0200040004000100cdab"),
    ("nested strings", "020009000900020001000300616263"),
    ("one string", "6e61c3af7665"),
];
