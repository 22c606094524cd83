//! What each type says its bytes are (`Layout::LAYOUT`), the fingerprint of
//! that (`Layout::FINGERPRINT`), and which changes to a struct change it.

use std::borrow::Cow;

use tessom::layout::{fingerprint, Layout, UNKNOWN_FINGERPRINT};
use tessom::ule::{AsULE, CharULE, OptionULE, RawBytesULE, Tuple2ULE, UleError, VarULE, ULE};
use tessom::vecs::{Index32, Index8};
use tessom::{make_ule, make_varule, Tessom, TessomMap, TessomSlice, VarTessom, VarTessomSlice};
use tessom_derive::{VarULE, ULE};

#[make_ule(KindULE)]
#[allow(dead_code)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Kind {
    Town = 1,
    City = 0,
    Peak = 7,
}

#[make_ule(SpotULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Spot {
    id: u32,
    kind: Kind,
    code: [u8; 2],
    height: Option<i16>,
}

#[make_ule(PairULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Pair(u8, (char, bool));

#[make_varule(PlaceULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Place<'a> {
    id: u32,
    name: Cow<'a, str>,
}

#[make_varule(RecordULE)]
#[tessom::format(tessom::vecs::Index8)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Record<'a> {
    name: Cow<'a, str>,
    spot: Spot,
    tags: VarTessom<'a, str>,
    scores: Tessom<'a, u16>,
}

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct ReadingULE {
    sensor: RawBytesULE<4>,
    unit: CharULE,
    value: <f32 as AsULE>::ULE,
}

#[derive(VarULE)]
#[repr(C, packed)]
struct LabelULE {
    id: <u16 as AsULE>::ULE,
    text: str,
}

/// Written by hand, without a description.
#[derive(Copy, Clone)]
#[repr(transparent)]
struct Opaque(u8);

