//! Stored files outlive the program that wrote them. Every form the runtime
//! and the macros store has a sample file in tests/samples/, written once by
//! an earlier build of this crate; each test reads the samples back with
//! today's code and compares the values, and encodes the same values again
//! and compares the bytes. A failure names the sample and says whether
//! today's code refuses it, reads another value from it, or writes other
//! bytes: each means that files written before no longer read the same.
//!
//! Each sample's layout fingerprint is recorded too, in
//! tests/samples/fingerprints.txt with the description it had: a change
//! that gives a stored type another fingerprint fails, naming the sample and
//! both descriptions, since stamped files written before would be refused.
//!
//! A new form gets its sample by running the tests once with
//! `TESSOM_WRITE_SAMPLES=1`, which writes the samples that are missing and
//! never touches one that exists. Never delete or rewrite a sample to make a
//! change pass: its bytes are what users' files hold.
#![deny(warnings)]

use std::borrow::Cow;
use std::fmt::Debug;
use std::io::Write;
use std::num::{NonZeroI128, NonZeroI32, NonZeroU16, NonZeroU8};
use std::path::PathBuf;
use std::sync::Mutex;

use tessom::layout::{read_stamped, write_stamped, Layout, StampOptions};

use tessom::ule::{
    encode_varule_to_box, AsULE, CharULE, EncodeAsVarULE, MultiFieldsULE, RawBytesULE, VarULE, ULE,
};
use tessom::vecs::{Index16, Index32, Index8};
use tessom::{Tessom, TessomMap, TessomSlice, VarTessom, VarTessomCow, VarTessomSlice};
use tessom_derive::{make_ule, make_varule, VarULE as DeriveVarULE, ULE as DeriveULE};

fn sample_path(name: &str) -> PathBuf {
    PathBuf::from(env!("CARGO_MANIFEST_DIR"))
        .join("tests/samples")
        .join(format!("{}.bin", name.replace(' ', "-")))
}

/// The committed bytes of sample `name`; with `TESSOM_WRITE_SAMPLES` set, a
/// sample that is missing is first written from `today`.
fn committed(name: &str, today: &[u8]) -> Vec<u8> {
    let path = sample_path(name);
    if !path.exists() && std::env::var_os("TESSOM_WRITE_SAMPLES").is_some() {
        std::fs::write(&path, today).unwrap_or_else(|e| panic!("{}: {e}", path.display()));
    }
    std::fs::read(&path).unwrap_or_else(|e| {
        panic!(
            "{}: {e}; a new form's sample is written by running the tests once with \
             TESSOM_WRITE_SAMPLES=1",
            path.display()
        )
    })
}

/// Today's fingerprint of the type stored in sample `name` against the one
/// recorded, `name<TAB>fingerprint<TAB>description` per line; with
/// `TESSOM_WRITE_SAMPLES` set, a sample without one gets today's.
fn same_fingerprint<L: Layout + ?Sized>(name: &str) {
    static FILE: Mutex<()> = Mutex::new(());
    let _file = FILE.lock().unwrap_or_else(|poisoned| poisoned.into_inner());
    let path = PathBuf::from(env!("CARGO_MANIFEST_DIR")).join("tests/samples/fingerprints.txt");
    let recorded = std::fs::read_to_string(&path).unwrap_or_default();
    let found = recorded.lines().find_map(|line| {
        let mut parts = line.splitn(3, '\t');
        (parts.next() == Some(name))
            .then(|| (parts.next().unwrap_or(""), parts.next().unwrap_or("")))
    });
    let today = format!("{:#018x}", L::FINGERPRINT);
    match found {
        Some((fingerprint, layout)) => assert!(
            fingerprint == today,
            "sample {name}: the fingerprint changed from {fingerprint} to {today}, so files stamped \
             before are refused: the layout was\n  {layout}\nand is now\n  {}",
            L::LAYOUT
        ),
        None if std::env::var_os("TESSOM_WRITE_SAMPLES").is_some() => {
            let mut file = std::fs::OpenOptions::new().append(true).create(true).open(&path).unwrap();
            writeln!(file, "{name}\t{today}\t{}", L::LAYOUT).unwrap();
        }
        None => panic!(
            "sample {name} has no fingerprint in {}; it is recorded by running the tests once with \
             TESSOM_WRITE_SAMPLES=1",
            path.display()
        ),
    }
}

