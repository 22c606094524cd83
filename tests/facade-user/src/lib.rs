//! The four macros with every helper attribute, reached through a framework
//! that re-exports the runtime, in a crate that has no `tessom` of its own.
//! The crate path is written in each form a user might pick.
#![deny(warnings)]

use std::borrow::Cow;

use facade::serde::{Deserialize, Serialize};
use facade::tessom::ule::{AsULE, CharULE};
use facade::tessom::{Tessom, VarTessom};

mod reexports {
    pub use facade::tessom;
}

#[derive(Copy, Clone, facade::tessom::ULE)]
#[tessom(crate = facade::tessom)]
#[repr(C, packed)]
pub struct GlyphULE {
    pub code: CharULE,
    pub width: <u16 as AsULE>::ULE,
}

#[derive(facade::tessom::VarULE)]
#[tessom(crate = crate::reexports::tessom)]
#[repr(C, packed)]
pub struct RunULE {
    pub first: GlyphULE,
    pub text: str,
}

#[facade::tessom::make_ule(LevelULE)]
#[tessom(crate = ::facade::tessom)]
#[tessom::derive(Debug)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash, Serialize, Deserialize)]
#[serde(crate = "facade::serde")]
#[repr(u8)]
pub enum Level {
    Low = 0,
    High = 2,
}

#[facade::tessom::make_ule(PointULE)]
#[tessom::derive(Debug, Hash)]
#[tessom(crate = facade::tessom)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Point {
    pub x: i32,
    pub level: Level,
}

/// Neither ordered nor a map key.
#[facade::tessom::make_ule(LooseULE)]
#[tessom(crate = facade::tessom)]
#[tessom::skip_derive(Ord, TessomMapKV)]
#[derive(Copy, Clone, Debug, PartialEq, Eq)]
pub struct Loose(pub u16);

#[facade::tessom::make_varule(NameULE)]
#[tessom(crate = facade::tessom)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash, Serialize, Deserialize)]
#[serde(crate = "facade::serde")]
pub struct Name<'a> {
    pub text: &'a str,
}

#[facade::tessom::make_varule(PersonULE)]
#[tessom(crate = facade::tessom)]
#[tessom::derive(Debug, Hash, Serialize, Deserialize)]
#[tessom::format(facade::tessom::vecs::Index8)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash, Serialize, Deserialize)]
#[serde(crate = "facade::serde")]
pub struct Person<'a> {
    pub age: u32,
    pub level: Level,
    #[serde(borrow)]
    pub name: Cow<'a, str>,
    #[serde(borrow)]
    pub scores: Tessom<'a, u16>,
    #[serde(borrow)]
    pub nicknames: VarTessom<'a, str>,
    #[tessom::varule(NameULE)]
    #[serde(borrow)]
    pub alias: Name<'a>,
}

/// Owning fields, and every default impl that can be skipped, skipped.
#[facade::tessom::make_varule(OwnedULE)]
#[tessom(crate = facade::tessom)]
#[tessom::skip_derive(Ord, TessomMapKV, ToOwned, From)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Owned {
    pub id: u64,
    pub words: Vec<u8>,
    pub text: String,
}

/// Optional values and lists through the facade.
#[facade::tessom::make_varule(ShelfULE)]
#[tessom(crate = facade::tessom)]
#[tessom::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Shelf<'a> {
    pub label: Option<Cow<'a, str>>,
    pub titles: Vec<String>,
    pub people: Vec<Person<'a>>,
}

facade::record!(Reading, ReadingULE, u8);

/// A crate path handed through a `macro_rules!` fragment.
macro_rules! packed_through {
    ($krate:path) => {
        #[derive(Copy, Clone, facade::tessom::ULE)]
        #[tessom(crate = $krate)]
        #[repr(C, packed)]
        pub struct FlagULE {
            pub on: bool,
        }
    };
}
packed_through!(facade::tessom);

#[cfg(test)]
mod tests {
    use super::*;
    use facade::tessom::ule::{encode_varule_to_box, EncodeAsVarULE, VarULE, ULE};

