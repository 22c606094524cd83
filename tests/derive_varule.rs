//! derive(VarULE) on structs with an unsized tail, checked through the
//! runtime: the sized prefix and the tail are validated in order, and a
//! reference built over valid bytes covers exactly those bytes.
#![deny(warnings)]

use tessom::ule::{AsULE, CharULE, RawBytesULE, UleError, VarULE};
use tessom::TessomSlice;
use tessom_derive::{VarULE, ULE};

/// A sized prefix of several field sizes, then a string.
#[derive(VarULE)]
#[repr(C, packed)]
struct Entry {
    id: <u32 as AsULE>::ULE,
    active: bool,
    name: str,
}

/// Only the tail: the prefix is empty.
#[derive(VarULE)]
#[repr(transparent)]
struct Label(str);

/// The prefix size constant is named after the struct: here it holds a
/// virama, which is neither letter nor digit.
#[derive(VarULE)]
#[repr(transparent)]
struct शब्द(str);

#[derive(VarULE)]
#[repr(C, packed)]
struct Series {
    marker: CharULE,
    samples: [<u16 as AsULE>::ULE],
}

/// A derived ULE struct in the prefix, a runtime container as the tail.
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct Header {
    version: u8,
    flags: <u16 as AsULE>::ULE,
}

#[derive(VarULE)]
#[repr(C, packed)]
struct Frame {
    header: Header,
    values: TessomSlice<u32>,
}

fn entry_bytes(id: u32, active: u8, name: &[u8]) -> Vec<u8> {
    [&id.to_le_bytes()[..], &[active], name].concat()
}

#[test]
fn valid_bytes_read_back() {
    let bytes = entry_bytes(42, 1, "tessera".as_bytes());
    let entry = Entry::parse_bytes(&bytes).unwrap();
    assert_eq!(u32::from_unaligned(entry.id), 42);
    assert!(entry.active);
    assert_eq!(&entry.name, "tessera");
    assert_eq!(entry.as_bytes(), &bytes[..]);
    assert_eq!(size_of_val(entry), bytes.len());

    // An empty tail is still a value.
    let bare = Entry::parse_bytes(&bytes[..5]).unwrap();
    assert_eq!(&bare.name, "");

    let label = Label::parse_bytes("ünïcødé".as_bytes()).unwrap();
    assert_eq!(&label.0, "ünïcødé");
    assert_eq!(&Label::parse_bytes(b"").unwrap().0, "");
    assert_eq!(&शब्द::parse_bytes("नमस्ते".as_bytes()).unwrap().0, "नमस्ते");
}

#[test]
fn from_bytes_unchecked_views_the_same_memory() {
    let bytes = entry_bytes(7, 0, b"xy");
    Entry::validate_bytes(&bytes).unwrap();
    // SAFETY: just validated.
    let entry = unsafe { Entry::from_bytes_unchecked(&bytes) };
    assert_eq!(std::ptr::from_ref(entry).cast::<u8>(), bytes.as_ptr());
    assert_eq!(size_of_val(entry), 7);
    assert_eq!(&entry.name, "xy");

    let boxed = entry.to_boxed();
    assert_eq!(boxed.as_bytes(), &bytes[..]);
}

#[test]
fn refusals_name_the_part_that_is_wrong() {
    let cases: Vec<(&str, Vec<u8>, UleError)> = vec![
        ("empty", vec![], UleError::parse::<Entry>()),
        (
            "shorter than the prefix",
            vec![1, 0, 0, 0],
            UleError::parse::<Entry>(),
        ),
        (
            "bad prefix field",
            entry_bytes(1, 2, b"ok"),
            UleError::parse::<bool>().in_field::<Entry>("active"),
        ),
        (
            "bad tail",
            entry_bytes(1, 1, &[0xff, 0xfe]),
            UleError::parse::<str>().in_field::<Entry>("name"),
        ),
        // Prefix fields are checked before the tail.
        (
            "bad prefix and tail",
            entry_bytes(1, 3, &[0xff]),
            UleError::parse::<bool>().in_field::<Entry>("active"),
        ),
    ];
    for (case, bytes, expected) in cases {
        assert_eq!(
            Entry::validate_bytes(&bytes).err(),
            Some(expected),
            "{case}"
        );
    }
    assert_eq!(
        Label::validate_bytes(&[0xc3]),
        Err(UleError::parse::<str>().in_field::<Label>("0"))
    );
}

