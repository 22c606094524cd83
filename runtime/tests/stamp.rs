//! The stamped form: what is written, what is refused and in which order,
//! for the runtime's own forms (the macros' companions are in the macro
//! crate's tests and the examples).

use tessom::layout::{
    read_stamped, read_stamped_boxed, stamped_len, write_stamped, write_stamped_into, Layout,
    StampError, StampOptions, STAMP_MAGIC, STAMP_VERSION,
};
use tessom::ule::{UleError, VarULE};
use tessom::vecs::Index32;
use tessom::{TessomMap, TessomMapSlice, TessomSlice, VarTessom, VarTessomSlice};

fn cities() -> VarTessom<'static, str> {
    VarTessom::from(&["Oslo", "Bergen", "Tromsø"][..])
}

#[test]
fn the_header_is_the_documented_one() {
    let cities = cities();
    let bytes = write_stamped(&cities);
    let fingerprint = <VarTessomSlice<str> as Layout>::FINGERPRINT;
    let mut expected = Vec::new();
    expected.extend_from_slice(b"TESSOM");
    expected.push(1);
    expected.push(0);
    expected.extend_from_slice(&fingerprint.to_le_bytes());
    expected.extend_from_slice(&(cities.as_bytes().len() as u64).to_le_bytes());
    expected.extend_from_slice(cities.as_bytes());
    assert_eq!(bytes, expected);
    assert_eq!((STAMP_MAGIC, STAMP_VERSION), (*b"TESSOM", 1));
    assert_eq!(stamped_len(&cities), bytes.len());

    // Into a caller's buffer, the same bytes.
    let mut buffer = vec![0xAA; bytes.len()];
    write_stamped_into(&cities, &mut buffer);
    assert_eq!(buffer, bytes);
}

#[test]
fn each_form_reads_back_in_place() {
    let cities = cities();
    let bytes = write_stamped(&cities);
    let read = read_stamped::<VarTessomSlice<str>>(&bytes).unwrap();
    assert_eq!(read.iter().collect::<Vec<_>>(), ["Oslo", "Bergen", "Tromsø"]);
    // Borrowed from the input: no copy.
    assert_eq!(read.as_bytes().as_ptr(), bytes[24..].as_ptr());

    let boxed = read_stamped_boxed::<VarTessomSlice<str>>(bytes.clone()).unwrap();
    assert_eq!(boxed.get(2), Some("Tromsø"));

    let numbers: tessom::Tessom<u32> = [3, 1, 4].into_iter().collect();
    let bytes = write_stamped(&numbers);
    assert_eq!(read_stamped::<TessomSlice<u32>>(&bytes).unwrap().get(2), Some(4));

    let map: TessomMap<str, u32> = [("Oslo", 3), ("Bergen", 1)].into_iter().collect();
    let bytes = write_stamped(&map);
    assert_eq!(TessomMap::<str, u32>::try_from_stamped(&bytes).unwrap().get_copied("Oslo"), Some(3));
    assert_eq!(read_stamped::<TessomMapSlice<str, u32>>(&bytes).unwrap().get_copied("Bergen"), Some(1));
    // Another value type, another index format: other layouts.
    assert!(matches!(
        TessomMap::<str, u16>::try_from_stamped(&bytes),
        Err(StampError::LayoutMismatch { .. })
    ));
    assert!(matches!(
        read_stamped::<TessomMapSlice<str, u32, tessom::vecs::Index16>>(&bytes),
        Err(StampError::LayoutMismatch { .. })
    ));

    // An empty value is a header alone.
    let empty: VarTessom<str> = VarTessom::new();
    let bytes = write_stamped(&empty);
    assert_eq!(bytes.len(), 24);
    assert_eq!(read_stamped::<VarTessomSlice<str>>(&bytes).unwrap().len(), 0);
}