// SAFETY: one byte, every value valid.
unsafe impl ULE for Opaque {
    fn validate_bytes(_: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
}

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct HoldsOpaqueULE {
    id: u8,
    opaque: Opaque,
}

/// A tree: a node's tail holds nodes.
#[derive(VarULE)]
#[repr(C, packed)]
struct NodeULE {
    tag: u8,
    kids: VarTessomSlice<NodeULE, Index32>,
}

// Two types that hold each other still build; their description is used
// nowhere here (it would never end).
#[derive(VarULE)]
#[repr(C, packed)]
struct EvenULE {
    tag: u8,
    odd: VarTessomSlice<OddULE>,
}

#[derive(VarULE)]
#[repr(C, packed)]
struct OddULE {
    tag: u8,
    even: VarTessomSlice<EvenULE>,
}

#[test]
fn every_form_describes_its_bytes() {
    let cases: &[(&str, &str)] = &[
        (<u8 as Layout>::LAYOUT, "u8"),
        (<u32 as AsULE>::LAYOUT, "u32"),
        (<f64 as AsULE>::LAYOUT, "f64"),
        (<RawBytesULE<4> as Layout>::LAYOUT, "[u8; 4]"),
        (<char as AsULE>::LAYOUT, "char"),
        (<CharULE as Layout>::LAYOUT, "char"),
        (<core::num::NonZeroU16 as AsULE>::LAYOUT, "NonZeroU16"),
        (<<core::num::NonZeroU16 as AsULE>::ULE as Layout>::LAYOUT, "NonZero<[u8; 2]>"),
        (<Option<u32> as AsULE>::LAYOUT, "Option<u32>"),
        (<OptionULE<u8> as Layout>::LAYOUT, "Option<u8>"),
        (<[u16; 3] as AsULE>::LAYOUT, "[u16; 3]"),
        (<(u8, char, i64) as AsULE>::LAYOUT, "(u8, char, i64)"),
        (<Tuple2ULE<u8, bool> as Layout>::LAYOUT, "(u8, bool)"),
        (<str as Layout>::LAYOUT, "str"),
        (<[u8] as Layout>::LAYOUT, "[u8]"),
        (<TessomSlice<u32> as Layout>::LAYOUT, "[u32]"),
        (<Tessom<u32> as Layout>::LAYOUT, "[u32]"),
        (<VarTessomSlice<str> as Layout>::LAYOUT, "VarTessom<str, Index16>"),
        (<VarTessom<[u8], Index8> as Layout>::LAYOUT, "VarTessom<[u8], Index8>"),
        (<tessom::ule::MultiFieldsULE<2, Index32> as Layout>::LAYOUT, "fields<Index32> { [u8], [u8] }"),
        // Too long to describe in full: unknown, not cut short (400 and 500
        // fields would otherwise share a text and a fingerprint).
        (<tessom::ule::MultiFieldsULE<400, tessom::vecs::Index16> as Layout>::LAYOUT, "?"),
        (<tessom::ule::MultiFieldsULE<{ usize::MAX / 2 }, tessom::vecs::Index16> as Layout>::LAYOUT, "?"),
        (<KindULE as Layout>::LAYOUT, "enum Kind { City = 0, Town = 1, Peak = 7 }"),
        (
            <SpotULE as Layout>::LAYOUT,
            "struct Spot { id: u32, kind: enum Kind { City = 0, Town = 1, Peak = 7 }, code: [u8; 2], height: Option<i16> }",
        ),
        (<PairULE as Layout>::LAYOUT, "struct Pair { 0: u8, 1: (char, bool) }"),
        (<PlaceULE as Layout>::LAYOUT, "struct Place { id: u32, name: str }"),
        (
            <VarTessomSlice<PlaceULE, Index32> as Layout>::LAYOUT,
            "VarTessom<struct Place { id: u32, name: str }, Index32>",
        ),
        (
            <TessomMap<str, u32> as Layout>::LAYOUT,
            "TessomMap<VarTessom<str, Index32>, [u32]>",
        ),
        (
            <ReadingULE as Layout>::LAYOUT,
            "struct ReadingULE { sensor: [u8; 4], unit: char, value: f32 }",
        ),
        (<LabelULE as Layout>::LAYOUT, "struct LabelULE { id: u16, text: str }"),
        (<Opaque as ULE>::LAYOUT, "?"),
        (<HoldsOpaqueULE as Layout>::LAYOUT, "struct HoldsOpaqueULE { id: u8, opaque: ? }"),
        (<NodeULE as Layout>::LAYOUT, "struct NodeULE { tag: u8, kids: ? }"),
    ];
    for (layout, expected) in cases {
        assert_eq!(layout, expected);
    }
    // The sized fields first, then the tail in field order, with its format.
    assert_eq!(
        <RecordULE as Layout>::LAYOUT,
        format!(
            "struct Record {{ spot: {}, fields<Index8> {{ name: str, tags: VarTessom<str, Index16>, scores: [u16] }} }}",
            <SpotULE as Layout>::LAYOUT
        )
    );
    let _ = (EvenULE::validate_bytes(&[]), OddULE::validate_bytes(&[]));
}

#[test]
fn fingerprints_hash_the_description_without_names() {
    assert_eq!(<PlaceULE as Layout>::FINGERPRINT, fingerprint("struct { u32, str }"));
    assert_eq!(<KindULE as Layout>::FINGERPRINT, fingerprint("enum { 0, 1, 7 }"));
    assert_eq!(<PairULE as Layout>::FINGERPRINT, fingerprint("struct { u8, (char, bool) }"));
    // The same on every trait that carries it.
    assert_eq!(<Spot as AsULE>::FINGERPRINT, <SpotULE as ULE>::FINGERPRINT);
    assert_eq!(<PlaceULE as VarULE>::FINGERPRINT, <PlaceULE as Layout>::FINGERPRINT);
    // Unknown, and so is what holds it.
    for unknown in [
        <Opaque as ULE>::FINGERPRINT,
        <HoldsOpaqueULE as Layout>::FINGERPRINT,
        <NodeULE as Layout>::FINGERPRINT,
        <VarTessomSlice<NodeULE, Index32> as Layout>::FINGERPRINT,
    ] {
        assert_eq!(unknown, UNKNOWN_FINGERPRINT);
    }
    // Fixed values: a fingerprint that changes makes every stored file
    // unreadable. These are the FNV-1a of the canonical texts.
    assert_eq!(fingerprint(""), 0xcbf2_9ce4_8422_2325);
    assert_eq!(fingerprint("struct { u32, str }"), PLACE_FINGERPRINT);
}

/// `struct { u32, str }`, as every crate and edition computes it.
const PLACE_FINGERPRINT: u64 = 0xc32f_b042_b0f4_7575;

// The same structs as in the edition 2024 crate and in the crate that
// reaches the runtime through a facade: the same fingerprints.
#[make_ule(StyleULE)]
#[allow(dead_code)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Style {
    Plain = 0,
    Italic = 2,
}

#[make_ule(StyledULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Styled {
    code: char,
    style: Style,
    size: u16,
}