/// The copies of a sample that a reader must judge as this crate does: each
/// byte changed five ways, the last byte cut off and a zero byte added.
fn changed_copies(bytes: &[u8]) -> Vec<Vec<u8>> {
    let mut copies = Vec::new();
    for (at, &byte) in bytes.iter().enumerate() {
        for changed in [byte ^ 0x01, byte.wrapping_add(1), byte ^ 0x80, 0x00, 0xFF] {
            let mut copy = bytes.to_vec();
            copy[at] = changed;
            copies.push(copy);
        }
    }
    if let Some((_, cut)) = bytes.split_last() {
        copies.push(cut.to_vec());
    }
    copies.push([bytes, &[0]].concat());
    copies
}

/// With `TESSOM_SAMPLE_VERDICTS=FILE`, appends `name<TAB>verdicts` to FILE:
/// a `1` for each of the [`changed_copies`] of sample `name` that today's
/// code accepts, a `0` for each it refuses. scripts/test has the reader in
/// Python judge the same copies, which tells whether docs/format.md says
/// exactly what is refused.
fn record_verdicts(name: &str, stored: &[u8], accepts: impl Fn(&[u8]) -> bool) {
    static FILE: Mutex<()> = Mutex::new(());
    let Some(path) = std::env::var_os("TESSOM_SAMPLE_VERDICTS") else {
        return;
    };
    let verdicts: String = changed_copies(stored)
        .iter()
        .map(|copy| if accepts(copy) { '1' } else { '0' })
        .collect();
    let _file = FILE.lock().unwrap_or_else(|poisoned| poisoned.into_inner());
    let mut file = std::fs::OpenOptions::new()
        .append(true)
        .create(true)
        .open(path)
        .unwrap();
    writeln!(file, "{name}\t{verdicts}").unwrap();
}

/// Reads sample `name` as a `T`, hands the view to `check` (which compares
/// it with the value the sample was written from), compares the bytes
/// today's code writes for `today` and the fingerprint of `L`, the type
/// whose layout the sample holds (`T` itself, or the `TessomSlice` of a
/// fixed-size type stored as `[T::ULE]`).
fn sample<T: VarULE + ?Sized, L: Layout + ?Sized>(
    name: &str,
    today: &[u8],
    check: impl FnOnce(&T),
) {
    same_fingerprint::<L>(name);
    let stored = committed(name, today);
    record_verdicts(name, &stored, |bytes| T::parse_bytes(bytes).is_ok());
    match T::parse_bytes(&stored) {
        Ok(view) => check(view),
        Err(error) => panic!(
            "sample {name}: the layout changed: today's code refuses the bytes written before ({error})"
        ),
    }
    assert!(
        stored == today,
        "sample {name}: the layout changed: today's code writes\n  {}\nwhere the sample holds\n  {}",
        hex(today),
        hex(&stored)
    );
}

/// A sample of values of a fixed-size type, back to back.
fn fixed<T: AsULE + PartialEq + Debug + 'static>(name: &str, values: &[T]) {
    let forms: Vec<T::ULE> = values.iter().map(|v| v.to_unaligned()).collect();
    sample::<[T::ULE], TessomSlice<T>>(name, T::ULE::slice_as_bytes(&forms), |view| {
        let back: Vec<T> = view.iter().map(|&form| T::from_unaligned(form)).collect();
        assert_eq!(
            back, values,
            "sample {name}: the layout changed: it reads other values"
        );
    });
}

/// A sample of one value of a variable-size type, written from `value`.
fn var<T, S>(name: &str, value: &S, check: impl FnOnce(&T))
where
    T: VarULE + Layout + ?Sized,
    S: EncodeAsVarULE<T> + ?Sized,
{
    sample::<T, T>(name, encode_varule_to_box::<S, T>(value).as_bytes(), check);
}

/// The values a sample reads back must be the ones it was written from.
fn same<A: PartialEq<B> + Debug + ?Sized, B: Debug + ?Sized>(name: &str, read: &A, written: &B) {
    assert!(
        read == written,
        "sample {name}: the layout changed: it reads {read:?}, was written from {written:?}"
    );
}

fn hex(bytes: &[u8]) -> String {
    bytes.iter().map(|b| format!("{b:02x}")).collect()
}