    fn person() -> Person<'static> {
        Person {
            age: 31,
            level: Level::High,
            name: Cow::Borrowed("Alice"),
            scores: Tessom::from(&[7u16, 9][..]),
            nicknames: VarTessom::from(&["Al"][..]),
            alias: Name { text: "A." },
        }
    }

    // Reached through another crate's path, the description and the
    // fingerprint are those of the same struct anywhere (tests/layouts.rs
    // has the same one).
    #[test]
    fn layouts_through_the_facade() {
        use facade::tessom::layout::{fingerprint, Layout};
        assert_eq!(<PointULE as Layout>::LAYOUT, "struct Point { x: i32, level: enum Level { Low = 0, High = 2 } }");
        assert_eq!(<PointULE as Layout>::FINGERPRINT, fingerprint("struct { i32, enum { 0, 2 } }"));
        assert_eq!(<PointULE as Layout>::FINGERPRINT, 0x6441_0338_371b_3733);
        let bytes = facade::tessom::layout::write_stamped(&*encode_varule_to_box(&person()));
        let read = facade::tessom::layout::read_stamped::<PersonULE>(&bytes).unwrap();
        assert_eq!(Person::from(read), person());
    }

    #[test]
    fn derives_validate_through_the_facade() {
        assert!(GlyphULE::validate_bytes(&[0x41, 0, 0, 3, 0]).is_ok());
        assert!(GlyphULE::validate_bytes(&[0x00, 0xD8, 0, 3, 0]).is_err());
        let run = RunULE::parse_bytes(b"\x41\x00\x00\x03\x00ok").unwrap();
        assert_eq!(&run.text, "ok");
        assert!(RunULE::parse_bytes(b"\x41\x00\x00\x03\x00\xFF").is_err());
        assert!(FlagULE::validate_bytes(&[1]).is_ok() && FlagULE::validate_bytes(&[2]).is_err());
    }

    #[test]
    fn make_ule_companions_through_the_facade() {
        let point = Point { x: -5, level: Level::High };
        let ule = point.to_unaligned();
        assert_eq!(Point::from_unaligned(ule), point);
        assert_eq!(format!("{ule:?}"), format!("{point:?}"));
        assert!(Point { x: -6, ..point }.to_unaligned() < ule);
        let points: Tessom<Point> = [point].into_iter().collect();
        assert_eq!(points.get(0), Some(point));
        assert!(LevelULE::validate_bytes(&[1]).is_err());
        assert_eq!(Loose::from_unaligned(Loose(3).to_unaligned()), Loose(3));
        let reading = Reading { id: 1, value: 2 };
        assert_eq!(format!("{:?}", reading.to_unaligned()), format!("{reading:?}"));
    }

    #[test]
    fn make_varule_companions_through_the_facade() {
        let boxed: Box<PersonULE> = encode_varule_to_box(&person());
        assert_eq!(Person::from(&*boxed), person());
        assert_eq!(format!("{boxed:?}"), format!("{:?}", person()));
        assert_eq!(boxed.name(), "Alice");
        let people = VarTessom::<PersonULE>::from(&[person()][..]);
        assert_eq!(people.get(0).map(Person::from), Some(person()));

        // The format is Index8: the same value under Index16 takes more bytes.
        #[facade::tessom::make_varule(Wide)]
        #[tessom(crate = facade::tessom)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        struct Person16<'a> {
            age: u32,
            level: Level,
            name: &'a str,
            scores: Tessom<'a, u16>,
            nicknames: VarTessom<'a, str>,
            #[tessom::varule(NameULE)]
            alias: Name<'a>,
        }
        let p = person();
        let wide = Person16 {
            age: p.age,
            level: p.level,
            name: &p.name,
            scores: p.scores.clone(),
            nicknames: p.nicknames.clone(),
            alias: p.alias.clone(),
        };
        assert!(EncodeAsVarULE::<Wide>::encode_var_ule_len(&wide) > boxed.as_bytes().len());

        let owned = Owned { id: 9, words: vec![1, 2], text: "t".into() };
        let boxed: Box<OwnedULE> = encode_varule_to_box(&owned);
        assert_eq!(boxed.text(), "t");

        let shelf = Shelf { label: Some("l".into()), titles: vec!["t".into()], people: vec![person()] };
        let boxed: Box<ShelfULE> = encode_varule_to_box(&shelf);
        assert_eq!(boxed.label(), Some("l"));
        assert_eq!(boxed.people().get(0).map(Person::from), Some(person()));
    }

    #[test]
    fn serde_through_the_facade() {
        let boxed: Box<PersonULE> = encode_varule_to_box(&person());
        let json = serde_json::to_string(&boxed).unwrap();
        assert_eq!(json, serde_json::to_string(&person()).unwrap());
        let back: Box<PersonULE> = serde_json::from_str(&json).unwrap();
        assert_eq!(back, boxed);

        let bytes = bincode::serialize(&boxed).unwrap();
        let borrowed: &PersonULE = bincode::deserialize(&bytes).unwrap();
        assert_eq!(borrowed, &*boxed);
    }
}
