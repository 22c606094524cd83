// The counterpart of zero_length_array.rs: with one element each, the same
// types build and run.
use tessom::ule::{AsULE, ULE};
use tessom_derive::make_ule;

#[make_ule(OneCodeULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
struct OneCode {
    id: u32,
    code: [u8; 1],
}

#[derive(Copy, Clone, tessom_derive::ULE)]
#[repr(C, packed)]
struct CornerULE {
    id: u8,
    corner: <[u16; 1] as AsULE>::ULE,
}

fn main() {
    let code = OneCode { id: 1, code: *b"x" };
    assert_eq!(OneCode::from_unaligned(code.to_unaligned()), code);
    assert_eq!(CornerULE::parse_bytes_to_slice(&[1, 2, 0]).map(<[_]>::len), Ok(1));
}