#[make_ule(LevelULE)]
#[allow(dead_code)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Level {
    Low = 0,
    High = 2,
}

#[make_ule(PointULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Point {
    x: i32,
    level: Level,
}

#[test]
fn fingerprints_are_the_same_in_every_crate() {
    assert_eq!(<StyledULE as Layout>::FINGERPRINT, 0x1f99_a78c_170d_102f);
    assert_eq!(<PointULE as Layout>::FINGERPRINT, 0x6441_0338_371b_3733);
}

/// Two versions of a struct, as two releases of a program declare it.
macro_rules! versions {
    ($($version:ident { $($item:item)* })*) => {$(
        #[allow(dead_code)]
        mod $version {
            #[allow(unused_imports)]
            use std::borrow::Cow;
            #[allow(unused_imports)]
            use tessom::{make_ule, make_varule, VarTessom};
            $($item)*
        }
    )*};
}

versions! {
    base {
        #[make_varule(CityULE)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct City<'a> { pub id: u16, pub population: u32, pub name: Cow<'a, str>, pub region: Cow<'a, str> }
        #[make_ule(SizeULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        #[repr(u8)]
        pub enum Size { Small = 0, Large = 1 }
        #[make_ule(SpanULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Span { pub start: u32, pub size: Size }
    }
    renamed_field {
        #[make_varule(CityULE)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct City<'a> { pub id: u16, pub inhabitants: u32, pub name: Cow<'a, str>, pub area: Cow<'a, str> }
        #[make_ule(SizeULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        #[repr(u8)]
        pub enum Size { Little = 0, Big = 1 }
        #[make_ule(SpanULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Span { pub from: u32, pub extent: Size }
    }
    renamed_struct {
        #[make_varule(TownULE)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Town<'a> { pub id: u16, pub population: u32, pub name: Cow<'a, str>, pub region: Cow<'a, str> }
        #[make_ule(SpanULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Span(pub u32, pub super::base::Size);
    }
    field_added {
        #[make_varule(CityULE)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct City<'a> { pub id: u16, pub population: u32, pub founded: i16, pub name: Cow<'a, str>, pub region: Cow<'a, str> }
        #[make_ule(SizeULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        #[repr(u8)]
        pub enum Size { Small = 0, Large = 1, Huge = 2 }
        #[make_ule(SpanULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Span { pub start: u32, pub size: Size, pub end: u32 }
    }
    type_widened {
        #[make_varule(CityULE)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct City<'a> { pub id: u32, pub population: u32, pub name: Cow<'a, str>, pub region: Cow<'a, str> }
        #[make_ule(SizeULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        #[repr(u8)]
        pub enum Size { Small = 0, Large = 2 }
        #[make_ule(SpanULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Span { pub start: u64, pub size: Size }
    }
    signedness {
        #[make_varule(CityULE)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct City<'a> { pub id: i16, pub population: u32, pub name: Cow<'a, str>, pub region: Cow<'a, str> }
        #[make_ule(SpanULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Span { pub start: i32, pub size: super::base::Size }
    }
    swapped {
        #[make_varule(CityULE)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct City<'a> { pub population: u32, pub id: u16, pub name: Cow<'a, str>, pub region: Cow<'a, str> }
        #[make_ule(SpanULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Span { pub size: super::base::Size, pub start: u32 }
    }
    tail_swapped {
        #[make_varule(CityULE)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct City<'a> { pub id: u16, pub population: u32, pub region: Cow<'a, str>, pub name: VarTessom<'a, str> }
    }
    other_format {
        #[make_varule(CityULE)]
        #[tessom::format(tessom::vecs::Index32)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct City<'a> { pub id: u16, pub population: u32, pub name: Cow<'a, str>, pub region: Cow<'a, str> }
    }
    reordered_declarations {
        #[make_varule(CityULE)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct City<'a> { pub name: Cow<'a, str>, pub id: u16, pub region: Cow<'a, str>, pub population: u32 }
        #[make_ule(SizeULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        #[repr(u8)]
        pub enum Size { Large = 1, Small = 0 }
    }
}

