//! Every kind of malformed input is refused with the error that names it.

use tessom::ule::{CharULE, MultiFieldsULE, RawBytesULE, UleError, ULE};
use tessom::vecs::{Index16, Index32, Index8};
use tessom::{Tessom, TessomSlice, VarTessom, VarTessomCow, VarTessomSlice};

type Strings = VarTessomSlice<str, Index16>;

fn strings(bytes: &[u8]) -> Result<(), UleError> {
    VarTessom::<str>::try_from_bytes(bytes).map(|_| ())
}

#[test]
fn malformed_bytes_are_rejected() {
    // Two lists of one string each; the second string is not UTF-8.
    let mut nested = VarTessom::<VarTessomSlice<str>>::from(&[&["a"][..], &["b"][..]][..])
        .as_bytes()
        .to_vec();
    *nested.last_mut().unwrap() = 0xFF;
    let one_byte = vec![7u8];
    #[rustfmt::skip]
    let cases: &[(&str, Result<(), UleError>, UleError)] = &[
        ("fixed width: length not a multiple",
            Tessom::<u16>::try_from_bytes(&[1, 0, 2]).map(|_| ()), UleError::length::<u16>(3)),
        ("fixed width: bad bool",
            Tessom::<bool>::try_from_bytes(&[0, 2]).map(|_| ()), UleError::parse::<bool>().at_element::<TessomSlice<bool>>(1)),
        ("fixed width: surrogate char",
            Tessom::<char>::try_from_bytes(&[0x00, 0xD8, 0x00]).map(|_| ()),
            UleError::parse::<char>().at_element::<TessomSlice<char>>(0)),
        ("fixed width: char past U+10FFFF",
            Tessom::<char>::try_from_bytes(&[0x41, 0, 0, 0x00, 0x00, 0x11]).map(|_| ()),
            UleError::parse::<char>().at_element::<TessomSlice<char>>(1)),
        ("index: truncated count",
            strings(&[1]), UleError::length::<Strings>(1)),
        ("index: count larger than the input",
            strings(&[5, 0, 1, 0]), UleError::length::<Strings>(4)),
        ("index: count whose ends reach far past the input",
            VarTessom::<str, Index32>::try_from_bytes(&[0xFF, 0xFF, 0xFF, 0xFF, 0, 0]).map(|_| ()),
            UleError::length::<VarTessomSlice<str, Index32>>(6)),
        ("index: count of zero in a header",
            strings(&[0, 0]), UleError::parse::<Strings>()),
        ("index: ends out of order",
            strings(&[2, 0, 2, 0, 1, 0, b'a', b'b']), UleError::parse::<Strings>()),
        ("index: end past the data",
            strings(&[1, 0, 5, 0, b'a']), UleError::parse::<Strings>()),
        ("index: data past the last end",
            strings(&[1, 0, 1, 0, b'a', b'b']), UleError::parse::<Strings>()),
        ("element: bad UTF-8",
            strings(&[1, 0, 1, 0, 0xFF]), UleError::parse::<str>().at_element::<Strings>(0)),
        ("element: length that does not fit its type",
            VarTessom::<TessomSlice<u16>>::try_from_bytes(&[1, 0, 3, 0, 1, 2, 3]).map(|_| ()),
            UleError::length::<u16>(3).at_element::<VarTessomSlice<TessomSlice<u16>>>(0)),
        ("nested: each container's element",
            VarTessom::<VarTessomSlice<str>>::try_from_bytes(&nested).map(|_| ()),
            UleError::parse::<str>().at_element::<Strings>(0).at_element::<VarTessomSlice<Strings>>(1)),
        ("single value: bad UTF-8",
            VarTessomCow::<str>::try_from_bytes(&[b'a', 0xC3]).map(|_| ()), UleError::parse::<str>()),
        ("the form's own slice: surrogate char",
            CharULE::parse_bytes_to_slice(&[0x00, 0xD8, 0x00]).map(|_| ()),
            UleError::parse::<CharULE>().at_element::<[CharULE]>(0)),
        ("multi fields: wrong number of fields",
            MultiFieldsULE::<2, Index8>::parse_bytes(&[1, 0]).map(|_| ()),
            UleError::parse::<MultiFieldsULE<2, Index8>>()),
        // The header of so many fields is longer than a usize counts: once it
        // wrapped to a length the input has, and its entries were read past
        // the end of a heap allocation: runtime/scripts/test-asan shows it
        // with CARGO_PROFILE_DEV_DEBUG_ASSERTIONS=false and
        // CARGO_PROFILE_DEV_OVERFLOW_CHECKS=false, which take away the checks
        // that stop a debug build first.
        ("multi fields: header longer than memory",
            MultiFieldsULE::<{ usize::MAX / 2 }, Index16>::parse_bytes(&one_byte).map(|_| ()),
            UleError::length::<MultiFieldsULE<{ usize::MAX / 2 }, Index16>>(1)),
        ("multi fields: header longer than memory, empty input",
            MultiFieldsULE::<{ usize::MAX }, Index8>::parse_bytes(&one_byte[1..]).map(|_| ()),
            UleError::length::<MultiFieldsULE<{ usize::MAX }, Index8>>(0)),
    ];
    for (what, got, expected) in cases {
        assert_eq!(got, &Err(expected.clone()), "{what}");
    }
}

#[test]
fn errors_say_what_was_being_read() {
    let length = UleError::length::<RawBytesULE<2>>(3).to_string();
    assert!(
        length.contains("RawBytesULE<2>") && length.contains('3'),
        "{length}"
    );
    let parse = UleError::parse::<str>().to_string();
    assert!(parse.contains("str"), "{parse}");
    let _: &dyn std::error::Error = &UleError::parse::<str>();
}