#[test]
fn integers_bool_and_char() {
    fixed("u8", &[0u8, 0x7F, 0xFF]);
    fixed("i8", &[i8::MIN, -1, 0, i8::MAX]);
    fixed("bool", &[false, true]);
    fixed("u16", &[0u16, 0x0102, u16::MAX]);
    fixed("u32", &[0u32, 0x0102_0304, u32::MAX]);
    fixed("u64", &[0u64, 0x0102_0304_0506_0708, u64::MAX]);
    fixed(
        "u128",
        &[0u128, 0x0102_0304_0506_0708_090A_0B0C_0D0E_0F10, u128::MAX],
    );
    fixed("i16", &[i16::MIN, -2, 0, i16::MAX]);
    fixed("i32", &[i32::MIN, -2, 0, i32::MAX]);
    fixed("i64", &[i64::MIN, -2, 0, i64::MAX]);
    fixed("i128", &[i128::MIN, -2, 0, i128::MAX]);
    fixed("char", &['A', 'é', '€', '🦀', '\u{10FFFF}']);
    fixed("nonzero u8", &[NonZeroU8::MIN, NonZeroU8::MAX]);
    fixed(
        "nonzero u16",
        &[NonZeroU16::MIN, NonZeroU16::new(0x0100).unwrap()],
    );
    fixed(
        "nonzero i32",
        &[NonZeroI32::MIN, NonZeroI32::new(-1).unwrap()],
    );
    fixed("nonzero i128", &[NonZeroI128::MAX]);
}

#[test]
fn floats_come_back_bit_for_bit() {
    // Compared as bits: a NaN's payload and the sign of a zero are stored.
    let f32s = [
        0.0f32,
        -0.0,
        1.5,
        f32::NEG_INFINITY,
        f32::from_bits(0x7FC0_1234),
    ];
    let f64s = [
        0.0f64,
        -0.0,
        54.25,
        f64::MIN_POSITIVE,
        f64::INFINITY,
        f64::from_bits(0xFFF8_0000_0000_0042),
    ];
    let bits32: Vec<u32> = f32s.iter().map(|f| f.to_bits()).collect();
    let bits64: Vec<u64> = f64s.iter().map(|f| f.to_bits()).collect();
    let forms32: Vec<_> = f32s.iter().map(|f| f.to_unaligned()).collect();
    let forms64: Vec<_> = f64s.iter().map(|f| f.to_unaligned()).collect();
    sample::<[RawBytesULE<4>], TessomSlice<f32>>(
        "f32",
        RawBytesULE::slice_as_bytes(&forms32),
        |view| {
            let back: Vec<u32> = view
                .iter()
                .map(|&form| f32::from_unaligned(form).to_bits())
                .collect();
            same("f32", &back, &bits32);
        },
    );
    sample::<[RawBytesULE<8>], TessomSlice<f64>>(
        "f64",
        RawBytesULE::slice_as_bytes(&forms64),
        |view| {
            let back: Vec<u64> = view
                .iter()
                .map(|&form| f64::from_unaligned(form).to_bits())
                .collect();
            same("f64", &back, &bits64);
        },
    );
}

#[test]
fn options_arrays_and_tuples() {
    fixed("option u16", &[Some(0x0102u16), None, Some(0)]);
    fixed("option char", &[None, Some('é')]);
    fixed("option nonzero u16", &[None, NonZeroU16::new(7)]);
    fixed("option option u8", &[None, Some(None), Some(Some(9u8))]);
    fixed("array u16", &[[1u16, 2, 0xFFFF]]);
    fixed("array char", &[['a', '🦀'], ['\0', 'z']]);
    fixed("array of arrays", &[[[1u8, 2], [3, 4]]]);
    fixed("pair", &[(7u16, 'é'), (0, 'a')]);
    fixed("triple", &[(1u8, true, -1i16)]);
    fixed("option pair", &[Some((1u8, 0x0203u16)), None]);
}

