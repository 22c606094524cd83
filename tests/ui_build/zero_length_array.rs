// An array of no elements has no unaligned form: refused where it is used.
use tessom::ule::{AsULE, ULE};
use tessom_derive::make_ule;

#[make_ule(EmptyCodeULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct EmptyCode {
    id: u32,
    code: [u8; 0],
}

#[derive(Copy, Clone, tessom_derive::ULE)]
#[repr(C, packed)]
struct CornerULE {
    id: u8,
    corner: <[u16; 0] as AsULE>::ULE,
}

fn main() {
    let code = EmptyCode { id: 1, code: [] };
    let _ = code.to_unaligned();
    let _ = CornerULE::parse_bytes_to_slice(&[]);
}