#[test]
fn slice_tails() {
    let bytes = [&b"Z\0\0"[..], &[1, 0, 2, 0, 0xff, 0xff]].concat();
    let series = Series::parse_bytes(&bytes).unwrap();
    assert_eq!(char::from_unaligned(series.marker), 'Z');
    let samples: Vec<u16> = series
        .samples
        .iter()
        .map(|s| u16::from_unaligned(*s))
        .collect();
    assert_eq!(samples, [1, 2, 0xffff]);
    assert_eq!(size_of_val(series), bytes.len());

    assert_eq!(
        Series::validate_bytes(&bytes[..8]).err(),
        Some(UleError::length::<RawBytesULE<2>>(5).in_field::<Series>("samples"))
    );
    assert_eq!(
        Series::validate_bytes(&[0, 0xd8, 0, 1, 0]).err(),
        Some(UleError::parse::<CharULE>().in_field::<Series>("marker"))
    );
    assert_eq!(
        Series::validate_bytes(&bytes[..2]).err(),
        Some(UleError::parse::<Series>())
    );

    let mut bytes = vec![3, 0x10, 0x00];
    bytes.extend([10u32, 20].iter().flat_map(|v| v.to_le_bytes()));
    let frame = Frame::parse_bytes(&bytes).unwrap();
    assert_eq!(frame.header.version, 3);
    assert_eq!(u16::from_unaligned(frame.header.flags), 0x10);
    assert_eq!(frame.values.to_vec(), [10, 20]);
    assert_eq!(
        Frame::validate_bytes(&bytes[..bytes.len() - 1]).err(),
        Some(UleError::length::<u32>(7).in_field::<Frame>("values"))
    );
}

/// A tree: each node's tail holds more nodes, so validation goes one call
/// deeper per level of the input.
#[derive(VarULE)]
#[repr(C, packed)]
struct Node {
    tag: u8,
    kids: tessom::VarTessomSlice<Node, tessom::vecs::Index32>,
}

/// `levels` nodes, each the only kid of the one before: a leaf is its tag
/// alone (no kids is no bytes), a parent its tag, a count of 1, the end of
/// its kid (the kid's length), then the kid: 9 bytes a level.
fn node_chain(levels: usize) -> Vec<u8> {
    let mut bytes = Vec::with_capacity(9 * levels);
    for kid_levels in (1..levels).rev() {
        bytes.extend([7, 1, 0, 0, 0]);
        bytes.extend(
            u32::try_from(1 + 9 * (kid_levels - 1))
                .unwrap()
                .to_le_bytes(),
        );
    }
    bytes.push(7);
    bytes
}

#[test]
fn nesting_is_refused_past_the_depth_limit_not_by_the_stack() {
    use tessom::ule::MAX_VALIDATION_DEPTH;
    assert!(Node::validate_bytes(&node_chain(MAX_VALIDATION_DEPTH)).is_ok());
    // 100,000 levels (900 KB) once overflowed the stack, one frame per level.
    for levels in [MAX_VALIDATION_DEPTH + 1, 100_000] {
        let error = Node::validate_bytes(&node_chain(levels)).unwrap_err();
        assert!(
            matches!(error, UleError::TooDeep { ty, .. } if ty == "Node"),
            "{error}"
        );
    }
    // Inside a container the depth goes on from where the container is.
    let error = tessom::VarTessomSlice::<Node>::validate_bytes(&{
        let mut list = vec![1, 0];
        let node = node_chain(MAX_VALIDATION_DEPTH + 1);
        list.extend(u16::try_from(node.len()).unwrap().to_le_bytes());
        list.extend(node);
        list
    });
    assert_eq!(
        error.unwrap_err().to_string(),
        "values of Node nest deeper than 128 levels (element 0 of VarTessomSlice<Node>; field `kids` of Node; \
         element 0 of VarTessomSlice<Node, Index32>; …; element 0 of VarTessomSlice<Node, Index32>; \
         field `kids` of Node; element 0 of VarTessomSlice<Node, Index32>)"
    );
}