#[test]
fn strings_slices_and_sequences() {
    var::<str, _>("str", "naïve 🦀", |view| same("str", view, "naïve 🦀"));
    var::<[u8], _>("bytes", &[0u8, 1, 0xFF][..], |view| {
        same("bytes", view, &[0u8, 1, 0xFF][..])
    });
    let numbers = Tessom::<u32>::from(&[1u32, 0x0A0B_0C0D][..]);
    var::<TessomSlice<u32>, _>("tessom u32", &numbers, |view| {
        same("tessom u32", &view.to_vec(), &vec![1u32, 0x0A0B_0C0D]);
    });

    let words = ["ab", "", "é中🦀"];
    let list = |name: &str, view: &dyn Fn() -> Vec<String>| {
        same(name, &view(), &words.map(String::from).to_vec())
    };
    var::<VarTessomSlice<str, Index8>, _>("strings index8", &words[..], |view| {
        list("strings index8", &|| {
            view.iter().map(String::from).collect()
        });
    });
    var::<VarTessomSlice<str, Index16>, _>("strings index16", &words[..], |view| {
        list("strings index16", &|| {
            view.iter().map(String::from).collect()
        });
    });
    var::<VarTessomSlice<str, Index32>, _>("strings index32", &words[..], |view| {
        list("strings index32", &|| {
            view.iter().map(String::from).collect()
        });
    });
    var::<VarTessomSlice<str>, [&str]>("strings empty", &[], |view| {
        same("strings empty", &view.len(), &0)
    });

    let lists = [Tessom::from(&[1u16, 0xABCD][..]), Tessom::new()];
    var::<VarTessomSlice<TessomSlice<u16>>, _>("lists of u16", &lists[..], |view| {
        let back: Vec<Vec<u16>> = view.iter().map(|list| list.to_vec()).collect();
        same("lists of u16", &back, &vec![vec![1, 0xABCD], vec![]]);
    });
    let nested = [
        VarTessom::<str, Index8>::from(&["a", "bc"][..]),
        VarTessom::new(),
    ];
    var::<VarTessomSlice<VarTessomSlice<str, Index8>, Index8>, _>(
        "nested strings",
        &nested[..],
        |view| {
            let back: Vec<Vec<&str>> = view.iter().map(|list| list.iter().collect()).collect();
            same("nested strings", &back, &vec![vec!["a", "bc"], vec![]]);
        },
    );
    var::<str, _>(
        "var tessom cow",
        &VarTessomCow::<str>::new_borrowed("cow"),
        |view| {
            same("var tessom cow", view, "cow");
        },
    );
}

#[test]
fn fields_behind_one_index() {
    type Fields = MultiFieldsULE<3, Index16>;
    let (text, bytes, more) = ("Oslo", [1u8, 2], "");
    let lengths = [text.len(), bytes.len(), more.len()];
    let mut out = vec![0; Fields::compute_encoded_len_for(lengths)];
    let fields = Fields::new_from_lengths_partially_initialized(lengths, &mut out);
    // SAFETY: every index is below 3 and every value has the length given.
    unsafe {
        fields.set_field_at::<str, str>(0, text);
        fields.set_field_at::<[u8], [u8]>(1, &bytes[..]);
        fields.set_field_at::<str, str>(2, more);
    }
    sample::<Fields, Fields>("multi fields", &out, |view| unsafe {
        // SAFETY: the indexes are below 3; each field is checked before it is read.
        assert!(view.validate_field::<str>(0).is_ok() && view.validate_field::<[u8]>(1).is_ok());
        assert!(view.validate_field::<str>(2).is_ok());
        same("multi fields", view.get_field::<str>(0), text);
        same("multi fields", view.get_field::<[u8]>(1), &bytes[..]);
        same("multi fields", view.get_field::<str>(2), more);
    });
}

/// A sample of a map: its byte form.
fn map<K, V, F>(name: &str, today: &TessomMap<'_, K, V, F>)
where
    K: ?Sized + tessom::maps::TessomMapKV<'static> + Ord + Debug + 'static,
    V: ?Sized + tessom::maps::TessomMapKV<'static> + Debug + 'static,
    F: tessom::vecs::VarTessomFormat,
{
    same_fingerprint::<TessomMap<'_, K, V, F>>(name);
    let bytes = today.to_bytes();
    let stored = committed(name, &bytes);
    record_verdicts(name, &stored, |bytes| {
        TessomMap::<K, V, F>::try_from_bytes(bytes).is_ok()
    });
    match TessomMap::<K, V, F>::try_from_bytes_copied(&stored) {
        Ok(view) => same(name, &format!("{view:?}"), &format!("{today:?}")),
        Err(error) => panic!(
            "sample {name}: the layout changed: today's code refuses the bytes written before ({error})"
        ),
    }
    assert!(
        stored == bytes,
        "sample {name}: the layout changed: today's code writes\n  {}\nwhere the sample holds\n  {}",
        hex(&bytes),
        hex(&stored)
    );
}

#[make_ule(LevelULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Level {
    Low = 0,
    High = 5,
    Top = 255,
}

