//! The derives and `#[make_ule]` in an edition 2024 crate that denies every
//! warning: the emitted code must build cleanly under that edition's
//! stricter lints.
#![deny(warnings)]

use std::borrow::Cow;

use tessom::ule::{AsULE, CharULE, UleError, VarULE};
use tessom_derive::{ULE, VarULE, make_ule, make_varule};

#[derive(Copy, Clone, Debug, PartialEq, Eq, ULE)]
#[repr(C, packed)]
pub struct Glyph {
    pub code: CharULE,
    pub width: <u16 as AsULE>::ULE,
    pub bold: bool,
}

#[derive(Copy, Clone, ULE)]
#[repr(transparent)]
pub struct Weight(pub <u32 as AsULE>::ULE);

#[derive(VarULE)]
#[repr(C, packed)]
pub struct Run {
    pub first: Glyph,
    pub text: str,
}

#[derive(VarULE)]
#[repr(transparent)]
pub struct Widths(pub [<u16 as AsULE>::ULE]);

/// A style, kept as one validated byte.
#[make_ule(StyleULE)]
#[tessom::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
#[repr(u8)]
pub enum Style {
    Plain = 0,
    Italic = 2,
}

/// A styled glyph; its companion sorts like it.
#[make_ule(StyledULE)]
#[tessom::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Styled {
    pub code: char,
    pub style: Style,
    pub size: u16,
}

/// A font's names: optional, and listed.
#[make_varule(FontULE)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Font<'a> {
    pub weight: u16,
    pub family: Option<&'a str>,
    pub aliases: Option<Cow<'a, [u8]>>,
}

/// A font's owned names.
#[make_varule(FamilyULE)]
#[tessom::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Family {
    pub names: Vec<String>,
    pub fonts: Vec<Option<String>>,
}

/// Reads a run, refusing anything the derives refuse.
pub fn parse_run(bytes: &[u8]) -> Result<(&Glyph, &str), UleError> {
    let run = Run::parse_bytes(bytes)?;
    Ok((&run.first, &run.text))
}

#[cfg(test)]
mod tests {
    use super::*;
    use tessom::ule::ULE;

    #[test]
    fn derived_types_validate_and_read_back() {
        let bytes = [&b"A\0\0\x08\0\x01"[..], b"tail"].concat();
        let (glyph, text) = parse_run(&bytes).unwrap();
        assert_eq!(char::from_unaligned(glyph.code), 'A');
        assert_eq!(u16::from_unaligned(glyph.width), 8);
        assert_eq!(text, "tail");
        assert_eq!(parse_run(&bytes[..5]), Err(UleError::parse::<Run>()));
        let styled = Styled {
            code: 'x',
            style: Style::Italic,
            size: 12,
        };
        assert_eq!(Styled::from_unaligned(styled.to_unaligned()), styled);
        assert_eq!(Style::new_from_u8(1), None);

        assert_eq!(
            Widths::parse_bytes(&[1, 0, 2]).err(),
            Some(UleError::length::<<u16 as AsULE>::ULE>(3).in_field::<Widths>("0"))
        );
        assert_eq!(Weight::validate_bytes(&[0; 8]), Ok(()));
    }

    // The same struct in the macro crate's tests (tests/layouts.rs) has the
    // same fingerprint: neither the edition nor the crate enters it.
    #[test]
    fn fingerprints_do_not_depend_on_the_edition() {
        use tessom::layout::{Layout, fingerprint};
        assert_eq!(<StyledULE as Layout>::LAYOUT, "struct Styled { code: char, style: enum Style { Plain = 0, Italic = 2 }, size: u16 }");
        assert_eq!(<StyledULE as Layout>::FINGERPRINT, fingerprint("struct { char, enum { 0, 2 }, u16 }"));
        assert_eq!(<StyledULE as Layout>::FINGERPRINT, 0x1f99_a78c_170d_102f);
        assert_eq!(<Run as Layout>::LAYOUT, "struct Run { first: struct Glyph { code: char, width: u16, bold: bool }, text: str }");
    }
}