#[test]
fn refusals_come_in_order_and_say_what_is_wrong() {
    let good = write_stamped(&cities());
    let fingerprint = <VarTessomSlice<str> as Layout>::FINGERPRINT;
    let with = |at: usize, byte: u8| {
        let mut bytes = good.clone();
        bytes[at] = byte;
        bytes
    };
    let mut longer = good.clone();
    longer.push(0);
    let mut invalid = good.clone();
    *invalid.last_mut().unwrap() = 0xFF;
    let cases: Vec<(&str, Vec<u8>, StampError)> = vec![
        ("no magic", with(0, b't'), StampError::NotStamped),
        ("empty", Vec::new(), StampError::NotStamped),
        ("cut in the header", good[..20].to_vec(), StampError::TooShort { len: 20 }),
        ("version", with(6, 2), StampError::UnsupportedVersion { version: 2 }),
        ("unknown flag, before the fingerprint", {
            let mut bytes = with(7, 4);
            bytes[8] ^= 1;
            bytes
        }, StampError::UnknownFlags { flags: 4 }),
        ("fingerprint", with(8, good[8] ^ 1), StampError::LayoutMismatch {
            written: fingerprint ^ 1,
            expected: fingerprint,
            expected_layout: "VarTessom<str, Index16>",
        }),
        ("unknown writer", {
            let mut bytes = good.clone();
            bytes[8..16].fill(0);
            bytes
        }, StampError::UnknownLayout { written: 0, expected: fingerprint, expected_layout: "VarTessom<str, Index16>" }),
        ("value cut", good[..good.len() - 1].to_vec(), StampError::Length {
            declared: (good.len() - 24) as u64,
            actual: good.len() - 25,
        }),
        ("trailing byte", longer.clone(), StampError::Length {
            declared: (good.len() - 24) as u64,
            actual: good.len() - 23,
        }),
        ("invalid value, header right", invalid.clone(), StampError::Invalid(
            VarTessomSlice::<str>::validate_bytes(&invalid[24..]).unwrap_err(),
        )),
    ];
    for (case, bytes, error) in cases {
        assert_eq!(read_stamped::<VarTessomSlice<str>>(&bytes).err(), Some(error.clone()), "{case}");
        assert_eq!(read_stamped_boxed::<VarTessomSlice<str>>(bytes).err(), Some(error), "{case}");
    }

    // The words users see.
    let error = read_stamped::<VarTessomSlice<str, Index32>>(&good).unwrap_err();
    let expected = format!(
        "written for layout {:#018x}, this program reads {:#018x} (VarTessom<str, Index32>)",
        fingerprint,
        <VarTessomSlice<str, Index32> as Layout>::FINGERPRINT
    );
    assert_eq!(error.to_string(), expected);
    assert_eq!(error.expected_layout(), Some("VarTessom<str, Index32>"));
    assert_eq!(error.written_fingerprint(), Some(fingerprint));
    // The writer's description is not in the stamp; among known ones it is
    // found by its fingerprint.
    assert_eq!(
        error.written_layout(&["VarTessom<[u8], Index16>", "VarTessom<str, Index16>"]),
        Some("VarTessom<str, Index16>")
    );
    assert_eq!(error.written_layout(&["str"]), None);
    let invalid = read_stamped::<VarTessomSlice<str>>(&invalid).unwrap_err();
    assert!(invalid.to_string().starts_with("the stamp matches, and the value's bytes are invalid: "));
    assert!(std::error::Error::source(&invalid).is_some());
}

/// A form written by hand, without a description.
#[repr(transparent)]
struct Opaque([u8]);

// SAFETY: `[u8]`'s layout and validation.
unsafe impl VarULE for Opaque {
    fn validate_bytes(_: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: `repr(transparent)` over `[u8]`.
        unsafe { &*(bytes as *const [u8] as *const Opaque) }
    }
}

#[test]
fn unknown_layouts_are_refused_unless_allowed() {
    let bytes = write_stamped(unsafe { Opaque::from_bytes_unchecked(b"abc") });
    assert_eq!(&bytes[8..16], &[0; 8]);
    assert!(matches!(read_stamped::<Opaque>(&bytes), Err(StampError::UnknownLayout { .. })));
    let lenient = StampOptions::new().allow_unknown_layout(true);
    assert_eq!(&lenient.read::<Opaque>(&bytes).unwrap().0, b"abc");
    // Either side unknown is enough; two known ones must still agree.
    assert_eq!(&lenient.read::<[u8]>(&bytes).unwrap(), b"abc");
    let known = write_stamped(&b"abc"[..]);
    assert_eq!(&lenient.read::<Opaque>(&known).unwrap().0, b"abc");
    assert!(matches!(lenient.read::<str>(&known), Err(StampError::LayoutMismatch { .. })));
}

#[test]
#[should_panic(expected = "a stamped value takes 31 bytes (stamped_len), the buffer has 30")]
fn a_buffer_of_another_length_is_refused() {
    write_stamped_into("abcdefg", &mut [0; 30]);
}

#[cfg(feature = "checksum")]
#[test]
fn checksums_are_written_on_request_and_checked() {
    let options = StampOptions::new().checksum(true);
    let cities = cities();
    let bytes = options.write(&cities);
    assert_eq!(bytes[7], 1);
    assert_eq!(bytes.len(), 28 + cities.as_bytes().len());
    assert_eq!(bytes[24..28], crc32fast::hash(cities.as_bytes()).to_le_bytes());
    // Any reader checks a checksum that is there.
    assert_eq!(read_stamped::<VarTessomSlice<str>>(&bytes).unwrap().get(0), Some("Oslo"));
    // A flip that validation accepts ("Oslo" read as "Osmo") is caught.
    let mut flipped = bytes.clone();
    let at = flipped.len() - "BergenTromsø".len() - 2;
    flipped[at] ^= 1;
    assert!(VarTessomSlice::<str>::validate_bytes(&flipped[28..]).is_ok());
    assert!(matches!(
        read_stamped::<VarTessomSlice<str>>(&flipped),
        Err(StampError::ChecksumMismatch { .. })
    ));
    let boxed = options.read_boxed::<VarTessomSlice<str>>(bytes).unwrap();
    assert_eq!(boxed.len(), 3);
}

#[cfg(not(feature = "checksum"))]
#[test]
fn a_checksum_is_not_skipped_without_the_feature() {
    let mut bytes = write_stamped("Oslo");
    bytes[7] = 1;
    bytes.splice(24..24, [0; 4]);
    let error = read_stamped::<str>(&bytes).unwrap_err();
    assert_eq!(error, StampError::ChecksumUnsupported);
    assert!(error.to_string().contains("`checksum` feature"));
}