#[test]
fn maps_keep_their_key_order() {
    map(
        "map str u32",
        &[("Oslo", 3u32), ("Bergen", 1), ("Ås", 2)]
            .into_iter()
            .collect::<TessomMap<str, u32>>(),
    );
    map(
        "map u32 str",
        &[(300u32, "c"), (2, "a"), (10, "")]
            .into_iter()
            .collect::<TessomMap<u32, str>>(),
    );
    map(
        "map i16 str index16",
        &[(-1i16, "minus"), (1, "plus")]
            .into_iter()
            .collect::<TessomMap<i16, str, Index16>>(),
    );
    map(
        "map char option",
        &[('b', None), ('a', Some(7u16))]
            .into_iter()
            .collect::<TessomMap<char, Option<u16>>>(),
    );
    map(
        "map enum bytes",
        &[(Level::Top, &[1u8][..]), (Level::Low, &[])]
            .into_iter()
            .collect::<TessomMap<Level, [u8]>>(),
    );
    map("map empty", &TessomMap::<str, u32>::new());
}

/// A hand-made fixed-size type, as derive(ULE) checks it.
#[derive(Copy, Clone, Debug, PartialEq, DeriveULE)]
#[repr(C, packed)]
struct EntryULE {
    kind: u8,
    id: RawBytesULE<2>,
    flag: bool,
    letter: CharULE,
}

#[derive(Copy, Clone, Debug, PartialEq, DeriveULE)]
#[repr(transparent)]
struct WrappedULE(RawBytesULE<4>);

/// A hand-made variable-size type, as derive(VarULE) checks it.
#[derive(DeriveVarULE)]
#[repr(C, packed)]
struct NamedULE {
    id: RawBytesULE<4>,
    flag: bool,
    name: str,
}

#[derive(DeriveVarULE)]
#[repr(C, packed)]
struct NodeULE {
    tag: u8,
    kids: VarTessomSlice<NodeULE, Index8>,
}

#[test]
fn derived_types() {
    let entries = [
        EntryULE {
            kind: 1,
            id: 0x0203u16.to_unaligned(),
            flag: true,
            letter: 'é'.to_unaligned(),
        },
        EntryULE {
            kind: 0,
            id: 0u16.to_unaligned(),
            flag: false,
            letter: 'a'.to_unaligned(),
        },
    ];
    sample::<[EntryULE], [EntryULE]>("derive ule", EntryULE::slice_as_bytes(&entries), |view| {
        same("derive ule", view, &entries[..]);
    });
    let wrapped = [WrappedULE(7u32.to_unaligned())];
    sample::<[WrappedULE], [WrappedULE]>(
        "derive ule transparent",
        WrappedULE::slice_as_bytes(&wrapped),
        |view| {
            same("derive ule transparent", view, &wrapped[..]);
        },
    );

    let mut named = 0x0A0B_0C0Du32.to_le_bytes().to_vec();
    named.push(1);
    named.extend_from_slice("Ærø".as_bytes());
    sample::<NamedULE, NamedULE>("derive varule", &named, |view| {
        same(
            "derive varule",
            &(u32::from_unaligned(view.id), view.flag, &view.name),
            &(0x0A0B_0C0D, true, "Ærø"),
        );
    });

    // A node with two leaves, the second holding one leaf of its own.
    let leaf = |tag: u8| vec![tag];
    let parent = |tag: u8, kids: &[Vec<u8>]| {
        let mut bytes = vec![tag];
        let mut ends = vec![kids.len() as u8];
        let mut end = 0;
        for kid in kids {
            end += kid.len() as u8;
            ends.push(end);
        }
        bytes.extend(ends);
        bytes.extend(kids.concat());
        bytes
    };
    let tree = parent(1, &[leaf(2), parent(3, &[leaf(4)])]);
    sample::<NodeULE, NodeULE>("derive varule tree", &tree, |view| {
        fn show(node: &NodeULE) -> String {
            let kids: Vec<String> = node.kids.iter().map(show).collect();
            format!("{}({})", node.tag, kids.join(" "))
        }
        same("derive varule tree", &show(view), "1(2() 3(4()))");
    });
}

#[make_ule(PointULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Point {
    x: i32,
    y: i16,
    label: char,
    level: Level,
    code: Option<u16>,
}

#[make_ule(MetresULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Metres(u32);

#[make_ule(CornerULE)]
#[derive(Copy, Clone, Debug, PartialEq, PartialOrd)]
#[tessom::skip_derive(Ord)]
struct Corner(f64, [u8; 2], (bool, i8));

#[test]
fn make_ule_companions() {
    fixed("make_ule enum", &[Level::Low, Level::High, Level::Top]);
    fixed(
        "make_ule struct",
        &[
            Point {
                x: -1,
                y: 0x0102,
                label: '€',
                level: Level::High,
                code: Some(9),
            },
            Point {
                x: i32::MAX,
                y: i16::MIN,
                label: 'a',
                level: Level::Low,
                code: None,
            },
        ],
    );
    fixed("make_ule transparent", &[Metres(0), Metres(8_848)]);
    fixed("make_ule tuple", &[Corner(-0.5, *b"NO", (true, -3))]);
}