#[test]
fn which_changes_change_the_fingerprint() {
    use tessom::layout::Layout as L;
    let city = <base::CityULE as L>::FINGERPRINT;
    let size = <base::SizeULE as L>::FINGERPRINT;
    let span = <base::SpanULE as L>::FINGERPRINT;
    // (change, its fingerprint, the base's, whether they are equal)
    let cases: &[(&str, u64, u64, bool)] = &[
        ("renamed fields", <renamed_field::CityULE as L>::FINGERPRINT, city, true),
        ("renamed variants", <renamed_field::SizeULE as L>::FINGERPRINT, size, true),
        ("renamed fields of a nested struct", <renamed_field::SpanULE as L>::FINGERPRINT, span, true),
        ("renamed struct", <renamed_struct::TownULE as L>::FINGERPRINT, city, true),
        ("named fields made a tuple", <renamed_struct::SpanULE as L>::FINGERPRINT, span, true),
        // Unsized fields are stored after the sized ones whatever their
        // place in the struct, and variants by discriminant.
        ("declarations reordered, storage not", <reordered_declarations::CityULE as L>::FINGERPRINT, city, true),
        ("variants reordered", <reordered_declarations::SizeULE as L>::FINGERPRINT, size, true),
        ("field added", <field_added::CityULE as L>::FINGERPRINT, city, false),
        ("variant added", <field_added::SizeULE as L>::FINGERPRINT, size, false),
        ("field added at the end", <field_added::SpanULE as L>::FINGERPRINT, span, false),
        ("type widened", <type_widened::CityULE as L>::FINGERPRINT, city, false),
        ("discriminant changed", <type_widened::SizeULE as L>::FINGERPRINT, size, false),
        ("nested type widened", <type_widened::SpanULE as L>::FINGERPRINT, span, false),
        ("signedness changed", <signedness::CityULE as L>::FINGERPRINT, city, false),
        ("nested signedness changed", <signedness::SpanULE as L>::FINGERPRINT, span, false),
        ("sized fields swapped", <swapped::CityULE as L>::FINGERPRINT, city, false),
        ("fields of another type swapped", <swapped::SpanULE as L>::FINGERPRINT, span, false),
        ("unsized fields swapped, one retyped", <tail_swapped::CityULE as L>::FINGERPRINT, city, false),
        ("index format changed", <other_format::CityULE as L>::FINGERPRINT, city, false),
    ];
    for &(change, changed, original, equal) in cases {
        assert_eq!(changed == original, equal, "{change}");
        assert_ne!(changed, UNKNOWN_FINGERPRINT, "{change}");
    }
}

/// A conditional field is in the description where it is compiled.
#[make_ule(FlaggedULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Flagged {
    #[cfg(any())]
    never: u64,
    id: u8,
    #[cfg(all())]
    always: u16,
    #[cfg(any())]
    gone: char,
}

#[test]
fn conditional_fields_are_described_where_compiled() {
    assert_eq!(<FlaggedULE as Layout>::LAYOUT, "struct Flagged { id: u8, always: u16 }");
}

/// A file written by one version and read by another: refused when the
/// layout changed, read when only names did.
#[test]
fn stamped_files_of_changed_structs_are_refused() {
    use tessom::layout::{read_stamped, write_stamped, StampError};

    let file = write_stamped(&VarTessom::<base::CityULE>::from(&[base::City {
        id: 7,
        population: 700_000,
        name: Cow::Borrowed("Oslo"),
        region: Cow::Borrowed("Østlandet"),
    }][..]));
    let read = read_stamped::<VarTessomSlice<renamed_field::CityULE>>(&file).unwrap();
    let city = renamed_field::City::from(read.get(0).unwrap());
    assert_eq!((city.id, city.inhabitants, &*city.name, &*city.area), (7, 700_000, "Oslo", "Østlandet"));

    let refusals = [
        read_stamped::<VarTessomSlice<field_added::CityULE>>(&file).err(),
        read_stamped::<VarTessomSlice<type_widened::CityULE>>(&file).err(),
        read_stamped::<VarTessomSlice<swapped::CityULE>>(&file).err(),
        read_stamped::<VarTessomSlice<tail_swapped::CityULE>>(&file).err(),
    ];
    for refusal in refusals {
        let error = refusal.expect("a changed layout was read");
        assert!(matches!(error, StampError::LayoutMismatch { .. }));
        let text = error.to_string();
        assert!(text.starts_with("written for layout 0x") && text.contains(", this program reads 0x"), "{text}");
    }
    // Without the stamp, the swapped layout reads the same bytes as garbage
    // that validates: what the stamp is for.
    let swapped_view = VarTessomSlice::<swapped::CityULE>::parse_bytes(&file[24..]).unwrap();
    let wrong = swapped::City::from(swapped_view.get(0).unwrap());
    assert_ne!((wrong.id, wrong.population), (7, 700_000));
}