/// One unsized field: the tail is that field's own form.
#[make_varule(LabelULE)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Label<'a> {
    code: u16,
    text: Cow<'a, str>,
}

/// Only an unsized field: the companion is transparent over it.
#[make_varule(NameULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Name<'a>(&'a str);

/// Several unsized fields behind one index of the default format, the
/// first before the sized fields.
#[make_varule(PlaceULE)]
#[tessom::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq)]
struct Place<'a> {
    name: Cow<'a, str>,
    id: u32,
    lat: f64,
    country: [u8; 2],
    level: Level,
    population: Option<u32>,
    alternate_names: VarTessom<'a, str>,
    codes: Tessom<'a, u16>,
    raw: &'a [u8],
}

#[make_varule(TinyULE)]
#[tessom::format(tessom::vecs::Index8)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Tiny<'a> {
    a: &'a str,
    b: VarTessomCow<'a, [u8]>,
}

#[make_varule(WideULE)]
#[tessom::format(tessom::vecs::Index32)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Wide<'a>(u8, &'a str, VarTessom<'a, str, Index32>);

/// A companion inside a companion, and fields that own their data.
#[make_varule(OuterULE)]
#[tessom::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq)]
struct Outer<'a> {
    flag: bool,
    #[tessom::varule(LabelULE)]
    label: Label<'a>,
    labels: VarTessom<'a, LabelULE>,
    owned: String,
    bytes: Vec<u8>,
    boxed: Box<str>,
}

#[test]
fn make_varule_companions() {
    let label = Label {
        code: 0x1234,
        text: Cow::Borrowed("label"),
    };
    var::<LabelULE, _>("make_varule single", &label, |view| {
        same("make_varule single", &Label::from(view), &label)
    });
    let name = Name("Ålesund");
    var::<NameULE, _>("make_varule transparent", &name, |view| {
        same("make_varule transparent", &Name::from(view), &name);
    });

    let names = VarTessom::<str>::from(&["Tromsø", ""][..]);
    let place = Place {
        name: Cow::Borrowed("Tromsø"),
        id: 1000,
        lat: 69.65,
        country: *b"NO",
        level: Level::High,
        population: Some(77_000),
        alternate_names: names.clone(),
        codes: Tessom::from(&[7u16][..]),
        raw: &[],
    };
    var::<PlaceULE, _>("make_varule multi", &place, |view| {
        same("make_varule multi", &Place::from(view), &place)
    });
    let table = [
        place.clone(),
        Place {
            population: None,
            name: Cow::Borrowed("Bø"),
            ..place.clone()
        },
    ];
    var::<VarTessomSlice<PlaceULE, Index32>, _>("make_varule table", &table[..], |view| {
        let back: Vec<Place> = view.iter().map(Place::from).collect();
        same("make_varule table", &back, &table.to_vec());
    });

    let tiny = Tiny {
        a: "a",
        b: VarTessomCow::new_borrowed(&[1u8, 2][..]),
    };
    var::<TinyULE, _>("make_varule index8", &tiny, |view| {
        same("make_varule index8", &Tiny::from(view), &tiny)
    });
    let wide = Wide(9, "w", VarTessom::from(&["x", "yz"][..]));
    var::<WideULE, _>("make_varule index32", &wide, |view| {
        same("make_varule index32", &Wide::from(view), &wide)
    });

    let outer = Outer {
        flag: true,
        label: label.clone(),
        labels: VarTessom::from(
            &[
                label.clone(),
                Label {
                    code: 0,
                    text: Cow::Borrowed(""),
                },
            ][..],
        ),
        owned: "own".to_string(),
        bytes: vec![0x0F, 5],
        boxed: "box".into(),
    };
    var::<OuterULE, _>("make_varule nested", &outer, |view| {
        same(
            "make_varule nested",
            &bool::from_unaligned(view.flag),
            &true,
        );
        same("make_varule nested", &Label::from(view.label()), &label);
        let labels: Vec<Label> = view.labels().iter().map(Label::from).collect();
        same(
            "make_varule nested",
            &labels,
            &outer.labels.iter().map(Label::from).collect::<Vec<_>>(),
        );
        same("make_varule nested", view.owned(), "own");
        same("make_varule nested", view.bytes(), &outer.bytes[..]);
        same("make_varule nested", view.boxed(), "box");
    });
}

/// Optional variable-size fields, each form once, `None` and `Some` of an
/// empty value among them.
#[make_varule(MaybeULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Maybe<'a> {
    id: u16,
    text: Option<&'a str>,
    missing: Option<Cow<'a, str>>,
    empty: Option<&'a [u8]>,
    numbers: Option<Tessom<'a, u16>>,
    words: Option<VarTessom<'a, str, Index8>>,
    #[tessom::varule(LabelULE)]
    label: Option<Label<'a>>,
    nested: Option<Option<&'a str>>,
}

/// An optional value alone is the tail itself.
#[make_varule(NicknameULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Nickname<'a> {
    nickname: Option<Cow<'a, str>>,
}

/// Lists written as std writes them, of texts, byte lists, options, lists
/// and records, and of a fixed-size form, which stays a slice.
#[make_varule(ListsULE)]
#[tessom::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq)]
struct Lists<'a> {
    code: u8,
    names: Vec<String>,
    borrowed: &'a [&'a str],
    blobs: Vec<Vec<u8>>,
    maybe: Vec<Option<String>>,
    groups: Vec<Vec<String>>,
    labels: Vec<Label<'a>>,
    raw: Vec<u8>,
}

#[test]
fn optional_and_list_fields() {
    use tessom::ule::OptionVarULE;
    var::<OptionVarULE<str>, _>("option var some", &Some("Bø"), |view| {
        same("option var some", &view.get(), &Some("Bø"));
    });
    var::<OptionVarULE<str>, _>("option var none", &None::<&str>, |view| {
        same("option var none", &view.get(), &None);
    });

    let label = Label {
        code: 3,
        text: Cow::Borrowed("l"),
    };
    let maybe = Maybe {
        id: 0x0102,
        text: Some("t"),
        missing: None,
        empty: Some(&[]),
        numbers: Some(Tessom::from(&[5u16][..])),
        words: Some(VarTessom::from(&["w"][..])),
        label: Some(label.clone()),
        nested: Some(None),
    };
    var::<MaybeULE, _>("make_varule options", &maybe, |view| {
        same("make_varule options", &Maybe::from(view), &maybe);
    });
    let nick = Nickname {
        nickname: Some(Cow::Borrowed("Nick")),
    };
    var::<NicknameULE, _>("make_varule option alone", &nick, |view| {
        same("make_varule option alone", &Nickname::from(view), &nick);
    });

    let lists = Lists {
        code: 7,
        names: vec!["Oslo".into(), String::new()],
        borrowed: &["b"],
        blobs: vec![vec![], vec![0, 255]],
        maybe: vec![None, Some("m".into())],
        groups: vec![vec!["g".into()], vec![]],
        labels: vec![label.clone()],
        raw: vec![1, 2],
    };
    var::<ListsULE, _>("make_varule lists", &lists, |view| {
        let name = "make_varule lists";
        same(name, &u8::from_unaligned(view.code), &7);
        same(
            name,
            &view.names().iter().collect::<Vec<_>>(),
            &vec!["Oslo", ""],
        );
        same(
            name,
            &view.borrowed().iter().collect::<Vec<_>>(),
            &vec!["b"],
        );
        same(
            name,
            &view.blobs().iter().collect::<Vec<_>>(),
            &vec![&[][..], &[0, 255][..]],
        );
        same(
            name,
            &view
                .maybe()
                .iter()
                .map(OptionVarULE::get)
                .collect::<Vec<_>>(),
            &vec![None, Some("m")],
        );
        let groups: Vec<Vec<&str>> = view.groups().iter().map(|g| g.iter().collect()).collect();
        same(name, &groups, &vec![vec!["g"], vec![]]);
        same(
            name,
            &view.labels().iter().map(Label::from).collect::<Vec<_>>(),
            &vec![label.clone()],
        );
        same(name, view.raw(), &[1u8, 2][..]);
    });
}

/// Maps as fields: each stored as the map's own byte form.
#[make_varule(AtlasULE)]
#[tessom::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq)]
struct Atlas<'a> {
    id: u8,
    ids: TessomMap<'a, str, u32>,
    by_code: TessomMap<'a, u16, str, Index16>,
}

#[test]
fn map_fields() {
    let atlas = Atlas {
        id: 1,
        ids: [("b", 2u32), ("a", 1)].into_iter().collect(),
        by_code: [(47u16, "NO"), (46, "SE")].into_iter().collect(),
    };
    var::<AtlasULE, _>("make_varule maps", &atlas, |view| {
        same("make_varule maps", &Atlas::from(view), &atlas)
    });
}

/// Stamped files, header and value: a table of companions, with and
/// without a checksum, and a map.
#[test]
fn stamped_files() {
    let name = "stamped table";
    let place = |id: u32, population: Option<u32>, name: &'static str| Place {
        name: Cow::Borrowed(name),
        id,
        lat: -33.9,
        country: *b"ZA",
        level: Level::Top,
        population,
        alternate_names: VarTessom::from(&["Kaapstad"][..]),
        codes: Tessom::new(),
        raw: &[0xFF],
    };
    let places = [place(1, None, "Cape Town"), place(2, Some(4), "")];
    let table = VarTessom::<PlaceULE, Index32>::from(&places[..]);
    let read_table =
        |bytes: &[u8]| read_stamped::<VarTessomSlice<PlaceULE, Index32>>(bytes).map(|_| ());
    let same_table = |name: &str, stored: &[u8]| {
        let view = read_stamped::<VarTessomSlice<PlaceULE, Index32>>(stored).unwrap();
        same(
            name,
            &view.iter().map(Place::from).collect::<Vec<_>>(),
            &places.to_vec(),
        );
    };
    stamped(name, &write_stamped(&table), read_table, same_table);
    let today = StampOptions::new().checksum(true).write(&table);
    stamped("stamped table checksum", &today, read_table, same_table);

    let map: TessomMap<str, u32> = [("Oslo", 3u32), ("Bergen", 1)].into_iter().collect();
    stamped(
        "stamped map",
        &write_stamped(&map),
        |bytes| TessomMap::<str, u32>::try_from_stamped(bytes).map(|_| ()),
        |name, stored| {
            let view = TessomMap::<str, u32>::try_from_stamped(stored).unwrap();
            same(name, &format!("{view:?}"), &format!("{map:?}"));
        },
    );
}

/// One stamped sample: today's code reads the committed file (`read`), finds
/// in it what was written (`holds`), and stamps the same bytes.
fn stamped<E: core::fmt::Display>(
    name: &str,
    today: &[u8],
    read: impl Fn(&[u8]) -> Result<(), E>,
    holds: impl Fn(&str, &[u8]),
) {
    let stored = committed(name, today);
    record_verdicts(name, &stored, |bytes| read(bytes).is_ok());
    if let Err(error) = read(&stored) {
        panic!("sample {name}: today's code refuses a file stamped before: {error}");
    }
    holds(name, &stored);
    assert!(
        stored == today,
        "sample {name}: today's code stamps other bytes:\n  {}\nwhere the sample holds\n  {}",
        hex(today),
        hex(&stored)
    );
}

/// Lists of the runtime's containers and maps, each element in its own
/// stored form.
#[make_varule(ShelvesULE)]
#[tessom::skip_derive(Ord)]
struct Shelves<'a> {
    labels: Vec<VarTessomCow<'a, str>>,
    counts: Box<[Tessom<'a, u32>]>,
    words: &'a [VarTessom<'a, str>],
    indexes: Vec<Option<TessomMap<'a, str, u32>>>,
}

#[test]
fn lists_of_containers_and_maps() {
    let name = "make_varule lists of containers";
    let words = [VarTessom::from(&["x", "yz"][..])];
    let index: TessomMap<'_, str, u32> = [("k", 4)].into_iter().collect();
    let shelves = Shelves {
        labels: vec![
            VarTessomCow::new_borrowed("q"),
            VarTessomCow::new_borrowed(""),
        ],
        counts: vec![Tessom::from(vec![1u32, 70_000]), Tessom::new()].into(),
        words: &words,
        indexes: vec![None, Some(index)],
    };
    var::<ShelvesULE, _>(name, &shelves, |view| {
        same(
            name,
            &view.labels().iter().collect::<Vec<_>>(),
            &vec!["q", ""],
        );
        let counts: Vec<Vec<u32>> = view.counts().iter().map(|c| c.to_vec()).collect();
        same(name, &counts, &vec![vec![1, 70_000], vec![]]);
        let words: Vec<Vec<&str>> = view.words().iter().map(|w| w.iter().collect()).collect();
        same(name, &words, &vec![vec!["x", "yz"]]);
        let found: Vec<Option<u32>> = view
            .indexes()
            .iter()
            .map(|i| i.get().and_then(|m| m.get_copied("k")))
            .collect();
        same(name, &found, &vec![None, Some(4)]);
    });
}
